"""The editor's reading aids, Check as You Type, the top file and the simulator as a
newcomer meets them in a real X session: judged by the screen, the window's caption
and the files written."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_for  # noqa: E402
from vorn_desktop_test import DesktopTest, has_text  # noqa: E402

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
CELL_WIDTH, CELL_HEIGHT = 8, 16  # the editor's font at scale 1
LEFT = 4  # the frame and the left margin before the first cell


def ink(image, ground):
    """The colours of the pixels that are not the ground's, by how many there are."""
    counts = {}
    d = image.data
    for i in range(0, len(d), 3):
        colour = d[i : i + 3]
        if colour != ground:
            counts[colour] = counts.get(colour, 0) + 1
    return counts


def main_ink(image):
    """The colour most of the ink is drawn in (its anti-aliased edges aside), the
    ground being the most common colour."""
    counts = ink(image, None)
    ground = max(counts, key=counts.get)
    del counts[ground]
    return max(counts, key=counts.get) if counts else None


def reddish(colour):
    r, g, b = colour
    return r > 150 and g < 110 and b < 110


class Aids(DesktopTest):
    """Colouring, line numbers, the caret's place, Go to Line and the scroll bars."""

    # Two tokens of one class a line: their ink must match, and differ from the others'.
    TOKENS = ["PUB CON", "REPEAT long", "mov djnz", "if_c wc", "$1F %101", '"ab" "cd"', "'note note", "plain words"]

    def cells(self, vorn, image_box, row, first, count):
        x, y, width, height = image_box
        return (x + LEFT + first * CELL_WIDTH, y + 4 + row * CELL_HEIGHT, count * CELL_WIDTH, CELL_HEIGHT - 2)

    def test_tokens_take_their_class_colours(self):
        self.desktop.set_options(colouring=True)
        vorn = self.start(self.source("Tokens.lumo", "\n".join(self.TOKENS) + "\n"))
        box = vorn.text_area()
        self.desktop.key("ctrl+End")
        self.desktop.settled(box)
        self.desktop.save_screenshot("tokens")
        colours = []
        for row, line in enumerate(self.TOKENS):
            first, second = line.split(" ", 1)[0], line.split(" ", 1)[1]
            a = main_ink(self.desktop.screenshot(self.cells(vorn, box, row, 0, len(first))))
            b = main_ink(self.desktop.screenshot(self.cells(vorn, box, row, len(first) + 1, len(second))))
            self.assertEqual(a, b, f"one colour for both tokens of {line!r}")
            colours.append(a)
        self.assertEqual(len(set(colours)), len(colours), f"a colour of its own for each class: {colours}")
        # Off, everything is drawn in the text's colour.
        self.desktop.set_options(colouring=False)
        self.desktop.stop_process(vorn.process)
        vorn = self.start(self.source("Tokens.lumo", "\n".join(self.TOKENS) + "\n"))
        self.desktop.key("ctrl+End")
        self.desktop.settled(box)
        plain = {main_ink(self.desktop.screenshot(self.cells(vorn, box, row, 0, 3))) for row in range(8)}
        self.assertEqual(len(plain), 1)

    def test_gutter_position_go_to_line_and_scroll_bars_move_the_view(self):
        self.desktop.set_options(line_numbers=True, scroll_bars=True)
        lines = "".join(f"line {n:03} " + ("x" * 150 if n == 3 else "") + "\n" for n in range(1, 301))
        vorn = self.start(self.source("Long.lumo", lines))
        vorn.wait_title("Vorn - <Long.lumo> Long.lumo")
        x, y, width, height = vorn.text_area()
        text = (x + 60, y, width - 100, height - 40)  # the text right of the gutter, above the bar
        gutter = (x + 2, y + 2, 38, height - 40)
        first = self.desktop.settled(vorn.client())
        self.desktop.save_screenshot("gutter")
        self.assertTrue(has_text(self.desktop.screenshot(gutter)), "line numbers in the gutter")
        status = self.desktop.screenshot(vorn.status_bar())
        # The caret's line and column in the status bar change as it moves.
        self.desktop.key("Down", "End")
        self.desktop.wait_screen(vorn.status_bar(), lambda image: image != status, "the caret's new place")
        # Go to Line: the view moves to line 250.
        before = self.desktop.screenshot(text)
        self.desktop.key("ctrl+j")
        dialog = self.desktop.wait_window("^Go to Line$", vorn.process.pid)
        self.desktop.activate(dialog)
        self.desktop.key("ctrl+a")
        self.desktop.type("250")
        self.desktop.key("Return")
        vorn.wait_closed(dialog)
        moved = self.desktop.wait_screen(text, lambda image: image != before, "the view at line 250")
        self.desktop.save_screenshot("go_to_line")
        # The vertical bar: a click above its slider moves a page back.
        cx, cy, cwidth, cheight = vorn.client()
        menu = vorn.menu_bar_height()
        self.desktop.click(cx + cwidth - 6, cy + menu + 30)
        self.desktop.wait_screen(text, lambda image: image != moved, "the view a page up")
        self.desktop.save_screenshot("vertical_bar")
        # The horizontal bar, on the long line 3: a click right of its slider.
        self.desktop.key("ctrl+Home", "Down", "Down")
        at_left = self.desktop.settled(text)
        self.desktop.click(cx + cwidth - 40, cy + cheight - vorn.STATUS_BAR_HEIGHT - 6)
        self.desktop.wait_screen(text, lambda image: image != at_left, "the view moved right")
        self.desktop.save_screenshot("horizontal_bar")


