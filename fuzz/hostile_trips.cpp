// Hostile trip folders through a trip dump: a short recorded trip (full and
// short blocks) is copied and damaged, one folder at a time, and the dump
// program is run on each copy. Folder i is damaged the same way on every
// machine: the first ones set each field of the recording's blocks (the
// header, the extra header, the settings record, every field of the data
// blocks) to each of its kind's extreme values in every data block, in the
// full blocks' recording and then in the short blocks' one; then
// random extreme values in random blocks, random flipped bits, and files cut
// short. The dump must end by itself with 0 or 1 and print its JSON; under
// the sanitizers the output must hold no report of theirs.
//   orb_hostile_trips DUMP WORK_FOLDER COUNT [FIRST [STEP]]
// runs the folders FIRST, FIRST + STEP, ... (COUNT of them).
// A folder that fails is kept (WORK_FOLDER/failed-<i>) with the dump's
// output; the others are removed. Exit status 1 when any failed.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "links/orb_file_records.h"
#include "platform/process.h"
#include "testing/trips/trip_recording.h"

namespace fs = std::filesystem;

namespace {

using namespace orb;

enum class Kind { U8, I16, I32, F32, F64, Text };

// A field of the recording file: where it lies (in the header, the settings
// block or in every data block), its element kind and its element count.
enum class Where { Header, Settings, Data };
struct Field {
  const char* Name;
  Where In;
  std::size_t Offset;
  Kind Type;
  std::size_t Count;
};

constexpr std::size_t kDsp = offsetof(TORBDataBlock, DSP_Part);
constexpr std::size_t kSyn = offsetof(TORBDataBlock, SYN_Part);
constexpr std::size_t kGeo = offsetof(TORBDataBlock, GEO_Part);
#define DSP(f) kDsp + offsetof(t_dsp2term_save, f)
#define SYN(f) kSyn + offsetof(t_syn2host, f)
#define GEO(f) kGeo + offsetof(t_geoparams, f)

const Field kFields[] = {
    {"header.Signature", Where::Header, 0, Kind::I32, 1},
    {"header.DspVers", Where::Header, 4, Kind::I32, 1},
    {"header.HostVers", Where::Header, 8, Kind::I32, 1},
    {"header.TermVers", Where::Header, 12, Kind::I32, 1},
    {"header.StartTime", Where::Header, 16, Kind::F64, 1},
    {"header.StartOrdin", Where::Header, 24, Kind::F64, 1},
    {"header.FileName", Where::Header, 32, Kind::Text, 32},
    {"header.BlockSize", Where::Header, 64, Kind::I32, 1},
    {"header.Offset", Where::Header, 68, Kind::I32, 1},
    {"extra.TypeLocomotive", Where::Header, 72, Kind::Text, 33},
    {"extra.NumTrain", Where::Header, 72 + 33, Kind::I32, 1},
    {"extra.SelectModesORB", Where::Header, 72 + 37, Kind::I32, 1},
    {"extra.AltitudeRight", Where::Header, 72 + 41, Kind::I32, 1},
    {"extra.AltitudeLeft", Where::Header, 72 + 45, Kind::I32, 1},
    {"set.Signature", Where::Settings, 0, Kind::I32, 1},
    {"set.Index", Where::Settings, 4, Kind::I32, 1},
    {"set.WheelDiametr", Where::Settings, 8, Kind::F64, 1},
    {"set.Num_ES", Where::Settings, 16, Kind::I32, 1},
    {"set.CalibrCoeff", Where::Settings, 20, Kind::F64, 24},
    {"set.CalibrCoeff_DMP", Where::Settings, 212, Kind::F64, 16},
    {"set.Direction", Where::Settings, 340, Kind::I32, 1},
    {"set.TypeWagon", Where::Settings, 344, Kind::I32, 1},
    {"set.OffsetKPI", Where::Settings, 348, Kind::F64, 1},
    {"set.StartOrdin", Where::Settings, 356, Kind::F64, 1},
    {"set.ResolutionStenvar", Where::Settings, 364, Kind::F64, 1},
    {"set.WorkChannel", Where::Settings, 372, Kind::I32, 1},
    {"set.TypeAntenna", Where::Settings, 376, Kind::I32, 1},
    {"data.Signature", Where::Data, 0, Kind::I32, 1},
    {"data.Marker", Where::Data, 4, Kind::Text, 32},
    {"data.Imp_DP", Where::Data, DSP(Imp_DP), Kind::I32, kSubSamples},
    {"data.TonalResPK1", Where::Data, DSP(TonalRes.TonalResPK1), Kind::I32, kTonalCarriers * kSubSamples},
    {"data.TonalResPK2", Where::Data, DSP(TonalRes.TonalResPK2), Kind::I32, kTonalCarriers * kSubSamples},
    {"data.AmplitudesPK1", Where::Data, DSP(TonalRes.AmplitudesPK1), Kind::I32, kTonalCarriers * kSubSamples},
    {"data.AmplitudesPK2", Where::Data, DSP(TonalRes.AmplitudesPK2), Kind::I32, kTonalCarriers * kSubSamples},
    {"data.Stk.DistanceArr", Where::Data, DSP(Stk.DistanceArr), Kind::I32, kSubSamples},
    {"data.Stk.ADCR", Where::Data, DSP(Stk.ADCR), Kind::I32, kSubSamples},
    {"data.Stk.ADCL", Where::Data, DSP(Stk.ADCL), Kind::I32, kSubSamples},
    {"data.Stk.Term", Where::Data, DSP(Stk.Term), Kind::I32, kSubSamples},
    {"data.Inf", Where::Data, DSP(Inf), Kind::I32, 50},
    {"data.ReInf", Where::Data, DSP(ReInf), Kind::I32, 100},
    {"data.freq_25", Where::Data, DSP(freq_25), Kind::I32, kCoils * kSubSamples},
    {"data.freq_50", Where::Data, DSP(freq_50), Kind::I32, kCoils * kSubSamples},
    {"data.freq_75", Where::Data, DSP(freq_75), Kind::I32, kCoils * kSubSamples},
    {"data.freq_175", Where::Data, DSP(freq_175), Kind::I32, kCoils * kSubSamples},
    {"data.TP_ALSN", Where::Data, DSP(TP_ALSN), Kind::I32, kCoils * kSubSamples * kALSNPulses},
    {"data.TA_ALSN", Where::Data, DSP(TA_ALSN), Kind::I32, kCoils * kSubSamples * kALSNPulses},
    {"data.Code_ALSN", Where::Data, DSP(Code_ALSN), Kind::I32, kCoils * kSubSamples},
    {"data.Crnt_ALSN", Where::Data, DSP(Crnt_ALSN), Kind::I32, kCoils * kSubSamples},
    {"data.Crnt_No_Code", Where::Data, DSP(Crnt_No_Code), Kind::I32, kCoils * kSubSamples},
    {"data.Code_ALS_EN", Where::Data, DSP(Code_ALS_EN), Kind::I32, kCoils * kSubSamples},
    {"data.Crnt_ALS_EN", Where::Data, DSP(Crnt_ALS_EN), Kind::I32, kCoils * kSubSamples},
    {"data.ADC_Samples", Where::Data, DSP(ADC_Samples), Kind::I16, kCoils * kADCSamplesPerFrame},
    {"data.syn.Distance", Where::Data, SYN(Distance), Kind::I32, 1},
    {"data.syn.Speed", Where::Data, SYN(Speed), Kind::I32, 1},
    {"data.syn.Control", Where::Data, SYN(Control), Kind::I32, 1},
    {"data.syn.State", Where::Data, SYN(State), Kind::I32, 1},
    {"data.syn.UZPOCmd", Where::Data, SYN(UZPOCmd), Kind::I32, 1},
    {"data.syn.DMPCount", Where::Data, SYN(DMPCount), Kind::I32, 1},
    {"data.syn.DMPDistance", Where::Data, SYN(DMPDistance), Kind::I32, kDMPMaxPoints},
    {"data.syn.DMPErrInfo", Where::Data, SYN(DMPErrInfo), Kind::I32, kDMPMaxPoints},
    {"data.syn.ADC1", Where::Data, SYN(ADC1), Kind::I16, kCoils * kDMPMaxPoints},
    {"data.syn.ADC2", Where::Data, SYN(ADC2), Kind::I16, kCoils * kDMPMaxPoints},
    {"data.syn.ADC3", Where::Data, SYN(ADC3), Kind::I16, kCoils * kDMPMaxPoints},
    {"data.syn.Term", Where::Data, SYN(Term), Kind::I16, kCoils * kDMPMaxPoints},
    {"data.geo.Latitude", Where::Data, GEO(Latitude), Kind::F32, 1},
    {"data.geo.Longitude", Where::Data, GEO(Longitude), Kind::F32, 1},
    {"data.geo.TraverseSpeed", Where::Data, GEO(TraverseSpeed), Kind::F32, 1},
    {"data.geo.Altitude", Where::Data, GEO(Altitude), Kind::F32, 1},
    {"data.geo.DateTime", Where::Data, GEO(DateTime), Kind::F64, 1},
    {"data.geo.Flags", Where::Data, GEO(Flags), Kind::I32, 1},
    {"data.Reserved", Where::Data, offsetof(TORBDataBlock, Reserved), Kind::I32, 1},
};
constexpr std::size_t kFieldCount = std::size(kFields);
// Extreme values of each kind, as many for every kind (the table's columns).
constexpr std::size_t kValues = 8;

void Put(std::vector<std::uint8_t>& f, std::size_t at, Kind k, std::size_t v) {
  auto store = [&](const auto x) {
    if (at <= f.size() && sizeof x <= f.size() - at) std::memcpy(f.data() + at, &x, sizeof x);
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  switch (k) {
    case Kind::U8:
    case Kind::Text: {
      static const std::uint8_t b[kValues] = {0xFF, 0x00, 0x80, 0x1F, 0x7F, 0xC0, 0xFE, 0x20};
      store(b[v]);
      break;
    }
    case Kind::I16: {
      static const std::uint16_t w[kValues] = {0x7FFF, 0x8000, 0xFFFF, 0, 0x7FFE, 0x8001, 4096, 0x0FFF};
      store(w[v]);
      break;
    }
    case Kind::I32: {
      static const std::uint32_t w[kValues] = {0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0,
                                               0x7FFFFFFE, 0x80000001, 0x40000000, 0xC0000000};
      store(w[v]);
      break;
    }
    case Kind::F32: {
      static const float w[kValues] = {std::numeric_limits<float>::quiet_NaN(), static_cast<float>(inf),
                                       -static_cast<float>(inf), FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, 0.0f, -1e30f};
      store(w[v]);
      break;
    }
    case Kind::F64: {
      static const double w[kValues] = {std::numeric_limits<double>::quiet_NaN(), inf, -inf, DBL_MAX, -DBL_MAX,
                                        DBL_TRUE_MIN, 1e300, -1e18};
      store(w[v]);
      break;
    }
  }
}

std::size_t Size(Kind k) {
  switch (k) {
    case Kind::U8:
    case Kind::Text:
      return 1;
    case Kind::I16:
      return 2;
    case Kind::I32:
    case Kind::F32:
      return 4;
    case Kind::F64:
      return 8;
  }
  return 1;
}

std::vector<std::uint8_t> Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()),
                                                             static_cast<std::streamsize>(b.size()));
}

