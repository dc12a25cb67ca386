#include "platform/qt/main_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeView>
#include <QWindow>
#include <array>

#include "platform/qt/bitmap_qt.h"

namespace vorn_qt {
namespace {

struct KeyMapping {
  int qt_key;
  int key;
};

constexpr std::array<KeyMapping, 16> kKeys{{
    {Qt::Key_Left, ide::key_left},
    {Qt::Key_Right, ide::key_right},
    {Qt::Key_Up, ide::key_up},
    {Qt::Key_Down, ide::key_down},
    {Qt::Key_Home, ide::key_home},
    {Qt::Key_End, ide::key_end},
    {Qt::Key_PageUp, ide::key_prior},
    {Qt::Key_PageDown, ide::key_next},
    {Qt::Key_Backspace, ide::key_back},
    {Qt::Key_Delete, ide::key_delete},
    {Qt::Key_Tab, ide::key_tab},
    {Qt::Key_Backtab, ide::key_tab},
    {Qt::Key_Return, ide::key_return},
    {Qt::Key_Enter, ide::key_return},
    {Qt::Key_Escape, ide::key_escape},
    {Qt::Key_Shift, ide::key_shift},
}};
constexpr int kFunctionKeys = 12;
constexpr uint8_t kControlLetterMask = 0x1F;
// How long start-up waits for the window manager to frame the window.
constexpr int kFramingWaitMs = 2000;
constexpr int kFileDialogWidth = 960;
constexpr int kCaretPositionDelayMs = 60;
constexpr int kFileDialogHeight = 600;

}  // namespace

int EditorKey(int qt_key) {
  for (const KeyMapping& mapping : kKeys)
    if (mapping.qt_key == qt_key) return mapping.key;
  // Relies on both numberings being consecutive: F5 becomes key_f1 + 4. F13 and above fall through
  // to key_none.
  if (qt_key >= Qt::Key_F1 && qt_key < Qt::Key_F1 + kFunctionKeys) return ide::key_f1 + (qt_key - Qt::Key_F1);
  // Qt's codes for these keys are the ASCII capitals and digits, with or without Shift, so they
  // pass unchanged; TypedCharacter relies on that for its 'A' to 'Z' test.
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) return qt_key;
  if (qt_key == Qt::Key_Control) return ide::key_control;
  return ide::key_none;
}

namespace {

ide::ShiftState EditorShift(Qt::KeyboardModifiers modifiers) {
  ide::ShiftState shift = ide::shift_none;
  if (modifiers & Qt::ShiftModifier) shift |= ide::shift_shift;
  if (modifiers & Qt::ControlModifier) shift |= ide::shift_ctrl;
  if (modifiers & Qt::AltModifier) shift |= ide::shift_alt;
  return shift;
}

// The character a key types, as the desktop the editor was made for gives it:
// Ctrl with a letter is that letter's control character.
std::optional<uint8_t> TypedCharacter(const QKeyEvent& event, int key) {
  // For these keys the editor's key code is itself the character, so the event's text is not
  // consulted.
  if (key == ide::key_return || key == ide::key_tab || key == ide::key_back || key == ide::key_escape)
    return static_cast<uint8_t>(key);
  if ((event.modifiers() & Qt::ControlModifier) && key >= 'A' && key <= 'Z')
    return static_cast<uint8_t>(key & kControlLetterMask);
  // Arrows, a lone Shift and the like carry no text, and so send no character.
  if (event.text().isEmpty()) return std::nullopt;
  char16_t c = event.text().at(0).unicode();
  // The editor takes one byte per character. U+00E9 fits as 0xE9, while the euro sign, U+20AC, is
  // dropped rather than cut down to 0xAC.
  if (c > 255) return std::nullopt;
  return static_cast<uint8_t>(c);
}

// Any button other than right and middle, side buttons included, counts as the left one.
ide::MouseButton EditorButton(Qt::MouseButton button) {
  if (button == Qt::RightButton) return ide::MouseButton::right;
  if (button == Qt::MiddleButton) return ide::MouseButton::middle;
  return ide::MouseButton::left;
}

QString Ui(const std::string& text) { return QString::fromUtf8(text.c_str()); }

// "Caption (*.ext)|*.ext|..." as Qt's name filters; "*.*" means every file here.
QStringList NameFilters(const std::string& filter) {
  QStringList parts = Ui(filter).split('|');
  QStringList filters;
  // Captions sit at even positions, and Qt reads the patterns from the parentheses in them, so the
  // separate pattern after each bar is skipped. "PDF Files (*.pdf)|*.pdf" yields one filter, "PDF
  // Files (*.pdf)". A last caption with no pattern after it is left out.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << QString(parts[i]).replace("*.*", "*");
  return filters;
}

}  // namespace

