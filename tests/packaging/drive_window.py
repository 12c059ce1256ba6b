#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives a running quiz program through the accessibility bus, as a screen
reader would: types numbers into the number box, presses "Номера вопросов"
and prints the name of the heading label, then the question area's text with
its line ends escaped ("\\n", "\\u2028"), on one line.
Usage: drive_window.py PROGRAM NUMBERS"""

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


# A loaded machine may take long to start the program and to pass its
# changes over the bus: each wait is for a condition, bounded generously.
def wait_for(what, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"drive_window: timed out waiting for {what.__doc__}")


def application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def showing(app, role, test):
    for node in walk(app):
        states = node.get_state_set()
        if node.get_role_name() == role and states.contains(Atspi.StateType.SHOWING) and test(node):
            return node
    return None


def labelled(app, role, test):
    """The node of a role that passes the test, shown or not."""
    for node in walk(app):
        if node.get_role_name() == role and test(node):
            return node
    return None


def name_of(node):
    return None if node is None else node.get_name()


def text_of(node):
    return None if node is None else Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def main():
    program, numbers = sys.argv[1], sys.argv[2]
    app = wait_for(lambda: application(program))
    button = wait_for(lambda: showing(app, "push button", lambda n: n.get_name() == "Номера вопросов"))
    box = wait_for(lambda: showing(app, "text", lambda n: n.get_name().startswith("Номера вопросов")))
    # What the heading and the question area held before the range began:
    # their new contents reach the bus as changes, after they are shown.
    heading_before = name_of(labelled(app, "label", lambda n: n.get_description() == "Номер вопроса"))
    text_before = text_of(labelled(app, "text", lambda n: n.get_name() == "Текст вопроса"))
    Atspi.EditableText.set_text_contents(box, numbers)
    Atspi.Action.do_action(button, 0)

    def new_heading():
        """the heading of the range's first question"""
        node = showing(app, "label", lambda n: n.get_description() == "Номер вопроса")
        name = name_of(node)
        return name if name and name != heading_before else None

    def new_text():
        """the text of the range's first question"""
        node = showing(app, "text", lambda n: n.get_name() == "Текст вопроса")
        text = text_of(node)
        return text if text and text != text_before else None

    print(wait_for(new_heading))
    print(wait_for(new_text).encode("unicode_escape").decode("ascii"))


if __name__ == "__main__":
    main()
