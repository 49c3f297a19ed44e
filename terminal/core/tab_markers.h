// The markers tab (" Метки оператора"): the trip's operator markers, the text
// of the chosen one, new markers at the car's place, deletion, and a
// marker's voice clip (record, play, seek, delete). It works on the trip's
// markers object (none outside a capture). Every failure of the markers
// object reaches the operator as a message; none leaves a handler.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "media/orb_markers.h"
#include "platform/prompts.h"

namespace orb {

// "Текущее время: nn мин ss сек" and "Длительность записи nn мин ss сек. " of a time in days.
std::string MarkerCurrentTimeText(TDateTime Time);
std::string MarkerFullTimeText(TDateTime Time);

class TMarkersTabModel {
 public:
  explicit TMarkersTabModel(IUserPrompts& Prompts);

  // The trip's markers object (null outside a capture).
  void SetMarkers(TORBMarkers* Markers) { fMarkers = Markers; }
  TORBMarkers* Markers() const { return fMarkers; }
  // The position model's trip time (days) and route ordinate (km; raises without a route).
  std::function<TDateTime()> TripTime;
  std::function<double()> RouteOrdinate;
  // Sound input is possible (the input device list is not empty).
  std::function<bool()> InputAvailable;

  // Capture start: the list, the last item selected.
  void ClearMarkers();
  // End of a capture: commits the memo when it is being edited, forgets the object.
  void CloseMarkers(bool MemoFocused);

  // --- Handlers.
  void Select(int Index);
  void NewMarker();           // also Ctrl+E
  void DeleteMarker();        // asks first
  void CommitText(const std::string& Text);
  void SetRecord(bool Down);  // the record button pressed or released
  void SetPlay(bool Down);
  void DeleteSound();         // asks first
  void EndOfPlayback();       // the clip played to its end
  void Timer();               // every 200 ms while a clip runs
  void SeekByUser(int Position);

  // --- What the tab shows.
  const std::vector<std::string>& List() const { return fList; }
  int Selected() const { return fSelected; }
  const std::string& MemoText() const { return fMemo; }
  bool MemoEnabled() const { return fMemoEnabled; }
  bool DeleteEnabled() const { return fDeleteEnabled; }
  bool RecordEnabled() const { return fRecordEnabled; }
  bool PlayEnabled() const { return fPlayEnabled; }
  bool TrackEnabled() const { return fPlayEnabled; }
  bool SoundDeleteEnabled() const { return fSoundDeleteEnabled; }
  bool RecordDown() const { return fRecordDown; }
  bool PlayDown() const { return fPlayDown; }
  bool TimerRunning() const { return fTimer; }
  int TrackPosition() const { return fTrack; }
  const std::string& SoundLabel() const { return fLabel; }

 private:
  void Refill(int Select);
  void UpdateButtons();
  void UpdateSoundControls(bool HasClip);
  void StopClip();
  // Runs Action; a failure becomes one message box.
  template <class F>
  bool Guard(F&& Action);

  IUserPrompts& fPrompts;
  TORBMarkers* fMarkers = nullptr;
  std::vector<std::string> fList;
  int fSelected = -1;
  std::string fMemo;
  bool fMemoEnabled = false;
  bool fDeleteEnabled = false;
  bool fRecordEnabled = false;
  bool fPlayEnabled = false;
  bool fSoundDeleteEnabled = false;
  bool fRecordDown = false;
  bool fPlayDown = false;
  bool fTimer = false;
  int fTrack = 0;
  std::string fLabel = "Текущее время: 00 мин 00 сек";
};

}  // namespace orb
