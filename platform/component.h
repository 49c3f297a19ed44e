// Named components with an owner, as the original class library had them: an
// owner keeps its components in creation order and frees them when it is
// freed; names are unique among an owner's components (case-insensitive).
// The streaming hooks (DefineProperties, GetChildren, Loaded, …) are used by
// the component stream reader and writer (platform/component_stream.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"

namespace orb {

class TReader;
class TWriter;

class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// Lets a component declare properties of its own beyond the published ones.
class TFiler {
 public:
  virtual ~TFiler() = default;
  // readData is called when the stream holds the property; writeData is
  // called when hasData is true.
  virtual void DefineProperty(const std::string& name, const std::function<void(TReader&)>& readData,
                              const std::function<void(TWriter&)>& writeData, bool hasData) = 0;
};

enum TComponentStateFlag : unsigned {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
};

class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // The class name under which the stream knows this kind ("TBranchLine" …).
  virtual std::string ClassName() const { return "TComponent"; }

  const std::string& Name() const { return name_; }
  // Renames: an empty name or a valid identifier; the owner validates it
  // (ValidateRename), and may instead give the component another name of its
  // own choice (RenameComponent), which then stands. Kinds may override to
  // choose their own names.
  virtual void SetName(const std::string& newName);

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  int ComponentIndex() const;  // index in the owner's list, -1 without owner
  TComponent* FindComponent(std::string_view name) const;

  // Ownership transfer: the component leaves its owner's list and joins this one.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  // Frees every owned component, the last created first.
  void DestroyComponents();
  // How many components have left this owner so far: while it stands, the
  // owned components keep their indexes (new ones only join at the end).
  unsigned ComponentRemovals() const { return removals_; }

  void SetComponentState(unsigned flags) { state_ |= flags; }
  void ClearComponentState(unsigned flags) { state_ &= ~flags; }
  bool IsLoading() const { return (state_ & csLoading) != 0; }

  long long Tag() const { return tag_; }
  void SetTag(long long t) { tag_ = t; }

  // Streaming hooks.
  virtual void DefineProperties(TFiler& filer) { (void)filer; }
  // Calls proc for every child that is written under this component in a
  // stream whose root is root; the default writes the components root owns
  // that have no parent of their own, when this component is root.
  virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* parent) { (void)parent; }
  // Runs once the stream that held this component has been read completely.
  virtual void Loaded() { ClearComponentState(csLoading); }

 protected:
  // Called on the owner before a component of it is renamed: raises
  // EComponentError "A component named <NewName> already exists" when another
  // of its components bears NewName (case-insensitive).
  virtual void ValidateRename(TComponent* component, const std::string& curName, const std::string& newName);
  // Sets the name without any check.
  void ChangeName(const std::string& newName) { Rename(this, newName); }
  // For an owner's ValidateRename that resolves a clash itself: sets the name
  // of one of its components without any check.
  static void RenameComponent(TComponent* component, const std::string& newName) { Rename(component, newName); }
  // For an owner that refuses no name: ValidateRename's check, and on a clash
  // the component gets the name's prefix with its trailing number plus 1000
  // (Station3 -> Station1003), or plus 2000, 3000 ... while that name is taken
  // by another component of this owner too.
  void ValidateRenameClashFree(TComponent* component, const std::string& curName, const std::string& newName);

 private:
  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<TComponent*> components_;
  // The owned components by their names, case-insensitively, so that name
  // checks do not walk the whole list (a branch line owns tens of thousands
  // of objects): open addressing over the names' hashes, no copy of a name.
  class NameIndex {
   public:
    void Insert(TComponent* component);
    void Erase(TComponent* component);
    // Every indexed component named name (case-insensitively), in no order.
    template <class Visit>
    void ForEachNamed(std::string_view name, Visit visit) const;

   private:
    struct Slot {
      std::size_t hash = 0;
      TComponent* component = nullptr;
    };
    std::vector<Slot> slots_;  // a power of two long, at most half full
    std::size_t used_ = 0;
    void Grow();
  };
  NameIndex byName_;
  unsigned removals_ = 0;
  static void Rename(TComponent* component, const std::string& newName);
  void IndexName(TComponent* component);
  void UnindexName(TComponent* component);
  unsigned state_ = 0;
  long long tag_ = 0;
};

// A letter or underscore followed by letters, digits or underscores (ASCII).
bool IsValidIdent(std::string_view name);

// Trailing number of a name: the run of digits at its end, when at least one
// other character precedes it; else 0. Prefix gets the text before it.
int SplitNameNumber(const std::string& name, std::string* prefix = nullptr);

}  // namespace orb
