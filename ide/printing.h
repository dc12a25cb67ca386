// Printing as plain C++: the printer the desktop offers, the Print settings dialog
// with its page geometry, and the status window that counts the pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ide/canvas.h"

namespace ide {

class Platform;

enum class Orientation { portrait, landscape };

// One printer chosen from the desktop's list; sizes are in printer pixels.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual std::vector<std::string> Printers() = 0;
  // -1 when the list is empty.
  virtual int PrinterIndex() = 0;
  virtual void SetPrinterIndex(int index) = 0;
  virtual Orientation GetOrientation() = 0;
  virtual void SetOrientation(Orientation orientation) = 0;
  virtual int PageWidth() = 0;
  virtual int PageHeight() = 0;
  virtual void SetFont(const std::string& name, int size) = 0;
  virtual TextSize TextExtent(std::string_view text) = 0;
  virtual void SetPenWidth(int width) = 0;
  virtual void DrawLine(Point from, Point to) = 0;
  // Black 8-bit text on a transparent background, its top left corner at (x, y).
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  // False when no document could be started; the printer has said why.
  virtual bool BeginDoc(const std::string& title) = 0;
  virtual void NewPage() = 0;
  virtual void EndDoc() = 0;
  // Discards the document.
  virtual void Abort() = 0;
};

class TPrintForm {
 public:
  static constexpr char kCaption[] = "Print";
  static constexpr int kMinFontSize = 1;
  static constexpr int kMaxFontSize = 72;
  static constexpr int kMinSections = 1;
  static constexpr int kMaxSections = 24;
  static constexpr int kRangeAll = 0;
  static constexpr int kRangeSelection = 1;

  // The font is the editor's; its size is the editor's print font size.
  TPrintForm(Printer& printer, const std::string& font_name, int& font_size)
      : printer(printer), font_name(font_name), font_size(font_size) {}

  // Fills the controls from the settings without reacting to them.
  void FormActivate();
  // The change event of every control: recomputes the page geometry and the job's size.
  void UpdateSettings();

  Printer& printer;

  // Controls.
  std::vector<std::string> printer_combo_box;
  int printer_item_index = -1;
  int range_group_index = kRangeAll;
  int orientation_group_index = 0;
  int font_size_box = kMinFontSize;
  int sections_box = kMinSections;
  std::string page_label;
  std::string character_label;
  std::string usage_label;
  bool okay_enabled = false;

  // Settings, which persist between uses, and the geometry they give.
  const std::string& font_name;
  int& font_size;
  int sections = 0;
  int character_width = 0;
  int character_height = 0;
  int characters_per_line = 0;
  int lines_per_section = 0;
  int left_offset = 0;
  int top_offset = 0;
  uint32_t total_lines = 0;
  uint32_t selection_lines = 0;
  int range = kRangeAll;
  uint32_t lines_to_print = 0;
  uint32_t pages = 0;

  // Rules stand between and beside the sections only when there are several.
  int RuleColumns() const { return sections > 1 ? sections + 1 : 0; }
  int LinesPerPage() const { return sections * lines_per_section; }

 private:
  void SelectPrinter();
  void MeasureCharacters();
  void FitSections();
  void CountPages();
};

class TPrintStatusForm {
 public:
  static constexpr char kCaption[] = "Print";
  static constexpr char kPrintingLabel[] = "Printing Page";
  static constexpr char kCancelCaption[] = "Cancel";

  explicit TPrintStatusForm(Platform& platform) : platform_(platform) {}
  // Shown while a job of this many pages runs.
  void Show(uint32_t job_pages);
  void Hide();
  void FormShow();
  void CancelButtonClick() { cancel = true; }
  void NextPage();

  std::string pages_label = "- of -";
  bool visible = false;
  bool cancel = false;
  uint32_t page_counter = 0;
  uint32_t pages = 0;

 private:
  Platform& platform_;
};

}  // namespace ide
