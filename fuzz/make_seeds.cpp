// Makes the starting inputs of the harnesses with the system's own writers:
//   orb_fuzz_seeds <folder>   writes <folder>/<harness>/<seed> files.
// A harness whose input starts with a selector byte gets it in front.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "links/orb_file.h"
#include "links/orb_raw_files.h"
#include "links/svc_conn.h"
#include "media/csv.h"
#include "media/wav_file.h"
#include "model/rail_objects.h"
#include "model/rail_objects_streams.h"
#include "platform/component_stream.h"
#include "platform/ini_file.h"
#include "processing/frame_records.h"
#include "processing/saut_process_files.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

fs::path gRoot;

void Put(const std::string& harness, const std::string& name, const Bytes& bytes, int selector = -1) {
  fs::create_directories(gRoot / harness);
  std::ofstream out(gRoot / harness / name, std::ios::binary | std::ios::trunc);
  if (selector >= 0) out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A small line: two stations, a haul with both ways, block sections with
// translations, tonal circuits and a SAUT point.
std::unique_ptr<orb::TBranchLine> SmallLine() {
  using namespace orb;
  auto b = std::make_unique<TBranchLine>(nullptr);
  b->SetBranchParams(TBranchParams{7, 1, 2, "Линия", 1, 0, "Дорога"});
  for (int i = 0; i < 2; ++i) {
    TStationParams sp;
    sp.Name = "Станция " + std::to_string(i);
    sp.AxisOrdinate = static_cast<float>(100 + 10 * i);
    b->AddStation(sp);
  }
  THaulParams hp;
  hp.Name = "Перегон";
  hp.Even = 1;
  THaul* h = b->AddHaul(hp);
  for (int even : {1, 0}) {
    THaulWayParams wp;
    wp.Name = even ? "1" : "2";
    wp.Even = static_cast<std::int16_t>(even);
    wp.WayNumber = static_cast<std::int16_t>(even ? 1 : 2);
    wp.OddOrdinate = 100.1f;
    wp.EvenOrdinate = 109.9f;
    THaulWay* w = h->AddWay(wp);
    for (int k = 0; k < 2; ++k) {
      TBlockParams bp;
      bp.Name = std::to_string(k + 1);
      bp.BeginOrdinate = 100.1f + 4 * k;
      bp.SignalOrdinate = 104.1f + 4 * k;
      TBlock* bl = w->AddBlock(bp);
      TTranslationParams tp;
      tp.TranslNumber = 1;
      tp.TranslOrdinate = 102 + 4 * k;
      bl->AddTransl(tp);
      TJTCParams jp;
      jp.JTCNumber = 1;
      jp.Name = "ТРЦ";
      jp.Frequency = 480;
      jp.Ordinate = 101 + 4 * k;
      bl->AddJTC(jp);
      TSautParams sa;
      sa.Name = "С" + std::to_string(k);
      sa.PointOrdinate = 103 + 4 * k;
      bl->AddSaut(sa);
    }
  }
  return b;
}

void ComponentSeeds() {
  auto line = SmallLine();
  Put("component_binary", "line", orb::WriteComponentToBinary(line.get()));
  const std::string text = orb::WriteComponentToText(line.get());
  Put("component_text", "line", Bytes(text.begin(), text.end()));
}

void RecordingSeeds(const fs::path& work) {
  using namespace orb;
  for (int shortFile : {1, 0}) {
    const fs::path file = work / (shortFile ? "seed.orb0" : "seed.orb");
    {
      TORBHeaderBlock header{};
      TORBExtraHeaderBlock extra{};
      TORBFileStream f(file.string(), header, extra);
      auto set = std::make_unique<TORBSetBlock>();
      f.AddSetBlock(*set);
      auto block = std::make_unique<TORBDataBlock>();
      std::memset(block.get(), 0, sizeof *block);
      std::memcpy(&block->Signature, "BDAT", 4);
      for (int i = 0; i < kSubSamples; ++i) block->DSP_Part.Imp_DP[i] = static_cast<std::uint32_t>(1000 + 10 * i);
      block->SYN_Part.Speed = 17986;
      f.AddDataBlock(*block);
    }
    Put("recording", shortFile ? "short" : "full", FileBytes(file), shortFile);
  }
}

void RawSignalSeeds(const fs::path& work) {
  using namespace orb;
  {
    const std::string file = (work / "seed.saut13").string();
    {
      TORBSmallFileStream f(file, TRawFileOpen::CreateNew);
      f.SetPauseHold(10);
      std::vector<std::int16_t> s(400);
      for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(i < 100 || i > 300 ? 500 - i : 1);
      f.AddBlock(s);
    }
    Put("raw_signal", "small_with_pause", FileBytes(file), 0);
  }
  {
    const std::string file = (work / "seed.orbdp").string();
    {
      TORBDWFileStream f(file, TRawFileOpen::CreateNew);
      std::vector<std::uint32_t> s(100);
      for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint32_t>(1000 + 7 * i);
      f.AddBlock(s);
    }
    Put("raw_signal", "wide", FileBytes(file), 1);
  }
}

void SAUTSeed() {
  using namespace orb;
  TSAUTFileHeader h;
  h.FileName = "поездка";
  h.ArrCount = 16;
  TSAUTOutInf inf{};
  TSAUTCalibrKoef koef{};
  TSAUTArrays arrays;
  for (auto& a : arrays) a.assign(16, 0.5f);
  Put("saut_file", "point", SAUTPointBytes(h, inf, koef, arrays));
}

void WaveSeed(const fs::path& work) {
  const std::string file = (work / "seed.wav").string();
  {
    orb::TWaveFile w(file, 1, 8000, 16, 200);
    std::vector<std::uint8_t> s(800, 3);
    w.Write(s.data(), s.size());
    w.AddMarker("метка", 0);
    w.Write(s.data(), s.size());
    w.AddMarker("участок", 100);
  }
  Put("wave", "clip_with_markers", FileBytes(file));
}

void TableSeeds(const fs::path& work) {
  const std::string file = (work / "seed.csv").string();
  orb::TCSVTable t(std::vector<std::string>{"Время", "Километр", "Метка"});
  t.AddRow({"12:00:01", 101.25, "стык \"А\"; запятая, точка"});
  t.AddRow({"12:00:02", 101.5, ""});
  t.SaveToFile(file);
  Put("csv", "table", FileBytes(file));

  const fs::path ini = work / "seed.ini";
  {
    orb::TIniFile f(ini);
    f.WriteString("Modes", "TypeWagon", "1");
    f.WriteString("Sets", "Offset_KPI", "0,003");
    f.WriteString("Калибровка", "KoefALSN", "1.25");
    f.UpdateFile();
  }
  Put("ini", "settings", FileBytes(ini));
}

void QuerySeeds() {
  using namespace orb;
  Bytes all;
  for (std::uint32_t q : {QC_PING, QC_SET_CALIBR, QC_CONTROL, QS_SET_SOURCE_SIGNAL, QC_GET_CALIBR, QC_GET_ALSN,
                          QC_GET_ALSEN, QC_GET_TRC, QC_GET_SAUT, QC_GET_ORB_TYPE}) {
    TRawFrame f{};
    f.Signature = kServSysSignature;
    f.Query = q;
    std::int32_t arg = 2;
    std::memcpy(f.Data, &arg, 4);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
    all.insert(all.end(), p, p + sizeof f);
  }
  Put("servsys_query", "every_query", all);
}

void HostFrameSeed() {
  using namespace orb;
  Bytes input;
  for (int k = 0; k < 2; ++k) {
    t_syn2host syn{};
    syn.Speed = 17986;
    syn.State = 1;
    syn.DMPCount = 3;
    for (int i = 0; i < 3; ++i) syn.DMPDistance[i] = static_cast<std::uint32_t>(5000 + 250 * k + 80 * i);
    auto save = std::make_unique<t_dsp2term_save>();
    std::memset(save.get(), 0, sizeof *save);
    for (int i = 0; i < kSubSamples; ++i) save->Imp_DP[i] = static_cast<std::uint32_t>(5000 + 250 * k + 10 * i);
    const auto* s = reinterpret_cast<const std::uint8_t*>(&syn);
    input.insert(input.end(), s, s + sizeof syn);
    const auto* d = reinterpret_cast<const std::uint8_t*>(save.get());
    input.insert(input.end(), d, d + sizeof *save);
  }
  Put("host_frame", "two_frames", input);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  const fs::path work = gRoot / ".work";
  fs::remove_all(work);
  fs::create_directories(work);
  orb::RegisterRailObjectClasses();
  ComponentSeeds();
  RecordingSeeds(work);
  RawSignalSeeds(work);
  SAUTSeed();
  WaveSeed(work);
  TableSeeds(work);
  QuerySeeds();
  HostFrameSeed();
  fs::remove_all(work);
  return 0;
}
