"""Vorn as users meet it: the real program in a private X session with a window
manager, driven through XTest, judged by the files it writes, its window properties
and screenshots. Screenshots land in the test's temporary folder, which is kept when
VORN_DESKTOP_KEEP is set (or when the test fails)."""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Vorn, wait_for  # noqa: E402

MWM_HINTS_FUNCTIONS = 1
MWM_FUNC_RESIZE = 2
MWM_FUNC_MOVE = 4
PROGRAM = "DAT\n        org\nstart   long 1, 2, 3\n"


def on_disk(text):
    return text.replace("\n", "\r\n").encode("latin-1")


class DesktopTest(unittest.TestCase):
    SERVER_ARGS = ()  # more of Xvfb's options for the tests of a class

    def setUp(self):
        # Named after class and test, as the C++ tests' folders are (tests/temp_dir.h).
        self.directory = tempfile.mkdtemp(prefix=f"vorn-{type(self).__name__}.{self._testMethodName}-")
        self.desktop = Desktop(self.directory, server_args=self.SERVER_ARGS)
        self.desktop.__enter__()
        self.addCleanup(self._finish)

    def _finish(self):
        self.desktop.stop()
        failed = any(error for _, error in getattr(self._outcome, "errors", []) if error)
        if os.environ.get("VORN_DESKTOP_KEEP") or failed:
            print(f"\n{self.id()}: screenshots and logs in {self.directory}", file=sys.stderr)
        else:
            shutil.rmtree(self.directory, ignore_errors=True)

    def source(self, name, text):
        path = os.path.join(self.directory, name)
        with open(path, "wb") as out:
            out.write(on_disk(text))
        return path

    def read(self, name):
        with open(os.path.join(self.directory, name), "rb") as f:
            return f.read()

    def start(self, *args, env=None, user=None):
        return Vorn(self.desktop, args, cwd=self.directory, env=env, user=user)


