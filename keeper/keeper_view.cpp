// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/keeper_view.h"

#include "engine/windows1251.h"

namespace quiz::keeper {
namespace {

// Keeps the keeper's copy of captions, texts, visibility and selection, and queues a frame in
// outgoing_ for each operation the engine performs. Setters update the copy and queue the frame
// together, so what the engine reads back agrees with what the window is told. TakeOutgoing hands
// over the queue in the order of the calls.
std::size_t Index(auto value) { return static_cast<std::size_t>(value); }

}  // namespace

// The arrays are filled directly, not through the setters, so a new view has no frames waiting and
// the window is told nothing of these starting values.
KeeperView::KeeperView() {
  // As the window is built: only the feedback and grade labels show, the
  // heading waits with its designed caption, the boxes hold a blank.
  visible_[Index(Element::Label2)] = true;
  visible_[Index(Element::Label3)] = true;
  captions_[Index(Label::Label1)] = "Вопрос № 1"_cp1251;
  texts_[Index(TextBox::Memo1)] = "\r\n";
  texts_[Index(TextBox::Edit1)] = " ";
  texts_[Index(TextBox::Edit2)] = " ";
}

// Clearing first keeps at most one option selected. Option 3 sets index 2; 0 or a number above 4
// leaves none selected.
void KeeperView::Choose(int option) {
  selected_.fill(false);
  if (option >= 1 && option <= 4) selected_[Index(option - 1)] = true;
}

// The swap leaves outgoing_ empty, so no frame is handed over twice.
std::string KeeperView::TakeOutgoing() {
  std::string taken;
  taken.swap(outgoing_);
  return taken;
}

void KeeperView::SendKind(KeeperKind kind, std::uint8_t which, std::string_view text) {
  Message message;
  message.kind = static_cast<std::uint8_t>(kind);
  message.which = which;
  message.text = text;
  Send(message);
}

void KeeperView::SetVisible(Element element, bool visible) {
  visible_[Index(element)] = visible;
  Message message;
  message.kind = static_cast<std::uint8_t>(KeeperKind::Visible);
  message.which = static_cast<std::uint8_t>(element);
  message.flag = visible ? 1 : 0;
  Send(message);
}

void KeeperView::SetCaption(Label label, std::string_view caption) {
  captions_[Index(label)] = caption;
  SendKind(KeeperKind::Caption, static_cast<std::uint8_t>(label), caption);
}

std::string KeeperView::Caption(Label label) const { return captions_[Index(label)]; }

// The colour is only passed on; no copy is kept here.
void KeeperView::SetFeedbackColour(Colour colour) {
  Message message;
  message.kind = static_cast<std::uint8_t>(KeeperKind::Colour);
  message.colour = colour;
  Send(message);
}

void KeeperView::SetText(TextBox box, std::string_view text) {
  texts_[Index(box)] = text;
  SendKind(KeeperKind::Text, static_cast<std::uint8_t>(box), text);
}

std::string KeeperView::Text(TextBox box) const { return texts_[Index(box)]; }

bool KeeperView::IsSelected(Option option) const { return selected_[Index(option)]; }

// The copy is cleared along with the window's, or the next press would still find the old choice
// selected.
void KeeperView::ClearOption(Option option) {
  selected_[Index(option)] = false;
  SendKind(KeeperKind::ClearOption, static_cast<std::uint8_t>(option));
}

void KeeperView::ResetMemoSelection() { SendKind(KeeperKind::ResetMemo); }

void KeeperView::ShowMessage(std::string_view text) { SendKind(KeeperKind::Message, 0, text); }

void KeeperView::ShowHint(std::string_view text) { SendKind(KeeperKind::Hint, 0, text); }

void KeeperView::Beep() { SendKind(KeeperKind::Beep); }

}  // namespace quiz::keeper