// The blocks of a recording file: where its header ends, its block size.
struct Layout {
  std::size_t First = 0, Block = 0, Blocks = 0;
};

Layout LayoutOf(const std::vector<std::uint8_t>& f) {
  Layout l;
  std::uint32_t size = 0, offset = 0;
  std::memcpy(&size, f.data() + 64, 4);
  std::memcpy(&offset, f.data() + 68, 4);
  l.First = kORBHeaderSize + offset;
  l.Block = size;
  l.Blocks = (f.size() - l.First) / size;
  return l;
}

// Where field element e lies in a recording with layout l (block b), or
// past the end when a short block does not hold it.
std::size_t Place(const Field& fd, const Layout& l, std::size_t b, std::size_t e) {
  const std::size_t in = fd.Offset + e * Size(fd.Type);
  switch (fd.In) {
    case Where::Header:
      return in;
    case Where::Settings:
      return l.First + in;
    case Where::Data:
      break;
  }
  std::size_t at = in;
  if (l.Block == kORBShortBlockSize) {
    if (in >= kShortHeadSize && in < kSynPartOffset) return std::numeric_limits<std::size_t>::max();
    if (in >= kSynPartOffset) at = in - kOscillogramSize;
  }
  return l.First + (1 + b) * l.Block + at;
}

