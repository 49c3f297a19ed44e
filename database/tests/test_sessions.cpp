// Sessions and block results as rows of real embedded databases, the
// database's session list and the step-by-step loading of a session; the
// catalogue folder's file lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "database/tests/db_objects_support.h"
#include "database/tests/trip_session.h"
#include "platform/format.h"
#include "testing/messages.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

using dbtest::ObjectsTest;
namespace fs = std::filesystem;

// Result builds objects in memory only; a test stores them with BlockResultsToBase. The session
// has to be created and its key put into sn_ before the first call of Result, which copies the key
// into each result.
class SessionsTest : public ObjectsTest {
 protected:
  // A block result of a branch line with the measurements given (count per kind).
  TBlockResults* Result(TBranchLine& line, int number, int joints = 0) {
    // The first result turns the line into a session of an empty route. Later calls for the same
    // line find the flag set and leave the line as it is.
    if (!line.EmptyRoute()) {
      line.SetBranchType(brtpSession);
      line.SetEmptyRoute(true);
    }
    TBlockResultsParams p = dbtest::TripResult(number, 6, -1);
    p.SnKey = sn_;
    TBlockResults* r = line.AddBlockResults(p);
    // Joints are numbered from 1 and their samples start at 7000000001, above the 4294967295 that
    // 32 bits can hold, so a sample cut short on its way to the database or back shows up.
    for (int j = 1; j <= joints; ++j) {
      TJointsParams jp;
      jp.JointNumber = j;
      jp.JointSample = 7000000000LL + j;
      jp.JointDistance = 1.25f;
      jp.JointResistanceR = 12.5f;
      r->AddJoint(jp);
    }
    return r;
  }
  // Replaces the server's session content procedure with one that answers
  // FINISH from finishes, one per round (the last one again after the end).
  void StubSessionContent(const std::vector<int>& finishes) {
    // Builds the answer from the inside out. For 10, 60, 100 it becomes IIF(N = 3, 100, IIF(N = 2,
    // 60, IIF(N = 1, 10, 0))), where N is the round counted from 1.
    std::string decode = "0";
    for (std::size_t i = 0; i < finishes.size(); ++i)
      decode = FormatPoint("IIF(N = %d, %d, %s)", {static_cast<int>(i + 1), finishes[i], decode});
    // The round is counted in a context variable of the connection, which is null at first and so
    // read as 0. It is raised at each call, and N is then held at the number of answers, which
    // repeats the last one. The blob stays null, so the stub itself delivers no content.
    std::string body =
        "ALTER PROCEDURE GET_SESSION_CONTENT (IN_SN_KEY INTEGER, IN_FLAG INTEGER) "
        "RETURNS (BRANCH_LINE_BLOB BLOB SUB_TYPE BINARY, FINISH INTEGER) AS "
        "DECLARE N INTEGER; DECLARE R INTEGER; BEGIN "
        "N = COALESCE(CAST(RDB$GET_CONTEXT('USER_SESSION', 'ORB_TEST_ROUND') AS INTEGER), 0) + 1; "
        "R = RDB$SET_CONTEXT('USER_SESSION', 'ORB_TEST_ROUND', N); "
        "IF (N > " + std::to_string(finishes.size()) + ") THEN N = " + std::to_string(finishes.size()) + "; "
        "FINISH = " + decode + "; BRANCH_LINE_BLOB = NULL; SUSPEND; END";
    // The round counter lives as long as its connection. Closing it here and connecting again
    // below makes the next load start from round 1, also when a test installs a second stub.
    dm_->DisConnect();
    {
      // Changing a procedure takes its owner's or an administrator's rights, hence SYSDBA on a
      // module of its own. The block ends that module before dm_ connects again.
      TdtmdlORB admin(TORBPro::orbproTerminal);
      admin.Connect("SYSDBA");
      admin.RunOperation([&] { admin.SendFastSQL(SqlCommand::Raw(body)); });
    }
    dm_->Connect("BDEDITOR");
  }

