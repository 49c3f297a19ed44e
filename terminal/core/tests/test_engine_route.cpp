// Route choice against a real embedded database: the demo line stored by the
// editor's data module, chosen by the terminal as a database route, a
// capture along it with the simulator on loopback, the session files of the
// trip and its continuation; the fallbacks when the database or the trip is
// not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "database/tests/db_test_support.h"
#include "database/trip_files.h"
#include "model/rail_objects.h"
#include "platform/component_stream.h"
#include "platform/named_lock.h"
#include "platform/user_messages.h"
#include "processing/data_to_base.h"
#include "terminal/core/term_headless.h"
#include "terminal/core/term_session.h"
#include "terminal/core/tests/engine_fixture.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::BlockResultsOf;
using test::DemoScenario;

// Seconds from one time "dd.mm.yyyy hh:nn:ss" of a trip's records to another.
double SecondsBetween(const std::string& From, const std::string& To) {
  auto at = [](const std::string& t) {
    return EncodeDateTime(std::stoi(t.substr(6, 4)), std::stoi(t.substr(3, 2)), std::stoi(t.substr(0, 2)),
                          std::stoi(t.substr(11, 2)), std::stoi(t.substr(14, 2)), std::stoi(t.substr(17, 2)), 0);
  };
  return (at(To) - at(From)) * 86400.0;
}

struct EngineRoute : test::EngineFixture {
  std::unique_ptr<testing::ScopedEnv> rootEnv;
  std::string db;

  void SetUp() override {
    testing::FirebirdTestRoot();
    RegisterRailObjectClasses();
    rootEnv = std::make_unique<testing::ScopedEnv>("ORB_ROOT", root.Str());
    db = (root / "orb.fdb").string();
    dbtest::WriteDbSettings(root.Path(), db);
  }
  // A fresh database with the demo line and its route; Version: what the
  // database says it is.
  void MakeDemoDatabase(int Version = 65, bool WithRoute = true) {
    fs::copy_file(dbtest::TemplateDatabase(), db, fs::copy_options::overwrite_existing);
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    dm.Connect("SYSDBA");
    if (WithRoute) StoreDemoRoute(dm);
    if (Version != 65)
      dm.RunOperation([&] {
        dm.SendFastSQL(SqlCommand::Raw("alter procedure GET_BD_VERSION returns (VERSION integer) as begin VERSION = " +
                                       std::to_string(Version) + "; end"));
      });
    dm.DisConnect();
  }
  static std::string Read(const fs::path& p) { return testing::ReadFileBytes(p); }
};

