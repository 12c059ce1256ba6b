// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/keeper_session.h"

#include "engine/quiz_error.h"
#include "engine/run.h"
#include "files/question_text_file.h"
#include "files/test_loading.h"
#include "journal/identity.h"

namespace quiz::keeper {
namespace {

// Takes one message body at a time, runs the engine on the keeper's own state and returns the
// frames that piled up in view_ meanwhile. An accepted Hello has to come first: it sets variant_
// and creates records_, which the later branches use without a test. Load then installs the test
// that Press needs. Load and Press end in a Done with a flag for whether they did what was asked,
// while Numbers, Choose and Name are silent when they succeed. Once finished_ is set, Handle
// answers nothing more.
static_assert(files::kQuestionTextCapacity <= kMaxQuestionAreaText,
              "a question area's text must fit in one frame to the window");

Message Of(KeeperKind kind, std::uint8_t which = 0, std::uint8_t flag = 0) {
  Message message;
  message.kind = static_cast<std::uint8_t>(kind);
  message.which = which;
  message.flag = flag;
  return message;
}

}  // namespace

KeeperSession::KeeperSession(KeeperPlaces places, TestReader reader)
    : places_(std::move(places)), reader_(std::move(reader)), state_(std::make_unique<QuizState>()) {}

// Frames already queued go out ahead of the refusal, and no Done follows it.
std::string KeeperSession::Refuse(Refusal why) {
  SendRefusal(why);
  finished_ = true;
  return view_.TakeOutgoing();
}

void KeeperSession::SendRefusal(Refusal why) { view_.Send(Of(KeeperKind::Refused, static_cast<std::uint8_t>(why))); }

void KeeperSession::SendDone(WindowKind answered, bool did) {
  view_.Send(Of(KeeperKind::Done, static_cast<std::uint8_t>(answered), did ? 1 : 0));
}

std::string KeeperSession::Handle(std::string_view body) {
  if (finished_) return {};
  const std::optional<Message> message = DecodeBody(Direction::ToKeeper, body);
  if (!message) return Refuse(Refusal::BadFrame);
  const auto kind = static_cast<WindowKind>(message->kind);
  // Guards both ends of the greeting: a Load sent first finds variant_ empty, and a second Hello
  // finds it set. Either one is refused and ends the session.
  if (kind == WindowKind::Hello || !variant_) {
    if (kind != WindowKind::Hello || variant_) return Refuse(Refusal::OutOfTurn);
    Hello(*message);
    return view_.TakeOutgoing();
  }
  try {
    switch (kind) {
      case WindowKind::Load:
        Load(*message);
        break;
      case WindowKind::Numbers:
        view_.TypeNumbers(message->text);
        break;
      case WindowKind::Choose:
        view_.Choose(message->which);
        break;
      case WindowKind::Press:
        Press(*message);
        break;
      case WindowKind::Name:
        records_->Named(message->text.empty() ? std::nullopt : std::optional(message->text));
        break;
      case WindowKind::Close:
      case WindowKind::Hello:
        // Closing waits for the last record to be written, so the Done is queued only after that.
        records_->Closing();
        finished_ = true;
        SendDone(WindowKind::Close, true);
        break;
    }
  } catch (const QuizError& error) {
    // View frames queued before the throw stay in front of this one. The Error goes before the
    // Done because the window throws it on reaching Done, and both texts are cut to their bounds.
    Message shown = Of(KeeperKind::Error, static_cast<std::uint8_t>(error.Kind()));
    shown.text = error.Text().substr(0, kMaxQuestionAreaText);
    shown.second = error.FileName().string().substr(0, kMaxPath);
    view_.Send(shown);
    SendDone(kind, false);
  }
  return view_.TakeOutgoing();
}

void KeeperSession::Hello(const Message& message) {
  // variant_ and records_ stay empty on this path, which is why WindowGone tests records_ first.
  if (message.number != kProtocolVersion) {
    SendRefusal(Refusal::WrongVersion);
    finished_ = true;
    return;
  }
  variant_ = message.flag == 1 ? Variant::Exam : Variant::Training;
  records_.emplace(places_, *variant_);
  Message hello = Of(KeeperKind::Hello);
  hello.number = kProtocolVersion;
  view_.Send(hello);
}

void KeeperSession::Load(const Message& message) {
  if (loaded_) {
    SendRefusal(Refusal::SecondTest);
    return SendDone(WindowKind::Load, false);
  }
  // A QuizError thrown from here is turned into frames by Handle, and loaded_ is still false, so
  // another Load may follow.
  ProtectedTest test = reader_(std::filesystem::path(message.text));
  if (!test.isProtected) {
    SendRefusal(Refusal::NotProtected);
    return SendDone(WindowKind::Load, false);
  }
  // The variant is the Hello's: a window that asks for an exam gets one,
  // and only training is the teacher's to allow.
  if (*variant_ == Variant::Training && !test.forTraining) {
    SendRefusal(Refusal::ExamOnly);
    return SendDone(WindowKind::Load, false);
  }
  // No id when the digest failed, as the window records a test it could not read back.
  const std::string testId = journal::TestIdOf(test.key.bytes, test.textBytes).value_or("");
  // The text bytes are moved away here, so the id has to be computed from them before this call.
  files::InstallTest(*state_, view_, test.key, std::move(test.textBytes));
  loaded_ = true;
  records_->Loaded(test.keyPath, testId);
  SendDone(WindowKind::Load, true);
}

void KeeperSession::Press(const Message& message) {
  // Only a run's own buttons: a press the window could not show is refused.
  const bool start = message.which == 3;
  // Any which other than 3 counts as an answer. With 2 sent before a run, Button2 is still hidden
  // in view_, so the window gets OutOfTurn and a Done with flag 0.
  if (!loaded_ || (!start && !view_.IsVisible(Element::Button2))) {
    SendRefusal(Refusal::OutOfTurn);
    return SendDone(WindowKind::Press, false);
  }
  if (start) return Start();
  Answer();
}

void KeeperSession::Start() {
  const bool started = StartRun(*state_, view_, *variant_);
  // The column count goes ahead of the cells, since the window's table stores no cell beyond its
  // count. It is sent even when no run started.
  Message columns = Of(KeeperKind::LogColumns);
  columns.number = static_cast<std::uint32_t>(state_->tb.ColumnCount());
  view_.Send(columns);
  SendLog(1, state_->tb.ColumnCount());
  records_->Started(*state_, started);
  SendDone(WindowKind::Press, started);
}

void KeeperSession::Answer() {
  // The press writes the log's entry after the one it stands on.
  const int answered = state_->Position + 1;
  const AnswerOutcome outcome = NextAnswer(*state_, view_, *variant_);
  if (outcome.answered) SendLog(answered, answered + 1);
  records_->Answered(outcome);
  SendDone(WindowKind::Press, outcome.answered);
}

void KeeperSession::SendLog(int fromColumn, int toColumn) {
  // The range is half open and column 0 is never sent. With Position 4, Answer asks for 5 to 6,
  // which sends both rows of column 5; if the table has only 5 columns, the end drops to 5 and
  // nothing is sent.
  toColumn = std::min(toColumn, state_->tb.ColumnCount());
  for (int column = std::max(fromColumn, 1); column < toColumn; ++column) {
    for (std::uint8_t row = 0; row < 2; ++row) {
      Message cell = Of(KeeperKind::LogCell, row);
      cell.number = static_cast<std::uint32_t>(column);
      cell.text = state_->tb.Cell(column, row).substr(0, ShortText::kMaxLength);
      view_.Send(cell);
    }
  }
}

// Also called after a Close or a refusal has already finished the session, not only when the
// window vanishes.
void KeeperSession::WindowGone() {
  if (records_) records_->Closing();
  finished_ = true;
}

}  // namespace quiz::keeper
