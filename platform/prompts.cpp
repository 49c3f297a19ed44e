#include "platform/prompts.h"

#include <algorithm>
#include <iterator>

#include "platform/exception.h"

namespace orb {

std::vector<TPromptResult> PromptButtonsOf(TPromptButtons buttons) {
  using R = TPromptResult;
  // In the order of TPromptButtons.
  static const std::vector<R> kButtons[] = {
      {R::Ok}, {R::Ok, R::Cancel}, {R::Yes, R::No}, {R::Yes, R::No, R::Cancel}, {R::Abort, R::Retry, R::Ignore},
      {R::Retry, R::Cancel}};
  const auto i = static_cast<std::size_t>(buttons);
  return i < std::size(kButtons) ? kButtons[i] : std::vector<R>{R::Ok};
}

namespace {

// True when the result is one of the buttons of the set.
bool PromptResultFits(TPromptButtons buttons, TPromptResult r) {
  const std::vector<TPromptResult> all = PromptButtonsOf(buttons);
  return std::find(all.begin(), all.end(), r) != all.end();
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
  return PromptButtonsOf(buttons).front();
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
