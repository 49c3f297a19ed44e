/*
 * Keeps the state of the markers page (list, selection, memo, buttons, track position) in step
 * with a trip's markers, which it borrows and does not own. Changes go to the markers object
 * first, and Refill then reads the list back and sets the controls for the selected marker.
 * Recording and playing are button states that StopClip ends before a marker is added or deleted.
 * Calls that may throw mostly go through Guard, which shows the error and lets the page go on.
 */
#include "terminal/core/tab_markers.h"

#include <cmath>

#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {
namespace {

// The small addition makes up for day fractions that land just below a whole second: 89.9999999 s
// counts as 90, so 1 min 30 s. Negative times give zero, and minutes run past 59, so 3725 s is 62
// min 5 s.
void MinSec(TDateTime Time, int& Min, int& Sec) {
  const long long s = std::max<long long>(0, static_cast<long long>(std::floor(Time * 86400.0 + 1e-6)));
  Min = static_cast<int>(s / 60);
  Sec = static_cast<int>(s % 60);
}

}  // namespace

std::string MarkerCurrentTimeText(TDateTime Time) {
  int m, s;
  MinSec(Time, m, s);
  return Format("Текущее время: %.2D мин %.2D сек", {m, s});
}

std::string MarkerFullTimeText(TDateTime Time) {
  int m, s;
  MinSec(Time, m, s);
  return Format("Длительность записи %.2D мин %.2D сек. ", {m, s});
}

TMarkersTabModel::TMarkersTabModel(IUserPrompts& Prompts) : fPrompts(Prompts) { UpdateButtons(); }

// The result tells SetRecord and SetPlay whether the button may stay down. Fields set before the
// failing call keep their new values.
template <class F>
bool TMarkersTabModel::Guard(F&& Action) {
  try {
    Action();
    return true;
  } catch (const std::exception& e) {
    fPrompts.ShowError(" Метки оператора", e.what());
    return false;
  }
}

// An index outside the list selects the last marker, and an empty list gives -1. Deleting index 2
// of three leaves two markers, so Refill(2) selects index 1.
void TMarkersTabModel::Refill(int Select) {
  fList.clear();
  if (fMarkers) {
    TStringList l;
    l.SetCommaText(fMarkers->MarkersList());
    for (int i = 0; i < l.Count(); ++i) fList.push_back(l.Strings(i));
  }
  const int n = static_cast<int>(fList.size());
  fSelected = n == 0 ? -1 : (Select >= 0 && Select < n ? Select : n - 1);
  UpdateButtons();
}

// Recording is offered only for a marker without a clip, so an old clip has to be deleted first.
// Track and label go back to the start because they belonged to the previous selection.
void TMarkersTabModel::UpdateSoundControls(bool HasClip) {
  const bool input = fMarkers && (InputAvailable ? InputAvailable()
                                                 : !TORBMarkers::GetInputDevicesList(fMarkers->UseDirectSound()).empty());
  fRecordEnabled = !HasClip && fSelected >= 0 && input;
  fPlayEnabled = HasClip;
  fSoundDeleteEnabled = HasClip && !fPlayDown;
  fTrack = 0;
  fLabel = "Текущее время: 00 мин 00 сек";
}

void TMarkersTabModel::UpdateButtons() {
  if (fSelected < 0 || !fMarkers) {
    fDeleteEnabled = false;
    fMemo.clear();
    fMemoEnabled = false;
    UpdateSoundControls(false);
    fRecordEnabled = false;
    return;
  }
  fDeleteEnabled = true;
  const TORBMarker m = fMarkers->GetMarker(fSelected);
  fMemo = m.Text;
  fMemoEnabled = true;
  UpdateSoundControls(!m.Sound.empty());
}

void TMarkersTabModel::ClearMarkers() {
  fRecordDown = fPlayDown = fTimer = false;
  // An index beyond any real list, which makes Refill select the last marker.
  Guard([&] { Refill(static_cast<int>(1) << 30); });
}

void TMarkersTabModel::CloseMarkers(bool MemoFocused) {
  if (!fMarkers) return;
  // The text must be committed while fMarkers is still set, as CommitText would otherwise only
  // keep it in fMemo.
  if (MemoFocused) CommitText(fMemo);
  // Cleared before Refill, which then empties the list and disables the controls.
  fMarkers = nullptr;
  fRecordDown = fPlayDown = fTimer = false;
  Refill(-1);
}

