/*
 * Keeps the marker list, its selection and the sound button in step with a shared TORBMarkers.
 * Changes to markers go to that object first, and the grid is then rebuilt from it with the row
 * restored from fSavedMarkerIndex. PressSound starts a clip and locks the list, CheckSoundDevice
 * looks for a device error while it runs, and ReleaseSound ends it. Free functions average the
 * magnetisation points at the marker times, and WriteMagnetReport hands the averages to the
 * document writer.
 */
#include "viewer/core/marker_panel.h"

#include <algorithm>

#include "links/orb_file_records.h"
#include "model/geo_operations.h"
#include "media/sound_backend.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "reports/trip_documents.h"

namespace orb {

namespace {

// Means of the first run of points of block B: Magn, X, Y, Z; false when the
// block has none.
bool BlockMeans(const std::vector<analysis::TPointDMP>& P, std::int64_t B, float (&Out)[4]) {
  // The search stops at the first matching point and the sum at the first point of another block,
  // so a later run with the same block number is not mixed in.
  std::size_t i = 0;
  while (i < P.size() && P[i].BlockIndex != B) ++i;
  if (i == P.size()) return false;
  double sum[4] = {};
  std::size_t n = 0;
  for (; i < P.size() && P[i].BlockIndex == B; ++i, ++n) {
    sum[0] += P[i].Magn;
    sum[1] += P[i].MagnX;
    sum[2] += P[i].MagnY;
    sum[3] += P[i].MagnZ;
  }
  // n is at least 1 here, because the search above found a point.
  for (int k = 0; k < 4; ++k) Out[k] = static_cast<float>(sum[k] / static_cast<double>(n));
  return true;
}

}  // namespace

std::vector<TAVGDMP> ComputeMarkerMagnetAverages(const std::vector<TDateTime>& MarkerTimes,
                                                 const std::vector<analysis::TPointDMP>& Right,
                                                 const std::vector<analysis::TPointDMP>& Left) {
  std::vector<TAVGDMP> out;
  for (std::size_t k = 0; k < MarkerTimes.size(); ++k) {
    const std::int64_t b = TimeToDataBlockNumber(MarkerTimes[k]);
    float r[4] = {}, l[4] = {};
    if (!BlockMeans(Right, b, r)) continue;
    // The result is not checked: without left-rail points l stays zero and the record is kept on
    // the right rail's values.
    BlockMeans(Left, b, l);
    const TAVGDMP a{r[0], r[1], r[2], r[3], l[0], l[1], l[2], l[3], static_cast<int>(k)};
    // Compared with a record that is zero but for the marker index, since the index alone would
    // make marker 3 differ from an empty record.
    if (a != TAVGDMP{.Marker = a.Marker}) out.push_back(a);
  }
  return out;
}

std::string MarkerOrdinateText(double Ordinate, int TypeOrdin) {
  const float v = static_cast<float>(Ordinate);
  switch (TypeOrdin) {
    case ordntpKMPM: return OrdinateToKMPKMStr(1000, v);
    case ordntpKMM: return OrdinateToKMMStr(1000, v);
    default: return Format(CommaFormatSettings(), "%.3f", {v});
  }
}

TMarkerSoundSettings MarkerSoundSettingsOf(const TViewerSettings& S) {
  return {S.UseDirectSound, S.InputDevice, S.OutputDevice, S.InputLevel, S.OutputLevel};
}

TMarkerPanel::TMarkerPanel(IUserPrompts& Prompts, std::shared_ptr<ISoundBackend> Backend)
    : fPrompts(Prompts), fBackend(Backend ? std::move(Backend) : SoundBackend()) {
  FillMarkersGrid();
}

void TMarkerPanel::SetMarkers(std::shared_ptr<TORBMarkers> Markers) {
  // Done before fMarkers is replaced, so that Stop reaches the markers whose clip is running.
  if (fSoundDown) ReleaseSound();
  fMarkers = std::move(Markers);
  fSavedMarkerIndex = 0;
  SetSoundSettings(fSound);
  FillMarkersGrid();
}

void TMarkerPanel::SetSoundSettings(const TMarkerSoundSettings& Settings) {
  fSound = Settings;
  if (!fMarkers) return;
  fMarkers->SetWindow(Window);
  fMarkers->SetUseDirectSound(Settings.UseDirectSound);
  // A negative index becomes 0; cast to unsigned, -1 would turn into a huge device number.
  fMarkers->SetInDeviceIndex(static_cast<unsigned>(std::max(0, Settings.InputDevice)));
  fMarkers->SetOutDeviceIndex(static_cast<unsigned>(std::max(0, Settings.OutputDevice)));
  fMarkers->SetInputLevel(Settings.InputLevel);
  fMarkers->SetOutputLevel(Settings.OutputLevel);
}

void TMarkerPanel::FillMarkersGrid() {
  fGrid = TGridModel(3, 2);
  fGrid.ColWidths = {30, 38, 111};
  fGrid.SetText(0, 0, "№");
  fGrid.SetText(1, 0, " Звук");
  fGrid.SetText(2, 0, "          Метка");
  int n = 0;
  if (fMarkers) {
    for (int k = 0; k < fMarkers->MarkersCount(); ++k) {
      try {
        TORBMarker m = fMarkers->GetMarker(k);
        int row = n + 1;
        // The grid starts with two rows, so the first marker fills row 1 and growth begins with
        // the second: row 2 needs 3 rows.
        if (row >= fGrid.RowCount()) fGrid.SetRowCount(row + 1);
        fGrid.SetText(0, row, IntToStr(row));
        fGrid.SetText(1, row, m.SoundLen != 0 ? FormatDateTime(" nn:ss", m.SoundLen) : "");
        fGrid.SetText(2, row, m.Text);
        if (Log) Log("Маркеры: " + FormatDateTime("hh:nn:ss", m.TripTime));
        ++n;
      } catch (const std::exception&) {
        // this marker is left out
      }
    }
  }
  fGrid.Row = n > 0 ? RestoreMarkerIndex(fSavedMarkerIndex, fGrid.RowCount()) : 0;
}

int TMarkerPanel::RestoreMarkerIndex(int SavedMarkerIndex, int RowCount) {
  // With 3 markers there are 4 rows: saved 1 gives row 2, saved 2 or more gives row 3, the last
  // one. A saved index of -1 gives the header row.
  return SavedMarkerIndex >= RowCount - 2 ? RowCount - 1 : SavedMarkerIndex + 1;
}

int TMarkerPanel::SelectedIndex() const {
  // The grid keeps row 1 even without markers; its empty number cell tells that the row holds no
  // marker.
  if (!fMarkers || fGrid.Row <= 0 || fGrid.Row >= fGrid.RowCount() || fGrid.Text(0, 1).empty()) return -1;
  const int index = fGrid.Row - 1;
  return index < fMarkers->MarkersCount() ? index : -1;
}

std::optional<TDateTime> TMarkerPanel::SelectRow(int Row) {
  if (fSoundDown || Row < 0 || Row >= fGrid.RowCount()) return std::nullopt;
  fGrid.Row = Row;
  fSavedMarkerIndex = Row - 1;
  const int index = SelectedIndex();
  if (index < 0) return std::nullopt;
  return fMarkers->GetMarker(index).TripTime;
}

TMarkerControls TMarkerPanel::CheckMarkersControls() const {
  TMarkerControls c;
  const int index = SelectedIndex();
  c.DeleteEnabled = c.MemoEnabled = index >= 0;
  if (index < 0) return c;
  TORBMarker m = fMarkers->GetMarker(index);
  c.MemoText = m.Text;
  c.SoundEnabled = true;
  c.DelSoundEnabled = !m.Sound.empty();
  c.SoundTag = m.Sound.empty() ? 1 : 0;
  return c;
}

bool TMarkerPanel::AddMarker(std::optional<TDateTime> PointTime, const std::string& OrdinateText) {
  if (!fMarkers || !PointTime || fSoundDown) return false;
  // The new marker's own row, wherever trip-time order puts it.
  fSavedMarkerIndex = fMarkers->InsertMarker(*PointTime, OrdinateText);
  FillMarkersGrid();
  return true;
}

// The index is taken before the question, and the member pointer lets both delete commands share
// the confirmation and the refill.
bool TMarkerPanel::DeleteFromSelected(const char* Title, const char* Question, void (TORBMarkers::*Delete)(int)) {
  const int index = SelectedIndex();
  if (index < 0 || !fPrompts.AskOkCancel(Title, Question)) return false;
  ((*fMarkers).*Delete)(index);
  FillMarkersGrid();
  return true;
}

bool TMarkerPanel::DeleteMarker() {
  return DeleteFromSelected("Удаление метки пользователя", "Удалить выбранную метку?", &TORBMarkers::DeleteMarker);
}

bool TMarkerPanel::DeleteSound() {
  return DeleteFromSelected("Удаление звука у метки", "Удалить звук у выбранной метки?", &TORBMarkers::DeleteSound);
}

void TMarkerPanel::EditText(const std::string& Text) {
  const int index = SelectedIndex();
  if (index < 0) return;
  fMarkers->EditMarker(index, Text);
  FillMarkersGrid();
}

bool TMarkerPanel::PressSound() {
  const TMarkerControls c = CheckMarkersControls();
  if (fSoundDown || !c.SoundEnabled) return false;
  const int index = SelectedIndex();
  // The device is the one the settings name, else the default one (which
  // may work even when no card is listed): whether it sounds shows once it
  // has started (CheckSoundDevice).
  if (c.SoundTag == 1) fMarkers->RecMarker(index);
  else fMarkers->PlayMarker(index);
  // Tag and index are kept because ReleaseSound must finish the clip that was started, whatever
  // the controls say by then: once a recording has given the marker a sound, its tag would read 0.
  fSoundTag = c.SoundTag;
  fSoundIndex = index;
  fSoundFailed = false;
  fSoundDown = true;
  return true;
}

bool TMarkerPanel::CheckSoundDevice() {
  // True also when nothing is playing or recording, so the check needs no pressed button.
  if (!fSoundDown || !fMarkers || !fMarkers->Sound() || fMarkers->Sound()->DeviceError().empty()) return true;
  // Read before ReleaseSound, which resets the tag to -1; the flag below tells ReleaseSound to
  // drop a failed recording.
  const bool record = fSoundTag == 1;
  fSoundFailed = true;
  ReleaseSound();
  if (OnStatus) OnStatus(record ? NoCaptureDevice : NoPlaybackDevice);
  return false;
}

void TMarkerPanel::ReleaseSound() {
  if (!fSoundDown) return;
  // Cleared first, so that a further call made during Stop or the refill returns at once.
  fSoundDown = false;
  // Taken before Stop, so that nothing Stop does to the device error can hide the failure.
  const bool failed = fSoundFailed || (fMarkers && fMarkers->Sound() && !fMarkers->Sound()->DeviceError().empty());
  if (fMarkers) fMarkers->Stop();
  if (fSoundTag == 1) {
    // A recording whose device failed leaves no clip: the marker stays
    // without one and the button records again.
    if (failed && fMarkers && fSoundIndex >= 0 && fSoundIndex < fMarkers->MarkersCount() &&
        !fMarkers->GetMarker(fSoundIndex).Sound.empty())
      fMarkers->DeleteSound(fSoundIndex);
    FillMarkersGrid();
  }
  fSoundTag = -1;
  fSoundIndex = -1;
}

std::string TMarkerPanel::WriteMagnetReport(const analysis::TInfoDB& Trip, const TReportOutput& Output,
                                            const TProgressOperationProc& Step) const {
  std::vector<TDateTime> times;
  if (fMarkers)
    for (int k = 0; k < fMarkers->MarkersCount(); ++k) times.push_back(fMarkers->GetMarker(k).TripTime);
  const std::vector<TAVGDMP> averages = ComputeMarkerMagnetAverages(times, Trip.DMPPointsR, Trip.DMPPointsL);
  auto text = [this](int i) { return fMarkers->GetMarker(i).Text; };
  return WriteMagnetDocument(Output, averages, text, Trip.PathFile, Step);
}

int TMarkerPanel::SoundPosition() const {
  // Limited while still unsigned, so the bar value stays within 0..100 after the cast.
  return fMarkers && fSoundDown ? static_cast<int>(std::min(100u, fMarkers->ProcentPosition())) : 0;
}

void TMarkerPanel::SeekSound(int Percent) {
  // A seek is ignored while recording, and out-of-range values are pulled in: 120 becomes 100.
  if (fMarkers && fSoundDown && !Recording()) fMarkers->SetProcentPosition(static_cast<unsigned>(std::clamp(Percent, 0, 100)));
}

std::string TMarkerPanel::SoundTimeText() const {
  return fMarkers ? FormatDateTime("nn:ss", fMarkers->CurrTime()) : "00:00";
}

}  // namespace orb
