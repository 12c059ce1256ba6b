#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a running teacher window through the accessibility bus, as a
screen reader would: the number of rows of "Вопросы" and the first row's
cells, the number of rows of "Замечания", and the summary under them, a
line each.
Usage: read_teacher.py"""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


def wait_for(what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"read_teacher: timed out waiting for {what.__doc__}")


def application():
    """the teacher program on the bus"""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "teacher":
            return app
    return None


def named(app, role, name):
    for node in walk(app):
        if node.get_role_name() == role and node.get_name() == name:
            return node
    return None


def main():
    app = wait_for(application)

    def summary():
        """the summary of the check"""
        for node in walk(app):
            if node.get_role_name() == "label" and "ошиб" in node.get_name():
                return node.get_name()
        return None

    said = wait_for(summary)
    questions = wait_for(lambda: named(app, "table", "Вопросы"))
    remarks = wait_for(lambda: named(app, "table", "Замечания"))
    rows = Atspi.Table.get_n_rows(questions)
    columns = Atspi.Table.get_n_columns(questions)
    first = [Atspi.Table.get_accessible_at(questions, 0, c).get_name() for c in range(columns)] if rows else []
    print(rows)
    print("|".join(first))
    print(Atspi.Table.get_n_rows(remarks))
    print(said)


main()
