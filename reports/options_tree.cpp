/*
 * Keeps a tree of typed options whose values are texts, and turns it into streams, files and the
 * items of a view. The root owns the nodes that are added at any depth, while fNodes holds plain
 * pointers that give each branch its order. Changing a check box or a group writes the text first
 * and then recomputes the group states of the whole tree; a flag on the root keeps those inner
 * writes from starting another round. Streaming and copying set the texts directly, so group
 * states may lag until the next recomputation, with which TreeItems begins.
 */
#include "reports/options_tree.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/component_stream.h"
#include "platform/format.h"

namespace orb {

// Repeated calls do nothing, so every TOptionsNodes constructor can make one before its tree is
// read from a stream.
void RegisterOptionsNodeClass() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterClass<TOptionsNode>("TOptionsNode"); });
}

bool TOptionsNodeEnumerator::MoveNext() {
  // With no children this is 0 >= 0 and the walk ends at once. A failed call leaves index_ alone,
  // so Current still gives the last child; before the first MoveNext, Current throws, because
  // fNodes.at gets index -1.
  if (index_ + 1 >= node_->NodesCount()) return false;
  ++index_;
  return true;
}

TOptionsNode* TOptionsNodeEnumerator::Current() const { return node_->Nodes(index_); }

TOptionsNode::TOptionsNode(TComponent* owner) : TComponent(owner) {}

TOptionsNode::~TOptionsNode() {
  // The root owns every node: free them while this node is still whole.
  fNodes.clear();
  // A child's destructor calls Detach, which edits its parent's fNodes, so the root's children
  // must go before this object's members do.
  DestroyComponents();
  Detach();
}

// Leaves the parent's list but not the owner. Renumbering keeps fIndexInBranch equal to the list
// position: when place 1 of three goes, the node at 2 becomes 1.
void TOptionsNode::Detach() {
  if (!fOptParent) return;
  auto& siblings = fOptParent->fNodes;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // The siblings behind it move up a place.
  for (std::size_t i = 0; i < siblings.size(); ++i) siblings[i]->fIndexInBranch = static_cast<int>(i);
  fOptParent = nullptr;
}

// AddNode passes this result on as the owner, so ownership is one level deep and a single step
// reaches the root from any node. The root has no owning node and returns itself.
TOptionsNode* TOptionsNode::OptOwner() const {
  auto* owner = dynamic_cast<TOptionsNode*>(Owner());
  return owner ? owner : const_cast<TOptionsNode*>(this);
}

bool TOptionsNode::Updating() const { return OptOwner()->fUpdating; }

TOptionsNode* TOptionsNode::AddNode(const std::string& aName, const std::string& aCaption, TOptionsNodeType type,
                                    const std::string& value) {
  // Owned by the root, not by the parent, so that FindNode can look up any depth in the root's
  // components.
  auto node = std::make_unique<TOptionsNode>(OptOwner());
  node->SetName(aName);  // a duplicate or invalid name fails here; the node is freed
  TOptionsNode* n = node.release();
  n->fNodeType = type;
  n->fNodeCaption = aCaption;
  n->fValue = value;
  n->SetParentComponent(this);
  return n;
}

TOptionsNode* TOptionsNode::AddNodesGroup(const std::string& aName, const std::string& aCaption, bool AValue) {
  // These texts read both as a boolean and as a group state, since grpstNoCheck is 0 and
  // grpstCheck is 1.
  return AddNode(aName, aCaption, ndtpNodesGroup, AValue ? "1" : "0");
}
TOptionsNode* TOptionsNode::AddRadioGroupNode(const std::string& aName, const std::string& aCaption) {
  return AddNode(aName, aCaption, ndtpRadioGroup, "");
}
TOptionsNode* TOptionsNode::AddRadioItemNode(const std::string& aName, const std::string& aCaption, bool AValue) {
  TOptionsNode* n = AddNode(aName, aCaption, ndtpRadioItem, AValue ? "1" : "0");
  // Its siblings are cleared, but no item is chosen in the group's value:
  // that happens only when the user chooses one.
  if (AValue)
    for (TOptionsNode* sibling : fNodes)
      if (sibling != n) sibling->fValue = "0";
  return n;
}
TOptionsNode* TOptionsNode::AddCheckBoxNode(const std::string& aName, const std::string& aCaption, bool AValue) {
  return AddNode(aName, aCaption, ndtpCheckBox, AValue ? "1" : "0");
}
TOptionsNode* TOptionsNode::AddNumberNode(const std::string& aName, const std::string& aCaption, int AValue) {
  return AddNode(aName, aCaption, ndtpNumber, IntToStr(AValue));
}
TOptionsNode* TOptionsNode::AddFloatNode(const std::string& aName, const std::string& aCaption, double AValue) {
  TOptionsNode* n = AddNode(aName, aCaption, ndtpFloat, "");
  // The number is formatted in one place only: 1.5 becomes "1.500", with the user's separator.
  n->SetValueAsFloat(AValue);
  return n;
}
TOptionsNode* TOptionsNode::AddTextNode(const std::string& aName, const std::string& aCaption,
                                        const std::string& AValue) {
  return AddNode(aName, aCaption, ndtpText, AValue);
}

