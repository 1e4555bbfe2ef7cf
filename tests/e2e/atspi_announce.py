#!/usr/bin/env python3
"""Presses Read AO over AT-SPI, as a screen reader user's keys would, and listens, as the reader
does, for what it speaks unprompted: a notification object coming up with the result's text,
while the focus stays where it was. Usage: atspi_announce.py PID"""

import sys
import time

import pyatspi
from gi.repository import GLib

from atspi_names import application


def find(node, test):
    if test(node):
        return node
    for child in node:
        if child is not None:
            found = find(child, test)
            if found is not None:
                return found
    return None


def focused(app):
    return find(app, lambda node: node.getState().contains(pyatspi.STATE_FOCUSED))


def main():
    app = application(int(sys.argv[1]))
    button = find(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "Read AO")
    result = find(app, lambda n: n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
                  and n.name == "Result")
    if button is None or result is None:
        sys.exit("FAIL: no Read AO button or no Result field on the bus")
    focus_before = focused(app)
    heard = []

    def on_showing(event):
        if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            heard.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    # The program learns of the listener over the bus, asynchronously: a moment before pressing.
    deadline = time.monotonic() + 2.0
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        context.iteration(False)
        time.sleep(0.01)
    button.queryAction().doAction(0)
    deadline = time.monotonic() + 10
    while not heard and time.monotonic() < deadline:
        context.iteration(False)
        time.sleep(0.01)
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")

    text = result.queryText().getText(0, -1)
    if not text.startswith("Read AO: "):
        sys.exit(f"FAIL: the result field reads {text!r} after Read AO")
    if heard != [text]:
        sys.exit(f"FAIL: after Read AO a reader heard {heard!r}, expected [{text!r}]")
    focus_after = focused(app)
    if focus_before is not None and focus_after != focus_before:
        sys.exit(f"FAIL: the focus moved from {focus_before.name!r} to "
                 f"{focus_after.name if focus_after else None!r}")
    print(f"atspi_announce: after Read AO a notification said {heard[0]!r}, focus stayed")


if __name__ == "__main__":
    main()
