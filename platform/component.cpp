/*
 * Keeps an owner's components in creation order, deletes them with the owner and finds them by
 * name without regard to case. Two structures cover the same components: the list components_
 * gives order and indexes, and the hash index byName_ holds just the named ones. Inserting,
 * removing, destroying and renaming change both in step, and the index must drop a component
 * before its name changes. SetName first asks the owner's ValidateRename, which looks for clashes
 * through FindComponent.
 */
#include "platform/component.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/cp1251.h"
#include "platform/format.h"

namespace orb {
namespace {

bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// A name's hash after case folding. Names are ASCII identifiers as a rule and
// are folded byte by byte; any other name is folded as the code page folds it.
std::size_t FoldedHash(std::string_view name) {
  std::string folded;
  if (!IsAscii(name)) {
    folded = AnsiUpperCase(name);
    name = folded;
  }
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : name) h = (h ^ static_cast<unsigned char>(AsciiUpperChar(c))) * 0x100000001b3ull;
  // Slots are picked by the low bits of the hash, so the high bits are mixed down into them.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

// Must agree with FoldedHash: names that are equal here need equal hashes, or ForEachNamed would
// miss one of them.
bool SameFoldedName(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) return AsciiSameText(a, b);
  return AnsiUpperCase(a) == AnsiUpperCase(b);
}

}  // namespace

void TComponent::NameIndex::Insert(TComponent* component) {
  // Keeps the table at most half full, so that every probe loop meets an empty slot and ends. With
  // 16 slots the ninth name doubles the table, as 9 * 2 > 16.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  const std::size_t hash = FoldedHash(component->name_);
  std::size_t i = hash & mask;
  while (slots_[i].component) i = (i + 1) & mask;
  slots_[i] = {hash, component};
  ++used_;
}

// Finds the slot by the component's current name, so it must run while the name is still the one
// Insert saw. A component that is not in the table is left alone.
void TComponent::NameIndex::Erase(TComponent* component) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = FoldedHash(component->name_) & mask;
  while (slots_[i].component && slots_[i].component != component) i = (i + 1) & mask;
  if (!slots_[i].component) return;
  // The slots after the freed one that could not stay at their own place
  // because of it move back into it, so that every search still reaches them.
  for (std::size_t j = (i + 1) & mask; slots_[j].component; j = (j + 1) & mask) {
    const std::size_t home = slots_[j].hash & mask;
    // True when home lies cyclically after i and up to j, so that a search from home does not
    // cross the gap. With i = 5 and j = 6, home 6 stays and home 5 moves; across the wrap, with i
    // = 15 and j = 0, home 0 stays and home 15 moves.
    const bool reachable = i < j ? (home > i && home <= j) : (home > i || home <= j);
    if (!reachable) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = Slot{};
  --used_;
}

template <class Visit>
void TComponent::NameIndex::ForEachNamed(std::string_view name, Visit visit) const {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  const std::size_t hash = FoldedHash(name);
  for (std::size_t i = hash & mask; slots_[i].component; i = (i + 1) & mask)
    if (slots_[i].hash == hash && SameFoldedName(slots_[i].component->name_, name)) visit(slots_[i].component);
}

void TComponent::NameIndex::Grow() {
  std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (!s.component) continue;
    std::size_t i = s.hash & mask;
    while (slots_[i].component) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

TComponent::TComponent(TComponent* owner) {
  // The name is still empty here, so the component joins the list but not the index; Rename
  // indexes it once it gets a name.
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
  // Names are unique in practice; with a forced duplicate the earliest wins.
  TComponent* found = nullptr;
  int foundIndex = -1;
  int matches = 0;
  byName_.ForEachNamed(name, [&](TComponent* c) {
    // A single match needs no index. ComponentIndex searches the list, so it is called only from
    // the second match on.
    if (++matches == 1) {
      found = c;
      return;
    }
    if (foundIndex < 0) foundIndex = found->ComponentIndex();
    const int index = c->ComponentIndex();
    if (index < foundIndex) {
      found = c;
      foundIndex = index;
    }
  });
  return found;
}

void TComponent::IndexName(TComponent* component) {
  if (!component->name_.empty()) byName_.Insert(component);
}

void TComponent::UnindexName(TComponent* component) {
  if (!component->name_.empty()) byName_.Erase(component);
}

void TComponent::Rename(TComponent* component, const std::string& newName) {
  TComponent* owner = component->owner_;
  if (owner) owner->UnindexName(component);
  // The index finds an entry by the hash of the current name, so the old entry has to go before
  // name_ changes.
  component->name_ = newName;
  if (owner) owner->IndexName(component);
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  // Checked before anything moves: if the check throws, the component stays with its former owner.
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
  // base() of a reverse iterator points one element past it, so the next one's base is the element
  // found.
  components_.erase(std::next(rit).base());
  ++removals_;
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    ++removals_;
    UnindexName(c);
    // Without an owner, the destructor of c does not call RemoveComponent. The list and the index
    // have already dropped c, so code run by that destructor finds them consistent.
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
  if (root != this) return;
  // Components with a parent are skipped, so a parent has to report them from its own GetChildren
  // to get them into the stream.
  for (TComponent* c : components_)
    if (!c->HasParent()) proc(c);
}

void TComponent::ValidateRename(TComponent* component, const std::string& curName, const std::string& newName) {
  // A change of case alone, as from Pump to pump, needs no check. An empty newName finds nothing,
  // so several components may be unnamed.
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
    // The qualified call skips virtual dispatch; an override that calls this method would
    // otherwise call itself without end.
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
  // Pump12 gives 12 and the prefix Pump. A name of digits alone, or a run of digits that
  // TryStrToInt refuses, counts as having no number: the result is 0 and the whole name is the
  // prefix.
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
