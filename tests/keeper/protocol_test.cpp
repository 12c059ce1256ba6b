// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol between the window and the keeper: every kind goes through
// whole, and whatever is not one of its frames is refused before it acts.

#include "keeper/protocol.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quiz::keeper {
namespace {

// Builds a message field by field and checks nothing, so the tests can also make messages the
// encoder must refuse, such as a Choose of 5. The defaults let a row name just the fields its kind
// uses. There is no parameter for the colour; Coloured() sets that afterwards.
Message Make(std::uint8_t kind, std::uint8_t which = 0, std::uint8_t flag = 0, std::uint32_t number = 0,
             std::string text = {}, std::string second = {}) {
  Message message;
  message.kind = kind;
  message.which = which;
  message.flag = flag;
  message.number = number;
  message.text = std::move(text);
  message.second = std::move(second);
  return message;
}

// Message::kind is a plain byte shared by both directions, so each enum needs its own overload to
// turn a kind into that byte.
constexpr std::uint8_t K(WindowKind kind) { return static_cast<std::uint8_t>(kind); }
constexpr std::uint8_t K(KeeperKind kind) { return static_cast<std::uint8_t>(kind); }

struct RoundTrip {
  const char* name;
  Direction direction;
  Message message;
};

// Each row is encoded, framed, taken back off the input and decoded, and must equal the message it
// began as.
class ProtocolRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ProtocolRoundTrip, ComesBackAsSent) {
  const RoundTrip& row = GetParam();
  const std::string frame = EncodeFrame(row.direction, row.message);
  // TakeFrame moves this view forward past what it takes, while the string it looks into stays
  // whole.
  std::string_view input = frame;
  const Frame taken = TakeFrame(input, MaxBody(row.direction));
  ASSERT_EQ(taken.status, FrameStatus::Whole);
  // Nothing may be left over: stray bytes here would be read as the start of the next frame.
  EXPECT_TRUE(input.empty());
  const std::optional<Message> decoded = DecodeBody(row.direction, taken.body);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, row.message);
  // Each side takes only its own direction's kinds.
  const Direction other = row.direction == Direction::ToKeeper ? Direction::ToWindow : Direction::ToKeeper;
  // The same body must fail when read as the other side's. This holds only while no kind byte in
  // these rows is valid in both directions, so a new kind must not reuse a value from the other
  // enum.
  EXPECT_FALSE(DecodeBody(other, taken.body).has_value());
}

// The one row that needs a colour, which Make cannot set.
Message Coloured() {
  Message message = Make(K(KeeperKind::Colour));
  message.colour = kNavy;
  return message;
}

