// The prompts port: message boxes and questions that the core shows the user,
// and the choice of a folder. The programs answer with modal boxes and
// dialogs; headless drivers with TUnattendedPrompts, tests with
// ScriptedPrompts (testing/scripted_prompts.h).
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orb {

enum class TPromptIcon { None, Information, Warning, Error, Question };
enum class TPromptButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
enum class TPromptResult { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// The buttons of a set in the order a box shows them; the first is the answer
// of a box nobody answers.
std::vector<TPromptResult> PromptButtonsOf(TPromptButtons buttons);

class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;

  // A modal box with a caption, a text, an icon and a set of buttons; the
  // button pressed (closing the box counts as Cancel where there is one, else
  // as the only or the last button). defaultButton is the 0-based button that
  // has the focus.
  virtual TPromptResult MessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                                   TPromptButtons buttons, int defaultButton = 0) = 0;
  // The folder dialog: true and the chosen folder when the user confirms.
  virtual bool SelectFolder(const std::string& title, const std::string& initialFolder, std::string& folder) = 0;

  // Shorthands.
  void ShowError(const std::string& caption, const std::string& text) {
    MessageBox(caption, text, TPromptIcon::Error, TPromptButtons::Ok);
  }
  void ShowInfo(const std::string& caption, const std::string& text) {
    MessageBox(caption, text, TPromptIcon::Information, TPromptButtons::Ok);
  }
  void ShowWarning(const std::string& caption, const std::string& text) {
    MessageBox(caption, text, TPromptIcon::Warning, TPromptButtons::Ok);
  }
  bool AskOkCancel(const std::string& caption, const std::string& text, TPromptIcon icon = TPromptIcon::Question) {
    return MessageBox(caption, text, icon, TPromptButtons::OkCancel) == TPromptResult::Ok;
  }
  bool AskYesNo(const std::string& caption, const std::string& text, TPromptIcon icon = TPromptIcon::Question) {
    return MessageBox(caption, text, icon, TPromptButtons::YesNo) == TPromptResult::Yes;
  }
};

// Prompts with nobody to answer them: every prompt is recorded, a box takes
// its first button (Ok, Ok, Yes, Yes, Abort, Retry), a folder dialog is
// cancelled. Thread-safe.
class TUnattendedPrompts : public IUserPrompts {
 public:
  struct Record {
    bool isFolder = false;
    std::string caption;  // the title for a folder dialog
    std::string text;     // the initial folder for a folder dialog
    TPromptIcon icon = TPromptIcon::None;
    TPromptButtons buttons = TPromptButtons::Ok;
    int defaultButton = 0;
  };

  TPromptResult MessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                           TPromptButtons buttons, int defaultButton = 0) override;
  bool SelectFolder(const std::string& title, const std::string& initialFolder, std::string& folder) override;

  std::vector<Record> Records() const;
  std::size_t Count() const;
  Record Last() const;  // raises Exception when nothing was shown
  void Clear();

 protected:
  // The answer to the box just recorded: its first button.
  virtual TPromptResult Answer(const Record& box) { return PromptButtonsOf(box.buttons).front(); }
  // The answer to the folder dialog just recorded: a folder, or nullopt for Cancel.
  virtual std::optional<std::string> FolderAnswer() { return std::nullopt; }

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace orb
