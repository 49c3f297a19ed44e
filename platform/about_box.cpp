#include "platform/about_box.h"

#include "platform/format.h"

#ifndef ORB_BUILD_VERSION
#define ORB_BUILD_VERSION "0.0.0.0"
#endif

namespace orb {

namespace {
// The car type of the rail-magnetisation device.
constexpr int kTypeWagonMagnetisation = 100;
}  // namespace

std::string BuildVersion() { return ORB_BUILD_VERSION; }

std::string DeviceName(int TypeWagon) { return TypeWagon == kTypeWagonMagnetisation ? "ТОЛМ" : "ОРБ-АЛС"; }

std::string ViewerProgramName(int TypeWagon) { return "Анализатор РЦ " + DeviceName(TypeWagon); }

std::string ProductLine(int TypeWagon) {
  return TypeWagon == kTypeWagonMagnetisation ? "Устройство определения остаточной намагниченности рельсов ТОЛМ"
                                              : "Комплекс измерительный ОРБ-АЛС для контроля рельсовых цепей и АЛС";
}

TAboutModel::TAboutModel(TProgramKind Kind, int TypeWagon, std::string Version, std::string ProgramName,
                         std::string BDVersion)
    : fKind(Kind),
      fTypeWagon(TypeWagon),
      fVersion(std::move(Version)),
      fProgramName(std::move(ProgramName)),
      fBDVersion(std::move(BDVersion)) {
  if (fKind == TProgramKind::Viewer) fProgramName = ViewerProgramName(fTypeWagon);
  if (fKind == TProgramKind::Terminal) fProgramName = "Терминал " + DeviceName(fTypeWagon);
}

std::string TAboutModel::VersionCaption() const {
  if (fKind == TProgramKind::Viewer) return Format("%S, версия %S", {fProgramName, fVersion});
  return fProgramName + ", версия " + fVersion;
}

std::string TAboutModel::Product() const { return ProductLine(fTypeWagon); }

std::string TAboutModel::BDVersionCaption() const {
  return fKind == TProgramKind::Editor ? TAboutTexts::BDVersionLine + fBDVersion : std::string();
}

std::string TAboutModel::Title() const {
  return fKind == TProgramKind::Terminal ? "О программе Терминал ОРБ-АЛС" : std::string();
}

}  // namespace orb
