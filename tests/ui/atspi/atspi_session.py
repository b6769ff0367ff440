"""A private desktop session with an accessibility bus, for tests of what a screen reader gets:
a private X server (Xvfb, on a display it chooses itself), a session bus of its own
(dbus-daemon) and the AT-SPI bus on it (at-spi-bus-launcher, which starts the registry). Nothing
of the machine's own session is used or touched. Used by the walk of the window's tree and to
run the window tests that listen for accessibility events.

Run as a program, it runs a command inside such a session:
    atspi_session.py COMMAND [ARG...]
and ends with the command's status, or with 77 (the tests' "skipped") when no session can be
set up here, saying why.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
LAUNCHERS = ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher")


class Unavailable(Exception):
    """No session can be made here; the message says what is missing."""


def _read_line(stream, seconds):
    """One line from a child's pipe, within the time, or None."""
    deadline = time.monotonic() + seconds
    line = b""
    os.set_blocking(stream.fileno(), False)
    while time.monotonic() < deadline:
        try:
            chunk = os.read(stream.fileno(), 1)
        except BlockingIOError:
            time.sleep(0.02)
            continue
        if not chunk:
            return None
        if chunk == b"\n":
            return line.decode()
        line += chunk
    return None


class Session:
    """Xvfb, a session bus and the accessibility bus, torn down in reverse order."""

    def __init__(self):
        self.children = []
        self.runtime = tempfile.mkdtemp(prefix="qv-atspi-")
        self.env = dict(os.environ)

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *details):
        self.close()

    def _spawn(self, argv, **options):
        child = subprocess.Popen(argv, env=self.env, **options)
        self.children.append(child)
        return child

    def _start(self):
        for tool in ("Xvfb", "dbus-daemon"):
            if shutil.which(tool) is None:
                raise Unavailable(tool + " is not installed")
        launcher = next((path for path in LAUNCHERS if os.access(path, os.X_OK)), None)
        if launcher is None:
            raise Unavailable("at-spi-bus-launcher is not installed (package at-spi2-core)")
        os.chmod(self.runtime, 0o700)
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        for name in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORMTHEME"):
            self.env.pop(name, None)

        read_end, write_end = os.pipe()
        xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                            "1024x768x24", "-nolisten", "tcp"],
                           pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as displayfd:
            number = _read_line(displayfd, 30)
        if not number or xvfb.poll() is not None:
            raise Unavailable("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.strip()

        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nosyslog",
                           "--print-address=1"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL)
        address = _read_line(bus.stdout, 30)
        if not address:
            raise Unavailable("no session bus could be started")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address.strip()

        self._spawn([launcher, "--launch-immediately"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        if not self._wait_for_accessibility_bus(30):
            raise Unavailable("the accessibility bus did not come up")
        # Qt's bridge stays off unless a screen reader is said to run; this says it is.
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"
        self.env["GTK_MODULES"] = ""

    def _wait_for_accessibility_bus(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            asked = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
            if asked.returncode == 0 and b"string" in asked.stdout:
                return True
            time.sleep(0.1)
        return False

    def close(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(10)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait(10)
        self.children = []
        shutil.rmtree(self.runtime, ignore_errors=True)


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with Session() as session:
            env = dict(session.env)
            env["QT_QPA_PLATFORM"] = "xcb"
            return subprocess.run(argv, env=env, check=False).returncode
    except Unavailable as why:
        print("skipped: no accessibility bus here: %s" % why)
        return SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
