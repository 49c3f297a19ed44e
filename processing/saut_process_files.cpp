/*
 * Writes and reads SAUT point files and runs a car's SAUT work around TSAUTProcessing. TSAUT
 * builds the calibration from the settings, feeds frames to the processing and receives each point
 * in its own arrays. Saving writes that point with its envelopes scaled back to raw, lists the
 * file for navigation and, for one terminal kind, streams it to the host; loading a listed file
 * applies the scaling again. File and stream share one byte layout, so writer, reader and stream
 * pieces must change together. Raw recording is separate and takes its blocks frame by frame.
 */
#include "processing/saut_process_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/cp1251.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/user_messages.h"

namespace orb {

namespace {

constexpr std::size_t kShortStringField = kSAUTFileNameChars + 1;
constexpr int kMaxNameTries = 1000;

std::string SysError(int err) { return std::strerror(err); }

// Writes all bytes, flushes them to disk and closes; false with errno kept.
bool WriteAllAndSync(int fd, const std::vector<std::uint8_t>& bytes) {
  // write may take only part of the bytes, so the loop goes on from done, and an interrupted call
  // is repeated. fd is still open on return; the caller closes it.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0;
}

// The arrays lie back to back in the file with no length of their own. One of another size than
// ArrCount would shift everything after it.
void CheckArrayCount(const TSAUTArrays& Arrays, std::int32_t Count) {
  if (Count < 0) throw ERangeError("отрицательное число значений точки САУТ");
  for (const auto& a : Arrays) {
    if (a.size() != static_cast<std::size_t>(Count)) {
      throw ERangeError(Format("массив точки САУТ из %d значений вместо %d", {a.size(), Count}));
    }
  }
}

}  // namespace

// The field order must match ReadSAUTFileHeader, and the sizes must add up to kSAUTFileHeaderSize,
// which the reader checks against and SendSAUTStream uses as its first piece.
void WriteSAUTFileHeader(ByteWriter& W, const TSAUTFileHeader& Header) {
  W.Write<std::uint32_t>(Header.Signature);
  W.Write<std::uint32_t>(Header.Ver_DSP);
  W.Write<std::uint32_t>(Header.Ver_Term);
  std::array<std::uint8_t, kShortStringField> name{};
  WriteShortString(name, Header.FileName);
  W.WriteBytes(name.data(), name.size());
  W.Write<std::uint16_t>(Header.WorkCh);
  W.Write<std::int16_t>(Header.DirMotion);
  W.Write<std::int32_t>(Header.ArrCount);
  W.Write<std::uint32_t>(Header.InfSize);
  W.Write<std::uint32_t>(Header.KoefSize);
}

TSAUTFileHeader ReadSAUTFileHeader(ByteReader& R) {
  R.Need(kSAUTFileHeaderSize);
  TSAUTFileHeader h;
  h.Signature = R.Read<std::uint32_t>();
  h.Ver_DSP = R.Read<std::uint32_t>();
  h.Ver_Term = R.Read<std::uint32_t>();
  h.FileName = ReadShortString(R.Take(kShortStringField));
  h.WorkCh = R.Read<std::uint16_t>();
  h.DirMotion = R.Read<std::int16_t>();
  h.ArrCount = R.Read<std::int32_t>();
  h.InfSize = R.Read<std::uint32_t>();
  h.KoefSize = R.Read<std::uint32_t>();
  return h;
}

std::vector<std::uint8_t> SAUTPointBytes(const TSAUTFileHeader& Header, const TSAUTOutInf& Inf,
                                         const TSAUTCalibrKoef& Koef, const TSAUTArrays& Arrays) {
  CheckArrayCount(Arrays, Header.ArrCount);
  std::vector<std::uint8_t> out;
  out.reserve(kSAUTFileHeaderSize + kSAUTOutInfSize + kSAUTCalibrKoefSize +
              static_cast<std::size_t>(Header.ArrCount) * 4 * Arrays.size());
  ByteWriter w(out);
  WriteSAUTFileHeader(w, Header);
  WriteSAUTOutInf(w, Inf);
  WriteSAUTCalibrKoef(w, Koef);
  for (int idx : kSAUTFileArrayOrder) {
    for (float v : Arrays[static_cast<std::size_t>(idx)]) w.Write<float>(v);
  }
  return out;
}

TSAUTPointFile ReadSAUTPointFile(const std::string& FileName) {
  std::ifstream f(FileName, std::ios::binary);
  if (!f) throw Exception("не удалось открыть файл САУТ " + FileName);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw Exception("не удалось прочитать файл САУТ " + FileName);

  const std::string bad = "файл " + FileName + " не является файлом точки САУТ";
  if (bytes.size() < kSAUTFileHeaderSize) throw EFileFormatError(bad);
  ByteReader r(bytes);
  TSAUTPointFile p;
  p.Header = ReadSAUTFileHeader(r);
  if (p.Header.Signature != kSAUTSignature || p.Header.ArrCount < 0) throw EFileFormatError(bad);
  // Summed in 64 bits: the largest ArrCount, 2147483647, times 24 bytes is about 51.5 billion and
  // would wrap in 32. The check below also keeps a false count from causing a huge resize. Extra
  // bytes at the end are accepted.
  const std::uint64_t need = static_cast<std::uint64_t>(kSAUTFileHeaderSize) + p.Header.InfSize + p.Header.KoefSize +
                             static_cast<std::uint64_t>(p.Header.ArrCount) * 4 * (kSAUTCarriers + 1);
  if (bytes.size() < need) throw EFileFormatError("файл точки САУТ " + FileName + " короче, чем указано в заголовке");

  // A part of another size than the record: its beginning, the rest zero.
  auto part = [&](std::uint32_t size, std::size_t record) {
    std::vector<std::uint8_t> buf(record, 0);
    // The stated size is consumed whole even when it exceeds the record, so the next part still
    // starts at the right byte.
    const auto src = r.Take(size);
    std::copy_n(src.begin(), std::min<std::size_t>(size, record), buf.begin());
    return buf;
  };
  const auto inf = part(p.Header.InfSize, kSAUTOutInfSize);
  ByteReader ri(inf);
  p.Inf = ReadSAUTOutInf(ri);
  const auto koef = part(p.Header.KoefSize, kSAUTCalibrKoefSize);
  ByteReader rk(koef);
  p.Koef = ReadSAUTCalibrKoef(rk);
  for (int idx : kSAUTFileArrayOrder) {
    auto& a = p.Arrays[static_cast<std::size_t>(idx)];
    a.resize(static_cast<std::size_t>(p.Header.ArrCount));
    for (float& v : a) v = r.Read<float>();
  }
  return p;
}

TNotice SAUTLoopNotice(const TSAUTOutInf& Inf, float Ordinate) {
  std::string freq;
  for (int k = 0; k < kSAUTCarriers; ++k) {
    // Each hit replaces the text, so with several carriers marked the highest one is shown.
    if (Inf.F(k)) freq = Format("  %.3f", {Inf.DF(k)});
  }
  TNotice n;
  n.Text = "Частота несущей" + freq + " кГц" + "\r" + Format("Ток в шлейфе      %.2f А", {Inf.I1}) + "\r" +
           Format("Длина шлейфа     %.2f м", {Inf.Len1}) + "\r" + Format("Ордината шлейфа  %.3f км", {Ordinate});
  std::string type;
  switch (Inf.Code.TypeSAUT) {
    case 0:
      type = "САУТ-У";
      break;
    case 1:
      type = "САУТ-Ц";
      break;
    case 2:
      type = "САУТ-ЦМ";
      break;
    default:
      type = "САУТ";
      n.Text += "\rТип шлейфа не определён!";
      break;
  }
  n.Title = "Обнаружен шлейф " + type;
  n.Icon = TNoticeIcon::Info;
  return n;
}

void ShowSAUTLoopBalloon(const TSAUTOutInf& Inf, const TNoticeSink& TrayIcon, float Ordinate) {
  ShowNotice(TrayIcon, SAUTLoopNotice(Inf, Ordinate));
}

// ---------------------------------------------------------------------------

TSAUT::TSAUT(TSetsView& Sets, TModesView& Modes) : fSets(Sets), fModes(Modes), fRecSAUTRaw(Modes.RecSAUTRaw) {
  // The processing delivers through these pointers, so a point lands in fArrays. They point into
  // this object, which therefore has to stay at one address.
  fOut.PSAUT13 = &fArrays[0];
  fOut.PSAUT19 = &fArrays[1];
  fOut.PSAUT23 = &fArrays[2];
  fOut.PSAUT27 = &fArrays[3];
  fOut.PSAUT31 = &fArrays[4];
  fOut.PSAUTOrd = &fArrays[kSAUTAxisArray];
}

TSAUT::~TSAUT() {
  // Empties fArrays through fOut and ends the worker, so it has to run while these members still
  // exist.
  fProcessing.SAUTDone();
  FreeSAUTRawFiles();
}

int TSAUT::WorkChannel() const {
  if (fSets.Work_Ch > 1) throw ERangeError(Format("рабочий канал %d вне диапазона 0..1", {fSets.Work_Ch}));
  return fSets.Work_Ch;
}

// Returns the factors without the altitude in them; SAUTSetCalibration and SendSAUTStream divide
// it in. Ks is in km per count, so 0.0005 gives a KWay of 0.5 m. Without a wagon KWay is 1, which
// passes SAUTInit's check.
TSAUTCalibrKoef TSAUT::SettingsKoef() const {
  const int wc = WorkChannel();
  TSAUTCalibrKoef k;
  for (int c = 0; c < kSAUTCarriers; ++c) k.SetK(c, static_cast<float>(fSets.Koef_SAUT[wc][c]));
  k.KWay = fWagon ? static_cast<float>(fWagon->Ks() * 1000.0) : 1.0f;
  k.Altitude = fSets.Altitude.Enabled ? fSets.Altitude.ValueRight : 0;
  return k;
}

double TSAUT::AltitudeFactor(int k) const {
  const double a = fSets.Altitude.Koef[static_cast<std::size_t>(sf13060 + k)];
  return a == 0 ? 1.0 : a;
}

void TSAUT::BuildSAUTKoef(TSAUTCalibrKoef& Koef) {
  for (int k = 0; k < kSAUTCarriers; ++k) {
    // A reference, so a zero factor becomes 1 in the settings themselves and not just in the
    // result.
    double& a = fSets.Altitude.Koef[static_cast<std::size_t>(sf13060 + k)];
    if (a == 0) a = 1.0;
  }
  Koef = SettingsKoef();
}

std::uint32_t TSAUT::InitSAUTProcessing(IDispatcher* Dispatcher, TSAUTMessageEvent OnMessage) {
  BuildSAUTKoef(fKoef);
  fConfig.Dispatcher = Dispatcher;
  fConfig.OnMessage = std::move(OnMessage);
  fConfig.Out = &fOut;
  // Copied afresh on each call, because SAUTInit divides fConfig.Koef in place while fKoef stays
  // undivided.
  fConfig.Koef = fKoef;
  fConfig.AltKoef = fSets.Altitude.Koef;
  fConfig.Clock = Clock;
  fConfig.ProgramDir = ProgramDir;
  return fProcessing.SAUTInit(&fConfig);
}

// The new factors act from the next stored sub-sample, even in the middle of a point. While the
// processing is not initialised, only the settings and fKoef change.
void TSAUT::ApplySAUTSettings() {
  BuildSAUTKoef(fKoef);
  fProcessing.SAUTSetCalibration(fKoef, fSets.Altitude.Koef);
}

void TSAUT::ProcessSAUTFrame(const t_host2term& Frame) {
  if (!fWagon) throw EInvalideRoute();
  fProcessing.SAUTPutHostFrame(&Frame, fWagon->CurrentSpeed(), fWagon->KPIRouteDistance());
}

void TSAUT::SAUTDone() { fProcessing.SAUTDone(); }

TSAUTFileHeader TSAUT::MakeHeader() const {
  TSAUTFileHeader h;
  const TSAUTRecordingInfo rec = RecordingInfo ? RecordingInfo() : TSAUTRecordingInfo{};
  h.Ver_DSP = rec.DspVers;
  h.Ver_Term = OwnFileVersion();
  const std::string name = RemoveAllSubstr(ExtractFileName(rec.FileName), rec.Extension);
  // Cut in CP1251, where a character is one byte, so the limit counts characters and no Cyrillic
  // letter is split, as could happen when cutting UTF-8.
  h.FileName = Cp1251ToUtf8(Utf8ToCp1251(name).substr(0, kSAUTFileNameChars));
  h.WorkCh = static_cast<std::uint16_t>(WorkChannel());
  h.DirMotion = fSets.DirectOfMotion;
  h.ArrCount = fOut.Count;
  return h;
}

TSAUTArrays TSAUT::OutArrays() const {
  TSAUTArrays a;
  for (int k = 0; k <= kSAUTCarriers; ++k) {
    if (const auto* v = fOut.Array(k)) a[static_cast<std::size_t>(k)] = *v;
  }
  return a;
}

void TSAUT::SaveSAUTPoint(float Ordinate) {
  if (fTripDir.empty()) throw Exception("не задан каталог поездки для файлов САУТ");
  const int wc = WorkChannel();
  const TSAUTFileHeader header = MakeHeader();
  // In the file: the settings' factors and the raw envelopes.
  TSAUTCalibrKoef koef = SettingsKoef();
  TSAUTArrays arrays = OutArrays();
  for (int k = 0; k < kSAUTCarriers; ++k) {
    // Undoes the calibration of the collection, which stored raw x altitude / K. With K 250 and
    // altitude factor 1.25 a stored 2.5 becomes 2.5 x 200 = 500 again. The axis array is not
    // scaled.
    const double f = fSets.Koef_SAUT[wc][k] / AltitudeFactor(k);
    for (float& v : arrays[static_cast<std::size_t>(k)]) v = static_cast<float>(v * f);
  }
  const std::vector<std::uint8_t> bytes = SAUTPointBytes(header, fOut.SAUTInf, koef, arrays);

  const std::string base = IncludePathDelimiter(fTripDir) + FormatDateTime("yyyy.mm.dd hh-nn", fOut.SAUTInf.Time) +
                           TripFileKmText(Ordinate);
  // Two points of the same minute and ordinate both keep their files.
  std::string name;
  int fd = -1;
  for (int n = 1; n <= kMaxNameTries && fd < 0; ++n) {
    name = n == 1 ? base + kSAUTFileExt : base + "(" + std::to_string(n) + ")" + kSAUTFileExt;
    // O_EXCL lets open itself decide whether the name is free, so an existing file is never
    // overwritten. The tries run from the plain name over (2) and (3) up to (1000); an error other
    // than EEXIST ends them at once.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) throw Exception("не удалось создать файл САУТ " + name + ": " + SysError(errno));
  }
  if (fd < 0) throw Exception("не удалось создать файл САУТ " + base + kSAUTFileExt + ": все имена заняты");
  const bool ok = WriteAllAndSync(fd, bytes);
  // Kept here because close may change errno.
  const int err = errno;
  // close stands first in the condition so that it runs after a failed write too. An incomplete
  // file is removed and never reaches the navigation list.
  if (::close(fd) != 0 || !ok) {
    ::unlink(name.c_str());
    throw Exception("не удалось записать файл САУТ " + name + ": " + SysError(ok ? errno : err));
  }
  // Must be set before AddSAUTNavigation, which lists this name. The stream comes last, so a
  // failure there leaves the file saved and listed.
  fLastFileName = name;
  AddSAUTNavigation();
  if (fModes.TypeWagon == kSAUTStreamTerminalKind) SendSAUTStream();
}

// Sends the file's layout with another scaling: the envelopes stay calibrated, and the factors go
// out divided by the altitude factor, under the same above-0 rule as in SAUTSetCalibration.
void TSAUT::SendSAUTStream() {
  if (!fHost) return;
  const TSAUTArrays arrays = OutArrays();
  // The message goes out whole or not at all.
  for (const auto& a : arrays) {
    if (a.empty()) return;
  }
  TSAUTFileHeader header = MakeHeader();
  TSAUTCalibrKoef koef = SettingsKoef();
  for (int k = 0; k < kSAUTCarriers; ++k) {
    const double a = fSets.Altitude.Koef[static_cast<std::size_t>(sf13060 + k)];
    if (a > 0) koef.SetK(k, static_cast<float>(koef.K(k) / a));
  }
  // Built before BeginStream, so arrays that do not match ArrCount throw while nothing has been
  // sent.
  const std::vector<std::uint8_t> bytes = SAUTPointBytes(header, fOut.SAUTInf, koef, arrays);
  fHost->BeginStream(kSAUTSignature);
  std::size_t pos = 0;
  auto write = [&](std::size_t n) {
    fHost->WriteStream(bytes.data() + pos, static_cast<int>(n));
    pos += n;
  };
  write(kSAUTFileHeaderSize);
  write(kSAUTOutInfSize);
  write(kSAUTCalibrKoefSize);
  // One piece per array: an ArrCount of 1000 gives six pieces of 4000 bytes. All pieces together
  // must cover bytes exactly.
  for (int i = 0; i <= kSAUTCarriers; ++i) write(static_cast<std::size_t>(header.ArrCount) * 4);
  fHost->EndStream();
}

void TSAUT::ClearSAUTNavigation() {
  fNav = TNavigateSAUT{};
  fNav.HeaderSAUT.Signature = 0;
  fNav.HeaderSAUT.InfSize = 0;
  fNav.HeaderSAUT.KoefSize = 0;
  fNav.SAUTInf = TSAUTOutInf{};
  fNav.SAUTInf.OneShl = false;
  fNav.SAUTInf.Code.NumCodes = 0;
}

void TSAUT::AddSAUTNavigation() {
  const auto last = static_cast<std::int32_t>(fNav.Arr.size()) - 1;
  // The selection follows new points only while the newest is selected. With 3 files, Point 2
  // becomes 3, the file pushed below, while Point 1 stays on the file being viewed. In an empty
  // list last is -1 and Point goes from -1 to 0.
  if (fNav.Point == -1 || fNav.Point == last) ++fNav.Point;
  fNav.Arr.push_back(fLastFileName);
}

void TSAUT::SetNavigatePoint(std::int32_t Index) {
  if (Index < 0 || Index >= static_cast<std::int32_t>(fNav.Arr.size())) ThrowIndexError("точек САУТ", Index);
  fNav.Point = Index;
}

void TSAUT::LoadSAUTPointFile() {
  if (fNav.Point < 0 || fNav.Point >= static_cast<std::int32_t>(fNav.Arr.size())) {
    ThrowIndexError("точек САУТ", fNav.Point);
  }
  const int wc = WorkChannel();
  // Read into a local first: a damaged file throws before fNav changes, and the point loaded
  // earlier stays whole.
  const TSAUTPointFile p = ReadSAUTPointFile(fNav.Arr[static_cast<std::size_t>(fNav.Point)]);
  fNav.HeaderSAUT = p.Header;
  fNav.SAUTInf = p.Inf;
  std::vector<float>* dst[kSAUTCarriers + 1] = {&fNav.Arr13, &fNav.Arr19, &fNav.Arr23, &fNav.Arr27, &fNav.Arr31,
                                                &fNav.ArrOrd};
  for (int k = 0; k <= kSAUTCarriers; ++k) *dst[k] = p.Arrays[static_cast<std::size_t>(k)];
  for (int k = 0; k < kSAUTCarriers; ++k) {
    const double kf = fSets.Koef_SAUT[wc][k] == 0 ? 1.0 : fSets.Koef_SAUT[wc][k];
    // The reverse of SaveSAUTPoint: a raw 500 x 1.25 / 250 gives 2.5. The factors are those of the
    // present settings, not the ones stored in the file. A zero K counts as 1 to avoid dividing by
    // it.
    const double f = AltitudeFactor(k) / kf;
    for (float& v : *dst[k]) v = static_cast<float>(v * f);
  }
}

void TSAUT::CreateSAUTRawFiles(const TSAUTRawFilesFactory& Make) {
  if (!fRecSAUTRaw) return;
  if (!Make) throw Exception("не заданы файлы Raw-САУТ");
  const int wc = WorkChannel();
  FreeSAUTRawFiles();
  const double ks = fWagon ? fWagon->Ks() : 0.0;
  // The order must follow the values of TSAUTRawSignal, since s below picks both signal and
  // factor. The first is counts per km: a Ks of 0.0005 gives 2000, and without a usable Ks it is
  // 1. The last entry reuses the factor of the 19 kHz carrier.
  const double factors[kSAUTRawSignals] = {ks > 0 ? 1.0 / ks : 1.0,
                                           1.0,
                                           fSets.Koef_SAUT[wc][0],
                                           fSets.Koef_SAUT[wc][1],
                                           fSets.Koef_SAUT[wc][2],
                                           fSets.Koef_SAUT[wc][3],
                                           fSets.Koef_SAUT[wc][4],
                                           fSets.Koef_SAUT[wc][1]};
  for (int s = 0; s < kSAUTRawSignals; ++s) {
    fRaw[static_cast<std::size_t>(s)] = Make(static_cast<TSAUTRawSignal>(s), factors[s]);
  }
  for (auto& set : fRaw) {
    if (set) set->NewFragment("");
  }
}

void TSAUT::WriteSAUTRawBlock(const t_host2term& Frame, std::span<const std::int16_t> Code, int Count) {
  if (!fRecSAUTRaw) return;
  // Count is the index of the last code sample, not their number: 59999 means 60000 samples, and
  // -1 means none. The test comes before the first AddBlock, so a refused call adds nothing to any
  // set.
  if (Count < -1 || static_cast<std::size_t>(Count) + 1 > Code.size()) {
    throw ERangeError(Format("кодовых отсчётов САУТ %d, а передано %d", {Count + 1, Code.size()}));
  }
  const t_dsp2term_save& save = Frame.dsp_data.dsp_save;
  const t_dsp2term_disp& disp = Frame.dsp_data.dsp_disp;
  auto& dp = fRaw[static_cast<std::size_t>(TSAUTRawSignal::DP)];
  if (dp) {
    std::array<std::int32_t, kSubSamples> v{};
    // Keeps all 32 bits as they are; a count of 2^31 or more is recorded as a negative number.
    for (int i = 0; i < kSubSamples; ++i) v[static_cast<std::size_t>(i)] = std::bit_cast<std::int32_t>(save.Imp_DP[i]);
    dp->AddBlock(std::span<const std::int32_t>(v));
  }
  auto& inf = fRaw[static_cast<std::size_t>(TSAUTRawSignal::Inf0)];
  if (inf) {
    std::array<std::int32_t, kSubSamples> v{};
    for (int i = 0; i < kSubSamples; ++i) v[static_cast<std::size_t>(i)] = std::bit_cast<std::int32_t>(save.Inf[i]);
    inf->AddBlock(std::span<const std::int32_t>(v));
  }
  const std::int32_t* osc[kSAUTCarriers] = {disp.Osc_SAUT_13, disp.Osc_SAUT_19, disp.Osc_SAUT_23, disp.Osc_SAUT_27,
                                            disp.Osc_SAUT_31};
  for (int k = 0; k < kSAUTCarriers; ++k) {
    auto& set = fRaw[static_cast<std::size_t>(TSAUTRawSignal::Saut13) + static_cast<std::size_t>(k)];
    if (!set) continue;
    std::array<std::int16_t, kSAUTOscSamples> v{};
    for (int i = 0; i < kSAUTOscSamples; ++i) {
      // Limits instead of truncating: 40000 is recorded as 32767, where a plain cast would turn it
      // into -25536.
      v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::clamp<std::int32_t>(osc[k][i], -32768, 32767));
    }
    set->AddBlock(std::span<const std::int16_t>(v));
  }
  auto& cd = fRaw[static_cast<std::size_t>(TSAUTRawSignal::SautCd)];
  if (cd) cd->AddBlock(Code.first(static_cast<std::size_t>(Count) + 1));
}

