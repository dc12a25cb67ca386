"""Vorn as users meet it: the real program in a private X session with a window
manager, driven through XTest, judged by the files it writes, its window properties
and screenshots. Screenshots land in the test's temporary folder, which is kept when
VORN_DESKTOP_KEEP is set (or when the test fails)."""

import os
import pwd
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


if __name__ == "__main__":
    unittest.main()
