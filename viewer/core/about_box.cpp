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
  if (fKind == TProgramKind::Viewer) fProgramName = ViewerProgramName(fTypeWagon);
}

std::string TAboutModel::VersionCaption() const {
  if (fKind == TProgramKind::Viewer) return Format("%S, версия %S", {fProgramName, fVersion});
  return fProgramName + ", версия " + fVersion;
}

std::string PercentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string TAboutModel::MailtoUrl() const {
  std::string subject, body;
  if (fKind == TProgramKind::Viewer) {
    subject = "Предложения и замечания к Анализатору РЦ " + DeviceName(fTypeWagon);
    body = "%0d%20" + PercentEncode(fProgramName + " версия " + fVersion);
  } else {
    subject = "Предложения и замечания к программе " + fProgramName;
    body = "%0d" + PercentEncode(fProgramName + " версия " + fVersion);
  }
  return std::string("mailto:") + TAboutTexts::SupportMail + "?subject=" + PercentEncode(subject) + "&body=" + body;
}

}  // namespace orb
