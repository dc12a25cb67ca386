"""A private X session for testing programs as users meet them.

Desktop starts Xvfb on a display number of its own (so parallel tests never share
one) with the openbox window manager, sends keys, pointer moves and clicks through
XTest (xdotool), owns the clipboard (xclip), reads window properties (xprop,
xwininfo) and takes screenshots (ImageMagick's import). Vorn starts the editor in
such a session and finds its windows. Every wait is on a condition with a bound.
"""

import os
import select
import struct
import subprocess
import time
import zlib

WAIT_SECONDS = 10.0
POLL_SECONDS = 0.02


def wait_for(condition, what, timeout=WAIT_SECONDS):
    """The first true value of condition(); TimeoutError after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(POLL_SECONDS)


class Image:
    """RGB pixels, as a screenshot gives them."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data  # width * height * 3 bytes, row by row

    @staticmethod
    def from_ppm(ppm):
        # P6, width, height, maximum value, each followed by one whitespace byte.
        fields = []
        position = 0
        while len(fields) < 4:
            while ppm[position : position + 1].isspace():
                position += 1
            end = position
            while not ppm[end : end + 1].isspace():
                end += 1
            fields.append(ppm[position:end])
            position = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        width, height = int(fields[1]), int(fields[2])
        start = position + 1
        return Image(width, height, ppm[start : start + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i : i + 3])

    def crop(self, x, y, width, height):
        x, y = max(x, 0), max(y, 0)
        width, height = min(width, self.width - x), min(height, self.height - y)
        rows = [self.data[((y + r) * self.width + x) * 3 : ((y + r) * self.width + x + width) * 3] for r in range(height)]
        return Image(width, height, b"".join(rows))

    def dark_pixels(self, threshold=128):
        """How many pixels are darker than threshold: the ink of text on a light ground."""
        d = self.data
        return sum(1 for i in range(0, len(d), 3) if d[i] + d[i + 1] + d[i + 2] < 3 * threshold)

    def colours(self):
        d = self.data
        return {d[i : i + 3] for i in range(0, len(d), 3)}

    def save_png(self, path):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        stride = self.width * 3
        raw = b"".join(b"\0" + self.data[r * stride : (r + 1) * stride] for r in range(self.height))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

    def __eq__(self, other):
        return (self.width, self.height, self.data) == (other.width, other.height, other.data)