void TMarkersTabModel::Select(int Index) {
  fSelected = Index >= 0 && Index < static_cast<int>(fList.size()) ? Index : -1;
  Guard([&] { UpdateButtons(); });
}

void TMarkersTabModel::StopClip() {
  if (fRecordDown) {
    SetRecord(false);
  } else {
    SetPlay(false);
  }
}

void TMarkersTabModel::NewMarker() {
  if (!fMarkers) return;
  // Ends a running clip while its marker is still the selected one, before Refill moves the
  // selection to the new marker.
  StopClip();
  Guard([&] {
    const TDateTime t = TripTime ? TripTime() : 0;
    const std::string text = Format("%.3F км.", {RouteOrdinate ? RouteOrdinate() : 0.0});
    fMarkers->AddMarker(t, text);
    Refill(static_cast<int>(1) << 30);
  });
}

void TMarkersTabModel::DeleteMarker() {
  if (!fMarkers || fSelected < 0) return;
  // Comes before the question, so the clip stays stopped even if the operator answers no.
  StopClip();
  if (!fPrompts.AskYesNo(" Удаление метки", "Удалить данную метку?")) return;
  const int at = fSelected;
  Guard([&] {
    fMarkers->DeleteMarker(at);
    Refill(at);
  });
}

void TMarkersTabModel::CommitText(const std::string& Text) {
  fMemo = Text;
  if (!fMarkers || fSelected < 0) return;
  const int at = fSelected;
  Guard([&] {
    fMarkers->EditMarker(at, Text);
    Refill(at);
  });
}

// The button goes down only if RecMarker succeeded, and the timer follows it. Releasing stops a
// recording that was really running, and Refill then finds the new clip and offers playback in
// place of recording.
void TMarkersTabModel::SetRecord(bool Down) {
  if (!fMarkers) {
    fRecordDown = fTimer = false;
    return;
  }
  const int at = fSelected;
  if (Down) {
    fRecordDown = Guard([&] { fMarkers->RecMarker(at); });
  } else {
    const bool was = fRecordDown;
    fRecordDown = false;
    if (was) {
      Guard([&] {
        fMarkers->Stop();
        Refill(at);
      });
    }
  }
  fTimer = fRecordDown;
}

// Releasing calls Stop even if nothing plays, as StopClip relies on this path when no recording
// runs. Deleting the clip is blocked while it plays.
void TMarkersTabModel::SetPlay(bool Down) {
  if (!fMarkers) {
    fPlayDown = fTimer = false;
    return;
  }
  if (Down) {
    const int at = fSelected;
    fPlayDown = Guard([&] { fMarkers->PlayMarker(at); });
  } else {
    fPlayDown = false;
    Guard([&] { fMarkers->Stop(); });
    fTrack = 0;
  }
  fSoundDeleteEnabled = fPlayEnabled && !fPlayDown;
  fTimer = fPlayDown;
}

void TMarkersTabModel::DeleteSound() {
  if (!fMarkers || fSelected < 0) return;
  if (!fPrompts.AskYesNo(" Удаление звукового сообщения", "Удалить звуковое сообщение\r\n в данной метке?")) return;
  const int at = fSelected;
  Guard([&] {
    fMarkers->DeleteSound(at);
    Refill(at);
  });
}

void TMarkersTabModel::EndOfPlayback() {
  // The end message can come after the operator has already released the button; it is then
  // ignored.
  if (fPlayDown) SetPlay(false);
}

void TMarkersTabModel::Timer() {
  if (!fMarkers) {
    fTimer = false;
    return;
  }
  Guard([&] {
    // A recording has no full length yet, so only its current time is shown and the track stays
    // where it is.
    if (fMarkers->RecMode()) {
      fLabel = MarkerCurrentTimeText(fMarkers->CurrTime());
    } else {
      fTrack = static_cast<int>(fMarkers->ProcentPosition());
      fLabel = MarkerFullTimeText(fMarkers->FullTime()) + MarkerCurrentTimeText(fMarkers->CurrTime());
    }
  });
}

void TMarkersTabModel::SeekByUser(int Position) {
  // Set before the check, so the track bar keeps the operator's position even with no markers
  // open.
  fTrack = Position;
  if (!fMarkers) return;
  Guard([&] {
    fMarkers->SetProcentPosition(static_cast<unsigned>(Position));
    fLabel = MarkerFullTimeText(fMarkers->FullTime()) + MarkerCurrentTimeText(fMarkers->CurrTime());
  });
}

}  // namespace orb
