// Sessions and block results as rows of the database: the session row's
// operations, storing a block result with its measurements, listing the
// sessions and loading one session's content.
#include "branches/branch_lines_catalogue.h"
#include "database/content_reader.h"
#include "database/engine_errors.h"
#include "database/operation_value.h"
#include "database/record_columns.h"
#include "database/sqlstrings.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/datetime.h"
#include "platform/format.h"

namespace orb {

namespace {

// Runs f; true when it ran through.
template <class F>
bool Succeeds(F&& f) {
  // Catches everything, a lost connection included, so false is the only sign the caller gets and
  // the reason is gone.
  try {
    f();
    return true;
  } catch (...) {
    return false;
  }
}

// A date as the session filters compare it: ISO, whatever the user's settings.
std::string FilterDate(TDateTime d) { return FormatDateTime("yyyy-mm-dd", d); }

}  // namespace

bool TdtmdlORB::UpdateSessionParams(TBranchLine& Session, int aSnKey) {
  // A copy is filled first, so a failure halfway through reading leaves the session's own
  // parameters as they were.
  TSessionParams p = Session.SessionParams();
  bool ok = Succeeds([&] {
    RunOperation([&] {
      SendFastSQL(SqlFormat(sqlSelectSession, {aSnKey}));
      if (EofFast()) throw ERailObjError("Сеанс не найден в базе данных");
      // The key is set by hand beside ReadSessionRecord, as FillSessions does too.
      p.SnKey = aSnKey;
      content::ReadSessionRecord(*this, p);
      // Read separately from the shared session columns, and before ResetFastFields, while the
      // record is still current.
      p.BDVersion = FastFieldByName("BD_VERSION").AsInteger();
      ResetFastFields();
    });
  });
  if (!ok) return false;
  // The new parameters go in first, then the list made from them is refreshed.
  Session.SetSessionParams(p);
  Session.UpdateParamsList();
  return true;
}

bool TdtmdlORB::UpdateSessionPath(int SessionKey, const std::string& Path) {
  // True means the statement ran without an exception; whether a session had this key is not
  // checked.
  return Succeeds([&] { RunOperation([&] { SendFastSQL(SqlFormat(sqlUpdateSessionPath, {Path, SessionKey})); }); });
}

void TdtmdlORB::EditSession(const TSessionParams& SnPrms) {
  // Unlike the neighbours that return bool, a failure here is thrown to the caller.
  RunOperation([&] { SendFastSQL(SqlFormat(sqlEditSession, {SnPrms.Name, SnPrms.Closed, SnPrms.SnKey})); });
}

bool TdtmdlORB::CloseSession(int SessionKey, float BegOrdin, float EndOrdin) {
  return Succeeds([&] {
    // One statement serves both ways of closing. This overload knows ordinates only, so it sends
    // -1 for the haul indexes and 0.0 for the distance.
    RunOperation([&] { SendFastSQL(SqlFormat(sqlCloseSession, {SessionKey, -1, -1, 0.0, BegOrdin, EndOrdin})); });
  });
}

bool TdtmdlORB::CloseSession(int SessionKey, int FirstHaulIndex, int LastHaulIndex, float BegDistance) {
  return Succeeds([&] {
    RunOperation([&] {
      // The counterpart for a route: haul indexes and distance are real, both ordinates are sent
      // as 0.0. The argument types pick the overload, so an integer or a float in the call
      // matters.
      SendFastSQL(SqlFormat(sqlCloseSession, {SessionKey, FirstHaulIndex, LastHaulIndex, BegDistance, 0.0, 0.0}));
    });
  });
}

bool TdtmdlORB::SetSessionFinishTime(int SessionKey) {
  return Succeeds([&] { RunOperation([&] { SendFastSQL(SqlFormat(sqlSetSessionFinishTime, {SessionKey})); }); });
}

void TdtmdlORB::DeleteSession(int SnKey) { ExecKeyStatement(sqlDeleteSession, SnKey); }

void TdtmdlORB::DeleteSession(TORBBranches& Branches) {
  // Checked before the key is read from the line, which would otherwise go through a null pointer.
  if (!Branches.CurrentBranch()) throw ERailObjError("Не выбран сеанс");
  DeleteSession(Branches.CurrentBranch()->SessionParams().SnKey);
}

int TdtmdlORB::CreateSession(int RouteKey, const std::string& SessionGuid, const std::string& SessionPath) {
  // A route session sends its route key and zero ordinates; the overload below sends -1 as the
  // route key and real ordinates. Both return the SESSION_KEY that the statement gives back.
  return OperationInt(*this, SqlFormat(sqlCreateSession, {RouteKey, SessionGuid, SessionPath, 11, 0.0, 0.0}),
                      "SESSION_KEY");
}

int TdtmdlORB::CreateSession(float StartOrdin, float EndOrdin, const std::string& SessionGuid,
                             const std::string& SessionPath) {
  return OperationInt(*this, SqlFormat(sqlCreateSession, {-1, SessionGuid, SessionPath, 11, StartOrdin, EndOrdin}),
                      "SESSION_KEY");
}

int TdtmdlORB::BlockResultsToBase(const TBlockResults& r) {
  int key = 0;
  // The block row and its measurements go into one operation; an exception in any insert stops the
  // rest, and no key is returned.
  RunOperation([&] {
    // The key is needed before the first insert, because the block row and every measurement carry
    // it.
    key = NewObjectKey("BLOCK_RESULTS");
    // The result passed in is const and stays unchanged; the new key goes into copies of its
    // parameters.
    TBlockResultsParams p = r.Params();
    p.BlockResKey = key;
    SendFastSQL(records::RecordStatement(sqlInsertBlockResults, records::BlockResults(), p));
    // Each measurement under the new key, list by list.
    auto insert = [&](const char* text, const auto& table, int count, auto item) {
      // An empty list sends nothing.
      for (int i = 0; i < count; ++i) {
        // Item is a pointer to a getter of TBlockResults, called on r for the i-th measurement.
        // The auto makes a copy, so the key can be changed.
        auto m = (r.*item)(i)->Params();
        // Replaces whatever block key the measurement held, and must come before the statement is
        // built from m.
        m.BlockResKey = key;
        SendFastSQL(records::RecordStatement(text, table, m));
        ResetFastFields();
      }
    };
    // Statement, column table, count and getter on each line must belong to the same kind of
    // measurement; a new kind needs one more such line.
    insert(sqlInsertALSNResult, records::ALSNResults(), r.ALSNResultsCount(), &TBlockResults::GetALSNResult);
    insert(sqlInsertALSENResult, records::ALSENResults(), r.ALSENResultsCount(), &TBlockResults::GetALSENResult);
    insert(sqlInsertJTCResult, records::JTCResults(), r.JTCResultsCount(), &TBlockResults::GetJTCResult);
    insert(sqlInsertSautResult, records::SautResults(), r.SautResultsCount(), &TBlockResults::GetSautResult);
    insert(sqlInsertJoint, records::Joints(), r.JointsCount(), &TBlockResults::GetJoint);
    insert(sqlInsertKPT, records::KPTChanges(), r.KPTChangesCount(), &TBlockResults::GetKPTChange);
    insert(sqlInsertOrdinJump, records::OrdinJumps(), r.OrdinJumpsCount(), &TBlockResults::GetOrdinJump);
    insert(sqlInsertALSNFall, records::ALSNFalls(), r.ALSNFallsCount(), &TBlockResults::GetALSNFall);
  });
  return key;
}

void TdtmdlORB::FillSessions(TORBBranches& Branches, bool DataInName, bool FilterIncorrect, bool OnlyNotClosed,
                             TDateTime EndDate, TDateTime BeginDate) {
  SqlCommand where;
  if (!fFltrName_.empty()) where = SqlCommand::Raw(" where ") + SqlFormat(sqlFltrName, {fFltrName_});
  // A negative date means no limit on that side; with both negative there is no date condition.
  if (BeginDate >= 0 || EndDate >= 0) {
    where += SqlCommand::Raw(where.Empty() ? " where " : " AND ");
    // Both texts are made, but a branch below uses only the ones whose date is set.
    std::string b = FilterDate(BeginDate), e = FilterDate(EndDate);
    // The start pair or the finish pair has to hold, so a session that only began or only ended in
    // the period is listed too. The dates are passed twice, in the order of the text: for 1 to 5
    // March 2024 they are 2024-03-01, 2024-03-05, 2024-03-01, 2024-03-05. The outer brackets keep
    // the OR from reaching the conditions joined before and after.
    if (BeginDate >= 0 && EndDate >= 0) {
      std::string text = std::string("( (") + sqlFltrStartFrom + " AND " + sqlFltrStartTo + ") OR (" +
                         sqlFltrFinishFrom + " AND " + sqlFltrFinishTo + ") )";
      where += SqlFormat(text, {b, e, b, e});
    } else if (BeginDate >= 0) {
      where += SqlFormat(std::string(" (") + sqlFltrStartFrom + " OR " + sqlFltrFinishFrom + ")", {b, b});
    } else {
      where += SqlFormat(std::string(" (") + sqlFltrStartTo + " OR " + sqlFltrFinishTo + ")", {e, e});
    }
  }
  // Comes last, so it opens the clause only when neither a name nor a date did.
  if (OnlyNotClosed) where += SqlCommand::Raw(where.Empty() ? std::string(" where ") + sqlFltrNotClosed
                                                            : std::string(" and ") + sqlFltrNotClosed);
  SqlCommand cmd = SqlFormat(sqlGetSessions, {FilterIncorrect ? 1 : 0, fFltrRoad_, fFltrDivis_}) + where +
                   SqlFormat(sqlOrderBy, {"START_TIME"});
  // The same rule as for the other listings: sessions added before an ordinary failure stay.
  try {
    RunOperation([&] {
      ForEachFastRecord(cmd, [&] {
        TSessionParams p;
        p.SnKey = FastFieldByName("SN_KEY").AsInteger();
        content::ReadSessionRecord(*this, p);
        // Kept aside because AddSession is given the name with the time; the plain one is put back
        // right after.
        std::string name = p.Name;
        // The list may show the start time after the name; the record keeps the name.
        if (DataInName) p.Name = name + " (" + p.StartTime + ")";
        TBranchLine* line = Branches.AddSession(p);
        if (DataInName) {
          line->SessionParams().Name = name;
          // The list was built from the longer name, so it is refreshed once the plain name is
          // back.
          line->UpdateParamsList();
        }
        line->SetCorrect(FastFieldByName("CORRECT").AsInteger() == 1);
      });
    });
  } catch (const ELostConnection&) {
    throw;
  } catch (const EDatabaseError& e) {
    if (EngineFailureOf(e) != TEngineFailure::Other) throw;  // never an empty list for a damaged file
  } catch (...) {
  }
}

bool TdtmdlORB::FillSessionItem(TORBBranches& Branches) {
  TBranchLine* line = Branches.CurrentBranch();
  if (!line) return false;
  // Copied out before the rounds start, so they do not depend on the line while content is loaded.
  const int snKey = line->SessionParams().SnKey;
  // Runs once, before the first round, in an operation of its own.
  RunOperation([&] { SendFastSQL(SqlFormat(sqlResetSnVars, {})); });
  // Each round asks the server in a separate operation and ends in one of three ways: no record,
  // finished, or still in progress.
  for (int round = 0; round < kMaxSessionRounds; ++round) {
    // Set anew in each round; it stays -1 only when no record came or the server itself reports
    // -1.
    int finish = -1;
    std::string blob;
    RunOperation([&] {
      SendSQL(SqlFormat(sqlGetSessionContent, {snKey, 0}));
      if (!Eof()) {
        finish = QueryFieldByName("FINISH").AsInteger();
        // The content is taken only at 100; earlier rounds read the progress alone.
        if (finish == 100) blob = QueryFieldByName("BRANCH_LINE_BLOB").AsBytes();
      }
      ResetFields();
    });
    if (finish == -1) return false;
    if (finish == 100) {
      // An empty blob means the content has to be put together from the tables, as in GetContent.
      std::vector<std::uint8_t> stream =
          blob.empty() ? content::SessionStream(*this, snKey) : std::vector<std::uint8_t>(blob.begin(), blob.end());
      RegisterRailObjectClasses();
      Branches.LoadBranchFromBlob(stream);
      // Reported only after the content is loaded, so a progress display doesn't finish early.
      if (OnChangeLoadedProcent) OnChangeLoadedProcent(100);
      return true;
    }
    // Scaled to leave room for the loading itself: 40 gives 39.6 and shows 40, 99 gives 98.01 and
    // shows 98.
    if (OnChangeLoadedProcent) OnChangeLoadedProcent(static_cast<int>(RoundHalfEven(finish * 0.99)));
  }
  // Reached when the allowed rounds run out with the session still unfinished, so the loop can't
  // wait forever.
  throw ERailObjError("Превышение максимального количества циклов при загрузке сеанса!");
}

}  // namespace orb
