// Printing through a recording printer: the dialog's page geometry and the pages,
// sections and rules a job draws.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ide/editor_support.h"

namespace {

struct Text {
  int x, y;
  std::string text;
};

// One printed page in drawing order. Rules are the lines drawn between sections, and pen_width
// keeps the last width set on the page.
struct Page {
  std::vector<Text> texts;
  std::vector<std::pair<ide::Point, ide::Point>> rules;
  int pen_width = 0;
};

// A page of 800 x 1000 pixels whose characters are size wide and twice as high.
class RecordingPrinter : public ide::Printer {
 public:
  std::vector<std::string> Printers() override { return {"Printer"}; }
  int PrinterIndex() override { return 0; }
  void SetPrinterIndex(int) override {}
  ide::Orientation GetOrientation() override { return orientation; }
  void SetOrientation(ide::Orientation chosen) override { orientation = chosen; }
  int PageWidth() override { return width; }
  int PageHeight() override { return height; }
  void SetFont(const std::string& name, int size) override {
    font_name = name;
    font_size = size;
  }
  // The page geometry in the tests follows from this: at size 10 a character is 10 x 20 pixels, so
  // a page holds 800 / 10 = 80 columns and 1000 / 20 = 50 lines.
  ide::TextSize TextExtent(std::string_view text) override {
    return {static_cast<int>(text.size()) * font_size, 2 * font_size};
  }
  // This and the two drawing calls below write to the last page, so they need BeginDoc first.
  // SetFont and TextExtent work without a page, as the dialog measures text before a job begins.
  void SetPenWidth(int pen) override { pages.back().pen_width = pen; }
  void DrawLine(ide::Point from, ide::Point to) override { pages.back().rules.push_back({from, to}); }
  void TextOut(int x, int y, std::string_view text) override {
    pages.back().texts.push_back({x, y, std::string(text)});
    // Called after the text is recorded, so a test that cancels from here still finds that text on
    // the page.
    if (on_text) on_text();
  }
  bool BeginDoc(const std::string& document_title) override {
    title = document_title;
    // The first page opens with the job, so NewPage is for the later ones. Earlier pages are kept,
    // and a test that prints more than once has to clear them.
    pages.emplace_back();
    return true;
  }
  void NewPage() override { pages.emplace_back(); }
  void EndDoc() override { ended = true; }
  void Abort() override { aborted = true; }

  int width = 800;
  int height = 1000;
  ide::Orientation orientation = ide::Orientation::portrait;
  std::string font_name;
  int font_size = 0;
  std::string title;
  std::vector<Page> pages;
  bool ended = false;
  bool aborted = false;
  std::function<void()> on_text;
};

class PrintPlatform : public editor_test::ScriptedPlatform {
 public:
  using ide::Platform::ShowModal;
  // The user sets the controls; each change runs UpdateSettings, as the dialog's do.
  bool ShowModal(ide::TPrintForm& form) override {
    shown = true;
    if (choose) {
      choose(form);
      form.UpdateSettings();
    }
    // A user cannot press a disabled button, so a wish to print counts only while OK is enabled.
    return okay && form.okay_enabled;
  }
  void PrintStatusChanged(const ide::TPrintStatusForm& form) override {
    // Records the whole course of the status window, with its closing as "hidden".
    status_labels.push_back(form.visible ? form.pages_label : "hidden");
  }
  ide::Printer& SystemPrinter() override { return printer; }

  RecordingPrinter printer;
  std::function<void(ide::TPrintForm&)> choose;
  bool okay = true;
  bool shown = false;
  std::vector<std::string> status_labels;
};

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override { form.FormResize(editor_test::ClientWidth(20), editor_test::ClientHeight(5)); }
  // Types the text in character by character, with carriage returns for line ends, then puts the
  // cursor back at the start.
  void SetText(const std::string& text) {
    form.NewFile();
    for (char c : text) form.EditInsert(c == '\n' ? ide::kCr : static_cast<uint8_t>(c));
    form.view.cursor = 0;
  }
  // Numbers make each line tell its own place: Lines(3) is "0\n1\n2", with no line end after the
  // last.
  static std::string Lines(int count, int first = 0) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += (i > first ? "\n" : "") + std::to_string(i);
    return text;
  }
  // The cursor goes to the end and the mark to the start, as when selecting forwards.
  void Select(uint32_t start, uint32_t end) {
    form.view.mark = start;
    form.view.cursor = end;
    form.view.selection_flag = 1;
  }
  std::vector<std::string> Printed(size_t page) {
    std::vector<std::string> texts;
    for (const Text& text : printer.pages.at(page).texts) texts.push_back(text.text);
    return texts;
  }

  editor_test::RecordingCanvas canvas;
  PrintPlatform platform;
  ide::TEditorForm form{canvas, platform};
  ide::TPrintForm& settings = form.print_form;
  RecordingPrinter& printer = platform.printer;
};

