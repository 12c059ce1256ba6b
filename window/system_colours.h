// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop colours the window was designed against. This platform has no
// system colours of these names, so they are the classic desktop's values.

#include <QColor>

namespace quiz::window::SystemColours {

inline QColor ButtonFace() { return {240, 240, 240}; }
inline QColor WindowText() { return {0, 0, 0}; }
inline QColor Light3D() { return {227, 227, 227}; }
inline QColor ScrollBar() { return {200, 200, 200}; }
inline QColor Window() { return {255, 255, 255}; }
// Grid lines, dark enough to show on button face and scroll-bar grey alike.
inline QColor GridLine() { return {128, 128, 128}; }

}  // namespace quiz::window::SystemColours
