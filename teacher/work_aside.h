// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Work that takes as long as the text is, done on a thread of its own
// while the window's events go on: making a test of a 256 MiB source takes
// seconds. The window repaints meanwhile, as under a dialog, but takes no
// key, click, drop or close until the work is done, so that the flow that
// asked for it goes on from where it was, with the text it gave the work.

#include <QObject>
#include <QWidget>
#include <functional>

namespace quiz::teacher {

// Runs `before` (when set) and `work` off the window's thread; returns
// once they are done.
void DoAside(QWidget& window, const std::function<void()>& work, const std::function<void()>& before);

}  // namespace quiz::teacher