class CheckAsYouType(DesktopTest):
    def test_an_error_is_marked_while_typing_and_cleared_when_fixed(self):
        self.desktop.set_options(check_as_you_type=True)
        vorn = self.start(self.source("Typed.lumo", "PUB main\n  RESULT := 1\n"))
        box = vorn.text_area()
        self.desktop.key("ctrl+End")
        self.desktop.type("  RESULT := )")

        def marked(image):
            return any(reddish(colour) for colour in ink(image, image.pixel(2, 2)))

        self.desktop.wait_screen(box, marked, "the error underlined")
        self.desktop.save_screenshot("marked")
        self.assertFalse(os.path.exists(os.path.join(self.directory, "Typed.obj")), "a check writes nothing")
        self.desktop.key("BackSpace")
        self.desktop.type("2")
        self.desktop.wait_screen(box, lambda image: not marked(image), "the mark gone once fixed")
        self.desktop.save_screenshot("fixed")


class TopFileAndSimulator(DesktopTest):
    def copy_example(self, name):
        target = os.path.join(self.directory, name)
        subprocess.run(["cp", "-r", os.path.join(EXAMPLES, name), target], check=True)
        return target

    def test_ctrl_t_then_shift_f10_runs_the_chosen_file_and_its_pins_toggle(self):
        blinker = self.copy_example("blinker")
        counter = self.copy_example("counter")
        vorn = self.start(os.path.join(counter, "Counter.lumo"))
        vorn.wait_title("Vorn - <Counter.lumo> Counter.lumo")
        self.desktop.key("ctrl+t")
        chooser = self.desktop.wait_window("^Select Top File$", vorn.process.pid)
        self.desktop.activate(chooser)
        self.desktop.type(os.path.join(blinker, "Blinker.lumo"))
        # The first Return may only close the name's completion list.
        for _ in range(3):
            self.desktop.key("Return")
            try:
                wait_for(lambda: chooser not in self.desktop.find_windows(".", vorn.process.pid), "the chooser to close", 3)
                break
            except TimeoutError:
                pass
        vorn.wait_closed(chooser)
        vorn.wait_title("Vorn - <Blinker.lumo> Counter.lumo")
        self.desktop.key("shift+F10")
        dialog = self.desktop.wait_window("^Simulator", vorn.process.pid, timeout=120)
        x, y, width, height = self.desktop.geometry(dialog)
        picture = self.desktop.settled((x, y, width, height))
        self.desktop.save_screenshot("simulator")
        self.assertIn("Blinker.lumo", self.desktop.title(dialog), "the dialog names the file it ran")
        # The LED's pin changes: its wave, drawn in green, rises and falls.
        greens = sum(1 for colour, n in ink(picture, picture.pixel(1, 1)).items()
                     if colour[1] > 90 and colour[0] < 60 and colour[2] < 60 for _ in range(n))
        self.assertGreater(greens, 50, "a pin's wave in the dialog")
        self.desktop.key("Return")
        vorn.wait_closed(dialog)
        # The same run's trace: pin 56 goes high and low.
        vcd = os.path.join(self.directory, "blinker.vcd")
        subprocess.run([os.path.join(os.environ["VORN_BIN_DIR"], "vornc"), "--run", "--steps", "5000000", "--vcd",
                        vcd, os.path.join(blinker, "Blinker.lumo")], capture_output=True)
        with open(vcd) as trace:
            levels = [line.strip()[0] for line in trace if line.strip().endswith("p56") and line[0] in "01"]
        self.assertIn("1", levels)
        self.assertGreaterEqual(levels.count("0"), 2)

    def test_a_dialog_of_64_changing_pins_fits_the_screen(self):
        top = self.source("AllPins.lumo", "PUB main\n  DIRA := -1\n  DIRB := -1\n  REPEAT 4\n    !OUTA\n    !OUTB\n")
        vorn = self.start(top)
        self.desktop.key("shift+F10")
        dialog = self.desktop.wait_window("^Simulator", vorn.process.pid)
        self.desktop.settled(self.desktop.geometry(dialog))
        self.desktop.save_screenshot("all_pins")
        x, y, width, height = self.desktop.frame(dialog)
        self.assertGreaterEqual(y, 0)
        self.assertLessEqual(y + height, self.desktop.height, "the whole dialog, OK button too, on the screen")
        self.desktop.key("Return")
        vorn.wait_closed(dialog)