// Runs from MainWindow's initialiser list, when the window has no form yet, so nothing here may
// call window_.Form().
EditorWidget::EditorWidget(MainWindow& window) : QWidget(&window), window_(window), canvas_(*this) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt would send moves only while a button is held.
  setMouseTracking(true);
  // Qt no longer clears the background before a paint, so the canvas has to cover the whole region
  // it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (canvas_.PaintsOnScreen()) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
  }
}

// A null engine tells Qt that no QPainter draws on this widget; it goes with WA_PaintOnScreen set
// in the constructor.
QPaintEngine* EditorWidget::paintEngine() const { return canvas_.PaintsOnScreen() ? nullptr : QWidget::paintEngine(); }

void EditorWidget::paintEvent(QPaintEvent* event) { canvas_.Paint(event->region()); }

// The editor's client area includes the status bar below this widget.
void EditorWidget::resizeEvent(QResizeEvent*) {
  // The canvas takes its new size first, so whatever the form draws in FormResize meets a canvas
  // that already fits.
  canvas_.Resize(size());
  window_.Form().FormResize(width(), height() + ide::kStatusBarHeight);
}

// What a key, a click or the wheel changed is on the screen before Qt turns to the
// events queued behind it (a key's release comes with its press).
void EditorWidget::keyPressEvent(QKeyEvent* event) {
  int key = EditorKey(event->key());
  ide::ShiftState shift = EditorShift(event->modifiers());
  // Qt reports Shift+Tab as Key_Backtab, which the table maps to plain key_tab; the flag set here
  // tells the two apart.
  if (event->key() == Qt::Key_Backtab) shift |= ide::shift_shift;
  // A true result means KeyDown has dealt with the key, and no character follows.
  if (!window_.Form().KeyDown(key, shift))
    if (std::optional<uint8_t> c = TypedCharacter(*event, key)) window_.Form().FormKeyPress(*c);
  canvas_.Show();
}

void EditorWidget::mousePressEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  window_.Form().FormMouseDown(EditorButton(event->button()), at.x(), at.y());
  canvas_.Show();
}

// Double and triple clicks are told apart by the editor's own click times.
void EditorWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void EditorWidget::mouseMoveEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  window_.Form().FormMouseMove(at.x(), at.y());
  canvas_.Show();
}

void EditorWidget::mouseReleaseEvent(QMouseEvent* event) { window_.Form().FormMouseUp(EditorButton(event->button())); }

void EditorWidget::wheelEvent(QWheelEvent* event) {
  // Eighths of a degree, so one notch of a common wheel gives 120 or -120. A purely sideways turn
  // gives 0 and is not passed on.
  int delta = event->angleDelta().y();
  if (delta != 0) window_.Form().FormMouseWheel(delta);
  canvas_.Show();
}

// Refusing to move the focus makes Qt deliver Tab and Shift+Tab to keyPressEvent as ordinary keys.
bool EditorWidget::focusNextPrevChild(bool) { return false; }