TEST_F(EngineRoute, DatabaseRouteIsTravelledAndItsSessionContinuesTheTrip) {
  MakeDemoDatabase();
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 11));
  sim.Start();
  auto engine = MakeEngine();
  ASSERT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteDataBase);
  TRouteChoice& choice = engine->RouteChoice();
  EXPECT_TRUE(engine->Modes().DataBase);
  EXPECT_EQ(choice.RouteNames(), std::vector<std::string>{kDemoRouteName});
  EXPECT_EQ(choice.CurrentRouteText(), kDemoRouteName);
  EXPECT_TRUE(choice.RouteReady());
  EXPECT_EQ(choice.DataBaseText(), db + " (версия  65)");
  // A filter that matches nothing leaves the list empty; clearing it brings the route back.
  choice.SetRouteFilter("Z");
  EXPECT_TRUE(choice.RouteNames().empty());
  choice.SetRouteFilter("");
  ASSERT_EQ(choice.RouteNames().size(), 1u);
  EXPECT_EQ(prompts.Count(), 0u);

  InitBlockAndConnect(*engine, sim);
  ASSERT_TRUE(engine->StartCapture());
  const std::string trip = engine->TripDir();
  EXPECT_NE(trip.find("(A - C)"), std::string::npos);
  // The session copy at the start: a new GUID, open, of this database version.
  const fs::path startCopy = fs::path(trip) / "ORBResults" / "A - C.orbsn";
  ASSERT_TRUE(fs::exists(startCopy));
  std::string sessionStart;
  {
    TBranchLine copy(nullptr);
    ReadComponentFromTextFile(startCopy.string(), &copy);
    const TSessionParams& p = copy.SessionParams();
    EXPECT_EQ(copy.BranchType(), brtpSession);
    EXPECT_EQ(p.SnKey, -1);
    EXPECT_EQ(p.Closed, 0);
    EXPECT_EQ(p.BDVersion, 65);
    EXPECT_EQ(p.SnGUID.size(), 38u);
    EXPECT_EQ(p.SnGUID.front(), '{');
    EXPECT_EQ(p.SnFilesPath, trip);
    EXPECT_EQ(p.StartTime.size(), 19u);
    sessionStart = p.StartTime;
  }
  ASSERT_TRUE(PumpUntil(*engine, [&] { return !engine->Capturing(); }, 60s));

  // Every object of the route is passed in its order, with its own name, and
  // has its block result and result file.
  std::vector<std::string> passed;
  for (const auto& p : engine->PassedItems()) {
    passed.push_back(p.ObjectName);
    EXPECT_TRUE(fs::exists(p.ResultsFile)) << p.ObjectName;
  }
  EXPECT_EQ(passed, DemoRouteObjectNames());
  // The journal holds the database, the session, the changes of circuit and the SAUT point.
  EXPECT_TRUE(JournalHas(*engine, " Терминал работает с базой данных (БД) версии  65."));
  EXPECT_TRUE(JournalHas(*engine, " База данных расположена: " + db));
  EXPECT_TRUE(JournalHas(*engine, " Железная дорога: "));
  EXPECT_TRUE(JournalHas(*engine, "Начата поездка по маршруту: A - C."));
  EXPECT_TRUE(JournalHas(*engine, "Произошла смена рельсовой цепи. Импульсы ДПС="));
  EXPECT_TRUE(JournalHas(*engine, "Обнаружен шлейф"));
  EXPECT_EQ(TTripFiles::ResultFiles(trip).size(), engine->PassedItems().size());

  // The session at the stop, in the trip directory, with the results under
  // their objects; the next capture continues this trip.
  const fs::path closed = fs::path(trip) / "A - C.orbsn";
  ASSERT_TRUE(fs::exists(closed));
  {
    TBranchLine copy(nullptr);
    ReadComponentFromTextFile(closed.string(), &copy);
    EXPECT_EQ(copy.BranchType(), brtpSession);
    const std::string finish = copy.SessionParams().FinishTime;
    ASSERT_EQ(finish.size(), 19u);
    EXPECT_EQ(finish[2], '.');
    EXPECT_EQ(finish[13], ':');
    // The simulator sends the run faster than the block measures it: the
    // trip's times are its frames' (0,448 s each from the start), the
    // session's end and every result's start as its frames have them.
    EXPECT_EQ(copy.SessionParams().StartTime, sessionStart);
    const double frames = static_cast<double>(engine->BlockCounter()) * 0.448;
    ASSERT_GT(frames, 60.0);
    EXPECT_NEAR(SecondsBetween(sessionStart, finish), frames, 2.0) << sessionStart << " - " << finish;
    // Each passed object keeps its block result in the session.
    const std::vector<const TBlockResults*> results = BlockResultsOf(copy);
    std::vector<std::string> owners;
    for (const TBlockResults* r : results) owners.push_back(r->RailParent()->ObjName());
    EXPECT_EQ(owners, DemoRouteObjectNames());
    // Each block result spans its object from where the previous one ended
    // to its own end, numbered in order; the objects the car crossed whole
    // are measured whole.
    ASSERT_EQ(results.size(), DemoRouteObjectNames().size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      const TBlockResultsParams& p = results[i]->Params();
      const TRailObject* owner = results[i]->RailParent();
      SCOPED_TRACE(owner->ObjName());
      EXPECT_EQ(p.BlockNumber, static_cast<std::int32_t>(i + 1));
      EXPECT_NEAR(p.MeasureLength, p.EndDistance - p.BeginDistance, 1e-5);
      EXPECT_NEAR(p.EndDistance, owner->EndDistance(), 0.03);
      if (i > 0) { EXPECT_NEAR(p.BeginDistance, results[i - 1]->Params().EndDistance, 1e-4); }
      if (i > 0 && i + 1 < results.size()) { EXPECT_EQ(p.FullMeasure, 1); }
      EXPECT_GT(p.RawFileBlockEndSample, i > 0 ? results[i - 1]->Params().RawFileBlockEndSample : 0);
      // A result starts where the car entered its object: no earlier than
      // the one before, within the session.
      const double at = SecondsBetween(sessionStart, p.StartTime);
      EXPECT_GE(at, i > 0 ? SecondsBetween(sessionStart, results[i - 1]->Params().StartTime) : -1.0) << p.StartTime;
      EXPECT_LE(at, SecondsBetween(sessionStart, finish) + 1.0) << p.StartTime;
    }
    // The last object is entered well into the run, not at its start.
    EXPECT_GT(SecondsBetween(sessionStart, results.back()->Params().StartTime), frames / 2)
        << results.back()->Params().StartTime;
  }
  EXPECT_EQ(engine->Modes().SelectRoute, kRouteContinue);
  EXPECT_EQ(engine->Modes().LastTripPath, trip);
  EXPECT_FALSE(engine->Modes().DataBase);
  EXPECT_EQ(choice.CurrentRouteText(), fs::path(trip).filename().string());
  EXPECT_EQ(choice.TripFromPathText(), trip);
  ASSERT_NE(engine->Branches().CurrentBranch(), nullptr);
  // The trip reached its route's end: the operator puts the car back onto
  // the route (as a pick in the route's lists does) to continue it.
  EXPECT_EQ(engine->StartRefusal(), kTripRouteFinished);
  engine->Drawer().SetDistance(engine->Drawer().MainLen() - 0.5);
  ASSERT_EQ(engine->StartRefusal(), "");

  // The continuation records into the same trip directory; the session file
  // is kept as its backup meanwhile. The results of each kind measured now
  // are numbered on from the session's last ones (ordinate jumps always); a
  // kind not measured now starts anew.
  // The block results go on from the session's last one.
  const TBranchLine& session = *engine->Branches().CurrentBranch();
  const std::int32_t lastALSN = session.LastALSNNumber, lastJump = session.LastOrdinJumpNumber;
  const std::int32_t lastBlock = session.LastBlockResNumber();
  ASSERT_GT(lastALSN, 0);
  ASSERT_GT(session.LastJTCResNumber, 0);
  ASSERT_EQ(lastBlock, static_cast<std::int32_t>(DemoRouteObjectNames().size()));
  engine->Modes().TRC = false;
  engine->Settings().SaveModes();
  ASSERT_TRUE(engine->StartCapture());
  EXPECT_EQ(engine->ResultsCollector().BlockResultsParams().BlockNumber, lastBlock);
  EXPECT_EQ(engine->ResultsCollector().ResultsNumber(sgntpALSN), lastALSN);
  EXPECT_EQ(engine->ResultsCollector().ResultsNumber(sgntpJump), lastJump);
  EXPECT_EQ(engine->ResultsCollector().ResultsNumber(sgntpTRC), 0);
  EXPECT_EQ(engine->TripDir(), trip);
  EXPECT_FALSE(TTripFiles::FindORBSNBackup(trip).empty());
  engine->StopCapture(kStopOperator);
  ASSERT_TRUE(fs::exists(closed));
  {
    TBranchLine again(nullptr);
    ReadComponentFromTextFile(closed.string(), &again);
    EXPECT_EQ(again.LastBlockResNumber(), lastBlock + 1);
    // Every stretch names the recording that holds it and where it begins,
    // the one the continuation stopped on too.
    for (const TBlockResults* r : BlockResultsOf(again)) {
      SCOPED_TRACE(r->RailParent()->ObjName());
      EXPECT_FALSE(r->Params().RawFileName.empty());
      EXPECT_GE(r->Params().BeginOrdinate, 0.0f);
    }
  }
  engine->Close();
  sim.Stop();
}

