#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a running teacher window through the accessibility bus, as a
screen reader would: the number of rows of "Вопросы" and the first row's
cells, the number of rows of "Замечания", and the summary under them, a
line each.
Usage: read_teacher.py"""

from bus import Atspi, application, wait_for, walk


def named(app, role, name):
    for node in walk(app):
        if node.get_role_name() == role and node.get_name() == name:
            return node
    return None


def main():
    app = wait_for(lambda: application("teacher"))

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
