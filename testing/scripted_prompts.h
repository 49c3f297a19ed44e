// The prompts of a test: every prompt recorded (TUnattendedPrompts), the
// answers from the test's script. Thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/prompts.h"

namespace orb {

class ScriptedPrompts : public TUnattendedPrompts {
 public:
  // Answers for the next boxes, in order. An answer that is not one of the
  // box's buttons raises Exception when the box is shown (a wrong script).
  void QueueAnswer(TPromptResult answer) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    answers_.push_back(answer);
  }
  // Answers for the next folder dialogs: a folder, or nullopt for Cancel.
  // Folder dialogs without a scripted answer are cancelled.
  void QueueFolder(std::optional<std::string> folder) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    folders_.push_back(std::move(folder));
  }
  // When the script is used up: this answer when it fits the box, else the
  // box's first button. Unset: the first button.
  void SetDefaultAnswer(std::optional<TPromptResult> answer) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    defaultAnswer_ = answer;
  }
  // Scripted answers not used yet.
  std::size_t UnusedAnswers() const {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    return answers_.size() + folders_.size();
  }

 protected:
  TPromptResult Answer(const Record& box) override {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    if (!answers_.empty()) {
      const TPromptResult r = answers_.front();
      answers_.pop_front();
      if (!Fits(box.buttons, r))
        throw Exception("The scripted answer does not fit the buttons of the box \"" + box.caption + "\"");
      return r;
    }
    if (defaultAnswer_ && Fits(box.buttons, *defaultAnswer_)) return *defaultAnswer_;
    return TUnattendedPrompts::Answer(box);
  }
  std::optional<std::string> FolderAnswer() override {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    if (folders_.empty()) return std::nullopt;
    std::optional<std::string> answer = std::move(folders_.front());
    folders_.pop_front();
    return answer;
  }

 private:
  // True when the result is one of the buttons of the set.
  static bool Fits(TPromptButtons buttons, TPromptResult r) {
    const std::vector<TPromptResult> all = PromptButtonsOf(buttons);
    return std::find(all.begin(), all.end(), r) != all.end();
  }

  mutable std::mutex scriptMutex_;
  std::deque<TPromptResult> answers_;
  std::deque<std::optional<std::string>> folders_;
  std::optional<TPromptResult> defaultAnswer_;
};

}  // namespace orb
