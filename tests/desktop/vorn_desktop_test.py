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


if __name__ == "__main__":
    unittest.main()
