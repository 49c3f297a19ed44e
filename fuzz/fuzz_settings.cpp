// The meaning of the settings files, values at any extreme: the first byte
// picks the reader (the viewer's orbview.ini, the terminal's
// orbrecorder.ini, the editor's orbbd.ini, the data module's keys of
// registry.ini); the rest is the file.
#include <filesystem>

#include "database/udtmdlorb.h"
#include "editor/core/editor_settings.h"
#include "editor/core/editor_texts.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "terminal/core/term_settings.h"
#include "viewer/core/viewer_settings.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"orbview.ini", "orbrecorder.ini", "orbbd.ini", "registry.ini"};
  const int kind = data[0] % 4;
  const std::string file = orb::fuzz::InputFile(data + 1, size - 1, kNames[kind]);
  orb::TUnattendedPrompts prompts;
  return orb::fuzz::Run([&] {
    switch (kind) {
      case 0: {
        orb::TViewerSettingsFile f(file, prompts, (orb::fuzz::WorkDir() / "log").string());
        orb::TViewerSettings s;
        f.LoadProgramSettings(s);
        break;
      }
      case 1: {
        const fs::path root = orb::fuzz::WorkDir() / "root";
        fs::create_directories(root);
        orb::TSettingsFile f(file, root);
        f.LoadSettings();
        break;
      }
      case 2: {
        orb::TIniFile ini(file);
        orb::TEditorTexts texts;
        orb::TEditorSettings s;
        s.Load(ini, prompts, texts);
        break;
      }
      default: {
        orb::TRegistryStore reg{fs::path(file)};
        if (!reg.OpenKey(orb::TdtmdlORB::kRegKey, false)) break;
        for (const std::string& name : reg.GetValueNames()) {
          (void)reg.ReadString(name);
          try {
            (void)reg.ReadInteger(name);
            (void)reg.ReadBool(name);
          } catch (const std::exception&) {
          }
        }
        break;
      }
    }
  });
}
