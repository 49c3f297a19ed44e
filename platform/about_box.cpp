/*
 * Builds the texts an About box shows for three kinds of program, with the device and product
 * wording chosen by car type. TAboutModel settles the program name in its constructor; the
 * captions and the mail link are then put together from its stored fields on each call. The
 * maker's contacts are read separately from the configuration store, and the mail box reaches
 * MailUrl as an argument.
 */
#include "platform/about_box.h"

#include "platform/format.h"
#include "platform/registry.h"

#ifndef ORB_BUILD_VERSION
// Fallback for a build that does not define the version itself.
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
  // The viewer and the terminal replace whatever name was passed: with car type 100 the viewer
  // becomes "Анализатор РЦ ТОЛМ". The editor keeps the given name.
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

TMakerContacts MakerContacts() {
  // Declared outside the try block, so a failure partway through still returns the fields read
  // before it.
  TMakerContacts m;
  m.Name = kMakerDefaultName;
  try {
    TRegistryStore store;
    if (!store.OpenKey(kMakerKey, false)) return m;
    auto read = [&store](const char* Value, std::string& Field) {
      // An empty value does not overwrite the field, which is how the default name survives.
      const std::string v = store.ReadString(Value);
      if (!v.empty()) Field = v;
    };
    read("Name", m.Name);
    read("Phone", m.Phone);
    read("Fax", m.Fax);
    read("Mail", m.Mail);
    read("Site", m.Site);
    read("Download", m.Download);
  } catch (const std::exception&) {
    // A store that cannot be read leaves the system's own name alone.
  }
  return m;
}

std::string TAboutModel::MailUrl(const std::string& Mail) const {
  std::string subject, body;
  switch (fKind) {
    case TProgramKind::Terminal:
      subject = "Предложения и замечания к Терминалу " + DeviceName(fTypeWagon);
      body = "Терминал " + DeviceName(fTypeWagon) + " версия " + fVersion;
      break;
    case TProgramKind::Viewer:
      subject = "Предложения и замечания к Анализатору РЦ " + DeviceName(fTypeWagon);
      // "%0d" is a percent-encoded carriage return for the link; it stays literal because the body
      // is joined with + and never goes through Format.
      body = "%0d " + fProgramName + " версия " + fVersion;
      break;
    case TProgramKind::Editor:
      subject = "Предложения и замечания к программе " + fProgramName;
      body = "%0d" + fProgramName + " версия " + fVersion;
      break;
  }
  return "mailto:" + Mail + "?subject=" + subject + "&body=" + body;
}

std::string TAboutModel::Title() const {
  return fKind == TProgramKind::Terminal ? "О программе Терминал ОРБ-АЛС" : std::string();
}

}  // namespace orb
