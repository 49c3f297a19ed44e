#include "platform/component.h"

#include <algorithm>
#include <iterator>

#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  state_ |= csDestroying;
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& newName) {
  if (name_ == newName) return;
  if (!newName.empty() && !IsValidIdent(newName)) {
    throw EComponentError("\"" + newName + "\" is not a valid component name");
  }
  const std::string before = name_;
  if (owner_)
    owner_->ValidateRename(this, name_, newName);
  else
    ValidateRename(nullptr, name_, newName);
  // An owner that resolved a clash by renaming the component keeps its choice.
  if (name_ != before) return;
  ChangeName(newName);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) ThrowIndexError("Components", index);
  return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  // Searched from the end: the newest components ask most often.
  const auto& v = owner_->components_;
  auto it = std::find(v.rbegin(), v.rend(), this);
  return it == v.rend() ? -1 : static_cast<int>(v.rend() - it) - 1;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  auto range = byName_.equal_range(AnsiUpperCase(name));
  if (range.first == range.second) return nullptr;
  if (std::next(range.first) == range.second) return range.first->second;
  // Names are unique in practice; with a forced duplicate the earliest wins.
  TComponent* found = nullptr;
  int foundIndex = -1;
  for (auto it = range.first; it != range.second; ++it) {
    int index = it->second->ComponentIndex();
    if (!found || index < foundIndex) {
      found = it->second;
      foundIndex = index;
    }
  }
  return found;
}

void TComponent::IndexName(TComponent* component) {
  if (!component->name_.empty()) byName_.emplace(AnsiUpperCase(component->name_), component);
}

void TComponent::UnindexName(TComponent* component) {
  if (component->name_.empty()) return;
  auto range = byName_.equal_range(AnsiUpperCase(component->name_));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == component) {
      byName_.erase(it);
      return;
    }
  }
}

void TComponent::Rename(TComponent* component, const std::string& newName) {
  TComponent* owner = component->owner_;
  if (owner) owner->UnindexName(component);
  component->name_ = newName;
  if (owner) owner->IndexName(component);
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  if (!component->name_.empty()) ValidateRename(component, std::string(), component->name_);
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  IndexName(component);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto rit = std::find(components_.rbegin(), components_.rend(), component);
  if (rit == components_.rend()) return;
  UnindexName(component);
  components_.erase(std::next(rit).base());
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    UnindexName(c);
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  if (root != this) return;
  for (TComponent* c : components_)
    if (!c->HasParent()) proc(c);
}

void TComponent::ValidateRename(TComponent* component, const std::string& curName, const std::string& newName) {
  if (component && !SameText(curName, newName) && component->owner_ == this) {
    TComponent* other = FindComponent(newName);
    if (other && other != component) throw EComponentError("A component named " + newName + " already exists");
  } else if (component && component->owner_ != this && !newName.empty()) {
    // A component joining this owner with a name of its own.
    TComponent* other = FindComponent(newName);
    if (other && other != component) throw EComponentError("A component named " + newName + " already exists");
  }
}

void TComponent::ValidateRenameClashFree(TComponent* component, const std::string& curName,
                                         const std::string& newName) {
  try {
    TComponent::ValidateRename(component, curName, newName);
  } catch (const EComponentError&) {
    if (!component) throw;
    std::string prefix;
    long long number = SplitNameNumber(newName, &prefix);
    std::string candidate;
    TComponent* holder = nullptr;
    do {
      number += 1000;
      candidate = prefix + IntToStr(number);
      holder = FindComponent(candidate);
    } while (holder && holder != component);
    Rename(component, candidate);
  }
}

int SplitNameNumber(const std::string& name, std::string* prefix) {
  std::size_t start = name.size();
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  int number = 0;
  if (start > 0 && start < name.size() && TryStrToInt(std::string_view(name).substr(start), number)) {
    if (prefix) *prefix = name.substr(0, start);
    return number;
  }
  if (prefix) *prefix = name;
  return 0;
}

bool IsValidIdent(std::string_view name) {
  if (name.empty()) return false;
  auto alpha = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(static_cast<unsigned char>(name[0]))) return false;
  for (unsigned char c : name)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace orb
