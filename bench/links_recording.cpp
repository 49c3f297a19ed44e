// Recording files: writing blocks of a capture and reading them back for the
// trip loader; raw SAUT code samples.
//   build/bench/bench_links_recording
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "links/orb_file.h"
#include "links/orb_file_writer.h"
#include "links/orb_raw_files.h"
#include "platform/file_operations.h"

namespace {

using namespace orb;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orb-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

std::unique_ptr<t_host2term> Frame(std::uint32_t n) {
  auto f = std::make_unique<t_host2term>();
  auto* p = reinterpret_cast<std::uint8_t*>(f.get());
  for (std::size_t i = 0; i < sizeof *f; ++i) p[i] = static_cast<std::uint8_t>(i * 13 + n);
  return f;
}

// Blocks appended to recording files (the page cache takes them; files are
// rotated so that the disk does not fill up).
void BM_WriteBlocks(benchmark::State& state) {
  const bool shortBlocks = state.range(0) != 0;
  TempDir dir;
  TORBFiles files(dir.Str(), true);
  auto block = std::make_unique<TORBDataBlock>();
  HostFrameToDataBlock(*Frame(1), "", *block);
  int fileNo = 0;
  std::string current;
  std::int64_t inFile = 0;
  std::int64_t bytes = 0;
  const std::int64_t blockSize = shortBlocks ? kORBShortBlockSize : kORBFullBlockSize;
  for (auto _ : state) {
    if (inFile == 0 || inFile == 2000) {
      state.PauseTiming();
      const std::string old = current;
      current = "f" + std::to_string(++fileNo) + (shortBlocks ? ".orb0" : ".orb");
      files.NewFile(current, TORBHeaderBlock{}, TORBExtraHeaderBlock{});
      if (!old.empty()) std::filesystem::remove(JoinPath(dir.Str(), old));
      inFile = 0;
      state.ResumeTiming();
    }
    files.AddDataBlock(*block);
    ++inFile;
    bytes += blockSize;
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteBlocks)->Arg(0)->Arg(1)->ArgName("short")->UseRealTime();

// The writer's per-frame work: size test, frame to block, append.
void BM_RecordFrames(benchmark::State& state) {
  TempDir dir;
  TTripRecorder rec;
  TTripRecordSettings settings;
  settings.SavedFileSize = 100LL * kORBFullBlockSize;  // a new file every 100 frames
  rec.Settings = [&] { return settings; };
  rec.ChangeCurrentDir = false;
  rec.SetTripDir(dir.Str());
  rec.CreateTripFiles();
  rec.SelectRecordFileExt();
  auto frame = Frame(2);
  rec.StartTripFile(*frame);
  rec.WriteSettingsBlock();
  std::string stop, start;
  std::int64_t frames = 0;
  for (auto _ : state) {
    rec.RecordFrame(*frame, "", stop, start);
    if (!stop.empty()) {
      state.PauseTiming();
      // Keep the disk free: only the current file stays.
      for (const auto& e : std::filesystem::directory_iterator(dir.Str())) {
        if (e.path().filename().string() != rec.RecordFileName()) std::filesystem::remove(e.path());
      }
      state.ResumeTiming();
    }
    ++frames;
  }
  state.SetBytesProcessed(frames * kORBFullBlockSize);
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_RecordFrames)->UseRealTime();

// A trip of three files read block by block, as the trip loader does. The
// blocks' sample counter runs on from block to block and from file to file,
// as a car's does: the reader passes over blocks whose counter jumps away and
// back as damaged, so the benchmark's payload alone would leave most of them
// out.
struct Trip {
  TempDir dir;
  std::int64_t blocks = 0;
  explicit Trip(bool shortBlocks) {
    TORBFiles files(dir.Str(), true);
    auto block = std::make_unique<TORBDataBlock>();
    for (int f = 0; f < 3; ++f) {
      files.NewFile("t" + std::to_string(f) + (shortBlocks ? ".orb0" : ".orb"), TORBHeaderBlock{},
                    TORBExtraHeaderBlock{}, 41000.0 + f);
      TORBSetBlock s;
      s.SetBlock.Signature = kBlockSigSet;
      files.AddSetBlock(s);
      for (int i = 0; i < 600; ++i) {
        HostFrameToDataBlock(*Frame(static_cast<std::uint32_t>(i)), "", *block);
        block->DSP_Part.Imp_DP[24] = static_cast<std::uint32_t>(blocks * 100);
        files.AddDataBlock(*block);
        ++blocks;
      }
    }
  }
  // Every block written is read (else the figures are of another trip).
  bool WholeIn(TORBFiles& files) const { return files.DataBlocksCount() == blocks; }
};

void BM_ReadTrip(benchmark::State& state) {
  const bool ignore = state.range(0) != 0;
  const bool mapping = state.range(1) != 0;
  const bool shortBlocks = state.range(2) != 0;
  Trip trip(shortBlocks);
  TORBFiles files(trip.dir.Str(), false, mapping, false);
  files.SetIgnoreOscillograms(ignore);
  if (!trip.WholeIn(files)) {
    state.SkipWithError("the trip's blocks were not all read");
    return;
  }
  auto block = std::make_unique<TORBDataBlockTm>();
  std::int64_t i = 0;
  std::uint64_t sum = 0;
  for (auto _ : state) {
    files.GetBlock(i, *block);
    // What a processor reads of the block, by reference.
    sum += block->Data.DSP_Part.Imp_DP[24] + block->Data.SYN_Part.Distance;
    if (++i == trip.blocks) i = 0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * (ignore || shortBlocks ? 25232 : 73232));
}
BENCHMARK(BM_ReadTrip)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->ArgNames({"ignoreOsc", "mapping", "short"})
    ->UseRealTime();

// Opening a trip: listing, headers and block indexes.
void BM_OpenTrip(benchmark::State& state) {
  Trip trip(false);
  for (auto _ : state) {
    TORBFiles files(trip.dir.Str(), false);
    if (!trip.WholeIn(files)) {
      state.SkipWithError("the trip's blocks were not all read");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * trip.blocks);
}
BENCHMARK(BM_OpenTrip)->UseRealTime();

// A file whose first data blocks are damaged (unknown signatures: zeros of
// a sparse file) before one good block, opened: the time per block stays the
// same from 1 000 to 100 000 damaged blocks (the search of the file's tail
// is made once, not once per damaged block).
void BM_OpenDamagedFile(benchmark::State& state) {
  const std::int64_t damaged = state.range(0);
  TempDir dir;
  const std::string path = dir.Str() + "/damaged.orb";
  {
    TORBFileStream f(path, TORBHeaderBlock{}, TORBExtraHeaderBlock{});
    auto block = std::make_unique<TORBDataBlock>();
    HostFrameToDataBlock(*Frame(1), "", *block);
    f.AddDataBlock(*block);
  }
  {
    // The good block moves to the end; zeros (a hole) stand before it.
    std::vector<char> good(kORBFullBlockSize);
    std::FILE* fp = std::fopen(path.c_str(), "r+b");
    if (!fp) throw std::runtime_error("cannot open " + path);
    const long first = static_cast<long>(kORBHeaderSize + kORBExtraHeaderSize);
    std::fseek(fp, first, SEEK_SET);
    if (std::fread(good.data(), 1, good.size(), fp) != good.size()) throw std::runtime_error("short read");
    std::vector<char> zeros(kORBFullBlockSize, 0);
    std::fseek(fp, first, SEEK_SET);
    std::fwrite(zeros.data(), 1, zeros.size(), fp);
    std::fseek(fp, first + static_cast<long>(damaged) * static_cast<long>(kORBFullBlockSize), SEEK_SET);
    std::fwrite(good.data(), 1, good.size(), fp);
    std::fclose(fp);
  }
  for (auto _ : state) {
    TORBFileStream f(path);
    if (f.DataBlocksCount() != 1 || f.DamagedBlocks() != damaged) state.SkipWithError("the damaged blocks were not passed over");
    benchmark::DoNotOptimize(f.DataBlocksCount());
  }
  state.SetItemsProcessed(state.iterations() * (damaged + 1));
  state.counters["per_block"] =
      benchmark::Counter(static_cast<double>(damaged + 1), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenDamagedFile)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("damaged")->UseRealTime();

// The SAUT code signal: 60000 samples per host frame.
void BM_RawSautCd(benchmark::State& state) {
  TempDir dir;
  TSautCdRawFiles cd(dir.Str(), NewTripGUID(), 1.0);
  cd.SetFilePartSize(256LL << 20);
  cd.NewFragment("bench");
  const std::vector<std::int16_t> samples(60000, 123);
  std::int64_t frames = 0;
  for (auto _ : state) {
    cd.AddBlock(samples);
    if (++frames % 2000 == 0) {
      state.PauseTiming();
      cd.NewFragment("bench");
      for (int f = 0; f + 1 < cd.FilesCount(); ++f) std::filesystem::remove(cd.GetFile(f).FileName());
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(frames * 120000);
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_RawSautCd)->Iterations(3000)->UseRealTime();

}  // namespace
