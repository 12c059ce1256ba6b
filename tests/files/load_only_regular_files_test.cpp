// SPDX-License-Identifier: GPL-3.0-or-later
// Loading only regular files, without ever blocking: a pipe, a device or a
// folder in a key's or a text's place is refused at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace quiz::files {
namespace {

using testing::ErrorText;
using testing::RecordingView;
using testing::TempFolder;

// Runs a load on a thread and waits at most a second; a load blocked on a
// pipe is freed by opening the pipe's other end, so that the test ends.
std::string LoadWithinASecond(const std::filesystem::path& fifo, const std::function<void()>& load) {
  auto loading = std::async(std::launch::async, [&load] { return ErrorText(load); });
  if (loading.wait_for(std::chrono::seconds(1)) == std::future_status::ready) return loading.get();
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  loading.wait();
  if (writer >= 0) ::close(writer);
  return "blocked";
}

TEST(LoadOnlyRegularFiles, APipeIsRefusedAtOnceAsKeyAndAsText) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "obj");
  ASSERT_EQ(::mkfifo((folder / "k").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((folder / "obj" / "k.otv").c_str(), 0644), 0);
  QuizState state;
  RecordingView view;
  EXPECT_EQ(LoadWithinASecond(folder / "k", [&] { LoadKey(state, folder / "k"); }), "File access denied");
  EXPECT_EQ(LoadWithinASecond(folder / "obj" / "k.otv", [&] { LoadText(state, view, folder.Path(), "k"); }),
            "Cannot open file obj/k.otv");
}

TEST(LoadOnlyRegularFiles, DevicesAndFoldersAreNoKeys) {
  QuizState state;
  for (const char* path : {"/dev/null", "/dev/zero", "/tmp"}) {
    EXPECT_EQ(ErrorText([&] { LoadKey(state, path); }), "File access denied") << path;
  }
  EXPECT_EQ(ErrorText([&] { SaveKey(state, "/dev/full", 1); }), "File access denied");
}

}  // namespace
}  // namespace quiz::files
