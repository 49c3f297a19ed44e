/*
 * Decides, from plain values and without touching a widget, what the main window shows and
 * permits. ReadSelection copies the catalogue's current selection into the command inputs,
 * ComputeCommands turns these inputs into a fresh set of enabled flags, and RouteKey uses those
 * flags to choose the command for a key press. The caller fills in the connection, filter and mode
 * inputs, as ReadSelection leaves them alone. BuildCaption and the wait guard work on their own
 * and share no state with the rest.
 */
#include "editor/core/main_state.h"

#include "branches/branch_lines_catalogue.h"
#include "model/rail_objects.h"
#include "platform/about_box.h"
#include "platform/format.h"

namespace orb {

// SelBranchType picks the source the caption names; a value outside 0 to 3 leaves just the device
// part. The railway follows only on a live connection with the railway checked, and a division of
// -1 or 0 adds nothing to it.
std::string BuildCaption(const TCaptionState& s) {
  std::string c = "Редактор БД " + DeviceName(s.TypeWagon) + "   ";
  switch (s.SelBranchType) {
    case 0:
    case 1:
      c += " Файл БД - " + s.DataBaseName + "   ";
      if (!s.BDLoaded)
        c += " Нет соединения с БД!";
      else if (s.RailwayChecked)
        c += Format("%S - %S ж. д. %S", {s.ComboCaption, TrimRight(s.RailwayCaption),
                                         s.Division > 0 ? "ШЧ - " + std::to_string(s.Division) : std::string()});
      break;
    case 2:
      c += " Каталог - " + s.CatalogueDir + "   " + " Файлы *.orbbr, *.orbrt, *.orbsn";
      break;
    case 3:
      c += "БД ДОРВИК";
      if (s.DorvikExists && !s.DorvikName.empty()) c += " - " + s.DorvikName;
      break;
    default:
      break;
  }
  return c;
}

// A missing object gives neutral values (rocNil, -1, 0), except for the block's four numbers:
// without a current block they keep what the caller passed in, so read them together with
// HasBlock.
void ReadSelection(const TORBBranches& branches, TCommandInputs& in) {
  TBranchLine* line = branches.CurrentBranch();
  in.HasLine = line != nullptr;
  in.LineType = line ? line->BranchType() : brtpBranch;
  TRailObject* obj = branches.CurrentObject();
  in.HasObject = obj != nullptr;
  in.ObjType = obj ? obj->ObjType() : rocNil;
  TBlock* block = branches.CurrentBlock();
  in.HasBlock = block != nullptr;
  if (block) {
    in.BlockDielectricJoint = block->Params().DielectricJoint;
    in.BlockTonal = block->Params().Tonal;
    in.BlockTranslations = block->TranslationsCount();
    in.BlockJTCs = block->JTCsCount();
  }
  in.HasWay = branches.CurrentWay() != nullptr;
  in.HasHaul = branches.CurrentHaul() != nullptr;
  TStation* station = branches.CurrentStation();
  in.HasStation = station != nullptr;
  in.StationNumber = station ? station->Number() : -1;
  in.StationNodal = station && station->Params().Nodal == 1;
  in.BranchItemsCount = line ? line->BranchItemsCount() : 0;
  in.NodesDirections = line ? line->NodesDirectionsCount() : 0;
}

// NewBranch and NewRoute stay true from the defaults of TEditorCommands; the other flags start
// false and have to be earned below.
TEditorCommands ComputeCommands(const TCommandInputs& in) {
  TEditorCommands c;
  // Database commands.
  c.Backup = c.SaveAs = c.Settings = c.LoadFromDB = c.LoadBranchFile = c.DivisionsMenu = in.BDLoaded;
  c.DivisionsButton = in.BDLoaded && in.FltrRoad > 0;
  c.Search = in.BDLoaded && !in.NameFilterOn;

  // Only lines read from the database are changed there: a line of the
  // catalogue folder or an outside district carries keys of its own source,
  // which name other objects (or none) in the database.
  const bool fromDatabase = in.SelBranchType == 0 || in.SelBranchType == 1;
  // New objects of a branch.
  const bool branchLine = fromDatabase && in.HasLine && in.LineType == brtpBranch;
  if (branchLine) {
    // A block is offered translations or tonal circuits, not both, and just while it has none of
    // that kind: joint 1 with tonal 0 gives the first, tonal 1 the second.
    c.NewTransl = in.HasBlock && in.BlockDielectricJoint == 1 && in.BlockTonal == 0 && in.BlockTranslations == 0;
    c.NewJTC = in.HasBlock && !c.NewTransl && in.BlockTonal == 1 && in.BlockJTCs == 0;
    c.NewSaut = c.NewOther = in.HasBlock;
    c.NewBlocks = in.HasWay && !in.HasBlock;
    c.NewWay = in.HasHaul;
    c.NewStation = true;
    c.NewStationBefore = in.HasStation;
  }
  c.CopyForAdding = !in.Editing && in.HasObject &&
                    (in.ObjType == rocStation || in.ObjType == rocHaulWay || in.ObjType == rocBlock ||
                     in.ObjType == rocJTC || in.ObjType == rocTranslation || in.ObjType == rocSAUT ||
                     in.ObjType == rocOtherObject);

  // Add, edit, delete.
  if (in.HasObject) {
    switch (in.SelBranchType) {
      case 0:
        c.Add = in.BDLoaded;
        c.Edit = in.BDLoaded && in.ObjType != rocBranchNode && in.ObjType != rocNodesDirection;
        c.Delete = in.BDLoaded && in.ObjType != rocBranchNode && in.ObjType != rocHaul && in.ObjType != rocTC &&
                   in.ObjType != rocNodesDirection && in.ObjType != rocKilometer;
        break;
      case 1:
        c.Add = in.BDLoaded;
        c.Edit = c.Delete = in.BDLoaded && in.SelectedList == 1;
        break;
      case 3:
        // No rule is computed for this source: Add keeps its previous state, while Edit and Delete
        // stay off.
        c.Add = in.PrevAdd;
        break;
      default:
        break;
    }
  } else {
    c.Add = (in.SelBranchType == 0 || in.SelBranchType == 1) && in.BDLoaded;
  }

  c.ShiftOrdins = in.BDLoaded && branchLine;
  c.JoinStations = in.BDLoaded && fromDatabase && in.HasStation && in.HasObject && in.ObjType == rocStation;
  // Stations and hauls alternate among the items, so a branch of 5 items has stations 0, 2 and 4.
  // Station 0 fails the first test and 4 + 1 = 5 the second, which leaves station 2 as a place to
  // split.
  c.SplitBranch = c.JoinStations && in.StationNumber != 0 && in.StationNumber + 1 != in.BranchItemsCount;
  c.InvertRoute = in.BDLoaded && fromDatabase && in.HasLine && in.LineType == brtpRoute;
  c.LoadKilometres = in.BDLoaded && branchLine && in.NodesDirections > 0;
  c.RouteCheck = in.HasLine && in.LineType == brtpRoute;
  c.ShowNodes = in.SelBranchType == 0 && in.HasStation && in.StationNodal && in.HasObject &&
                in.ObjType == rocStation;
  return c;
}

TKeyCommand RouteKey(TEditorKey key, bool ctrl, TFocusKind focus, bool applyPanelVisible, int selectedList,
                     const TEditorCommands& c) {
  switch (key) {
    case TEditorKey::N:
      if (!ctrl) return TKeyCommand::None;
      switch (selectedList) {
        case rocBranch: return c.NewBranch ? TKeyCommand::NewBranch : TKeyCommand::None;
        case rocStation: return c.NewStation ? TKeyCommand::NewStation : TKeyCommand::None;
        case rocHaulWay: return c.NewWay ? TKeyCommand::NewWay : TKeyCommand::None;
        case rocBlock: return c.NewBlocks ? TKeyCommand::NewBlocks : TKeyCommand::None;
        case rocJTC: return c.NewJTC ? TKeyCommand::NewJTC : TKeyCommand::None;
        case rocTranslation: return c.NewTransl ? TKeyCommand::NewTransl : TKeyCommand::None;
        case rocSAUT: return c.NewSaut ? TKeyCommand::NewSaut : TKeyCommand::None;
        case rocOtherObject: return c.NewOther ? TKeyCommand::NewOther : TKeyCommand::None;
        default: return TKeyCommand::None;
      }
    case TEditorKey::Enter:
      return !ctrl && applyPanelVisible ? TKeyCommand::Apply : TKeyCommand::None;
    case TEditorKey::Escape:
      return !ctrl && applyPanelVisible ? TKeyCommand::Cancel : TKeyCommand::None;
    case TEditorKey::Delete:
      if (ctrl || !c.Delete) return TKeyCommand::None;
      // Delete must go on erasing characters in a text or in the parameter editor, so there it is
      // not taken as the command to delete an object.
      return focus == TFocusKind::TextEdit || focus == TFocusKind::ParamEditor ? TKeyCommand::None
                                                                               : TKeyCommand::Delete;
    default:
      return TKeyCommand::None;
  }
}

// True comes just once per wait, on the change from closed to open. While the main form is being
// created the state does not change either.
bool TWaitGuard::Open() {
  if (MainFormCreating || WaitingData()) return false;
  waiting_ = true;
  return true;
}

bool TWaitGuard::Close() {
  if (MainFormCreating || !WaitingData()) return false;
  waiting_ = false;
  return true;
}

}  // namespace orb
