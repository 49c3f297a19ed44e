// The operator markers of one trip directory: notes bound to a place in the
// trip by their trip time, each optionally with a voice clip. They live in the
// trip's marker table "<trip>.orbmrkrs" (columns TripTime;Time;Text;Sound;
// SoundLen, read by name; ',' numbers; lines ended by CR), written again after
// every change; the clips are WAVE files in the trip's "SoundMarkers" folder.
//
// A marker's Sound is a plain file name in "SoundMarkers". The table is a file
// anyone can edit, so a Sound that is not a plain name (a path, "..") never
// reaches the file system: such a clip is treated as missing, and deleting the
// marker deletes no file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/csv.h"
#include "media/orb_sound.h"
#include "platform/datetime.h"

namespace orb {

struct TORBMarker {
  TDateTime TripTime = 0;  // time since the start of the recording (days)
  TDateTime Time = 0;      // local date and time the marker was made
  std::string Text;
  std::string Sound;       // clip file name in "SoundMarkers"; empty: none
  TDateTime SoundLen = 0;  // clip length (days)
};

using TMarkersCountEvent = std::function<void()>;

// How a trip's markers are opened.
enum class TMarkersAccess {
  Create,         // the table and the clip folder are made at once (a trip being recorded)
  OnFirstMarker,  // made when the first marker is stored (a trip opened to be read)
  ReadOnly,       // never made; a change raises EMarkersError (read-only media, a dump)
};

class TORBMarkers {
 public:
  static constexpr const char* MarkersExt = ".orbmrkrs";
  static constexpr const char* SoundFolder = "SoundMarkers";

  // Opens the markers of a trip directory: the first "*.orbmrkrs" file of it,
  // else a new "<dir name>.orbmrkrs" holding the header only; the
  // "SoundMarkers" folder is created when missing ("не удалось создать
  // каталог %S"). Access Create writes both at once; OnFirstMarker leaves the
  // folder as it is until a marker is stored (the table) or a clip recorded
  // (the folder); ReadOnly never writes, and a change raises EMarkersError.
  // Wnd receives WM_WAVE_END when a clip has played to its end. Backend null:
  // the process's sound back end. A row whose times are not numbers is left
  // out, with a line in Notes(); a row whose text was typed with blanks and
  // without quotes keeps its whole text.
  TORBMarkers(const std::string& ORBDir, TSoundWindow Wnd, std::shared_ptr<ISoundBackend> Backend = nullptr,
              TMarkersAccess Access = TMarkersAccess::Create);
  // Stops the current clip (a recording stores its length) and frees the table.
  ~TORBMarkers();
  TORBMarkers(const TORBMarkers&) = delete;
  TORBMarkers& operator=(const TORBMarkers&) = delete;

  // Index errors raise EMarkersError "Некорректный индекс метки: %D". Every
  // change writes the table file; the number-of-markers event fires after the
  // file was written. Carriage returns are removed from texts, and line feeds
  // are written as blanks.
  // Store false: the marker is kept in memory only (one read from the
  // recording itself) and written with the next change.
  void AddMarker(TDateTime TripTime, const std::string& Text, bool Store = true);
  // Before the first marker with a greater TripTime; returns the new index.
  int InsertMarker(TDateTime TripTime, const std::string& Text);
  void EditMarker(int Index, const std::string& Text);
  // Deletes the marker's clip file and its row. A clip of this marker that is
  // playing or recording is stopped first.
  void DeleteMarker(int Index);
  // Deletes the clip file and clears Sound and SoundLen.
  void DeleteSound(int Index);
  TORBMarker GetMarker(int Index) const;
  void SetMarker(int Index, const TORBMarker& Marker);
  int MarkersCount() const { return fTable.RowCount(); }
  // Display items "%4D  %S  %S  %S" (number, trip time "hh:nn:ss", "Зв. nn:ss"
  // or 17 blanks, the first 15 characters of the text with "..." when longer)
  // as comma text. A marker whose clip is missing has Sound and SoundLen
  // cleared; the table file is then written when it can be (a trip on
  // read-only media still lists).
  std::string MarkersList();
  TMarkersCountEvent OnChangeMarkersCount;

  // Plays the marker's clip (nothing when it has none or it is missing).
  void PlayMarker(int Index);
  // Records the marker's clip "<Time>.wav", replacing one of that name.
  void RecMarker(int Index);
  // Ends the current clip; a recording stores its length as SoundLen.
  void Stop();
  unsigned ProcentPosition();
  void SetProcentPosition(unsigned Value);
  TDateTime CurrTime();
  TDateTime FullTime() const;
  bool RecMode() const { return fCurrRecIndex >= 0 && fSound != nullptr; }
  // The clip being played or recorded; null when none.
  TORBSound* Sound() const { return fSound.get(); }

  // The recording and playback devices of the clips (indices of the back
  // end's lines).
  unsigned InDeviceIndex() const { return fInDeviceIndex; }
  void SetInDeviceIndex(unsigned v) { fInDeviceIndex = v; }
  unsigned OutDeviceIndex() const { return fOutDeviceIndex; }
  void SetOutDeviceIndex(unsigned v) { fOutDeviceIndex = v; }
  int InputLevel() const { return fInputLevel; }
  void SetInputLevel(int v) { fInputLevel = v; }
  int OutputLevel() const { return fOutputLevel; }
  void SetOutputLevel(int v) { fOutputLevel = v; }
  bool UseDirectSound() const { return fUseDirectSound; }
  // The window of the clips started from now on.
  void SetWindow(TSoundWindow Wnd) { fWnd = std::move(Wnd); }
  void SetUseDirectSound(bool v) { fUseDirectSound = v; }

  const std::string& FileName() const { return fFileName; }
  // What was left out of the table when it was read.
  const std::vector<std::string>& Notes() const { return fNotes; }
  // Leaves out, with a line in Notes() each, the markers whose TripTime lies
  // outside 0 … Last (the trip's own time); returns how many.
  int SkipMarkersOutside(TDateTime Last);
  const std::string& ORBDir() const { return fORBDir; }
  // Full path of a clip in "SoundMarkers"; empty when Sound is not a plain
  // file name.
  std::string SoundPath(const std::string& Sound) const;

  static std::string GetInputDevicesList(bool UseDX);
  static std::string GetOutputDevicesList(bool UseDX);
  // Name of the first "*.orbmrkrs" file of the directory; empty when none.
  static std::string FindMarkersFile(const std::string& ORBDir);
  // A name without folder parts: not empty, no '/', '\', NUL or "..".
  static bool IsPlainFileName(const std::string& name);

 private:
  void CheckIndex(int Index) const;
  std::vector<TCSVValue> RowValues(const TORBMarker& m) const;
  void Save() const;
  void ChangedCount();
  void DeleteClipFile(const std::string& Sound) const;
  void DropUnreadableRows();
  void JoinSplitTexts();
  void MakeSoundFolder() const;

  TCSVTable fTable;
  std::string fORBDir;
  std::string fFileName;
  TSoundWindow fWnd;
  std::shared_ptr<ISoundBackend> fBackend;
  std::unique_ptr<TORBSound> fSound;
  unsigned fInDeviceIndex = 0;
  unsigned fOutDeviceIndex = 0;
  int fInputLevel = 50;
  int fOutputLevel = 50;
  int fCurrRecIndex = -1;
  int fCurrPlayIndex = -1;
  bool fUseDirectSound = false;
  bool fReadOnly = false;
  std::vector<std::string> fNotes;
};

}  // namespace orb
