// The main window on Qt Widgets: renders the editor's menus, forwards its events to
// TEditorForm and provides what the editor asks of the desktop.
#pragma once

#include <QClipboard>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ide/editor_form.h"
#include "platform/posix/serial_port.h"
#include "platform/qt/printing_qt.h"
#include "platform/qt/qt_canvas.h"
#include "platform/qt/serial_terminal_qt.h"

// Joins the desktop to the editor from both sides. Qt events enter through EditorWidget and
// MainWindow, while TEditorForm reaches dialogs, clipboard, timers, serial ports and the printer
// through the ide::Platform interface that MainWindow implements. EditorWidget owns the canvas the
// editor's drawing lands on. MainWindow owns the form and the devices it holds on to, so the order
// of its members sets which of them outlives the other.
class QAction;
class QLabel;
class QScrollBar;

namespace vorn_qt {

class MainWindow;
class AboutDialog;
class ProgressWindow;
class ComDialog;
class InfoDialog;
class SimulationDialog;

// The editor's key code for a Qt key, or key_none.
int EditorKey(int qt_key);

// The client area the editor paints; it takes Tab for itself.
class EditorWidget : public QWidget {
 public:
  explicit EditorWidget(MainWindow& window);
  // Drawing reaches the screen through a flush queued on the event loop, so code that keeps the
  // loop busy needs QtCanvas::Show. Runs side by side in one row merge first: x 0 to 9 and then 10
  // to 19 become one rectangle, 0 to 19.
  QtCanvas& Canvas() { return canvas_; }
  // Qt expects null here from a widget that paints itself under WA_PaintOnScreen. QtCanvas clears
  // that attribute when it loses its surface and then opens a QPainter on its target, which needs
  // a real engine.
  QPaintEngine* paintEngine() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // QtCanvas::Resize starts a new image filled with the window colour, so earlier drawing is lost
  // and the whole area must be drawn again.
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // QWidget asks this first on Tab and Shift+Tab; the key goes on to keyPressEvent only if the
  // answer is false.
  bool focusNextPrevChild(bool next) override;

 private:
  MainWindow& window_;
  QtCanvas canvas_;
};

class MainWindow : public QMainWindow, public ide::Platform {
 public:
  // settings_path: the settings file of the editor's options; none keeps them off.
  explicit MainWindow(std::optional<std::string> settings_path = std::nullopt);
  ~MainWindow() override;

  // Dereferences form_ untested, so it must not be called before the form exists.
  ide::TEditorForm& Form() { return *form_; }
  EditorWidget& Editor() { return *editor_; }
  // FormShow, with the program's arguments.
  void Start(const std::vector<std::string>& arguments);

  ide::Answer Confirm(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> OpenFileDialog(const ide::FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const ide::FileDialogRequest& request) override;
  std::optional<std::string> ClipboardText() override;
  std::optional<std::string> PrimarySelectionText() override;
  void SetPrimarySelection(const std::string& text) override;
  void SetClipboardText(const std::string& text) override;
  void SetTimer(ide::Timer timer, bool enabled) override;
  // If counted in milliseconds, 32 bits wrap after about 49.7 days; unsigned subtraction of two
  // ticks still gives the right distance across one wrap.
  uint32_t TickCount() override;
  void SetCaption(const std::string& caption) override;
  void SetStatusText(const std::string& text) override;
  void SetCaretPosition(const std::string& text) override;
  void SetScrollBars(const ide::ScrollBars& bars) override;
  std::optional<int> AskNumber(const std::string& title, const std::string& label, int value, int minimum,
                               int maximum) override;
  std::optional<std::string> SettingsPath() override { return settings_path_; }
  void SetPointer(ide::Pointer pointer) override;
  void SetBounds(int left, int top, int width, int height) override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  void AcceptDrops() override;
  void CloseWindow() override;
  void MenusChanged() override;
  std::optional<rom::Bitmap> LoadBitmap(const std::string& path) override;
  void ShowModal(ide::TInfoForm& form) override;
  void ShowModal(ide::TComForm& form) override;
  void ShowModal(ide::TAboutForm& form) override;
  void ShowModal(ide::TSimulationForm& form) override;
  void RunLongWork(const ide::LongWork& work) override;
  void ProgressChanged(const ide::TProgressForm& form) override;
  void ShowInformation(const std::string& text) override;
  serial::SerialDevice& SerialPort() override;
  ide::TerminalPort& SerialTerminalPort() override;
  void SerialTerminalChanged(const ide::TSerialTerminalForm& form) override;
  ide::FindReplaceResult ShowModal(ide::TFindReplaceForm& form) override;
  bool ShowModal(ide::TPrintForm& form) override;
  void PrintStatusChanged(const ide::TPrintStatusForm& form) override;
  ide::Printer& SystemPrinter() override;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Qt delivers dropEvent only if the drag was accepted beforehand.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenuBar();
  void CreateDialogs();
  std::optional<std::string> RunFileDialog(const ide::FileDialogRequest& request, bool save);
  std::optional<std::string> PastedFrom(QClipboard::Mode mode);
  std::optional<std::string> ChoosePdfFile();

  std::optional<std::string> settings_path_;
  // These pointers have no initialiser, unlike the dialogs', so the constructor must set them
  // before they are read.
  EditorWidget* editor_;
  QScrollBar* vertical_bar_;
  QScrollBar* horizontal_bar_;
  QLabel* caret_position_;
  QTimer caret_position_timer_;
  QString shown_caret_position_;
  QTimer cursor_timer_;
  QTimer select_timer_;
  QTimer recovery_timer_;
  QElapsedTimer ticks_;
  // The form's serial link holds on to the port.
  posix::PosixSerialDevice serial_port_;
  // The serial terminal's hold on a port, and its window (serial_terminal_qt.cpp).
  QtTerminalPort terminal_port_;
  SerialTerminalWindow* terminal_window_ = nullptr;
  // The form's print settings hold on to the printer.
  QtPrinter printer_{*this, [this] { return ChoosePdfFile(); }};
  // Declared after the ports and the printer because members are destroyed in reverse: the form
  // goes while what it holds on to still exists.
  std::unique_ptr<ide::TEditorForm> form_;
  // Look names up with find: operator[] would insert a null action for an unknown one.
  std::map<std::string, QAction*> actions_;
  std::map<std::string, QMenu*> menus_;
  // Owned by this window as their parent.
  AboutDialog* about_dialog_ = nullptr;
  SimulationDialog* simulation_dialog_ = nullptr;
  ProgressWindow* progress_window_ = nullptr;
  ComDialog* com_dialog_ = nullptr;
  InfoDialog* info_dialog_ = nullptr;
  PrintStatusWindow* print_status_ = nullptr;
};

}  // namespace vorn_qt
