// The display: layout, rows of cells compared with what the screen shows so that
// only changed rows are painted, runs of equal attribute, the frame and the caret.
// When the view moves, what is already drawn is moved along with the stored rows,
// so that only the rows coming into view are painted.
#include <algorithm>
#include <cstring>

#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr int kCaretVisibleBit = 4;
constexpr int kCaretPhase = 4;
constexpr uint16_t kSelected = 1;
// No character makes this cell: a stored row holding it is painted whatever it is to show.
constexpr uint16_t kNoCell = 0xFFFF;

struct AttributeColors {
  SystemColor background;
  SystemColor text;
};
constexpr AttributeColors kAttributeColors[] = {
    {SystemColor::window, SystemColor::window_text},
    {SystemColor::highlight, SystemColor::highlight_text},
};

uint16_t Cell(uint8_t c, uint16_t attribute) { return static_cast<uint16_t>(c | attribute << 8); }

}  // namespace

void TEditorForm::FormResize(int width, int height) {
  client_width = width;
  client_height = height;
  ResizeDisplay();
}

void TEditorForm::FormPaint() {
  full_redraw = true;
  ShowCursor();
}

void TEditorForm::ResizeDisplay() {
  text_area = {1, 1, client_width - 1, client_height - kStatusBarHeight - 1};
  text_area.left = std::max(text_area.left, 0);
  text_area.top = std::max(text_area.top, 0);
  text_area.right = std::max(text_area.right, text_area.left);
  text_area.bottom = std::max(text_area.bottom, text_area.top);
  canvas.SetFont(font_name, font_size, font_bold);
  TextSize x = canvas.TextExtent("X");
  char_width = std::max(x.width, 1);
  char_height = std::max(x.height, 1);
  left_margin = std::min(char_width * 3 / 8, text_area.right - text_area.left);
  top_margin = std::min(char_height * 3 / 16, text_area.bottom - text_area.top);
  visible_columns = (text_area.right - text_area.left - left_margin) / char_width;
  visible_rows = (text_area.bottom - text_area.top - top_margin) / char_height;
  cells_per_row = (visible_columns & ~1) + 2;
  drawn_rows = visible_rows + 1;
  cells.assign(static_cast<size_t>(drawn_rows) * cells_per_row, 0);
  next_cells.assign(cells.size(), 0);
  visible_rows = std::max(visible_rows, 1);
  full_redraw = true;
  ShowCursor();
}

void TEditorForm::Refresh(Redraw what) {
  HideCursor();
  if (what == Redraw::everything) full_redraw = true;
  ShowCursor();
}

void TEditorForm::ShowCursor() {
  if (!display_enabled) return;
  ScrollToCursor();
  if (painting_deferred) return;
  if (full_redraw) DrawFrame();
  PaintRows();
  ToggleCursor();
  caret_counter = kCaretPhase;
  caret_enabled = true;
  full_redraw = false;
}

// Brings the cursor's line into the rows and its column into the columns.
void TEditorForm::ScrollToCursor() {
  const uint32_t line_start = LineStartFrom(cursor);
  if (first_line > line_start) {
    first_line = line_start;
  } else {
    // GoUp from the cursor's line, as many times as the rows above it.
    uint32_t p = line_start;
    for (int i = 0; i < visible_rows - 1 && p > 0; ++i) p = LineStartFrom(p - 1);
    first_line = std::max(first_line, p);
  }
  uint32_t p = first_line;
  for (int row = 0; row < visible_rows; ++row) {
    cursor_row = row;
    p = LineEndFrom(p);
    if (p >= cursor || p >= text.Length()) break;
    ++p;
  }
  int column = GetColumn();
  if (column < horizontal_scroll) horizontal_scroll = column;
  else if (horizontal_scroll + visible_columns < column) horizontal_scroll = column - visible_columns;
  cursor_column = column - horizontal_scroll;
}

