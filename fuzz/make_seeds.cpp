// Makes the starting inputs of the harnesses with the system's own writers:
//   orb_fuzz_seeds <folder>   writes <folder>/<harness>/<seed> files.
// A harness whose input starts with a selector byte gets it in front.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifdef ORB_FUZZ_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

#include "links/guard_conn.h"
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
#include "reports/options_tree.h"
#include "terminal/core/term_calibr.h"
#include "testing/routes.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Root of the seed tree. main sets it before the first Put, and TripFolderSeeds also reads a
// finished seed back through it.
fs::path gRoot;

// Makes the harness's folder if needed, then writes one seed. Truncation lets a second run replace
// a seed of the same name, while files under other names stay. A negative selector, the default,
// puts no byte in front; 0 is a real selector, hence the test for >= 0.
void Put(const std::string& harness, const std::string& name, const Bytes& bytes, int selector = -1) {
  fs::create_directories(gRoot / harness);
  std::ofstream out(gRoot / harness / name, std::ios::binary | std::ios::trunc);
  if (selector >= 0) out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty vector and no
// error, so a seed made from it holds at most its selector byte.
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
    // The stations stand at 100 and 110, and the ways below are given 100.1 and 109.9, so the haul
    // stays between the two axes.
    sp.AxisOrdinate = static_cast<float>(100 + 10 * i);
    b->AddStation(sp);
  }
  THaulParams hp;
  hp.Name = "Перегон";
  hp.Even = 1;
  THaul* h = b->AddHaul(hp);
  // The flag also picks the way's name and number: 1 gives way "1" with number 1, 0 gives way "2"
  // with number 2.
  for (int even : {1, 0}) {
    THaulWay* w = h->AddWay(
        test::WayOf(even ? "1" : "2", static_cast<std::int16_t>(even), static_cast<std::int16_t>(even ? 1 : 2), 109.9f,
                    100.1f));
    for (int k = 0; k < 2; ++k) {
      TBlockParams bp;
      bp.Name = std::to_string(k + 1);
      // The blocks are 4 long and touch: 100.1 to 104.1, then 104.1 to 108.1. The objects at 101,
      // 102 and 103 move by the same 4 * k, so they stay inside their own block.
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

// One object tree gives both seeds, so the binary and the text harness start from the same
// content. The writers get a plain pointer; the tree stays owned by line.
void ComponentSeeds() {
  auto line = SmallLine();
  Put("component_binary", "line", orb::WriteComponentToBinary(line.get()));
  const std::string text = orb::WriteComponentToText(line.get());
  Put("component_text", "line", Bytes(text.begin(), text.end()));
}

void RecordingSeeds(const fs::path& work) {
  using namespace orb;
  // The two passes differ in the file name alone: the extension .orb0 or .orb is what the stream
  // gets to tell them apart. The same flag then becomes the selector, 1 for short and 0 for full.
  for (int shortFile : {1, 0}) {
    const fs::path file = work / (shortFile ? "seed.orb0" : "seed.orb");
    {
      TORBHeaderBlock header{};
      TORBExtraHeaderBlock extra{};
      // The inner scope ends the stream's life before FileBytes opens the file, so the seed is not
      // read while its writer still holds it.
      TORBFileStream f(file.string(), header, extra);
      auto set = std::make_unique<TORBSetBlock>();
    set->SetBlock.Signature = kBlockSigSet;
      f.AddSetBlock(*set);
      auto block = std::make_unique<TORBDataBlock>();
      // Clears the whole block, padding included, so that just the signature, the path counts and
      // the speed set below carry values.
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
      // Falls from 500 to 401, holds 1 over the 201 samples from 100 to 300, then goes from 199
      // down to 101. The index stays below 400, so the unsigned 500 - i does not wrap.
      for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(i < 100 || i > 300 ? 500 - i : 1);
      f.AddBlock(s);
    }
    // The 16-bit samples go in under selector 0 and the 32-bit ones below under 1, because one
    // harness takes both kinds.
    Put("raw_signal", "small_with_pause", FileBytes(file), 0);
  }
  {
    const std::string file = (work / "seed.orbdp").string();
    {
      TORBDWFileStream f(file, TRawFileOpen::CreateNew);
      std::vector<std::uint32_t> s(100);
      // Counts from 1000 to 1693 in steps of 7, each kept in 32 bits.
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
  // Has to agree with the 16 values given to each array below; change the two together.
  h.ArrCount = 16;
  TSAUTOutInf inf{};
  TSAUTCalibrKoef koef{};
  TSAUTArrays arrays;
  for (auto& a : arrays) a.assign(16, 0.5f);
  // Written without a selector. TripFolderSeeds reads this very file back and puts its own
  // selector in front, so this function has to run before that one.
  Put("saut_file", "point", SAUTPointBytes(h, inf, koef, arrays));
}

void WaveSeed(const fs::path& work) {
  const std::string file = (work / "seed.wav").string();
  {
    orb::TWaveFile w(file, 1, 8000, 16, 200);
    std::vector<std::uint8_t> s(800, 3);
    w.Write(s.data(), s.size());
    // The markers are added between the writes: the first after 800 bytes, the second once 1600
    // bytes are in. The file is read back after the writer's scope has ended.
    w.AddMarker("метка", 0);
    w.Write(s.data(), s.size());
    w.AddMarker("участок", 100);
  }
  Put("wave", "clip_with_markers", FileBytes(file));
}

void TableSeeds(const fs::path& work) {
  const std::string file = (work / "seed.csv").string();
  orb::TCSVTable t(std::vector<std::string>{"Время", "Километр", "Метка"});
  // The last cell mixes quotes, a semicolon and a comma, so the seed shows how the writer keeps
  // such characters inside one cell. The next row ends in an empty cell.
  t.AddRow({"12:00:01", 101.25, "стык \"А\"; запятая, точка"});
  t.AddRow({"12:00:02", 101.5, ""});
  t.SaveToFile(file);
  Put("csv", "table", FileBytes(file));

  const fs::path ini = work / "seed.ini";
  {
    orb::TIniFile f(ini);
    f.WriteString("Modes", "TypeWagon", "1");
    // This number has a decimal comma and the next one a point, and the next section has a
    // Cyrillic name, so one seed brings both number forms and non-Latin text.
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
    // Ten frames, alike but for the query code, are laid end to end. Each starts from zeros and
    // carries the argument 2 in the first four bytes of its data.
    TRawFrame f{};
    f.Signature = kServSysSignature;
    f.Query = q;
    std::int32_t arg = 2;
    std::memcpy(f.Data, &arg, 4);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
    // The frame goes in as it lies in memory, with this machine's byte order and padding, so the
    // seed suits a harness built with the same layout.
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
    // The first frame gets 5000, 5080 and 5160, the second 5250, 5330 and 5410, so the path runs
    // on from frame to frame. DMPCount above must match the number of entries filled here.
    for (int i = 0; i < 3; ++i) syn.DMPDistance[i] = static_cast<std::uint32_t>(5000 + 250 * k + 80 * i);
    auto save = std::make_unique<t_dsp2term_save>();
    std::memset(save.get(), 0, sizeof *save);
    for (int i = 0; i < kSubSamples; ++i) save->Imp_DP[i] = static_cast<std::uint32_t>(5000 + 250 * k + 10 * i);
    const auto* s = reinterpret_cast<const std::uint8_t*>(&syn);
    // The order is part of the format: the t_syn2host record, then the t_dsp2term_save record,
    // back to back with no length between them.
    input.insert(input.end(), s, s + sizeof syn);
    const auto* d = reinterpret_cast<const std::uint8_t*>(save.get());
    input.insert(input.end(), d, d + sizeof *save);
  }
  Put("host_frame", "two_frames", input);
}

}  // namespace

// The harnesses of this readers: a trip folder's files, district
// tables, kilometre lines, protocol forms, calibrations, settings at their
// extremes, the SAUT debug settings and the remote control's answers.
void TripFolderSeeds() {
  auto line = SmallLine();
  // The same small line as in ComponentSeeds, but marked as a session before it is written. The
  // one text then serves two selectors, 0 for the session and 1 for its copy of results.
  line->SetBranchType(orb::brtpSession);
  const std::string text = orb::WriteComponentToText(line.get());
  Put("trip_folder", "session", Bytes(text.begin(), text.end()), 0);
  Put("trip_folder", "results_copy", Bytes(text.begin(), text.end()), 1);
  // Rows are parted by a carriage return alone. The first has a decimal comma, the second an empty
  // trip time and no sound, the third a time of 1e300 and a sound path that leads out of its
  // folder.
  const std::string markers = "TripTime;Time;Text;Sound;SoundLen\r0,0001;45000;метка;;0\r;45000;пусто;;\r"
                              "1e300;45000;далеко;..\\x.wav;0\r";
  Put("trip_folder", "markers", Bytes(markers.begin(), markers.end()), 3);
  // Depends on the seed that SAUTSeed has left on disk; without it this seed would be the single
  // byte 4.
  Put("trip_folder", "saut_point", FileBytes(gRoot / "saut_file" / "point"), 4);
}

// A recording file of a trip: a settings block and Blocks data blocks whose
// path counts run on from First; Label goes into the second block.
Bytes TripRecording(const fs::path& work, const std::string& name, orb::TDateTime start, std::uint32_t first,
                    int blocks, const std::string& label = {}) {
  using namespace orb;
  const fs::path file = work / name;
  {
    TORBHeaderBlock header{};
    TORBExtraHeaderBlock extra{};
    TORBFileStream f(file.string(), header, extra, start);
    auto set = std::make_unique<TORBSetBlock>();
    set->SetBlock.Signature = kBlockSigSet;
    f.AddSetBlock(*set);
    auto block = std::make_unique<TORBDataBlock>();
    // One buffer serves all the blocks, so it is cleared on each pass; otherwise the label of the
    // second block would stay in those after it.
    for (int k = 0; k < blocks; ++k) {
      std::memset(block.get(), 0, sizeof *block);
      std::memcpy(&block->Signature, "BDAT", 4);
      for (int i = 0; i < kSubSamples; ++i)
        block->DSP_Part.Imp_DP[i] = first + static_cast<std::uint32_t>(250 * k + 10 * i);
      block->SYN_Part.Speed = 17986;
      // The marker is a length byte followed by the text: the label "1", NUL, "2" is stored as 3,
      // 49, 0, 50. The label has to fit behind the length byte, and a recording of a single block
      // gets none.
      if (k == 1 && !label.empty()) {
        block->Marker[0] = static_cast<std::uint8_t>(label.size());
        std::memcpy(block->Marker + 1, label.data(), label.size());
      }
      f.AddDataBlock(*block);
    }
  }
  return FileBytes(file);
}

// A recording file in the trip folder harness's short form: its headers,
// then each block as its bytes up to the last one not zero before its SYN
// part, and the run from the SYN part to its last byte not zero.
Bytes ShortRecording(const Bytes& file) {
  std::uint32_t blockSize = 73232, offset = 49;
  // The block size and the length of the extra header come from the file itself, at bytes 64 and
  // 68, so the file must hold at least 72 bytes. An offset of 49, for example, puts the first
  // block at 72 + 49 = 121.
  std::memcpy(&blockSize, file.data() + 64, 4);
  std::memcpy(&offset, file.data() + 68, 4);
  const std::size_t head = 72 + offset;
  // The place in a block where it is cut in two. It has to follow the layout of the data block if
  // that changes.
  constexpr std::size_t kSyn = 59736;
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(head));
  auto put = [&](std::uint32_t v) {
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&v), reinterpret_cast<const std::uint8_t*>(&v) + 4);
  };
  // Takes whole blocks; a shorter rest at the end of the file is left out.
  for (std::size_t at = head; at + blockSize <= file.size(); at += blockSize) {
    // In a block smaller than kSyn the cut falls on its end, and the second run is empty.
    const std::size_t split = std::min<std::size_t>(kSyn, blockSize);
    std::size_t first = split, last = blockSize;
    while (first > 0 && file[at + first - 1] == 0) --first;
    while (last > split && file[at + last - 1] == 0) --last;
    // Each block becomes the length of the first run, its bytes, the place where the second run
    // starts, its length and its bytes. If the last nonzero byte before the cut is at 99, the
    // first length is 100. A block of zeros shrinks to the three numbers, 12 bytes.
    put(static_cast<std::uint32_t>(first));
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + first));
    put(static_cast<std::uint32_t>(split));
    put(static_cast<std::uint32_t>(last - split));
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at + split),
               file.begin() + static_cast<std::ptrdiff_t>(at + last));
  }
  return out;
}

