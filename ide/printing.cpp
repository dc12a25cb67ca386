// Printing: the page geometry of the Print dialog, and the job that prints the text
// or the lines a selection touches, section after section, page after page.
#include "ide/printing.h"

#include <algorithm>
#include <string>

#include "ide/editor_form.h"

namespace ide {
namespace {

constexpr char kMeasuredCharacter[] = "X";

// The printer of a desktop that has none: nothing fits its page.
class NoPrinter : public Printer {
 public:
  std::vector<std::string> Printers() override { return {}; }
  int PrinterIndex() override { return -1; }
  void SetPrinterIndex(int) override {}
  Orientation GetOrientation() override { return Orientation::portrait; }
  void SetOrientation(Orientation) override {}
  int PageWidth() override { return 0; }
  int PageHeight() override { return 0; }
  void SetFont(const std::string&, int) override {}
  TextSize TextExtent(std::string_view) override { return {}; }
  void SetPenWidth(int) override {}
  void DrawLine(Point, Point) override {}
  void TextOut(int, int, std::string_view) override {}
  bool BeginDoc(const std::string&) override { return false; }
  void NewPage() override {}
  void EndDoc() override {}
  void Abort() override {}
};

// How many units fit a length; none when the unit has no size.
int Fit(int length, int unit) { return unit > 0 ? std::max(length / unit, 0) : 0; }

Orientation GroupOrientation(int index) { return index == 1 ? Orientation::landscape : Orientation::portrait; }

uint32_t CountCarriageReturns(const GapBuffer& text, uint32_t start, uint32_t end) {
  uint32_t count = 0;
  for (uint32_t p = start; p < end; ++p) count += text.At(p) == kCr;
  return count;
}

struct LineRange {
  uint32_t start;
  uint32_t end;
};

// From the start of the selection's first line up to the carriage return that ends
// its last line, or the end of the text.
LineRange WidenToLines(TEditorForm& form, uint32_t start, uint32_t end) {
  form.view.cursor = start;
  form.GoHome();
  LineRange lines{form.view.cursor, 0};
  form.view.cursor = end - 1;
  form.GoEnd();
  lines.end = form.view.cursor;
  return lines;
}

// One printed line from the cursor: it ends at a carriage return, which it consumes,
// at the end position or on cancel; tabs expand and what does not fit is dropped.
std::string TakePrintLine(TEditorForm& form, uint32_t end, size_t characters_per_line) {
  std::string line;
  int column = 0;
  auto put = [&](char c) {
    if (line.size() < characters_per_line) line += c;
    ++column;
  };
  while (form.view.cursor < end && !form.print_status_form.cancel) {
    uint8_t c = form.EditRead();
    form.GoRight();
    if (c == kCr) break;
    for (int stop = NextColumn(column, c); column < stop;) put(c == kTab ? ' ' : static_cast<char>(c));
  }
  return line;
}

void DrawRules(const TPrintForm& settings) {
  int width = settings.character_width;
  int bottom = settings.lines_per_section * settings.character_height + settings.top_offset;
  for (int b = 0; b <= settings.sections; ++b) {
    int x = (settings.characters_per_line + 1) * width * b + settings.left_offset + width / 2;
    settings.printer.DrawLine({x, settings.top_offset}, {x, bottom});
  }
}

void PrintJob(TEditorForm& form, LineRange job) {
  form.view.cursor = job.start;
  form.print_status_form.Show(form.print_form.pages);
  Printer& printer = form.print_form.printer;
  if (printer.BeginDoc(kApplicationTitle)) {
    while (!form.PrintPage(job.end)) printer.NewPage();
    if (form.print_status_form.cancel) printer.Abort();
    else printer.EndDoc();
  }
  form.print_status_form.Hide();
}

}  // namespace

bool Platform::ShowModal(TPrintForm&) { return false; }

Printer& Platform::SystemPrinter() {
  static NoPrinter none;
  return none;
}

void TPrintForm::FormActivate() {
  printer_combo_box = printer.Printers();
  printer_item_index = printer.PrinterIndex();
  range_group_index = selection_lines != 0 ? kRangeSelection : kRangeAll;
  orientation_group_index = printer.GetOrientation() == Orientation::landscape ? 1 : 0;
  font_size_box = std::clamp(font_size, kMinFontSize, kMaxFontSize);
  sections_box = std::clamp(sections, kMinSections, kMaxSections);
  UpdateSettings();
}

void TPrintForm::UpdateSettings() {
  SelectPrinter();
  MeasureCharacters();
  FitSections();
  page_label = std::to_string(characters_per_line) + " Column x " + std::to_string(LinesPerPage()) + " Line Page";
  character_label = std::to_string(character_width) + " x " + std::to_string(character_height) + " Pixel Characters";
  CountPages();
  range = range_group_index;
}

void TPrintForm::SelectPrinter() {
  if (printer_item_index >= 0 && printer_item_index != printer.PrinterIndex())
    printer.SetPrinterIndex(printer_item_index);
  Orientation chosen = GroupOrientation(orientation_group_index);
  if (printer.GetOrientation() != chosen) printer.SetOrientation(chosen);
}

void TPrintForm::MeasureCharacters() {
  font_size = font_size_box;
  printer.SetFont(font_name, font_size);
  TextSize extent = printer.TextExtent(kMeasuredCharacter);
  character_width = extent.width;
  character_height = extent.height;
}

void TPrintForm::FitSections() {
  sections = sections_box;
  int page_width = printer.PageWidth();
  int page_height = printer.PageHeight();
  int columns = Fit(page_width, character_width);
  characters_per_line = sections > 1 ? std::max((columns - sections - 1) / sections, 0) : columns;
  lines_per_section = Fit(page_height, character_height);
  left_offset = (page_width - (RuleColumns() + sections * characters_per_line) * character_width) / 2;
  top_offset = (page_height - lines_per_section * character_height) / 2;
}

// A page that holds no line could never finish a job, so it disables "Okay" too.
void TPrintForm::CountPages() {
  lines_to_print = range_group_index == kRangeSelection ? selection_lines : total_lines;
  uint32_t per_page = static_cast<uint32_t>(LinesPerPage());
  pages = per_page > 0 ? (per_page + lines_to_print - 1) / per_page : 0;
  usage_label =
      std::to_string(lines_to_print) + " Lines = " + std::to_string(pages) + " Page" + (pages == 1 ? "" : "s");
  okay_enabled = characters_per_line > 0 && per_page > 0 && lines_to_print != 0;
}

void TPrintStatusForm::Show(uint32_t job_pages) {
  pages = job_pages;
  visible = true;
  FormShow();
}

void TPrintStatusForm::Hide() {
  visible = false;
  platform_.PrintStatusChanged(*this);
}

void TPrintStatusForm::FormShow() {
  cancel = false;
  page_counter = 0;
  NextPage();
}

void TPrintStatusForm::NextPage() {
  pages_label = std::to_string(page_counter) + " of " + std::to_string(pages);
  platform_.PrintStatusChanged(*this);
  ++page_counter;
}

void TEditorForm::DoPrint() {
  uint32_t remembered = view.cursor;
  uint32_t length = document.text.Length();
  print_form.total_lines = (length != 0 ? 1 : 0) + CountCarriageReturns(document.text, 0, length);
  LineRange selected{0, length};
  uint32_t start, end;
  bool selection = GetSelection(start, end);
  if (selection) selected = WidenToLines(*this, start, end);
  print_form.selection_lines = selection ? 1 + CountCarriageReturns(document.text, selected.start, selected.end) : 0;
  print_form.FormActivate();
  // A page that holds nothing would never end the job, whatever closed the dialog.
  if (platform.ShowModal(print_form) && print_form.okay_enabled)
    PrintJob(*this, print_form.range == TPrintForm::kRangeSelection ? selected : LineRange{0, length});
  view.cursor = remembered;
}

bool TEditorForm::PrintPage(uint32_t end) {
  const TPrintForm& settings = print_form;
  print_status_form.NextPage();
  settings.printer.SetPenWidth(settings.character_width / 8 + 1);
  if (settings.sections > 1) DrawRules(settings);
  // The first column of a section is left to the rule before it.
  int first_column = settings.sections > 1 ? 1 : 0;
  for (int n = 0; n < settings.LinesPerPage(); ++n) {
    int e = n / settings.lines_per_section;
    int o = n % settings.lines_per_section;
    std::string line = TakePrintLine(*this, end, static_cast<size_t>(settings.characters_per_line));
    int x = (e * (settings.characters_per_line + 1) + first_column) * settings.character_width + settings.left_offset;
    settings.printer.TextOut(x, o * settings.character_height + settings.top_offset, line);
    if (view.cursor >= end || print_status_form.cancel) return true;
  }
  return false;
}

}  // namespace ide