// The rows include the edges of the fields: empty numbers, a choice of 0 for none and the highest
// choice, 4. The text with a zero byte is built with an explicit length of 5, since otherwise it
// would end after "a". The log numbers 65,536 and 65,537 do not fit in 16 bits; a narrower field
// would bring them back as 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ProtocolRoundTrip,
    ::testing::Values(
        RoundTrip{"hello", Direction::ToKeeper, Make(K(WindowKind::Hello), 0, 1, kProtocolVersion)},
        RoundTrip{"load", Direction::ToKeeper, Make(K(WindowKind::Load), 0, 0, 0, "/srv/tests/geo.key")},
        RoundTrip{"numbers", Direction::ToKeeper, Make(K(WindowKind::Numbers), 0, 0, 0, "1-12")},
        RoundTrip{"no numbers", Direction::ToKeeper, Make(K(WindowKind::Numbers))},
        RoundTrip{"choose", Direction::ToKeeper, Make(K(WindowKind::Choose), 4)},
        RoundTrip{"choose none", Direction::ToKeeper, Make(K(WindowKind::Choose), 0)},
        RoundTrip{"press", Direction::ToKeeper, Make(K(WindowKind::Press), 2)},
        RoundTrip{"name", Direction::ToKeeper, Make(K(WindowKind::Name), 0, 0, 0, "Иванов Иван")},
        RoundTrip{"close", Direction::ToKeeper, Make(K(WindowKind::Close))},
        RoundTrip{"keeper hello", Direction::ToWindow, Make(K(KeeperKind::Hello), 0, 0, kProtocolVersion)},
        RoundTrip{"visible", Direction::ToWindow, Make(K(KeeperKind::Visible), 4, 1)},
        RoundTrip{"caption", Direction::ToWindow, Make(K(KeeperKind::Caption), 2, 0, 0, "\xCE\xF6\xE5\xED\xEA\xE0 5")},
        RoundTrip{"colour", Direction::ToWindow, Coloured()},
        RoundTrip{"text with zero bytes", Direction::ToWindow,
                  Make(K(KeeperKind::Text), 0, 0, 0, std::string("a\0b\r\n", 5))},
        RoundTrip{"clear option", Direction::ToWindow, Make(K(KeeperKind::ClearOption), 3)},
        RoundTrip{"reset memo", Direction::ToWindow, Make(K(KeeperKind::ResetMemo))},
        RoundTrip{"message", Direction::ToWindow, Make(K(KeeperKind::Message), 0, 0, 0, "x")},
        RoundTrip{"hint", Direction::ToWindow, Make(K(KeeperKind::Hint), 0, 0, 0, "y")},
        RoundTrip{"beep", Direction::ToWindow, Make(K(KeeperKind::Beep))},
        RoundTrip{"log columns", Direction::ToWindow, Make(K(KeeperKind::LogColumns), 0, 0, 65'537)},
        RoundTrip{"log cell", Direction::ToWindow, Make(K(KeeperKind::LogCell), 1, 0, 65'536, "\xE0")},
        RoundTrip{"done", Direction::ToWindow, Make(K(KeeperKind::Done), K(WindowKind::Press), 1)},
        RoundTrip{"error", Direction::ToWindow, Make(K(KeeperKind::Error), 5, 0, 0, "File not found", "/a/b.key")},
        RoundTrip{"refused", Direction::ToWindow,
                  Make(K(KeeperKind::Refused), static_cast<std::uint8_t>(Refusal::NotProtected))}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        // GoogleTest does not accept spaces in the name of a parameterised test, so "no numbers"
        // becomes "no_numbers".
        if (c == ' ') c = '_';
      }
      return name;
    });

// A body as the window might forge it, byte for byte.
struct Forged {
  const char* name;
  // The body alone, starting at its kind byte; the four length bytes of a frame are not part of
  // it.
  std::string body;
};

class ForgedBody : public ::testing::TestWithParam<Forged> {};

// Goes straight to DecodeBody without TakeFrame, so a refusal comes from the body's own rules and
// not from the frame's length.
TEST_P(ForgedBody, IsRefused) { EXPECT_FALSE(DecodeBody(Direction::ToKeeper, GetParam().body).has_value()); }

// Takes ints so that a row can mix values above 127 with characters, and keeps zero bytes, at
// which a plain string literal would be cut off.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (const int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// Numbers are little-endian and a text carries a four-byte length before it. In
// text_longer_than_the_body the length says 10 but two bytes follow. In path_beyond_the_kernel the
// length 0x1001 is 4097 and matches the bytes present, so the row is refused for the size of the
// path and not for a false length. Bytes left after the last field are refused as well, as in {4,
// 1, 0}.
INSTANTIATE_TEST_SUITE_P(
    Forgeries, ForgedBody,
    ::testing::Values(Forged{"empty", ""}, Forged{"unknown_kind", Bytes({0x42})},
                      Forged{"keeper_kind_from_window", Bytes({0x8D, 5, 1})},
                      Forged{"choice_outside_the_four", Bytes({4, 5})}, Forged{"choice_far_out", Bytes({4, 0xFF})},
                      Forged{"press_of_no_button", Bytes({5, 4})}, Forged{"press_of_load", Bytes({5, 5})},
                      Forged{"choice_cut_short", Bytes({4})}, Forged{"byte_after_the_fields", Bytes({4, 1, 0})},
                      Forged{"close_with_a_tail", Bytes({7, 0})},
                      Forged{"hello_variant_out_of_range", Bytes({1, 2, 1, 0, 0, 0})},
                      Forged{"hello_cut_short", Bytes({1, 1, 1, 0})},
                      Forged{"text_longer_than_the_body", Bytes({3, 10, 0, 0, 0, '1', ','})},
                      Forged{"text_length_4_GiB", Bytes({3, 0xFF, 0xFF, 0xFF, 0xFF, '1'})},
                      Forged{"empty_path", Bytes({2, 0, 0, 0, 0})},
                      Forged{"path_beyond_the_kernel", Bytes({2, 0x01, 0x10, 0, 0}) + std::string(4097, 'a')}),
    [](const ::testing::TestParamInfo<Forged>& info) { return std::string(info.param.name); });

// The first four bytes of a frame are its body's length. Here they claim 4,294,967,295 with a
// single byte behind them, and the answer must be TooLong: Partial would have the reader go on
// collecting bytes for a body that size.
TEST(Frames, ALengthOf4GiBIsRefusedBeforeItsBodyIsRead) {
  const std::string input = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 7});
  std::string_view rest = input;
  EXPECT_EQ(TakeFrame(rest, MaxBody(Direction::ToKeeper)).status, FrameStatus::TooLong);
  // The bound of each side: a body one byte over the window's is refused,
  // one at the bound waits for its bytes.
  const std::string over = Bytes({0x01, 0x00, 0x10, 0x00});
  std::string_view overRest = over;
  EXPECT_EQ(TakeFrame(overRest, MaxBody(Direction::ToKeeper)).status, FrameStatus::TooLong);
  const std::string at = Bytes({0x00, 0x00, 0x10, 0x00});
  std::string_view atRest = at;
  EXPECT_EQ(TakeFrame(atRest, MaxBody(Direction::ToKeeper)).status, FrameStatus::Partial);
}