// The recordings of the trip folder's harness: one with a NUL in an
// operator label, one with a copy beside it, one in two files.
void TripRecordingSeeds(const fs::path& work) {
  // Times are counted in days: the .5 is noon, and 20.0 / 86400 below is 20 seconds.
  const orb::TDateTime start = 45672.5;
  // The literal is split because "\02" would be read as one octal escape. The length 3 is passed
  // because a string made from the bare pointer would end at the NUL.
  Put("trip_folder", "recording_nul_label",
      ShortRecording(TripRecording(work, "trip.orb", start, 1000, 4, std::string("1\0" "2", 3))), 5);
  Put("trip_folder", "recording_with_copy", ShortRecording(TripRecording(work, "trip.orb", start, 1000, 4)), 6);
  Bytes two = ShortRecording(TripRecording(work, "trip.orb", start, 1000, 3));
  // Continues the first file: 3 blocks of 250 counts from 1000 end where 1750 begins, and the
  // start time is 20 seconds later.
  const Bytes second = ShortRecording(TripRecording(work, "trip(1).orb", start + 20.0 / 86400, 1750, 3));
  // The length in front marks where the first recording ends. The second runs to the end of the
  // input and needs no length.
  const auto length = static_cast<std::uint32_t>(two.size());
  Bytes input(4);
  std::memcpy(input.data(), &length, 4);
  input.insert(input.end(), two.begin(), two.end());
  input.insert(input.end(), second.begin(), second.end());
  Put("trip_folder", "recording_in_two_files", input, 7);
}

