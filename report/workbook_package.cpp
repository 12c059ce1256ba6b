// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/workbook_package.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace quiz::report {
namespace {

// zlib takes at most this much at a call; a longer piece is given in turns.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

// What zlib deflates into at a call, copied out after: an output the size
// of its input would be most of it never written.
constexpr std::size_t kOutputAtOnce = 64 * 1024;

std::string ZipFailure(const char* what, zip_error_t* error) {
  if (zip_error_code_zip(error) == ZIP_ER_MEMORY) return std::string(what) + ": не хватило памяти";
  return std::string(what) + ": ошибка libzip: " + zip_error_strerror(error);
}

// An archive over bytes held in memory, closed or discarded with it.
struct OpenArchive {
  zip_source_t* buffer = nullptr;
  zip_t* archive = nullptr;
};

[[nodiscard]] bool Open(const void* bytes, std::size_t size, int flags, OpenArchive& open, std::string& failure) {
  zip_error_t error;
  zip_error_init(&error);
  open.buffer = zip_source_buffer_create(bytes, size, 0, &error);
  open.archive = open.buffer == nullptr ? nullptr : zip_open_from_source(open.buffer, flags, &error);
  if (open.archive == nullptr) {
    failure = ZipFailure("рабочую книгу не собрать", &error);
    if (open.buffer != nullptr) zip_source_free(open.buffer);
    open.buffer = nullptr;
  }
  zip_error_fini(&error);
  return open.archive != nullptr;
}

// A part already deflated, given to libzip as such: a source whose own
// statistics name the method, the sizes and the checksum is copied into
// the archive as it is, as libzip copies a part from another archive.
struct Deflated {
  const DeflatedText* text;
  time_t mtime;
  std::size_t at = 0;
  zip_error_t error{};
};

zip_int64_t StatOf(Deflated& part, void* data, zip_uint64_t length) {
  zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &part.error);
  if (stat == nullptr) return -1;
  zip_stat_init(stat);
  stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                ZIP_STAT_ENCRYPTION_METHOD;
  stat->size = part.text->size;
  stat->comp_size = part.text->bytes.size();
  stat->comp_method = ZIP_CM_DEFLATE;
  stat->crc = part.text->crc;
  stat->mtime = part.mtime;
  stat->encryption_method = ZIP_EM_NONE;
  return sizeof(zip_stat_t);
}

zip_int64_t DeflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  Deflated& part = *static_cast<Deflated*>(state);
  const std::string& bytes = part.text->bytes;
  switch (command) {
    case ZIP_SOURCE_OPEN:
      part.at = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t given = std::min<std::size_t>(length, bytes.size() - part.at);
      std::memcpy(data, bytes.data() + part.at, given);
      part.at += given;
      return static_cast<zip_int64_t>(given);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_STAT:
      return StatOf(part, data, length);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&part.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&part.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// Part `index` of `from` into `to` under its own name and time: copied as
// the library deflated it, or from `replaced` when it is named there.
[[nodiscard]] bool CopyPart(zip_t* from, zip_uint64_t index, zip_t* to,
                            const std::map<std::string, DeflatedText>& replaced, std::deque<Deflated>& sources) {
  zip_stat_t stat;
  if (zip_stat_index(from, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) return false;
  zip_source_t* source = nullptr;
  if (const auto found = replaced.find(stat.name); found != replaced.end()) {
    Deflated& part = sources.emplace_back(Deflated{&found->second, stat.mtime});
    source = zip_source_function(to, DeflatedSource, &part);
  } else {
    source = zip_source_zip(to, from, index, 0, 0, -1);
  }
  if (source == nullptr) return false;
  const zip_int64_t added = zip_file_add(to, stat.name, source, ZIP_FL_ENC_UTF_8);
  if (added < 0) {
    zip_source_free(source);
    return false;
  }
  return zip_file_set_mtime(to, static_cast<zip_uint64_t>(added), stat.mtime, 0) == 0;
}

}  // namespace

PieceDeflater::PieceDeflater() : window_(kOutputAtOnce) {
  // Raw deflate at zlib's default level, the one the library deflates with.
  ready_ = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

PieceDeflater::~PieceDeflater() {
  if (ready_) deflateEnd(&stream_);
}

bool PieceDeflater::Add(std::string_view text) { return Deflate(text, Z_NO_FLUSH); }

bool PieceDeflater::End(bool last) { return Deflate({}, last ? Z_FINISH : Z_SYNC_FLUSH); }

bool PieceDeflater::Deflate(std::string_view text, int flush) {
  if (!ready_) return false;
  out_.size += text.size();
  for (std::size_t given = 0;;) {
    const std::size_t now = std::min(text.size() - given, kMostAtOnce);
    // crc32 of no buffer at all is its starting value, not the sum so far.
    if (now > 0) {
      out_.crc = static_cast<std::uint32_t>(
          crc32(out_.crc, reinterpret_cast<const Bytef*>(text.data() + given), static_cast<uInt>(now)));
    }
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + given));
    stream_.avail_in = static_cast<uInt>(now);
    given += now;
    const int step = given < text.size() ? Z_NO_FLUSH : flush;
    do {
      stream_.next_out = window_.data();
      stream_.avail_out = static_cast<uInt>(window_.size());
      if (deflate(&stream_, step) == Z_STREAM_ERROR) return false;
      out_.bytes.append(reinterpret_cast<const char*>(window_.data()), window_.size() - stream_.avail_out);
    } while (stream_.avail_out == 0);
    if (given == text.size()) return true;
  }
}