// A trip stopped by the end of its route is finished: the next start does
// not continue it past the end, and nothing recorded beyond the end is laid
// on the route's objects.
TEST_F(EngineRoute, ATripThatReachedItsRoutesEndIsNotContinuedPastIt) {
  MakeDemoDatabase();
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 11));
  sim.Start();
  auto engine = MakeEngine();
  ASSERT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteDataBase);
  InitBlockAndConnect(*engine, sim);
  ASSERT_TRUE(engine->StartCapture());
  const std::string trip = engine->TripDir();
  ASSERT_TRUE(PumpUntil(*engine, [&] { return !engine->Capturing(); }, 60s));
  ASSERT_TRUE(JournalHas(*engine, "Начата поездка по маршруту: A - C."));
  const fs::path closed = fs::path(trip) / "A - C.orbsn";
  ASSERT_TRUE(fs::exists(closed));
  const std::size_t results = [&] {
    TBranchLine copy(nullptr);
    ReadComponentFromTextFile(closed.string(), &copy);
    return BlockResultsOf(copy).size();
  }();
  ASSERT_EQ(results, DemoRouteObjectNames().size());
  const double end = engine->Drawer().Distance();
  // The source still continues the trip, but there is nothing left of it.
  ASSERT_EQ(engine->Modes().SelectRoute, kRouteContinue);
  EXPECT_EQ(engine->StartRefusal(), kTripRouteFinished);
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(trip)) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = entries();

  // F12 again while the car goes on: the start is refused with the reason
  // in the journal, before anything is recorded into the trip.
  const std::int64_t frames = engine->BlockCounter();
  EXPECT_FALSE(engine->StartCapture());
  PumpUntil(*engine, [&] { return !engine->Capturing() || engine->BlockCounter() > frames + 100; }, 20s);
  EXPECT_FALSE(engine->Capturing());
  engine->StopCapture(kStopOperator);
  EXPECT_FALSE(JournalHas(*engine, "Продолжена незавершённая поездка"));
  EXPECT_TRUE(JournalHas(*engine, kTripRouteFinished));
  EXPECT_EQ(entries(), before);
  {
    TBranchLine again(nullptr);
    ReadComponentFromTextFile(closed.string(), &again);
    EXPECT_EQ(BlockResultsOf(again).size(), results);
    for (const TBlockResults* r : BlockResultsOf(again)) EXPECT_LE(r->Params().EndDistance, end + 0.03);
  }
  engine->Close();
  sim.Stop();
}

