// The database's content procedures (GET_BRANCH_CONTENT, GET_ROUTE_CONTENT,
// GET_SESSION_CONTENT), run by the engine from the module of the build tree,
// answer the same bytes as the programs' own content writer, a session in
// rounds as well as at once, and the lines the programs load through them are
// the lines the tables were written from: on the embedded engine and on a
// private server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "database/content_reader.h"
#include "database/tests/branch_file.h"
#include "database/tests/db_objects_support.h"
#include "database/tests/tree_compare.h"
#include "database/tests/trip_session.h"
#include "tools/demo/demo_route.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

struct Answer {
  int Rows = 0;
  std::optional<std::string> Blob;  // nullopt: NULL
  int Finish = 0;
};

class ContentProceduresTest : public dbtest::ObjectsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    dbtest::DbTest::SetUp();
    RegisterRailObjectClasses();
    if (GetParam()) {
      if (!fs::exists("/usr/sbin/firebird")) GTEST_SKIP() << "the Firebird server is not installed";
      testing::PrivateFirebirdServer* server = testing::PrivateFirebirdServer::Get();
      ASSERT_NE(server, nullptr) << testing::PrivateFirebirdServer::StartError();
      fs::path file = server->DataDir() / (Root().filename().string() + ".fdb");
      fs::copy_file(dbtest::TemplateDatabase(), file, fs::copy_options::overwrite_existing);
      dbtest::WriteDbSettings(Root(), server->RemoteName(file));
      TRegistryStore reg(Root() / "registry.ini");
      reg.OpenKey(TdtmdlORB::kRegKey, true);
      reg.WriteString("Password", server->Password());
    } else {
      MakeDatabase();
    }
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    dm_->Connect("BDEDITOR");
    dm_->Prompts = &prompts_;
  }

  Answer Call(const SqlCommand& cmd) {
    Answer a;
    dm_->RunOperation([&] {
      dm_->SendSQL(cmd);
      for (; !dm_->Eof(); dm_->NextRecord()) {
        ++a.Rows;
        FbField blob = dm_->QueryFieldByName("BRANCH_LINE_BLOB");
        if (!blob.IsNull()) a.Blob = blob.AsBytes();
        if (dm_->Query()->HasField("FINISH")) a.Finish = dm_->QueryFieldByName("FINISH").AsInteger();
      }
      dm_->ResetFields();
    });
    return a;
  }
  static std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }
  static std::pair<std::size_t, std::uint64_t> Fingerprint(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return {bytes.size(), h};
  }
};

TEST_P(ContentProceduresTest, AnswerTheContentWriterBytesOfBranchRouteAndSession) {
  const TShortLine stored = StoreShortLine("Альфа", "Бета 'Южная'");
  const int branch = stored.Branch;
  int route = dm_->RouteToBase(std::to_string(stored.Haul), "Альфа - Бета");
  int sn = dm_->CreateSession(route, "{G}", "/t");
  StoreSessionResult(sn, dbtest::TripResult(1, 1, stored.Way.HaulWayKey));
  StoreSessionResult(sn, dbtest::TripResult(2, 2, stored.Blocks[0]));

  Answer b = Call(SqlFormat(sqlGetBranchContent, {branch}));
  ASSERT_EQ(b.Rows, 1);
  ASSERT_TRUE(b.Blob);
  EXPECT_EQ(*b.Blob, Bytes(content::BranchStream(*dm_, branch)));
  EXPECT_GT(b.Blob->size(), 100u);

  Answer r = Call(SqlFormat(sqlGetRouteContent, {route}));
  ASSERT_EQ(r.Rows, 1);
  ASSERT_TRUE(r.Blob);
  EXPECT_EQ(*r.Blob, Bytes(content::RouteStream(*dm_, route)));

  // Flag 1: the whole content at once.
  Answer whole = Call(SqlFormat(sqlGetSessionContent, {sn, 1}));
  ASSERT_EQ(whole.Rows, 1);
  EXPECT_EQ(whole.Finish, 100);
  ASSERT_TRUE(whole.Blob);
  EXPECT_EQ(*whole.Blob, Bytes(content::SessionStream(*dm_, sn)));
  // Flag 0: rounds, each saying how far the content got, the last with it.
  for (int pass = 0; pass < 2; ++pass) {
    dm_->RunOperation([&] { dm_->SendFastSQL(SqlFormat(sqlResetSnVars, {})); });
    std::vector<int> finishes;
    Answer round;
    for (int i = 0; i < 50 && round.Finish != 100; ++i) {
      round = Call(SqlFormat(sqlGetSessionContent, {sn, 0}));
      ASSERT_EQ(round.Rows, 1);
      finishes.push_back(round.Finish);
      if (round.Finish != 100) {
        EXPECT_FALSE(round.Blob);
      }
    }
    ASSERT_GT(finishes.size(), 2u);
    EXPECT_EQ(finishes.back(), 100);
    EXPECT_TRUE(std::is_sorted(finishes.begin(), finishes.end()));
    EXPECT_GT(finishes.front(), 0);
    ASSERT_TRUE(round.Blob);
    EXPECT_EQ(*round.Blob, *whole.Blob);
  }

  // What the programs load through the procedure is the line the tables hold;
  // the loading shows the rounds' progress.
  std::unique_ptr<TBranchLine> line = dbtest::LineOfStream(content::SessionStream(*dm_, sn));
  std::vector<int> progress;
  dm_->OnChangeLoadedProcent = [&](int percent) { progress.push_back(percent); };
  TORBBranches cat;
  cat.OnLoadBranchData = [&](TBranchLine&) { dm_->FillSessionItem(cat); };
  dm_->FillSessions(cat, false, false, false, -1, -1);
  ASSERT_EQ(cat.SessionCount(), 1);
  cat.ActivateLine(blkSessions, 0);
  ASSERT_TRUE(cat.CurrentBranch());
  EXPECT_EQ(cat.CurrentBranch()->BlockResultsCount(), line->BlockResultsCount());
  EXPECT_EQ(cat.CurrentBranch()->BlockResultsCount(), 2);
  ASSERT_GT(progress.size(), 2u);
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  dm_->OnChangeLoadedProcent = nullptr;

  // Nothing of that key: no row; a session answers FINISH -1 and no content.
  EXPECT_EQ(Call(SqlFormat(sqlGetBranchContent, {branch + 1000})).Rows, 0);
  EXPECT_EQ(Call(SqlFormat(sqlGetRouteContent, {route + 1000})).Rows, 0);
  Answer none = Call(SqlFormat(sqlGetSessionContent, {sn + 1000, 0}));
  ASSERT_EQ(none.Rows, 1);
  EXPECT_EQ(none.Finish, -1);
  EXPECT_FALSE(none.Blob);
}

