// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window runs a test: in its own process unless the keeper is
// installed and the test protected, and never, in an exam of a lab that
// asks for protected tests only, a test students could read.

#include "window/kept_test.h"

#include <gtest/gtest.h>

#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace quiz::testing {
namespace {

namespace fs = std::filesystem;
const fs::path kSample = fs::path(QUIZ_EXAMPLES_DIR) / "geography.key";

struct Lab {
  const char* name;
  const char* settings;  // the lab's file; nullptr: none
  Variant variant;
  bool refused;
};

class LabSetting : public ::testing::TestWithParam<Lab> {};

TEST_P(LabSetting, AReadableTestRunsInTheWindowUnlessAnExamMustBeProtected) {
  const Lab& row = GetParam();
  TempFolder folder;
  const fs::path settings = folder / "training-exam.conf";
  if (row.settings != nullptr) folder.Write("training-exam.conf", row.settings);
  window::KeptTest kept(settings);
  RecordingView view;
  StringTable log{2, kEntryCapacity + 1};
  try {
    EXPECT_FALSE(kept.Load(kSample, row.variant, view, log));
    EXPECT_FALSE(row.refused);
  } catch (const std::runtime_error& refused) {
    EXPECT_TRUE(row.refused);
    EXPECT_NE(std::string(refused.what()).find("quiztool publish"), std::string::npos) << refused.what();
    EXPECT_NE(std::string(refused.what()).find("могут прочитать ученики"), std::string::npos) << refused.what();
  }
  EXPECT_FALSE(kept.Active());
  EXPECT_TRUE(view.log.empty());  // nothing shown: the window loads it itself, or not at all
}

INSTANTIATE_TEST_SUITE_P(
    Labs, LabSetting,
    ::testing::Values(Lab{"exam_protected_only", "[exam]\nprotected-only=true\n", Variant::Exam, true},
                      Lab{"training_in_such_a_lab", "[exam]\nprotected-only=true\n", Variant::Training, false},
                      Lab{"exam_any_test", "[exam]\nprotected-only=false\n", Variant::Exam, false},
                      Lab{"exam_no_lab_file", nullptr, Variant::Exam, false}),
    [](const ::testing::TestParamInfo<Lab>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quiz::testing