void TEditorForm::DrawFrame() {
  const Rect& a = text_area;
  canvas.Line(SystemColor::button_shadow, {a.right, a.top - 1}, {a.left - 1, a.top - 1});
  canvas.Line(SystemColor::button_shadow, {a.left - 1, a.top - 1}, {a.left - 1, a.bottom});
  canvas.Line(SystemColor::button_highlight, {a.left - 1, a.bottom}, {a.right, a.bottom});
  canvas.Line(SystemColor::button_highlight, {a.right, a.bottom}, {a.right, a.top - 1});
}

void TEditorForm::PaintRows() {
  uint32_t selection_start = 0, selection_end = 0;
  if (selection_flag != 0) {
    selection_start = std::min(cursor, mark);
    selection_end = std::max(cursor, mark);
  }
  uint32_t position = first_line;
  for (int row = 0; row < drawn_rows; ++row) MakeDisplayLine(NextRow(row), position, selection_start, selection_end);
  // A caret still on the screen would move with the pixels.
  if (!full_redraw && !caret_enabled) ScrollStoredRows(BestRowShift());
  canvas.SetFont(font_name, font_size, true);
  for (int row = 0; row < drawn_rows; ++row) {
    if (!DisplayLineChanged(row) && !full_redraw) continue;
    int cell = 0;
    while (cell < cells_per_row) {
      Run run = MakeTextRect(row, cell);
      const AttributeColors& colors = kAttributeColors[run.attribute & kSelected];
      canvas.SetBrushColor(colors.background);
      canvas.SetTextColor(colors.text);
      canvas.TextRect(run.rect, run.origin.x, run.origin.y, run.text);
      if (run.rect.right >= text_area.right) break;
    }
  }
}

// A stored row whose pixels were moved in from row source shows its row exactly when
// source was drawn whole: the last drawn row is cut off by the area's bottom. The top
// row also paints the top margin, which no other row's pixels hold.
bool TEditorForm::RowSurvivesShift(int row, int shift) const {
  int source = row + shift;
  return row > 0 && source >= 0 && source < drawn_rows - 1;
}