MainWindow::MainWindow(std::optional<std::string> settings_path)
    : settings_path_(std::move(settings_path)),
      editor_(new EditorWidget(*this)),
      vertical_bar_(new QScrollBar(Qt::Vertical)),
      horizontal_bar_(new QScrollBar(Qt::Horizontal)),
      caret_position_(new QLabel) {
  // The editor with its scroll bars, hidden until the editor shows them.
  QWidget* centre = new QWidget(this);
  QGridLayout* grid = new QGridLayout(centre);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(editor_, 0, 0);
  grid->addWidget(vertical_bar_, 0, 1);
  grid->addWidget(horizontal_bar_, 1, 0);
  vertical_bar_->hide();
  horizontal_bar_->hide();
  for (QScrollBar* bar : {vertical_bar_, horizontal_bar_}) {
    bar->setFocusPolicy(Qt::NoFocus);
    const bool vertical = bar == vertical_bar_;
    // Only what the user does to the bar moves the view; the editor sets it silently.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar, vertical] {
      form_->ScrollBarMoved(vertical, bar->sliderPosition());
      editor_->Canvas().Show();
    });
  }
  setCentralWidget(centre);
  statusBar()->setFixedHeight(ide::kStatusBarHeight);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addPermanentWidget(caret_position_);
  caret_position_timer_.setSingleShot(true);
  caret_position_timer_.setInterval(kCaretPositionDelayMs);
  connect(&caret_position_timer_, &QTimer::timeout, this, [this] { caret_position_->setText(shown_caret_position_); });
  cursor_timer_.setInterval(static_cast<int>(ide::kCursorTimerInterval));
  select_timer_.setInterval(static_cast<int>(ide::kSelectTimerInterval));
  connect(&cursor_timer_, &QTimer::timeout, this, [this] { form_->CursorTimerTick(); });
  connect(&select_timer_, &QTimer::timeout, this, [this] { form_->SelectTimerTick(); });
  recovery_timer_.setInterval(static_cast<int>(ide::kRecoveryInterval));
  connect(&recovery_timer_, &QTimer::timeout, this, [this] { form_->RecoveryTimerTick(); });
  recovery_timer_.start();
  ticks_.start();
  form_ = std::make_unique<ide::TEditorForm>(editor_->Canvas(), *this);
  BuildMenuBar();
  CreateDialogs();
  editor_->setFocus();
}

MainWindow::~MainWindow() {
  cursor_timer_.stop();
  select_timer_.stop();
  recovery_timer_.stop();
}

void MainWindow::Start(const std::vector<std::string>& arguments) { form_->FormShow(arguments); }

void MainWindow::BuildMenuBar() {
  for (ide::Menu& menu : form_->main_menu.menus) {
    // An empty menu gets no entry in menus_, and MenusChanged passes over it.
    if (menu.items.empty()) continue;
    QMenu* qt_menu = menuBar()->addMenu(Ui(menu.caption));
    menus_[menu.name] = qt_menu;
    std::string menu_name = menu.name;
    connect(qt_menu, &QMenu::aboutToShow, this, [this, menu_name] { form_->MenuOpen(menu_name); });
    connect(qt_menu, &QMenu::aboutToHide, this, [this] { form_->ShowHint(""); });
    for (ide::MenuItem& item : menu.items) {
      // Actions start without text; the MenusChanged call at the end gives them their captions and
      // states.
      QAction* action = item.IsSeparator() ? qt_menu->addSeparator() : qt_menu->addAction(QString());
      // A named separator can be hidden, as the ROM tools' is.
      if (item.IsSeparator() && item.name.empty()) continue;
      actions_[item.name] = action;
      if (item.IsSeparator()) continue;
      std::string name = item.name;
      // Qt sends the status tip of each item highlighted, and an empty one when none is.
      action->setStatusTip(Ui(item.hint));
      connect(action, &QAction::triggered, this, [this, name] { form_->MenuItemClick(name); });
    }
  }
  MenusChanged();
}

// Copies the form's whole menu state each time, so it can be called after any change and as often
// as needed.
void MainWindow::MenusChanged() {
  for (ide::Menu& menu : form_->main_menu.menus) {
    if (auto found = menus_.find(menu.name); found != menus_.end()) found->second->setEnabled(menu.enabled);
    for (ide::MenuItem& item : menu.items) {
      auto found = actions_.find(item.name);
      if (found == actions_.end()) continue;
      QAction* action = found->second;
      action->setVisible(item.visible);
      // A separator's caption marks it; shown as a text it would label the line.
      if (item.IsSeparator()) continue;
      std::string shortcut = ide::ShortCutText(item.shortcut);
      // Qt shows what follows the tab as the shortcut column. No shortcut is set on the action, so
      // the keys themselves still reach keyPressEvent.
      action->setText(Ui(item.caption + (shortcut.empty() ? "" : "\t" + shortcut)));
      action->setEnabled(item.enabled);
      // Only a checked item is checkable, so the others show no empty box.
      action->setCheckable(item.checked);
      action->setChecked(item.checked);
    }
  }
}

