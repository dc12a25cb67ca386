// Random keys, characters, mouse and wheel events on random texts keep every
// buffer and display invariant, and leave the screen as a full repaint draws it.
#include <random>

#include "tests/ide/editor_support.h"

namespace editor_test {
namespace {

using namespace ide;

// Each test runs 24 x 400 = 9600 events, with every invariant checked after each one.
constexpr int kTexts = 24;
constexpr int kEventsPerText = 400;
constexpr int kKeys[] = {key_left,  key_right, key_up,   key_down,   key_home, key_end,
                         key_prior, key_next,  key_back, key_delete, 'A',      key_f1};

class RandomInput : public EditorTest {
 protected:
  // Gives 0 to 299 characters, so empty texts occur as well. The line end appears twice in the
  // alphabet, which makes lines short and numerous.
  std::string RandomText() {
    std::string text(Below(300), ' ');
    for (char& c : text) c = alphabet[Below(static_cast<int>(alphabet.size()))];
    return text;
  }
  void RunTexts() {
    CompilerData& data = *GetCompilerData();
    data.ListLength = 0;
    for (int t = 0; t < kTexts; ++t) {
      SetText(RandomText(), 0);
      // The added 1 lets the cursor stand at the text's end and keeps the bound above zero for an
      // empty text.
      form.view.cursor = static_cast<uint32_t>(Below(static_cast<int>(form.document.text.Length()) + 1));
      platform.clipboard = RandomText();
      Resize();
      for (int e = 0; e < kEventsPerText; ++e) {
        RandomEvent();
        // A fatal failure in a helper returns from the helper alone. This wrapper ends the whole
        // run at the first broken event and names it.
        ASSERT_NO_FATAL_FAILURE(ExpectInvariants()) << "text " << t << " event " << e << " kind " << last_event;
      }
      // The last events may have left a mode open or a mouse button down, which must not carry
      // over into the next text.
      form.CancelExtFileMode();
      form.FormMouseUp(MouseButton::left);
    }
  }

  std::string alphabet = "ab_ Z9\t\n\n\xe9\x7f";
  // Gives 0 to n - 1. The bound must be positive, since the remainder by zero is undefined.
  int Below(int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
  // Reaches 100 pixels beyond either side of the window: a size of 200 gives -100 to 299.
  int Coordinate(int size) { return Below(size + 200) - 100; }

  void RandomEvent() {
    last_event = Below(10);
    switch (last_event) {
      case 0:
      case 1:
      case 2:
        // Below(8) covers every combination of three shift bits.
        form.FormKeyDown(kKeys[Below(std::size(kKeys))], static_cast<ShiftState>(Below(8)));
        break;
      case 3:
        form.FormKeyPress(static_cast<uint8_t>(Below(256)));
        break;
      case 4:
        // Clicks follow each other after a short or a long time, so both quick and slow sequences
        // occur.
        platform.ticks += Below(2) ? 100 : 1000;
        form.FormMouseDown(static_cast<MouseButton>(Below(3)), Coordinate(form.view.client_width),
                           Coordinate(form.view.client_height));
        break;
      case 5:
        form.FormMouseMove(Coordinate(form.view.client_width), Coordinate(form.view.client_height));
        break;
      case 6:
        Below(2) ? form.SelectTimerTick() : form.FormMouseUp(MouseButton::left);
        break;
      case 7:
        form.FormMouseWheel(Below(3) - 1);
        break;
      case 8:
        form.CursorTimerTick();
        break;
      case 9:
        switch (Below(4)) {
          case 0:
            form.EditCut();
            break;
          case 1:
            form.EditPaste();
            break;
          case 2:
            Resize();
            break;
          case 3:
            form.MenuItemClick("FileListToggleTWAMItem");
            break;
        }
        break;
    }
  }

  // A resized window starts from a blank client area.
  void Resize() {
    canvas.Blank();
    form.FormResize(Below(300), Below(300));
  }

  void ExpectInvariants() {
    const GapBuffer& text = form.document.text;
    ASSERT_LE(text.Length(), text.Capacity());
    ASSERT_LE(text.GapStart(), text.Length());
    ASSERT_LE(form.view.cursor, text.Length());
    ASSERT_LE(form.view.first_line, form.view.cursor);
    // The mark has a meaning only while there is a selection, so its range is not checked
    // otherwise.
    if (form.view.selection_flag != 0) {
      ASSERT_LE(form.view.mark, text.Length());
    }
    ASSERT_GE(form.view.horizontal_scroll, 0);
    ASSERT_GE(form.view.cursor_column, 0);
    // The column may equal visible_columns, just past the last one shown, but the row has to be a
    // visible one.
    ASSERT_LE(form.view.cursor_column, form.view.visible_columns);
    ASSERT_GE(form.view.cursor_row, 0);
    ASSERT_LT(form.view.cursor_row, form.view.visible_rows);
    ASSERT_EQ(form.view.cells.size(), static_cast<size_t>(form.view.drawn_rows) * form.view.cells_per_row);
    if (!form.view_mode) {
      // The bytes behind the buffer's capacity must stay zero whatever the edits do; a write past
      // the end would show here.
      for (uint32_t i = 0; i < kSpareBytes; ++i) ASSERT_EQ(text.Storage()[text.Capacity() + i], 0);
    }
    // No caret is left on the screen while it should be hidden.
    if (!form.view.caret_enabled || (form.view.caret_counter & 4) == 0) {
      // Bit 4 of the counter is the blink phase: counts 0 to 3 hide the caret and 4 to 7 show it.
      ASSERT_FALSE(canvas.AnyInverted());
    }
    ExpectScreenAsRepainted(form, canvas);
  }

  // The fixed seed makes a failure repeatable. Calls that draw several arguments at once leave
  // their order to the compiler, so another build may run other events.
  std::minstd_rand random{12345};
  int last_event = 0;
};

TEST_F(RandomInput, KeepsEveryInvariant) { RunTexts(); }

// With colouring, line numbers and Auto Indent the rows moved and repainted still
// show what a full repaint does, comments and strings opening and closing as text is typed.
TEST_F(RandomInput, KeepsEveryInvariantWithTheReadingAids) {
  form.options.colouring = form.options.line_numbers = form.options.auto_indent = true;
  // Single characters are drawn from this, not words, so the braces and quotes keep opening and
  // closing comments and strings. It has to be extended before RunTexts, which draws the texts
  // from it.
  alphabet += "{}'\"$%1 PUB mov if_c";
  RunTexts();
}

}  // namespace
}  // namespace editor_test