  // Key of the session that Result files its block results under; 0 until the test creates one.
  int sn_ = 0;
};

TEST_F(SessionsTest, BlockResultsAreStoredWholeOrNotAtAll) {
  // This form takes a begin and an end ordinate instead of a route, and the route key of the new
  // row then reads as -1.
  sn_ = dm_->CreateSession(100.5f, 102.25f, "{GUID-1}", "/trips/2024.05.06 10-11");
  ASSERT_GT(sn_, 0);
  EXPECT_EQ(Value("select ROUTE_KEY from SESSIONS where SN_KEY = " + std::to_string(sn_)), -1);
  // Value compares whole numbers, so the ordinate is multiplied first: 100.5 is read as 100500.
  EXPECT_EQ(Value("select cast(START_ORDINATE * 1000 as integer) from SESSIONS where SN_KEY = " + std::to_string(sn_)),
            100500);
  TBranchLine line(nullptr);

  // Without measurements: one row.
  int k1 = dm_->BlockResultsToBase(*Result(line, 1));
  EXPECT_GT(k1, 0);
  EXPECT_EQ(Count("BLOCKS_RESULTS"), 1);
  for (const char* t : {"ALSN_RESULTS", "ALSEN_RESULTS", "JTC_RESULTS", "SAUT_RESULTS", "JOINTS", "KPT", "ORDIN_JUMPS",
                        "ALSN_FALLS"})
    EXPECT_EQ(Count(t), 0) << t;
  EXPECT_EQ(Value("select RAWFILE_BLOCK_ENDSAMPLE from BLOCKS_RESULTS"), 5000000199LL);

  // Every kind, in its list order, with 64-bit samples.
  TBlockResults* all = Result(line, 2, 2);
  all->AddALSNResults(dbtest::TripALSN(1));
  all->AddALSENResults(TALSENResultsParams{.ALSENnumber = 1, .ALSENSample = 6000000000LL});
  all->AddJTCResults(TJTCResultsParams{.JTCResNumber = 1, .Curr = 0.75f});
  all->AddSautResults(TSautResultsParams{.SautResNumber = 1, .SautCode1 = 0x55});
  all->AddKPTChange(TKPTChangeParams{.KPTNumber = 1, .NewValue = 7});
  all->AddOrdinJump(TOrdinJumpParams{.JumpNumber = 1, .JumpValue = 0.25f});
  all->AddALSNFall(TALSNFallParams{.ALSNFallNumber = 1, .ALSNFallValue = 0.5f});
  // The counts below are limited to this key, so they show that the measurements hang on their own
  // block result and not on the one stored before.
  int k2 = dm_->BlockResultsToBase(*all);
  for (const char* t : {"ALSN_RESULTS", "ALSEN_RESULTS", "JTC_RESULTS", "SAUT_RESULTS", "KPT", "ORDIN_JUMPS", "ALSN_FALLS"})
    EXPECT_EQ(Count(t, "BLOCK_RES_KEY = " + std::to_string(k2)), 1) << t;
  EXPECT_EQ(Count("JOINTS", "BLOCK_RES_KEY = " + std::to_string(k2)), 2);
  EXPECT_EQ(Value("select JOINT_SAMPLE from JOINTS where JOINT_NUMBER = 2"), 7000000002LL);
  EXPECT_EQ(Value("select ALSEN_SAMPLE from ALSEN_RESULTS"), 6000000000LL);
  EXPECT_EQ(Value("select cast(I * 1000 as integer) from JTC_RESULTS"), 800);  // one decimal, as the text writes it

  // The fifth joint fails (a number already there): nothing of the object stays.
  TBlockResults* bad = Result(line, 3, 4);
  // Joints 1 to 4 are added first and this repeated number 2 comes last, so the failure strikes
  // after other rows of the object have been written. That is what makes the rollback visible.
  TJointsParams dup;
  dup.JointNumber = 2;
  bad->AddJoint(dup);
  // Two block results and two joints are stored by now. Both counts have to be the same after the
  // failed call, and no transaction may stay open for the next operation.
  long long rows = Count("BLOCKS_RESULTS"), joints = Count("JOINTS");
  EXPECT_THROW(dm_->BlockResultsToBase(*bad), EDatabaseError);
  EXPECT_EQ(Count("BLOCKS_RESULTS"), rows);
  EXPECT_EQ(Count("JOINTS"), joints);
  EXPECT_FALSE(dm_->InTransaction());
}

