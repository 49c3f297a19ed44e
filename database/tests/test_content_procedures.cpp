// The database's content procedures (GET_BRANCH_CONTENT, GET_ROUTE_CONTENT,
// GET_SESSION_CONTENT), run by the engine from the module of the build tree,
// answer the same bytes as the programs' own content writer: on the embedded
// engine and on a private server on 127.0.0.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "database/content_reader.h"
#include "database/tests/db_objects_support.h"
#include "database/tests/trip_session.h"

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
};

TEST_P(ContentProceduresTest, AnswerTheContentWriterBytesOfBranchRouteAndSession) {
  AddRoad(1, "Октябрьская", {3});
  int branch = StoreBranch({{"Альфа", 1}, {"Бета 'Южная'", 3}});
  int haul = static_cast<int>(Value(SqlFormat("select HAUL_KEY from HAULS where BRANCH_KEY = %D", {branch})));
  THaulWayParams wp = StoreEvenWay(haul, "1", 1.1f, 2.9f);
  TBlockParams bp;
  bp.WayKey = wp.HaulWayKey;
  std::vector<int> blocks = dm_->BlocksGroupToBase(bp, {"2.000"});
  int route = dm_->RouteToBase(std::to_string(haul), "Альфа - Бета");
  int sn = dm_->CreateSession(route, "{G}", "/t");
  for (auto [number, type, key] : {std::tuple{1, 1, wp.HaulWayKey}, std::tuple{2, 2, blocks[0]}}) {
    TBlockResultsParams p = dbtest::TripResult(number, type, key);
    p.SnKey = sn;
    TBranchLine holder(nullptr);
    holder.SetBranchType(brtpSession);
    holder.SetEmptyRoute(true);
    dm_->BlockResultsToBase(*holder.AddBlockResults(p));
  }

  Answer b = Call(SqlFormat(sqlGetBranchContent, {branch}));
  ASSERT_EQ(b.Rows, 1);
  ASSERT_TRUE(b.Blob);
  EXPECT_EQ(*b.Blob, Bytes(content::BranchStream(*dm_, branch)));
  EXPECT_GT(b.Blob->size(), 100u);

  Answer r = Call(SqlFormat(sqlGetRouteContent, {route}));
  ASSERT_EQ(r.Rows, 1);
  ASSERT_TRUE(r.Blob);
  EXPECT_EQ(*r.Blob, Bytes(content::RouteStream(*dm_, route)));

  for (int flag : {0, 1}) {
    Answer s = Call(SqlFormat(sqlGetSessionContent, {sn, flag}));
    ASSERT_EQ(s.Rows, 1);
    EXPECT_EQ(s.Finish, 100);
    ASSERT_TRUE(s.Blob);
    EXPECT_EQ(*s.Blob, Bytes(content::SessionStream(*dm_, sn)));
  }

  // What the programs load through the procedure is the line the tables hold.
  std::unique_ptr<TBranchLine> line = dm_->ReadSessionContent(sn);
  TORBBranches cat;
  cat.OnLoadBranchData = [&](TBranchLine&) { dm_->FillSessionItem(cat); };
  dm_->FillSessions(cat, false, false, false, -1, -1);
  ASSERT_EQ(cat.SessionCount(), 1);
  cat.ActivateLine(blkSessions, 0);
  ASSERT_TRUE(cat.CurrentBranch());
  EXPECT_EQ(cat.CurrentBranch()->BlockResultsCount(), line->BlockResultsCount());
  EXPECT_EQ(cat.CurrentBranch()->BlockResultsCount(), 2);

  // Nothing of that key: no row; a session answers FINISH -1 and no content.
  EXPECT_EQ(Call(SqlFormat(sqlGetBranchContent, {branch + 1000})).Rows, 0);
  EXPECT_EQ(Call(SqlFormat(sqlGetRouteContent, {route + 1000})).Rows, 0);
  Answer none = Call(SqlFormat(sqlGetSessionContent, {sn + 1000, 0}));
  ASSERT_EQ(none.Rows, 1);
  EXPECT_EQ(none.Finish, -1);
  EXPECT_FALSE(none.Blob);
}

INSTANTIATE_TEST_SUITE_P(Engines, ContentProceduresTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Server" : "Embedded"; });

}  // namespace
}  // namespace orb
