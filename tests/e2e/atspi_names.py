#!/usr/bin/env python3
"""Reads the form's fields as a screen reader does, over AT-SPI, and checks their names and the
labels tied to them. Usage: atspi_names.py PID"""

import sys
import time

import pyatspi

# Name of each field, and the label on the form that is tied to it (None: no label).
EXPECTED = {
    "slot": "slot",
    "Total Channel": "Total Channel",
    "The channel which is written": "The channel\n which is written",
    "AO Value(float)": "AO Value(float)",
    "WTDTimeout (0.1s)": "WTDTimeout (0.1s)",
    "Result": None,
}
FIELD_ROLES = (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)


def application(pid):
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        time.sleep(0.1)
    sys.exit(f"FAIL: the program (pid {pid}) did not appear on the accessibility bus")


def fields(node):
    """The fields a screen reader stops at: edits and combo boxes, but not a combo box's own
    edit field, which speaks for its box."""
    if node.getRole() in FIELD_ROLES:
        yield node
        if node.getRole() == pyatspi.ROLE_COMBO_BOX:
            return
    for child in node:
        if child is not None:
            yield from fields(child)


def labels_of(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                yield relation.getTarget(i).name


def main():
    app = application(int(sys.argv[1]))
    found = {}
    for field in fields(app):
        name = field.name
        if name in found:
            sys.exit(f"FAIL: two fields are named {name!r}")
        labels = list(labels_of(field))
        found[name] = labels[0] if len(labels) == 1 else (None if not labels else labels)
        print(f"{field.getRoleName()}: {name!r}, labelled by {labels}")
    if found != EXPECTED:
        sys.exit(f"FAIL: the fields read {found}, expected {EXPECTED}")
    print("atspi_names: every field has its name and label")


if __name__ == "__main__":
    main()
