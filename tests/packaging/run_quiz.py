#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives a whole run of a running quiz program through the accessibility
bus, as a screen reader's user would: types the numbers, presses "Номера
вопросов", then for each question chooses the letter given and presses
"След. вопрос", waiting each time for the next heading. Prints the feedback
label's and the grade label's names at the end, a line each.
With --stop-after N it answers N questions only and prints nothing; with
--kill-keeper-after N it then kills the keeper, answers once more by the
keys (2 and Enter) and prints what the window says.
Usage: run_quiz.py PROGRAM NUMBERS LETTERS [--stop-after N | --kill-keeper-after N]"""

import os
import pathlib
import signal
import subprocess
import sys

from bus import Atspi, application, wait_for, walk


def showing(app, role, test):
    for node in walk(app):
        if node.get_role_name() == role and node.get_state_set().contains(Atspi.StateType.SHOWING) and test(node):
            return node
    return None


def labelled(app, description):
    for node in walk(app):
        if node.get_role_name() == "label" and node.get_description() == description:
            return node
    return None


def kill_keeper():
    """kills this user's keepers, as a student could"""
    for process in pathlib.Path("/proc").iterdir():
        try:
            if process.name.isdigit() and (process / "cmdline").read_bytes().startswith(b"training-exam-keeper"):
                os.kill(int(process.name), signal.SIGKILL)
        except OSError:
            pass


def said_after_losing_the_keeper(app):
    """the text of the box the window shows once its keeper is gone"""
    for node in walk(app):
        name = node.get_name() or ""
        if "Связь с программой" in name:
            return name
    return None


def main():
    program, numbers, letters = sys.argv[1], sys.argv[2], sys.argv[3]
    mode = sys.argv[4] if len(sys.argv) > 5 else None
    stop_after = int(sys.argv[5]) if mode in ("--stop-after", "--kill-keeper-after") else None
    app = wait_for(lambda: application(program))
    start = wait_for(lambda: showing(app, "push button", lambda n: n.get_name() == "Номера вопросов"))
    box = wait_for(lambda: showing(app, "text", lambda n: n.get_name().startswith("Номера вопросов")))
    Atspi.EditableText.set_text_contents(box, numbers)
    Atspi.Action.do_action(start, 0)
    for index, letter in enumerate(letters):
        heading = wait_for(lambda: showing(app, "label", lambda n: n.get_description() == "Номер вопроса"))
        shown = heading.get_name()
        option = wait_for(lambda: showing(app, "radio button", lambda n: n.get_name() == "Ответ " + letter))
        Atspi.Action.do_action(option, 0)
        wait_for(lambda: option if option.get_state_set().contains(Atspi.StateType.CHECKED) else None)
        Atspi.Action.do_action(wait_for(lambda: showing(app, "push button", lambda n: n.get_name() == "След. вопрос")), 0)
        if stop_after is not None and index + 1 == stop_after:
            # Answered once the options are cleared for the next question.
            wait_for(lambda: None if option.get_state_set().contains(Atspi.StateType.CHECKED) else option)
            if mode == "--kill-keeper-after":
                kill_keeper()
                subprocess.run(["xdotool", "key", "2", "Return"], check=True)
                print(wait_for(lambda: said_after_losing_the_keeper(application(program))))
            return
        if index + 1 < len(letters):
            def next_heading():
                """the next question's heading"""
                node = showing(app, "label", lambda n: n.get_description() == "Номер вопроса")
                return node if node is not None and node.get_name() != shown else None

            wait_for(next_heading)

    def ended():
        """the end of the run: "След. вопрос" hidden"""
        button = showing(app, "push button", lambda n: n.get_name() == "След. вопрос")
        return True if button is None else None

    wait_for(ended)
    print(labelled(app, "Результат ответа").get_name())
    print(labelled(app, "Оценка").get_name())


if __name__ == "__main__":
    main()