// With the database as the route source, a line of the catalogue takes its
// content from there: a trip session kept in the database its own, the
// route again its own.
TEST_F(EngineRoute, ASessionKeptInTheDatabaseLoadsItsOwnContent) {
  fs::copy_file(dbtest::TemplateDatabase(), db, fs::copy_options::overwrite_existing);
  int sn = 0;
  {
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    dm.Connect("SYSDBA");
    sn = dm.CreateSession(StoreDemoRoute(dm), "{G}", "/t");
    dm.DisConnect();
  }
  auto engine = MakeEngine();
  ASSERT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteDataBase);
  TORBBranches& branches = engine->Branches();
  TSessionParams params;
  params.SnKey = sn;
  params.Name = "Поездка";
  branches.AddSession(params);
  branches.SelectSession(0);
  const TBranchLine* session = branches.CurrentBranch();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->SessionParams().SnKey, sn);
  EXPECT_EQ(session->SessionParams().SnGUID, "{G}");  // read from the database
  EXPECT_EQ(session->StationsCount(), 3);
  branches.SelectRoute(0);
  ASSERT_NE(branches.CurrentBranch(), nullptr);
  EXPECT_EQ(branches.CurrentBranch()->BranchType(), brtpRoute);
  EXPECT_EQ(branches.CurrentBranch()->StationsCount(), 3);
  EXPECT_EQ(prompts.Count(), 0u);
}

