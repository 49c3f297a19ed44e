// The history of receiver calibrations: one CSV file per calibration in the
// install root's CALIBRATE folder, named by its date and time
// ("yyyy.mm.dd hh-nn-ss.orbclbr"). The current table is saved after every
// change into the temporary file "Не сохранено.orbclbr", which gets its dated
// name when the calibration session ends (ReSave).
//
// The table: columns "Имя;Канал;Группа;Сигнал;Значение;Дата;Источник", 34
// rows, row = channel × 17 + index; values never below 1 (1/k for АЛСН,
// АЛС-ЕН and ТРЦ, k itself for САУТ).
//
// A dated name is never overwritten: when it is taken (two sessions within
// one second) the temporary file stays for the next ReSave.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "media/csv.h"
#include "platform/datetime.h"

namespace orb {

enum TCalibrateSource : std::uint8_t { clbrsrcManual, clbrsrcSOORB };

inline constexpr int kCalibrRowsPerChannel = 17;
inline constexpr const char* kCalibrTempName = "Не сохранено.orbclbr";
inline constexpr const char* kCalibrExt = ".orbclbr";

class TORBCalibr {
 public:
  // Dir: the calibration folder, created when missing (Exception
  // "не удалось создать каталог \"<dir>\"" when it cannot be). A temporary
  // file left by an earlier run gets its dated name.
  explicit TORBCalibr(std::string Dir);
  ~TORBCalibr();
  TORBCalibr(const TORBCalibr&) = delete;
  TORBCalibr& operator=(const TORBCalibr&) = delete;

  TCalibrateSource CalibrateSource() const { return source_; }
  void SetCalibrateSource(TCalibrateSource v) { source_ = v; }
  const TCSVTable& Table() const { return table_; }
  const std::string& CurrentFilename() const { return fileName_; }
  const std::string& Dir() const { return dir_; }
  // Names of the "*.orbclbr" files of the folder, in listing order.
  const std::vector<std::string>& CalibrList() const { return list_; }

  std::function<void()> OnSetDefault, OnRefreshList, OnChangeTempFile, OnSetLast;
  // A number of a file read that lies outside its row's range (АЛСН,
  // АЛС-ЕН, ТРЦ 1 to 100 000, САУТ 1 to 1e8): the row's name ("Kpk1_25");
  // the row reads as its default. Once per file, row and value.
  std::function<void(const std::string& Row)> OnOutOfRange;
  // The clock of "Дата" (Now by default).
  std::function<TDateTime()> Clock;

  // Loads a named file; a missing one falls back to the newest dated file
  // (OnSetLast) or, without any, to the defaults saved as a dated file. The
  // position of the current file in the list (-1 when absent).
  int SelectFile(const std::string& FileName);
  // Gives the temporary file its dated name; true when there was one.
  bool ReSave();
  void SetDefault();
  double GetCoeff(std::uint8_t Channel, std::uint8_t Index) const;
  void SetCoeff(std::uint8_t Channel, std::uint8_t Index, double Value);
  TCSVCell GetCell(int Column, std::uint8_t Channel, std::uint8_t Index) const;
  static int RowOf(std::uint8_t Channel, std::uint8_t Index) { return Channel * kCalibrRowsPerChannel + Index; }
  std::string CalibrPath(const std::string& Name) const;
  void SaveTemp();
  bool TempExists() const;
  void RefreshList();

  // The temporary file as it is at the start of a calibration session (none:
  // no file), so that a cancelled session leaves nothing of its own behind.
  struct TTempState {
    bool Exists = false;
    std::string Bytes;
    std::filesystem::file_time_type Time{};
  };
  TTempState KeepTemp() const;
  // Puts the temporary file back as kept: its bytes and time again, or no
  // file when there was none; the list follows.
  void RestoreTemp(const TTempState& Kept);

 private:
  std::string SourceText() const;
  // Loads a file of the folder into the table, its values held to their ranges.
  void LoadTable(const std::string& Name);
  // One file of the folder walk into the list.
  void AddListFile(const std::string& Name) { list_.push_back(Name); }
  TDateTime CurrentTime() const { return Clock ? Clock() : Now(); }

  TCalibrateSource source_ = clbrsrcManual;
  TCSVTable table_;
  std::string fileName_;
  std::vector<std::string> list_;
  std::string dir_;
  std::set<std::string> reported_;
};


}  // namespace orb
