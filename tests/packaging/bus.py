# SPDX-License-Identifier: GPL-3.0-or-later
"""What the package check's scripts share to read a program over the
accessibility bus, as a screen reader does."""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402,F401  (the scripts take Atspi from here)


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


# A loaded machine may take long to start a program and to pass its changes
# over the bus: each wait is for a condition, bounded generously.
def wait_for(what, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = what()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit(f"{sys.argv[0]}: timed out waiting for {what.__doc__ or 'the program on the bus'}")


def application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None
