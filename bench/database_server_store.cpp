// Storing a branch line of 10 181 objects (the editor's import of a
// branch file) over a Firebird server on loopback, beside the same store on
// the embedded engine measured first in the same run: each object costs round
// trips to the server, and the store should stay within 2 times the embedded
// one (x_ref).
//
// Run from the build tree (build/bench/bench_database_server_store): a
// private server on 127.0.0.1 is started for the run (/usr/sbin/firebird);
// the databases are made from ../ORBBD/SQL in a temporary install root,
// which is removed afterwards.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/big_branch_fixture.h"
#include "bench/reference.h"

namespace orb {
namespace {

using bench::TheFixture;
namespace fs = std::filesystem;

// Block sections a way: 20 hauls of two ways, 6 objects a block section
// (a block, two translations, two tonal circuits, a SAUT point) and the
// stations, hauls and ways: 10 181 objects in the line stored.
constexpr int kBlocksPerWay = 42;

// A line of its own for each store: its stations are new to the database.
// The objects of the line stored.
int StoreLine(TdtmdlORB& dm) {
  static int n = 0;
  auto line = bench::BigBranch(kBlocksPerWay, "Линия " + std::to_string(++n));
  const int key = dm.BranchLineToBD(*line);
  if (key <= 0) throw std::runtime_error("the line could not be stored");
  return line->ComponentCount();
}

// The same database on the private server, connected as the editor.
TdtmdlORB& ServerModule() {
  static std::unique_ptr<TdtmdlORB> dm = [] {
    bench::Fixture& f = TheFixture();
    auto* server = testing::PrivateFirebirdServer::Get();
    if (!server) throw std::runtime_error(testing::PrivateFirebirdServer::StartError());
    const fs::path file = server->DataDir() / "bench.fdb";
    f.Module().DisConnect();
    fs::copy_file(f.Module().DataBaseName(), file, fs::copy_options::overwrite_existing);
    f.Module().Connect("BDEDITOR");
    TRegistryStore reg(fs::path(getenv("ORB_ROOT")) / "registry.ini");
    reg.OpenKey(TdtmdlORB::kRegKey, true);
    const std::string local = reg.ReadString("BDPath");
    reg.WriteString("BDPath", server->RemoteName(file));
    reg.WriteString("Password", server->Password());
    // The editor's lock of this install root is the fixture's: the server's
    // module serves the viewer's kind, the same operations.
    auto m = std::make_unique<TdtmdlORB>(TORBPro::orbproTerminal);
    m->Connect("BDEDITOR");
    reg.WriteString("BDPath", local);
    return m;
  }();
  return *dm;
}

void BM_StoreLineOverServer(benchmark::State& state) {
  bench::Fixture& f = TheFixture();
  TdtmdlORB& server = ServerModule();
  static double embedded = 0;
  static int embeddedObjects = 0;
  int objects = 0;
  if (embedded == 0) embedded = bench::MedianSeconds([&] { embeddedObjects = StoreLine(f.Module()); }, 1);
  const bench::TLoopClock loop;
  for (auto _ : state) objects = StoreLine(server);
  const double perStore = loop.Seconds() / static_cast<double>(state.iterations());
  // The objects stored on each side: the same line, the same count.
  state.counters["objects"] = objects;
  state.counters["ref_objects"] = embeddedObjects;
  // Statements sent to the server a store (out of the timing: the log of
  // statements costs time of its own), a round trip each or more.
  int statements = 0;
  server.Database()->OnStatement = [&](const std::string&) { ++statements; };
  StoreLine(server);
  server.Database()->OnStatement = nullptr;
  state.counters["statements"] = statements;
  bench::PutReference(state, "the same store on the embedded engine", embedded, perStore);
}
BENCHMARK(BM_StoreLineOverServer)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace orb

