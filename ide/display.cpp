// The display: layout, rows of cells compared with what the screen shows so that
// only changed rows are painted, runs of equal attribute, the frame and the caret.
// When the view moves, what is already drawn is moved along with the stored rows,
// so that only the rows coming into view are painted.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr int kCaretVisibleBit = 4;
constexpr int kCaretPhase = 4;
// A cell's attribute: whether it is selected, and the class that colours its
// character (a syntax class, or the gutter's line number).
constexpr uint16_t kSelected = 1;
constexpr int kClassShift = 1;
constexpr uint16_t kClassMask = 0xF << kClassShift;
constexpr uint16_t kGutter = kSyntaxClassCount << kClassShift;
constexpr uint16_t kErrorMark = 1 << 5;  // underlined: Check as You Type's error
// No character makes this cell: a stored row holding it is painted whatever it is to show.
constexpr uint16_t kNoCell = 0xFFFF;
constexpr int kMinGutterDigits = 4;

constexpr SystemColor kClassColors[] = {
    SystemColor::window_text,        SystemColor::syntax_block,     SystemColor::syntax_word,
    SystemColor::syntax_instruction, SystemColor::syntax_condition, SystemColor::syntax_number,
    SystemColor::syntax_string,      SystemColor::syntax_comment,   SystemColor::syntax_doc_comment,
    SystemColor::line_number,
};
static_assert(std::size(kClassColors) == kSyntaxClassCount + 1);

uint16_t Cell(uint8_t c, uint16_t attribute) { return static_cast<uint16_t>(c | attribute << 8); }

