// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/zip_writer.h"

#include <zip.h>

namespace quiz::documents {
namespace {

// Every part gets the same time, so that the same parts make the same bytes.
constexpr time_t kPartTime = 1'767'225'600;  // 2026-01-01

// libzip's reason in Russian where a teacher can act on it.
std::string RefusalOf(zip_error_t* error) {
  std::string reason;
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY:
      reason = "не хватило памяти";
      break;
    case ZIP_ER_EXISTS:
      reason = "две части с одним именем";
      break;
    default:
      reason = std::string("ошибка libzip: ") + zip_error_strerror(error);
  }
  return "архив документа не собран: " + reason;
}

// The archive's bytes, read back from the buffer it was written to.
DocumentBytes BytesOf(zip_source_t* buffer) {
  DocumentBytes made;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(buffer, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(buffer) != 0) {
    made.refusal = RefusalOf(zip_source_error(buffer));
    return made;
  }
  made.bytes.resize(stat.size);
  const zip_int64_t read = zip_source_read(buffer, made.bytes.data(), made.bytes.size());
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
    made.refusal = RefusalOf(zip_source_error(buffer));
    made.bytes.clear();
  }
  zip_source_close(buffer);
  return made;
}

// Adds one part; false, with the archive's error set, when libzip refuses it.
bool Add(zip_t* archive, const ArchivePart& part) {
  zip_source_t* data = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
  if (data == nullptr) return false;
  const zip_int64_t index = zip_file_add(archive, part.name.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(data);
    return false;
  }
  const auto at = static_cast<zip_uint64_t>(index);
  return zip_set_file_compression(archive, at, part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0 &&
         zip_file_set_mtime(archive, at, kPartTime, 0) == 0;
}

}  // namespace

DocumentBytes ZipParts(const std::vector<ArchivePart>& parts) {
  // libzip writes no archive of nothing, and a document is never one.
  if (parts.empty()) return {{}, "архив документа не собран: в нём нет ни одной части"};
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer == nullptr ? nullptr : zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    DocumentBytes refused{{}, RefusalOf(&error)};
    zip_error_fini(&error);
    if (buffer != nullptr) zip_source_free(buffer);
    return refused;
  }
  zip_error_fini(&error);
  zip_source_keep(buffer);  // it holds the archive once the archive is closed
  bool added = true;
  for (const ArchivePart& part : parts) {
    if (!(added = Add(archive, part))) break;
  }
  DocumentBytes made;
  if (!added || zip_close(archive) != 0) {
    made.refusal = RefusalOf(zip_get_error(archive));
    zip_discard(archive);
  } else {
    made = BytesOf(buffer);
  }
  zip_source_free(buffer);
  return made;
}

}  // namespace quiz::documents
