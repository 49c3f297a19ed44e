// The main window's state without widgets: its caption, which commands are
// enabled as the selection and the connection change, the keys the window
// takes before its controls, and the wait window's guard.
#pragma once
#include <string>

#include "model/rail_objects_types.h"

namespace orb {

class TORBBranches;

// ---- caption ----
struct TCaptionState {
  int TypeWagon = 1;
  int SelBranchType = 0;
  std::string DataBaseName;  // as shown to the user (lhDataBaseName)
  bool BDLoaded = false;
  std::string ComboCaption;    // "Ж.-д. ветки" or "Маршруты"
  bool RailwayChecked = false;
  std::string RailwayCaption;
  int Division = -1;  // the checked division when the division filter is on, else -1
  std::string CatalogueDir;
  bool DorvikExists = false;
  std::string DorvikName;
};
std::string BuildCaption(const TCaptionState& s);

// ---- commands ----
struct TCommandInputs {
  bool BDLoaded = false;
  int SelBranchType = 0;
  int SelectedList = 0;  // TRailObjConst number of the list last clicked
  bool Editing = false;
  bool NameFilterOn = false;
  int FltrRoad = -1;
  // The previous add/edit/delete state (kept for outside districts).
  bool PrevAdd = false, PrevEdit = false, PrevDelete = false;
  // The selection.
  bool HasLine = false;
  TBranchType LineType = brtpBranch;
  bool HasObject = false;
  TRailObjConst ObjType = rocNil;
  bool HasBlock = false;
  int BlockDielectricJoint = 0, BlockTonal = 0, BlockTranslations = 0, BlockJTCs = 0;
  bool HasWay = false, HasHaul = false, HasStation = false;
  int StationNumber = -1;
  int BranchItemsCount = 0;
  bool StationNodal = false;
  int NodesDirections = 0;
};
// The selection part of the inputs, read from the catalogue.
void ReadSelection(const TORBBranches& branches, TCommandInputs& in);

struct TEditorCommands {
  // "Добавить"
  bool NewBranch = true, NewStation = false, NewStationBefore = false, NewWay = false, NewBlocks = false,
       NewTransl = false, NewJTC = false, NewSaut = false, NewOther = false, NewRoute = true, InvertRoute = false;
  bool Add = false, Edit = false, Delete = false;
  bool ShiftOrdins = false, JoinStations = false, SplitBranch = false, LoadKilometres = false, RouteCheck = false;
  bool CopyForAdding = false;
  bool ShowNodes = false;  // "Узлы станции"
  // Database commands.
  bool Backup = false, SaveAs = false, Settings = false, LoadFromDB = false, LoadBranchFile = false,
       DivisionsMenu = false, DivisionsButton = false, Search = false;
  bool operator==(const TEditorCommands&) const = default;
};
TEditorCommands ComputeCommands(const TCommandInputs& in);

// ---- keys ----
enum class TEditorKey { Other, N, Enter, Escape, Delete };
enum class TFocusKind { None, TextEdit, ParamEditor, Other };
enum class TKeyCommand { None, NewBranch, NewStation, NewWay, NewBlocks, NewJTC, NewTransl, NewSaut, NewOther, Apply,
                         Cancel, Delete };
TKeyCommand RouteKey(TEditorKey key, bool ctrl, TFocusKind focus, bool applyPanelVisible, int selectedList,
                     const TEditorCommands& commands);

// ---- wait window ----
class TWaitGuard {
 public:
  bool MainFormCreating = true;
  // The loading wait window is open.
  bool WaitingData() const { return waiting_; }
  // True when the wait window is to be shown now.
  bool Open();
  // True when it is to be closed now.
  bool Close();

 private:
  bool waiting_ = false;
};

}  // namespace orb