void TOptionsNode::SetValueAsBool(bool v) {
  // Read before the write: choosing a radio item that is already chosen must not touch its group
  // or siblings.
  bool old = ValueAsBool();
  fValue = v ? "1" : "0";
  if (Updating()) return;
  if (fNodeType == ndtpCheckBox) {
    UpdateChecks();
  } else if (fNodeType == ndtpRadioItem && !old && v && fOptParent) {
    // The group's value is the place of the chosen item, so choosing the third item stores "2".
    // The siblings then get false, which cannot enter this branch again.
    fOptParent->SetValueAsNumber(fIndexInBranch);
    for (TOptionsNode* sibling : fOptParent->fNodes)
      if (sibling != this) sibling->SetValueAsBool(false);
  }
}

TGroupState TOptionsNode::ValueAsGroupState() const {
  return static_cast<TGroupState>(StrToIntDef(fValue, 0) & 0xFF);
}

// A check box below gets its state through this method too: grpstCheck is written as "1", which
// ValueAsBool reads as true. Each nested group recomputes the tree while its siblings are still
// unwritten; the loop tests v, not fValue, and the outermost UpdateChecks settles the final
// states.
void TOptionsNode::SetValueAsGroupState(TGroupState v) {
  fValue = IntToStr(v);
  // UpdateGroupState stores its result through this method. Without the Updating test that write
  // would go down to the children and start UpdateChecks again.
  if (Updating() || fNodeType != ndtpNodesGroup) return;
  if (v == grpstNoCheck || v == grpstCheck)
    for (TOptionsNode* child : fNodes)
      if ((child->fNodeType == ndtpNodesGroup && child->ValueAsGroupState() != grpstNoBoxes) ||
          child->fNodeType == ndtpCheckBox)
        child->SetValueAsGroupState(v);
  UpdateChecks();
}

int TOptionsNode::ValueAsNumber() const { return StrToIntDef(fValue, 0); }
void TOptionsNode::SetValueAsNumber(int v) { fValue = IntToStr(v); }

double TOptionsNode::ValueAsFloat() const { return StrToFloatDef(fValue, 0, UserFormatSettings()); }
void TOptionsNode::SetValueAsFloat(double v) {
  fValue = FloatToStrF(v, TFloatFormat::ffFixed, 8, 3, UserFormatSettings());
}

void TOptionsNode::UpdateChecks() {
  TOptionsNode* root = OptOwner();
  root->fUpdating = true;
  try {
    for (TOptionsNode* child : root->fNodes) child->UpdateGroupState();
  } catch (...) {
    // Left set, the flag would reduce every later write to its text, and group states would stop
    // following.
    root->fUpdating = false;
    throw;
  }
  root->fUpdating = false;
}

// Works from the bottom up, as a nested group's state must be fresh before it is read. Boxes "1"
// and "0" make both flags false, giving grpstBoth; with no box or group below, both stay true,
// giving grpstNoBoxes.
void TOptionsNode::UpdateGroupState() {
  if (fNodeType != ndtpNodesGroup) return;
  bool all = true, none = true;
  for (TOptionsNode* child : fNodes) {
    bool group = child->fNodeType == ndtpNodesGroup;
    if (!group && child->fNodeType != ndtpCheckBox) continue;
    if (group) child->UpdateGroupState();
    all = all && child->ValueAsBool();
    // A nested group in grpstBoth holds "2", which is not true as a boolean, so it needs its own
    // test to count as partly set.
    none = none && !child->ValueAsBool() && !(group && child->ValueAsGroupState() == grpstBoth);
  }
  SetValueAsGroupState(all && none ? grpstNoBoxes : all ? grpstCheck : none ? grpstNoCheck : grpstBoth);
}

void TOptionsNode::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  // The type is stored as its number, so renumbering TOptionsNodeType changes the meaning of saved
  // trees.
  filer.DefineProperty(
      "NodeType", [this](TReader& r) { fNodeType = static_cast<TOptionsNodeType>(r.ReadInteger()); },
      [this](TWriter& w) { w.WriteInteger(fNodeType); }, true);
  // The property NodeName holds the caption: the node's name is its object name.
  filer.DefineProperty(
      "NodeName", [this](TReader& r) { fNodeCaption = r.ReadString(); },
      [this](TWriter& w) { w.WriteWideString(fNodeCaption); }, true);
  filer.DefineProperty(
      "Value", [this](TReader& r) { fValue = r.ReadString(); }, [this](TWriter& w) { w.WriteWideString(fValue); },
      true);
}

// Goes by branch, not by ownership: the root owns nodes of all depths, and listing those would
// lose the nesting.
void TOptionsNode::GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) {
  for (TOptionsNode* child : fNodes) proc(child);
}

// Moves the node to the end of the new parent's list. A null parent, one of another class or the
// present one changes nothing.
void TOptionsNode::SetParentComponent(TComponent* parent) {
  auto* p = dynamic_cast<TOptionsNode*>(parent);
  if (!p || p == fOptParent) return;
  Detach();
  fOptParent = p;
  fIndexInBranch = static_cast<int>(p->fNodes.size());
  p->fNodes.push_back(this);
}

