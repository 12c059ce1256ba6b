// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the engine may do to the window. The engine decides; the window only
// carries these operations out on its controls. Texts are Windows-1251 bytes,
// and a caption or text read back is the one last set.

#include <cstdint>
#include <string>
#include <string_view>

namespace quiz {

enum class Element { Label1, Label2, Label3, Button2, tb };
enum class Label { Label1, Label2, Label3 };
enum class TextBox { Memo1, Edit1, Edit2 };
enum class Option { Ra1, Ra2, Ra3, Ra4 };

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr Colour kNavy{0, 0, 128};
inline constexpr Colour kRed{255, 0, 0};

class QuizView {
 public:
  virtual ~QuizView() = default;

  virtual void SetVisible(Element element, bool visible) = 0;
  virtual void SetCaption(Label label, std::string_view caption) = 0;
  virtual std::string Caption(Label label) const = 0;
  // Only the feedback label Label2 changes colour.
  virtual void SetFeedbackColour(Colour colour) = 0;
  virtual void SetText(TextBox box, std::string_view text) = 0;
  virtual std::string Text(TextBox box) const = 0;
  virtual bool IsSelected(Option option) const = 0;
  virtual void ClearOption(Option option) = 0;
  // Puts the caret of Memo1 at its start with nothing selected.
  virtual void ResetMemoSelection() = 0;
  virtual void ShowMessage(std::string_view text) = 0;
  // Tells the student what to do next without a dialog, where a screen
  // reader hears it; the window takes the hint away once it is followed.
  virtual void ShowHint(std::string_view text) = 0;
  virtual void Beep() = 0;
};

}  // namespace quiz