TEST_F(EngineRoute, DatabasesOfAnotherVersionAreRefused) {
  for (int version : {64, 66}) {
    MakeDemoDatabase(version);
    prompts.Clear();
    auto engine = MakeEngine();
    EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteNone) << version;
    ASSERT_EQ(prompts.Count(), 1u);
    const std::string text = prompts.Last().text;
    EXPECT_EQ(prompts.Last().caption, "Терминал ОРБ-АЛС");
    EXPECT_NE(text.find("Версия БД:  " + std::to_string(version)), std::string::npos);
    EXPECT_NE(text.find("обновите версию базы данных до 65..."), std::string::npos);
    EXPECT_NE(text.find("Файл БД: " + db), std::string::npos);
    EXPECT_FALSE(engine->Modes().DataBase);
    EXPECT_EQ(engine->Modes().SelectRoute, kRouteNone);
    EXPECT_EQ(engine->RouteChoice().DataBaseText(), "БД не подключена");
    EXPECT_EQ(engine->RouteChoice().DataModule(), nullptr);
    EXPECT_TRUE(engine->Branches().EmptyRouteActive());
  }
}

TEST_F(EngineRoute, FallbacksEndInASourceThatHolds) {
  // No trip to continue, no manual search: the database's routes; the
  // database has none: no route.
  MakeDemoDatabase(65, false);
  auto engine = MakeEngine();
  engine->Modes().LastTripPath.clear();
  prompts.QueueAnswer(TPromptResult::No);
  EXPECT_EQ(engine->SelectRouteSource(kRouteContinue), kRouteNone);
  const auto records = prompts.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].caption, " Продолжение поездки");
  EXPECT_EQ(records[0].text, "Поездка не найдена!\r\nПроизвести поиск поездки вручную?");
  EXPECT_EQ(records[1].caption, " Продолжение поездки");
  EXPECT_EQ(records[1].text, "Ни одного маршрута не найдено!\r\nБудет установлена поездка без маршрута");
  EXPECT_EQ(engine->RouteChoice().CurrentRouteText(), "маршрут не выбран");

  // No database at all: the connection's warning, then no route. The
  // journal keeps the cause; no notice asks to report a fault of the program.
  fs::remove(db);
  prompts.Clear();
  std::vector<TBalloon> notices;
  engine->Journal().OnBalloon = [&](const TBalloon& b) { notices.push_back(b); };
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteNone);
  engine->Journal().OnBalloon = nullptr;
  for (const TBalloon& b : notices) EXPECT_EQ(b.Text.find("Сообщите"), std::string::npos) << b.Text;
  EXPECT_TRUE(JournalHas(*engine, "Файл БД не найден: " + db));
  ASSERT_EQ(prompts.Count(), 1u);
  // It names the file and the reason.
  const std::string text = prompts.Last().text;
  EXPECT_EQ(text.rfind("Не удалось подключиться к базе данных\r\nФайл БД: " + db + "\r\nПричина: ", 0), 0u)
      << text;
  EXPECT_GT(text.size(), std::string("Не удалось подключиться к базе данных\r\nФайл БД: \r\nПричина: ").size() +
                             db.size() + 40);
  // Its last line sends the operator to the database editor.
  EXPECT_TRUE(text.ends_with("\r\nЗапустите редактор базы данных (Редактор БД, orbatlas)...")) << text;

  // No database set at all (a new install root): the editor is named as the
  // way to one.
  dbtest::WriteDbSettings(root.Path(), "");
  prompts.Clear();
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteNone);
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_NE(prompts.Last().text.find("не задан файл БД"), std::string::npos) << prompts.Last().text;
  EXPECT_NE(prompts.Last().text.find("Создайте или выберите базу данных в редакторе базы данных (Редактор БД, orbatlas)"),
            std::string::npos)
      << prompts.Last().text;
  dbtest::WriteDbSettings(root.Path(), db);

  // A file that is no database of this system: said so, with the file.
  testing::WriteFileBytes(db, std::string(16384, 'x'));
  prompts.Clear();
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteNone);
  ASSERT_GE(prompts.Count(), 1u);
  EXPECT_NE(prompts.Records()[0].text.find("Файл БД: " + db), std::string::npos) << prompts.Records()[0].text;
}