TEST_F(SessionsTest, SessionRowsAreCreatedChangedClosedAndDeleted) {
  int branch = StoreBranch({{"А", 1}, {"Б", 2}});
  int haul = FirstHaul(branch);
  int route = dm_->RouteToBase(std::to_string(haul), "А - Б");
  // Three arguments choose the form that starts a session on a stored route; its start ordinate is
  // then 0.
  int sn = dm_->CreateSession(route, "{GUID}", "/trips/x");
  EXPECT_EQ(Value("select ROUTE_KEY from SESSIONS where SN_KEY = " + std::to_string(sn)), route);
  EXPECT_EQ(Value("select START_ORDINATE from SESSIONS where SN_KEY = " + std::to_string(sn)), 0);
  EXPECT_EQ(Value("select STRUCT_VERSION from SESSIONS where SN_KEY = " + std::to_string(sn)), 11);

  TBranchLine s(nullptr);
  s.SetBranchType(brtpSession);
  // The data goes from the row into the line here: the name, GUID, versions and start time checked
  // next were read from the database. The name is the one the route was stored with.
  ASSERT_TRUE(dm_->UpdateSessionParams(s, sn));
  EXPECT_EQ(s.SessionParams().SnKey, sn);
  EXPECT_EQ(s.SessionParams().Name, "А - Б");
  EXPECT_EQ(s.SessionParams().SnGUID, "{GUID}");
  EXPECT_EQ(s.SessionParams().BDVersion, 65);
  // A date and a time with seconds take 19 characters, as in 20.04.2024 08:00:00.
  EXPECT_EQ(s.SessionParams().StartTime.size(), 19u);
  EXPECT_NE(s.ParamsList().find("sn_files_path=/trips/x"), std::string::npos);
  EXPECT_FALSE(dm_->UpdateSessionParams(s, sn + 100));  // unchanged, reported
  EXPECT_EQ(s.SessionParams().SnKey, sn);

  // The quotes in the path, and in the name further down, must come back unchanged, which they do
  // only if they are escaped in the statement.
  EXPECT_TRUE(dm_->UpdateSessionPath(sn, "/trips/y 'z'"));
  EXPECT_EQ(Text("select SN_FILES_PATH from SESSIONS where SN_KEY = " + std::to_string(sn)), "/trips/y 'z'");
  // The edit works on a copy of the parameters that were read, so it carries the session's key
  // along with the changed name and closed mark.
  TSessionParams e = s.SessionParams();
  e.Name = "Поездка 'первая'";
  e.Closed = 1;
  dm_->EditSession(e);
  EXPECT_EQ(Text("select NAME from SESSIONS where SN_KEY = " + std::to_string(sn)), "Поездка 'первая'");
  EXPECT_TRUE(dm_->SetSessionFinishTime(sn));
  // The number of arguments selects the way of closing: four give hauls and an ordinate, and 1
  // ends up as the last haul; three give two ordinates, with 2.5 read back as 2500.
  EXPECT_TRUE(dm_->CloseSession(sn, 0, 1, 0.5f));
  EXPECT_EQ(Value("select LAST_HAUL from SESSIONS where SN_KEY = " + std::to_string(sn)), 1);
  EXPECT_TRUE(dm_->CloseSession(sn, 1.25f, 2.5f));
  EXPECT_EQ(Value("select cast(CLOSE_END_ORDINATE * 1000 as integer) from SESSIONS where SN_KEY = " + std::to_string(sn)),
            2500);
  // A session that is not there: the failure is reported, nothing is left open.
  EXPECT_FALSE(dm_->CloseSession(sn + 100, 1.25f, 2.5f));
  EXPECT_FALSE(dm_->SetSessionFinishTime(sn + 100));
  EXPECT_FALSE(dm_->InTransaction());
  dm_->DeleteSession(sn);
  EXPECT_EQ(Count("SESSIONS"), 0);
}