class Desktop:
    """Xvfb with openbox; a context manager that ends every process it started."""

    def __init__(self, directory, width=1280, height=1024, server_args=()):
        """server_args: more of Xvfb's options, such as ("-extension", "MIT-SHM") to turn one off."""
        self.directory = directory
        self.width = width
        self.height = height
        self.server_args = list(server_args)
        self.env = None
        self._processes = []
        self._clipboard_owner = None

    def __enter__(self):
        try:
            self._start_server()
            self._start_window_manager()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def _log(self, name):
        return open(os.path.join(self.directory, name + ".log"), "ab")

    def _start_server(self):
        read_end, write_end = os.pipe()
        with self._log("xvfb") as log:
            server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.width}x{self.height}x24",
                 "-nolisten", "tcp", "-noreset", *self.server_args],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_end)
        self._processes.append(server)
        self.server = server
        number = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(deadline - time.monotonic(), 0))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                raise RuntimeError("Xvfb did not start; see xvfb.log")
            number += chunk
        os.close(read_end)
        self.env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XAUTHORITY", "WAYLAND"))}
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env["QT_QPA_PLATFORM"] = "xcb"
        # The editor's options of a session of its own, all off unless a test turns them on.
        self.env["XDG_CONFIG_HOME"] = os.path.join(self.directory, "config")
        # Recovery files of the session's programs stay in its folder.
        self.env["XDG_STATE_HOME"] = os.path.join(self.directory, "state")
        self.set_options()

    def set_options(self, **options):
        """The editor's settings file for the next vorn started: each option named
        (colouring, line_numbers, check_as_you_type, scroll_bars, auto_indent) True or False;
        the others off."""
        names = ("colouring", "line_numbers", "check_as_you_type", "scroll_bars", "auto_indent")
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "vorn")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "vorn.conf"), "w") as settings:
            for name in names:
                settings.write(f"editor.{name}={'true' if options.get(name) else 'false'}\n")

    def _start_window_manager(self):
        self.spawn(["openbox", "--sm-disable"], "openbox")
        wait_for(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
                 "the window manager")

    def spawn(self, args, log_name, cwd=None, env=None):
        """A process of this session, ended by stop()."""
        with self._log(log_name) as log:
            process = subprocess.Popen(args, cwd=cwd, env=dict(self.env, **(env or {})), stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log)
        self._processes.append(process)
        return process

    def kill_server(self):
        """The X server goes away under its clients, as when a remote session drops."""
        self.server.kill()
        self.server.wait(timeout=WAIT_SECONDS)

    def stop_process(self, process):
        process.terminate()
        process.wait(timeout=WAIT_SECONDS)

    def stop(self):
        for process in reversed(self._processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._processes.clear()

    def run(self, *args, check=True, input=None):
        result = subprocess.run(args, env=self.env, input=input, capture_output=True, timeout=WAIT_SECONDS)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args} failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode("latin-1")

    # Windows.

    def find_windows(self, name_pattern, pid=None):
        """Ids of the mapped windows whose name matches the pattern (of the process pid)."""
        args = ["xdotool", "search", "--all", "--onlyvisible", "--name", name_pattern]
        if pid:
            args[3:3] = ["--pid", str(pid)]
        return [int(w) for w in self.run(*args, check=False).split()]

    def wait_window(self, name_pattern, pid=None, timeout=WAIT_SECONDS):
        return wait_for(lambda: self.find_windows(name_pattern, pid), f"a window named {name_pattern!r}", timeout)[0]

    def title(self, window):
        return self.run("xdotool", "getwindowname", str(window), check=False).rstrip("\n")

    def geometry(self, window):
        """The client area's (x, y, width, height) on the screen."""
        info = {}
        for line in self.run("xwininfo", "-id", str(window)).splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        return (int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]), int(info["Width"]),
                int(info["Height"]))

    def frame_extents(self, window):
        """The window manager's frame around the client: (left, right, top, bottom)."""
        text = self.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False)
        if "=" not in text:
            return None
        return tuple(int(v) for v in text.split("=")[1].split(","))

    def frame(self, window):
        """The frame's (x, y, width, height): what the user sees of the window, caption included."""
        extents = wait_for(lambda: self.frame_extents(window), "the frame")
        x, y, width, height = self.geometry(window)
        left, right, top, bottom = extents
        return (x - left, y - top, width + left + right, height + top + bottom)

    def property(self, window, name):
        return self.run("xprop", "-id", str(window), name, check=False)

    def activate(self, window):
        self.run("xdotool", "windowactivate", "--sync", str(window), check=False)
        wait_for(lambda: self.run("xdotool", "getactivewindow", check=False).strip() == str(window),
                 f"window {window} to take the focus")

    # Input through XTest.

    def key(self, *combos):
        """Key presses in xdotool's names: "ctrl+s", "F11", "Return"."""
        self.run("xdotool", "key", "--delay", "30", *combos)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "15", text)

    def move(self, x, y):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y))

    def click(self, x, y, button=1, repeat=1):
        self.move(x, y)
        self.run("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))

    # The clipboard, as another program holds it.

    def set_clipboard(self, data):
        """Another program (xclip) offers data on the clipboard until the next owner takes it."""
        self._release_clipboard()
        with self._log("xclip") as log:
            self._clipboard_owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                                     env=self.env, stdin=subprocess.PIPE, stdout=log, stderr=log)
        self._processes.append(self._clipboard_owner)
        self._clipboard_owner.stdin.write(data)
        self._clipboard_owner.stdin.close()
        wait_for(lambda: self.clipboard() == data, "xclip to own the clipboard")

    def _release_clipboard(self):
        if self._clipboard_owner and self._clipboard_owner.poll() is None:
            self._clipboard_owner.terminate()
            self._clipboard_owner.wait(timeout=5)

    def clipboard(self):
        """The clipboard's text as another program reads it."""
        result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                                timeout=WAIT_SECONDS)
        return result.stdout if result.returncode == 0 else None

    # Screenshots.

    def screenshot(self, box=None):
        """The screen, or the box (x, y, width, height) of it, as the user sees it."""
        args = ["import", "-window", "root"]
        if box:
            x, y, width, height = box
            args += ["-crop", f"{width}x{height}+{x}+{y}", "+repage"]
        return Image.from_ppm(subprocess.run(args + ["-depth", "8", "ppm:-"], env=self.env, capture_output=True, check=True,
                                             timeout=WAIT_SECONDS).stdout)

    def save_screenshot(self, name, box=None):
        path = os.path.join(self.directory, name + ".png")
        self.screenshot(box).save_png(path)
        return path

    def wait_screen(self, box, condition, what, timeout=WAIT_SECONDS):
        """The first screenshot of box for which condition(image) holds."""
        return wait_for(lambda: (lambda image: image if condition(image) else None)(self.screenshot(box)), what,
                        timeout)

    def settled(self, box, quiet_seconds=0.3, timeout=WAIT_SECONDS):
        """A screenshot of box once it has stopped changing (the caret's blink aside, which
        the caller crops out or tolerates by comparing several)."""
        last = self.screenshot(box)
        since = time.monotonic()
        deadline = since + timeout
        while time.monotonic() - since < quiet_seconds:
            if time.monotonic() > deadline:
                raise TimeoutError("the screen did not settle")
            time.sleep(POLL_SECONDS * 5)
            image = self.screenshot(box)
            if image != last:
                last, since = image, time.monotonic()
        return last