int NodeImageIndex(const TOptionsNode& node) {
  switch (node.NodeType()) {
    case ndtpNodesGroup:
      switch (node.ValueAsGroupState()) {
        case grpstNoCheck:
          return 1;
        case grpstCheck:
          return 2;
        case grpstBoth:
          return 3;
        case grpstNoBoxes:
          return 7;
      }
      return 1;
    case ndtpRadioGroup:
      return 4;
    case ndtpRadioItem:
      return node.ValueAsBool() ? 6 : 5;
    case ndtpCheckBox:
      return node.ValueAsBool() ? 2 : 1;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------

TOptionsNodes::TOptionsNodes() : root_(std::make_unique<TOptionsNode>(nullptr)) { RegisterOptionsNodeClass(); }

TOptionsNodes::~TOptionsNodes() = default;

TOptionsNode* TOptionsNodes::FindNode(const std::string& aName) const {
  if (aName.empty()) return nullptr;
  return dynamic_cast<TOptionsNode*>(root_->FindComponent(aName));
}

void TOptionsNodes::SaveToFile(const std::string& fileName) {
  // Set before writing, so the name is kept even when saving fails.
  fileName_ = fileName;
  try {
    WriteComponentToTextFile(root_.get(), fileName);
  } catch (const EFCreateError&) {
    // Without this handler the next one would replace the error with the general message.
    throw;
  } catch (const Exception&) {
    throw Exception(Format("Ошибка при сохранении файла %S", {fileName}));
  }
}

void TOptionsNodes::LoadFromFile(const std::string& fileName) {
  fileName_ = fileName;
  ReadComponentFromTextFile(fileName, root_.get());
}

// The source must be another tree, because this one is emptied before the source is written out.
// The file name is not copied.
void TOptionsNodes::CopyFrom(const TOptionsNodes* aNodes) {
  if (!aNodes) return;
  ClearNodes();
  std::vector<std::uint8_t> binary = WriteComponentToBinary(aNodes->root_.get());
  ReadComponentFromBinary(binary, root_.get());
}

// The root's components include nodes of all depths, so one flat loop is enough. A missing
// namesake keeps its old value and does not stop the copying.
bool TOptionsNodes::CopyOptionsFrom(const TOptionsNodes& aNodes) {
  fileName_ = aNodes.fileName_;
  bool all = true;
  for (int i = 0; i < root_->ComponentCount(); ++i) {
    auto* node = dynamic_cast<TOptionsNode*>(root_->Components(i));
    if (!node) continue;
    if (TOptionsNode* source = aNodes.FindNode(node->Name()))
      node->fValue = source->fValue;
    else
      all = false;
  }
  return all;
}

// Pointers to nodes taken earlier, such as those in TOptionsTreeItem, are invalid afterwards.
void TOptionsNodes::ClearNodes() {
  root_->fNodes.clear();
  root_->DestroyComponents();
}

bool TOptionsNodes::DeleteCurrentOptions() {
  std::error_code ec;
  // The result is not looked at: the test for existence decides, so a file that was already absent
  // counts as gone.
  std::filesystem::remove(fileName_, ec);
  // A file whose state cannot be read is not taken for gone.
  const bool gone = !std::filesystem::exists(fileName_, ec) && !ec;
  if (gone) {
    ClearNodes();
    fileName_.clear();
  }
  return gone;
}

std::vector<TOptionsTreeItem> TOptionsNodes::TreeItems() {
  root_->UpdateChecks();
  std::vector<TOptionsTreeItem> items;
  // A std::function, because the lambda has to call itself for the level below.
  std::function<void(TOptionsNode*, int)> add = [&](TOptionsNode* parent, int level) {
    for (TOptionsNode* child : parent->fNodes) {
      if (!child->Visible()) continue;
      std::string text = child->NodeCaption();
      if (child->NodeType() == ndtpNumber || child->NodeType() == ndtpFloat || child->NodeType() == ndtpText)
        text += "=" + child->Value();
      items.push_back({child, level, text, NodeImageIndex(*child)});
      if (child->NodesCount() > 0) add(child, level + 1);
    }
  };
  add(root_.get(), 0);
  return items;
}

bool TOptionsNodes::ClickStateImage(TOptionsNode& node) {
  switch (node.NodeType()) {
    case ndtpNodesGroup:
      if (node.ValueAsGroupState() == grpstNoBoxes) return false;
      // Only a fully checked group is cleared. A partly checked one becomes checked first, so
      // emptying it takes two presses.
      node.SetValueAsGroupState(node.ValueAsGroupState() == grpstCheck ? grpstNoCheck : grpstCheck);
      return true;
    case ndtpRadioItem:
      node.SetValueAsBool(true);
      return true;
    case ndtpCheckBox:
      node.SetValueAsBool(!node.ValueAsBool());
      return true;
    default:
      return false;
  }
}

}  // namespace orb
