// The terminal engine's raw SAUT signal files of a capture: made at its
// start, one block per recorded frame.
#include <cstdio>
#include <type_traits>

#include "branches/branch_lines.h"
#include "branches/branch_lines_catalogue.h"
#include "links/orb_raw_files.h"
#include "processing/saut_process_files.h"
#include "terminal/core/term_engine.h"

namespace orb {

namespace {

// One signal's numbered raw files as the SAUT processing writes them.
template <class Files>
class TRawSAUTSet : public ISAUTRawFileSet {
 public:
  // The file set is a thin wrapper: each call goes to the one files_ object, whose type fixes the
  // sample width.
  TRawSAUTSet(const std::string& TripDir, const TGUID& GUID, double Factor) : files_(TripDir, GUID, Factor) {}
  void NewFragment(const std::string& FragmentName) override { files_.NewFragment(FragmentName); }
  void AddBlock(std::span<const std::int32_t> Data) override {
    // The test is made at compile time, so a 16-bit file type needs no 32-bit AddBlock to build; a
    // block of the wrong width throws when it is written.
    if constexpr (std::is_base_of_v<TORBDWRawFiles, Files>) files_.AddBlock(Data);
    else throw Exception("32-битный блок для 16-битного файла Raw-САУТ");
  }
  void AddBlock(std::span<const std::int16_t> Data) override {
    if constexpr (std::is_base_of_v<TORBSmallRawFiles, Files>) files_.AddBlock(Data);
    else throw Exception("16-битный блок для 32-битного файла Raw-САУТ");
  }

 private:
  Files files_;
};

std::unique_ptr<ISAUTRawFileSet> MakeRawSAUTSet(TSAUTRawSignal Signal, const std::string& Dir, const TGUID& G,
                                                double F) {
  switch (Signal) {
    case TSAUTRawSignal::DP: return std::make_unique<TRawSAUTSet<TORBDPRawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Inf0: return std::make_unique<TRawSAUTSet<TORBInf0RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut13: return std::make_unique<TRawSAUTSet<TSaut13RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut19: return std::make_unique<TRawSAUTSet<TSaut19RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut23: return std::make_unique<TRawSAUTSet<TSaut23RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut27: return std::make_unique<TRawSAUTSet<TSaut27RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::Saut31: return std::make_unique<TRawSAUTSet<TSaut31RawFiles>>(Dir, G, F);
    case TSAUTRawSignal::SautCd: return std::make_unique<TRawSAUTSet<TSautCdRawFiles>>(Dir, G, F);
  }
  // Reached only by a value outside the listed signals; the caller then gets a null pointer.
  return nullptr;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional); false for
// any other text.
bool GUIDOfText(const std::string& Text, TGUID& G) {
  unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
  const char* s = Text.c_str();
  if (*s == '{') ++s;
  int n = 0;
  // %n isn't counted among the 11 fields. It gives the length read: 32 digits and 4 hyphens make
  // 36. The widths are only upper limits, so a first group of 4 digits would still fill 11 fields,
  // but n would be 32 and the text is refused.
  if (std::sscanf(s, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%n", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3], &b[4],
                  &b[5], &b[6], &b[7], &n) != 11 ||
      n != 36)
    return false;
  // G is written only after the check, so a refused text leaves the caller's value untouched.
  G.D1 = d1;
  G.D2 = static_cast<std::uint16_t>(d2);
  G.D3 = static_cast<std::uint16_t>(d3);
  for (int i = 0; i < 8; ++i) G.D4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b[i]);
  return true;
}

}  // namespace

void TTerminalEngine::CreateRawSAUTFiles() {
  if (!saut_->RecSAUTRaw()) return;
  TBranchLine* branch = branches_->CurrentBranch();
  if (!branch) return;
  TGUID guid;
  // The raw files carry the session's own GUID; a new one is made only when the session's text
  // can't be read as one.
  if (!GUIDOfText(branch->SessionParams().SnGUID, guid)) guid = NewTripGUID();
  const std::string dir = recorder_.TripDir();
  // Directory and GUID are captured by value, so the maker doesn't depend on this call's locals,
  // and each signal's files share both.
  saut_->CreateSAUTRawFiles(
      [dir, guid](TSAUTRawSignal s, double f) { return MakeRawSAUTSet(s, dir, guid, f); });
}

// Called from ProcessDataBlock() only once the frame's block is saved, so paused and lost frames
// add nothing here.
void TTerminalEngine::WriteRawSAUTBlock() {
  if (!saut_->RawFilesOpen()) return;
  // The samples must be copied from the current frame before Samples16() is read for the write.
  saut_->CopySAUTSamples(frame_->dsp_data.dsp_disp);
  const auto code = saut_->Samples16();
  // Without this return an empty set would pass -1 as the last index below; 100 samples pass 99.
  if (code.empty()) return;
  saut_->WriteSAUTRawBlock(*frame_, code, static_cast<int>(code.size()) - 1);
}

}  // namespace orb
