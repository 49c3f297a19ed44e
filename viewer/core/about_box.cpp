/*
 * Builds the texts of the About box from a program kind, a car type and a version string. The car
 * type picks the device name, the viewer's program name is built on that, and the model joins name
 * and version into one caption.
 */
#include "viewer/core/about_box.h"

#include "platform/format.h"
#include "viewer/core/viewer_settings.h"

#ifndef ORB_BUILD_VERSION
#define ORB_BUILD_VERSION "0.0.0.0"
#endif

namespace orb {

std::string FormatVersion(unsigned a, unsigned b, unsigned c, unsigned d) {
  return IntToStr(a) + "." + IntToStr(b) + "." + IntToStr(c) + "." + IntToStr(d);
}

std::string BuildVersion() { return ORB_BUILD_VERSION; }

std::string DeviceName(int TypeWagon) { return TypeWagon == TypeWagonTOLM ? "ТОЛМ" : "ОРБ-АЛС"; }

std::string ViewerProgramName(int TypeWagon) { return "Анализ поездки " + DeviceName(TypeWagon); }

std::string ProductLine(int TypeWagon) {
  return TypeWagon == TypeWagonTOLM ? "Устройство определения остаточной намагниченности рельсов ТОЛМ"
                                    : "Комплекс измерительный ОРБ-АЛС для контроля рельсовых цепей и АЛС";
}

TAboutModel::TAboutModel(TProgramKind Kind, int TypeWagon, std::string Version, std::string ProgramName)
    : fKind(Kind), fTypeWagon(TypeWagon), fVersion(std::move(Version)), fProgramName(std::move(ProgramName)) {
  // The viewer's name is set here, over whatever was passed in, so VersionCaption can use
  // fProgramName for both kinds.
  if (fKind == TProgramKind::Viewer) fProgramName = ViewerProgramName(fTypeWagon);
}

std::string TAboutModel::VersionCaption() const {
  if (fKind == TProgramKind::Viewer) return Format("%S, версия %S", {fProgramName, fVersion});
  return fProgramName + ", версия " + fVersion;
}

}  // namespace orb
