#include "links/orb_file_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "platform/cp1251.h"
#include "platform/datetime.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

using namespace fileio;

void FillSettingsBlock(const TSetBlockValues& v, TORBSetBlock& SetBlock) {
  SetBlock = TORBSetBlock{};
  TORBSetBlock_& s = SetBlock.SetBlock;
  const bool roadKinds = v.TypeWagon == 2 || v.TypeWagon == 100;  // path from the road sensor
  s.Signature = kBlockSigSet;
  s.Index = 0;
  s.WheelDiametr = roadKinds ? 0.0 : static_cast<double>(v.DiametrWheel);
  s.Num_ES = roadKinds ? 0 : v.NumImpSyn;
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 3; ++i) s.CalibrCoeff[k][i] = v.KoefALSN[k][i];
    s.CalibrCoeff[k][3] = v.KoefALS_EN[k];
    for (int i = 0; i < 8; ++i) s.CalibrCoeff[k][4 + i] = v.Koef_TRC[k][i];
    for (int i = 0; i < 3; ++i) {
      s.CalibrCoeff_DMP[k][i] = 10.0 * static_cast<double>(v.KoefDMP);
      s.CalibrCoeff_DMP[k][3 + i] = 2048.0;
    }
  }
  s.Direction = v.DirectOfMotion;
  s.TypeWagon = (v.TypeWagon == 1 || v.TypeWagon == 2 || v.TypeWagon == 3 || v.TypeWagon == 100)
                    ? static_cast<std::uint32_t>(v.TypeWagon)
                    : 0;
  s.OffsetKPI = 1000.0 * static_cast<double>(v.Offset_KPI);
  s.StartOrdin = static_cast<double>(v.StartOrdinate);
  s.ResolutionStenvar = roadKinds ? static_cast<double>(v.ResolutionRoad) : 0.0;
  s.WorkChannel = v.Work_Ch;
  s.TypeAntenna = (v.TypeWagon == 2 || v.TypeWagon == 3) ? v.TypeAntenna : 0;
}

std::uint32_t SelectedModesBits(const TTripRecordSettings& s) {
  std::uint32_t r = 0;
  if (s.ALSN) r |= 1u << 0;
  if (s.ALS_EN) r |= 1u << 1;
  if (s.TRC) r |= 1u << 2;
  if (s.SAUT) r |= 1u << 3;
  if (s.IzS) r |= 1u << 4;
  if (s.DMP) r |= 1u << 5;
  if (s.DataBase) r |= 1u << 6;
  return r;
}

std::uint32_t ParseVersionText(std::string_view Text) {
  std::string text = Utf8Left(Text, 255);
  auto colon = text.rfind(':');
  if (colon != std::string::npos) text = text.substr(colon + 1);
  if (text.empty()) return 0;
  text += '.';
  std::uint32_t result = 0;
  int shift = 24;
  std::size_t start = 0;
  for (std::size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.', start)) {
    int part = 0;
    if (!TryStrToInt(std::string_view(text).substr(start, dot - start), part)) return 0;
    // Each part is one byte of the packed word; a larger number does not
    // spill into its neighbour.
    if (shift >= 0) result += (static_cast<std::uint32_t>(part) & 0xFFu) << shift;
    shift -= 8;
    start = dot + 1;
  }
  return result;
}

void HostFrameToDataBlock(const t_host2term& Frame, std::string_view Marker, TORBDataBlock& DataBlock) {
  DataBlock.Signature = kBlockSigData;
  SetMarkerText(DataBlock, Utf8Left(Marker, 31));
  std::memcpy(&DataBlock.DSP_Part, &Frame.dsp_data.dsp_save, sizeof DataBlock.DSP_Part);
  std::memcpy(&DataBlock.SYN_Part, &Frame.syn_data, sizeof DataBlock.SYN_Part);
  std::memcpy(&DataBlock.GEO_Part, &Frame.geo_data, sizeof DataBlock.GEO_Part);
  DataBlock.Reserved = 0;
}

// ---------------------------------------------------------------------------

TTripRecordSettings TTripRecorder::CurrentSettings() const { return Settings ? Settings() : TTripRecordSettings{}; }

TDateTime TTripRecorder::CurrentTime() const { return Clock ? Clock() : Now(); }

std::string TTripRecorder::Stamp() const { return FormatDateTime("yyyy.mm.dd hh-nn", CurrentTime()); }