ide::Answer MainWindow::Confirm(const std::string& text) {
  auto answer = QMessageBox::question(this, Ui(ide::kApplicationTitle), Ui(text),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  // Escape or closing the box counts as Cancel.
  if (answer == QMessageBox::Yes) return ide::Answer::yes;
  return answer == QMessageBox::No ? ide::Answer::no : ide::Answer::cancel;
}

void MainWindow::ShowError(const std::string& text) {
  QMessageBox::critical(this, Ui(ide::kApplicationTitle), Ui(text));
}

std::optional<std::string> MainWindow::RunFileDialog(const ide::FileDialogRequest& request, bool save) {
  QFileDialog dialog(this, Ui(request.title), Ui(request.initial_directory));
  dialog.setNameFilters(NameFilters(request.filter));
  dialog.setDefaultSuffix(Ui(request.default_extension));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.file_must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The editor asks about overwriting itself.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.file_name.empty()) dialog.selectFile(Ui(request.file_name));
  // Qt's own dialog starts too narrow for the names, sizes, kinds and dates it lists.
  const QRect available = screen()->availableGeometry();
  dialog.resize(std::min(kFileDialogWidth, available.width() * 9 / 10),
                std::min(kFileDialogHeight, available.height() * 9 / 10));
  // The size, kind and date as wide as what they show; the name takes the rest.
  if (QTreeView* details = dialog.findChild<QTreeView*>()) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

std::optional<std::string> MainWindow::OpenFileDialog(const ide::FileDialogRequest& request) {
  return RunFileDialog(request, false);
}

std::optional<std::string> MainWindow::SaveFileDialog(const ide::FileDialogRequest& request) {
  return RunFileDialog(request, true);
}

// The editor's clipboard text ends its lines in CR LF; this desktop's programs end
// them in LF, and some in CR LF.
std::optional<std::string> MainWindow::ClipboardText() { return PastedFrom(QClipboard::Clipboard); }

std::optional<std::string> MainWindow::PrimarySelectionText() { return PastedFrom(QClipboard::Selection); }

void MainWindow::SetPrimarySelection(const std::string& text) {
  if (QApplication::clipboard()->supportsSelection())
    QApplication::clipboard()->setText(FromEditorText(text).replace("\r\n", "\n"), QClipboard::Selection);
}

// A character the editor's 8-bit text cannot hold is not pasted silently as
// something else: the user is told, and nothing is pasted.
std::optional<std::string> MainWindow::PastedFrom(QClipboard::Mode mode) {
  const QMimeData* data = QApplication::clipboard()->mimeData(mode);
  if (!data || !data->hasText()) return std::nullopt;
  QString text = data->text();
  text.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
  PastedText pasted = ToPastedText(text);
  if (pasted.unmapped) {
    ShowError("Not pasted: the text holds the character U+" +
              QString::number(*pasted.unmapped, 16).toUpper().rightJustified(4, '0').toStdString() +
              ", which the editor's 8-bit text cannot hold.");
    return std::nullopt;
  }
  return pasted.text;
}

void MainWindow::SetClipboardText(const std::string& text) {
  QApplication::clipboard()->setText(FromEditorText(text).replace("\r\n", "\n"));
}

void MainWindow::SetTimer(ide::Timer timer, bool enabled) {
  QTimer& qt_timer = timer == ide::Timer::cursor ? cursor_timer_ : select_timer_;
  // A running timer is left alone, because start() would begin its interval anew and repeated
  // enabling could put off the tick for good.
  if (!enabled) qt_timer.stop();
  else if (!qt_timer.isActive()) qt_timer.start();
}

// Milliseconds since the window was constructed. The value wraps to 0 after about 49.7 days;
// unsigned subtraction of two readings stays right across the wrap.
uint32_t MainWindow::TickCount() { return static_cast<uint32_t>(ticks_.elapsed()); }

void MainWindow::SetCaption(const std::string& caption) { setWindowTitle(QString::fromLocal8Bit(caption.c_str())); }

void MainWindow::SetStatusText(const std::string& text) {
  if (text.empty()) statusBar()->clearMessage();
  else statusBar()->showMessage(QString::fromLocal8Bit(text.c_str()));
}

// The status bar follows the caret a moment later, once: a key held down or a burst
// of scrolling repaints the text alone, and the label once it rests.
void MainWindow::SetCaretPosition(const std::string& text) {
  shown_caret_position_ = Ui(text);
  if (!caret_position_timer_.isActive()) caret_position_timer_.start();
}

void MainWindow::SetScrollBars(const ide::ScrollBars& bars) {
  // The text's characters (at most kEditorBufferSize) fit the bar's int.
  const QSignalBlocker block_vertical(vertical_bar_), block_horizontal(horizontal_bar_);
  vertical_bar_->setRange(
      0, static_cast<int>(bars.vertical_maximum - std::min(bars.vertical_page, bars.vertical_maximum)));
  vertical_bar_->setPageStep(static_cast<int>(std::max<uint32_t>(bars.vertical_page, 1)));
  vertical_bar_->setValue(static_cast<int>(bars.vertical_value));
  horizontal_bar_->setRange(0, std::max(bars.horizontal_maximum - bars.horizontal_page, 0));
  horizontal_bar_->setPageStep(std::max(bars.horizontal_page, 1));
  horizontal_bar_->setValue(bars.horizontal_value);
  vertical_bar_->setVisible(bars.visible);
  horizontal_bar_->setVisible(bars.visible);
}

std::optional<int> MainWindow::AskNumber(const std::string& title, const std::string& label, int value, int minimum,
                                         int maximum) {
  bool ok = false;
  int number = QInputDialog::getInt(this, Ui(title), Ui(label), value, minimum, maximum, 1, &ok);
  if (!ok) return std::nullopt;
  return number;
}

void MainWindow::SetPointer(ide::Pointer pointer) {
  editor_->setCursor(pointer == ide::Pointer::beam ? Qt::IBeamCursor : Qt::ArrowCursor);
}

// The bounds are the frame's, caption included; Qt's geometry is the client area's.
// The frame's margins are known once the window manager has framed the shown window.
void MainWindow::SetBounds(int left, int top, int width, int height) {
  QElapsedTimer waited;
  waited.start();
  // Ends once the window is exposed or hidden, or when the time is up, so a window manager that
  // never answers cannot hang start-up. User input stays queued meanwhile.
  while (isVisible() && !windowHandle()->isExposed() && waited.elapsed() < kFramingWaitMs)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kFramingWaitMs);
  QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  move(left, top);
  // move() already takes the frame's corner, but resize() takes the client size. With margins of 4
  // left, right and bottom and 30 on top, 800 by 600 becomes 792 by 566.
  resize(width - frame.left() - frame.right(), height - frame.top() - frame.bottom());
}

int MainWindow::ScreenWidth() { return screen()->size().width(); }

int MainWindow::ScreenHeight() { return screen()->size().height(); }

void MainWindow::AcceptDrops() { setAcceptDrops(true); }

// Goes through closeEvent, so the form can still refuse.
void MainWindow::CloseWindow() { close(); }

std::optional<rom::Bitmap> MainWindow::LoadBitmap(const std::string& path) { return ReadBitmapFile(path); }

bool MainWindow::event(QEvent* event) {
  if (event->type() != QEvent::StatusTip) return QMainWindow::event(event);
  // Taken here because QMainWindow would write the tip to the status bar itself; the form decides
  // what a hint shows.
  form_->ShowHint(static_cast<QStatusTipEvent*>(event)->tip().toLocal8Bit().toStdString());
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (form_->FormCloseQuery()) event->accept();
  else event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // A drag without URLs is not accepted, so Qt sends no drop for it.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  event->acceptProposedAction();
  form_->WMDropFiles(files);
}

}  // namespace vorn_qt
