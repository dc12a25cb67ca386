"""The serial terminal as a user meets it: the real vorn and a simulated board that
talks, in a private X session; judged by what the board hears, the saved log and
screenshots."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import wait_for  # noqa: E402
from vorn_desktop_test import PROGRAM, DesktopTest  # noqa: E402

TERMINAL_TITLE = "^Serial Terminal$"
SAVE_TITLE = "^Save Log$"
GREETING = "Hello from the board"


class Terminal(DesktopTest):
    def board(self, port, *options, log=None):
        link = os.path.join(self.directory, f"COM{port}")
        boardsim = os.path.join(os.environ["VORN_BIN_DIR"], "boardsim")
        process = self.desktop.spawn([boardsim, "--link", link, *options], log or f"board{port}")
        wait_for(lambda: os.path.lexists(link), f"the board on COM{port}")
        return process

    def board_said(self, port, text, log=None):
        path = os.path.join(self.directory, f"{log or f'board{port}'}.log")
        wait_for(lambda: text in open(path, encoding="latin-1").read(), f"the board saying {text!r}")

    def environment(self):
        ports = {f"VORN_COM{port}": os.path.join(self.directory, f"COM{port}") for port in range(1, 10)}
        return {**ports, "XDG_CONFIG_HOME": self.directory}

    def test_download_through_the_open_terminal_then_the_program_talks_and_hears(self):
        self.board(1, "--say", GREETING + "\r\n", "--baud", "115200")
        vorn = self.start(self.source("Hello.lumo", PROGRAM), env=self.environment())
        vorn.wait_title("Vorn - <Hello.lumo> Hello.lumo")
        self.desktop.key("shift+F11")
        terminal = self.desktop.wait_window(TERMINAL_TITLE, vorn.process.pid)
        # F11 from the editor: the terminal lends the port to the download and takes it back.
        self.desktop.activate(vorn.window)
        self.desktop.key("F11")
        self.board_said(1, "RAM image received")
        self.board_said(1, f'said "{GREETING}\\r\\n"')
        self.desktop.activate(terminal)
        self.desktop.type("ping")
        self.desktop.key("Return")
        self.board_said(1, 'received "ping\\r"')
        self.desktop.settled(self.desktop.geometry(terminal))
        self.desktop.save_screenshot("terminal", self.desktop.frame(terminal))
        self.desktop.key("alt+h")
        self.desktop.settled(self.desktop.geometry(terminal))
        self.desktop.save_screenshot("terminal_hex", self.desktop.frame(terminal))
        log = os.path.join(self.directory, "session.log")
        self.desktop.key("alt+l")
        dialog = self.desktop.wait_window(SAVE_TITLE, vorn.process.pid)
        self.desktop.activate(dialog)
        self.desktop.type(log)
        self.desktop.key("Return")
        wait_for(lambda: os.path.exists(log), "the saved log")
        self.assertEqual(open(log, "rb").read(), (GREETING + "\r\nping\r").encode())
        self.assertIsNone(vorn.process.poll(), "vorn is still running")


    def test_an_unplugged_board_is_waited_for_and_taken_back(self):
        board = self.board(2)
        vorn = self.start(self.source("Hello.lumo", PROGRAM), env=self.environment())
        vorn.wait_title("Vorn - <Hello.lumo> Hello.lumo")
        self.desktop.key("ctrl+h")  # the port dialog names the device behind COM2
        dialog = self.desktop.wait_window("^COM Port$", vorn.process.pid)
        self.desktop.activate(dialog)
        self.desktop.key("Up")
        self.desktop.settled(self.desktop.geometry(dialog))
        self.desktop.save_screenshot("com_dialog", self.desktop.frame(dialog))
        self.desktop.key("Return")
        vorn.wait_closed(dialog)
        self.desktop.activate(vorn.window)
        self.desktop.key("shift+F11")
        terminal = self.desktop.wait_window(TERMINAL_TITLE, vorn.process.pid)
        self.board_said(2, "line opened by the host")
        self.desktop.stop_process(board)  # unplugged: the device and its name go
        self.desktop.settled(self.desktop.geometry(terminal))
        self.desktop.save_screenshot("terminal_gone", self.desktop.frame(terminal))
        self.board(2, log="board2_back")  # plugged in again, a new device under the same name
        self.board_said(2, "line opened by the host", log="board2_back")
        self.desktop.settled(self.desktop.geometry(terminal))
        self.desktop.save_screenshot("terminal_back", self.desktop.frame(terminal))
        self.assertIsNone(vorn.process.poll(), "vorn is still running")


if __name__ == "__main__":
    unittest.main()
