#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives a running quiz program through the accessibility bus, as a screen
reader would: types numbers into the number box, presses "Номера вопросов"
and prints the name of the heading label, then the question area's text with
its line ends escaped ("\\n", "\\u2028"), on one line.
Usage: drive_window.py PROGRAM NUMBERS"""

import sys

from bus import Atspi, application, wait_for, walk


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
