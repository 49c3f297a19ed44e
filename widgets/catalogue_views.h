// The catalogue views: the list, combo, tree and name=value controls of a
// window bound to the branch catalogue (branches/branch_lines_catalogue.h).
// The catalogue tells the views what changed (IBranchesView); the views fill
// the controls from the catalogue's current line and objects, and turn the
// user's clicks into activations and object selections.
//
//   TCatalogueViews views(branches);                   // becomes the catalogue's view
//   views.BindList(clRouteList, ui->lbRoutes);
//   views.BindList(clWayList, ui->cbWays, [&] { UpdateCaption(); });   // the window's own handler, run after
//   views.BindTree(ui->tvBranch);
//   views.BindParams(ui->vlParams);
//
// A bound control is a QListWidget or a QComboBox. The list that holds the
// current object is written in navy (SetHighLightSelectedControl(false) turns
// that off). While the drawer travels the lists are disabled.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <vector>

#include "branches/branch_lines_catalogue.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace orb {

class TValueListEditor;
class TRailObject;

enum TCatalogueList : int {
  clBranchList,
  clRouteList,
  clSessionList,
  clFileBranchList,
  clDorvikDistrictsList,
  clBranchItemsList,
  clWayList,
  clNextWayList,
  clBlockList,
  clTranslList,
  clTCList,
  clSautList,
  clOthersObjList,
  clBlockResultsList,
  clBlockResItemsList,
  clKilometersList,
  kCatalogueListCount
};

// The image index of an object in the tree.
int TreeImageIndex(const TRailObject* obj);

class TCatalogueViews : public QObject, public IBranchesView {
  Q_OBJECT
 public:
  explicit TCatalogueViews(TORBBranches& branches, QObject* parent = nullptr);
  ~TCatalogueViews() override;

  // Binds a control (nullptr unbinds); after runs after the catalogue's own
  // handling of a click in it. Binding another kind of widget raises Exception.
  void BindList(TCatalogueList role, QWidget* control, std::function<void()> after = {});
  void BindTree(QTreeWidget* tree, std::function<void()> after = {});
  void BindParams(TValueListEditor* editor);

  // The list of the current object is written in navy (on at creation);
  // turning it off removes every highlight.
  bool HighLightSelectedControl() const { return highlight_; }
  void SetHighLightSelectedControl(bool value);

  // The user picked entry index of a list (what a click does).
  void ListClicked(TCatalogueList role, int index);
  // The object of entry index of a content list; nullptr when none.
  TRailObject* ListObject(TCatalogueList role, int index) const;
  int ListCount(TCatalogueList role) const;
  int ListIndex(TCatalogueList role) const;

  // IBranchesView
  void LinesChanged(TORBBranches& Sender, TBranchListKind Kind) override;
  void LineSelected(TORBBranches& Sender, TBranchListKind Kind, int Index) override;
  void ContentChanged(TORBBranches& Sender) override;
  void ContentCleared(TORBBranches& Sender) override;
  void CurrentObjectChanged(TORBBranches& Sender, TRailObject* Obj) override;
  void ShowParams(TORBBranches& Sender, TRailObject* Obj) override;
  void SetListsEnabled(TORBBranches& Sender, bool Enabled) override;

 private:
  struct Binding {
    QWidget* control = nullptr;
    std::function<void()> after;
    std::vector<TRailObject*> objects;
  };
  void SetItems(TCatalogueList role, const TRailObjList* list);
  void SetItems(TCatalogueList role, const std::vector<std::pair<std::string, TRailObject*>>& items);
  void Select(TCatalogueList role, int index);
  void SelectObject(TCatalogueList role, const TRailObject* obj);
  void FillContent();
  void FillTree();
  void FollowInTree(TRailObject* obj);
  bool ObjectListClick(TCatalogueList role, int index);
  void WayListClick(int index);
  void NextWayListClick(int index);
  void Highlight(int role);
  int HolderList(const TRailObject* obj) const;

  TORBBranches& branches_;
  std::array<Binding, kCatalogueListCount> lists_;
  QTreeWidget* tree_ = nullptr;
  std::function<void()> treeAfter_;
  TValueListEditor* params_ = nullptr;
  bool highlight_ = true;
  int filling_ = 0;
  bool treeUpdating_ = false;
  bool treeSelecting_ = false;
  bool inOtherObjClick_ = false;
};

}  // namespace orb
