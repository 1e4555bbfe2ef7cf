#!/usr/bin/env python3
"""Presses Read AO and Get WDT Config over AT-SPI, as a screen reader user's keys would, and
listens, as the reader does, for what it speaks unprompted: a notification object coming up with
the result's text, named by the field's label where the text alone says not what it is, while the
focus stays where it was. Usage: atspi_announce.py PID"""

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


# The button, the field its result goes to, what that field's text must start with, and what a
# reader must hear before the text.
PRESSES = [
    ("Read AO", "Result", "Read AO: ", ""),
    ("Get WDT Config", "WTDTimeout (0.1s)", "", "WTDTimeout (0.1s): "),
]


def press_and_listen(app, context, press):
    button_name, field_name, starts, heard_before = press
    button = find(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == button_name)
    field = find(app, lambda n: n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
                 and n.name == field_name)
    if button is None or field is None:
        sys.exit(f"FAIL: no {button_name} button or no {field_name} field on the bus")
    focus_before = focused(app)
    heard = []

    def on_showing(event):
        if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            heard.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    # The program learns of the listener over the bus, asynchronously: a moment before pressing.
    deadline = time.monotonic() + 2.0
    while time.monotonic() < deadline:
        context.iteration(False)
        time.sleep(0.01)
    button.queryAction().doAction(0)
    deadline = time.monotonic() + 10
    while not heard and time.monotonic() < deadline:
        context.iteration(False)
        time.sleep(0.01)
    pyatspi.Registry.deregisterEventListener(on_showing, "object:state-changed:showing")

    text = field.queryText().getText(0, -1)
    if not text.startswith(starts) or text == starts:
        sys.exit(f"FAIL: the {field_name} field reads {text!r} after {button_name}")
    if heard != [heard_before + text]:
        sys.exit(f"FAIL: after {button_name} a reader heard {heard!r}, "
                 f"expected [{heard_before + text!r}]")
    focus_after = focused(app)
    if focus_before is not None and focus_after != focus_before:
        sys.exit(f"FAIL: the focus moved from {focus_before.name!r} to "
                 f"{focus_after.name if focus_after else None!r}")
    print(f"atspi_announce: after {button_name} a notification said {heard[0]!r}, focus stayed")


def main():
    app = application(int(sys.argv[1]))
    context = GLib.MainContext.default()
    for press in PRESSES:
        press_and_listen(app, context, press)


if __name__ == "__main__":
    main()
