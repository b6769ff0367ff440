"""What a screen reader finds in the real window, walked over AT-SPI: the program runs on a
private X server with an accessibility bus of its own (atspi_session), and a check of four
partners is started through the tree as a screen reader's user would start it.

    walk_window.py PROGRAM SCHEMA

PROGRAM is the built quorvane, SCHEMA the shipped Pellora.sql. The partners' pages come from a
loopback server of this script's own; one of them is held until the walk has seen the progress
bar move. Ends with 0 when every look holds, 1 naming those that do not, 77 (skipped) when no
accessibility bus or no pyatspi is to be had here.
"""

import http.server
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_session  # noqa: E402

FOUND = b"<html><body><p>Partner of Acme widgets and more</p></body></html>"
MISSING = b"<html><body><p>Nothing of ours is on this page at all</p></body></html>"
CEILING = 60  # seconds for anything to appear: a loaded machine takes a fraction of it


class Pages(http.server.BaseHTTPRequestHandler):
    """The partners' pages; /held answers once the walk lets it."""

    release = threading.Event()

    def do_GET(self):  # noqa: N802 (the name http.server calls)
        if self.path == "/held":
            Pages.release.wait(CEILING * 2)
        body = MISSING if self.path == "/missing" else FOUND
        if self.path == "/robots.txt":
            body = b"User-agent: *\nAllow: /\n"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def closed_port():
    """A loopback port nothing listens on: a connection to it is refused."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def make_table(folder, schema, port):
    table = sqlite3.connect(os.path.join(folder, "Pellora.db"))
    with open(schema, encoding="utf-8") as sql:
        table.executescript(sql.read())
    refused = closed_port()
    partners = [("a found", "localhost:%d/found" % port),
                ("b missing", "localhost:%d/missing" % port),
                ("c refused", "localhost:%d/refused" % refused),
                ("d held", "localhost:%d/held" % port)]
    table.executemany("INSERT INTO Pellora (Name, URL, ShortCheck) VALUES (?, ?, 'Acme widgets')",
                      partners)
    table.commit()
    table.close()


def wait_for(what, seconds=CEILING):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found:
            return found
        time.sleep(0.05)
    return None


class Walk:
    def __init__(self, pyatspi):
        self.pyatspi = pyatspi
        self.faults = []

    def expect(self, holds, what):
        print(("ok    " if holds else "FAULT ") + what)
        if not holds:
            self.faults.append(what)

    def application(self, pid):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application going away meanwhile
                continue
        return None

    def find_all(self, root, role=None, name=None):
        found = []

        def visit(node, depth):
            if node is None or depth > 40:
                return
            try:
                if (role is None or node.getRole() == role) and (name is None or node.name == name):
                    found.append(node)
                for i in range(node.childCount):
                    visit(node.getChildAtIndex(i), depth + 1)
            except Exception:
                return

        visit(root, 0)
        return found

    def find(self, root, role=None, name=None):
        nodes = self.find_all(root, role, name)
        return nodes[0] if nodes else None


def rows_of(walk, frame):
    lists = walk.find_all(frame, walk.pyatspi.ROLE_LIST)
    rows = {}
    for partners in lists:
        for i in range(partners.childCount):
            row = partners.getChildAtIndex(i)
            if row is not None and row.getRole() == walk.pyatspi.ROLE_LIST_ITEM:
                rows[row.name.split(",")[0]] = row
    return rows


def walk_window(session, program, schema):
    os.environ.update(session.env)
    try:
        import pyatspi  # noqa: PLC0415 (it connects to the bus named in the environment)
    except ImportError:
        print("skipped: pyatspi is not installed (package python3-pyatspi)")
        return atspi_session.SKIPPED

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    folder = tempfile.mkdtemp(prefix="qv-walk-")
    make_table(folder, schema, server.server_address[1])
    env = dict(session.env)
    env["QT_QPA_PLATFORM"] = "xcb"
    suppressions = os.path.join(os.path.dirname(__file__), "..", "..", "support", "lsan.supp")
    env["LSAN_OPTIONS"] = "suppressions=" + os.path.abspath(suppressions)
    window = subprocess.Popen([program], cwd=folder, env=env, stdout=subprocess.DEVNULL)
    walk = Walk(pyatspi)
    try:
        app = wait_for(lambda: walk.application(window.pid))
        if app is None:
            walk.expect(False, "the program is on the accessibility bus")
            return 1
        frame = wait_for(lambda: walk.find(app, pyatspi.ROLE_FRAME, "Quorvane 1.6"))
        walk.expect(frame is not None, "the main window is a frame in the tree, by its title")
        if frame is None:
            return 1

        # The navigator's buttons: each reachable, named, and its description names its key.
        keys = {"Insert record": "Ctrl+N", "Delete record": "Ctrl+Del", "Edit record": None,
                "Post edit": "Ctrl+S", "Cancel edit": None, "Refresh data": None}
        for name, key in keys.items():
            button = walk.find(frame, pyatspi.ROLE_PUSH_BUTTON, name)
            walk.expect(button is not None, "the navigator's button %r is in the tree" % name)
            if button is None:
                continue
            walk.expect(button.getState().contains(pyatspi.STATE_FOCUSABLE),
                        "%r can take the focus" % name)
            if key:
                walk.expect(key in (button.description or ""),
                            "%r says its key %s (it says %r)" % (name, key, button.description))

        # Check All, pressed as a screen reader's user presses it.
        check_all = walk.find(frame, pyatspi.ROLE_PUSH_BUTTON, "Check All")
        walk.expect(check_all is not None, "Check All is a button in the tree")
        if check_all is None:
            return 1
        action = check_all.queryAction()
        walk.expect(action.nActions > 0, "Check All has an action")
        action.doAction(0)

        # The progress bar is named and moves while the held page keeps the run going.
        bar = wait_for(lambda: walk.find(frame, pyatspi.ROLE_PROGRESS_BAR, "Partners checked"))
        walk.expect(bar is not None, "the progress bar is in the tree as 'Partners checked'")
        if bar is not None:
            value = bar.queryValue()
            moved = wait_for(lambda: value.currentValue >= 3)
            walk.expect(bool(moved), "the progress bar's value reached 3 of 4 while a page is held"
                        " (it reads %s of %s)" % (value.currentValue, value.maximumValue))
            walk.expect(value.maximumValue == 4, "the progress bar counts to 4 partners")
        Pages.release.set()
        done = wait_for(lambda: walk.find(frame, pyatspi.ROLE_LABEL, "Done"))
        walk.expect(done is not None, "the status says Done at the run's end")

        # The rows carry the verdict's reason: a refused connection is not a missing text.
        rows = wait_for(lambda: (lambda found: found if len(found) == 4 else None)(rows_of(walk, frame)))
        walk.expect(rows is not None, "the list's four rows are in the tree")
        if rows:
            refused = rows["c refused"].description or ""
            missing = rows["b missing"].description or ""
            print("      refused row: %r" % refused)
            print("      missing row: %r" % missing)
            walk.expect("refused" in refused.lower() or "connect" in refused.lower(),
                        "the refused partner's row says its connection was refused")
            walk.expect(refused != missing, "a refused connection sounds different from a "
                        "missing link")
            walk.expect("refused" not in missing.lower(),
                        "the missing partner's row says nothing of a refusal")
            walk.expect(rows["b missing"].name == "b missing, minimum text not found",
                        "the missing partner's row names its lights (%r)" % rows["b missing"].name)
    finally:
        Pages.release.set()
        window.terminate()
        try:
            window.wait(30)
        except subprocess.TimeoutExpired:
            window.kill()
            window.wait(10)
        server.shutdown()
    if walk.faults:
        print("%d look(s) failed" % len(walk.faults))
        return 1
    return 0


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with atspi_session.Session() as session:
            return walk_window(session, argv[0], argv[1])
    except atspi_session.Unavailable as why:
        print("skipped: no accessibility bus here: %s" % why)
        return atspi_session.SKIPPED


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
