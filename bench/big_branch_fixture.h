// A branch line of about 10 000 objects stored in an embedded database of a
// temporary install root (removed afterwards), for the benchmarks that read
// it back: the database's own and the editor's. Lines of other sizes are
// stored into the same database when a benchmark first asks for them. The
// database is made from ../ORBBD/SQL/create_empty_orbbd.sql beside the
// benchmark program. The embedded engine runs from a Firebird root of the
// install root, whose UDR engine loads the content procedures of this build
// (not those installed into the system's Firebird), so that what is measured
// is the code built beside the benchmark.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/registry.h"
#include "testing/firebird.h"
#include "testing/routes.h"

namespace orb::bench {

namespace fs = std::filesystem;

constexpr int kStations = 21;
constexpr int kBlocksPerWay = 28;

// 21 stations, 20 hauls with an even and an odd way, 28 block sections per
// way (or BlocksPerWay), each with two translations (three track circuits),
// two tonal track circuits and a SAUT point: 6 objects a block section in
// the line made here, about 9.3 once the database has added the track
// circuits (28 block sections a way: about 10 400 objects read back). Lines
// stored in one database get their own Name, their stations too (a station
// already in the database would be shared).
inline std::unique_ptr<TBranchLine> BigBranch(int BlocksPerWay = kBlocksPerWay, const std::string& Name = "Большая") {
  auto b = std::make_unique<TBranchLine>(nullptr);
  b->SetBranchParams(TBranchParams{0, 0, 0, Name, 1, 0, ""});
  for (int i = 0; i < kStations; ++i) {
    TStationParams sp;
    sp.Name = (Name == "Большая" ? "Станция " : Name + " ст. ") + std::to_string(i);
    sp.AxisOrdinate = static_cast<float>(100 + 10 * i);
    b->AddStation(sp);
    if (i + 1 == kStations) break;
    THaulParams hp;
    hp.Name = "Перегон " + std::to_string(i);
    hp.Even = 1;
    THaul* h = b->AddHaul(hp);
    for (int even : {1, 0}) {
      THaulWayParams wp = test::WayOf(even ? "1" : "2", static_cast<std::int16_t>(even),
                                      static_cast<std::int16_t>(even ? 1 : 2), sp.AxisOrdinate + 9.9f,
                                      sp.AxisOrdinate + 0.1f);
      THaulWay* w = h->AddWay(wp);
      float step = 9.8f / static_cast<float>(BlocksPerWay);
      for (int k = 0; k < BlocksPerWay; ++k) {
        float begin = even ? wp.OddOrdinate + step * k : wp.EvenOrdinate - step * k;
        float dir = even ? 1.0f : -1.0f;
        TBlockParams bp;
        bp.Name = std::to_string(k + 1);
        bp.Signal = static_cast<std::int16_t>(k + 1);
        bp.BeginOrdinate = begin;
        bp.SignalOrdinate = begin + dir * step;
        TBlock* bl = w->AddBlock(bp);
        for (int t = 1; t <= 2; ++t) {
          TTranslationParams tp;
          tp.TranslNumber = static_cast<std::int16_t>(t);
          tp.TranslOrdinate = begin + dir * step * t / 3;
          bl->AddTransl(tp);
          TJTCParams jp;
          jp.JTCNumber = static_cast<std::int16_t>(t);
          jp.Name = "ТРЦ" + std::to_string(t);
          jp.Frequency = 480;
          jp.Modulation = 8;
          jp.Ordinate = begin + dir * step * t / 2;
          bl->AddJTC(jp);
        }
        TSautParams sa;
        sa.Name = "С" + std::to_string(k);
        sa.PointOrdinate = begin + dir * step / 2;
        bl->AddSaut(sa);
      }
    }
  }
  return b;
}

// A temporary install root with a database holding the big branch line.
class Fixture {
 public:
  Fixture() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) throw std::runtime_error("no program path");
    buf[n] = 0;
    fs::path sqlDir = fs::path(buf).parent_path().parent_path() / "ORBBD" / "SQL";
    char tmpl[] = "/tmp/orb-bench-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
    root_ = tmpl;
    setenv("ORB_ROOT", root_.c_str(), 1);
    setenv("FIREBIRD_LOCK", (root_ / "lock").c_str(), 1);
    fs::create_directories(root_ / "lock");
    const fs::path firebird = root_ / "firebird";
    orb::testing::MakeFirebirdRoot(firebird, {"UdfAccess = None"});
    setenv("FIREBIRD", firebird.c_str(), 1);
    fs::path db = root_ / "bench.fdb";
    {
      TRegistryStore reg(root_ / "registry.ini");
      reg.OpenKey(TdtmdlORB::kRegKey, true);
      reg.WriteString("BDPath", db.string());
      reg.WriteBool("UseLocalHost", false);
      reg.WriteString("ServerPath", firebird.string());
    }
    RegisterRailObjectClasses();
    dm_ = std::make_unique<TdtmdlORB>(TORBPro::orbproBDEditor);
    if (!dm_->CreateBD(db.string(), "create_empty_orbbd.sql", sqlDir.string(), (root_ / "log").string()))
      throw std::runtime_error("the database could not be made from " + sqlDir.string());
    dm_->Connect("BDEDITOR");
    key_ = Key(kBlocksPerWay);
    objects_ = stored_[kBlocksPerWay].objects;
  }
  ~Fixture() {
    dm_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TdtmdlORB& Module() { return *dm_; }
  int Key() const { return key_; }
  int Objects() const { return objects_; }
  // The key of the line BigBranch(BlocksPerWay), stored on the first call.
  int Key(int BlocksPerWay) {
    auto it = stored_.find(BlocksPerWay);
    if (it != stored_.end()) return it->second.key;
    auto branch = stored_.empty() ? BigBranch(BlocksPerWay) : BigBranch(BlocksPerWay, "Б" + std::to_string(BlocksPerWay));
    Stored s{dm_->BranchLineToBD(*branch), branch->ComponentCount()};
    if (s.key <= 0) throw std::runtime_error("the line could not be stored");
    stored_[BlocksPerWay] = s;
    return s.key;
  }
  // Whether the line BigBranch(BlocksPerWay) is stored yet.
  bool HasLine(int BlocksPerWay) const { return stored_.count(BlocksPerWay) != 0; }
  // The objects of BigBranch(BlocksPerWay) as made (before the database adds
  // its track circuits).
  int Objects(int BlocksPerWay) {
    Key(BlocksPerWay);
    return stored_[BlocksPerWay].objects;
  }

 private:
  struct Stored {
    int key = 0;
    int objects = 0;
  };
  fs::path root_;
  std::unique_ptr<TdtmdlORB> dm_;
  std::map<int, Stored> stored_;
  int key_ = 0;
  int objects_ = 0;
};

inline Fixture& TheFixture() {
  static Fixture f;
  return f;
}

}  // namespace orb::bench
