// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one protocol between a student's window and the keeper, the small
// process that holds a protected test. The window is the keeper's adversary:
// it runs as the student, who may replace it with a program of their own, so
// every frame it sends is bounded before it is read and checked field by
// field before anything acts on it. It does not carry the engine's decisions
// the other way beyond what the window shows: each message from the keeper
// is one view operation of QuizView, a cell of the answer log, or the end of
// a command.
//
// A frame is the length of its body in four bytes, least significant first,
// then the body: one byte for the message's kind, then its fields in the
// order which, flag, number, colour, text, second, each present only where
// the kind's layout has it; a text is a four-byte length and its bytes. A
// body must be used up exactly. Both sides send Hello first, with the
// version; a frame of another version, of an unknown kind, with a field out
// of its range, too long or cut short is refused whole.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quiz_view.h"

namespace quiz::keeper {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::size_t kLengthBytes = 4;

// The longest body the window may send: a path, the typed numbers or a name.
inline constexpr std::size_t kMaxWindowBody = std::size_t{1} << 20;
// The longest body the keeper sends: a question area's text of a test at
// the loading limit (64 MiB, each lone line end made CR LF) and its fields.
inline constexpr std::size_t kMaxQuestionAreaText = std::size_t{64} << 20;
inline constexpr std::size_t kMaxKeeperBody = kMaxQuestionAreaText + 64;
// The longest path the window may name, as the kernel takes one.
inline constexpr std::size_t kMaxPath = 4096;
// The longest student's name the window may pass on.
inline constexpr std::size_t kMaxName = 1024;

// What the window sends.
enum class WindowKind : std::uint8_t {
  Hello = 1,    // number: the version; flag: 1 for exam, 0 for training
  Load = 2,     // text: the key file's path
  Numbers = 3,  // text: what Edit2 holds now, Windows-1251
  Choose = 4,   // which: 0 for no option chosen, 1-4 for Ra1-Ra4
  Press = 5,    // which: 3 for Button3 (start a run), 2 for Button2 (answer)
  Name = 6,     // text: the name the student typed for the next run, UTF-8
  Close = 7,    // the window is closing
};

// What the keeper sends.
enum class KeeperKind : std::uint8_t {
  Hello = 0x81,        // number: the version
  Visible = 0x82,      // which: Element; flag: shown
  Caption = 0x83,      // which: Label; text
  Colour = 0x84,       // colour: Label2's
  Text = 0x85,         // which: TextBox; text
  ClearOption = 0x86,  // which: Option
  ResetMemo = 0x87,    // Memo1's caret to its start
  Message = 0x88,      // text: a message box's
  Hint = 0x89,         // text
  Beep = 0x8A,         //
  LogColumns = 0x8B,   // number: the answer log's column count
  LogCell = 0x8C,      // which: row 0-1; number: column; text
  Done = 0x8D,         // which: the WindowKind answered; flag: 1 when it did what was asked
  Error = 0x8E,        // which: ErrorKind; text: the error box's text; second: the file it names
  Refused = 0x8F,      // which: Refusal
};

// Why the keeper refused a message of the window's. The window says it in
// Russian; a frame that cannot be read ends the conversation.
enum class Refusal : std::uint8_t {
  BadFrame = 1,      // too long, cut short, of an unknown kind or a field out of range
  WrongVersion = 2,  // a Hello of another version
  OutOfTurn = 3,     // a press or a load the keeper's state does not allow now
  SecondTest = 4,    // a keeper holds one test; a second load needs a keeper of its own
  NotProtected = 5,  // the test is not the group's alone: students could read it
  ExamOnly = 6,      // training on a test the teacher published for the exam only
  MaxRefusal = ExamOnly,
};

// One message of either side; the fields its kind's layout has not are
// left as they are and not sent.
struct Message {
  std::uint8_t kind = 0;
  std::uint8_t which = 0;
  std::uint8_t flag = 0;
  std::uint32_t number = 0;
  Colour colour;
  std::string text;
  std::string second;
  friend bool operator==(const Message&, const Message&) = default;
};

enum class Direction { ToKeeper, ToWindow };

// The frame of a message: its length, its kind and its kind's fields.
// The message must be one its direction may send with fields in range
// (a sender's fault otherwise: it throws std::logic_error).
std::string EncodeFrame(Direction direction, const Message& message);
// Appends the frame to `out`, for a sender that gathers a command's answer.
void AppendFrame(Direction direction, const Message& message, std::string& out);

// A body checked against its direction's layouts; nothing when it is not one.
std::optional<Message> DecodeBody(Direction direction, std::string_view body);

// The longest body that may come in from that direction.
std::size_t MaxBody(Direction direction);

// Taking frames one at a time from bytes that arrived.
enum class FrameStatus {
  Whole,    // a frame was taken: body is set, the bytes used are gone from the input
  Partial,  // more bytes are needed for the next frame
  TooLong,  // the length exceeds the bound: refused before any of the body is read
};
struct Frame {
  FrameStatus status = FrameStatus::Partial;
  std::string_view body;
};
Frame TakeFrame(std::string_view& input, std::size_t maxBody);

// The length a frame's first four bytes give.
std::uint32_t LengthOf(const unsigned char (&bytes)[kLengthBytes]);

}  // namespace quiz::keeper
