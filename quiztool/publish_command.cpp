// SPDX-License-Identifier: GPL-3.0-or-later
// publish: a test copied into a class's folder so that only the keeper can
// read it; and what check says of who may read a test.

#include <sys/stat.h>

#include <sstream>

#include "authoring/publishing.h"
#include "files/printable_text.h"
#include "files/question_text_file.h"
#include "keeper/protected_test.h"
#include "quiztool/commands.h"

namespace quiz::tool {
namespace {

namespace fs = std::filesystem;

std::string Named(const fs::path& file) { return files::PrintableText(file.string()); }

int Refuse(std::ostream& err, const fs::path& file, const std::string& message) {
  err << Named(file) << ": " << message << '\n';
  return 1;
}

}  // namespace

int Publish(const fs::path& key, const fs::path& folder, bool forTraining, std::ostream& out, std::ostream& err) {
  // The test's own errors first: they are the teacher's to mend on any computer.
  std::ostringstream checked;  // its problems go to err; the verdict is publish's own
  if (Check(key, checked, err) != 0) return Refuse(err, key, "тест не опубликован: сначала исправьте ошибки");
  const std::optional<unsigned> group = keeper::LabGroup();
  if (!group) {
    return Refuse(err, folder, keeper::WhyNoLabGroup());
  }
  const authoring::Published published =
      authoring::PublishTest(key, folder, *group, QUIZ_KEEPER_GROUP, keeper::PublishedKeyMode(forTraining));
  if (published.failure) {
    Print({&*published.failure, 1}, err);
    return 1;
  }
  out << Named(published.key) << ": опубликован для группы " QUIZ_KEEPER_GROUP ", ученики его не прочитают; "
      << (forTraining ? "на нём можно и тренироваться\n" : "только для экзамена\n");
  return 0;
}

std::string WhoMayRead(const fs::path& key) {
  const std::optional<unsigned> group = keeper::LabGroup();
  const fs::path text = files::TextFileToRead(files::FolderOf(key), key);
  bool couldRead = !group;
  for (const fs::path& file : {key, text}) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !group ||
        keeper::StudentsCouldRead(status.st_gid, status.st_mode, *group)) {
      couldRead = true;
    }
  }
  return couldRead ? "ученики могут прочитать ключ теста (закрыть его от них: quiztool publish КЛЮЧ ПАПКА)"
                   : "ключ и текст читает только группа " QUIZ_KEEPER_GROUP ": ученики их не прочитают";
}

}  // namespace quiz::tool
