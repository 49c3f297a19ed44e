// The content procedures of the railway-object database, run inside the
// Firebird engine (external routines of its UDR engine, module "orb_content"):
// GET_BRANCH_CONTENT, GET_ROUTE_CONTENT and GET_SESSION_CONTENT answer the
// binary component stream of a branch line, a route or a session, written by
// the same content writer the programs use, over the caller's own connection
// and transaction.
//
// A branch line or route that is not in the database gives no row. A session
// gives one row. With IN_FLAG 1 it is the whole content at once: FINISH 100
// with the content, or FINISH -1 and no content when the session is not in
// the database. With IN_FLAG 0 the content is built in rounds, one call each
// (RESET_SN_VARS starts them afresh): a round answers how far it got in FINISH
// (below 100, no content), and the last one FINISH 100 with the content. A
// connection's rounds in progress are kept here between its calls.
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <firebird/Interface.h>

#include "database/content_reader.h"
#include "database/firebird.h"
#include "database/sql_command.h"

namespace {

using namespace Firebird;

enum class Content { Branch, Route, Session };

[[noreturn]] void Raise(ThrowStatusWrapper* status, const std::string& message) {
  const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                               reinterpret_cast<ISC_STATUS>(message.c_str()), isc_arg_end};
  throw FbException(status, vector);
}

// Where a field of a message and its null flag lie, checked against the type
// the procedure is declared with.
struct MessageField {
  unsigned Offset = 0, NullOffset = 0;
};

MessageField FieldOf(ThrowStatusWrapper* status, IMessageMetadata* meta, unsigned index, unsigned type,
                     const char* procedure) {
  if (meta->getCount(status) <= index || (meta->getType(status, index) & ~1u) != type)
    Raise(status, std::string("the declaration of ") + procedure + " does not match its module");
  return {meta->getOffset(status, index), meta->getNullOffset(status, index)};
}

bool Exists(orb::content::ContentRows& rows, const char* query, int key) {
  bool found = false;
  rows.ForEach(orb::SqlFormat(query, {key}), [&] { found = true; });
  return found;
}

// The session rounds in progress, by connection (its CURRENT_CONNECTION).
// A connection that goes away in the middle leaves its rounds here until
// kMaxPending newer ones push them out.
class PendingRounds {
 public:
  static constexpr std::size_t kMaxPending = 32;
  std::unique_ptr<orb::content::TSessionContentRounds> Take(std::int64_t connection) {
    std::lock_guard lock(mutex_);
    auto it = rounds_.find(connection);
    if (it == rounds_.end()) return nullptr;
    auto rounds = std::move(it->second);
    rounds_.erase(it);
    return rounds;
  }
  void Keep(std::int64_t connection, std::unique_ptr<orb::content::TSessionContentRounds> rounds) {
    std::lock_guard lock(mutex_);
    rounds_[connection] = std::move(rounds);
    while (rounds_.size() > kMaxPending) rounds_.erase(rounds_.begin());  // the oldest connection
  }

 private:
  std::mutex mutex_;
  std::map<std::int64_t, std::unique_ptr<orb::content::TSessionContentRounds>> rounds_;
};

PendingRounds pending;

// One round of a connection's session loading: the rounds go on from where the
// connection's last call left them, unless RESET_SN_VARS cleared ORB_SN_FINISH
// or another session is asked for.
int SessionRound(orb::content::ContentRows& rows, int key, std::vector<std::uint8_t>& stream) {
  std::int64_t connection = 0;
  bool reset = true;
  rows.ForEach(orb::SqlCommand::Raw("select CURRENT_CONNECTION as CONNECTION_ID, "
                                    "RDB$GET_CONTEXT('USER_SESSION', 'ORB_SN_FINISH') as LAST_FINISH "
                                    "from RDB$DATABASE"),
               [&] {
                 connection = rows.Field("CONNECTION_ID").AsInt64();
                 reset = rows.Field("LAST_FINISH").IsNull();
               });
  std::unique_ptr<orb::content::TSessionContentRounds> rounds = pending.Take(connection);
  if (reset || !rounds || rounds->SnKey() != key) rounds = std::make_unique<orb::content::TSessionContentRounds>(key);
  const int finish = rounds->NextRound(rows);
  if (finish == 100) stream = rounds->TakeStream();
  if (finish != 100 && finish != -1) pending.Keep(connection, std::move(rounds));
  return finish;
}

// The one row a call answers, or none.
class ContentResult : public IExternalResultSetImpl<ContentResult, ThrowStatusWrapper> {
 public:
  explicit ContentResult(bool row) : row_(row) {}
  void dispose() override { delete this; }
  FB_BOOLEAN fetch(ThrowStatusWrapper*) override {
    bool row = row_;
    row_ = false;
    return row ? FB_TRUE : FB_FALSE;
  }

 private:
  bool row_;
};

class ContentProcedure : public IExternalProcedureImpl<ContentProcedure, ThrowStatusWrapper> {
 public:
  ContentProcedure(ThrowStatusWrapper* status, IRoutineMetadata* metadata, Content kind, const char* name)
      : kind_(kind) {
    IMessageMetadata* in = metadata->getInputMetadata(status);
    IMessageMetadata* out = metadata->getOutputMetadata(status);
    try {
      key_ = FieldOf(status, in, 0, SQL_LONG, name);
      blob_ = FieldOf(status, out, 0, SQL_BLOB, name);
      if (kind_ == Content::Session) {
        flag_ = FieldOf(status, in, 1, SQL_LONG, name);
        finish_ = FieldOf(status, out, 1, SQL_LONG, name);
      }
    } catch (...) {
      in->release();
      out->release();
      throw;
    }
    in->release();
    out->release();
  }

