"""The words of the box the real window shows when its clock reads a day earlier than the
table's last check, as a screen reader reads them over AT-SPI (the X server alone gives only the
box's title). The last check is made by quorvane-cli at the clock as it is; the window runs
under libfaketime a day behind, in a private session with an accessibility bus (atspi_session).

    clock_earlier_box.py PROGRAM TOOL SCHEMA

Ends with 0 when the box says so, 1 when not, 77 (skipped) where no accessibility bus, pyatspi
or libfaketime is to be had here.
"""

import glob
import http.server
import os
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_session  # noqa: E402
import walk_window  # noqa: E402


def fake_time_library():
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    return found[0] if found else None


def check(session, program, tool, schema):
    os.environ.update(session.env)
    try:
        import pyatspi  # noqa: PLC0415 (it connects to the bus named in the environment)
    except ImportError:
        print("skipped: pyatspi is not installed (package python3-pyatspi)")
        return atspi_session.SKIPPED
    library = fake_time_library()
    if library is None:
        print("skipped: libfaketime is not installed (package faketime)")
        return atspi_session.SKIPPED

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), walk_window.Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    walk_window.Pages.release.set()
    folder = tempfile.mkdtemp(prefix="qv-clock-")
    walk_window.make_table(folder, schema, server.server_address[1])
    env = dict(session.env)
    suppressions = os.path.join(os.path.dirname(__file__), "..", "..", "support", "lsan.supp")
    env["LSAN_OPTIONS"] = "suppressions=" + os.path.abspath(suppressions)
    subprocess.run([tool, "check"], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False, timeout=120)

    env["QT_QPA_PLATFORM"] = "xcb"
    env["LD_PRELOAD"] = library
    env["FAKETIME"] = "-1d"
    env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
    # libfaketime comes first in the process: the sanitizer's runtime must not insist on it.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    window = subprocess.Popen([program], cwd=folder, env=env, stdout=subprocess.DEVNULL)
    walk = walk_window.Walk(pyatspi)
    try:
        app = walk_window.wait_for(lambda: walk.application(window.pid))
        walk.expect(app is not None, "the program is on the accessibility bus")
        if app is None:
            return 1
        frame = walk_window.wait_for(lambda: walk.find(app, pyatspi.ROLE_FRAME, "Quorvane 1.6"))
        check_all = frame and walk.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Check All")
        walk.expect(bool(check_all), "Check All is in the tree")
        if not check_all:
            return 1
        check_all.queryAction().doAction(0)

        def said():
            for box in walk.find_all(app, pyatspi.ROLE_ALERT, "Quorvane"):
                for label in walk.find_all(box, pyatspi.ROLE_LABEL):
                    if "the clock reads" in (label.name or ""):
                        return label.name
            return None

        words = walk_window.wait_for(said)
        print("      the box says: %r" % words)
        walk.expect(bool(words), "a box says the clock reads earlier than the last check")
        if words:
            walk.expect("earlier than the last check of this table at" in words,
                        "the box names the last check's time")
            walk.expect("dates found are not set back" in words,
                        "the box says no date found goes back")
    finally:
        window.kill()
        window.wait(30)
        server.shutdown()
    return 1 if walk.faults else 0


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with atspi_session.Session() as session:
            return check(session, *argv)
    except atspi_session.Unavailable as why:
        print("skipped: no accessibility bus here: %s" % why)
        return atspi_session.SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
