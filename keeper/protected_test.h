// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opening a protected test inside the keeper. The path comes from the
// window, that is from the student: it is walked part by part from the root
// as the pair writer walks a target (a link that another user may have
// planted is refused), each file is opened by the keeper itself in the
// folder it was found in, with no link followed at its last part, and only
// a regular file that belongs to the keeper's group and that no one else
// may read is taken. Nothing is ever opened by a name the window gave
// twice, so that the test read is the test checked.

#include <filesystem>
#include <optional>
#include <string>

#include "files/answer_key_file.h"

namespace quiz::keeper {

struct ProtectedTest {
  std::filesystem::path keyPath;  // where the key really stands, links followed
  files::KeyFileRecords key;
  std::string textBytes;     // the question text, as loading reads it
  bool isProtected = false;  // false: either file is one the student could read; nothing else is set
  bool forTraining = false;  // the teacher lets students practise on it (see AllowsTraining)
};

// Whether a published test is for practice too, or for the exam only: the
// key's group execute bit, which quiztool publish --training sets. A mode
// rather than a file beside the test, because only the key's owner (the
// teacher, never the student: the keeper takes no key of the student's)
// can change it, so there is nothing a student could plant, and it goes
// with the key wherever the teacher moves or saves it; the key's bytes stay
// as they are. Without it, training refuses the test: its verdicts would
// tell a student every answer of the exam.
constexpr unsigned kTrainingAllowedBit = 0010;
constexpr unsigned PublishedKeyMode(bool forTraining) { return forTraining ? 0650 : 0640; }
constexpr bool AllowsTraining(unsigned keyMode) { return (keyMode & kTrainingAllowedBit) != 0; }

// Reads a test's key and text, or throws the QuizError loading would
// (a missing file, a folder or pipe in a file's place, an interrupted save).
// Takes an absolute path only.
ProtectedTest ReadProtectedTest(const std::filesystem::path& keyPath);

// Whether a file so owned and with these modes is out of the student's
// reach and the keeper's to read: the keeper's group's, not the student's
// own (an owner may change the modes), and unreadable by others.
bool IsProtectedFile(unsigned ownerUser, unsigned ownerGroup, unsigned mode, unsigned student, unsigned keeperGroup);

// The lab's group, whose tests the keeper reads; nothing when the system
// has no such group (the package is not installed).
std::optional<unsigned> LabGroup();

// Why a test cannot be published here when LabGroup() gives nothing, in
// words for the teacher: the package to install, or a system with no keeper.
std::string WhyNoLabGroup();

// Whether students could read a file of a published test: it is not the
// lab group's, or others may read it.
bool StudentsCouldRead(unsigned ownerGroup, unsigned mode, unsigned labGroup);

}  // namespace quiz::keeper
