// Key press to repaint in a real X session (Xvfb and openbox): Vorn against a terminal
// editor (vim in xterm) on the same 10,000,000-character file, in alternating blocks.
// Keys and wheel notches go in through XTest; a sample ends with the last damage
// rectangle (X Damage) of the burst the input causes, as this client receives it.
// Two anchors: xterm at its default size and font, and the fair one, an xterm in
// Vorn's font sized so that a scroll moves as many pixels as Vorn's does.
//   x_repaint_bench VORN [rounds] [samples per block]
// X_REPAINT_BENCH_SCREENSHOT=file.png keeps a picture of the screen at the end;
// VORN_BENCH_OPTIONS=colouring,line_numbers turns those editor options on.
// Pin it for steady figures: taskset -c 2,3 x_repaint_bench out/bin/vorn
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ide/editor_form.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kLineLength = 79;
constexpr uint32_t kFileCharacters = 10'000'000;
constexpr int kWarmUpSamples = 3;
constexpr auto kIdleBeforeInput = std::chrono::milliseconds(20);
constexpr auto kQuietAfterRepaint = std::chrono::milliseconds(15);
constexpr auto kRepaintTimeout = std::chrono::seconds(2);
constexpr auto kWindowTimeout = std::chrono::seconds(30);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Numbered lines of varied words, CR LF, so that every scrolled row shows new text.
void WriteFile(const std::string& path) {
  static const char* const kWords[] = {"repeat", "while", "byte", "long", "mov", "djnz", "if", "result", "case"};
  std::ofstream out(path, std::ios::binary);
  uint32_t written = 0;
  for (uint32_t n = 0; written + kLineLength + 2 < kFileCharacters; ++n) {
    std::string line = std::to_string(n);
    for (uint32_t w = n; line.size() < kLineLength; w = w * 7 + 3) (line += ' ') += kWords[w % std::size(kWords)];
    line.resize(kLineLength);
    out << line << "\r\n";
    written += kLineLength + 2;
  }
}

// The time a process has run so far, to the nanosecond (the clock ticks of
// /proc/PID/stat are 10 ms, longer than a repaint).
double CpuMs(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long nanoseconds = 0;
  schedstat >> nanoseconds;
  return static_cast<double>(nanoseconds) / 1e6;
}

pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// A private X server with a window manager; the processes started in it end with it.
class XSession {
 public:
  XSession() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"});
    close(fds[1]);
    char number[16] = {};
    ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0) throw std::runtime_error("Xvfb did not start");
    name_ = ":" + std::string(number, strcspn(number, "\n"));
    setenv("DISPLAY", name_.c_str(), 1);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) throw std::runtime_error("cannot open " + name_);
    children_.push_back(Spawn({"openbox", "--sm-disable"}));
  }
  ~XSession() {
    for (pid_t pid : children_) Stop(pid);
    if (display_) XCloseDisplay(display_);
    Stop(server_);
  }
  Display* display() const { return display_; }
  double ServerCpuMs() const { return CpuMs(server_); }
  pid_t Start(const std::vector<std::string>& argv) { return children_.emplace_back(Spawn(argv)); }

 private:
  pid_t server_ = 0;
  std::string name_;
  Display* display_ = nullptr;
  std::vector<pid_t> children_;
};

// One program's window, its damage and the input it is sent.
class Subject {
 public:
  Subject(XSession& session, std::string name, pid_t pid) : display_(session.display()), name_(std::move(name)) {
    window_ = FindWindow(pid);
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    width_ = attributes.width;
    height_ = attributes.height;
    TrackDamage(window_);
  }
  const std::string& name() const { return name_; }
  // Widens the bounds to what the last measured input damaged above the given distance
  // from the window's bottom (one rectangle may reach below it, as far as the window's
  // drawing was clipped to several).
  void AddDamageBounds(int above_bottom, int& left, int& top, int& right, int& bottom) const {
    const int limit = height_ - above_bottom;
    for (const XRectangle& r : damage_)
      if (r.y < limit) {
        left = std::min<int>(left, r.x);
        top = std::min<int>(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, std::min(r.y + r.height, limit));
      }
  }

