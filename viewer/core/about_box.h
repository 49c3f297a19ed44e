// The About box's texts, shared by the analysis program and the database
// editor: the program caption with its version, the device and product line
// by car type, the build date and the licence.
#pragma once

#include <string>

namespace orb {

enum class TProgramKind { Viewer, Editor };

// "a.b.c.d".
std::string FormatVersion(unsigned a, unsigned b, unsigned c, unsigned d);
// The version of this build.
std::string BuildVersion();

struct TAboutTexts {
  static constexpr const char* FixedLine = "Из состава программного обеспечения изделия";
  static constexpr const char* BDVersionLine = "Поддерживаемая версия базы данных - ";
};

// "ОРБ-АЛС", or "ТОЛМ" for the rail-magnetisation device.
std::string DeviceName(int TypeWagon);
// The analysis program's name: "Анализ поездки " + device.
std::string ViewerProgramName(int TypeWagon);
// The product line by car type.
std::string ProductLine(int TypeWagon);

class TAboutModel {
 public:
  // For the viewer ProgramName is ignored (the name follows the car type);
  // the editor passes its own name.
  TAboutModel(TProgramKind Kind, int TypeWagon, std::string Version, std::string ProgramName = {});

  TProgramKind Kind() const { return fKind; }
  int TypeWagon() const { return fTypeWagon; }
  std::string ProgramName() const { return fProgramName; }
  // Viewer: "<name>, версия <version>"; editor the same joined texts.
  std::string VersionCaption() const;
  // Any key closes the viewer's box; the editor's box ignores keys.
  bool ClosesOnKey() const { return fKind == TProgramKind::Viewer; }

 private:
  TProgramKind fKind;
  int fTypeWagon;
  std::string fVersion;
  std::string fProgramName;
};

}  // namespace orb