TEST_F(SessionsTest, SessionListFiltersByNameDatesAndClosedWhateverTheUsersDateFormat) {
  for (const auto& [name, start, finish, closed] :
       std::vector<std::tuple<std::string, std::string, std::string, int>>{
           {"Мга 1", "2024-05-06 10:00:00", "2024-05-06 12:00:00", 1},
           {"Мга 2", "2024-05-01 09:00:00", "2024-05-02 09:00:00", 0},
           {"Луга", "2024-04-20 08:00:00", "", 0}}) {
    // The session is created first and its times are then overwritten, since a fresh row carries a
    // start time of its own that the filters below could not rely on.
    int sn = dm_->CreateSession(1.0f, 2.0f, "", "");
    Exec(SqlFormat("update SESSIONS set NAME = '%S', START_TIME = '%S', CLOSED = %D where SN_KEY = %D",
                   {name, start, closed, sn}));
    if (!finish.empty()) Exec(SqlFormat("update SESSIONS set FINISH_TIME = '%S' where SN_KEY = %D", {finish, sn}));
  }
  // The user's own date format must not matter.
  TFormatSettings saved = UserFormatSettings();
  // These settings are shared by the whole program and are put back from the saved copy further
  // down. Use only EXPECT in between: an ASSERT would return early and leave the changed format to
  // later tests.
  UserFormatSettings().DateSeparator = '/';
  UserFormatSettings().ShortDateFormat = "mm/dd/yyyy";
  // The end of the period comes before its beginning, as in FillSessions, and -1 leaves that side
  // open.
  auto list = [&](bool notClosed, TDateTime end, TDateTime begin, bool dataInName = false) {
    TORBBranches cat;
    dm_->FillSessions(cat, dataInName, false, notClosed, end, begin);
    std::vector<std::string> names;
    for (int i = 0; i < cat.SessionCount(); ++i) {
      names.push_back(cat.Lines(blkSessions).Strings(i));
      EXPECT_TRUE(cat.GetSession(i)->Correct());
    }
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(list(false, -1, -1), (V{"Луга", "Мга 2", "Мга 1"}));  // by start time
  EXPECT_EQ(list(true, -1, -1), (V{"Луга", "Мга 2"}));
  // The beginning is not held against the start time alone: Мга 2 started on 1 May but finished on
  // 2 May at 09:00, so it stays. Луга, started on 20 April and without a finish time, drops out.
  EXPECT_EQ(list(false, -1, EncodeDate(2024, 5, 2)), (V{"Мга 2", "Мга 1"}));
  // The last day counts as a whole: Мга 2 started at 09:00 on 1 May, after the midnight that
  // EncodeDate gives, and is still listed.
  EXPECT_EQ(list(false, EncodeDate(2024, 5, 1), -1), (V{"Луга", "Мга 2"}));
  EXPECT_EQ(list(false, EncodeDate(2024, 5, 5), EncodeDate(2024, 5, 1)), (V{"Мга 2"}));
  // The name filter ignores case, so мга finds Мга. It stays in the data module until it is
  // emptied, which has to happen before the next unfiltered list.
  dm_->SetFltrName("мга");
  EXPECT_EQ(list(true, -1, EncodeDate(2024, 4, 1)), (V{"Мга 2"}));
  dm_->SetFltrName("");
  V withDates = list(false, -1, -1, true);
  // The date is written day first with dots although the user's format is set to mm/dd/yyyy at
  // this point.
  EXPECT_EQ(withDates[0], "Луга (20.04.2024 08:00:00)");
  UserFormatSettings() = saved;
  TORBBranches cat;
  dm_->FillSessions(cat, true, false, false, -1, -1);
  EXPECT_EQ(cat.GetSession(0)->SessionParams().Name, "Луга");  // the record keeps its name
}

TEST_F(SessionsTest, SessionContentIsLoadedInRoundsWithProgress) {
  // A session of an empty route with two stored results.
  sn_ = dm_->CreateSession(100, 101, "{G}", "/t");
  TBranchLine line(nullptr);
  TBlockResults* r1 = Result(line, 1);
  r1->AddALSNResults(dbtest::TripALSN(1));
  dm_->BlockResultsToBase(*r1);
  dm_->BlockResultsToBase(*Result(line, 2, 1));

  // Three rounds are played, and the load ends when the procedure answers 100.
  StubSessionContent({10, 60, 100});
  TORBBranches cat;
  dm_->FillSessions(cat, false, false, false, -1, -1);
  ASSERT_EQ(cat.SessionCount(), 1);
  // FillSessionItem works on the catalogue's current line, so the session has to be activated
  // before it is loaded.
  cat.ActivateLine(blkSessions, 0);
  std::vector<int> progress;
  dm_->OnChangeLoadedProcent = [&](int p) { progress.push_back(p); };
  EXPECT_TRUE(dm_->FillSessionItem(cat));
  // One report is made per round, and it need not equal the procedure's number: the 60 of the
  // second round is told as 59.
  EXPECT_EQ(progress, (std::vector<int>{10, 59, 100}));
  const TBranchLine& s = *cat.CurrentBranch();
  EXPECT_TRUE(s.EmptyRoute());
  ASSERT_EQ(s.BlockResultsCount(), 2);
  EXPECT_EQ(s.GetBlockResult(0)->ALSNResultsCount(), 1);
  EXPECT_EQ(s.GetBlockResult(1)->JointsCount(), 1);
  EXPECT_EQ(s.GetBlockResult(1)->GetJoint(0)->Params().JointSample, 7000000001LL);

  // A negative answer ends the load with false, before any progress is told.
  StubSessionContent({-1});
  progress.clear();
  EXPECT_FALSE(dm_->FillSessionItem(cat));
  EXPECT_TRUE(progress.empty());

  // The answer stays at 50 and never reaches 100, so only the limit on rounds ends the loop.
  // Progress is told once in each of those rounds, and the error must leave no transaction open.
  StubSessionContent({50});
  EXPECT_EQ(test::MessageOf<ERailObjError>([&] { dm_->FillSessionItem(cat); }),
            "Превышение максимального количества циклов при загрузке сеанса!");
  EXPECT_EQ(progress.size(), static_cast<std::size_t>(TdtmdlORB::kMaxSessionRounds));
  EXPECT_EQ(progress.back(), 50);
  EXPECT_FALSE(dm_->InTransaction());
}

TEST_F(SessionsTest, SessionOnARouteHasItsResultsUnderTheirObjects) {
  const TShortLine line = StoreShortLine("А", "Б");
  const int haul = line.Haul;
  const THaulWayParams& wp = line.Way;
  const std::vector<int>& blocks = line.Blocks;
  TTranslationParams tp;
  tp.BlockKey = blocks[0];
  tp.TranslNumber = 1;
  // Stores a circuit with number 1 in the first block, with its ordinate given as text. The
  // block's own circuit, number 0, then runs from 1.5 to 2, as checked at the end of the stream
  // part.
  int transl = dm_->TranslGroupToBase(tp, {"1.500"}).at(0);
  int route = dm_->RouteToBase(std::to_string(haul), "А - Б");
  sn_ = dm_->CreateSession(route, "{G}", "/t");
  int stnA = dm_->CheckStationUniq("А");
  // Results of a station, a numbered track circuit, a block section's own
  // circuit, the way, and one of a station the route does not pass.
  std::vector<std::pair<int, int>> parents{{0, stnA}, {4, transl}, {3, blocks[0]}, {1, wp.HaulWayKey}, {0, 99999}};
  int n = 0;
  for (auto [type, key] : parents) StoreSessionResult(sn_, dbtest::TripResult(++n, type, key));
  std::unique_ptr<TBranchLine> s = dbtest::LineOfStream(content::SessionStream(*dm_, sn_));
  EXPECT_EQ(s->BranchType(), brtpSession);
  EXPECT_EQ(s->SessionParams().SnKey, sn_);
  ASSERT_EQ(s->StationsCount(), 2);
  // Five results were stored and four arrive: one at the station, one at the way and one at each
  // of the two circuits. The result of the station outside the route is left out without an error.
  EXPECT_EQ(s->BlockResultsCount(), 4);
  EXPECT_EQ(s->GetStation(0)->BlockResultsCount(), 1);
  THaulWay* way = s->GetHaul(0)->GetWay(0);
  EXPECT_EQ(way->BlockResultsCount(), 1);
  TBlock* block = way->GetBlock(0);
  // The numbered circuit comes before the block's own, which has the number 0 and holds the result
  // stored with the block's key.
  ASSERT_EQ(block->TCsCount(), 2);
  EXPECT_EQ(block->GetTC(0)->Params().TCNumber, 1);
  EXPECT_EQ(block->GetTC(0)->BlockResultsCount(), 1);
  EXPECT_EQ(block->GetTC(1)->Params().TCNumber, 0);
  EXPECT_EQ(block->GetTC(1)->BlockResultsCount(), 1);
  EXPECT_FLOAT_EQ(block->GetTC(1)->Params().BeginOrdinate, 1.5f);
  EXPECT_FLOAT_EQ(block->GetTC(1)->Params().EndOrdinate, 2);

  // The whole content at once into the catalogue's current session line;
  // without a current line nothing is read.
  TORBBranches cat;
  dm_->FillSessionContent(cat);
  EXPECT_EQ(cat.CurrentBranch(), nullptr);
  dm_->FillSessions(cat, false, false, false, -1, -1);
  ASSERT_EQ(cat.SessionCount(), 1);
  cat.ActivateLine(blkSessions, 0);
  dm_->FillSessionContent(cat);
  const TBranchLine& filled = *cat.CurrentBranch();
  EXPECT_EQ(filled.SessionParams().SnKey, sn_);
  EXPECT_EQ(filled.StationsCount(), 2);
  EXPECT_EQ(filled.BlockResultsCount(), 4);
  EXPECT_EQ(filled.GetHaul(0)->GetWay(0)->BlockResultsCount(), 1);
  EXPECT_FALSE(dm_->InTransaction());
}

// The catalogue folder lists branch files and trip folders; listing trip
// folders writes nothing into them.
TEST(FileLines, CatalogueFolderIsListedWithoutChangingIt) {
  RegisterRailObjectClasses();
  orb::testing::TempDir dir("orb-lines");
  fs::create_directories(dir / "2023.05.14 09-30");
  orb::testing::WriteFileBytes(dir / "2023.05.14 09-30/Луга - Псков (1).orbsn", "");
  fs::create_directories(dir / "misc");
  // A trip folder without a session file, but with what would rebuild it.
  fs::create_directories(dir / "2023.06.01 10-00/ORBResults");
  {
    // Writes a session copy and a block result backup into the trip folder, the material a session
    // file could be rebuilt from. Both are made through separate lines, so the backup's result is
    // not part of the saved copy.
    TBranchLine copy(nullptr);
    dbtest::BuildTripSession(copy);
    copy.SaveToFile((dir / "2023.06.01 10-00/ORBResults/Луга - Псков.orbsn").string());
    TBranchLine live(nullptr);
    dbtest::TripSession t = dbtest::BuildTripSession(live);
    TTripFiles::BlockResultsBackUp(*t.A->AddBlockResults(dbtest::TripResult(1, 0, 40)), (dir / "2023.06.01 10-00").string());
  }
  orb::testing::WriteFileBytes(dir / "2023.06.01 10-00/x.orbsnbak", "old");
  orb::testing::WriteFileBytes(dir / "Ветка.orbbr", "");
  orb::testing::WriteFileBytes(dir / "misc/Маршрут.orbrt", "");
  orb::testing::WriteFileBytes(dir / "2023.05.14 09-30/Сеанс (копия).orbsn", "");

  TORBBranches cat;
  TdtmdlORB::FillFileLines(cat, {}, false);
  EXPECT_EQ(cat.FileLinesCount(), 0);  // no folder set
  cat.SetFileBranchesDirName(dir.Str());
  // With no kinds given the list holds the folders at the top level, so the three directories
  // appear and Ветка.orbbr does not.
  TdtmdlORB::FillFileLines(cat, {}, false);
  ASSERT_EQ(cat.FileLinesCount(), 3);
  struct Line {
    std::string Text, Short;
    bool Correct;
  };
  std::vector<Line> lines;
  for (int i = 0; i < cat.FileLinesCount(); ++i)
    lines.push_back({cat.Lines(blkFiles).Strings(i), cat.GetFileLine(i)->ShortPath(), cat.GetFileLine(i)->Correct()});
  EXPECT_EQ(lines[0].Text, "2023.05.14 09-30");
  EXPECT_EQ(lines[0].Short, "2023.05.14 09-30/Луга - Псков (1).orbsn");
  EXPECT_TRUE(lines[0].Correct);
  // Without a session file of its own the trip folder is listed by its bare name and still counts
  // as correct, while misc does not.
  EXPECT_EQ(lines[1].Short, "2023.06.01 10-00");
  EXPECT_TRUE(lines[1].Correct);
  EXPECT_EQ(lines[2].Text, "misc");
  EXPECT_EQ(lines[2].Short, "misc");
  EXPECT_FALSE(lines[2].Correct);
  // Nothing was written or moved.
  EXPECT_EQ(TTripFiles::FindORBSN((dir / "2023.06.01 10-00").string()), "");
  EXPECT_TRUE(fs::exists(dir / "2023.06.01 10-00/x.orbsnbak"));

  // Files by kind: the session file's text loses its bracketed part.
  TORBBranches files;
  files.SetFileBranchesDirName(dir.Str());
  TdtmdlORB::FillFileLines(files, {brtpBranch, brtpRoute, brtpSession}, false);
  std::vector<std::pair<std::string, std::string>> got;
  for (int i = 0; i < files.FileLinesCount(); ++i)
    got.emplace_back(files.Lines(blkFiles).Strings(i), files.GetFileLine(i)->ShortPath());
  // Files come grouped by kind: branch, route, session. Only the shown text is shortened, with the
  // space before the bracket kept, while the path still names the real file. The session copy
  // inside ORBResults is not listed.
  std::vector<std::pair<std::string, std::string>> expected{
      {"Ветка.orbbr", "Ветка.orbbr"},
      {"misc/Маршрут.orbrt", "misc/Маршрут.orbrt"},
      {"2023.05.14 09-30/Луга - Псков .orbsn", "2023.05.14 09-30/Луга - Псков (1).orbsn"},
      {"2023.05.14 09-30/Сеанс .orbsn", "2023.05.14 09-30/Сеанс (копия).orbsn"}};
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace orb
