// The About box's texts, shared by the three programs: the program caption
// with its version, the device and product line by car type, the build date
// and the licence (platform/build_info.h), and for the database editor the
// database version it supports.
#pragma once

#include <string>

namespace orb {

enum class TProgramKind { Viewer, Editor, Terminal };

// The version of this build.
std::string BuildVersion();

struct TAboutTexts {
  static constexpr const char* FixedLine = "Из состава программного обеспечения изделия";
  static constexpr const char* BDVersionLine = "Поддерживаемая версия базы данных - ";
};

// "ОРБ-АЛС", or "ТОЛМ" for the rail-magnetisation device (car type 100).
std::string DeviceName(int TypeWagon);
// The analysis program's name: "Анализатор РЦ " + device, as the terminal
// is "Терминал " + device.
std::string ViewerProgramName(int TypeWagon);
// The product line by car type.
std::string ProductLine(int TypeWagon);

// The maker's block of the About boxes: installation data kept in the
// machine's configuration store (key "Software\ORB\Maker", values Name,
// Phone, Fax, Mail, Site, Download). Where the installation names none, the
// maker is the system's own name (kMakerDefaultName); telephone, fax, web
// site, download page and mail box only as installed, so that no link leads
// nowhere. Empty values are not shown.
struct TMakerContacts {
  std::string Name, Phone, Fax, Mail, Site, Download;
};
inline constexpr const char* kMakerKey = "\\Software\\ORB\\Maker";
inline constexpr const char* kMakerDefaultName = "Проект ORB";
TMakerContacts MakerContacts();

class TAboutModel {
 public:
  // For the viewer and the terminal ProgramName is ignored (the name follows
  // the car type); the editor passes its own name and the database version
  // it supports.
  TAboutModel(TProgramKind Kind, int TypeWagon, std::string Version, std::string ProgramName = {},
              std::string BDVersion = {});

  TProgramKind Kind() const { return fKind; }
  int TypeWagon() const { return fTypeWagon; }
  std::string ProgramName() const { return fProgramName; }
  // "<name>, версия <version>".
  std::string VersionCaption() const;
  // The product line under the fixed line: the terminal names its device
  // in its own words.
  std::string Product() const;
  // "Поддерживаемая версия базы данных - <version>" for the editor, else empty.
  std::string BDVersionCaption() const;
  // The box's window title (the terminal's), empty for a box without one.
  std::string Title() const;
  // Any key closes the box of the viewer and the terminal; the editor's box ignores keys.
  bool ClosesOnKey() const { return fKind != TProgramKind::Editor; }
  // The e-mail link's address to the maker's mail box: "mailto:" + Mail +
  // "?subject=" + the program's subject + "&body=" + its body.
  std::string MailUrl(const std::string& Mail) const;
  // A web link opens its shown address with the web scheme.
  static std::string WebUrl(const std::string& Address) { return "http://" + Address; }

 private:
  TProgramKind fKind;
  int fTypeWagon;
  std::string fVersion;
  std::string fProgramName;
  std::string fBDVersion;
};

}  // namespace orb
