// The prompts port: message boxes and questions that the core shows the user,
// and the choice of a folder. The programs answer with modal boxes and
// dialogs; tests and headless drivers with ScriptedPrompts.
#pragma once

#include <cstddef>
#include <deque>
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

// A fake that records every prompt and answers from a script. Thread-safe.
class ScriptedPrompts : public IUserPrompts {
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

  // Answers for the next boxes, in order. An answer that is not one of the
  // box's buttons raises Exception when the box is shown (a wrong script).
  void QueueAnswer(TPromptResult answer);
  // Answers for the next folder dialogs: a folder, or nullopt for Cancel.
  void QueueFolder(std::optional<std::string> folder);
  // When the script is used up: this answer when it fits the box, else the
  // box's first button (Ok, Ok, Yes, Yes, Abort, Retry). Unset: the first button.
  void SetDefaultAnswer(std::optional<TPromptResult> answer);
  // Folder dialogs without a scripted answer are cancelled.

  std::vector<Record> Records() const;
  std::size_t Count() const;
  Record Last() const;  // raises Exception when nothing was shown
  void Clear();
  // Scripted answers not used yet.
  std::size_t UnusedAnswers() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
  std::deque<TPromptResult> answers_;
  std::deque<std::optional<std::string>> folders_;
  std::optional<TPromptResult> defaultAnswer_;
};

}  // namespace orb
