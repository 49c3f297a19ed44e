/*
 * Maps each button set to its ordered buttons and stands in for a user when nobody is there to
 * answer. Each prompt is first stored as a record, then answered by a virtual hook that derived
 * classes can override. One mutex guards the record list for prompts and queries alike.
 */
#include "platform/prompts.h"

#include <iterator>

#include "platform/exception.h"

namespace orb {

std::vector<TPromptResult> PromptButtonsOf(TPromptButtons buttons) {
  using R = TPromptResult;
  // In the order of TPromptButtons.
  static const std::vector<R> kButtons[] = {
      {R::Ok}, {R::Ok, R::Cancel}, {R::Yes, R::No}, {R::Yes, R::No, R::Cancel}, {R::Abort, R::Retry, R::Ignore},
      {R::Retry, R::Cancel}};
  // The enum value is the table index, so YesNo (2) gives Yes, No. A value beyond the table gives
  // Ok alone, so the list is never empty and Answer can take its front.
  const auto i = static_cast<std::size_t>(buttons);
  return i < std::size(kButtons) ? kButtons[i] : std::vector<R>{R::Ok};
}

TPromptResult TUnattendedPrompts::MessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                                             TPromptButtons buttons, int defaultButton) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(Record{false, caption, text, icon, buttons, defaultButton});
  // The mutex is still held here and is not recursive, so an override of Answer must not call
  // Records, Count, Last, Clear or another prompt on this object.
  return Answer(records_.back());
}

bool TUnattendedPrompts::SelectFolder(const std::string& title, const std::string& initialFolder,
                                      std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.push_back(Record{true, title, initialFolder, TPromptIcon::None, TPromptButtons::OkCancel, 0});
  std::optional<std::string> answer = FolderAnswer();
  // On Cancel the caller's folder string stays unchanged, though the prompt is already recorded.
  if (!answer) return false;
  folder = *answer;
  return true;
}

std::vector<TUnattendedPrompts::Record> TUnattendedPrompts::Records() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_;
}

std::size_t TUnattendedPrompts::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return records_.size();
}

TUnattendedPrompts::Record TUnattendedPrompts::Last() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (records_.empty()) throw Exception("No prompt was shown");
  return records_.back();
}

void TUnattendedPrompts::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  records_.clear();
}

}  // namespace orb
