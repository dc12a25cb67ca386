#include "platform/qt/x11_surface.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>

namespace vorn_qt {
namespace {

constexpr uint8_t kRgb32Depth = 24;
constexpr uint8_t kRgb32BitsPerPixel = 32;
constexpr int kBytesPerPixel = 4;

// A QImage::Format_RGB32 pixel is a 32-bit word 0xffRRGGBB in the machine's order;
// a 24-bit deep X pixel of 32 bits holds the same, stored least significant byte first.
bool ScreenTakesRgb32(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
    return false;
  xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
  if (!screen.rem || screen.data->root_depth != kRgb32Depth) return false;
  for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
    if (format.data->depth == kRgb32Depth)
      return format.data->bits_per_pixel == kRgb32BitsPerPixel && format.data->scanline_pad == kRgb32BitsPerPixel;
  return false;
}

struct Mapping {
  void* address;
  size_t bytes;
};

// Memory the server maps too, as the segment given; null where it cannot.
Mapping* Share(xcb_connection_t* connection, uint32_t segment, size_t bytes) {
  int fd = memfd_create("vorn-editor", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* address = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                      ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                      : MAP_FAILED;
  if (address == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  // The connection closes the descriptor once it has passed it on.
  if (xcb_generic_error_t* error =
          xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment, fd, false))) {
    std::free(error);
    munmap(address, bytes);
    return nullptr;
  }
  return new Mapping{address, bytes};
}

// The image's memory goes with its last copy; the server's with the surface.
void Unmap(void* info) {
  auto* mapping = static_cast<Mapping*>(info);
  munmap(mapping->address, mapping->bytes);
  delete mapping;
}

// Passing memory to the server needs its extension at version 1.2 or later and a
// local socket: a descriptor that cannot be passed ends the connection.
bool SharesMemory(xcb_connection_t* connection) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.ss_family != AF_UNIX)
    return false;
  // A request of an extension the server lacks ends the connection.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
  if (!extension || !extension->present) return false;
  xcb_shm_query_version_reply_t* version =
      xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
  if (!version) return false;
  const bool fds = version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2);
  std::free(version);
  if (!fds) return false;
  // A server that cannot map it refuses the memory.
  const uint32_t segment = xcb_generate_id(connection);
  Mapping* probe = Share(connection, segment, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
  if (!probe) return false;
  xcb_shm_detach(connection, segment);
  Unmap(probe);
  return true;
}

}  // namespace

std::unique_ptr<X11Surface> X11Surface::Create(QWidget& widget, std::function<void()> lost) {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || !ScreenTakesRgb32(connection) || !SharesMemory(connection)) return nullptr;
  return std::unique_ptr<X11Surface>(new X11Surface(widget, connection, std::move(lost)));
}

X11Surface::X11Surface(QWidget& widget, xcb_connection_t* connection, std::function<void()> lost)
    : widget_(widget), connection_(connection), lost_(std::move(lost)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Surface::~X11Surface() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
  DetachImage();
  if (gc_) xcb_free_gc(connection_, gc_);
}

void X11Surface::DetachImage() {
  if (segment_) xcb_shm_detach(connection_, segment_);
  segment_ = 0;
  image_size_ = QSize();
}

QImage X11Surface::NewImage(QSize pixels) {
  DetachImage();
  const size_t bytes = static_cast<size_t>(pixels.width()) * pixels.height() * kBytesPerPixel;
  const uint32_t segment = xcb_generate_id(connection_);
  Mapping* mapping = Share(connection_, segment, bytes);
  if (!mapping) return QImage();
  segment_ = segment;
  image_size_ = pixels;
  return QImage(static_cast<uchar*>(mapping->address), pixels.width(), pixels.height(), pixels.width() * kBytesPerPixel,
                QImage::Format_RGB32, Unmap, mapping);
}

void X11Surface::WaitForServer() {
  if (put_unasked_) Flush();
  if (!reading_) return;
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus_cookie_t{read_request_}, nullptr));
  reading_ = false;
}

bool X11Surface::Bind() {
  const auto window = static_cast<uint32_t>(widget_.internalWinId());
  if (window == window_) return window_ != 0 && gc_ != 0;
  if (gc_) xcb_free_gc(connection_, gc_);
  window_ = window;
  gc_ = 0;
  if (!window_) return false;
  // The server tells which pixels it could not move because they were covered.
  const uint32_t graphics_exposures = 1;
  gc_ = xcb_generate_id(connection_);
  xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &graphics_exposures);
  return true;
}

void X11Surface::Put(const QRect& from, QPoint to) {
  const QRect area = from & QRect(QPoint(0, 0), image_size_);
  if (area.isEmpty() || !segment_ || !Bind()) return;
  to += area.topLeft() - from.topLeft();
  xcb_shm_put_image(connection_, window_, gc_, static_cast<uint16_t>(image_size_.width()),
                    static_cast<uint16_t>(image_size_.height()), static_cast<uint16_t>(area.left()),
                    static_cast<uint16_t>(area.top()), static_cast<uint16_t>(area.width()),
                    static_cast<uint16_t>(area.height()), static_cast<int16_t>(to.x()), static_cast<int16_t>(to.y()),
                    kRgb32Depth, XCB_IMAGE_FORMAT_Z_PIXMAP, false, segment_, 0);
  put_unasked_ = true;
}

void X11Surface::Move(const QRect& rect, int dy) {
  const QRect to = rect & rect.translated(0, dy);
  if (to.isEmpty() || !Bind()) return;
  xcb_copy_area(connection_, window_, window_, gc_, static_cast<int16_t>(to.left()),
                static_cast<int16_t>(to.top() - dy), static_cast<int16_t>(to.left()), static_cast<int16_t>(to.top()),
                static_cast<uint16_t>(to.width()), static_cast<uint16_t>(to.height()));
}

// The reply to a request sent after the puts tells that the server has read them.
void X11Surface::Flush() {
  if (put_unasked_) {
    // The later reply tells as much as an earlier one still to come.
    if (reading_) xcb_discard_reply(connection_, read_request_);
    read_request_ = xcb_get_input_focus(connection_).sequence;
    reading_ = true;
    put_unasked_ = false;
  }
  xcb_flush(connection_);
}

// A move reports the pixels it could not take from a covered part of the window, or
// that there were none; both are for this surface alone.
bool X11Surface::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t" || !window_) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & ~0x80) {
    case XCB_GRAPHICS_EXPOSURE:
      if (reinterpret_cast<const xcb_graphics_exposure_event_t*>(event)->drawable != window_) return false;
      lost_();
      return true;
    case XCB_NO_EXPOSURE:
      return reinterpret_cast<const xcb_no_exposure_event_t*>(event)->drawable == window_;
    default:
      return false;
  }
}

}  // namespace vorn_qt
