// The main window on Qt Widgets: renders the editor's menus, forwards its events to
// TEditorForm and provides what the editor asks of the desktop.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor_form.h"
#include "qt_canvas.h"

class QAction;

namespace vorn_qt {

class MainWindow;

// The client area the editor paints; it takes Tab for itself.
class EditorWidget : public QWidget {
 public:
  explicit EditorWidget(MainWindow& window);
  QtCanvas& Canvas() { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  MainWindow& window_;
  QtCanvas canvas_;
};

class MainWindow : public QMainWindow, public ide::Platform {
 public:
  MainWindow();
  ~MainWindow() override;

  ide::TEditorForm& Form() { return *form_; }
  EditorWidget& Editor() { return *editor_; }
  // FormShow, with the program's arguments.
  void Start(const std::vector<std::string>& arguments);

  ide::Answer Confirm(const std::string& text) override;
  void ShowError(const std::string& text) override;
  std::optional<std::string> OpenFileDialog(const ide::FileDialogRequest& request) override;
  std::optional<std::string> SaveFileDialog(const ide::FileDialogRequest& request) override;
  std::optional<std::string> ClipboardText() override;
  void SetClipboardText(const std::string& text) override;
  void SetTimer(ide::Timer timer, bool enabled) override;
  uint32_t TickCount() override;
  void SetCaption(const std::string& caption) override;
  void SetStatusText(const std::string& text) override;
  void SetPointer(ide::Pointer pointer) override;
  void SetBounds(int left, int top, int width, int height) override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  void AcceptDrops() override;
  void CloseWindow() override;
  void MenusChanged() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenuBar();
  std::optional<std::string> RunFileDialog(const ide::FileDialogRequest& request, bool save);

  EditorWidget* editor_;
  QTimer cursor_timer_;
  QTimer select_timer_;
  QElapsedTimer ticks_;
  std::unique_ptr<ide::TEditorForm> form_;
  std::map<std::string, QAction*> actions_;
  std::map<std::string, QMenu*> menus_;
};

}  // namespace vorn_qt
