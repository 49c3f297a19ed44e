// The main window's caption, command enabling, key routing and wait guard.
#include <gtest/gtest.h>

#include "editor/core/catalogue_view.h"
#include "editor/core/main_state.h"
#include "editor/core/small_dialogs.h"

namespace orb {
namespace {

TEST(EditorCaption, Table) {
  // BDLoaded is not set here, so captions built on this state end with the "no connection" text,
  // unless another source type is chosen.
  auto base = [] {
    TCaptionState s;
    s.DataBaseName = "x.fdb";
    return s;
  };
  TCaptionState noConnection = base();
  TCaptionState tolm = base();
  tolm.TypeWagon = 100;
  TCaptionState filtered = base();
  // With the database loaded, the filter text takes the place of the connection warning. The
  // railway's trailing blanks are trimmed before "ж. д. " is added.
  filtered.BDLoaded = true;
  filtered.ComboCaption = "Ж.-д. ветки";
  filtered.RailwayChecked = true;
  filtered.RailwayCaption = "Северная  ";
  filtered.Division = 7;
  TCaptionState allRailways = filtered;
  // Division -1 stands for no single division: the "ШЧ - 7" part goes, but the blank after "ж. д."
  // stays.
  allRailways.Division = -1;
  TCaptionState folder = base();
  // Types 2 and 3 name their own source in place of the database file, and give no connection
  // warning although BDLoaded is false.
  folder.SelBranchType = 2;
  folder.CatalogueDir = "/data/trips";
  TCaptionState dorvik = base();
  dorvik.SelBranchType = 3;
  TCaptionState dorvikNamed = dorvik;
  dorvikNamed.DorvikExists = true;
  dorvikNamed.DorvikName = "/srv/dorvik";
  struct Case {
    TCaptionState s;
    std::string caption;
  } cases[] = {
      {noConnection, "Редактор БД ОРБ-АЛС    Файл БД - x.fdb    Нет соединения с БД!"},
      {tolm, "Редактор БД ТОЛМ    Файл БД - x.fdb    Нет соединения с БД!"},
      {filtered, "Редактор БД ОРБ-АЛС    Файл БД - x.fdb   Ж.-д. ветки - Северная ж. д. ШЧ - 7"},
      {allRailways, "Редактор БД ОРБ-АЛС    Файл БД - x.fdb   Ж.-д. ветки - Северная ж. д. "},
      {folder, "Редактор БД ОРБ-АЛС    Каталог - /data/trips    Файлы *.orbbr, *.orbrt, *.orbsn"},
      {dorvik, "Редактор БД ОРБ-АЛС   БД ДОРВИК"},
      {dorvikNamed, "Редактор БД ОРБ-АЛС   БД ДОРВИК - /srv/dorvik"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildCaption(c.s), c.caption);
}

// A starting state with a block current on a loaded database; each test changes only the fields it
// is about.
TCommandInputs BranchBlock() {
  TCommandInputs in;
  in.BDLoaded = true;
  in.HasLine = true;
  in.HasObject = true;
  in.ObjType = rocBlock;
  in.HasBlock = in.HasWay = in.HasHaul = true;
  return in;
}

TEST(EditorCommands, NewObjectsOfABlock) {
  // The last two columns are the expected results. Translations need a joint, no tonal circuits
  // and no translations yet; JTCs need a tonal block that has none yet. With both joint and tonal
  // set, only NewJTC is offered.
  struct Case {
    int joint, tonal, transl, jtcs;
    bool newTransl, newJTC;
  } cases[] = {
      {1, 0, 0, 0, true, false},  // translations only for a joint without tonal circuits
      {1, 0, 1, 0, false, false},
      {0, 0, 0, 0, false, false},
      {0, 1, 0, 0, false, true},
      {1, 1, 0, 0, false, true},
      {0, 1, 0, 2, false, false},
  };
  for (const auto& c : cases) {
    TCommandInputs in = BranchBlock();
    in.BlockDielectricJoint = c.joint;
    in.BlockTonal = c.tonal;
    in.BlockTranslations = c.transl;
    in.BlockJTCs = c.jtcs;
    TEditorCommands cmd = ComputeCommands(in);
    EXPECT_EQ(cmd.NewTransl, c.newTransl) << c.joint << c.tonal << c.transl << c.jtcs;
    EXPECT_EQ(cmd.NewJTC, c.newJTC) << c.joint << c.tonal << c.transl << c.jtcs;
    // These do not depend on the block's joint, tonal flag or contents, so they must hold for each
    // row of the table.
    EXPECT_TRUE(cmd.NewSaut && cmd.NewOther && cmd.NewWay && cmd.NewStation);
    EXPECT_FALSE(cmd.NewBlocks);  // a block is current
  }
  // The same state on a route: the commands that create a branch's own objects go off, although
  // block, way and haul are still set.
  TCommandInputs route = BranchBlock();
  route.LineType = brtpRoute;
  TEditorCommands r = ComputeCommands(route);
  EXPECT_FALSE(r.NewSaut || r.NewWay || r.NewStation || r.NewStationBefore);
  EXPECT_TRUE(r.NewBranch && r.NewRoute && r.InvertRoute && r.RouteCheck);
}

TEST(EditorCommands, EditAndDeleteByKind) {
  // Three levels of permission: edit and delete, edit only, or neither. Add is expected whichever
  // kind is current.
  struct Case {
    TRailObjConst kind;
    bool edit, del;
  } cases[] = {
      {rocBlock, true, true},        {rocBranchNode, false, false}, {rocHaul, true, false},
      {rocTC, true, false},          {rocNodesDirection, false, false}, {rocKilometer, true, false},
      {rocStation, true, true},
  };
  for (const auto& c : cases) {
    TCommandInputs in = BranchBlock();
    in.ObjType = c.kind;
    TEditorCommands cmd = ComputeCommands(in);
    EXPECT_TRUE(cmd.Add);
    EXPECT_EQ(cmd.Edit, c.edit) << int(c.kind);
    EXPECT_EQ(cmd.Delete, c.del) << int(c.kind);
  }
  TCommandInputs routes = BranchBlock();
  routes.SelBranchType = 1;
  // With SelBranchType 1 the list chosen decides too: list 6 blocks editing and list 1 allows both
  // commands, for the same current object.
  routes.SelectedList = 6;
  EXPECT_FALSE(ComputeCommands(routes).Edit);
  routes.SelectedList = 1;
  EXPECT_TRUE(ComputeCommands(routes).Edit && ComputeCommands(routes).Delete);
  TCommandInputs files = BranchBlock();
  // Type 2 turns off all three commands, even with a database loaded and a block current.
  files.SelBranchType = 2;
  TEditorCommands f = ComputeCommands(files);
  EXPECT_FALSE(f.Add || f.Edit || f.Delete);
  // No line and no object: a loaded database alone is enough for Add, and without it Settings and
  // Search go off as well.
  TCommandInputs none;
  none.BDLoaded = true;
  EXPECT_TRUE(ComputeCommands(none).Add);
  none.BDLoaded = false;
  EXPECT_FALSE(ComputeCommands(none).Add || ComputeCommands(none).Settings || ComputeCommands(none).Search);
}

TEST(EditorCommands, SplitOnlyInsideTheBranch) {
  // Numbers count from 0 among five items, so 0 and 4 are the two ends. Only station 2 has
  // something on both sides to split, while joining is offered at all three.
  for (int number : {0, 2, 4}) {
    TCommandInputs in = BranchBlock();
    in.ObjType = rocStation;
    in.HasStation = true;
    in.StationNumber = number;
    in.BranchItemsCount = 5;
    TEditorCommands cmd = ComputeCommands(in);
    EXPECT_TRUE(cmd.JoinStations);
    EXPECT_EQ(cmd.SplitBranch, number == 2) << number;
  }
}

TEST(EditorKeys, Routing) {
  TEditorCommands all;
  // RouteKey returns a command only if it is enabled here, so what is left unset also shapes the
  // results below.
  all.NewWay = all.Delete = true;
  EXPECT_EQ(RouteKey(TEditorKey::N, true, TFocusKind::Other, false, rocHaulWay, all), TKeyCommand::NewWay);
  EXPECT_EQ(RouteKey(TEditorKey::N, true, TFocusKind::Other, false, 0, all), TKeyCommand::None);
  EXPECT_EQ(RouteKey(TEditorKey::N, true, TFocusKind::Other, false, rocSAUT, all), TKeyCommand::None);
  EXPECT_EQ(RouteKey(TEditorKey::N, false, TFocusKind::Other, false, rocHaulWay, all), TKeyCommand::None);
  // While a text field or the parameter editor has the focus, Delete belongs to the text being
  // typed and must not remove an object.
  EXPECT_EQ(RouteKey(TEditorKey::Delete, false, TFocusKind::TextEdit, false, 0, all), TKeyCommand::None);
  EXPECT_EQ(RouteKey(TEditorKey::Delete, false, TFocusKind::ParamEditor, false, 0, all), TKeyCommand::None);
  EXPECT_EQ(RouteKey(TEditorKey::Delete, false, TFocusKind::Other, false, 0, all), TKeyCommand::Delete);
  EXPECT_EQ(RouteKey(TEditorKey::Delete, false, TFocusKind::None, false, 0, TEditorCommands{}), TKeyCommand::None);
  // Enter and Escape become Apply and Cancel when the fourth argument is true; with false, Escape
  // does nothing.
  EXPECT_EQ(RouteKey(TEditorKey::Enter, false, TFocusKind::Other, true, 0, all), TKeyCommand::Apply);
  EXPECT_EQ(RouteKey(TEditorKey::Escape, false, TFocusKind::Other, true, 0, all), TKeyCommand::Cancel);
  EXPECT_EQ(RouteKey(TEditorKey::Escape, false, TFocusKind::Other, false, 0, all), TKeyCommand::None);
}

TEST(EditorWaitGuard, NoWaitWhileCreatingAndNoReentry) {
  // The guard starts with MainFormCreating set, so the first Open is refused. After that, Open and
  // Close each succeed once per wait, and a repeated call returns false.
  TWaitGuard g;
  EXPECT_FALSE(g.Open());
  g.MainFormCreating = false;
  EXPECT_TRUE(g.Open());
  EXPECT_FALSE(g.Open());
  EXPECT_TRUE(g.Close());
  EXPECT_FALSE(g.Close());
}

TEST(EditorCatalogue, SmallRules) {
  // A type that does not agree with the flag falls back to 0: type 2 when it is true, type 3 when
  // it is false. Type 1 is kept with the flag false.
  EXPECT_EQ(TCatalogueController::NormalisedSelBranchType(2, true), 0);
  EXPECT_EQ(TCatalogueController::NormalisedSelBranchType(3, false), 0);
  EXPECT_EQ(TCatalogueController::NormalisedSelBranchType(3, true), 3);
  EXPECT_EQ(TCatalogueController::NormalisedSelBranchType(1, false), 1);
  EXPECT_EQ(DorvikWayItem(5).Caption, "I");
  EXPECT_EQ(DorvikWayItem(5).Number, -1);
  EXPECT_EQ(DorvikWayItem(6).Caption, "II");
  EXPECT_EQ(DorvikWayItem(6).Number, 2);
  // The sign carries the direction: with 1 way 3 stays 3, with 0 it becomes -3.
  EXPECT_EQ(SignedWayNumber(3, 1), 3);
  EXPECT_EQ(SignedWayNumber(3, 0), -3);
  // Button 2 on four levels: levels 0 and 1 visible.
  EXPECT_TRUE(TreeNodeExpanded(2, 0));
  // The cases fit the rule that a level is expanded when level + 1 is below the button's number:
  // for button 2, level 0 is (1 < 2) and level 1 is not (2 < 2).
  EXPECT_FALSE(TreeNodeExpanded(2, 1));
  EXPECT_FALSE(TreeNodeExpanded(1, 0));
  EXPECT_TRUE(TreeNodeExpanded(4, 2));
  // One column for each way up to a limit of six, so nine ways still get six columns.
  EXPECT_EQ(WayGroupColumns(3), 3);
  EXPECT_EQ(WayGroupColumns(9), 6);
}

TEST(EditorDialogs, PathComposition) {
  TPathDialogModel m;
  m.InitServer("/d/x.fdb", false);
  EXPECT_TRUE(m.Local);
  EXPECT_EQ(m.DataBaseName(), "/d/x.fdb");
  // The server is put before the path only when Local is off; a local path is used as it is.
  m.Local = false;
  m.Server = "srv";
  EXPECT_EQ(m.DataBaseName(), "srv:/d/x.fdb");
  // The flag decides how "localhost:" is read: with true the prefix is removed and the path is
  // local, with false localhost is kept as a server name.
  m.InitServer("localhost:/d/x.fdb", true);
  EXPECT_TRUE(m.Local);
  EXPECT_EQ(m.Server, "");
  EXPECT_EQ(m.Path, "/d/x.fdb");
  m.InitServer("localhost:/d/x.fdb", false);
  EXPECT_FALSE(m.Local);
  EXPECT_EQ(m.Server, "localhost");
  m.InitFolder("/trips");
  EXPECT_EQ(m.Caption(), "Выбор каталога с файлами *.orbbr, *.orbrt, *.orbsn");
  EXPECT_EQ(m.PathCaption(), "Текущий каталог");
}

TEST(EditorDialogs, DivisionItemsSortNumerically) {
  // Numbers are padded with a blank to two places, so they line up and sort properly as text too:
  // " 3" comes before "10", while a bare "3" would come after it.
  EXPECT_EQ(DivisionListItems({10, 7, 3}), (std::vector<std::string>{" 3", " 7", "10"}));
}

}  // namespace
}  // namespace orb
