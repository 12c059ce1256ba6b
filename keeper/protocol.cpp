// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/protocol.h"

#include <array>
#include <limits>
#include <stdexcept>

#include "engine/quiz_error.h"
#include "engine/quiz_state.h"

namespace quiz::keeper {
namespace {

// A field's range; a field not in a layout has none.
struct Range {
  // While this is false the field is neither checked, written nor read, and the bounds mean
  // nothing.
  bool present = false;
  std::uint32_t least = 0;
  std::uint32_t most = 0;
};

constexpr Range Field(std::uint32_t least, std::uint32_t most) { return {true, least, most}; }
constexpr Range kNone{};

// Which fields a kind carries and their bounds (a text's bound is its length).
struct Layout {
  std::uint8_t kind;
  Direction direction;
  Range which, flag, number;
  // A colour is three bytes of any value, so its presence is all there is to state.
  bool colour;
  Range text, second;
};

constexpr std::uint8_t Kind(WindowKind kind) { return static_cast<std::uint8_t>(kind); }
constexpr std::uint8_t Kind(KeeperKind kind) { return static_cast<std::uint8_t>(kind); }

constexpr auto kToKeeper = Direction::ToKeeper;
constexpr auto kToWindow = Direction::ToWindow;
constexpr std::uint32_t kMaxNumber = std::numeric_limits<std::uint32_t>::max();
// A Numbers body is the kind byte, a four-byte length and the text. The longest is thus 1048560 +
// 5 = 1048565 bytes, within the 1048576 of kMaxWindowBody.
constexpr std::uint32_t kMaxTyped = kMaxWindowBody - 16;
constexpr std::uint32_t kMaxShown = kMaxQuestionAreaText;
// One more than kEntryCapacity, because LogCell's columns start at 1: they run to kLogColumns - 1,
// which is kEntryCapacity, and a cell in column 0 is refused.
constexpr std::uint32_t kLogColumns = kEntryCapacity + 1;
// Must stay the greatest ErrorKind: for a greater one AppendFrame would throw and DecodeBody would
// give nothing.
constexpr std::uint32_t kLastErrorKind = static_cast<std::uint32_t>(ErrorKind::InterruptedSave);

// AppendFrame and DecodeBody both go by these rows, so a bound changed here changes for sender and
// receiver together, and a kind without a row can be neither sent nor read. Keep the array's size
// equal to the rows: a spare element would be zero-filled and stand as a valid kind 0 to the
// keeper with no fields.
constexpr std::array<Layout, 22> kLayouts = {{
    {Kind(WindowKind::Hello), kToKeeper, kNone, Field(0, 1), Field(0, kMaxNumber), false, kNone, kNone},
    {Kind(WindowKind::Load), kToKeeper, kNone, kNone, kNone, false, Field(1, kMaxPath), kNone},
    {Kind(WindowKind::Numbers), kToKeeper, kNone, kNone, kNone, false, Field(0, kMaxTyped), kNone},
    {Kind(WindowKind::Choose), kToKeeper, Field(0, 4), kNone, kNone, false, kNone, kNone},
    {Kind(WindowKind::Press), kToKeeper, Field(2, 3), kNone, kNone, false, kNone, kNone},
    {Kind(WindowKind::Name), kToKeeper, kNone, kNone, kNone, false, Field(0, kMaxName), kNone},
    {Kind(WindowKind::Close), kToKeeper, kNone, kNone, kNone, false, kNone, kNone},
    {Kind(KeeperKind::Hello), kToWindow, kNone, kNone, Field(0, kMaxNumber), false, kNone, kNone},
    {Kind(KeeperKind::Visible), kToWindow, Field(0, 4), Field(0, 1), kNone, false, kNone, kNone},
    {Kind(KeeperKind::Caption), kToWindow, Field(0, 2), kNone, kNone, false, Field(0, kMaxShown), kNone},
    {Kind(KeeperKind::Colour), kToWindow, kNone, kNone, kNone, true, kNone, kNone},
    {Kind(KeeperKind::Text), kToWindow, Field(0, 2), kNone, kNone, false, Field(0, kMaxShown), kNone},
    {Kind(KeeperKind::ClearOption), kToWindow, Field(0, 3), kNone, kNone, false, kNone, kNone},
    {Kind(KeeperKind::ResetMemo), kToWindow, kNone, kNone, kNone, false, kNone, kNone},
    {Kind(KeeperKind::Message), kToWindow, kNone, kNone, kNone, false, Field(0, kMaxShown), kNone},
    {Kind(KeeperKind::Hint), kToWindow, kNone, kNone, kNone, false, Field(0, kMaxShown), kNone},
    {Kind(KeeperKind::Beep), kToWindow, kNone, kNone, kNone, false, kNone, kNone},
    {Kind(KeeperKind::LogColumns), kToWindow, kNone, kNone, Field(1, kLogColumns), false, kNone, kNone},
    {Kind(KeeperKind::LogCell), kToWindow, Field(0, 1), kNone, Field(1, kLogColumns - 1), false,
     Field(0, ShortText::kMaxLength), kNone},
    {Kind(KeeperKind::Done), kToWindow, Field(1, 7), Field(0, 1), kNone, false, kNone, kNone},
    {Kind(KeeperKind::Error), kToWindow, Field(0, kLastErrorKind), kNone, kNone, false, Field(0, kMaxShown),
     Field(0, kMaxPath)},
    {Kind(KeeperKind::Refused), kToWindow, Field(1, static_cast<std::uint32_t>(Refusal::MaxRefusal)), kNone, kNone,
     false, kNone, kNone},
}};

// The direction must match too, so a keeper's kind such as 0x81 coming from the window is as
// unknown as a number no one uses.
const Layout* LayoutOf(Direction direction, std::uint8_t kind) {
  for (const Layout& layout : kLayouts) {
    if (layout.kind == kind && layout.direction == direction) return &layout;
  }
  return nullptr;
}

// The value is taken in 64 bits so that a text's size is compared whole; cut to 32 bits, a size of
// 2^32 + 5 would pass as 5.
bool InRange(const Range& range, std::uint64_t value) { return value >= range.least && value <= range.most; }

// Shifts give the same byte order on any machine: 300, which is 0x12C, goes out as 2C 01 00 00.
void PutNumber(std::string& out, std::uint32_t value) {
  for (std::size_t i = 0; i < kLengthBytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The cast loses nothing because FieldsFit has already bounded the size; check a message before
// putting its texts.
void PutText(std::string& out, std::string_view text) {
  PutNumber(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// A field the layout lacks is passed over whatever it holds, so a value left in it does no harm
// and is not sent.
bool FieldsFit(const Layout& layout, const Message& message) {
  return (!layout.which.present || InRange(layout.which, message.which)) &&
         (!layout.flag.present || InRange(layout.flag, message.flag)) &&
         (!layout.number.present || InRange(layout.number, message.number)) &&
         (!layout.text.present || InRange(layout.text, message.text.size())) &&
         (!layout.second.present || InRange(layout.second, message.second.size()));
}

// Reads a body's fields in order, refusing any that runs past its end.
class BodyReader {
 public:
  // Holds a view, not a copy: the body's bytes must outlive the reader.
  explicit BodyReader(std::string_view body) : rest_(body) {}
  bool Byte(std::uint8_t& into) {
    if (rest_.empty()) return false;
    into = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return true;
  }
  bool Number(std::uint32_t& into) {
    if (rest_.size() < kLengthBytes) return false;
    unsigned char bytes[kLengthBytes];
    // Through unsigned char, because a plain char of 0x80 or more may be negative and would spread
    // its sign when widened.
    for (std::size_t i = 0; i < kLengthBytes; ++i) bytes[i] = static_cast<unsigned char>(rest_[i]);
    into = LengthOf(bytes);
    rest_.remove_prefix(kLengthBytes);
    return true;
  }
  // A text no longer than `most`, its length checked before it is taken.
  bool Text(const Range& range, std::string& into) {
    std::uint32_t length = 0;
    // The length is judged before any copy: 4294967295 with ten bytes left fails here and
    // allocates nothing. By then its four bytes are used up, so a reader that has failed must not
    // be read further.
    if (!Number(length) || !InRange(range, length) || rest_.size() < length) return false;
    into.assign(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return true;
  }
  bool Done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// The order here is the order AppendFrame writes in, and the two must change together. On false
// some fields may already be filled, so the message has to be dropped, as DecodeBody does.
bool ReadFields(const Layout& layout, BodyReader& reader, Message& message) {
  if (layout.which.present && !(reader.Byte(message.which) && InRange(layout.which, message.which))) return false;
  if (layout.flag.present && !(reader.Byte(message.flag) && InRange(layout.flag, message.flag))) return false;
  if (layout.number.present && !(reader.Number(message.number) && InRange(layout.number, message.number))) {
    return false;
  }
  if (layout.colour &&
      !(reader.Byte(message.colour.red) && reader.Byte(message.colour.green) && reader.Byte(message.colour.blue))) {
    return false;
  }
  if (layout.text.present && !reader.Text(layout.text, message.text)) return false;
  if (layout.second.present && !reader.Text(layout.second, message.second)) return false;
  // Bytes left over fail the whole body: a Close with one byte after its kind is refused.
  return reader.Done();
}

}  // namespace

std::uint32_t LengthOf(const unsigned char (&bytes)[kLengthBytes]) {
  std::uint32_t value = 0;
  // Widened before the shift, since a byte of 0x80 or more moved up by 24 would not fit the int it
  // is promoted to.
  for (std::size_t i = 0; i < kLengthBytes; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  return value;
}

std::size_t MaxBody(Direction direction) { return direction == Direction::ToKeeper ? kMaxWindowBody : kMaxKeeperBody; }

void AppendFrame(Direction direction, const Message& message, std::string& out) {
  const Layout* layout = LayoutOf(direction, message.kind);
  // Checked before `out` is touched, so a throw leaves the frames already gathered there as they
  // were.
  if (layout == nullptr || !FieldsFit(*layout, message)) throw std::logic_error("a message out of the protocol");
  // `out` may hold earlier frames, so the length is patched in at this offset and not at the
  // front.
  const std::size_t start = out.size();
  PutNumber(out, 0);  // the length, once known
  out.push_back(static_cast<char>(message.kind));
  if (layout->which.present) out.push_back(static_cast<char>(message.which));
  if (layout->flag.present) out.push_back(static_cast<char>(message.flag));
  if (layout->number.present) PutNumber(out, message.number);
  if (layout->colour) {
    for (const std::uint8_t part : {message.colour.red, message.colour.green, message.colour.blue}) {
      out.push_back(static_cast<char>(part));
    }
  }
  if (layout->text.present) PutText(out, message.text);
  if (layout->second.present) PutText(out, message.second);
  // Counts the kind and the fields but not the length's own four bytes: Choose with which 2 has a
  // body of two bytes, and the frame is 02 00 00 00 04 02.
  const auto length = static_cast<std::uint32_t>(out.size() - start - kLengthBytes);
  for (std::size_t i = 0; i < kLengthBytes; ++i) out[start + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
}

std::string EncodeFrame(Direction direction, const Message& message) {
  std::string out;
  AppendFrame(direction, message, out);
  return out;
}

std::optional<Message> DecodeBody(Direction direction, std::string_view body) {
  // An empty body has no kind, and front() below needs at least one byte.
  if (body.empty() || body.size() > MaxBody(direction)) return std::nullopt;
  Message message;
  message.kind = static_cast<std::uint8_t>(body.front());
  const Layout* layout = LayoutOf(direction, message.kind);
  if (layout == nullptr) return std::nullopt;
  BodyReader reader(body.substr(1));
  if (!ReadFields(*layout, reader, message)) return std::nullopt;
  return message;
}

// The body returned is a view into the caller's bytes, so use it before that buffer changes. Input
// moves on only when a whole frame is taken; after Partial or TooLong it is as it was.
Frame TakeFrame(std::string_view& input, std::size_t maxBody) {
  if (input.size() < kLengthBytes) return {};
  unsigned char bytes[kLengthBytes];
  for (std::size_t i = 0; i < kLengthBytes; ++i) bytes[i] = static_cast<unsigned char>(input[i]);
  const std::uint32_t length = LengthOf(bytes);
  // Judged before the wait for more bytes; otherwise a huge length would answer Partial again and
  // again while the caller went on gathering.
  if (length > maxBody) return {FrameStatus::TooLong, {}};
  // The first check keeps this subtraction from wrapping. With a length of 5 and 8 bytes in hand,
  // 4 < 5 asks for more.
  if (input.size() - kLengthBytes < length) return {};
  const Frame frame{FrameStatus::Whole, input.substr(kLengthBytes, length)};
  input.remove_prefix(kLengthBytes + length);
  return frame;
}

}  // namespace quiz::keeper