// The catalogue the programs load through the procedures is the one the
// tables were written from, object by object: a branch line with every kind
// of object, and the demo line with its route.
TEST_P(ContentProceduresTest, TheLinesLoadedThroughTheProceduresAreTheLinesStored) {
  AddRoad(1, "Октябрьская", {3});
  TBranchLine file(nullptr);
  dbtest::BuildFileBranch(file);
  const std::string name = (Root() / "ветка.orbbr").string();
  file.SaveToFile(name);
  const int branch = dm_->BranchLineToBDFromFile(name);
  ASSERT_GT(branch, 0);
  const int route = StoreDemoRoute(*dm_);
  ASSERT_GT(route, 0);
  // Both answered by the procedures themselves, not by the programs' fallback,
  // byte for byte the streams these figures were taken from (length and
  // FNV-1a hash): the objects under each parent in their order, their names
  // and parameter lists, as the editor and the terminal load them.
  Answer b = Call(SqlFormat(sqlGetBranchContent, {branch}));
  Answer r = Call(SqlFormat(sqlGetRouteContent, {route}));
  ASSERT_TRUE(b.Blob);
  ASSERT_TRUE(r.Blob);
  EXPECT_EQ(Fingerprint(*b.Blob), std::make_pair(std::size_t{8538}, std::uint64_t{10981507540788667075ull}));
  EXPECT_EQ(Fingerprint(*r.Blob), std::make_pair(std::size_t{4305}, std::uint64_t{15445387893124779919ull}));

  TORBBranches stored;
  stored.LoadSingleBranch(name);
  TORBBranches loaded;
  LoadBranch(loaded, branch);
  if (HasFatalFailure()) return;
  EXPECT_EQ(loaded.CurrentBranch()->StationsCount(), 3);
  dbtest::ExpectSameTree(*stored.CurrentBranch(), *loaded.CurrentBranch(), dbtest::DatabaseKeys());

  TBranchLine demo(nullptr);
  FillDemoRoute(demo);
  TORBBranches routes;
  LoadOnlyRoute(routes);
  if (HasFatalFailure()) return;
  EXPECT_EQ(routes.CurrentBranch()->RouteParams().Name, kDemoRouteName);
  // The demo line is drawn by hand: what the database derives when it stores
  // a line (the block lengths and directions from their ordinates and ways,
  // the circuits' numbers and corrections from their block sections, the
  // nodes' corrections from their stations) it leaves at zero.
  std::set<std::string> derived = dbtest::DatabaseKeys();
  derived.insert({"route_key", "block_length", "even", "auto_correction", "tc_number"});
  dbtest::ExpectSameTree(demo, *routes.CurrentBranch(), derived);
}

// The objects under a parent come in the order of their keys, whatever
// order the tables keep them in: the first object stored under the way is
// given the greatest key, so it follows the second.
TEST_P(ContentProceduresTest, TheObjectsUnderAParentComeInKeyOrder) {
  const TShortLine stored = StoreShortLine("Альфа", "Бета");
  const int way = stored.Way.HaulWayKey;
  for (auto [key, name] : {std::pair{900001, "Первый"}, std::pair{900002, "Второй"}})
    Exec(SqlFormat("insert into OTHER_OBJECTS (OBJ_KEY, PARENT_KEY, NAME, OBJ_ORDINATE) values (%D, %D, '%S', 1.5)",
                   {key, way, std::string(name)}));
  Exec("update OTHER_OBJECTS set OBJ_KEY = 900003 where OBJ_KEY = 900001");
  TORBBranches cat;
  LoadBranch(cat, stored.Branch);
  if (HasFatalFailure()) return;
  ASSERT_EQ(cat.CurrentBranch()->HaulsCount(), 1);
  THaulWay* loaded = cat.CurrentBranch()->GetHaul(0)->GetWay(0);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->OtherObjectsCount(), 2);
  EXPECT_EQ(TrimRight(loaded->GetOtherObject(0)->Params().Name), "Второй");
  EXPECT_EQ(TrimRight(loaded->GetOtherObject(1)->Params().Name), "Первый");
}

INSTANTIATE_TEST_SUITE_P(Engines, ContentProceduresTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

}  // namespace
}  // namespace orb
