"""What the user's text and files go through when the display or the run misbehaves:
an X server without shared memory, a run that never ends, an X server that goes
away under unsaved text."""

import glob
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Vorn, wait_for  # noqa: E402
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


class SimulatorStop(DesktopTest):
    def test_an_endless_run_leaves_the_window_live_and_stops_on_escape(self):
        # Each turn fills 4 KB: the run would take about a minute to reach its step limit.
        endless = "PUB main\n  REPEAT\n    BYTEFILL($40000, 0, $1000)\n"
        path = self.source("Endless.lumo", endless)
        vorn = self.start(path)
        vorn.wait_title("Vorn - <Endless.lumo> Endless.lumo")
        self.desktop.key("shift+F10")
        running = self.desktop.wait_window("^Running Top in Simulator$", vorn.process.pid)
        box = self.desktop.geometry(running)
        first = self.desktop.wait_screen(box, has_text, "the progress")
        # The count goes on: the window's thread is free while the run is not.
        self.desktop.wait_screen(box, lambda image: image != first, "the progress to move on")
        self.desktop.save_screenshot("running", box)
        self.desktop.activate(running)
        self.desktop.key("Escape")
        vorn.wait_closed(running)
        result = self.desktop.wait_window("^Simulator( - .*)?$", vorn.process.pid)
        self.desktop.activate(result)
        self.desktop.settled(self.desktop.geometry(result))
        self.desktop.save_screenshot("stopped", self.desktop.geometry(result))
        self.desktop.key("Return")
        vorn.wait_closed(result)
        # The text is as it was, and the window takes keys again.
        self.desktop.key("ctrl+End")
        self.desktop.type("'")
        self.desktop.key("ctrl+s")
        wait_for(lambda: self.read("Endless.lumo") == on_disk(endless + "'"), "the save")


class VanishedFile(DesktopTest):
    def test_a_compile_whose_file_vanished_leaves_no_progress_window(self):
        path = self.source("Gone.lumo", "DAT\n        long 1\n")
        vorn = self.start(path)
        vorn.wait_title("Vorn - <Gone.lumo> Gone.lumo")
        os.remove(path)
        self.desktop.key("F11")
        vorn.close_dialog()  # "... No such file or directory"
        self.desktop.settled(vorn.client())
        self.desktop.save_screenshot("after_the_error")
        self.assertEqual(self.desktop.find_windows("^Compiler$", vorn.process.pid), [])


class Recovery(DesktopTest):
    OLD = "PUB main\n"

    def recovery_files(self):
        return glob.glob(os.path.join(self.directory, "state", "vorn", "Doc.lumo.*.recovery"))

    def recovered(self):
        files = self.recovery_files()
        return open(files[0], "rb").read() if len(files) == 1 else None

    def type_unsaved(self):
        """Vorn on Doc.lumo with text typed at its start, not saved."""
        vorn = self.start(self.source("Doc.lumo", self.OLD))
        vorn.wait_title("Vorn - <Doc.lumo> Doc.lumo")
        self.desktop.type("CON x = 1")
        self.desktop.key("Return")
        self.desktop.wait_screen(vorn.text_area(), has_text, "the typed text")
        return vorn

    def restart(self, answer):
        """Vorn started again on Doc.lumo, on a fresh display, answering its question about the recovery."""
        self.desktop.stop()
        self.desktop = Desktop(self.directory)
        self.desktop.__enter__()
        vorn = Vorn(self.desktop, [os.path.join(self.directory, "Doc.lumo")], cwd=self.directory, activate=False)
        vorn.dialog()
        self.desktop.save_screenshot("offered")
        vorn.close_dialog(answer)
        self.desktop.activate(vorn.window)
        return vorn

    def test_the_display_going_away_keeps_the_typed_text(self):
        vorn = self.type_unsaved()
        self.desktop.kill_server()
        vorn.process.wait(timeout=10)
        self.assertEqual(self.recovered(), on_disk("CON x = 1\n" + self.OLD))
        self.assertEqual(self.read("Doc.lumo"), on_disk(self.OLD))
        vorn = self.restart("Return")  # Yes: open it
        self.desktop.key("ctrl+s")
        wait_for(lambda: self.read("Doc.lumo") == on_disk("CON x = 1\n" + self.OLD), "the recovered text saved")
        wait_for(lambda: not self.recovery_files(), "the recovery removed by the save")

    def test_a_signal_keeps_the_typed_text_and_no_gives_it_up(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            vorn = self.type_unsaved()
            vorn.process.send_signal(number)
            self.assertEqual(vorn.process.wait(timeout=10), -number)
            self.assertEqual(self.recovered(), on_disk("CON x = 1\n" + self.OLD), number)
            self.restart("alt+n")  # No: discard it
            self.assertEqual(self.recovery_files(), [])
            self.assertEqual(self.read("Doc.lumo"), on_disk(self.OLD))

    def test_text_left_unsaved_is_kept_until_a_clean_exit(self):
        vorn = self.type_unsaved()
        wait_for(lambda: self.recovered() == on_disk("CON x = 1\n" + self.OLD), "the recovery of the unsaved text",
                 timeout=10)
        self.desktop.key("alt+F4")
        vorn.close_dialog("alt+n")  # "Save changes?" No
        vorn.process.wait(timeout=10)
        self.assertEqual(self.recovery_files(), [])
        self.assertEqual(self.read("Doc.lumo"), on_disk(self.OLD))


if __name__ == "__main__":
    unittest.main()