namespace {

// The last component of a path written with either separator (a trailing
// separator is dropped first).
std::string LastPathComponent(std::string path) {
  if (path.size() >= 3 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// Creates the first free folder of Name, "Name(2)" … "Name(999)" and makes
// Name the one created. False when one cannot be created for another reason
// than being taken; with all of them taken the trip is refused.
bool TakeNewFolder(std::string& Name) {
  constexpr int kLastSuffix = 999;
  for (int n = 1; n <= kLastSuffix; ++n) {
    const std::string candidate = n == 1 ? Name : Name + "(" + std::to_string(n) + ")";
    if (::mkdir(candidate.c_str(), 0777) == 0) {
      Name = candidate;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  throw EORBFileError(FormatPoint("не удалось создать каталог %S: заняты и это имя, и все имена с (2) по (%D)",
                                  {Name, kLastSuffix}));
}

}  // namespace

bool TTripRecorder::PrepareTripDir(const std::string& Dir, const std::string& Caption, std::string& Result) {
  const TTripRecordSettings s = CurrentSettings();
  const std::string& data = s.PathDataFiles;
  const std::string stamped = Stamp() + " (" + ReplaceBadFileChars(Caption) + ")";
  std::string d;
  bool newTrip = Dir.empty();
  if (!Dir.empty()) {
    d = Dir;
    if (!DirectoryExists(d)) {
      std::string component = ReplaceBadFileChars(LastPathComponent(Dir));
      if (component == "." || component == "..") component.clear();
      newTrip = component.empty();
      d = JoinPath(data, component.empty() ? stamped : component);
    }
  } else {
    d = JoinPath(data, stamped);
  }
  // Absolute, so that nothing that changes the current directory later moves
  // the recording elsewhere.
  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(d, ec).lexically_normal().string();
  if (!ec && !absolute.empty()) d = absolute;
  if (d.size() > 1 && d.back() == '/') d.pop_back();
  // A new trip's folder is stamped to the minute: a second trip of that
  // minute (another terminal, a restart) gets the folder "<name>(2)", … of its
  // own, never the first one's. The folder is taken by creating it, so two
  // programs at once cannot both take one; an existing folder is never taken.
  const bool made = newTrip ? ForceDirectories(ExtractFileDir(d)) && TakeNewFolder(d) : ForceDirectories(d);
  Result = made ? d : s.ExeDir;
  if (ChangeCurrentDir && !Result.empty()) {
    if (::chdir(Result.c_str()) != 0) {
      // The current directory stays; the writer uses absolute paths anyway.
    }
  }
  return made;
}

void TTripRecorder::CreateTripFiles() { fFiles = std::make_unique<TORBFiles>(fTripDir, true); }

void TTripRecorder::FreeTripFiles() { fFiles.reset(); }

void TTripRecorder::SelectRecordFileExt() { fExt = CurrentSettings().TypeWagon == 100 ? ".orb0" : ".orb"; }

std::string TTripRecorder::RecordFilePath() const {
  return fRecordFileName.empty() ? std::string() : JoinPath(fTripDir, fRecordFileName);
}

void TTripRecorder::FillRecordHeader(const t_host2term& Frame, TORBHeaderBlock& Header) const {
  const TTripRecordSettings s = CurrentSettings();
  Header.DspVers = Frame.dsp_data.version;
  Header.HostVers = ParseVersionText(s.VersionHOST);
  Header.TermVers = s.TermVers;
  Header.StartOrdin = static_cast<double>(s.StartOrdinate);
}

void TTripRecorder::FillExtraHeader(TORBExtraHeaderBlock& ExtraHeader) const {
  const TTripRecordSettings s = CurrentSettings();
  ExtraHeader.SetTypeLocomotiveText(Utf8Left(s.TypeLocomotive, 32));
  ExtraHeader.NumTrain = s.NumTrain;
  ExtraHeader.SelectModesORB = SelectedModesBits(s);
  const bool altitude = s.TypeWagon == 2 || s.TypeWagon == 3;
  ExtraHeader.AltitudeRight = altitude ? s.AltitudeRight : 0;
  ExtraHeader.AltitudeLeft = altitude ? s.AltitudeLeft : 0;
}

void TTripRecorder::StartTripFile(const t_host2term& Frame) {
  if (!fFiles) return;
  const TTripRecordSettings s = CurrentSettings();
  const std::string name = Stamp() + TripFileKmText(s.StartOrdinate) + fExt;
  const std::string path = UniqueFileName(JoinPath(fTripDir, name), fExt, 1);
  TORBExtraHeaderBlock extra;
  FillExtraHeader(extra);
  TORBHeaderBlock header;
  FillRecordHeader(Frame, header);
  fFiles->NewFile(path, header, extra, CurrentTime());
  fRecordFileName = ExtractFileName(path);
}

void TTripRecorder::WriteSettingsBlock() {
  if (!fFiles) return;
  TORBSetBlock block;
  if (FillSettings) {
    FillSettings(block);
  } else {
    block.SetBlock.Signature = kBlockSigSet;
  }
  fFiles->AddSetBlock(block);
}

void TTripRecorder::CheckRecordFileSize(const t_host2term& Frame, std::string& StopText, std::string& StartText) {
  if (!fFiles) return;
  const TTripRecordSettings s = CurrentSettings();
  const TORBFileStream* current = fFiles->CurrentFile();
  if (!current || current->Size() < s.SavedFileSize) {
    StopText.clear();
    StartText.clear();
    return;
  }
  StopText = FormatPoint(" Запись файла с данными \"%S\" прекращена, т.к. файл достиг размера %1D МБайт.",
                         {fRecordFileName, s.SavedFileSize / 1048576});
  StartTripFile(Frame);
  WriteSettingsBlock();
  StartText = FormatPoint(" Записывается файл с данными: %S ", {RecordFilePath()});
}

void TTripRecorder::RecordFrame(const t_host2term& Frame, std::string_view Marker, std::string& StopText,
                                std::string& StartText) {
  // A rollover that fails does not keep the frame out of the recording: its
  // block still goes to the current file, then the failure is reported.
  std::exception_ptr rollover;
  try {
    CheckRecordFileSize(Frame, StopText, StartText);
  } catch (const Exception&) {
    rollover = std::current_exception();
  }
  if (fFiles) {
    if (!fBlock) fBlock = std::make_unique<TORBDataBlock>();
    HostFrameToDataBlock(Frame, Marker, *fBlock);
    fFiles->AddDataBlock(*fBlock);
  }
  if (rollover) std::rethrow_exception(rollover);
}

}  // namespace orb
