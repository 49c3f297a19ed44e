/*
 * Exercises the branch catalogue together with the drawer that shows its current line: adding
 * lines, selecting one, loading its content, linking the route's objects and travelling. A test
 * usually installs a loader callback, adds lines and selects one; the selection runs the loader,
 * and the test then reads the result from the catalogue, the drawer or a recording view. Most
 * routes come from FillJunctionRoute, so the expected distances and ordinates follow from its
 * layout. Attaching a drawer before the selection matters: without one, selecting a route does not
 * link its objects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "branches/branch_lines.h"
#include "branches/tests/routes.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "testing/messages.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using test::MessageOf;

// Tolerance in kilometres, so one millimetre. Several checks that involve float ordinates use 1e-5
// instead, because neighbouring floats near 11 are already about 1e-6 apart.
constexpr double kEps = 1e-6;

// The key matters only where a test looks a branch up by key; elsewhere it stays 0.
TBranchParams BranchNamed(const std::string& name, std::int32_t key = 0) {
  TBranchParams p;
  p.Name = name;
  p.BranchKey = key;
  return p;
}

// Records what the catalogue tells its views.
struct RecordingView : IBranchesView {
  // Calls in the order received, the list kind written as its number: "select0:2" is index 2 of
  // the branch list. Tests compare the first or last entry, so the order of the notifications is
  // part of what they check.
  std::vector<std::string> calls;
  void LinesChanged(TORBBranches&, TBranchListKind k) override { calls.push_back("lines" + std::to_string(k)); }
  void LineSelected(TORBBranches&, TBranchListKind k, int i) override {
    calls.push_back("select" + std::to_string(k) + ":" + std::to_string(i));
  }
  void ContentChanged(TORBBranches&) override { calls.push_back("content"); }
  void ContentCleared(TORBBranches&) override { calls.push_back("cleared"); }
  // A null object is written as "-", so losing the current object can be told from gaining one
  // without dereferencing it.
  void CurrentObjectChanged(TORBBranches&, TRailObject* o) override {
    calls.push_back("current " + (o ? o->ObjName() : std::string("-")));
  }
  // The trailing minus marks a null object; the load failure test relies on it to see that the
  // parameters shown were emptied.
  void ShowParams(TORBBranches&, TRailObject* o) override { calls.push_back(o ? "params" : "params-"); }
  void SetListsEnabled(TORBBranches&, bool e) override { calls.push_back(e ? "unlock" : "lock"); }
};

TEST(Catalogue, LineNamesNumbersAndCounters) {
  TORBBranches c;
  for (const char* n : {"x", "y", "z"}) c.AddBranch(BranchNamed(n));
  for (int i = 0; i < 3; ++i) {
    // The component name comes from the count of branches, not from the parameters: "x" at index 0
    // becomes "Branch1". The given name appears in the list's strings instead, as the check for
    // "z" shows.
    EXPECT_EQ(c.GetBranch(i)->Name(), "Branch" + std::to_string(i + 1));
    EXPECT_EQ(c.GetBranch(i)->Number(), i);
    EXPECT_EQ(c.GetBranch(i)->BranchType(), brtpBranch);
  }
  EXPECT_EQ(c.Lines(blkBranches).Strings(2), "z");
  TBranchLine* r = c.AddRoute(TRouteParams{7, "route"});
  EXPECT_EQ(r->Name(), "Route1");
  EXPECT_EQ(r->BranchType(), brtpRoute);
  EXPECT_EQ(r->RouteParams().RouteKey, 7);
  TSessionParams sp;
  sp.Name = "trip";
  EXPECT_EQ(c.AddSession(sp)->BranchType(), brtpSession);
  // The last argument is what Correct() returns later; the path is kept as given, relative to the
  // catalogue's folder.
  TBranchLine* f = c.AddBranchLine("file", "sub/a.orbrt", false);
  EXPECT_EQ(f->Name(), "BranchLine1");
  EXPECT_EQ(f->ShortPath(), "sub/a.orbrt");
  EXPECT_FALSE(f->Correct());
  // A district is named like a branch; a name in use gets 1000 added.
  TBranchLine* d = c.AddDorvikDistrict(BranchNamed("district"), 11, 22);
  // Districts have their own count, so this one is number 0 and would be "Branch1". The branch "x"
  // holds that name, hence 1 + 1000.
  EXPECT_EQ(d->Name(), "Branch1001");
  EXPECT_EQ(d->Number(), 0);
  // The first number passed serves twice, as the structure version and as the route key; the
  // second becomes the session key.
  EXPECT_EQ(d->RailStructVersion(), 11);
  EXPECT_EQ(d->RouteParams().RouteKey, 11);
  EXPECT_EQ(d->SessionParams().SnKey, 22);
  EXPECT_EQ(c.BranchCount(), 3);
  EXPECT_EQ(c.RouteCount(), 1);
  EXPECT_EQ(c.SessionCount(), 1);
  EXPECT_EQ(c.FileLinesCount(), 1);

  // Removes the lines themselves and not just the lists, as the component count shows. The line
  // pointers obtained above are not used past this point.
  c.ClearLines();
  EXPECT_EQ(c.ComponentCount(), 0);
  EXPECT_EQ(c.BranchCount() + c.RouteCount() + c.SessionCount() + c.FileLinesCount() + c.Lines(blkDorvik).Count(), 0);
  EXPECT_EQ(c.AddBranch(BranchNamed("x"))->Name(), "Branch1");
  // The district count goes on.
  TBranchLine* d2 = c.AddDorvikDistrict(BranchNamed("district"), 1, 2);
  EXPECT_EQ(d2->Number(), 1);
  // The district number is now 1, which gives "Branch2". Only "Branch1" is in use after the
  // clearing, so nothing is added.
  EXPECT_EQ(d2->Name(), "Branch2");
}

TEST(Catalogue, SelectingClampsAndLoadsOnce) {
  TORBBranches c;
  RecordingView view;
  c.SetView(&view);
  std::vector<std::string> loaded;
  int branchLoaded = 0, changes = 0;
  c.OnLoadBranchData = [&](TBranchLine& l) { loaded.push_back(l.Name()); };
  c.OnBranchLoaded = [&](TORBBranches&) { ++branchLoaded; };
  c.OnChangeCurrentObject = [&](TORBBranches&) { ++changes; };
  // Selecting in an empty list must neither fail nor reach the view; clamping has no valid index
  // to fall back on here.
  c.SelectBranch(0);  // empty: nothing
  EXPECT_FALSE(c.SelectRoute(0));
  EXPECT_EQ(c.CurrentBranch(), nullptr);
  EXPECT_TRUE(view.calls.empty());

  for (const char* n : {"x", "y", "z"}) c.AddBranch(BranchNamed(n));
  // An index past the end is taken as the last line, 99 becoming 2, and a negative one as the
  // first, -5 becoming 0.
  c.SelectBranch(99);
  EXPECT_EQ(c.CurrentBranch(), c.GetBranch(2));
  EXPECT_EQ(c.CurrentObject(), c.GetBranch(2));
  EXPECT_EQ(c.PreviousBranch(), c.GetBranch(2));
  c.SelectBranch(-5);
  EXPECT_EQ(c.CurrentBranch(), c.GetBranch(0));
  // The line already loaded is not loaded again; the events fire again.
  c.SelectBranch(0);
  // Three selections but two loads. The repeated SelectBranch(0) skips both the loader and
  // OnBranchLoaded, while OnChangeCurrentObject runs again, which is why the counters end at 2 and
  // 3.
  EXPECT_EQ(loaded, (std::vector<std::string>{"Branch3", "Branch1"}));
  EXPECT_EQ(branchLoaded, 2);
  EXPECT_EQ(changes, 3);
  // The view was attached before the branches were added, so a selection as its first entry also
  // shows that AddBranch sends the view nothing.
  EXPECT_EQ(view.calls.front(), "select0:2");
  EXPECT_EQ(view.calls.back(), "params");
}

TEST(Catalogue, ActivatingAnotherLineFreesThePreviousContent) {
  TORBBranches c;
  c.OnLoadBranchData = test::FillJunctionRoute;
  c.AddBranch(BranchNamed("x"));
  c.AddRoute(TRouteParams{1, "r"});
  c.SelectBranch(0);
  TBranchLine* first = c.CurrentBranch();
  EXPECT_GT(first->ComponentCount(), 0);
  // No drawer is attached, so the selection has not linked the route and the linking is asked for
  // directly.
  c.UpdateNumbersInRoute();
  // Three stations, three circuits on H1 and two on H2.
  EXPECT_EQ(c.RouteObjectsCount(), 8);
  ASSERT_TRUE(c.SelectRoute(0));
  // The line stays in the catalogue and the pointer stays valid; just its content is freed. Going
  // back to it therefore means loading it again.
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_EQ(c.CurrentBranch(), c.GetRoute(0));
  EXPECT_EQ(c.RouteObjectsCount(), 0);  // no drawer: not linked, and nothing left of the old line
}

TEST(Catalogue, ALoadFailureIsReportedAndLeavesNoContent) {
  TORBBranches c;
  TORBBranchDrawer drawer;
  drawer.SetBranches(&c);
  RecordingView view;
  c.SetView(&view);
  std::string reported;
  int loadedEvents = 0;
  // Fills the line before throwing, so that there is partial content to discard; a loader that
  // threw at once would not test the clean-up.
  c.OnLoadBranchData = [](TBranchLine& l) {
    test::FillJunctionRoute(l);
    throw Exception("нет связи с базой");
  };
  c.OnLoadError = [&](TORBBranches&, TBranchLine& l, const std::string& m) { reported = l.Name() + ": " + m; };
  c.OnBranchLoaded = [&](TORBBranches&) { ++loadedEvents; };
  c.AddBranch(BranchNamed("x"));
  c.SelectBranch(0);
  // The exception does not leave SelectBranch: its text arrives through OnLoadError, and
  // OnBranchLoaded is not raised.
  EXPECT_EQ(reported, "Branch1: нет связи с базой");
  EXPECT_EQ(loadedEvents, 0);
  // The failed line still becomes the current one, but empty, and the drawer is given no line to
  // show. Code that finds a current branch must not conclude that it has content.
  EXPECT_EQ(c.CurrentBranch(), c.GetBranch(0));
  EXPECT_EQ(c.PreviousBranch(), c.GetBranch(0));
  EXPECT_EQ(c.CurrentBranch()->ComponentCount(), 0);
  EXPECT_EQ(drawer.Branch(), nullptr);
  EXPECT_EQ(view.calls.back(), "params-");
}

TEST(Catalogue, LinkingStopsAtTheFirstGap) {
  TORBBranches c;
  c.OnLoadBranchData = test::FillJunctionRoute;
  c.AddRoute(TRouteParams{1, "r"});
  c.SelectRoute(0);
  TBranchLine& line = *c.CurrentBranch();
  c.UpdateNumbersInRoute();
  ASSERT_EQ(c.RouteObjectsCount(), 8);
  // The chain has open ends: the last object, C, has no successor.
  EXPECT_EQ(c.GetRouteObject(7)->NextObjInRoute(), nullptr);
  EXPECT_EQ(c.GetRouteObject(3)->PrevObjInRoute(), c.GetRouteObject(2));

  // The second haul without a selected way: A, the circuits of H1, B.
  line.GetHaul(1)->SetSelWayNumber(-1);
  ASSERT_EQ(line.GetHaul(1)->SelectedWay(), nullptr);
  // The arguments are positions among the line's items, which alternate stations and hauls: 0 is
  // A, 1 is H1, 2 is B, 3 is H2 and 4 is C. The range covers the whole route, so the early end
  // comes from the gap at H2.
  c.LinkRouteObjects(0, 4);
  std::vector<std::string> names;
  for (int i = 0; i < c.RouteObjectsCount(); ++i) names.push_back(c.GetRouteObject(i)->ObjName());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "1-1П", "1П", "3П", "B"}));
  EXPECT_EQ(c.GetRouteObject(4)->NextObjInRoute(), nullptr);

  // A block section without circuits ends the chain after the circuits before it.
  line.GetHaul(0)->SelectedWay()->AddBlock(test::BlockOf("5", 12.4f, 12.45f));
  // The new section was appended last, giving 1, 3, 5. Exchanging positions 1 and 2 gives 1, 5, 3,
  // so the empty section precedes the one with 3П and cuts it off along with B.
  line.GetHaul(0)->SelectedWay()->BlocksList().Exchange(1, 2);
  c.LinkRouteObjects(0, 4);
  EXPECT_EQ(c.RouteObjectsCount(), 3);  // A 1-1П 1П
  EXPECT_EQ(c.GetRouteObject(2)->NextObjInRoute(), nullptr);
  // Three objects remain at indexes 0 to 2, so 3 is the first invalid index and is refused with an
  // error instead of a null.
  EXPECT_EQ(MessageOf([&] { c.GetRouteObject(3); }), "Неверный индекс (3) для списка RouteObjects!");
}

// A catalogue with its drawer and the junction route "r" in its list.
class CatalogueWithRoute : public ::testing::Test {
 protected:
  // The drawer is attached before a test selects the route, so SelectRoute also links the objects
  // and hands the line to the drawer.
  CatalogueWithRoute() {
    drawer.SetBranches(&c);
    c.OnLoadBranchData = test::FillJunctionRoute;
    c.AddRoute(TRouteParams{1, "r"});
  }
  // Members are destroyed in reverse order, the drawer before the catalogue. Each has to detach
  // from the other when it goes; DrawerAndCatalogueOutliveEachOther checks both orders.
  TORBBranches c;
  TORBBranchDrawer drawer;
};

TEST_F(CatalogueWithRoute, ClearingLeavesNoRouteObjectOrShownLine) {
  ASSERT_TRUE(c.SelectRoute(0));
  // Eight objects without a call of UpdateNumbersInRoute, unlike the test without a drawer.
  ASSERT_EQ(c.RouteObjectsCount(), 8);
  ASSERT_NE(drawer.Branch(), nullptr);
  c.ClearLines();
  EXPECT_EQ(c.RouteObjectsCount(), 0);
  EXPECT_THROW(c.GetRouteObject(0), ERailObjError);
  EXPECT_EQ(drawer.Branch(), nullptr);
  EXPECT_EQ(drawer.WaitObject(), nullptr);
  EXPECT_EQ(c.CurrentObject(), nullptr);
  EXPECT_EQ(c.CurrentBranch(), nullptr);
  // With no current line, renumbering must be harmless and must not bring back objects of the
  // freed route.
  c.UpdateNumbersInRoute();
  EXPECT_EQ(c.RouteObjectsCount(), 0);
}

TEST(Catalogue, TheTerminalDropsRoutesItCannotTravel) {
  // Route 1 has a block section without circuits; routes 2 and 3 are whole.
  auto fill = [](TBranchLine& l) {
    // Names are given in the order of adding, so "Route1" is the first route added in each fresh
    // catalogue.
    const bool broken = l.Name() == "Route1";
    test::FillJunctionRoute(l);
    // The section follows 4П at the end of H2 and has no circuits, so the chain of route objects
    // stops before C and the route cannot be travelled.
    if (broken) l.GetHaul(1)->GetWay(0)->AddBlock(test::BlockOf("6", 4.7f, 4.65f));
  };
  struct Case {
    bool edit;
    int routesLeft;
  } cases[] = {{false, 2}, {true, 3}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.edit);
    TORBBranches c;
    TORBBranchDrawer drawer;
    drawer.SetEditMode(cs.edit);
    drawer.SetBranches(&c);
    int routeLoaded = 0;
    c.OnRouteLoaded = [&](TORBBranches&) { ++routeLoaded; };
    c.OnLoadBranchData = fill;
    for (int k = 1; k <= 3; ++k) c.AddRoute(TRouteParams{k, "r" + std::to_string(k)});
    // Outside edit mode Route1 is loaded, found broken and removed; Route2 moves to index 0 and is
    // loaded in its place. That makes two OnRouteLoaded events and two routes left. In edit mode
    // Route1 stays, so that it can be edited, with one event and no readiness to travel.
    ASSERT_TRUE(c.SelectRoute(0));
    EXPECT_EQ(c.RouteCount(), cs.routesLeft);
    ASSERT_NE(c.CurrentBranch(), nullptr);
    EXPECT_EQ(drawer.Branch(), c.CurrentBranch());
    EXPECT_EQ(c.CurrentBranch()->Name(), cs.edit ? "Route1" : "Route2");
    EXPECT_EQ(routeLoaded, cs.edit ? 1 : 2);
    EXPECT_EQ(drawer.ReadyToTravel(), !cs.edit);
  }

  // Nothing travellable: the list empties.
  TORBBranches c;
  TORBBranchDrawer drawer;
  drawer.SetBranches(&c);
  c.OnLoadBranchData = [](TBranchLine& l) {
    test::FillJunctionRoute(l);
    l.GetHaul(0)->GetWay(0)->AddBlock(test::BlockOf("6", 12.4f, 12.45f));
  };
  c.AddRoute(TRouteParams{1, "a"});
  c.AddRoute(TRouteParams{2, "b"});
  // The result is true although both routes are dropped and no line remains current. A caller must
  // check CurrentBranch() and not rely on the return value.
  EXPECT_TRUE(c.SelectRoute(1));
  EXPECT_EQ(c.RouteCount(), 0);
  EXPECT_EQ(c.CurrentBranch(), nullptr);
  EXPECT_EQ(c.CurrentObject(), nullptr);
  EXPECT_EQ(drawer.Branch(), nullptr);
}

TEST(Catalogue, FindingLinesAndObjects) {
  TORBBranches c;
  c.AddBranch(BranchNamed("x", 5));
  c.AddRoute(TRouteParams{6, "r"});
  TSessionParams sp;
  sp.SnKey = 7;
  c.AddSession(sp);
  EXPECT_EQ(c.FindBranchByKey(5), c.GetBranch(0));
  EXPECT_EQ(c.FindRouteByKey(6), c.GetRoute(0));
  EXPECT_EQ(c.FindSessionByKey(7), c.GetSession(0));
  EXPECT_EQ(c.FindRouteByKey(99), nullptr);
  // Object searches look in the current line, and adding lines has not made one current.
  EXPECT_EQ(c.FindObjectByName("A", rocStation), nullptr);  // no current line
  // Selecting a session by its key; an unknown key changes nothing.
  sp.SnKey = 8;
  c.AddSession(sp);
  c.SelectSessionByKey(8);
  EXPECT_EQ(c.CurrentBranch(), c.GetSession(1));
  c.SelectSessionByKey(99);
  EXPECT_EQ(c.CurrentBranch(), c.GetSession(1));
  c.SelectSessionByKey(7);
  EXPECT_EQ(c.CurrentBranch(), c.GetSession(0));

  c.OnLoadBranchData = test::FillJunctionRoute;
  c.SelectRouteByKey(6);
  ASSERT_EQ(c.CurrentBranch(), c.GetRoute(0));
  TStation* b = c.CurrentBranch()->GetStation(1);
  // The stored name gets trailing spaces. The searches below, with none and with three, show that
  // trailing spaces are ignored on both sides, while letter case counts.
  b->SetObjName("Бор  ");
  EXPECT_EQ(c.FindStationByName("Бор"), b);
  EXPECT_EQ(c.FindStationByName("Бор   "), b);
  EXPECT_EQ(c.FindStationByName("бор"), nullptr);
  // The class is part of the search: a station's name is not found among the hauls.
  EXPECT_EQ(c.FindObjectByName("Бор", rocHaul), nullptr);
  EXPECT_EQ(c.FindHaulByName("A - B"), c.CurrentBranch()->GetHaul(0));

  // An other object outside every block section becomes current and is refused.
  TOtherObjectParams op;
  // The sections of H1 cover ordinates 10.3 to 12.4, so 12.45 lies 50 m past the last one.
  op.ObjOrdinate = 12.45f;
  TOtherObject* o = c.CurrentBranch()->GetHaul(0)->GetWay(0)->AddOtherObj(op);
  EXPECT_EQ(MessageOf([&] { c.FindBlockByOtherObj(o); }), "Некорректная ордината объекта!");
  EXPECT_EQ(c.CurrentObject(), o);
}

TEST(Catalogue, BranchFileExtensions) {
  // The extension must match whole and in lower case. A longer ending such as ".orbsnbak" does not
  // count, nor does a bare "orbsn" without a dot, while a dot in the folder name does no harm.
  struct Case {
    const char* name;
    bool branch;
  } cases[] = {{"a.orbbr", true},     {"dir.x/a.orbrt", true}, {"trip/s.orbsn", true},  {"a.ORBBR", false},
               {"a.orbsnbak", false}, {"a.orbrslt", false},    {"orbsn", false},        {"", false}};
  for (const Case& cs : cases) EXPECT_EQ(IsBranchFileExt(cs.name), cs.branch) << cs.name;
}

// A route written as a text component file.
void WriteRouteFile(const std::string& path) {
  TBranchLine source(nullptr);
  test::FillJunctionRoute(source);
  source.SetName("FileBranch");
  WriteComponentToTextFile(&source, path);
}

TEST(Catalogue, FileLinesLoadTheirFilesInsideTheFolder) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "2024.05.01 10-00");
  WriteRouteFile(dir.Str("2024.05.01 10-00/route.orbrt"));
  TORBBranches c;
  // Set before any selection, because the short paths of the file lines are resolved against this
  // folder.
  c.SetFileBranchesDirName(dir.Str());
  c.AddBranchLine("trip folder", "2024.05.01 10-00", true);  // no branch file: made current only
  c.AddBranchLine("route", "2024.05.01 10-00/route.orbrt", true);
  c.AddBranchLine("escape", "../route.orbrt", true);
  c.SelectFileBranch(0);
  EXPECT_EQ(c.CurrentBranch(), c.GetFileLine(0));
  EXPECT_EQ(c.CurrentBranch()->ComponentCount(), 0);
  c.SelectFileBranch(1);
  ASSERT_EQ(c.CurrentBranch(), c.GetFileLine(1));
  // Three stations and two hauls, read from the file by the catalogue itself: no loader callback
  // is installed.
  EXPECT_EQ(c.CurrentBranch()->BranchItemsCount(), 5);
  EXPECT_EQ(c.CurrentBranch()->BranchType(), brtpRoute);
  // The path climbs out of the catalogue's folder and is refused as a path, with an error that
  // leaves SelectFileBranch instead of going to OnLoadError.
  EXPECT_EQ(MessageOf([&] { c.SelectFileBranch(2); }), "Недопустимый путь файла ветки: \"../route.orbrt\"");

  // The folder line loads nothing of its own, yet selecting it still frees the content of the
  // route line.
  c.SelectFileBranch(0);
  EXPECT_EQ(c.GetFileLine(1)->ComponentCount(), 0);
  c.SelectSessionByDir(dir.Str("2024.05.01 10-00/"));
  // The folder line's own file folder is the catalogue folder: the route's line is taken.
  EXPECT_EQ(c.CurrentBranch(), c.GetFileLine(1));
}

TEST(Catalogue, SingleBranchFromAFileAndBlobs) {
  testing::TempDir dir;
  WriteRouteFile(dir.Str("r.orbrt"));
  TORBBranches c;
  c.AddBranch(BranchNamed("x"));
  // Replaces the catalogue's lines instead of adding to them: the branch "x" is gone afterwards,
  // and the line goes to the route list because of the type stored in the file.
  c.LoadSingleBranch(dir.Str("r.orbrt"));
  ASSERT_EQ(c.RouteCount(), 1);
  EXPECT_EQ(c.BranchCount(), 0);
  TBranchLine* single = c.GetRoute(0);
  EXPECT_EQ(single->Name(), "SingleBranch");
  EXPECT_EQ(single->Number(), 0);
  EXPECT_EQ(single->BranchItemsCount(), 5);
  EXPECT_EQ(c.CurrentBranch(), single);
  EXPECT_EQ(c.CurrentObject(), single);
  // The list shows the route's own title, not the component name "SingleBranch".
  EXPECT_EQ(c.Lines(blkRoutes).Strings(0), "A - C");
  EXPECT_THROW(c.LoadSingleBranch(dir.Str("missing.orbrt")), Exception);

  // A database blob goes into the current line.
  TBranchLine source(nullptr);
  test::FillJunctionRoute(source);
  std::vector<std::uint8_t> blob = WriteComponentToBinary(&source);
  c.ClearLines();
  c.LoadBranchFromBlob(blob);  // no current line: nothing
  // LoadBranchFromBlob fills the current line, so this works only because the selected line is
  // already current when the loader runs.
  c.OnLoadBranchData = [&](TBranchLine&) { c.LoadBranchFromBlob(blob); };
  c.AddRoute(TRouteParams{1, "r"});
  c.SelectRoute(0);
  EXPECT_EQ(c.CurrentBranch()->BranchItemsCount(), 5);
  EXPECT_EQ(c.CurrentBranch()->GetStation(2)->ObjName(), "C");
  // A damaged blob: the stream's error, and the line is left without content.
  c.OnLoadBranchData = [&](TBranchLine&) { c.LoadBranchFromBlob(std::span(blob).first(blob.size() / 2)); };
  std::string reported;
  c.OnLoadError = [&](TORBBranches&, TBranchLine&, const std::string& m) { reported = m; };
  c.AddRoute(TRouteParams{2, "r2"});
  c.SelectRoute(1);
  EXPECT_FALSE(reported.empty());
  EXPECT_EQ(c.CurrentBranch()->ComponentCount(), 0);
}

TEST(Catalogue, EmptyRoute) {
  TORBBranches c;
  TORBBranchDrawer drawer;
  drawer.SetBranches(&c);
  // The arguments are the begin and end ordinates in kilometres, so the length is 12 - 10 = 2.
  c.CreateEmptyRoute(10.0f, 12.0f);
  ASSERT_NE(c.CurrentBranch(), nullptr);
  EXPECT_TRUE(c.CurrentBranch()->EmptyRoute());
  EXPECT_TRUE(c.EmptyRouteActive());
  EXPECT_NEAR(drawer.MainLen(), 2.0, kEps);
  // The empty route is current without being in the route list, so code that walks the list will
  // not meet it.
  EXPECT_EQ(c.RouteCount(), 0);
  ASSERT_TRUE(drawer.ReadyToTravel());
  drawer.StartTravel();
  // There are no stations or circuits to wait for, so the line itself stands as the awaited
  // object.
  EXPECT_EQ(drawer.WaitObject(), c.CurrentBranch());
  EXPECT_FALSE(drawer.TravelProc());
  c.ChangeEmptyRouteOrdins(10.0f, 15.0f);  // refused while travelling
  EXPECT_NEAR(drawer.MainLen(), 2.0, kEps);
  drawer.StopTravel();
  c.ChangeEmptyRouteOrdins(10.0f, 15.0f);
  EXPECT_NEAR(drawer.MainLen(), 5.0, kEps);
  c.FreeEmptyRoute();
  EXPECT_EQ(c.CurrentBranch(), nullptr);
  EXPECT_FALSE(c.EmptyRouteActive());
  EXPECT_EQ(drawer.Branch(), nullptr);
  EXPECT_EQ(c.ComponentCount(), 0);

  // Another line loaded after an empty route is never taken for it.
  c.CreateEmptyRoute(1.0f, 2.0f);
  testing::TempDir dir;
  WriteRouteFile(dir.Str("r.orbrt"));
  c.LoadSingleBranch(dir.Str("r.orbrt"));
  EXPECT_FALSE(c.EmptyRouteActive());
  // Must do nothing here: the current line is now an ordinary loaded route, and freeing it would
  // empty the list.
  c.FreeEmptyRoute();
  EXPECT_EQ(c.RouteCount(), 1);
  EXPECT_EQ(c.CurrentBranch(), c.GetRoute(0));
  EXPECT_EQ(c.ComponentCount(), 1);
}

TEST(Catalogue, OrdinateTextsUseTheKilometreOfTheCurrentSector) {
  TORBBranches c;
  // Without a current line the text is empty, not an error.
  EXPECT_EQ(c.StringFromOrdinate(11.5f, ordntpKMM, ','), "");
  c.OnLoadBranchData = test::FillJunctionRoute;
  c.AddRoute(TRouteParams{1, "r"});
  c.SelectRoute(0);
  // No current station or haul: 1000 m.
  c.CurrentBranch()->SetCurrentStation(nullptr);
  c.CurrentBranch()->SetCurrentHaulObject(nullptr);
  EXPECT_EQ(c.StringFromOrdinate(11.5f, ordntpKMM, ','), OrdinateToKMMStr(1000, 11.5f));
  c.SelectObject(c.CurrentBranch()->GetStation(0), false);  // A: kilometre 12 is 1100 m long
  ASSERT_EQ(c.CurrentStation(), c.CurrentBranch()->GetStation(0));
  std::string kmm = c.StringFromOrdinate(11.5f, ordntpKMM, ',');
  // Ordinate 11.5 is halfway through kilometre 12, which is 550 m of its 1100 m; with the default
  // length it would be 500 m. The inequality below proves that the sector's length was really
  // used.
  EXPECT_EQ(kmm, OrdinateToKMMStr(1100, 11.5f));
  EXPECT_NE(kmm, OrdinateToKMMStr(1000, 11.5f));
  EXPECT_NEAR(c.OrdinateFromString(kmm, ordntpKMM, ','), 11.5, 1e-5);
  std::string kmpm = c.StringFromOrdinate(11.5f, ordntpKMPM, ',');
  EXPECT_EQ(kmpm, OrdinateToKMPKMStr(1100, 11.5f));
  EXPECT_NEAR(c.OrdinateFromString(kmpm, ordntpKMPM, ','), 11.5, 1e-5);
  EXPECT_EQ(c.StringFromOrdinate(11.5f, ordntpSCB, ','), "11,500");
  EXPECT_EQ(c.StringFromOrdinate(11.5f, ordntpSCB, '.'), "11.500");
  EXPECT_NEAR(c.OrdinateFromString("11,25", ordntpSCB, ','), 11.25, 1e-6);
  // The separator passed in is the only one accepted; a point where a comma is expected is a
  // conversion error.
  EXPECT_THROW(c.OrdinateFromString("11.25", ordntpSCB, ','), EConvertError);
}

TEST_F(CatalogueWithRoute, SelectingObjectsMovesTheScheme) {
  int changes = 0;
  c.OnChangeCurrentObject = [&](TORBBranches&) { ++changes; };
  ASSERT_TRUE(c.SelectRoute(0));
  TBranchLine& line = *c.CurrentBranch();
  TRailObject* a = line.GetStation(0);
  TRailObject* tc3 = line.GetHaul(0)->GetWay(0)->GetBlock(1)->GetTC(0);  // 3П, 0.8 .. 2.3
  TRailObject* tc4 = line.GetHaul(1)->GetWay(0)->GetBlock(1)->GetTC(0);  // 4П, 3.25 .. 4.0
  // The position at 0: A is current.
  EXPECT_EQ(c.CurrentTraceObject(), a);

  changes = 0;
  c.SelectObject(tc3, false);
  EXPECT_EQ(c.CurrentObject(), tc3);
  EXPECT_EQ(c.CurrentTC(), tc3);
  EXPECT_NEAR(drawer.Distance(), 0.8, kEps);  // the begin outside edit mode
  EXPECT_EQ(changes, 1);
  c.SelectObject(tc3, false);  // the same object: nothing
  EXPECT_EQ(changes, 1);

  // A way that runs against its haul: its circuits are shown at their end.
  line.GetHaul(1)->GetWay(0)->Params().Even = 1;
  c.SelectObject(tc4, false);
  // 4П covers 3.25 to 4.0, so the place chosen moves from the lower distance to the upper one.
  EXPECT_NEAR(drawer.Distance(), 4.0, kEps);

  drawer.SetEditMode(true);
  c.SelectObject(a, false);
  // A covers 0.0 to 0.1, hence 0.05.
  EXPECT_NEAR(drawer.Distance(), 0.05, kEps);  // the middle in edit mode
  EXPECT_TRUE(c.PlaceObjectOnScheme(tc3));     // only asks
  EXPECT_NEAR(drawer.Distance(), 0.05, kEps);
  EXPECT_FALSE(c.PlaceObjectOnScheme(line.GetNodesDirection(0)));  // no place on the scheme

  // Moving the scheme selects the object at the new place.
  drawer.SetEditMode(false);
  changes = 0;
  drawer.SetDistance(2.6);
  EXPECT_EQ(c.CurrentObject(), line.GetHaul(1)->GetWay(0)->GetBlock(0)->GetTC(0));  // 2П
  EXPECT_NEAR(drawer.Distance(), 2.6, kEps);  // the scheme stays where it was put
  // 2П begins at distance 2.5 with ordinate 6.3, and ordinates fall along H2: 6.3 - (2.6 - 2.5) =
  // 6.2.
  EXPECT_NEAR(drawer.Ordin(), 6.2, 1e-5);
  EXPECT_EQ(drawer.DirectOfMotion(), -1);
  EXPECT_EQ(drawer.CurrentSector().SectorIndex, 1);
  EXPECT_EQ(drawer.CurrentSector().Direct, -1);
  // The second sector begins at the axis of B, 2.4, not at the station's edge 2.3. The directions
  // tested below change sign at the same place.
  EXPECT_NEAR(drawer.CurrentSector().SectorBegDistance, 2.4, 1e-5);
  // The direction at any distance, not only at the position.
  const std::pair<double, int> directs[] = {{0.05, 1}, {1.5, 1}, {2.6, -1}, {4.05, -1}};
  for (auto [d, direct] : directs) EXPECT_EQ(drawer.GetDirectByDistance(d), direct) << d;
  EXPECT_EQ(drawer.Traction(), 2);
  EXPECT_EQ(changes, 0);  // not travelling: the scheme itself needs no event
  // B covers 2.3 to 2.5 with its axis at 2.4, so 2.35 still takes the traction of H1.
  drawer.SetDistance(2.35);  // B, before its axis: the haul before it
  EXPECT_EQ(c.CurrentStation(), line.GetStation(1));
  EXPECT_EQ(drawer.Traction(), 1);
  // The first station has no haul before it: a route's start takes the
  // traction of its first haul (where a trip begins, the terminal takes it).
  drawer.SetDistance(0.0);
  EXPECT_EQ(c.CurrentStation(), line.GetStation(0));
  EXPECT_EQ(drawer.Traction(), 1);
}

// The hauls a trip's results lie on (a result at a station counts to the
// haul before its axis or after it) and the axis of the station the first
// one begins at.
TEST(Catalogue, TravelledHaulsOfTheResults) {
  enum Where { kB, k3P, k2P, k4P };
  struct Result {
    Where where;
    float begin, end;
  };
  // At B the axis, 2.4, decides. A result from 2.35 to 2.45 touches both sides and counts to hauls
  // 0 and 1, so travel starts at A. One from 2.42 to 2.48 lies wholly beyond it and counts to haul
  // 1 alone, so travel starts at B.
  struct Case {
    const char* what;
    std::vector<Result> results;
    std::int32_t first, last;
    int station;  // index of the station whose axis is FirstTravelStnDistance; -1: none
  } cases[] = {
      {"no results", {}, -1, -1, -1},
      {"one circuit of H1", {{k3P, 0.8f, 2.3f}}, 0, 0, 0},
      {"over the junction", {{k3P, 0.8f, 2.3f}, {k2P, 2.5f, 3.25f}}, 0, 1, 0},
      {"at B across its axis", {{kB, 2.35f, 2.45f}}, 0, 1, 0},
      {"at B beyond its axis", {{kB, 2.42f, 2.48f}}, 1, 1, 1},
      {"H2 only", {{k4P, 3.25f, 4.0f}}, 1, 1, 1},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    TORBBranches c;
    TORBBranchDrawer drawer;
    drawer.SetBranches(&c);
    c.OnLoadBranchData = test::FillJunctionRoute;
    c.AddRoute(TRouteParams{1, "r"});
    ASSERT_TRUE(c.SelectRoute(0));
    TBranchLine& line = *c.CurrentBranch();
    for (const Result& r : cs.results) {
      TBlockResultsParams p;
      p.BeginDistance = r.begin;
      p.EndDistance = r.end;
      switch (r.where) {
        case kB: line.GetStation(1)->AddBlockResults(p); break;
        case k3P: line.GetHaul(0)->GetWay(0)->GetBlock(1)->GetTC(0)->AddBlockResults(p); break;
        case k2P: line.GetHaul(1)->GetWay(0)->GetBlock(0)->GetTC(0)->AddBlockResults(p); break;
        case k4P: line.GetHaul(1)->GetWay(0)->GetBlock(1)->GetTC(0)->AddBlockResults(p); break;
      }
    }
    EXPECT_EQ(drawer.FirstTravelHaulInd(), cs.first);
    EXPECT_EQ(drawer.LastTravelHaulInd(), cs.last);
    // Without results the distance is -1, a value that no real axis on this route has.
    EXPECT_FLOAT_EQ(drawer.FirstTravelStnDistance(),
                    cs.station < 0 ? -1.0f : static_cast<float>(line.GetStation(cs.station)->AxisDistance()));
  }
}

TEST_F(CatalogueWithRoute, NearestKilometrePost) {
  ASSERT_TRUE(c.SelectRoute(0));
  // Distances here are along the track, not differences of ordinates. From 2.36, post 12 at 1.9 is
  // 460 m behind and post 6 at 2.8 is 440 m ahead, so 6 wins although its ordinate is far from
  // 12.46.
  struct Case {
    double from, to, ordinate;
  } cases[] = {
      {1.3, 0.8, 11.0},   // 11.45: the post behind (500 m) is nearer than 12 (600 m)
      {1.5, 1.9, 12.0},   // 11.64: the one ahead
      {2.36, 2.8, 6.0},   // 12.46: 13 lies beyond the junction, where the nearest post is 6
      {0.05, 0.8, 11.0},  // 10.25: the post behind, 10, is off the route
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.from);
    drawer.SetDistance(cs.from);
    drawer.GoToNearestKMPost();
    EXPECT_NEAR(drawer.Distance(), cs.to, 1e-5);
    EXPECT_NEAR(drawer.Ordin(), cs.ordinate, 1e-5);
  }
}

TEST(Catalogue, DrawerAndCatalogueOutliveEachOther) {
  // Held by pointer outside the inner block, so that it outlives the catalogue it is attached to.
  auto drawer = std::make_unique<TORBBranchDrawer>();
  {
    TORBBranches c;
    c.OnLoadBranchData = test::FillJunctionRoute;
    drawer->SetBranches(&c);
    c.AddRoute(TRouteParams{1, "r"});
    c.SelectRoute(0);
    EXPECT_EQ(c.ORBBranchDrawer(), drawer.get());
  }
  // The catalogue detaches itself when destroyed; otherwise the drawer would keep pointers to it
  // and to its freed line.
  EXPECT_EQ(drawer->Branches(), nullptr);
  EXPECT_EQ(drawer->Branch(), nullptr);

  TORBBranches c;
  {
    TORBBranchDrawer d;
    d.SetBranches(&c);
  }
  EXPECT_EQ(c.ORBBranchDrawer(), nullptr);
  c.AddRoute(TRouteParams{1, "r"});
  // Selecting must still work once the drawer has gone, and with no loader installed.
  EXPECT_TRUE(c.SelectRoute(0));
}

TEST(Catalogue, TravelLocksTheViewsLists) {
  TORBBranches c;
  TORBBranchDrawer drawer;
  RecordingView view;
  c.SetView(&view);
  drawer.SetBranches(&c);
  c.OnLoadBranchData = test::FillJunctionRoute;
  c.AddRoute(TRouteParams{1, "r"});
  c.SelectRoute(0);
  // Drops the entries from the selection, so that the first one left is the first call made by
  // StartTravel.
  view.calls.clear();
  drawer.StartTravel();
  EXPECT_EQ(view.calls.front(), "lock");
  drawer.StopTravel();
  EXPECT_EQ(view.calls.back(), "unlock");
}

}  // namespace
}  // namespace orb