// The stream of the measuring computer, as programs of the harness's ops
// (see fuzz_host_stream.cpp): connections that start on the wrong byte
// (zero bytes, the last 4 or 8 bytes of a frame, 267808 bytes before a
// frame's end), garbage frames with a good start (a frame long and longer),
// breaks in the middle of a frame, junk and a frame of another version.
void HostStreamSeeds() {
  auto frames = [](int n) { return Bytes(static_cast<std::size_t>(n), 0); };  // op 0, n times
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Op 1 with a 24-bit number, high byte first: 267808 becomes 1, 4, 22, 32. Larger values than 24
  // bits can hold would lose their top byte.
  auto tail = [](std::uint32_t t) {
    return Bytes{1, static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 8), static_cast<std::uint8_t>(t)};
  };
  // Op 4 with a signed difference in 16 bits, shifted by 32768 so that it is stored without a
  // sign: 0 becomes 128, 0 and 5000 becomes 147, 136. The argument has to lie between -32768 and
  // 32767.
  auto garbage = [](int d) {
    const auto v = static_cast<std::uint32_t>(d + 32768);
    return Bytes{4, static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  };
  // Op 6 with its number in the same form as op 1: 183904 becomes 6, 2, 206, 96.
  auto cut = [](std::uint32_t c) {
    return Bytes{6, static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
  };
  const Bytes piece{200};  // pieces of 51401 bytes
  // The seven programs open with the piece byte and end in good frames, so that after each
  // disturbance there is a sound stream to pick up again.
  Put("host_stream", "zero_bytes_at_start", join({piece, {2, 0, 8}, frames(5)}));
  Put("host_stream", "frame_end_4_at_start", join({piece, tail(4), frames(5)}));
  Put("host_stream", "frame_end_8_at_start", join({piece, tail(8), frames(5)}));
  Put("host_stream", "frame_end_267808_at_start", join({piece, tail(267808), frames(5)}));
  Put("host_stream", "garbage_frames", join({piece, frames(2), garbage(0), frames(2), garbage(5000), frames(3)}));
  Put("host_stream", "breaks_mid_frame", join({piece, frames(2), cut(183904), frames(2), cut(1000), frames(2)}));
  Put("host_stream", "junk_and_other_version", join({piece, {3, 5, 1, 2, 3, 4, 5}, frames(3), {7}, frames(3)}));
}

void TextSeeds() {
  auto put = [](const std::string& harness, const std::string& name, const std::string& text, int selector = -1) {
    Put(harness, name, Bytes(text.begin(), text.end()), selector);
  };
  // After a plain row come a quoted name with doubled quotes, a row with its last field absent, a
  // negative length, and 2147483648, one more than a signed 32-bit number can hold.
  put("km_csv", "lengths", "Дорога;Ветка;101;1000\n\"в \"\"кавычках\"\"\";x;102;998;\n;;103\n;;104;-1\n;;2147483648;1\n");
  put("saut_ini", "debug", "[Debug]\nSAUTTLG_ON=1\n");
  // The selector picks the group of settings, from 0 for the viewer to 3 for the registry text.
  // Here the minimum is the largest 32-bit number and the maximum the smallest, so the range is
  // upside down; nan and 1e308 try the fractional fields.
  put("settings", "viewer_extremes",
      "[Viewer]\nMinInterval_1=2147483647\nMaxInterval_1=-2147483648\nIntTimeALSNSec=1\nDMP_Threshold=1e308\n"
      "MinCurr_0=nan\nSpectrumFrqMax=-1e308\n",
      0);
  // The port is above 65535, the largest a port can be, and the wheel diameter is zero.
  put("settings", "terminal_extremes",
      "[Modes]\nTypeWagon=2147483647\nSavedFileSize=-1\nPort=99999\n[Sets]\nOffset_KPI=1e300\nWheelDiametr=0\n", 1);
  put("settings", "editor_extremes", "[Modes]\nTypeWagon=-5\n[Pref]\nEditorPref=99,99,99\n[Path]\nORBDataPath=/\n", 2);
  // The path holds an apostrophe, and the number of UseLocalHost does not fit in 32 bits.
  put("settings", "registry",
      "[\\Software\\ORB\\ORB ALS\\ORBBD\\]\nBDPath=/tmp/x'y.fdb\nUseLocalHost=99999999999\nPassword=\n", 3);
}

void CalibrationSeed(const fs::path& work) {
  // A folder of its own, so that the loop below meets nothing but what TORBCalibr has left there.
  const fs::path dir = work / "calibr";
  fs::create_directories(dir);
  {
    orb::TORBCalibr calibr(dir.string());
    calibr.SelectFile("");  // the defaults, kept in the temporary file
  }
  // Takes the first entry and stops. The order of a directory listing is not fixed, so this relies
  // on the folder having been empty before; if nothing was written, no seed is made.
  for (const auto& e : fs::directory_iterator(dir)) {
    Put("calibration", "defaults", FileBytes(e.path()));
    break;
  }
}

void ProtocolFormSeed(const fs::path& work) {
  orb::TOptionsNodes tree;
  // A text node and a node group, so that the saved form shows both kinds.
  tree.Root()->AddTextNode("pfDesignDocumentCaption", "Заголовок документа", "Протокол");
  tree.Root()->AddNodesGroup("pfALSNTable", "АЛСН", true);
  const std::string file = (work / "form.pforb").string();
  tree.SaveToFile(file);
  Put("protocol_form", "form", FileBytes(file));
}

void RemoteAnswerSeeds() {
  for (std::uint32_t cmd : {orb::kCmdGetVersions, orb::kCmdGetState}) {
    orb::t_MsgPacket answer = orb::MakeMsgPacket(cmd, 7, "ОРБ 1.0");
    // RemoteGetVersions takes the text of an answer just when its result is 1.
    answer.result = 1;
    const auto* p = reinterpret_cast<const std::uint8_t*>(&answer);
    // The same packet twice: SendCmd reads on after a match, so a repeated answer is an ordinary
    // case for it.
    Bytes two(p, p + sizeof answer);
    two.insert(two.end(), p, p + sizeof answer);
    Put("remote_answer", cmd == orb::kCmdGetState ? "state" : "versions", two, cmd == orb::kCmdGetState ? 1 : 2);
  }
}

#ifdef ORB_FUZZ_PXLIB
void ParadoxSeed(const fs::path& work) {
  PX_boot();
  pxdoc_t* d = PX_new();
  auto* f = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * 2));
  f[0] = {strdup("NUM_RAILWAY"), pxfLong, 4, 0};
  f[1] = {strdup("NAME"), pxfAlpha, 20, 0};
  const std::string file = (work / "DISTRICT.DB").string();
  // Zero means success. If the table cannot be created, no seed is written and the program goes
  // on.
  if (PX_create_file(d, f, 2, file.c_str(), pxfFileTypNonIndexDB) == 0) {
    for (long n : {10L, 11L}) {
      pxval_t a{}, b{};
      a.type = pxfLong;
      a.value.lval = n;
      b.type = pxfAlpha;
      char name[] = "North";
      b.value.str.val = name;
      // The length of "North" without its closing NUL.
      b.value.str.len = 5;
      // The values stand in the order of the fields declared above: the number, then the name.
      pxval_t* row[] = {&a, &b};
      PX_insert_record(d, row);
    }
    // The table is closed before its file is read back; the document itself is deleted on both
    // paths.
    PX_close(d);
    Put("paradox", "district", FileBytes(file));
  }
  PX_delete(d);
}
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  // The scratch folder lies inside the seed folder. It is cleared first, in case an earlier run
  // stopped halfway, and removed at the end so that it does not remain among the harness folders.
  const fs::path work = gRoot / ".work";
  fs::remove_all(work);
  fs::create_directories(work);
  orb::RegisterRailObjectClasses();
  ComponentSeeds();
  RecordingSeeds(work);
  RawSignalSeeds(work);
  // Has to stay ahead of TripFolderSeeds, which reuses its output.
  SAUTSeed();
  WaveSeed(work);
  TableSeeds(work);
  QuerySeeds();
  HostFrameSeed();
  HostStreamSeeds();
  TripFolderSeeds();
  TripRecordingSeeds(work);
  TextSeeds();
  CalibrationSeed(work);
  ProtocolFormSeed(work);
  RemoteAnswerSeeds();
#ifdef ORB_FUZZ_PXLIB
  ParadoxSeed(work);
#endif
  fs::remove_all(work);
  return 0;
}
