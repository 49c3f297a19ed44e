#include "platform/prompts.h"

#include "platform/exception.h"

namespace orb {

bool PromptResultFits(TPromptButtons buttons, TPromptResult r) {
  using R = TPromptResult;
  switch (buttons) {
    case TPromptButtons::Ok:
      return r == R::Ok;
    case TPromptButtons::OkCancel:
      return r == R::Ok || r == R::Cancel;
    case TPromptButtons::YesNo:
      return r == R::Yes || r == R::No;
    case TPromptButtons::YesNoCancel:
      return r == R::Yes || r == R::No || r == R::Cancel;
    case TPromptButtons::AbortRetryIgnore:
      return r == R::Abort || r == R::Retry || r == R::Ignore;
    case TPromptButtons::RetryCancel:
      return r == R::Retry || r == R::Cancel;
  }
  return false;
}

namespace {
TPromptResult FirstButton(TPromptButtons buttons) {
  switch (buttons) {
    case TPromptButtons::Ok:
    case TPromptButtons::OkCancel:
      return TPromptResult::Ok;
    case TPromptButtons::YesNo:
    case TPromptButtons::YesNoCancel:
      return TPromptResult::Yes;
    case TPromptButtons::AbortRetryIgnore:
      return TPromptResult::Abort;
    case TPromptButtons::RetryCancel:
      return TPromptResult::Retry;
  }
  return TPromptResult::Ok;
}
}  // namespace

TPromptResult ScriptedPrompts::MessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                                          TPromptButtons buttons, int defaultButton) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(Record{false, caption, text, icon, buttons, defaultButton});
  if (!answers_.empty()) {
    TPromptResult r = answers_.front();
    answers_.pop_front();
    if (!PromptResultFits(buttons, r))
      throw Exception("The scripted answer does not fit the buttons of the box \"" + caption + "\"");
    return r;
  }
  if (defaultAnswer_ && PromptResultFits(buttons, *defaultAnswer_)) return *defaultAnswer_;
  return FirstButton(buttons);
}

bool ScriptedPrompts::SelectFolder(const std::string& title, const std::string& initialFolder, std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(Record{true, title, initialFolder, TPromptIcon::None, TPromptButtons::OkCancel, 0});
  if (folders_.empty()) return false;
  auto answer = folders_.front();
  folders_.pop_front();
  if (!answer) return false;
  folder = *answer;
  return true;
}

void ScriptedPrompts::QueueAnswer(TPromptResult answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedPrompts::QueueFolder(std::optional<std::string> folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  folders_.push_back(std::move(folder));
}

void ScriptedPrompts::SetDefaultAnswer(std::optional<TPromptResult> answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  defaultAnswer_ = answer;
}

std::vector<ScriptedPrompts::Record> ScriptedPrompts::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::size_t ScriptedPrompts::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

ScriptedPrompts::Record ScriptedPrompts::Last() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (records_.empty()) throw Exception("No prompt was shown");
  return records_.back();
}

void ScriptedPrompts::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

std::size_t ScriptedPrompts::UnusedAnswers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answers_.size() + folders_.size();
}

}  // namespace orb
