// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A view that remembers what the engine last set, as the window would show
// it, and logs every operation in order, messages and beeps among them.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/quiz_view.h"
#include "engine/windows1251.h"

namespace quiz::testing {

// Stands in for the window by keeping its state in public maps, arrays and counters that a test
// can inspect. Setters store the value and usually add a short entry to the log, while getters
// answer from the same stored state, so the engine reads back what it last set or the starting
// contents. Stored values show the final state; the log shows the order in which it was reached.
class RecordingView : public QuizView {
 public:
  void SetVisible(Element element, bool shown) override {
    visible[element] = shown;
    log.push_back(std::string(shown ? "show " : "hide ") + Name(element));
  }
  void SetCaption(Label label, std::string_view caption) override {
    captions[label] = std::string(caption);
    // The log holds the label's number counted from 1, not the caption itself; the text is found
    // in captions.
    log.push_back("caption " + std::to_string(static_cast<int>(label) + 1));
  }
  std::string Caption(Label label) const override { return Lookup(captions, label); }
  void SetFeedbackColour(Colour colour) override {
    feedbackColour = colour;
    log.push_back("colour");
  }
  void SetText(TextBox box, std::string_view text) override {
    texts[box] = std::string(text);
    log.push_back("text " + std::to_string(static_cast<int>(box)));
  }
  std::string Text(TextBox box) const override { return Lookup(texts, box); }
  bool IsSelected(Option option) const override { return selected[static_cast<std::size_t>(option)]; }
  void ClearOption(Option option) override { selected[static_cast<std::size_t>(option)] = false; }
  void ResetMemoSelection() override { log.push_back("memo selection"); }
  void ShowMessage(std::string_view text) override {
    messages.emplace_back(text);
    log.push_back("message");
  }
  void ShowHint(std::string_view text) override {
    hints.emplace_back(text);
    log.push_back("hint");
  }
  void Beep() override {
    ++beeps;
    log.push_back("beep");
  }

  // Selects one option, as a click on it would; -1 selects none.
  void Select(int option) {
    // Clearing first keeps at most one option selected: Select(2) leaves only index 2 true. Valid
    // indices are 0 to 3.
    selected.fill(false);
    if (option >= 0) selected[static_cast<std::size_t>(option)] = true;
  }
  bool IsVisible(Element element) const {
    const auto found = visible.find(element);
    // An element with no entry counts as hidden, which is how those not listed in the starting
    // state begin.
    return found != visible.end() && found->second;
  }

  // What the window shows at start.
  std::map<Element, bool> visible{{Element::Label2, true}, {Element::Label3, true}};
  std::map<Label, std::string> captions{{Label::Label1, std::string("Вопрос № 1"_cp1251)}};
  std::map<TextBox, std::string> texts{{TextBox::Memo1, "\r\n"}, {TextBox::Edit1, " "}, {TextBox::Edit2, " "}};
  std::array<bool, 4> selected{};
  Colour feedbackColour{};
  std::vector<std::string> messages;
  std::vector<std::string> hints;
  int beeps = 0;
  std::vector<std::string> log;

 private:
  template <typename Map, typename Key>
  static std::string Lookup(const Map& map, Key key) {
    // Uses find because operator[] would insert an entry and cannot be used on a const map; a
    // missing key reads as empty text.
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
  }
  static std::string Name(Element element) {
    // Indexed by the enumerator's value, so the order must match Element and a new element needs a
    // name here.
    static const char* const kNames[] = {"Label1", "Label2", "Label3", "Button2", "tb"};
    return kNames[static_cast<int>(element)];
  }
};

}  // namespace quiz::testing