DeflatedText JoinedPieces(std::vector<DeflatedText>& pieces) {
  DeflatedText joined;
  std::size_t bytes = 0;
  for (const DeflatedText& piece : pieces) bytes += piece.bytes.size();
  joined.bytes.reserve(bytes);
  for (DeflatedText& piece : pieces) {
    joined.bytes += piece.bytes;
    joined.crc = static_cast<std::uint32_t>(crc32_combine(joined.crc, piece.crc, static_cast<z_off_t>(piece.size)));
    joined.size += piece.size;
    piece = {};
  }
  return joined;
}

bool ReadParts(const std::string& package, const std::vector<std::string>& names,
               std::map<std::string, std::string>& texts, std::string& failure) {
  OpenArchive open;
  if (!Open(package.data(), package.size(), ZIP_RDONLY, open, failure)) return false;
  bool read = true;
  for (const std::string& name : names) {
    zip_stat_t stat;
    zip_file_t* file = nullptr;
    if (zip_stat(open.archive, name.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0) {
      file = zip_fopen(open.archive, name.c_str(), 0);
    }
    std::string& text = texts[name];
    text.resize(file == nullptr ? 0 : stat.size);
    read = file != nullptr && zip_fread(file, text.data(), text.size()) == static_cast<zip_int64_t>(text.size());
    if (file != nullptr) zip_fclose(file);
    if (!read) {
      failure = "рабочую книгу не собрать: в ней нет части " + name;
      break;
    }
  }
  zip_discard(open.archive);
  return read;
}

bool Repack(const std::string& library, const std::map<std::string, DeflatedText>& replaced, const std::string& made,
            std::string& failure) {
  OpenArchive from;
  if (!Open(library.data(), library.size(), ZIP_RDONLY, from, failure)) return false;
  int opened = 0;
  zip_t* to = zip_open(made.c_str(), ZIP_CREATE | ZIP_EXCL, &opened);
  if (to == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, opened);
    failure = ZipFailure("рабочую книгу не собрать", &error);
    zip_error_fini(&error);
    zip_discard(from.archive);
    return false;
  }
  std::deque<Deflated> sources;  // libzip holds their addresses until the archive is closed
  const zip_int64_t parts = zip_get_num_entries(from.archive, 0);
  bool copied = parts > 0;
  for (zip_int64_t i = 0; copied && i < parts; ++i) {
    copied = CopyPart(from.archive, static_cast<zip_uint64_t>(i), to, replaced, sources);
  }
  if (!copied || zip_close(to) != 0) {
    failure = ZipFailure("рабочую книгу не собрать", zip_get_error(to));
    zip_discard(to);
    copied = false;
  }
  zip_discard(from.archive);
  return copied;
}

}  // namespace quiz::report
