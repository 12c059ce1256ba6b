// SPDX-License-Identifier: GPL-3.0-or-later
// files/settings_files.h on Windows (settings_files.cpp is the XDG one): the
// user's settings in %APPDATA% (the roaming profile, as ~/.config is the
// user's), then the computer's in %PROGRAMDATA% (as /etc/xdg is the system's).
#include <cstdlib>

#include "files/settings_files.h"

namespace quiz::files {
namespace {

namespace fs = std::filesystem;

// The variable's folder, when it is set to an absolute one; else empty.
fs::path FolderOf(const wchar_t* variable) {
  const wchar_t* value = ::_wgetenv(variable);
  if (value == nullptr || *value == L'\0') return {};
  fs::path folder(value);
  return folder.is_absolute() ? folder : fs::path();
}

}  // namespace

std::vector<fs::path> SettingsFilePaths() {
  // The user's file comes first whatever is set, as on Linux: where
  // %APPDATA% is missing, the place Windows gives it in the profile.
  fs::path own = FolderOf(L"APPDATA");
  if (own.empty() && !FolderOf(L"USERPROFILE").empty()) own = FolderOf(L"USERPROFILE") / "AppData" / "Roaming";
  std::vector<fs::path> folders{own.empty() ? fs::path(".") : own};
  if (fs::path system = FolderOf(L"PROGRAMDATA"); !system.empty()) folders.push_back(std::move(system));
  std::vector<fs::path> files;
  for (const fs::path& folder : folders) files.push_back(folder / kSettingsFolderName / kSettingsFileName);
  return files;
}

}  // namespace quiz::files
