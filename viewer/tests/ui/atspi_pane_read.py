#!/usr/bin/env python3
"""Reads the real viewer's Server Log pane over the accessibility bus (AT-SPI), as a screen reader or an
automation tool would: its text once lines arrive from a loopback server, the selection after Find
(typed and pressed through the bus too), the caret, and the event for new text.
Run inside a private session bus and a virtual display (atspi_pane_test.sh). Usage: atspi_pane_read.py VIEWER"""
import os
import socket
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

BOUND = 60.0  # seconds for anything to happen


def fail(message):
    print(f"accessibility bus test: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        GLib.MainContext.default().iteration(False)
        try:
            found = probe()
        except GLib.Error:
            found = None
        if found:
            return found
        time.sleep(0.05)
    fail(f"no {what} within {BOUND:.0f} s")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.get_child_count()):
        yield from walk(node.get_child_at_index(i), depth + 1)


def find(app, name, roles):
    for node in walk(app):
        if node.get_name() == name and node.get_role() in roles:
            return node
    return None


def pane_text(pane):
    return Atspi.Text.get_text(pane, 0, Atspi.Text.get_character_count(pane))


def main():
    viewer = sys.argv[1]
    server = socket.create_server(("127.0.0.1", 0))
    port = server.getsockname()[1]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([viewer, f"127.0.0.1:{port}"], env=env, cwd=os.path.dirname(viewer))
    try:
        server.settimeout(BOUND)
        peer, _ = server.accept()
        sent = "".join(f"engine line {i:02}\n" for i in range(20)) + "nul \0 byte\nalpha beta gamma\n"
        peer.sendall(sent.encode())

        desktop = Atspi.get_desktop(0)
        app = wait_for("viewer on the bus", lambda: next(
            (desktop.get_child_at_index(i) for i in range(desktop.get_child_count())
             if desktop.get_child_at_index(i).get_process_id() == process.pid), None))
        text_roles = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.EDITBAR}
        pane = wait_for('"Server Log" pane', lambda: find(app, "Server Log", text_roles))
        wait_for("received lines in the pane", lambda: "alpha beta gamma" in pane_text(pane))
        shown = pane_text(pane)
        # The desktop's conventions: a line end is "\n", and a NUL (which D-Bus cannot carry) is U+FFFD.
        expected = sent.replace("\0", "\ufffd")
        if expected not in shown or "\r" in shown:
            fail(f"the pane's text does not hold what the server sent: {shown!r}")

        inserted = []
        listener = Atspi.EventListener.new(lambda event: inserted.append(event.any_data))
        listener.register("object:text-changed:insert")
        peer.sendall(b"one more line\n")
        wait_for("text-inserted event", lambda: any("one more line" in (data or "") for data in inserted))

        search = wait_for("search box", lambda: find(app, "Search for:", text_roles))
        Atspi.EditableText.set_text_contents(search, "beta")
        button = wait_for("Find button", lambda: find(app, "Find", {Atspi.Role.PUSH_BUTTON}))
        Atspi.Action.do_action(button, 0)
        selection = wait_for("selection after Find",
                             lambda: Atspi.Text.get_n_selections(pane) == 1 and Atspi.Text.get_selection(pane, 0))
        chosen = Atspi.Text.get_text(pane, selection.start_offset, selection.end_offset)
        if chosen != "beta" or selection.start_offset != shown.index("beta"):
            fail(f"the selection after Find is {chosen!r} at {selection.start_offset}")
        caret = Atspi.Text.get_caret_offset(pane)
        if caret != selection.end_offset:
            fail(f"the caret is at {caret}, not at the match's end {selection.end_offset}")
        line = Atspi.Text.get_text_at_offset(pane, selection.start_offset, Atspi.TextBoundaryType.LINE_START)
        if line.content != "alpha beta gamma\n":
            fail(f"the line at the match is {line.content!r}")
        print(f"accessibility bus test: read {len(shown)} characters, the selection, the caret and the line")
    finally:
        process.terminate()
        process.wait(timeout=BOUND)


main()