class Vorn:
    """The real vorn in a Desktop: its main window and dialogs."""

    STATUS_BAR_HEIGHT = 19
    MAIN_TITLE = "^Vorn - "
    DIALOG_TITLE = "^Vorn$"  # message boxes carry the application's title alone

    def __init__(self, desktop, args=(), cwd=None, env=None, user=None, activate=True):
        """user: (uid, gid) to run as, for what only an ordinary user's rights show; activate:
        False when vorn starts with a question, which holds the main window until it is answered."""
        self.desktop = desktop
        program = [os.path.join(os.environ["VORN_BIN_DIR"], "vorn")]
        if user and user != (os.geteuid(), os.getegid()):
            program[:0] = ["setpriv", f"--reuid={user[0]}", f"--regid={user[1]}", "--clear-groups"]
        self.process = desktop.spawn([*program, *args], "vorn", cwd=cwd, env=env)
        self.window = desktop.wait_window(self.MAIN_TITLE, self.process.pid)
        if activate:
            desktop.activate(self.window)

    def title(self):
        return self.desktop.title(self.window)

    def wait_title(self, title, timeout=WAIT_SECONDS):
        return wait_for(lambda: self.title() == title, f"the caption {title!r} (it is {self.title()!r})", timeout)

    def client(self):
        return self.desktop.geometry(self.window)

    def status_bar(self):
        x, y, width, height = self.client()
        return (x, y + height - self.STATUS_BAR_HEIGHT, width, self.STATUS_BAR_HEIGHT)

    def text_area(self):
        """The editor's area below the menu bar, above the status bar."""
        x, y, width, height = self.client()
        menu_bar = self.menu_bar_height()
        return (x, y + menu_bar, width, height - menu_bar - self.STATUS_BAR_HEIGHT)

    def menu_bar_height(self):
        # The menu bar ends at the editor's frame line, the first row that is not the
        # menu bar's ground in the client's first column.
        x, y, width, height = self.client()
        column = self.desktop.screenshot((x, y, 1, height // 2))
        ground = column.pixel(0, 0)
        return next(r for r in range(column.height) if column.pixel(0, r) != ground)

    def dialog(self, timeout=WAIT_SECONDS):
        """A message box of vorn's, once it is shown and has the focus."""
        window = self.desktop.wait_window(self.DIALOG_TITLE, self.process.pid, timeout)
        self.desktop.activate(window)
        return window

    def close_dialog(self, key="Return"):
        """Answers the message box that opens with a key, and waits until it has gone."""
        window = self.dialog()
        self.desktop.key(key)
        self.wait_closed(window)

    def wait_closed(self, window):
        wait_for(lambda: window not in self.desktop.find_windows(".", self.process.pid), "the window to close")