  // Waits for the screen to settle, does the input and returns the time to the last
  // damage of its repaint.
  double Measure(const std::function<void()>& input) {
    WaitForQuiet(kIdleBeforeInput);
    damage_.clear();
    Clock::time_point start = Clock::now();
    input();
    XFlush(display_);
    Clock::time_point last = start;
    bool damaged = false;
    while (true) {
      auto limit =
          damaged ? kQuietAfterRepaint : std::chrono::duration_cast<std::chrono::milliseconds>(kRepaintTimeout);
      if (!NextDamage(limit)) break;
      damaged = true;
      last = Clock::now();
    }
    if (!damaged) throw std::runtime_error(name_ + " did not repaint");
    return Ms(last - start);
  }

  void Key(KeySym symbol, bool shift = false) {
    KeyCode shift_code = XKeysymToKeycode(display_, XK_Shift_L);
    KeyCode code = XKeysymToKeycode(display_, symbol);
    if (shift) XTestFakeKeyEvent(display_, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display_, shift_code, False, CurrentTime);
  }
  void PointAtTheMiddle() {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), width_ / 2, height_ / 2, &x, &y, &child);
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  }
  void WheelDown() {
    XTestFakeButtonEvent(display_, 5, True, CurrentTime);
    XTestFakeButtonEvent(display_, 5, False, CurrentTime);
  }
  void Settle() { WaitForQuiet(std::chrono::milliseconds(300)); }
  // A terminal's character cells: the increments of its size and their number.
  struct Cells {
    int width, height, columns, rows;
  };
  Cells TerminalCells() {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display_, window_, &hints, &supplied) || !(supplied & PResizeInc) || hints.width_inc <= 0 ||
        hints.height_inc <= 0)
      throw std::runtime_error(name_ + " has no character cells");
    base_width_ = supplied & PBaseSize ? hints.base_width : 0;
    base_height_ = supplied & PBaseSize ? hints.base_height : 0;
    return {hints.width_inc, hints.height_inc, (width_ - base_width_) / hints.width_inc,
            (height_ - base_height_) / hints.height_inc};
  }
  // A terminal sized in its character cells to show about as many pixels of text as
  // the area given.
  void ResizeCells(const XRectangle& text) {
    Cells cells = TerminalCells();
    width_ = base_width_ + (text.width + cells.width / 2) / cells.width * cells.width;
    height_ = base_height_ + (text.height + cells.height / 2) / cells.height * cells.height;
    XResizeWindow(display_, window_, width_, height_);
    Settle();
  }
  // Keys go to the window with the focus.
  void Focus() {
    XRaiseWindow(display_, window_);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    Settle();
  }

 private:
  Window FindWindow(pid_t pid) {
    Atom client_list = XInternAtom(display_, "_NET_CLIENT_LIST", False);
    Atom wm_pid = XInternAtom(display_, "_NET_WM_PID", False);
    Clock::time_point deadline = Clock::now() + kWindowTimeout;
    while (Clock::now() < deadline) {
      std::vector<Window> windows = WindowProperty(DefaultRootWindow(display_), client_list, XA_WINDOW);
      for (Window w : windows) {
        std::vector<Window> owner = WindowProperty(w, wm_pid, XA_CARDINAL);
        if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid) return w;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error(name_ + " opened no window");
  }
  std::vector<Window> WindowProperty(Window w, Atom property, Atom type) {
    Atom actual;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> values;
    if (XGetWindowProperty(display_, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data) {
      auto* longs = reinterpret_cast<unsigned long*>(data);
      values.assign(longs, longs + count);
      XFree(data);
    }
    return values;
  }
  // Terminals, and Vorn's editor, draw in child windows: the damage of the whole tree
  // counts, each child's in the window's own coordinates.
  void TrackDamage(Window w) {
    XDamageCreate(display_, w, XDamageReportRawRectangles);
    Window child;
    Offset& offset = offsets_.emplace_back(Offset{w, 0, 0});
    XTranslateCoordinates(display_, w, window_, 0, 0, &offset.x, &offset.y, &child);
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, w, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count; ++i) TrackDamage(children[i]);
      if (children) XFree(children);
    }
  }
  void WaitForQuiet(std::chrono::milliseconds quiet) {
    while (NextDamage(quiet)) {
    }
  }
  // True when a damage event came within the time.
  bool NextDamage(std::chrono::milliseconds within) {
    int damage_event = 0, damage_error = 0;
    XDamageQueryExtension(display_, &damage_event, &damage_error);
    Clock::time_point deadline = Clock::now() + within;
    while (true) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == damage_event + XDamageNotify) {
          const auto& notify = reinterpret_cast<XDamageNotifyEvent&>(event);
          XRectangle area = notify.area;
          for (const Offset& offset : offsets_)
            if (offset.window == notify.drawable) {
              area.x = static_cast<short>(area.x + offset.x);
              area.y = static_cast<short>(area.y + offset.y);
            }
          damage_.push_back(area);
          return true;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>((left + 999) / 1000));
    }
  }

  Display* display_;
  std::string name_;
  Window window_ = 0;
  int width_ = 0;
  int height_ = 0;
  int base_width_ = 0;
  int base_height_ = 0;
  std::vector<XRectangle> damage_;  // of the last measured input, in the window's coordinates
  struct Offset {
    Window window;
    int x, y;  // of the tracked window in the subject's
  };
  std::vector<Offset> offsets_;
};

