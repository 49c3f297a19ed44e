// The terminal's trip recording: the frames of a capture become data blocks
// of recording files in the trip directory, a new file starting (with a
// settings block) whenever the current one has reached the size limit.
//
// The writer knows nothing of the terminal: what it needs of the terminal's
// settings and of the car's position model it asks for through Settings
// (read anew at each use), and the settings block of the moment through
// FillSettings (FillSettingsBlock below builds one from its values).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "links/orb_file.h"
#include "processing/frame_records.h"

namespace orb {

// What the writer reads of the terminal's settings and position model.
struct TTripRecordSettings {
  std::string PathDataFiles;     // data directory of recorded trips
  std::string ExeDir;            // the program's directory (last resort of PrepareTripDir)
  int TypeWagon = 1;             // terminal kind 0..3 or 100
  std::int64_t SavedFileSize = 1073741824;  // size at which a new file is started
  std::string VersionHOST;       // the measuring computer's version text
  std::string TypeLocomotive;
  std::uint32_t NumTrain = 0;
  bool ALSN = false, ALS_EN = false, TRC = false, SAUT = false, IzS = false, DMP = false, DataBase = false;
  std::uint32_t AltitudeRight = 0;  // Altitude.ValueRight
  std::uint32_t AltitudeLeft = 0;   // Altitude.ValueLeft
  std::uint32_t TermVers = 0;       // the program's own version, packed (OwnFileVersion)
  float StartOrdinate = 0;          // the position model's start ordinate, km
};

// The values a settings block is made of (settings, calibration and the
// position model).
struct TSetBlockValues {
  int TypeWagon = 1;
  float DiametrWheel = 0;         // m
  std::uint32_t NumImpSyn = 0;    // synchroniser pulses per wheel turn
  double KoefALSN[2][3] = {};
  double KoefALS_EN[2] = {};
  double Koef_TRC[2][8] = {};
  float KoefDMP = 0;              // ДМП gain (КоеfDMP)
  std::int8_t DirectOfMotion = 1;
  float Offset_KPI = 0;           // km
  float StartOrdinate = 0;        // km
  float ResolutionRoad = 0;       // position model's road resolution
  std::uint32_t Work_Ch = 0;
  std::uint32_t TypeAntenna = 0;  // TTypeAntenna ordinal
};

// The settings block of the values: "BSET", then the record as the terminal
// kind decides; the rest zero.
void FillSettingsBlock(const TSetBlockValues& Values, TORBSetBlock& SetBlock);

// Bit 0 ALSN, 1 ALS_EN, 2 TRC, 3 SAUT, 4 IzS, 5 DMP, 6 DataBase.
std::uint32_t SelectedModesBits(const TTripRecordSettings& Settings);

// A version text "a.b.c.d" (after the last ':' when there is one) packed
// a<<24 | b<<16 | c<<8 | d, each part taken as its low byte; 0 for an empty
// text or a part that is not an integer.
std::uint32_t ParseVersionText(std::string_view Text);

// The data block of a host frame: its save part, synchroniser part and GPS
// part byte for byte, the marker text cut to 31 characters, Reserved zero.
void HostFrameToDataBlock(const t_host2term& Frame, std::string_view Marker, TORBDataBlock& DataBlock);

class TTripRecorder {
 public:
  TTripRecorder() = default;
  TTripRecorder(const TTripRecorder&) = delete;
  TTripRecorder& operator=(const TTripRecorder&) = delete;

  std::function<TTripRecordSettings()> Settings;
  std::function<void(TORBSetBlock& SetBlock)> FillSettings;
  std::function<TDateTime()> Clock;  // Now when unset
  // PrepareTripDir makes the trip directory the process's current directory
  // (processing creates its SAUT point files there). The writer's own files
  // always use absolute paths.
  bool ChangeCurrentDir = true;

  // Decides and creates the trip directory: Dir itself when it exists; else
  // its last path component under the data directory; else (or for an empty
  // Dir) "yyyy.mm.dd hh-nn (Caption)" under the data directory. Names from
  // outside are stripped of characters file names do not allow, and "." or
  // ".." are not taken as a component. A new trip (the stamped name) never
  // takes an existing folder: the first free one of "<name>", "<name>(2)" …
  // "<name>(999)" is created, and with all of them taken the trip is refused
  // (EORBFileError; nothing created, nothing changed). Otherwise false
  // (Result = the program's directory) when the directory could not be created.
  bool PrepareTripDir(const std::string& Dir, const std::string& Caption, std::string& Result);
  const std::string& TripDir() const { return fTripDir; }
  void SetTripDir(const std::string& Value) { fTripDir = Value; }

  void CreateTripFiles();
  void FreeTripFiles();
  TORBFiles* TripFiles() const { return fFiles.get(); }

  void SelectRecordFileExt();
  const std::string& RecordFileExt() const { return fExt; }

  // A new recording file "yyyy.mm.dd hh-nn (123,456 км).orb" in the trip
  // directory ("(1)", "(2)" … before the extension when taken).
  void StartTripFile(const t_host2term& Frame);
  const std::string& RecordFileName() const { return fRecordFileName; }  // without directory
  std::string RecordFilePath() const;

  void FillRecordHeader(const t_host2term& Frame, TORBHeaderBlock& Header) const;
  void FillExtraHeader(TORBExtraHeaderBlock& ExtraHeader) const;
  // Appends the settings block of the moment when a capture records.
  void WriteSettingsBlock();
  // Before a frame's block is appended: a new file when the current one has
  // reached SavedFileSize, with the two journal texts; both texts empty when
  // not; unchanged when nothing records.
  void CheckRecordFileSize(const t_host2term& Frame, std::string& StopText, std::string& StartText);

  // CheckRecordFileSize, HostFrameToDataBlock and AddDataBlock: one
  // recorded frame. The block is appended even when the rollover fails (the
  // failure is raised afterwards).
  void RecordFrame(const t_host2term& Frame, std::string_view Marker, std::string& StopText, std::string& StartText);

 private:
  TTripRecordSettings CurrentSettings() const;
  TDateTime CurrentTime() const;
  std::string Stamp() const;

  std::unique_ptr<TORBFiles> fFiles;
  std::string fExt = ".orb";
  std::string fRecordFileName;
  std::string fTripDir;
  std::unique_ptr<TORBDataBlock> fBlock;
};

}  // namespace orb
