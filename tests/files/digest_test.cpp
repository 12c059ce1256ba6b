// SPDX-License-Identifier: GPL-3.0-or-later
// The one digest: SHA-256 as the standard gives it, pieces joined, and a
// library that fails is an error for every caller, never a name or an id
// made of nothing.

#include "files/digest.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/whole_file_writer.h"
#include "tests/files/broken_digest.h"
#include "tests/support/temp_folder.h"

namespace quiz::files {
namespace {

using quiz::testing::TempFolder;

TEST(Digest, GivesTheStandardsSha256OfThePiecesJoined) {
  struct Case {
    std::initializer_list<std::string_view> pieces;
    const char* hex;
  };
  const std::string million(1000000, 'a');
  const Case cases[] = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {{""}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {{"abc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{"a", "", "bc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"},
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {{million}, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> hex = Sha256Hex(c.pieces);
    ASSERT_TRUE(hex.has_value());
    EXPECT_EQ(*hex, c.hex);
    const std::optional<Sha256Digest> digest = Sha256(c.pieces);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(LowerHex(*digest), c.hex);
  }
}

TEST(Digest, WritesBytesAsLowerCaseHex) {
  const std::array<std::uint8_t, 5> bytes{0x00, 0x0f, 0xa0, 0xff, 0x5c};
  EXPECT_EQ(LowerHex(bytes), "000fa0ff5c");
  EXPECT_EQ(LowerHex({}), "");
}

// The library made to fail (tests/files/broken_digest.h). Every caller of
// the files layer sees the failure: no digest, a save refused with nothing
// written instead of one kept name for every file of the folder, the old
// file kept as it was, and a pair that cannot be vouched for.
TEST(Digest, AFailingLibraryIsAnErrorEveryCallerSees) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  const std::filesystem::path key = folder.Write("t.key", "old");
  const auto inTheFreshProcess = [&] {
    quiz::testing::BreakTheDigest(folder / "openssl.cnf");
    int wrong = 0;
    if (Sha256({"abc"}).has_value()) wrong |= 1;
    if (Sha256Hex({"abc"}).has_value()) wrong |= 2;
    const FileToWrite file{.target = key, .bytes = "new", .createErrorName = {}, .createFolder = false};
    try {
      WriteFilesWhole({&file, 1});
      wrong |= 4;
    } catch (const WriteFailed& failure) {
      if (failure.Errno() != ENOMEM) wrong |= 8;
    }
    if (TempFolder::ReadFile(key) != "old") wrong |= 16;
    if (!HasInterruptedSave(key)) wrong |= 32;
    std::_Exit(wrong);
  };
  EXPECT_EXIT(inTheFreshProcess(), ::testing::ExitedWithCode(0), "");
  // The same calls with the library working, in this process.
  ASSERT_TRUE(Sha256({"abc"}).has_value());
  EXPECT_FALSE(HasInterruptedSave(key));
}

}  // namespace
}  // namespace quiz::files