  void dispose() override { delete this; }
  void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}

  IExternalResultSet* open(ThrowStatusWrapper* status, IExternalContext* context, void* inMsg,
                           void* outMsg) override {
    auto* in = static_cast<unsigned char*>(inMsg);
    auto* out = static_cast<unsigned char*>(outMsg);
    const bool keyNull = Flag(in, key_) != 0;
    int key = 0;
    std::memcpy(&key, in + key_.Offset, sizeof key);
    SetFlag(out, blob_, -1);
    int finish = -1;
    bool row = false;
    try {
      orb::FbDatabase db;
      db.Adopt(context->getAttachment(status));
      orb::FbTransaction tra(db);
      tra.Adopt(context->getTransaction(status));
      orb::content::StatementRows rows(db, tra);
      std::vector<std::uint8_t> stream;
      bool found = false;
      if (!keyNull) {
        switch (kind_) {
          case Content::Branch:
            if ((found = Exists(rows, "select 1 from BRANCH_LINES where BRANCH_KEY = %D", key)))
              stream = orb::content::BranchStream(rows, key);
            break;
          case Content::Route:
            if ((found = Exists(rows, "select 1 from ROUTES where ROUTE_KEY = %D", key)))
              stream = orb::content::RouteStream(rows, key);
            break;
          case Content::Session: {
            int flag = 0;
            if (Flag(in, flag_) == 0) std::memcpy(&flag, in + flag_.Offset, sizeof flag);
            if (flag != 0) {
              // The whole content at once.
              if ((found = Exists(rows, "select 1 from SESSIONS where SN_KEY = %D", key)))
                stream = orb::content::SessionStream(rows, key);
            } else {
              finish = SessionRound(rows, key, stream);
              found = finish == 100;
            }
            break;
          }
        }
      }
      if (found) {
        // The content is an answer, never kept in a table.
        tra.WriteBlob(out + blob_.Offset, {reinterpret_cast<const char*>(stream.data()), stream.size()},
                      orb::FbTransaction::BlobStorage::Temporary);
        SetFlag(out, blob_, 0);
        finish = 100;
      }
      row = found;
      if (kind_ == Content::Session) {
        // The session loading of other clients reads how far it got here.
        rows.ForEach(orb::SqlFormat("select RDB$SET_CONTEXT('USER_SESSION', 'ORB_SN_FINISH', %D) from RDB$DATABASE",
                                    {finish}),
                     [] {});
        std::memcpy(out + finish_.Offset, &finish, sizeof finish);
        SetFlag(out, finish_, 0);
        row = true;
      }
    } catch (const FbException&) {
      throw;
    } catch (const std::exception& e) {
      Raise(status, e.what());
    }
    return new ContentResult(row);
  }

 private:
  static short Flag(const unsigned char* msg, const MessageField& f) {
    short v;
    std::memcpy(&v, msg + f.NullOffset, sizeof v);
    return v;
  }
  static void SetFlag(unsigned char* msg, const MessageField& f, short v) {
    std::memcpy(msg + f.NullOffset, &v, sizeof v);
  }

  Content kind_;
  MessageField key_, flag_, blob_, finish_;
};

class ContentFactory : public IUdrProcedureFactoryImpl<ContentFactory, ThrowStatusWrapper> {
 public:
  ContentFactory(Content kind, const char* name) : kind_(kind), name_(name) {}
  void dispose() override {}
  void setup(ThrowStatusWrapper*, IExternalContext*, IRoutineMetadata*, IMetadataBuilder*,
             IMetadataBuilder*) override {}
  IExternalProcedure* newItem(ThrowStatusWrapper* status, IExternalContext*, IRoutineMetadata* metadata) override {
    return new ContentProcedure(status, metadata, kind_, name_);
  }

 private:
  Content kind_;
  const char* name_;
};

ContentFactory branchFactory(Content::Branch, "GET_BRANCH_CONTENT");
ContentFactory routeFactory(Content::Route, "GET_ROUTE_CONTENT");
ContentFactory sessionFactory(Content::Session, "GET_SESSION_CONTENT");

// The engine sets our flag when it unloads the module itself; when the module
// goes away without that (the program ends), the engine's flag is set.
struct UnloadDetector {
  FB_BOOLEAN ours = FB_FALSE;
  FB_BOOLEAN* theirs = nullptr;
  ~UnloadDetector() {
    if (!ours && theirs) *theirs = FB_TRUE;
  }
} unload;

}  // namespace

// The engine calls this once when it loads the module; the flag it gets back
// tells it whether the module is still loaded.
extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(IStatus* status, FB_BOOLEAN* theirUnloadFlag,
                                                                IUdrPlugin* udrPlugin) {
  unload.theirs = theirUnloadFlag;
  ThrowStatusWrapper st(status);
  try {
    udrPlugin->registerProcedure(&st, "get_branch_content", &branchFactory);
    udrPlugin->registerProcedure(&st, "get_route_content", &routeFactory);
    udrPlugin->registerProcedure(&st, "get_session_content", &sessionFactory);
  } catch (const FbException& e) {
    status->setErrors(e.getStatus()->getErrors());
  }
  return &unload.ours;
}