class Window(DesktopTest):
    def test_frame_and_caption_are_on_the_screen(self):
        vorn = self.start(self.source("Blink.lumo", PROGRAM))
        vorn.wait_title("Vorn - <Blink.lumo> Blink.lumo")
        x, y, width, height = self.desktop.frame(vorn.window)
        self.assertEqual((x, y), (0, 0), "the frame's top left corner")
        self.assertEqual((width, height), (self.desktop.width // 2, self.desktop.height * 15 // 16))
        self.desktop.settled(vorn.text_area())
        self.desktop.save_screenshot("main_window")


def has_text(image):
    return image.dark_pixels() > 20


class StatusBar(DesktopTest):
    def test_error_message_survives_the_dialog_closing_over_the_text(self):
        vorn = self.start(self.source("Bad.lumo", "DAT\n        long (\n"))
        x, y, width, height = vorn.text_area()
        vorn.desktop.key("F11")
        dialog = vorn.dialog()
        message = self.desktop.wait_screen(vorn.status_bar(), has_text, "the error in the status bar")
        self.desktop.save_screenshot("error_state")
        # The pointer rests over the text, away from the dialog, as the dialog closes.
        self.desktop.move(x + 40, y + height - 40)
        self.desktop.key("Return")
        vorn.wait_closed(dialog)
        self.desktop.move(x + 60, y + height - 60)
        self.assertEqual(self.desktop.settled(vorn.status_bar()), message)

    def test_hint_shows_while_its_item_is_highlighted(self):
        vorn = self.start(self.source("Blink.lumo", PROGRAM))
        bar = vorn.status_bar()
        self.desktop.key("F11")  # no board: the compile succeeds, the search fails
        vorn.close_dialog()
        message = self.desktop.wait_screen(bar, has_text, "Compilation Successful")
        self.desktop.key("alt+e")  # the Edit menu opens on Cut
        cut = self.desktop.wait_screen(bar, lambda image: image != message, "Cut's hint")
        self.desktop.save_screenshot("menu_hint")
        self.desktop.key("Down")
        copy = self.desktop.wait_screen(bar, lambda image: image not in (message, cut), "Copy's hint")
        self.assertTrue(has_text(copy))
        self.assertEqual(self.desktop.settled(bar), copy, "the hint stays while its item is highlighted")
        self.desktop.key("Escape", "Escape")
        self.desktop.wait_screen(bar, lambda image: image == message, "the message back once the menu closes")


def ordinary_user():
    """(uid, gid) of a user without root's rights: the tests' own, or "nobody" under root."""
    if os.geteuid() != 0:
        return os.geteuid(), os.getegid()
    try:
        entry = pwd.getpwnam("nobody")
    except KeyError:
        return None
    return (entry.pw_uid, entry.pw_gid) if entry.pw_uid != 0 else None


class Files(DesktopTest):
    def test_a_fifo_among_the_sub_objects_gives_an_error_and_the_window_lives_on(self):
        self.source("Top.lumo", "OBJ\n  k : \"kid\"\nPUB main\n" + PROGRAM)
        os.mkfifo(os.path.join(self.directory, "kid.lumo"))
        vorn = self.start(os.path.join(self.directory, "Top.lumo"))
        self.desktop.key("F11")
        dialog = vorn.dialog()
        self.desktop.save_screenshot("fifo_error")
        self.desktop.key("Return")
        vorn.wait_closed(dialog)
        # The editor still answers: typing reaches the text and marks it changed.
        before = self.desktop.settled(vorn.text_area())
        self.desktop.type("x")
        self.desktop.wait_screen(vorn.text_area(), lambda image: image != before, "the typed character")

    def test_compiling_a_documentation_file_leaves_it_on_disk(self):
        notes = self.source("Notes.TXT", PROGRAM)
        vorn = self.start(notes)
        self.desktop.key("F11")
        vorn.dialog()
        self.desktop.save_screenshot("source_not_overwritten")
        self.assertEqual(self.read("Notes.TXT"), on_disk(PROGRAM))
        self.assertFalse(os.path.exists(os.path.join(self.directory, "Notes.obj")))

    def test_ctrl_s_through_a_symbolic_link_writes_its_target(self):
        os.mkdir(os.path.join(self.directory, "real"))
        target = os.path.join(self.directory, "real", "Blink.lumo")
        with open(target, "wb") as out:
            out.write(on_disk(PROGRAM))
        link = os.path.join(self.directory, "Blink.lumo")
        os.symlink("real/Blink.lumo", link)
        vorn = self.start(link)
        self.desktop.type("x")
        self.desktop.key("ctrl+s")
        wait_for(lambda: open(target, "rb").read() == b"x" + on_disk(PROGRAM), "the target to hold the saved text")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(sorted(os.listdir(os.path.join(self.directory, "real"))), ["Blink.lumo"])
        vorn.wait_title("Vorn - <Blink.lumo> Blink.lumo")

    def test_an_ordinary_users_ctrl_s_on_a_read_only_file_is_refused(self):
        user = ordinary_user()
        if user is None:
            self.skipTest("no ordinary user to run as")
        os.chmod(self.directory, 0o755)
        folder = os.path.join(self.directory, "work")
        os.mkdir(folder)
        os.chmod(folder, 0o777)
        path = os.path.join(folder, "Blink.lumo")
        with open(path, "wb") as out:
            out.write(on_disk(PROGRAM))
        os.chmod(path, 0o444)
        vorn = self.start(path, user=user, env={"HOME": folder})
        self.desktop.type("x")
        self.desktop.key("ctrl+s")
        vorn.dialog()
        self.desktop.save_screenshot("permission_denied")
        self.assertEqual(open(path, "rb").read(), on_disk(PROGRAM))
        self.assertEqual(os.listdir(folder), ["Blink.lumo"])


class Compile(DesktopTest):
    MAIN = 'OBJ\n  child : "Sub"\nPUB main\nDAT\n        long $11111111\n'
    SUB = "PUB go\nDAT\n        long $22222222, $22222222\n"

    def test_each_compile_builds_the_file_it_was_asked_for(self):
        reference = os.path.join(self.directory, "reference")
        os.mkdir(reference)
        for name, text in (("Main.lumo", self.MAIN), ("Sub.lumo", self.SUB)):
            self.source(name, text)
            self.source(os.path.join("reference", name), text)
        vornc = os.path.join(os.environ["VORN_BIN_DIR"], "vornc")
        subprocess.run([vornc, "--bin", os.path.join(reference, "Main.lumo")], check=True, capture_output=True)
        vorn = self.start(os.path.join(self.directory, "Main.lumo"))
        # Assembly-only, Main cannot take its child: the error is Main's own.
        self.desktop.key("ctrl+m")
        vorn.dialog()
        vorn.wait_title("Vorn - <Main.lumo> Main.lumo")
        self.desktop.save_screenshot("listing_error")
        vorn.close_dialog()
        self.assertFalse(os.path.exists(os.path.join(self.directory, "Main.lst")))
        self.desktop.key("ctrl+F10")  # Compile Top + Load RAM + Run: the image only
        with open(os.path.join(reference, "Main.BIN"), "rb") as f:
            image = f.read()
        wait_for(lambda: os.path.exists(os.path.join(self.directory, "Main.BIN")) and self.read("Main.BIN") == image,
                 "Main's image")
        vorn.wait_title("Vorn - <Main.lumo> Main.lumo")

    def test_an_unchanged_text_is_loaded_again_after_the_compile(self):
        vorn = self.start(self.source("Blink.lumo", PROGRAM))
        newer = "DAT\n        long 7\n"
        self.source("Blink.lumo", newer)  # another program changes the file
        self.desktop.key("F11")
        vorn.close_dialog()  # no board
        self.desktop.type("x")
        self.desktop.key("ctrl+s")
        wait_for(lambda: self.read("Blink.lumo") == b"x" + on_disk(newer), "the newer file saved with the typing")

    def test_delete_removes_the_error_shown_selected(self):
        vorn = self.start(self.source("Bad.lumo", "DAT\n        long (\n"))
        self.desktop.key("F11")
        vorn.close_dialog()
        self.desktop.key("Delete", "ctrl+s")
        wait_for(lambda: self.read("Bad.lumo") == b"DAT\r\n        long (", "the selected line end deleted")


class Clipboard(DesktopTest):
    def test_line_ends_of_other_programs_paste_and_copy(self):
        for name, pasted in (("Lf", b"AAA\nBBB\n"), ("CrLf", b"AAA\r\nBBB\r\n")):
            with self.subTest(name):
                path = self.source(name + ".lumo", "")
                vorn = self.start(path)
                self.desktop.set_clipboard(pasted)
                self.desktop.key("ctrl+v", "ctrl+s")
                wait_for(lambda: self.read(name + ".lumo") == b"AAA\r\nBBB\r\n", "the pasted lines saved")
                self.desktop.key("ctrl+End", "ctrl+shift+Home", "ctrl+c")
                wait_for(lambda: self.desktop.clipboard() == b"AAA\nBBB\n", "the copy with LF line ends")
                self.desktop.stop_process(vorn.process)


def edge_share(image):
    """The part of the ink that is neither ground nor full ink: the text's soft edges."""
    d = image.data
    sums = [d[i] + d[i + 1] + d[i + 2] for i in range(0, len(d), 3)]
    ink = sum(1 for s in sums if s < 3 * 240)
    edges = sum(1 for s in sums if 3 * 40 < s < 3 * 200)
    return edges / ink


class HighDpi(DesktopTest):
    def text_rows(self, scale):
        """The first rows of text, as the screen shows them at this scale factor."""
        vorn = self.start(self.source("Blink.lumo", PROGRAM), env={"QT_SCALE_FACTOR": str(scale)})
        x, y, width, height = vorn.text_area()
        self.desktop.key("ctrl+End")  # the caret leaves the rows looked at
        rows = self.desktop.settled((x, y, 160 * scale, 36 * scale))
        self.desktop.save_screenshot(f"scale_{scale}")
        self.desktop.stop_process(vorn.process)
        return rows

    def test_text_is_drawn_at_the_screens_pixels(self):
        native = self.text_rows(1)
        doubled = self.text_rows(2)
        self.assertTrue(has_text(native) and has_text(doubled))
        # Text scaled up from the native rendering has edges as wide, in screen pixels,
        # as the strokes' own anti-aliasing is doubled; drawn at the screen's pixels,
        # its edges are half as large a part of its ink.
        self.assertLess(edge_share(doubled), 0.8 * edge_share(native))
        # The same text, twice as large: about four times the ink.
        self.assertAlmostEqual(doubled.dark_pixels() / native.dark_pixels(), 4, delta=1.5)

    def test_rows_scrolled_at_the_screens_pixels_match_a_full_repaint(self):
        """At a fraction of device pixels to a logical one too: no line of a caret left on
        the rows it scrolled past, no dash in a dragged selection."""
        lines = "".join(f"line {n:03} " + " ".join(Scrolling.WORDS[n * k % 9] for k in range(1, 10)) + "\n"
                        for n in range(300))
        for scale in (1.25, 1.5, 2):
            with self.subTest(scale=scale):
                vorn = self.start(self.source("Lines.lumo", lines), env={"QT_SCALE_FACTOR": str(scale)})
                try:
                    self.scroll_as_redrawn(vorn, scale)
                finally:
                    self.desktop.stop_process(vorn.process)

    def scroll_as_redrawn(self, vorn, scale):
        at_bottom, at_top = ("ctrl+Down", "ctrl+Up"), ("ctrl+Up", "ctrl+Down")
        x, y, width, height = vorn.text_area()
        # The caret's own column, without the row it blinks on: the last row in view,
        # then the first.
        above_caret = (x, y, width, height * 4 // 5)
        below_caret = (x, y + height // 5, width, height * 4 // 5)

        def assert_as_redrawn(box, name, redraw):
            scrolled = self.desktop.settled(box)
            self.desktop.save_screenshot(f"{name}_{scale}")
            self.desktop.key(*redraw)
            try:
                self.desktop.wait_screen(box, lambda image: image == scrolled, f"a full redraw to match {name} at {scale}")
            except TimeoutError:
                self.desktop.save_screenshot(f"{name}_{scale}_redrawn")
                raise

        self.desktop.key(*["Down"] * 60)  # line by line past the bottom
        assert_as_redrawn(above_caret, "keys_down", at_bottom)
        self.desktop.key(*["Next"] * 3)
        assert_as_redrawn(above_caret, "page_down", at_bottom)
        self.desktop.key(*["Up"] * 60)
        assert_as_redrawn(below_caret, "keys_up", at_top)
        self.desktop.move(x + width // 2, y + height // 2)
        self.desktop.run("xdotool", "click", "--repeat", "12", "--delay", "40", "5")
        assert_as_redrawn(above_caret, "wheel", at_bottom)  # the caret kept in view, on its last row
        # Dragged above the text: the select timer scrolls the selection up.
        self.desktop.move(x + width // 2, y + height * 2 // 3)
        self.desktop.run("xdotool", "mousedown", "1")
        self.desktop.move(x + width // 3, y + 5)
        self.desktop.move(x + width // 3, y - 5)
        for step in ("a first", "a second", "a third"):
            shown = self.desktop.screenshot(below_caret)
            self.desktop.wait_screen(below_caret, lambda image: image != shown, f"{step} step of the select timer at {scale}")
        self.desktop.run("xdotool", "mouseup", "1")
        assert_as_redrawn(below_caret, "dragged_selection", at_top)


class Scrolling(DesktopTest):
    """A scroll moves what the screen shows and draws only the rows that come into view;
    whichever way the view moves, the screen must then show what a full redraw shows."""

    WORDS = ("repeat", "while", "byte", "long", "mov", "djnz", "if", "result", "case")

    def assert_as_redrawn(self, box, name, redraw):
        """redraw: the text size keys that draw everything again at the same size and view."""
        scrolled = self.desktop.settled(box)
        self.desktop.save_screenshot(name)
        self.desktop.key(*redraw)
        self.desktop.wait_screen(box, lambda image: image == scrolled, f"a full redraw to match {name}")

    def test_every_way_of_scrolling_shows_what_a_full_redraw_shows(self):
        lines = "".join(f"line {n:03} " + " ".join(self.WORDS[n * k % 9] for k in range(1, 10)) + "\n"
                        for n in range(600))
        vorn = self.start(self.source("Lines.lumo", lines))
        x, y, width, height = vorn.text_area()
        rows = (x + 40, y, width - 40, height)  # right of the caret, kept in column 0
        # Smaller and back keeps a caret on the last row in view, larger and back one on the first.
        at_bottom, at_top = ("ctrl+Down", "ctrl+Up"), ("ctrl+Up", "ctrl+Down")
        self.desktop.key("Next", *["Down"] * 80)
        self.assert_as_redrawn(rows, "keys_down", at_bottom)
        self.desktop.key(*["Up"] * 80)
        self.assert_as_redrawn(rows, "keys_up", at_top)
        self.desktop.move(x + width // 2, y + height // 2)
        self.desktop.run("xdotool", "click", "--repeat", "12", "--delay", "40", "5")
        self.assert_as_redrawn(rows, "wheel", at_bottom)
        # A selection dragged above the text scrolls the view up on the select timer.
        self.desktop.move(x + 4, y + height * 2 // 3)
        self.desktop.run("xdotool", "mousedown", "1")
        self.desktop.move(x + 4, y + 5)  # the caret to the first row
        self.desktop.move(x + 4, y - 5)
        for step in ("a first", "a second", "a third"):
            shown = self.desktop.screenshot(rows)
            self.desktop.wait_screen(rows, lambda image: image != shown, f"{step} step of the select timer")
        self.desktop.run("xdotool", "mouseup", "1")
        self.assert_as_redrawn(rows, "dragged_selection", at_top)
        # Scrolled while another window covers part of the text, then uncovered.
        cover = self.desktop.spawn(["xmessage", "-geometry", f"{width // 2}x{height // 2}+{x + width // 3}+{y + 40}",
                                    "covering"], "xmessage")
        self.desktop.wait_window("^xmessage$")
        self.desktop.run("xdotool", "windowfocus", "--sync", str(vorn.window))
        self.desktop.key(*["Down"] * 80)
        self.assert_as_redrawn(rows, "covered", at_bottom)
        self.desktop.stop_process(cover)
        self.assert_as_redrawn(rows, "uncovered", at_bottom)


class Dialogs(DesktopTest):
    def test_the_rom_tools_separator_is_a_plain_line(self):
        vorn = self.start("-rom")
        menu_bar = self.desktop.screenshot(vorn.client())
        self.desktop.key("alt+r")
        popup = self.desktop.wait_screen(vorn.client(), lambda image: image != menu_bar, "the Run menu")
        self.desktop.save_screenshot("run_menu_rom")
        # The menu is where the screen changed, below the menu bar; its separators
        # are grey rows drawn in one colour across it. Each looks as the others do.
        changed = [(x, y) for y in range(popup.height) for x in range(0, popup.width, 4)
                   if popup.pixel(x, y) != menu_bar.pixel(x, y)]
        left, right = min(x for x, _ in changed) + 20, max(x for x, _ in changed) - 20
        top, bottom = min(y for _, y in changed), max(y for _, y in changed)

        def separator(y):
            row = {popup.pixel(x, y) for x in range(left, right)}
            (r, g, b), = row if len(row) == 1 else [(0, 1, 2)]
            return r == g == b and popup.pixel(left, y - 1) != (r, g, b)

        # A separator is drawn as two such rows, a shadow and a light line.
        top = max(top, vorn.menu_bar_height() + 2)
        lines = [y for y in range(top + 1, bottom) if separator(y) and separator(y + 1)]
        # Around each line, the menu's margin left of the items' text, where a
        # separator's label would stand.
        bands = [popup.crop(left - 18, y - 8, 18, 17) for y in lines]
        self.assertGreaterEqual(len(bands), 4, lines)
        self.assertTrue(all(band == bands[0] for band in bands), lines)
        self.desktop.key("Escape")

    def test_shift_f10_shows_the_simulated_run_with_its_pins(self):
        examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "counter")
        for name in ("Counter.lumo", "Nibble.lumo"):
            shutil.copy(os.path.join(examples, name), self.directory)
        vorn = self.start(os.path.join(self.directory, "Counter.lumo"))
        vorn.wait_title("Vorn - <Counter.lumo> Counter.lumo")
        self.desktop.key("shift+F10")
        window = self.desktop.wait_window("^Simulator - Counter.lumo$", vorn.process.pid)
        self.desktop.activate(window)
        body = self.desktop.settled(self.desktop.geometry(window))
        self.desktop.save_screenshot("simulator", self.desktop.frame(window))
        self.assertTrue(has_text(body), "the result and the step count")
        # The four LED pins' waveforms are drawn in green on white.
        green = [c for c in body.colours() if c[1] > 90 and c[0] < 60 and c[2] < 60]
        self.assertTrue(green, "no waveform in the dialog")
        self.desktop.key("Return")
        vorn.wait_closed(window)

    def test_com_port_shows_its_whole_caption(self):
        vorn = self.start()
        self.desktop.key("ctrl+h")
        window = self.desktop.wait_window("^COM Port$", vorn.process.pid)
        frame = self.desktop.frame(window)
        self.desktop.save_screenshot("com_port", frame)
        # An icon, the caption and three buttons side by side.
        self.assertGreaterEqual(frame[2], 200)
        self.desktop.key("Return")

    def test_find_and_replace_boxes_are_labelled(self):
        vorn = self.start()
        self.desktop.key("ctrl+f")
        window = self.desktop.wait_window("^Find/Replace$", vorn.process.pid)
        x, y, width, height = self.desktop.geometry(window)
        self.desktop.save_screenshot("find_replace", self.desktop.frame(window))
        # Left of the boxes, their labels' ink.
        self.assertTrue(has_text(self.desktop.screenshot((x, y, 60, height // 2))))
        self.desktop.key("Escape")


class Undo(DesktopTest):
    def test_undo_and_redo_from_the_keyboard(self):
        vorn = self.start(self.source("Undo.lumo", "one\n"))
        saved = lambda text: wait_for(lambda: self.read("Undo.lumo") == on_disk(text), f"{text!r} saved")
        self.desktop.type("abc def")
        self.desktop.key("ctrl+z", "ctrl+s")
        saved("abc one\n")
        self.desktop.set_clipboard(b"XYZ\n")
        self.desktop.key("ctrl+v", "ctrl+z", "ctrl+z", "ctrl+s")
        saved("one\n")
        self.desktop.key("ctrl+shift+z", "ctrl+y", "ctrl+y", "ctrl+s")
        saved("abc XYZ\none\n")
        self.desktop.key("alt+e")
        self.desktop.wait_screen(vorn.status_bar(), has_text, "Undo's hint")
        self.desktop.save_screenshot("edit_menu")
        self.desktop.key("Escape")


class Download(DesktopTest):
    def board(self, port, *options):
        link = os.path.join(self.directory, f"COM{port}")
        boardsim = os.path.join(os.environ["VORN_BIN_DIR"], "boardsim")
        self.desktop.spawn([boardsim, "--link", link, "--out", os.path.join(self.directory, f"board{port}"), *options],
                           f"board{port}")
        wait_for(lambda: os.path.lexists(link), f"the board on COM{port}")

    def test_progress_window_shows_each_stage(self):
        # Silent boards make the search dwell on each port; the board on COM3 stops
        # reading during the download, which then dwells on "Loading RAM".
        for port in (1, 9, 8):
            self.board(port, "--fault", "silent")
        self.board(3, "--fault", "stall", "--fault-after", "100000")
        ports = {f"VORN_COM{port}": os.path.join(self.directory, f"COM{port}") for port in range(1, 10)}
        vorn = self.start(self.source("Blink.lumo", PROGRAM), env=ports)
        self.desktop.key("F11")
        shown = []  # (caption, picture of the window's body), each change once
        while not self.desktop.find_windows(Vorn.DIALOG_TITLE, vorn.process.pid):
            for window in self.desktop.find_windows("^(Compiler|Hardware)$", vorn.process.pid):
                caption = self.desktop.title(window)
                try:
                    body = self.desktop.screenshot(self.desktop.geometry(window))
                except Exception:  # hidden between the two looks
                    continue
                if not shown or shown[-1] != (caption, body):
                    shown.append((caption, body))
                    if caption == "Hardware" and has_text(body):
                        frame = self.desktop.frame(window)
                        self.desktop.save_screenshot(f"progress_{len(shown)}", frame)
                        hints = self.desktop.property(window, "_MOTIF_WM_HINTS")
            wait_for(lambda: True, "")
        stages = [body for caption, body in shown if caption == "Hardware" and has_text(body)]
        distinct = [body for i, body in enumerate(stages) if body not in stages[:i]]
        # "Checking COM1", "Checking COM9", "Checking COM8", "Checking COM3"... and "Loading RAM".
        self.assertGreaterEqual(len(distinct), 4, [caption for caption, _ in shown])
        # The window asks for a caption without border icons: of the window functions
        # only moving and resizing (which window managers may still override).
        flags, functions = (int(v, 16) for v in hints.split("=")[1].split(",")[:2])
        self.assertEqual((flags & MWM_HINTS_FUNCTIONS, functions), (MWM_HINTS_FUNCTIONS, MWM_FUNC_MOVE | MWM_FUNC_RESIZE))
        vorn.close_dialog()


if __name__ == "__main__":
    unittest.main()
