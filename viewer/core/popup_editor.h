// The popup value editor's behaviour: a text box with apply and cancel that a
// form places over one of its fields. The outcome goes to one handler that is
// forgotten after each use, so a second press never reaches an earlier
// caller. In numeric mode only typed digits and Backspace pass (pasted text is
// not filtered; callers check what they read).
#pragma once

#include <functional>
#include <string>

namespace orb {

class TTextEditorModel {
 public:
  bool Linear() const { return fLinear; }
  void SetLinear(bool v) { fLinear = v; }
  bool Numeric() const { return fNumeric; }
  void SetNumeric(bool v) { fNumeric = v; }
  bool Apply() const { return fApply; }
  bool Visible() const { return fVisible; }

  std::string Text;
  std::function<void()> OnApply;

  // Shows the editor with the field's current text.
  void Show(const std::string& text);
  void PressApply() { Finish(true); }
  void PressCancel() { Finish(false); }

  // Whether a typed character reaches the text.
  bool AcceptsKey(char32_t key) const { return !fNumeric || DigitsOnlyKey(key); }
  static bool DigitsOnlyKey(char32_t key) { return key == 8 || (key >= U'0' && key <= U'9'); }

 private:
  void Finish(bool apply);

  bool fLinear = false;
  bool fNumeric = false;
  bool fApply = false;
  bool fVisible = false;
};

}  // namespace orb
