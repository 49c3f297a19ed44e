// Protocol forms: the working option tree of the measurement protocol, the
// standard forms the program defines and the user's own forms stored as
// ".pforb" files in the folder "ProtocolForms" of the install root.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/string_list.h"
#include "reports/options_tree.h"

namespace orb {

// What the car measures, from the viewer's settings: [Modes] TypeWagon and
// whether SAUT and the rail magnetisation are in the selected signals.
struct TProtocolScope {
  int TypeWagon = 1;
  bool SAUT = true;
  bool Magnet = true;
};

// The car type of the rail-magnetisation device.
inline constexpr int kTypeWagonTOLM = 100;

inline constexpr const char* kCustomFormName = "Пользовательская (не сохранено)";
// The form's name as a protocol's file carries it: the custom form is the
// user's own; that it is not saved as a form is no part of what was written.
inline constexpr const char* kCustomFormFileName = "Пользовательская";
inline std::string ProtocolFormFileName(const std::string& PresetName) {
  return PresetName == kCustomFormName ? kCustomFormFileName : PresetName;
}

// The folder of the user's forms: <install root>/ProtocolForms.
std::filesystem::path DefaultProtocolFormsDir();

class TProtocolOptions {
 public:
  // Builds the standard forms for the scope, lists the forms and loads presetName.
  TProtocolOptions(TProtocolScope scope, std::filesystem::path formsDir, const std::string& presetName);

  TOptionsNodes& OptionsTree() { return *optionsTree_; }
  TOptionsNode* FindNode(const std::string& name) const { return optionsTree_->FindNode(name); }

  // Loads the form listed at index (CurrentPresetName is that item first).
  void LoadPreset(int index);
  // Loads a standard form by its caption, else the user form of that name
  // over the first standard form (a user file that lacks options of the
  // current structure is rewritten with them at once), else the first
  // standard form.
  void LoadPreset(const std::string& aName);
  void SelectAll();
  void UnSelectAll();
  // Builds the standard forms again (for a changed scope) and lists the forms again.
  void Refresh();
  void SetScope(const TProtocolScope& scope) { scope_ = scope; }
  // Hides the sections the car does not measure.
  void UpdateVisible();
  void SetCustomForm() { currentPresetName_ = kCustomFormName; }

  const std::string& CurrentPresetName() const { return currentPresetName_; }
  TOptionsNodes* DefaultTree() const { return defaultTrees_.empty() ? nullptr : defaultTrees_.front().get(); }
  int DefaultPatternsCount() const { return static_cast<int>(defaultTrees_.size()); }
  const TStringList& Presets() const { return presets_; }
  // The form names as one comma text (names with blanks quoted).
  std::string PresetsList() const { return presets_.CommaText(); }
  const std::filesystem::path& FormsDir() const { return formsDir_; }
  // The file of a user form.
  std::filesystem::path FormFile(const std::string& name) const { return formsDir_ / (name + ".pforb"); }

  // Told when a user form is rewritten with the current structure.
  std::function<void(const std::string& message)> OnLog;

 private:
  void BuildDefaultTrees();
  void FillPresetsList();
  void FillStandardTree(TOptionsNodes& tree) const;

  TProtocolScope scope_;
  std::filesystem::path formsDir_;
  std::unique_ptr<TOptionsNodes> optionsTree_;
  std::vector<std::unique_ptr<TOptionsNodes>> defaultTrees_;
  std::vector<std::string> captions_;
  TStringList presets_;
  std::string currentPresetName_;
};

}  // namespace orb
