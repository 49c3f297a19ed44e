// Ini files (the settings, calibration and trip descriptions).
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"
#include "platform/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = orb::fuzz::InputFile(data, size, "settings.ini");
  return orb::fuzz::Run([&] {
    orb::TIniFile ini(name);
    orb::TStringList sections;
    ini.ReadSections(sections);
    // Section and key names come from the input itself, so each listed key is looked up again by
    // name, including odd or repeated names that the listing returns.
    for (int i = 0; i < sections.Count(); ++i) {
      for (const std::string& key : ini.SectionKeys(sections.Strings(i)))
        (void)ini.ReadString(sections.Strings(i), key, "");
    }
  });
}