TEST_F(PrintingTest, TheDialogShowsTheGeometryAndTheLineCount) {
  struct Case {
    std::string text;
    const char* usage;
    bool okay;
  };
  // At 50 lines a page, 101 lines fill two pages and put one line on a third. An empty text has no
  // lines to print, which disables OK.
  for (const Case& c : {Case{Lines(10), "10 Lines = 1 Page", true}, Case{"", "0 Lines = 0 Pages", false},
                        Case{Lines(101), "101 Lines = 3 Pages", true}}) {
    SetText(c.text);
    // Declining the dialog leaves its labels to be checked and prints nothing.
    platform.okay = false;
    form.view.print_font_size = 10;
    form.DoPrint();
    EXPECT_EQ(settings.page_label, "80 Column x 50 Line Page");
    EXPECT_EQ(settings.character_label, "10 x 20 Pixel Characters");
    EXPECT_EQ(settings.usage_label, c.usage);
    EXPECT_EQ(settings.okay_enabled, c.okay) << c.usage;
  }
  EXPECT_EQ(printer.font_name, "Courier New");
  EXPECT_TRUE(printer.pages.empty());
}

TEST_F(PrintingTest, PrintsPageAfterPageUntilTheTextEnds) {
  // The line end after the last line must not count as a further line, so the third page holds
  // "100" alone. The cursor is set to 7 to show that printing puts it back.
  SetText(Lines(101) + "\n");
  form.view.cursor = 7;
  form.view.print_font_size = 10;
  form.DoPrint();
  ASSERT_EQ(printer.pages.size(), 3u);
  EXPECT_TRUE(printer.ended);
  EXPECT_EQ(printer.title, "Vorn");
  EXPECT_EQ(Printed(0).size(), 50u);
  EXPECT_EQ(Printed(2), (std::vector<std::string>{"100"}));
  const Text& last_on_first = printer.pages[0].texts.back();
  EXPECT_EQ(last_on_first.text, "49");
  // Fifty lines of 20 pixels start at 0 to 980, which fills the 1000 pixels exactly.
  EXPECT_EQ(last_on_first.y, 49 * 20);
  EXPECT_EQ(last_on_first.x, 0);
  EXPECT_TRUE(printer.pages[0].rules.empty());
  EXPECT_EQ(platform.status_labels, (std::vector<std::string>{"0 of 3", "1 of 3", "2 of 3", "3 of 3", "hidden"}));
  EXPECT_EQ(form.view.cursor, 7u);
}

TEST_F(PrintingTest, ThreeSectionsStandSideBySideBetweenFourRules) {
  SetText(Lines(160));
  form.view.print_font_size = 10;
  platform.choose = [](ide::TPrintForm& dialog) { dialog.sections_box = 3; };
  form.DoPrint();
  // (80 - 3 - 1) div 3 = 25 characters a section; the block of 79 columns is centred.
  EXPECT_EQ(settings.page_label, "25 Column x 150 Line Page");
  ASSERT_EQ(printer.pages.size(), 2u);
  const Page& page = printer.pages[0];
  EXPECT_EQ(page.pen_width, 2);
  ASSERT_EQ(page.rules.size(), 4u);
  // Three sections of 25 columns and four rule columns make 79 columns, or 790 pixels, leaving a
  // margin of 5. A rule runs down the middle of its 10 pixel column, so the first is at 5 + 5 =
  // 10, and the next comes 26 columns, or 260 pixels, further on.
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(page.rules[b].first.x, 10 + 260 * b);
    EXPECT_EQ(page.rules[b].first.y, 0);
    EXPECT_EQ(page.rules[b].second.y, 1000);
  }
  // Sections fill one after the other, so text number e * 50 is the top of section e. It starts
  // right after its rule's column, at 5 + 10 = 15 for the first.
  for (int e = 0; e < 3; ++e) {
    const Text& top = page.texts[e * 50];
    EXPECT_EQ(top.text, std::to_string(e * 50));
    EXPECT_EQ(top.x, 15 + 260 * e);
    EXPECT_EQ(top.y, 0);
  }
  // A page holds 150 lines, so 10 of the 160 are left for the second, which still gets all four
  // rules.
  EXPECT_EQ(Printed(1).size(), 10u);
  EXPECT_EQ(printer.pages[1].rules.size(), 4u);
}