TEST_F(EngineRoute, ARouteThatCannotBeTravelledOrReadIsNamedWithTheReason) {
  // A way of the route lost its block sections: the list drops the route,
  // and the operator learns which and why.
  MakeDemoDatabase();
  {
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    dm.Connect("SYSDBA");
    dm.RunOperation([&] {
      dm.SendFastSQL(SqlCommand::Raw("delete from BLOCKS where WAY_KEY = (select max(HAUL_WAY_KEY) from HAUL_WAYS)"));
    });
  }
  auto engine = MakeEngine();
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteNone);
  const std::string told = prompts.Count() ? prompts.Last().text : std::string();
  EXPECT_EQ(told.rfind("Ни одного маршрута не найдено!\r\nМаршрут \"A - C\" не готов к поездке: на перегоне \"", 0), 0u)
      << told;
  EXPECT_NE(told.find("нет блок-участков"), std::string::npos) << told;
  engine->Close();
  engine.reset();

  // The server cannot run the content procedure (its module is missing):
  // the database's own answer reaches the operator, and a headless run asked
  // for a database route records nothing and fails.
  MakeDemoDatabase();
  {
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    dm.Connect("SYSDBA");
    dbtest::MissTheContentModule(dm, "GET_ROUTE_CONTENT", "IN_ROUTE_KEY integer", "BRANCH_LINE_BLOB blob sub_type 0");
  }
  prompts.Clear();
  engine = MakeEngine();
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteNone);
  ASSERT_GE(prompts.Count(), 1u);
  const std::string refused = prompts.Records()[0].text;
  EXPECT_EQ(refused.rfind("Маршрут \"A - C\" не прочитан из базы данных!\r\nПричина: ", 0), 0u) << refused;
  // The module and where it goes, not the engine's words.
  EXPECT_NE(refused.find("модуль содержимого БД liborb_content.so"), std::string::npos) << refused;
  EXPECT_NE(refused.find("plugins/udr"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("UDR module not loaded"), std::string::npos) << refused;
  engine->Close();
  engine.reset();

  std::ostringstream out, err;
  EXPECT_EQ(RunHeadless({"--headless", "--quiet", "--root", root.Str(), "--route", "db:A - C"}, out, err), 2);
  EXPECT_NE(err.str().find("liborb_content.so"), std::string::npos) << err.str();
}

// Two routes of one name (a database of a build that did not keep route
// names apart: its index of names and its trigger are gone): chosen by that
// name (the headless "db:NAME", the first route of the list and of the
// filter, a click in the list), neither is taken; both are named with their
// keys.
TEST_F(EngineRoute, OfTwoRoutesOfOneNameNeitherIsChosenAndBothAreNamed) {
  MakeDemoDatabase();
  {
    TdtmdlORB dm(TORBPro::orbproBDEditor);
    dm.Connect("SYSDBA");
    dm.RunOperation([&] { dm.SendFastSQL(SqlCommand::Raw("drop index UX_ROUTES_NAME")); });
    dm.RunOperation([&] { dm.SendFastSQL(SqlCommand::Raw("drop trigger ROUTES_BI0")); });
    dm.RunOperation([&] {
      dm.SendFastSQL(SqlCommand::Raw("insert into ROUTES (ROUTE_KEY, NAME) select ROUTE_KEY + 1000, NAME from ROUTES"));
      dm.SendFastSQL(SqlCommand::Raw(
          "insert into ROUTE_HAULS (ROUTE_KEY, HAUL_INDEX, HAUL_KEY, BEGIN_STN_KEY, END_STN_KEY) "
          "select ROUTE_KEY + 1000, HAUL_INDEX, HAUL_KEY, BEGIN_STN_KEY, END_STN_KEY from ROUTE_HAULS"));
    });
  }
  auto namesBoth = [](const std::string& text) {
    std::size_t keys = 0;
    for (std::size_t at = text.find("\"A - C\" (ключ "); at != std::string::npos; at = text.find("\"A - C\" (ключ ", at + 1))
      ++keys;
    return text.find("Маршрут \"A - C\" не выбран") != std::string::npos && keys == 2;
  };
  std::ostringstream out, err;
  EXPECT_EQ(RunHeadless({"--headless", "--quiet", "--root", root.Str(), "--route", "db:A - C"}, out, err), 2);
  EXPECT_TRUE(namesBoth(err.str())) << err.str();

  auto engine = MakeEngine();
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteDataBase);
  TRouteChoice& choice = engine->RouteChoice();
  EXPECT_EQ(choice.RouteNames(), (std::vector<std::string>{"A - C", "A - C"}));
  EXPECT_FALSE(engine->RouteChosen());
  EXPECT_TRUE(namesBoth(prompts.Count() ? prompts.Last().text : "")) << (prompts.Count() ? prompts.Last().text : "");
  for (const std::function<void()>& choose : std::vector<std::function<void()>>{
           [&] { choice.SetRouteFilter("A"); }, [&] { EXPECT_FALSE(choice.SelectRoute(1)); }}) {
    prompts.Clear();
    choose();
    EXPECT_FALSE(engine->RouteChosen());
    EXPECT_EQ(choice.CurrentRouteText(), kNoRouteChosen);
    EXPECT_TRUE(namesBoth(prompts.Count() ? prompts.Last().text : ""));
  }
  engine->Close();
}

