// The Find/Replace dialog on Qt Widgets, rendering TFindReplaceForm.
#pragma once

#include <QDialog>

#include "ide/find_replace.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vorn_qt {

class FindReplaceDialog : public QDialog {
 public:
  FindReplaceDialog(QWidget* parent, ide::TFindReplaceForm& form);
  // Shows the dialog modally; the texts and check boxes stay in the form.
  ide::FindReplaceResult Run();

 protected:
  void reject() override;

 private:
  QPushButton* AddButton(const ide::TFindReplaceForm::Button& button, const char* name);
  QCheckBox* AddCheckBox(const ide::TFindReplaceForm::CheckBox& check_box, const char* name);
  void FindMemoChange();
  void ShowEnabling();

  ide::TFindReplaceForm& form_;
  QLineEdit* find_memo_;
  QLineEdit* replace_memo_;
  QCheckBox* start_check_box_;
  QCheckBox* word_check_box_;
  QPushButton* find_button_;
  QPushButton* replace_button_;
  QPushButton* all_button_;
  QPushButton* cancel_button_;
};

}  // namespace vorn_qt