TEST_F(PrintingTest, ASelectionPrintsTheWholeLinesItTouches) {
  // The lines start at 0, 4, 14 and 19. Selecting 5 to 10 lies inside the second line and prints
  // all of it, while an end at 14 or 19 does not yet touch the line starting there.
  SetText("one\ntwo three\nfour\nfive");
  struct Case {
    uint32_t start, end;
    std::vector<std::string> lines;
    const char* usage;
  };
  for (const Case& c :
       {Case{5, 10, {"two three"}, "1 Lines = 1 Page"}, Case{2, 14, {"one", "two three"}, "2 Lines = 1 Page"},
        // Ending just past a carriage return leaves the next line out.
        Case{10, 19, {"two three", "four"}, "2 Lines = 1 Page"},
        Case{10, 20, {"two three", "four", "five"}, "3 Lines = 1 Page"}}) {
    printer.pages.clear();
    Select(c.start, c.end);
    form.DoPrint();
    EXPECT_EQ(settings.range, ide::TPrintForm::kRangeSelection);
    EXPECT_EQ(settings.usage_label, c.usage);
    ASSERT_EQ(printer.pages.size(), 1u);
    EXPECT_EQ(Printed(0), c.lines);
    EXPECT_EQ(form.view.cursor, c.end);
    EXPECT_EQ(form.view.mark, c.start);
  }
}

TEST_F(PrintingTest, OkayNeedsACharacterAndALineToFit) {
  SetText("text");
  struct Case {
    int font_size, sections, page_height;
    bool okay;
  };
  // At size 20 there are 40 columns, and (40 - 24 - 1) / 24 rounds down to 0 characters a section.
  // Size 16 gives 50 columns and (50 - 25) / 24 = 1, which is enough. In the last case a 144 pixel
  // line does not fit a height of 100.
  for (const Case& c :
       {Case{72, 1, 1000, true}, Case{20, 24, 1000, false}, Case{16, 24, 1000, true}, Case{72, 1, 100, false}}) {
    printer.height = c.page_height;
    platform.okay = false;
    platform.choose = [&](ide::TPrintForm& dialog) {
      dialog.font_size_box = c.font_size;
      dialog.sections_box = c.sections;
    };
    form.DoPrint();
    EXPECT_EQ(settings.okay_enabled, c.okay) << c.font_size << " " << c.sections << " " << c.page_height;
  }
  // The chosen size is kept although the dialog was declined each time.
  EXPECT_EQ(form.view.print_font_size, 72);
}

TEST_F(PrintingTest, LinesFillTheSectionWidthWithTabsExpanded) {
  std::string full(80, 'w');
  // The tab after "a" fills up to column 8, hence seven spaces. The last line is cut at 80
  // characters, and its "xyz" is not carried over to a line of its own.
  SetText(full + "\na\tb\n" + full + "xyz");
  form.view.print_font_size = 10;
  form.DoPrint();
  std::vector<std::string> printed = Printed(0);
  EXPECT_EQ(printed, (std::vector<std::string>{full, "a       b", full}));
  // A full line ends at the page's right edge.
  EXPECT_EQ(printer.pages[0].texts[0].x + 80 * 10, 800);
}

TEST_F(PrintingTest, CancellingDiscardsTheDocument) {
  SetText(Lines(200));
  form.view.print_font_size = 10;
  // Cancels during the first text of the second page. The job has to notice before the next line,
  // so that page keeps one text, and the document is aborted instead of ended.
  printer.on_text = [this] {
    if (printer.pages.size() == 2) form.print_status_form.CancelButtonClick();
  };
  form.DoPrint();
  EXPECT_EQ(printer.pages.size(), 2u);
  EXPECT_EQ(Printed(1).size(), 1u);
  EXPECT_TRUE(printer.aborted);
  EXPECT_FALSE(printer.ended);
  EXPECT_EQ(platform.status_labels.back(), "hidden");
}

TEST_F(PrintingTest, TheSettingsStayAndTheOrientationGoesToThePrinter) {
  SetText("x");
  platform.choose = [](ide::TPrintForm& dialog) {
    dialog.orientation_group_index = 1;
    dialog.sections_box = 2;
  };
  // Even a declined dialog passes the orientation to the printer and keeps its settings, which the
  // second DoPrint shows unchanged because nothing sets the controls again.
  platform.okay = false;
  form.DoPrint();
  EXPECT_EQ(printer.orientation, ide::Orientation::landscape);
  platform.choose = nullptr;
  form.DoPrint();
  EXPECT_EQ(settings.orientation_group_index, 1);
  EXPECT_EQ(settings.sections_box, 2);
  EXPECT_EQ(settings.range_group_index, ide::TPrintForm::kRangeAll);
}

}  // namespace
