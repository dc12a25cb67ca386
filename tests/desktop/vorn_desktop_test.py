"""Vorn as users meet it: the real program in a private X session with a window
manager, driven through XTest, judged by the files it writes, its window properties
and screenshots. Screenshots land in the test's temporary folder, which is kept when
VORN_DESKTOP_KEEP is set (or when the test fails)."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Vorn, wait_for  # noqa: E402

PROGRAM = "DAT\n        org\nstart   long 1, 2, 3\n"


def on_disk(text):
    return text.replace("\n", "\r\n").encode("latin-1")


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix=f"vorn_{self._testMethodName}_")
        self.desktop = Desktop(self.directory)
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

    def start(self, *args, env=None):
        return Vorn(self.desktop, args, cwd=self.directory, env=env)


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


if __name__ == "__main__":
    unittest.main()
