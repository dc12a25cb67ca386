// Find and replace: a forward, case-insensitive search from the cursor that selects
// what it finds, and the replacement of the selection.
#include "ide/find_replace.h"

#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr char kNothingToFind[] = "Nothing to Find";
constexpr char kNothingFound[] = "Nothing Found";
constexpr char kNothingSelected[] = "Nothing Selected";

// Only the letters a to z fold to their capitals.
uint8_t FoldCase(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// Control characters of the search text other than tab and carriage return match nothing.
bool IsSkipped(uint8_t c) { return c < 32 && c != kTab && c != kCr; }

// Compares the search text with the text from i; on a match the mark is at its start
// and the cursor just past it. A match must hold at least one character, or "&All"
// would replace nothing at the same place for ever.
bool MatchesAt(TEditorForm& form, const std::string& search, uint32_t i) {
  form.view.cursor = form.view.mark = i;
  for (char ch : search) {
    uint8_t s = static_cast<uint8_t>(ch);
    if (IsSkipped(s)) continue;
    if (form.view.cursor >= form.document.text.Length() || FoldCase(form.EditRead()) != FoldCase(s)) return false;
    form.GoRight();
  }
  return form.view.cursor > i;
}

// The match from start up to the cursor is a whole word.
bool IsWholeWord(TEditorForm& form, uint32_t start) {
  uint32_t end = form.view.cursor;
  form.view.cursor = start;
  return form.IsWord() && form.view.mark == start && form.view.cursor == end;
}

void ReplaceAll(TEditorForm& form, Platform& platform) {
  form.HideCursor();
  if (form.find_replace_form.start_check_box.checked) form.view.cursor = 0;
  if (form.Find()) {
    do {
      form.Replace();
    } while (form.Find());
    form.ResetColumn();
  } else {
    platform.ShowInformation(kNothingFound);
  }
  form.ShowCursor();
}

}  // namespace

void TFindReplaceForm::UpdateControls() {
  bool any = !find_memo.empty();
  bool all_word_characters = true;
  for (char c : find_memo) all_word_characters = all_word_characters && IsWordChar(static_cast<uint8_t>(c));
  find_button.enabled = all_button.enabled = any;
  word_check_box.enabled = any && all_word_characters;
}

FindReplaceResult Platform::ShowModal(TFindReplaceForm&) { return FindReplaceResult::cancel; }

bool TEditorForm::Find() {
  uint32_t start_cursor = view.cursor;
  uint32_t start_mark = view.mark;
  const TFindReplaceForm& form = find_replace_form;
  for (uint32_t i = start_cursor; i < document.text.Length(); ++i) {
    if (!MatchesAt(*this, form.find_memo, i)) continue;
    if (form.WordOnly() && !IsWholeWord(*this, i)) continue;
    view.selection_flag = 1;
    return true;
  }
  view.cursor = start_cursor;
  view.mark = start_mark;
  return false;
}

bool TEditorForm::Replace() {
  if (!DeleteSelection()) return false;
  for (char ch : find_replace_form.replace_memo) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c >= 32 || c == kTab || c == kCr) EditInsert(c);
  }
  return true;
}

void TEditorForm::EditFind() {
  HideCursor();
  if (find_replace_form.find_memo.empty()) platform.ShowInformation(kNothingToFind);
  else if (Find()) ResetColumn();
  else platform.ShowInformation(kNothingFound);
  ShowCursor();
}

void TEditorForm::EditReplace() {
  HideCursor();
  if (Replace()) ResetColumn();
  else platform.ShowInformation(kNothingSelected);
  ShowCursor();
}

void TEditorForm::EditFindReplace() {
  TFindReplaceForm& form = find_replace_form;
  form.replace_button.enabled = IsSelection();
  form.FormActivate();
  switch (platform.ShowModal(form)) {
    case FindReplaceResult::find:
      if (form.start_check_box.checked) view.cursor = 0;
      EditFind();
      break;
    case FindReplaceResult::replace:
      EditReplace();
      break;
    case FindReplaceResult::all:
      ReplaceAll(*this, platform);
      break;
    case FindReplaceResult::cancel:
      break;
  }
}

}  // namespace ide