void TSAUT::FreeSAUTRawFiles() {
  for (auto& set : fRaw) set.reset();
}

bool TSAUT::RawFilesOpen() const {
  return std::any_of(fRaw.begin(), fRaw.end(), [](const auto& s) { return s != nullptr; });
}

void SAUTCodeRawSamples(const t_dsp2term_disp& Disp, std::vector<std::int16_t>& Samples) {
  // The last of the 1201 rows is left out because it comes again as row 0 of the next sub-sample;
  // taking it too would double a sample at each joint.
  constexpr int groups = kSAUTCodeRows - 1;  // 1200
  Samples.resize(kSAUTRawCodeSamples);
  for (int j = 0; j < kSubSamples; ++j) {
    for (int k = 0; k < groups; ++k) {
      const auto w = static_cast<std::uint32_t>(Disp.SAUT_Code[k][j]);
      // Each word carries two samples, low half first: 0x00020001 gives 1, then 2. Sub-sample 1
      // starts at index 2400, and the 25 sub-samples fill 60000 places, which kSAUTRawCodeSamples
      // has to cover.
      const auto at = static_cast<std::size_t>(j * groups + k) * 2;
      Samples[at] = static_cast<std::int16_t>(w & 0xFFFFu);
      Samples[at + 1] = static_cast<std::int16_t>(w >> 16);
    }
  }
}

// Same order and same omitted row as SAUTCodeRawSamples, but with the words left unsplit, 25 x
// 1200 = 30000 of them.
void SAUTCodeWords(const t_dsp2term_disp& Disp, std::vector<std::int32_t>& Words) {
  constexpr int groups = kSAUTCodeRows - 1;  // 1200
  Words.resize(kSAUTCodeWords);
  for (int j = 0; j < kSubSamples; ++j) {
    for (int k = 0; k < groups; ++k) Words[static_cast<std::size_t>(j * groups + k)] = Disp.SAUT_Code[k][j];
  }
}

void TSAUT::CopySAUTSamples(const t_dsp2term_disp& Disp) {
  if (fRecSAUTRaw) SAUTCodeRawSamples(Disp, fSamples16);
}

}  // namespace orb