class CommandLine(DesktopTest):
    def test_help_and_version_print_without_a_window(self):
        program = os.path.join(os.environ["VORN_BIN_DIR"], "vorn")
        no_display = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        shown = subprocess.run([program, "--help"], env=no_display, capture_output=True, text=True, timeout=30)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertTrue(shown.stdout.startswith("usage: vorn"), shown.stdout)
        version = subprocess.run([program, "--version"], env=no_display, capture_output=True, text=True, timeout=30)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertRegex(version.stdout, r"^vorn \d+\.\d+\.\d+\n$")


class PrimarySelection(DesktopTest):
    def primary(self):
        result = subprocess.run(["xclip", "-o", "-selection", "primary"], env=self.desktop.env, capture_output=True,
                                timeout=30)
        return result.stdout if result.returncode == 0 else None

    def test_a_mouse_selection_is_the_primary_and_a_middle_click_pastes_another_programs(self):
        vorn = self.start(self.source("Primary.lumo", "alpha beta\ngamma\n"))
        vorn.wait_title("Vorn - <Primary.lumo> Primary.lumo")
        x, y, width, height = vorn.text_area()

        def cell(column, row):
            return x + LEFT + column * CELL_WIDTH + 1, y + 4 + row * CELL_HEIGHT + CELL_HEIGHT // 2

        self.desktop.move(*cell(0, 0))
        self.desktop.run("xdotool", "mousedown", "1")
        self.desktop.move(*cell(5, 0))
        self.desktop.run("xdotool", "mouseup", "1")
        wait_for(lambda: self.primary() == b"alpha", "the selection as the primary selection")
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "primary", "-i"], env=self.desktop.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(owner.kill)
        owner.stdin.write(b"new ")
        owner.stdin.close()
        wait_for(lambda: self.primary() == b"new ", "xclip to own the primary selection")
        self.desktop.click(*cell(0, 1), button=2)
        self.desktop.key("ctrl+s")
        wait_for(lambda: self.read("Primary.lumo") == b"alpha beta\r\nnew gamma\r\n", "the pasted text saved")


if __name__ == "__main__":
    unittest.main()
