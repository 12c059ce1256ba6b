// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/settings_files.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace quiz::files {
namespace {

namespace fs = std::filesystem;

// The absolute folders of a variable, or of `otherwise` when it is unset or empty.
std::vector<fs::path> XdgFolders(const char* variable, std::string_view otherwise) {
  const char* set = std::getenv(variable);
  const std::string value = set != nullptr && *set != '\0' ? set : std::string(otherwise);
  std::vector<fs::path> folders;
  for (std::size_t start = 0; start <= value.size();) {
    // The last piece has no colon after it, so npos is cut to the length; uncut, end + 1 would
    // wrap to 0 and the loop would start over without end.
    const std::size_t end = std::min(value.find(':', start), value.size());
    const fs::path folder = value.substr(start, end - start);
    // Drops empty and relative pieces: "/a::b:/c" leaves /a and /c.
    if (folder.is_absolute()) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

}  // namespace

std::vector<fs::path> SettingsFilePaths() {
  const char* home = std::getenv("HOME");
  const std::string ownConfig = std::string(home != nullptr ? home : "") + "/.config";
  std::vector<fs::path> folders = XdgFolders("XDG_CONFIG_HOME", ownConfig);
  if (folders.empty()) folders.emplace_back(ownConfig);
  // XdgFolders splits at colons, but the user has one folder, so just the first stays; the
  // fallback above ensures there is one, or resize would add an empty path.
  folders.resize(1);
  for (fs::path& system : XdgFolders("XDG_CONFIG_DIRS", "/etc/xdg")) folders.push_back(std::move(system));
  std::vector<fs::path> files;
  for (const fs::path& folder : folders) files.push_back(folder / kSettingsFolderName / kSettingsFileName);
  return files;
}

}  // namespace quiz::files