// The route list read; another user deletes a route of it; chosen, it is
// told as the editor tells it and the list is read again without it.
TEST_F(EngineRoute, ARouteAnotherUserDeletedIsToldAndLeavesTheList) {
  MakeDemoDatabase();
  TdtmdlORB editor(TORBPro::orbproBDEditor);
  editor.Connect("SYSDBA");
  int key = 0;
  editor.RunOperation([&] {
    editor.SendFastSQL(SqlCommand::Raw("select min(ROUTE_KEY) from ROUTES"));
    key = editor.FastStatement()->Field(0).AsInteger();
    editor.ResetFastFields();
  });
  const int reverse = editor.InvertRouteToBase(key);
  auto engine = MakeEngine();
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteDataBase);
  TRouteChoice& choice = engine->RouteChoice();
  ASSERT_EQ(choice.RouteNames(), (std::vector<std::string>{"A - C", "C - A"}));
  editor.ExecKeyStatement(sqlDeleteRoute, reverse);
  prompts.Clear();
  EXPECT_FALSE(choice.SelectRoute(1));
  ASSERT_EQ(prompts.Count(), 1u);
  EXPECT_EQ(prompts.Last().text, "Маршрут \"C - A\": объект удалён из БД другим пользователем!");
  EXPECT_EQ(choice.RouteNames(), (std::vector<std::string>{"A - C"}));
  EXPECT_EQ(choice.CurrentRouteText(), kNoRouteChosen);
  // The route left is chosen as ever.
  EXPECT_TRUE(choice.SelectRoute(0));
  engine->Close();
}

// A damaged database file (pages in its middle overwritten) is never taken
// for one without routes: the engine's failure reaches the operator in
// Russian, naming the file, and no "Ни одного маршрута не найдено!".
TEST_F(EngineRoute, ADamagedDatabaseIsToldNotTakenForAnEmptyOne) {
  MakeDemoDatabase();
  ASSERT_TRUE(testing::DamageMiddlePages(db));
  auto engine = MakeEngine();
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteNone);
  ASSERT_GE(prompts.Count(), 1u);
  std::string all;
  for (const auto& r : prompts.Records()) all += r.text + "\n";
  EXPECT_NE(all.find("Файл БД " + db + " повреждён"), std::string::npos) << all;
  EXPECT_EQ(all.find("Ни одного маршрута не найдено!"), std::string::npos) << all;
  EXPECT_EQ(all.find("page"), std::string::npos) << all;
}

