// The Find/Replace dialog as data: its texts, check boxes and buttons with their
// enabling rules. The platform renders it and closes it with a button's result.
#pragma once

#include <string>

namespace ide {

// The modal result each button closes the dialog with.
enum class FindReplaceResult { find = 1, cancel = 2, replace = 4, all = 8 };

class TFindReplaceForm {
 public:
  struct CheckBox {
    const char* caption;
    bool enabled;
    bool checked;
  };
  struct Button {
    const char* caption;
    bool enabled;
    FindReplaceResult result;
  };

  static constexpr char kCaption[] = "Find/Replace";

  // Selecting the texts and focusing FindMemo is the platform's part of activation.
  void FormActivate() { UpdateControls(); }
  // The change event of FindMemo.
  void UpdateControls();
  // "&Word Only" takes part in a search only while it is enabled.
  bool WordOnly() const { return word_check_box.enabled && word_check_box.checked; }

  // Both texts and both check boxes keep their values between openings.
  std::string find_memo;
  std::string replace_memo;
  CheckBox start_check_box{"From &Start", true, false};
  CheckBox word_check_box{"&Word Only", false, false};
  Button find_button{"&Find", false, FindReplaceResult::find};
  Button replace_button{"&Replace", false, FindReplaceResult::replace};
  Button all_button{"&All", false, FindReplaceResult::all};
  Button cancel_button{"&Cancel", true, FindReplaceResult::cancel};
};

}  // namespace ide