struct Figures {
  std::vector<double> samples;
  double server_ms = 0;  // the X server's time, over all samples
  double Median() {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
  }
  double Minimum() const { return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end()); }
};

struct Row {
  const char* name;
  std::function<void(Subject&)> prepare;  // before each block
  std::function<void(Subject&)> input;
};

}  // namespace

int main(int argc, char** argv) try {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x_repaint_bench VORN [rounds] [samples per block]\n");
    return 2;
  }
  std::string vorn = std::filesystem::absolute(argv[1]).string();
  int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  int samples = argc > 3 ? std::atoi(argv[3]) : 30;
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("x_repaint_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  std::string file = (directory / "big.lumo").string();
  WriteFile(file);

  // The editor's options from VORN_BENCH_OPTIONS (say "colouring,line_numbers"),
  // the others off, whatever the user's own settings say.
  const char* wanted = std::getenv("VORN_BENCH_OPTIONS");
  std::filesystem::create_directories(directory / "config" / "vorn");
  {
    std::ofstream settings(directory / "config" / "vorn" / "vorn.conf");
    for (const char* option : {"colouring", "line_numbers", "check_as_you_type", "scroll_bars", "auto_indent"})
      settings << "editor." << option << '=' << (wanted && std::strstr(wanted, option) ? "true" : "false") << '\n';
  }
  setenv("XDG_CONFIG_HOME", (directory / "config").c_str(), 1);

  XSession session;
  int unused = 0;
  if (!XDamageQueryExtension(session.display(), &unused, &unused) ||
      !XTestQueryExtension(session.display(), &unused, &unused, &unused, &unused))
    throw std::runtime_error("the X server lacks Damage or XTest");
  Subject editor(session, "vorn", session.Start({vorn, file}));
  auto vim_in_xterm = [&](std::vector<std::string> xterm) {
    for (const char* a : {"-e", "vim", "-u", "NONE", "-i", "NONE", "-n", "-N", "-c", "set mouse=a nowrap"})
      xterm.push_back(a);
    xterm.push_back(file);
    return session.Start(xterm);
  };
  // About the rows and columns of Vorn's window, in the other half of the screen.
  Subject default_anchor(session, "xterm, its default font, 76x62",
                         vim_in_xterm({"xterm", "-geometry", "76x62+640+0"}));
  // Qt takes the screen to have 96 dots an inch, Xft 75 unless told.
  Subject fair_anchor(session, "xterm, Vorn's font and text area",
                      vim_in_xterm({"xterm", "-xrm", "Xft.dpi: 96", "-fa", ide::kDefaultFontName, "-fs",
                                    std::to_string(ide::kDefaultFontSize), "-geometry", "76x62+640+0"}));
  Subject* subjects[] = {&editor, &default_anchor, &fair_anchor};
  for (Subject* subject : subjects) subject->Settle();

  const Row rows[] = {
      {"scroll one line (Down at the bottom)",
       [](Subject& s) { s.name() == "vorn" ? s.Key(XK_Next) : s.Key(XK_L, true); }, [](Subject& s) { s.Key(XK_Down); }},
      {"Page Down", nullptr, [](Subject& s) { s.Key(XK_Next); }},
      {"one wheel notch", [](Subject& s) { s.PointAtTheMiddle(); }, [](Subject& s) { s.WheelDown(); }},
  };
  // Page Down repaints all of Vorn's text, which ends above the status bar; the
  // first pages after the start may come in more than one burst.
  editor.Focus();
  int left = kScreenWidth, top = kScreenHeight, right = 0, bottom = 0;
  for (int i = 0; i < kWarmUpSamples; ++i) {
    editor.Measure([&] { rows[1].input(editor); });
    editor.AddDamageBounds(ide::kStatusBarHeight, left, top, right, bottom);
  }
  if (right <= left || bottom <= top) throw std::runtime_error("vorn repainted no text");
  const XRectangle vorn_text{static_cast<short>(left), static_cast<short>(top),
                             static_cast<unsigned short>(right - left), static_cast<unsigned short>(bottom - top)};
  fair_anchor.ResizeCells(vorn_text);
  std::printf("%-38s shows %d x %d pixels of text\n", editor.name().c_str(), vorn_text.width, vorn_text.height);
  for (Subject* anchor : {&default_anchor, &fair_anchor}) {
    Subject::Cells cells = anchor->TerminalCells();
    std::printf("%-38s shows %d x %d pixels of text: %d x %d cells of %d x %d\n", anchor->name().c_str(),
                cells.columns * cells.width, cells.rows * cells.height, cells.columns, cells.rows, cells.width,
                cells.height);
  }

  std::printf("%-38s %22s %15s %7s %7s\n", "", "median / min", "X server ms/op", "ratio", "min r.");
  for (const Row& row : rows) {
    std::vector<Figures> figures(std::size(subjects));
    for (int round = 0; round < rounds; ++round) {
      for (size_t k = 0; k < std::size(subjects); ++k) {
        // Rotate which goes first, so none always follows another.
        size_t which = (round + k) % std::size(subjects);
        Subject& subject = *subjects[which];
        subject.Focus();
        if (row.prepare) {
          row.prepare(subject);
          subject.Settle();
        }
        double server_before = 0;
        for (int i = 0; i < kWarmUpSamples + samples; ++i) {
          if (i == kWarmUpSamples) server_before = session.ServerCpuMs();
          double ms = subject.Measure([&] { row.input(subject); });
          if (i >= kWarmUpSamples) figures[which].samples.push_back(ms);
        }
        figures[which].server_ms += session.ServerCpuMs() - server_before;
      }
    }
    std::printf("%s\n", row.name);
    for (size_t k = 0; k < std::size(subjects); ++k) {
      std::printf("  %-36s %10.3f / %7.3f ms %15.3f", subjects[k]->name().c_str(), figures[k].Median(),
                  figures[k].Minimum(), figures[k].server_ms / figures[k].samples.size());
      // Vorn against each anchor.
      if (k > 0)
        std::printf(" %7.2f %7.2f", figures[0].Median() / figures[k].Median(),
                    figures[0].Minimum() / figures[k].Minimum());
      std::printf("\n");
    }
    std::fflush(stdout);
  }
  // To look at what was measured: the screen as the last sample left it.
  if (const char* screenshot = std::getenv("X_REPAINT_BENCH_SCREENSHOT"))
    waitpid(Spawn({"import", "-window", "root", screenshot}), nullptr, 0);
  std::filesystem::remove_all(directory);
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "x_repaint_bench: %s\n", e.what());
  return 1;
}