// How many rows the stored rows are best moved up (negative: down) so that most rows
// show what they are to show; 0 when moving keeps no more rows than staying.
int TEditorForm::BestRowShift() const {
  auto row_hashes = [&](const std::vector<uint16_t>& rows) {
    std::vector<uint64_t> hashes(drawn_rows);
    for (int row = 0; row < drawn_rows; ++row) {
      uint64_t hash = 14695981039346656037u;  // FNV-1a
      for (int i = 0; i < cells_per_row; ++i)
        hash = (hash ^ rows[static_cast<size_t>(row) * cells_per_row + i]) * 1099511628211u;
      hashes[row] = hash;
    }
    return hashes;
  };
  std::vector<uint64_t> shown = row_hashes(cells), wanted = row_hashes(next_cells);
  auto kept = [&](int shift) {
    int count = 0;
    for (int row = 0; row < drawn_rows; ++row)
      if ((shift == 0 || RowSurvivesShift(row, shift)) && wanted[row] == shown[row + shift]) ++count;
    return count;
  };
  int best = 0, best_kept = kept(0);
  for (int shift = 2 - drawn_rows; shift < drawn_rows - 1; ++shift) {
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
  const Rect& a = text_area;
  canvas.ScrollRect({a.left, a.top + top_margin, a.right, a.bottom}, -shift * char_height);
  std::vector<uint16_t> moved(cells.size(), kNoCell);
  for (int row = 0; row < drawn_rows; ++row)
    if (RowSurvivesShift(row, shift))
      std::copy_n(StoredRow(row + shift), cells_per_row, moved.data() + static_cast<size_t>(row) * cells_per_row);
  cells.swap(moved);
}

void TEditorForm::MakeDisplayLine(uint16_t* row, uint32_t& position, uint32_t selection_start, uint32_t selection_end) {
  std::fill(row, row + cells_per_row, 0);
  const uint32_t length = text.Length();
  int column = 0;
  auto put = [&](uint8_t c, uint16_t attribute) {
    int index = column - horizontal_scroll;
    if (index >= 0 && index < cells_per_row) row[index] = Cell(c, attribute);
    ++column;
  };
  uint32_t p = position;
  while (p < length) {
    uint8_t c = text.At(p);
    uint16_t attribute = p >= selection_start && p < selection_end ? kSelected : 0;
    ++p;
    if (c == kCr) {
      std::fill(row + std::clamp(column - horizontal_scroll, 0, cells_per_row), row + cells_per_row,
                Cell(0, attribute));
      break;
    }
    // A tab fills the cells up to the next tab stop with spaces.
    for (int stop = NextColumn(column, c); column < stop;) put(c == kTab ? ' ' : c, attribute);
    // Past the last cell only the line's end matters.
    if (column - horizontal_scroll >= cells_per_row) {
      while (p < length && text.At(p) != kCr) ++p;
      if (p < length) ++p;
      break;
    }
  }
  position = p;
}

bool TEditorForm::DisplayLineChanged(int row) {
  size_t bytes = static_cast<size_t>(cells_per_row) * sizeof(uint16_t);
  if (std::memcmp(NextRow(row), StoredRow(row), bytes) == 0) return false;
  std::memcpy(StoredRow(row), NextRow(row), bytes);
  return true;
}

TEditorForm::Run TEditorForm::MakeTextRect(int row, int& start_cell) const {
  const uint16_t* cell = cells.data() + static_cast<size_t>(row) * cells_per_row;
  Run run;
  run.attribute = static_cast<uint8_t>(cell[start_cell] >> 8);
  int s = start_cell;
  bool text_ended = false;
  for (; s < cells_per_row && (cell[s] >> 8) == run.attribute; ++s) {
    uint8_t c = static_cast<uint8_t>(cell[s]);
    text_ended = text_ended || c == 0;
    if (!text_ended) run.text += static_cast<char>(c);
  }
  const Rect& a = text_area;
  int x0 = a.left + start_cell * char_width;
  int y0 = a.top + row * char_height;
  run.origin = {x0 + left_margin, y0 + top_margin};
  run.rect.left = start_cell == 0 ? x0 : x0 + left_margin;
  run.rect.right = std::min(a.left + left_margin + s * char_width, a.right);
  run.rect.top = row == 0 ? y0 : y0 + top_margin;
  run.rect.bottom = std::min(y0 + top_margin + char_height, a.bottom);
  start_cell = s;
  return run;
}

void TEditorForm::ToggleCursor() {
  const Rect& a = text_area;
  int x = a.left + left_margin + cursor_column * char_width - (char_width + 8) / 16;
  int y1 = std::min(a.top + top_margin + cursor_row * char_height, a.bottom);
  int y2 = std::min(y1 + char_height, a.bottom);
  int lines = char_width / 8 + 1;
  for (int i = 0; i < lines; ++i, ++x)
    if (x >= a.left && x < a.right) canvas.InvertLine(x, y1, y2);
}

void TEditorForm::HideCursor() {
  if (!display_enabled) return;
  // A caret already taken away must not be inverted back on.
  if (caret_enabled && (caret_counter & kCaretVisibleBit)) ToggleCursor();
  caret_enabled = false;
}

void TEditorForm::CursorTimerTick() {
  if (!display_enabled || !caret_enabled) return;
  if (++caret_counter % kCaretPhase == 0) ToggleCursor();
}

// A menu item's hint covers the status bar's message while the item is highlighted;
// the message (a compile's, a load's or the view mode's) shows again when no hint does.
void TEditorForm::ShowHint(const std::string& hint) { platform.SetStatusText(hint.empty() ? status_message : hint); }

void TEditorForm::ShowStatus(const std::string& message) {
  status_message = message;
  platform.SetStatusText(message);
}

}  // namespace ide