int Digits(uint32_t n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

void TEditorForm::FormResize(int width, int height) {
  view.client_width = width;
  view.client_height = height;
  ResizeDisplay();
}

void TEditorForm::FormPaint() {
  view.full_redraw = true;
  ShowCursor();
}

void TEditorForm::ResizeDisplay() {
  view.text_area = {1, 1, view.client_width - 1, view.client_height - kStatusBarHeight - 1};
  view.text_area.left = std::max(view.text_area.left, 0);
  view.text_area.top = std::max(view.text_area.top, 0);
  view.text_area.right = std::max(view.text_area.right, view.text_area.left);
  view.text_area.bottom = std::max(view.text_area.bottom, view.text_area.top);
  canvas.SetFont(view.font_name, view.font_size, view.font_bold);
  TextSize x = canvas.TextExtent("X");
  view.char_width = std::max(x.width, 1);
  view.char_height = std::max(x.height, 1);
  view.left_margin = std::min(view.char_width * 3 / 8, view.text_area.right - view.text_area.left);
  view.top_margin = std::min(view.char_height * 3 / 16, view.text_area.bottom - view.text_area.top);
  LayOutRows();
  ShowCursor();
}

// The columns and rows that fit the text area beside the gutter, each row's cells
// blank; everything is painted next.
void TEditorForm::LayOutRows() {
  view.visible_columns = std::max(
      (view.text_area.right - view.text_area.left - view.left_margin) / view.char_width - view.gutter_cells, 0);
  view.visible_rows = (view.text_area.bottom - view.text_area.top - view.top_margin) / view.char_height;
  view.cells_per_row = view.gutter_cells + (view.visible_columns & ~1) + 2;
  view.drawn_rows = view.visible_rows + 1;
  view.cells.assign(static_cast<size_t>(view.drawn_rows) * view.cells_per_row, 0);
  view.next_cells.assign(view.cells.size(), 0);
  view.visible_rows = std::max(view.visible_rows, 1);
  view.full_redraw = true;
}

// The gutter is as wide as the largest line number shown needs; returns whether
// its width changed (the rows were then laid out anew).
bool TEditorForm::FitGutter() {
  int wanted = 0;
  if (options.line_numbers)
    wanted =
        std::max(Digits(LineNumberOf(view.first_line) + static_cast<uint32_t>(view.visible_rows)), kMinGutterDigits) +
        1;
  if (wanted == view.gutter_cells) return false;
  view.gutter_cells = wanted;
  LayOutRows();
  return true;
}

// What was computed from the text by position holds below its first change since.
void TEditorForm::SyncTextCaches() {
  uint32_t changed = document.text.TakeChangedFrom();
  syntax_states_.TextChangedFrom(changed);
  if (line_number_cache_.position > changed) line_number_cache_ = {};
}

uint32_t TEditorForm::LineNumberOf(uint32_t line_start) {
  SyncTextCaches();
  LineNumberCache& cache = line_number_cache_;
  if (line_start >= cache.position) cache.number += document.text.Count(cache.position, line_start, kCr);
  else if (line_start < cache.position / 2) cache.number = 1 + document.text.Count(0, line_start, kCr);
  else cache.number -= document.text.Count(line_start, cache.position, kCr);
  cache.position = line_start;
  return cache.number;
}

void TEditorForm::Refresh(Redraw what) {
  HideCursor();
  if (what == Redraw::everything) view.full_redraw = true;
  ShowCursor();
}

void TEditorForm::ShowCursor() {
  if (!view.display_enabled) return;
  ScrollToCursor();
  if (FitGutter()) ScrollToCursor();
  if (view.painting_deferred) return;
  if (view.full_redraw) DrawFrame();
  PaintRows();
  ToggleCursor();
  ShowCaretPosition();
  ShowCheckMessage();
  ShowScrollBars();
  view.caret_counter = kCaretPhase;
  view.caret_enabled = true;
  view.full_redraw = false;
}

// Brings the cursor's line into the rows and its column into the columns.
void TEditorForm::ScrollToCursor() {
  const uint32_t line_start = LineStartFrom(view.cursor);
  if (view.first_line > line_start) {
    view.first_line = line_start;
  } else {
    // GoUp from the cursor's line, as many times as the rows above it.
    uint32_t p = line_start;
    for (int i = 0; i < view.visible_rows - 1 && p > 0; ++i) p = LineStartFrom(p - 1);
    view.first_line = std::max(view.first_line, p);
  }
  uint32_t p = view.first_line;
  for (int row = 0; row < view.visible_rows; ++row) {
    view.cursor_row = row;
    p = LineEndFrom(p);
    if (p >= view.cursor || p >= document.text.Length()) break;
    ++p;
  }
  int column = GetColumn();
  if (column < view.horizontal_scroll) view.horizontal_scroll = column;
  else if (view.horizontal_scroll + view.visible_columns < column)
    view.horizontal_scroll = column - view.visible_columns;
  view.cursor_column = column - view.horizontal_scroll;
}

void TEditorForm::DrawFrame() {
  const Rect& a = view.text_area;
  canvas.Line(SystemColor::button_shadow, {a.right, a.top - 1}, {a.left - 1, a.top - 1});
  canvas.Line(SystemColor::button_shadow, {a.left - 1, a.top - 1}, {a.left - 1, a.bottom});
  canvas.Line(SystemColor::button_highlight, {a.left - 1, a.bottom}, {a.right, a.bottom});
  canvas.Line(SystemColor::button_highlight, {a.right, a.bottom}, {a.right, a.top - 1});
}

void TEditorForm::PaintRows() {
  uint32_t selection_start = 0, selection_end = 0;
  if (view.selection_flag != 0) {
    selection_start = std::min(view.cursor, view.mark);
    selection_end = std::max(view.cursor, view.mark);
  }
  SyncTextCaches();
  widest_row_ = 0;
  std::optional<SyntaxScanner> scanner;
  if (options.colouring) scanner.emplace(syntax_states_.At(document.text, view.first_line));
  uint32_t line_number = view.gutter_cells > 0 ? LineNumberOf(view.first_line) : 0;
  uint32_t position = view.first_line;
  const uint32_t length = document.text.Length();
  bool past_end = false;
  for (int row = 0; row < view.drawn_rows; ++row) {
    // A row at the text's end is the empty last line after a line end (or of an
    // empty text); the rows below it have no number.
    uint32_t number = past_end ? 0 : line_number;
    if (!past_end && position >= length) {
      past_end = true;
      if (row > 0 && document.text.At(length - 1) != kCr) number = 0;
    }
    MakeDisplayLine(NextRow(row), position, selection_start, selection_end, scanner ? &*scanner : nullptr, number);
    if (line_number > 0) ++line_number;
  }
  // A caret still on the screen would move with the pixels.
  if (!view.full_redraw && !view.caret_enabled) ScrollStoredRows(BestRowShift());
  canvas.SetFont(view.font_name, view.font_size, true);
  for (int row = 0; row < view.drawn_rows; ++row) {
    if (!DisplayLineChanged(row) && !view.full_redraw) continue;
    int cell = 0;
    while (cell < view.cells_per_row) {
      Run run = MakeTextRect(row, cell);
      const bool selected = run.attribute & kSelected;
      canvas.SetBrushColor(selected ? SystemColor::highlight : SystemColor::window);
      canvas.SetTextColor(selected ? SystemColor::highlight_text
                                   : kClassColors[(run.attribute & kClassMask) >> kClassShift]);
      canvas.TextRect(run.rect, run.origin.x, run.origin.y, run.text);
      if (run.attribute & kErrorMark) {
        const int y = run.rect.bottom - 1;
        canvas.Line(SystemColor::error_mark, {run.rect.left, y}, {run.rect.right, y});
      }
      if (run.rect.right >= view.text_area.right) break;
    }
  }
}

// A stored row whose pixels were moved in from row source shows its row exactly when
// source was drawn whole: the last drawn row is cut off by the area's bottom. The top
// row also paints the top margin, which no other row's pixels hold.
bool TEditorForm::RowSurvivesShift(int row, int shift) const {
  int source = row + shift;
  return row > 0 && source >= 0 && source < view.drawn_rows - 1;
}

// How many rows the stored rows are best moved up (negative: down) so that most rows
// show what they are to show; 0 when moving keeps no more rows than staying.
int TEditorForm::BestRowShift() const {
  // With at most one row to repaint, staying keeps all the others, and no shift
  // keeps more (each loses the top row): a keystroke's repaint needs no hashing.
  const size_t row_bytes = static_cast<size_t>(view.cells_per_row) * sizeof(uint16_t);
  int changed_rows = 0;
  for (int row = 0; row < view.drawn_rows && changed_rows <= 1; ++row)
    changed_rows += std::memcmp(view.cells.data() + static_cast<size_t>(row) * view.cells_per_row,
                                view.next_cells.data() + static_cast<size_t>(row) * view.cells_per_row, row_bytes) != 0;
  if (changed_rows <= 1) return 0;
  auto row_hashes = [&](const std::vector<uint16_t>& rows) {
    std::vector<uint64_t> hashes(view.drawn_rows);
    for (int row = 0; row < view.drawn_rows; ++row) {
      uint64_t hash = 14695981039346656037u;  // FNV-1a
      for (int i = 0; i < view.cells_per_row; ++i)
        hash = (hash ^ rows[static_cast<size_t>(row) * view.cells_per_row + i]) * 1099511628211u;
      hashes[row] = hash;
    }
    return hashes;
  };
  std::vector<uint64_t> shown = row_hashes(view.cells), wanted = row_hashes(view.next_cells);
  auto kept = [&](int shift) {
    int count = 0;
    for (int row = 0; row < view.drawn_rows; ++row)
      if ((shift == 0 || RowSurvivesShift(row, shift)) && wanted[row] == shown[row + shift]) ++count;
    return count;
  };
  int best = 0, best_kept = kept(0);
  for (int shift = 2 - view.drawn_rows; shift < view.drawn_rows - 1; ++shift) {
    if (shift == 0) continue;
    int count = kept(shift);
    if (count > best_kept) best = shift, best_kept = count;
  }
  return best;
}

// Moves the stored rows and their pixels up by shift rows; the rows that no longer
// show their cells are marked with a cell no text makes, so they are painted.
void TEditorForm::ScrollStoredRows(int shift) {
  if (shift == 0) return;
  const Rect& a = view.text_area;
  const bool moved_pixels =
      canvas.ScrollRect({a.left, a.top + view.top_margin, a.right, a.bottom}, -shift * view.char_height);
  std::vector<uint16_t> moved(view.cells.size(), kNoCell);
  for (int row = 0; moved_pixels && row < view.drawn_rows; ++row)
    if (RowSurvivesShift(row, shift))
      std::copy_n(StoredRow(row + shift), view.cells_per_row,
                  moved.data() + static_cast<size_t>(row) * view.cells_per_row);
  view.cells.swap(moved);
}

// The cells of the line at position, which moves on to the next line: the gutter's
// number (line_number 0: none), then the characters from the horizontal scroll on.
void TEditorForm::MakeDisplayLine(uint16_t* row, uint32_t& position, uint32_t selection_start, uint32_t selection_end,
                                  SyntaxScanner* scanner, uint32_t line_number) {
  std::fill(row, row + view.cells_per_row, 0);
  if (view.gutter_cells > 0) {
    std::fill(row, row + view.gutter_cells, Cell(' ', kGutter));
    for (int cell = view.gutter_cells - 2; line_number > 0 && cell >= 0; --cell, line_number /= 10)
      row[cell] = Cell(static_cast<uint8_t>('0' + line_number % 10), kGutter);
  }
  const uint32_t length = document.text.Length();
  const int offset = view.gutter_cells - view.horizontal_scroll;
  int column = 0;
  uint16_t last_attribute = 0;
  auto put = [&](uint8_t c, uint16_t attribute) {
    int index = column + offset;
    if (index >= view.gutter_cells && index < view.cells_per_row) row[index] = Cell(c, attribute);
    ++column;
  };
  const bool marking = CheckErrorShown();
  uint32_t p = position;
  while (p < length) {
    uint8_t c = document.text.At(p);
    const bool selected = p >= selection_start && p < selection_end;
    uint16_t attribute = selected ? kSelected : 0;
    if (scanner) {
      const uint16_t cls = static_cast<uint16_t>(static_cast<uint16_t>(scanner->At(document.text, p)) << kClassShift);
      // A blank takes the colour before it, so that words of one class make one run.
      if (!selected) attribute = c == ' ' || c == kTab ? last_attribute : cls;
      last_attribute = attribute;
    }
    if (marking && p >= check_error_->start && p < check_error_->finish) attribute |= kErrorMark;
    ++p;
    if (c == kCr) {
      std::fill(row + std::clamp(column + offset, view.gutter_cells, view.cells_per_row), row + view.cells_per_row,
                Cell(0, attribute & kSelected));
      break;
    }
    // A tab fills the cells up to the next tab stop with spaces.
    for (int stop = NextColumn(column, c); column < stop;) put(c == kTab ? ' ' : c, attribute);
    // Past the last cell only the line's end matters, and what the rest leaves open.
    if (column + offset >= view.cells_per_row) {
      for (; p < length && document.text.At(p) != kCr; ++p, ++column)
        if (scanner) scanner->At(document.text, p);
      if (p < length) {
        if (scanner) scanner->At(document.text, p);
        ++p;
      }
      break;
    }
  }
  position = p;
  widest_row_ = std::max(widest_row_, column);
}

bool TEditorForm::DisplayLineChanged(int row) {
  size_t bytes = static_cast<size_t>(view.cells_per_row) * sizeof(uint16_t);
  if (std::memcmp(NextRow(row), StoredRow(row), bytes) == 0) return false;
  std::memcpy(StoredRow(row), NextRow(row), bytes);
  return true;
}

TEditorForm::Run TEditorForm::MakeTextRect(int row, int& start_cell) const {
  const uint16_t* cell = view.cells.data() + static_cast<size_t>(row) * view.cells_per_row;
  Run run;
  run.attribute = static_cast<uint8_t>(cell[start_cell] >> 8);
  int s = start_cell;
  bool text_ended = false;
  for (; s < view.cells_per_row && (cell[s] >> 8) == run.attribute; ++s) {
    uint8_t c = static_cast<uint8_t>(cell[s]);
    text_ended = text_ended || c == 0;
    if (!text_ended) run.text += static_cast<char>(c);
  }
  const Rect& a = view.text_area;
  int x0 = a.left + start_cell * view.char_width;
  int y0 = a.top + row * view.char_height;
  run.origin = {x0 + view.left_margin, y0 + view.top_margin};
  run.rect.left = start_cell == 0 ? x0 : x0 + view.left_margin;
  run.rect.right = std::min(a.left + view.left_margin + s * view.char_width, a.right);
  run.rect.top = row == 0 ? y0 : y0 + view.top_margin;
  run.rect.bottom = std::min(y0 + view.top_margin + view.char_height, a.bottom);
  start_cell = s;
  return run;
}

void TEditorForm::ToggleCursor() {
  const Rect& a = view.text_area;
  int x = a.left + view.left_margin + (view.gutter_cells + view.cursor_column) * view.char_width -
          (view.char_width + 8) / 16;
  int y1 = std::min(a.top + view.top_margin + view.cursor_row * view.char_height, a.bottom);
  int y2 = std::min(y1 + view.char_height, a.bottom);
  int lines = view.char_width / 8 + 1;
  for (int i = 0; i < lines; ++i, ++x)
    if (x >= a.left && x < a.right) canvas.InvertLine(x, y1, y2);
}

void TEditorForm::HideCursor() {
  if (!view.display_enabled) return;
  // A caret already taken away must not be inverted back on.
  if (view.caret_enabled && (view.caret_counter & kCaretVisibleBit)) ToggleCursor();
  view.caret_enabled = false;
}

void TEditorForm::CursorTimerTick() {
  CheckTimerTick();
  if (!view.display_enabled || !view.caret_enabled) return;
  if (++view.caret_counter % kCaretPhase == 0) ToggleCursor();
}

// A menu item's hint covers the status bar's message while the item is highlighted;
// the message (a compile's, a load's or the view mode's) shows again when no hint does.
void TEditorForm::ShowHint(const std::string& hint) { platform.SetStatusText(hint.empty() ? status_message : hint); }

void TEditorForm::ShowStatus(const std::string& message) {
  status_message = message;
  shown_check_message_.clear();
  platform.SetStatusText(message);
}

}  // namespace ide