// Damages the recording file of folder i.
constexpr std::size_t kTable = kFieldCount * kValues;

// Folder i's recording: the full blocks' or the short blocks' one (0, 1).
int Recording(std::size_t i) { return static_cast<int>(i < 2 * kTable ? i / kTable : i / 4 % 2); }

std::string Damage(std::vector<std::uint8_t>& f, std::size_t i) {
  const Layout l = LayoutOf(f);
  std::mt19937_64 rng(0x0DB0 + i);
  auto below = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
  if (i < 2 * kTable) {
    // Field j % count set to value j / count, whole, in every data block.
    const std::size_t j = i % kTable;
    const Field& fd = kFields[j % kFieldCount];
    const std::size_t v = j / kFieldCount;
    const std::size_t blocks = fd.In == Where::Data ? l.Blocks - 1 : 1;
    for (std::size_t b = 0; b < blocks; ++b)
      for (std::size_t e = 0; e < fd.Count; ++e) Put(f, Place(fd, l, b, e), fd.Type, v);
    return std::string(fd.Name) + " = value " + std::to_string(v);
  }
  switch (i % 4) {
    case 0: {  // random extreme values in random elements of random fields
      std::string what = "extremes:";
      for (std::size_t n = 1 + below(12); n > 0; --n) {
        const Field& fd = kFields[below(kFieldCount)];
        const std::size_t b = below(l.Blocks - 1), v = below(kValues);
        for (std::size_t k = 1 + below(fd.Count); k > 0; --k) Put(f, Place(fd, l, b, below(fd.Count)), fd.Type, v);
        what += std::string(" ") + fd.Name;
      }
      return what;
    }
    case 1: {  // flipped bits anywhere
      const std::size_t n = 1 + below(64);
      for (std::size_t k = 0; k < n; ++k) f[below(f.size())] ^= static_cast<std::uint8_t>(1u << below(8));
      return std::to_string(n) + " bits flipped";
    }
    case 2: {  // flipped bits in the data blocks' recorded values
      const std::size_t n = 1 + below(4096);
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t at = l.First + l.Block + below(f.size() - l.First - l.Block);
        f[at] ^= static_cast<std::uint8_t>(1u << below(8));
      }
      return std::to_string(n) + " bits flipped in the data blocks";
    }
    default: {  // cut short, and a few bits flipped
      f.resize(below(f.size()));
      for (std::size_t k = below(8); k > 0 && !f.empty(); --k) f[below(f.size())] ^= static_cast<std::uint8_t>(1u << below(8));
      return "cut to " + std::to_string(f.size()) + " bytes";
    }
  }
}

