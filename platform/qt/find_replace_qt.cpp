/*
 * Shows the find and replace form as a modal dialog and keeps the form up to date while the user
 * edits. The constructor fills the widgets from the form and then connects them, so each later
 * change is written straight back. A button ends the dialog with its own result, which Run returns
 * to the caller. The dialog lives for one call of ShowModal; the texts and check marks outlast it
 * in the form.
 */
#include "platform/qt/find_replace_qt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/qt/main_window.h"
#include "platform/qt/qt_canvas.h"

namespace vorn_qt {
namespace {

QLineEdit* OneLineBox(QWidget* parent, const std::string& text, const char* name) {
  auto* box = new QLineEdit(FromEditorText(text), parent);
  box->setObjectName(name);
  // Room for about 40 average characters; longer text scrolls within the box.
  box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 40);
  return box;
}

QLabel* BoxLabel(const char* text, QLineEdit* box) {
  // The label takes the box's parent, so the box must already have been created with one.
  auto* label = new QLabel(text, box->parentWidget());
  label->setBuddy(box);
  return label;
}

void CentreOnScreen(QWidget& window) {
  window.adjustSize();
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  window.move(screen.center() - window.rect().center());
}

}  // namespace

FindReplaceDialog::FindReplaceDialog(QWidget* parent, ide::TFindReplaceForm& form)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), form_(form) {
  setWindowTitle(ide::TFindReplaceForm::kCaption);
  // The widgets are created and filled before any signal is connected, so the initial values do
  // not count as edits.
  find_memo_ = OneLineBox(this, form.find_memo, "FindMemo");
  replace_memo_ = OneLineBox(this, form.replace_memo, "ReplaceMemo");
  start_check_box_ = AddCheckBox(form.start_check_box, "StartCheckBox");
  word_check_box_ = AddCheckBox(form.word_check_box, "WordCheckBox");
  find_button_ = AddButton(form.find_button, "FindButton");
  replace_button_ = AddButton(form.replace_button, "ReplaceButton");
  all_button_ = AddButton(form.all_button, "AllButton");
  cancel_button_ = AddButton(form.cancel_button, "CancelButton");
  find_button_->setDefault(true);
  auto* grid = new QGridLayout(this);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  grid->addWidget(BoxLabel("Find:", find_memo_), 0, 0);
  grid->addWidget(find_memo_, 0, 1, 1, 2);
  grid->addWidget(find_button_, 0, 3);
  grid->addWidget(BoxLabel("Replace with:", replace_memo_), 1, 0);
  grid->addWidget(replace_memo_, 1, 1, 1, 2);
  grid->addWidget(replace_button_, 1, 3);
  grid->addWidget(start_check_box_, 2, 1);
  grid->addWidget(word_check_box_, 2, 2);
  grid->addWidget(all_button_, 2, 3);
  grid->addWidget(cancel_button_, 3, 3);
  connect(find_memo_, &QLineEdit::textChanged, this, [this] { FindMemoChange(); });
  connect(replace_memo_, &QLineEdit::textChanged, this,
          [this] { form_.replace_memo = ToEditorText(replace_memo_->text()); });
  connect(start_check_box_, &QCheckBox::toggled, this, [this](bool on) { form_.start_check_box.checked = on; });
  connect(word_check_box_, &QCheckBox::toggled, this, [this](bool on) { form_.word_check_box.checked = on; });
}

QPushButton* FindReplaceDialog::AddButton(const ide::TFindReplaceForm::Button& button, const char* name) {
  auto* push = new QPushButton(button.caption, this);
  push->setObjectName(name);
  // With auto-default on, a focused button would take over as the default. Off, Enter stays with
  // the Find button.
  push->setAutoDefault(false);
  int result = static_cast<int>(button.result);
  // The result is captured by value, so the click does not depend on the button description passed
  // in.
  connect(push, &QPushButton::clicked, this, [this, result] { done(result); });
  return push;
}

QCheckBox* FindReplaceDialog::AddCheckBox(const ide::TFindReplaceForm::CheckBox& check_box, const char* name) {
  auto* box = new QCheckBox(check_box.caption, this);
  box->setObjectName(name);
  box->setChecked(check_box.checked);
  return box;
}

void FindReplaceDialog::FindMemoChange() {
  // The order matters: the form needs the new text before UpdateControls runs, and ShowEnabling
  // then copies the enabled flags to the widgets.
  form_.find_memo = ToEditorText(find_memo_->text());
  form_.UpdateControls();
  ShowEnabling();
}

void FindReplaceDialog::ShowEnabling() {
  // The start check box and Cancel are not touched here, so they stay enabled.
  word_check_box_->setEnabled(form_.word_check_box.enabled);
  find_button_->setEnabled(form_.find_button.enabled);
  replace_button_->setEnabled(form_.replace_button.enabled);
  all_button_->setEnabled(form_.all_button.enabled);
}

// Escape and the window's close box answer as Cancel does.
void FindReplaceDialog::reject() { done(static_cast<int>(ide::FindReplaceResult::cancel)); }

ide::FindReplaceResult FindReplaceDialog::Run() {
  ShowEnabling();
  // With the old texts selected, typing replaces them.
  find_memo_->selectAll();
  replace_memo_->selectAll();
  find_memo_->setFocus();
  CentreOnScreen(*this);
  // The cast holds because the buttons and reject all pass done a FindReplaceResult value.
  return static_cast<ide::FindReplaceResult>(exec());
}

ide::FindReplaceResult MainWindow::ShowModal(ide::TFindReplaceForm& form) {
  FindReplaceDialog dialog(this, form);
  return dialog.Run();
}

}  // namespace vorn_qt
