// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The view the engine works on inside the keeper. Every operation is sent
// to the window as a message; what the engine reads back of what it set
// itself (a caption, a text, whether Button2 shows) comes from this copy,
// and only what the student does (the numbers typed, the option chosen)
// from the window. The window's copy starts as the designed window does.

#include <array>
#include <string>
#include <string_view>

#include "engine/quiz_view.h"
#include "keeper/protocol.h"

namespace quiz::keeper {

class KeeperView : public QuizView {
 public:
  KeeperView();

  // What the student did, as the window reported it.
  void TypeNumbers(std::string_view text) { texts_[static_cast<std::size_t>(TextBox::Edit2)] = text; }
  // 0 for none, 1-4 for Ra1-Ra4.
  void Choose(int option);
  bool IsVisible(Element element) const { return visible_[static_cast<std::size_t>(element)]; }

  // The frames of the operations since the last call, for the window.
  std::string TakeOutgoing();
  // Adds a frame of the keeper's own (a log cell, the end of a command).
  void Send(const Message& message) { AppendFrame(Direction::ToWindow, message, outgoing_); }

  // QuizView
  void SetVisible(Element element, bool visible) override;
  void SetCaption(Label label, std::string_view caption) override;
  std::string Caption(Label label) const override;
  void SetFeedbackColour(Colour colour) override;
  void SetText(TextBox box, std::string_view text) override;
  std::string Text(TextBox box) const override;
  bool IsSelected(Option option) const override;
  void ClearOption(Option option) override;
  void ResetMemoSelection() override;
  void ShowMessage(std::string_view text) override;
  void ShowHint(std::string_view text) override;
  void Beep() override;

 private:
  void SendKind(KeeperKind kind, std::uint8_t which = 0, std::string_view text = {});

  std::array<bool, 5> visible_{};
  std::array<std::string, 3> captions_;
  std::array<std::string, 3> texts_;
  std::array<bool, 4> selected_{};
  std::string outgoing_;
};

}  // namespace quiz::keeper