bool Holds(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "orb_hostile_trips DUMP WORK_FOLDER COUNT [FIRST [STEP]]\n";
    return 2;
  }
  const std::string dump = argv[1];
  const fs::path work = argv[2];
  const std::size_t count = std::stoul(argv[3]);
  const std::size_t first = argc > 4 ? std::stoul(argv[4]) : 0;
  const std::size_t step = std::max<std::size_t>(1, argc > 5 ? std::stoul(argv[5]) : 1);
  fs::create_directories(work);

  // The trips damaged: a run with ALSN, ALS-EN and tonal circuits, joints
  // and a magnetised spot, in full blocks and in short ones.
  signals::Scenario sc = signals::SteadyRun("hostile", 6);
  sc.ALSN.push_back({.From = -50, .To = 60, .Code = signals::kCodeZh});
  sc.ALSEN.push_back({.From = -50, .To = 200, .Code = 0x65});
  sc.Tonal.push_back({.From = 50, .To = 120});
  sc.Joints.push_back({.At = 40});
  sc.Magnets.push_back({.At = 30});
  const fs::path pristine[2] = {work / "pristine-full", work / "pristine-short"};
  std::string files[2];
  for (int s = 0; s < 2; ++s) {
    fs::remove_all(pristine[s]);
    testing::TripRecordingOptions o;
    o.ShortBlocks = s == 1;
    files[s] = testing::RecordSyntheticTrip(sc, pristine[s].string(), o).Files.at(0);
  }
  const std::vector<std::uint8_t> recordings[2] = {Read(pristine[0] / files[0]), Read(pristine[1] / files[1])};

  std::size_t failed = 0;
  for (std::size_t n = 0, i = first; n < count; ++n, i += step) {
    const int s = Recording(i);
    const fs::path trip = work / ("trip-" + std::to_string(i));
    fs::remove_all(trip);
    fs::create_directories(trip);
    std::vector<std::uint8_t> f = recordings[s];
    const std::string what = Damage(f, i);
    Write(trip / files[s], f);
    const fs::path out = work / ("trip-" + std::to_string(i) + ".out");
    const TExecResult r = ExecAndWait({dump, "--points", trip.string()}, out.string(), 120000);
    const std::vector<std::uint8_t> bytes = Read(out);
    const std::string text(bytes.begin(), bytes.end());
    std::string fault;
    if (!r.Exited)
      fault = r.TimedOut ? "timed out" : "signal " + std::to_string(r.Signal);
    else if (Holds(text, "runtime error") || Holds(text, "Sanitizer"))
      fault = "sanitizer report";
    else if (r.ExitCode != 0 && r.ExitCode != 1)
      fault = "exit code " + std::to_string(r.ExitCode);
    else if (text.rfind("{", 0) != 0)
      fault = "no JSON";
    if (fault.empty()) {
      fs::remove_all(trip);
      fs::remove(out);
      continue;
    }
    ++failed;
    const fs::path kept = work / ("failed-" + std::to_string(i));
    fs::remove_all(kept);
    fs::rename(trip, kept);
    fs::rename(out, kept / "dump.out");
    std::cout << "trip " << i << " (" << (s ? "short" : "full") << " blocks, " << what << "): " << fault << std::endl;
  }
  std::cout << count << " hostile trip folders, " << failed << " failed\n";
  return failed ? 1 : 0;
}