TEST(Frames, ACutShortFrameWaitsAndTakesNothing) {
  const std::string frame = EncodeFrame(Direction::ToKeeper, Make(K(WindowKind::Numbers), 0, 0, 0, "1,2,3"));
  // The cuts start at 0 and so fall inside the length bytes as well as inside the body; the whole
  // frame is left out.
  for (std::size_t cut = 0; cut < frame.size(); ++cut) {
    std::string_view input(frame.data(), cut);
    EXPECT_EQ(TakeFrame(input, MaxBody(Direction::ToKeeper)).status, FrameStatus::Partial) << cut;
    // A partial frame must leave the view as it was, so that the reader can add the next bytes and
    // try again from the same start.
    EXPECT_EQ(input.size(), cut);
  }
}

// AppendFrame adds to the end of the buffer, and each TakeFrame must stop exactly at its own
// frame's end, or the second would begin at the wrong byte.
TEST(Frames, TwoFramesInOneReadAreTakenInTurn) {
  std::string bytes;
  AppendFrame(Direction::ToKeeper, Make(K(WindowKind::Choose), 2), bytes);
  AppendFrame(Direction::ToKeeper, Make(K(WindowKind::Press), 2), bytes);
  std::string_view input = bytes;
  const Frame first = TakeFrame(input, kMaxWindowBody);
  const std::optional<Message> choose = DecodeBody(Direction::ToKeeper, first.body);
  const Frame second = TakeFrame(input, kMaxWindowBody);
  const std::optional<Message> press = DecodeBody(Direction::ToKeeper, second.body);
  ASSERT_TRUE(choose && press);
  EXPECT_EQ(choose->which, 2);
  EXPECT_EQ(press->kind, K(WindowKind::Press));
  EXPECT_TRUE(input.empty());
}

// The encoder keeps the same ranges as the decoder and throws. The first case is a choice past 4,
// the second a window's kind sent in the keeper's direction with an otherwise valid choice, the
// third a log cell with a text of 256 bytes.
TEST(Frames, ASenderCannotBuildAMessageOutOfRange) {
  EXPECT_THROW(EncodeFrame(Direction::ToKeeper, Make(K(WindowKind::Choose), 5)), std::logic_error);
  EXPECT_THROW(EncodeFrame(Direction::ToWindow, Make(K(WindowKind::Choose), 1)), std::logic_error);
  EXPECT_THROW(EncodeFrame(Direction::ToWindow, Make(K(KeeperKind::LogCell), 0, 0, 1, std::string(256, 'x'))),
               std::logic_error);
}

}  // namespace
}  // namespace quiz::keeper
