// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the two programs set differently in their window. The programs fill
// this in; the window needs nothing else from them. Free of Qt, so that the
// programs' entry points include no toolkit header.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"

namespace quiz::window {

struct ScreenPoint {
  int left = 0;
  int top = 0;
};

struct FormSettings {
  Variant variant = Variant::Training;
  // Where the window's frame opens, designed for a screen of 1024 rows.
  ScreenPoint position;
  // The colour of the window font that buttons, options, boxes and grids
  // use; none means the desktop's window-text colour.
  std::optional<Colour> windowFontColour;
  // The starting colour of the feedback label; none means window text.
  std::optional<Colour> feedbackColour;
};

// Where and how the results journal is kept; the programs fill this in
// from the command line and the settings file.
struct JournalSettings {
  std::optional<std::filesystem::path> sharedFolder;  // none: this computer's own folder
  bool askName = false;
  std::string version;
};

}  // namespace quiz::window