// A headless terminal on an install root of its own keeps its lock there: a
// terminal running on the user's root does not refuse it the database.
TEST_F(EngineRoute, AHeadlessTerminalKeepsItsLockUnderItsOwnRoot) {
  MakeDemoDatabase();
  testing::TempDir home("orb-home");
  testing::ScopedEnv userRoot("ORB_ROOT", home.Str());
  TNamedLock running(GetDMMutexName(TORBPro::orbproTerminal));
  ASSERT_TRUE(running.TryTake());
  hostsim::HostSimulator sim(hostsim::LoopbackConfig(DemoScenario(), 5));
  sim.Start();
  std::ostringstream out, err;
  EXPECT_EQ(RunHeadless({"--headless", "--quiet", "--root", root.Str(), "--host",
                         "127.0.0.1:" + std::to_string(sim.Port()), "--route", "db:A - C", "--frames", "5"},
                        out, err),
            0)
      << out.str() << err.str();
  EXPECT_EQ(err.str().find("уже подключено"), std::string::npos) << err.str();
  EXPECT_TRUE(fs::exists(root / "run" / (GetDMMutexName(TORBPro::orbproTerminal) + ".lock")));
}

TEST_F(EngineRoute, AFirebirdDatabaseOfAnotherSchemaIsNamedAndRefused) {
  // A sound Firebird database that holds someone else's tables.
  const fs::path script = root / "foreign.sql";
  testing::WriteFileBytes(script, "CREATE DATABASE '" + db + "' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;\n"
                                  "CREATE TABLE CUSTOMERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\n"
                                  "COMMIT;\n");
  ASSERT_EQ(testing::RunProgram({testing::IsqlPath(), "-q", "-b", "-i", script.string()}, {}), 0);
  const std::string before = Read(db);
  auto engine = MakeEngine();
  EXPECT_EQ(engine->SelectRouteSource(kRouteDataBase), kRouteNone);
  ASSERT_GE(prompts.Count(), 1u);
  const std::string text = prompts.Records()[0].text;
  EXPECT_EQ(text.rfind("Файл не является базой данных ОРБ-АЛС или повреждён\r\nФайл БД: " + db + "\r\nПричина: ", 0),
            0u)
      << text;
  EXPECT_FALSE(engine->Modes().DataBase);
  EXPECT_EQ(engine->RouteChoice().DataModule(), nullptr);
  EXPECT_TRUE(engine->Branches().EmptyRouteActive());
  // Nothing was made in it.
  engine->Close();
  EXPECT_EQ(Read(db).size(), before.size());
}

TEST_F(EngineRoute, TripIsContinuedFromASessionFileFoundByHand) {
  // A session file of the demo line in a trip folder somewhere else.
  const fs::path trip = root / "elsewhere" / "2026.01.02 10-20 (A - C)";
  fs::create_directories(trip);
  TBranchLine line(nullptr);
  FillDemoRoute(line);
  SaveSessionFile(line, trip.string());

  auto engine = MakeEngine();
  engine->Modes().LastTripPath = (root / "gone").string();
  prompts.QueueAnswer(TPromptResult::Yes);
  prompts.QueueFolder(trip.string());
  EXPECT_EQ(engine->SelectRouteSource(kRouteContinue), kRouteContinue);
  EXPECT_EQ(engine->Modes().LastTripPath, trip.string());
  EXPECT_EQ(engine->RouteChoice().CurrentRouteText(), trip.filename().string());
  EXPECT_EQ(engine->RouteChoice().TripFromPathText(), trip.string());
  ASSERT_NE(engine->Branches().CurrentBranch(), nullptr);
  EXPECT_EQ(engine->Branches().CurrentBranch()->StationsCount(), 3);
  EXPECT_TRUE(engine->RouteChoice().RouteReady());
  // The folder dialog started in the data folder, the last trip being gone.
  const auto records = prompts.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[1].isFolder);
  EXPECT_EQ(records[1].caption, "Выберите каталог c поездкой:");
  EXPECT_EQ(records[1].text, (root / "bin" / "DataFiles").string());
}

TEST_F(EngineRoute, ScaleEntriesAreHeldToTheScaleAndWritten) {
  auto engine = MakeEngine();
  const std::pair<std::string, std::uint32_t> cases[] = {{"250", 100}, {"", 1}, {"37", 37}, {"-5", 100}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(engine->RouteChoice().SetScaleText(text), value) << text;
    EXPECT_EQ(engine->Sets().ScaleBD, value);
  }
  EXPECT_NE(Read(root / "orbrecorder.ini").find("Scale_BD=100"), std::string::npos);
}

}  // namespace
}  // namespace orb
