// SPDX-License-Identifier: GPL-3.0-or-later
// The pair writer of the Windows build (files/whole_file_writer_windows.cpp)
// under Wine: a key and its text replaced together or neither, names of any
// Unicode, the refusals, a save cut short mended by the next, one writer at
// a time; and where the settings files are.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files/digest.h"
#include "files/settings_files.h"
#include "files/whole_file_writer.h"
#include "files/win32_system.h"
#include "tests/support/temp_folder.h"

namespace quiz::files {
namespace {

namespace fs = std::filesystem;
using Reason = WriteFailed::Reason;
using testing::TempFolder;
using StringPair = std::pair<std::string, std::string>;

const StringPair kOldPair{"old key", "old text"};
const char* const kSaveSteps[] = {"looked", "written", "kept", "renaming 0", "renamed 0", "renaming 1", "renamed 1"};

// A key and its text in one folder, names as given (UTF-8).
struct Pair {
  explicit Pair(std::u8string key = u8"t.key") : keyName(key), textName(fs::path(u8"obj") / (key + u8".otv")) {
    folder.Write(keyName, kOldPair.first);
    folder.Write(textName, kOldPair.second);
  }
  void Write(std::string_view key, std::string_view text, std::span<const fs::path> inputs = {}) const {
    const FileToWrite files[] = {
        {.target = folder / keyName, .bytes = key, .createErrorName = {}, .createFolder = false},
        {.target = folder / textName, .bytes = text, .createErrorName = {}, .createFolder = true},
    };
    WriteFilesWhole(files, inputs);
  }
  StringPair Read() const { return {folder.Read(keyName), folder.Read(textName)}; }
  // No temporary and nothing kept beside either target.
  void ExpectNothingLeft(const std::string& why) const {
    for (const fs::path& inFolder : {folder.Path(), folder / "obj"}) {
      for (const auto& entry : fs::directory_iterator(inFolder)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << why << ": " << entry.path();
      }
    }
  }
  TempFolder folder;
  fs::path keyName, textName;
};

// The reason of the refusal, or nothing when the save went through.
std::optional<Reason> ReasonOf(const std::function<void()>& save) {
  try {
    save();
  } catch (const WriteFailed& failure) {
    return failure.Why();
  }
  return std::nullopt;
}

TEST(WindowsPairWriter, WritesNamesOfAnyUnicodeAndLeavesNothingBeside) {
  for (const std::u8string name : {u8"t.key", u8"Контрольная №3.key", u8"測驗 ünïcödé 😀.key"}) {
    const Pair pair(name);
    pair.Write("new key", "new text");
    EXPECT_EQ(pair.Read(), StringPair("new key", "new text")) << pair.keyName;
    pair.ExpectNothingLeft(pair.keyName.string());
  }
}

// How a save stops at a step: it fails there with an errno, and cleans up;
// or it stops dead, as a killed program would (the hook throws what the
// writer never catches, so no step of its cleanup runs), and the next save
// mends what it left.
enum class Stop { Fails, CutShort };

// Stops the next save at the step, as `how` says.
void StopAt(std::string step, Stop how) {
  SetSaveStepHookForTesting([step, how](std::string_view now) -> int {
    if (now != step) return 0;
    if (how == Stop::CutShort) throw std::runtime_error("cut short");
    return EACCES;
  });
}

TEST(WindowsPairWriter, ASaveStoppedAtAnyStepLeavesOrGetsBackTheOldPair) {
  for (const Stop how : {Stop::Fails, Stop::CutShort}) {
    for (const std::string step : kSaveSteps) {
      const Pair pair;
      StopAt(step, how);
      if (how == Stop::Fails) {
        try {
          pair.Write("new key", "new text");
          ADD_FAILURE() << "saved despite " << step;
        } catch (const WriteFailed& failure) {
          EXPECT_EQ(failure.Target().filename(), step.ends_with('1') ? "t.key.otv" : "t.key") << step;
        }
      } else {
        EXPECT_THROW(pair.Write("new key", "new text"), std::runtime_error) << step;
        // Until the first target is replaced nothing is kept beside it.
        const bool replacedFirst = step.starts_with("renam") && step != "renaming 0";
        EXPECT_EQ(HasInterruptedSave(pair.folder / "t.key"), replacedFirst) << step;
        // The next save puts the old pair back before it fails at its first step.
        StopAt("looked", Stop::Fails);
        EXPECT_THROW(pair.Write("other", "other"), WriteFailed) << step;
      }
      SetSaveStepHookForTesting(nullptr);
      EXPECT_EQ(pair.Read(), kOldPair) << step;
      pair.ExpectNothingLeft(step);
    }
  }
}

TEST(WindowsPairWriter, AFirstSaveThatFailsLeavesNoFileAndNoFolder) {
  const TempFolder folder;
  const FileToWrite files[] = {
      {.target = folder / "n.key", .bytes = "k", .createErrorName = {}, .createFolder = false},
      {.target = folder / "made/deeper/n.key.otv", .bytes = "t", .createErrorName = {}, .createFolder = true},
  };
  SetSaveStepHookForTesting([](std::string_view now) { return now == "renamed 1" ? ENOSPC : 0; });
  EXPECT_THROW(WriteFilesWhole(files), WriteFailed);
  SetSaveStepHookForTesting(nullptr);
  EXPECT_FALSE(fs::exists(folder / "n.key"));
  EXPECT_FALSE(fs::exists(folder / "made"));
  WriteFilesWhole(files);
  EXPECT_EQ(folder.Read("made/deeper/n.key.otv"), "t");
}

struct Refusal {
  const char* what;
  std::function<void(const Pair&)> prepare;
  Reason reason;
};

TEST(WindowsPairWriter, RefusesBeforeWritingAnything) {
  const Refusal refusals[] = {
      {"the text's name is a folder",
       [](const Pair& pair) {
         fs::remove(pair.folder / pair.textName);
         fs::create_directory(pair.folder / pair.textName);
       },
       Reason::Folder},
      {"the key is read-only",
       [](const Pair& pair) {
         ASSERT_TRUE(::SetFileAttributesW((pair.folder / pair.keyName).c_str(), FILE_ATTRIBUTE_READONLY));
       },
       Reason::ReadOnly},
      {"the text's folder is a file",
       [](const Pair& pair) {
         fs::remove_all(pair.folder / "obj");
         pair.folder.Write("obj", "a file");
       },
       Reason::FolderIsFile},
  };
  for (const Refusal& refusal : refusals) {
    const Pair pair;
    refusal.prepare(pair);
    EXPECT_EQ(ReasonOf([&] { pair.Write("new key", "new text"); }), refusal.reason) << refusal.what;
    ::SetFileAttributesW((pair.folder / pair.keyName).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(pair.folder.Read(pair.keyName), kOldPair.first) << refusal.what;
  }
}

TEST(WindowsPairWriter, RefusesATargetThatIsAnInputOrTheOtherTargetInAnyCase) {
  const Pair pair;
  const fs::path input[] = {pair.folder / "T.KEY"};
  EXPECT_EQ(ReasonOf([&] { pair.Write("new key", "new text", input); }), Reason::SameAsInput);
  const FileToWrite twice[] = {
      {.target = pair.folder / "t.key", .bytes = "a", .createErrorName = {}, .createFolder = false},
      {.target = pair.folder / "T.Key", .bytes = "b", .createErrorName = {}, .createFolder = false},
  };
  EXPECT_EQ(ReasonOf([&] { WriteFilesWhole(twice); }), Reason::SameTarget);
  EXPECT_EQ(pair.Read(), kOldPair);
}

// The second save waits for the first, which holds the lock until the
// second has given up.
TEST(WindowsPairWriter, OneWriterAtATime) {
  const Pair pair;
  std::optional<Reason> second;
  const std::thread::id first = std::this_thread::get_id();
  SetSaveStepHookForTesting([&](std::string_view now) {
    if (now == "written" && std::this_thread::get_id() == first) {
      second = std::async(std::launch::async, [&] { return ReasonOf([&] { pair.Write("b", "b"); }); }).get();
    }
    return 0;
  });
  pair.Write("a", "a");
  SetSaveStepHookForTesting(nullptr);
  EXPECT_EQ(second, Reason::Busy);
  EXPECT_EQ(pair.Read(), StringPair("a", "a"));
  pair.Write("c", "c");
  EXPECT_EQ(pair.Read(), StringPair("c", "c"));
}

// Links (reparse points) are not tested here: Wine 8 makes a symbolic
// link as a link of Linux, which its own calls then show as the file it
// names, with no reparse point to see.

// BCrypt's SHA-256 against the standard's own examples, whole and in pieces.
TEST(WindowsDigest, KnownAnswersWholeAndInPieces) {
  EXPECT_EQ(Sha256Hex({""}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex({"abc"}), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256Hex({"a", "", "bc"}), Sha256Hex({"abc"}));
}

TEST(WindowsSystemPaths, LongAndSharedPathsGetThePrefixThatLiftsTheLimit) {
  EXPECT_EQ(win32::SystemPath(L"C:\\a\\..\\b/c.key"), L"\\\\?\\C:\\b\\c.key");
  EXPECT_EQ(win32::SystemPath(L"\\\\server\\share\\journal"), L"\\\\?\\UNC\\server\\share\\journal");
  EXPECT_EQ(win32::UserPath(L"\\\\?\\UNC\\server\\share\\journal"), fs::path(L"\\\\server\\share\\journal"));
  EXPECT_EQ(win32::UserPath(L"\\\\?\\C:\\b\\c.key"), fs::path(L"C:\\b\\c.key"));
}

TEST(WindowsSettingsFiles, TheUsersInAppDataThenTheComputersInProgramData) {
  ASSERT_EQ(::_wputenv_s(L"APPDATA", L"C:\\Users\\Ученик\\AppData\\Roaming"), 0);
  ASSERT_EQ(::_wputenv_s(L"PROGRAMDATA", L"C:\\ProgramData"), 0);
  const std::vector<fs::path> expected{L"C:\\Users\\Ученик\\AppData\\Roaming\\training-exam\\training-exam.conf",
                                       L"C:\\ProgramData\\training-exam\\training-exam.conf"};
  EXPECT_EQ(SettingsFilePaths(), expected);
  ASSERT_EQ(::_wputenv_s(L"APPDATA", L""), 0);
  ASSERT_EQ(::_wputenv_s(L"USERPROFILE", L"C:\\Users\\Ученик"), 0);
  EXPECT_EQ(SettingsFilePaths().front(),
            fs::path(L"C:\\Users\\Ученик\\AppData\\Roaming\\training-exam\\training-exam.conf"));
}

}  // namespace
}  // namespace quiz::files
