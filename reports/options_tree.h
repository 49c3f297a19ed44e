// Option trees: typed options (groups of check boxes, radio groups, numbers,
// floats and texts) that choose the content of a measurement protocol. Every
// value is kept as text. A group shows whether all, none or some of the check
// boxes below it are set, and checking a group checks everything below it. A
// tree is stored as the text form of a component stream (".pforb" files).
//
// What a tree view shows of a tree (items, state images, what a press on an
// item's state image does) is here too, so the view itself only draws.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/not_copyable.h"

namespace orb {

enum TOptionsNodeType {
  ndtpRoot = 0,
  ndtpNodesGroup = 1,
  ndtpRadioGroup = 2,
  ndtpRadioItem = 3,
  ndtpCheckBox = 4,
  ndtpNumber = 5,
  ndtpFloat = 6,
  ndtpText = 7,
};

enum TGroupState {
  grpstNoCheck = 0,
  grpstCheck = 1,
  grpstBoth = 2,     // some set and some not
  grpstNoBoxes = 3,  // no check box or group below
};

class TOptionsNode;

// Walks the children of one node in order: before the first at the start,
// MoveNext is true while a next child exists, Current is that child.
class TOptionsNodeEnumerator {
 public:
  explicit TOptionsNodeEnumerator(const TOptionsNode* node) : node_(node) {}
  bool MoveNext();
  TOptionsNode* Current() const;

 private:
  const TOptionsNode* node_;
  int index_ = -1;
};

class TOptionsNode : public TComponent {
 public:
  explicit TOptionsNode(TComponent* owner);
  ~TOptionsNode() override;
  std::string ClassName() const override { return "TOptionsNode"; }

  TOptionsNode* AddNodesGroup(const std::string& aName, const std::string& aCaption, bool AValue);
  TOptionsNode* AddRadioGroupNode(const std::string& aName, const std::string& aCaption);
  TOptionsNode* AddRadioItemNode(const std::string& aName, const std::string& aCaption, bool AValue);
  TOptionsNode* AddCheckBoxNode(const std::string& aName, const std::string& aCaption, bool AValue);
  TOptionsNode* AddNumberNode(const std::string& aName, const std::string& aCaption, int AValue);
  TOptionsNode* AddFloatNode(const std::string& aName, const std::string& aCaption, double AValue);
  TOptionsNode* AddTextNode(const std::string& aName, const std::string& aCaption, const std::string& AValue);

  // "1" is true; writing a check box recomputes the group states, choosing a
  // radio item chooses it in its radio group and clears its siblings.
  bool ValueAsBool() const { return fValue == "1"; }
  void SetValueAsBool(bool v);
  // Writing a group's state passes a checked or unchecked state down.
  TGroupState ValueAsGroupState() const;
  void SetValueAsGroupState(TGroupState v);
  // A decimal integer; 0 when the value is not one.
  int ValueAsNumber() const;
  void SetValueAsNumber(int v);
  // Fixed notation, 8 significant digits, 3 decimals, the user's decimal
  // separator; 0 when the value does not read as a number.
  double ValueAsFloat() const;
  void SetValueAsFloat(double v);
  const std::string& Value() const { return fValue; }
  void SetValue(const std::string& v) { fValue = v; }
  const std::string& NodeCaption() const { return fNodeCaption; }
  TOptionsNodeType NodeType() const { return fNodeType; }
  // The node's place in its parent's child list.
  int IndexInBranch() const { return fIndexInBranch; }
  int NodesCount() const { return static_cast<int>(fNodes.size()); }
  TOptionsNode* Nodes(int index) const { return fNodes.at(static_cast<std::size_t>(index)); }
  TOptionsNode* OptOwner() const;
  // The node above (nullptr for the root).
  TOptionsNode* OptParent() const { return fOptParent; }
  bool Visible() const { return fVisible; }
  void SetVisible(bool v) { fVisible = v; }
  TOptionsNodeEnumerator GetEnumerator() const { return TOptionsNodeEnumerator(this); }

  // Recomputes the state of every group of the tree.
  void UpdateChecks();

  // Streaming.
  void DefineProperties(TFiler& filer) override;
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override;
  bool HasParent() const override { return fOptParent != nullptr; }
  TComponent* GetParentComponent() const override { return fOptParent; }
  void SetParentComponent(TComponent* parent) override;

 private:
  friend class TOptionsNodes;
  TOptionsNode* AddNode(const std::string& aName, const std::string& aCaption, TOptionsNodeType type,
                        const std::string& value);
  void UpdateGroupState();
  bool Updating() const;
  void Detach();

  TOptionsNodeType fNodeType = ndtpRoot;
  std::string fNodeCaption;
  std::string fValue;
  TOptionsNode* fOptParent = nullptr;
  std::vector<TOptionsNode*> fNodes;
  int fIndexInBranch = 0;
  bool fVisible = true;
  bool fUpdating = false;  // root only
};

// One line of a tree view showing a tree.
struct TOptionsTreeItem {
  TOptionsNode* Node = nullptr;
  int Level = 0;      // 0 for the root's children
  std::string Text;   // the caption, and "=" and the value of numbers, floats and texts
  int ImageIndex = 0; // the state image
};

// The state image of a node: groups 1 (none) / 2 (all) / 3 (some) / 7 (no
// boxes), radio groups 4, radio items 5 / 6, check boxes 1 / 2, others 0.
int NodeImageIndex(const TOptionsNode& node);

class TOptionsNodes : TNotCopyable {
 public:
  TOptionsNodes();
  ~TOptionsNodes();

  TOptionsNode* Root() const { return root_.get(); }
  const std::string& FileName() const { return fileName_; }
  // The node of that name anywhere in the tree, or nullptr.
  TOptionsNode* FindNode(const std::string& aName) const;
  // Stores the tree; any failure of streaming becomes "Ошибка при сохранении
  // файла <name>" (a file that cannot be created keeps its own error).
  void SaveToFile(const std::string& fileName);
  // Reads a file into the (empty) tree.
  void LoadFromFile(const std::string& fileName);
  // Makes this tree a copy of another: names, types, captions, values, structure.
  void CopyFrom(const TOptionsNodes* aNodes);
  // Copies the values of the namesakes as text, without recomputing group
  // states; true when every node of this tree had a namesake.
  bool CopyOptionsFrom(const TOptionsNodes& aNodes);
  // Frees every node but the root.
  void ClearNodes();
  // Deletes the file of the tree's file name; when it is gone the tree is
  // cleared and forgets the name. True when the file is gone.
  bool DeleteCurrentOptions();

  // The items a tree view shows: visible nodes depth-first (a hidden node is
  // left out with everything below it); group states are recomputed first.
  std::vector<TOptionsTreeItem> TreeItems();
  // The reaction to a press on an item's state image: a group that has boxes
  // toggles between all and none, a radio item is chosen, a check box
  // toggled. True when a value changed.
  static bool ClickStateImage(TOptionsNode& node);

 private:
  std::unique_ptr<TOptionsNode> root_;
  std::string fileName_;
};

// Registers the class TOptionsNode with the component streams (once).
void RegisterOptionsNodeClass();

}  // namespace orb
