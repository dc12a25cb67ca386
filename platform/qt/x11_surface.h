// A widget's own X window, drawn on through the X connection Qt already has, from an
// image in memory shared with the server: the server moves pixels that are already
// on the screen, and only the rectangles drawn anew are put from the image, as
// terminals do it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

struct xcb_connection_t;

namespace vorn_qt {

class X11Surface : public QAbstractNativeEventFilter {
 public:
  // Null where Qt does not run on X, the server shares no memory with this process or
  // the screen's pixels are not laid out as a QImage::Format_RGB32 image's. lost is
  // called when the server could not move pixels because part of the window was
  // covered: the window then needs them all again.
  static std::unique_ptr<X11Surface> Create(QWidget& widget, std::function<void()> lost);
  ~X11Surface() override;

  // A blank image of the screen's pixels that Put reads; the one before is read no more.
  // A null image when the server takes no more shared memory.
  QImage NewImage(QSize pixels);
  // The image may be drawn on again once the server has read what Put gave it.
  void WaitForServer();
  // The image's pixels in from onto the window's from to on (the screen's pixels).
  void Put(const QRect& from, QPoint to);
  // Moves the window's pixels in rect by dy lines.
  void Move(const QRect& rect, int dy);
  // Sends what was asked to the server now, not when Qt's event loop next waits.
  void Flush();

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  X11Surface(QWidget& widget, xcb_connection_t* connection, std::function<void()> lost);
  // The graphics context for the widget's window, made again when Qt made a new one.
  bool Bind();
  void DetachImage();

  QWidget& widget_;
  xcb_connection_t* connection_;
  std::function<void()> lost_;
  uint32_t window_ = 0;
  uint32_t gc_ = 0;
  uint32_t segment_ = 0;  // the image's memory, as the server knows it
  QSize image_size_;
  bool put_unasked_ = false;  // put since the last request whose reply tells it was read
  bool reading_ = false;      // that request's reply is still to come
  unsigned int read_request_ = 0;
};

}  // namespace vorn_qt
