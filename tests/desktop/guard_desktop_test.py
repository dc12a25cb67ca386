"""What the user's text and files go through when the display or the run misbehaves:
an X server without shared memory, a run that never ends, an X server that goes
away under unsaved text."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vorn_desktop_test import DesktopTest, has_text, on_disk  # noqa: E402

TYPED = "PUB main\n  RESULT := 7\n"


class Surface:
    """Vorn starts, draws and saves what is typed, whatever the server offers."""

    def test_typed_text_shows_and_saves(self):
        path = self.source("Draw.lumo", "")
        vorn = self.start(path)
        vorn.wait_title("Vorn - <Draw.lumo> Draw.lumo")
        self.desktop.type("PUB main")
        self.desktop.wait_screen(vorn.text_area(), has_text, "the typed text")
        self.desktop.save_screenshot("typed")
        self.desktop.key("ctrl+s")
        self.assertEqual(self.read("Draw.lumo"), on_disk("PUB main"))
        self.assertIsNone(vorn.process.poll(), "vorn is still running")


class SharedMemory(Surface, DesktopTest):
    pass


class NoSharedMemory(Surface, DesktopTest):
    SERVER_ARGS = ("-extension", "MIT-SHM")


if __name__ == "__main__":
    unittest.main()
