/*
 * Keeps the set of protocol forms and the working option tree that the chosen form fills. Standard
 * forms are built in memory from one common tree plus a small table of differences, the user's
 * forms are .pforb files in the forms folder, and one list names both, standard ones first.
 * Loading starts from a standard tree and, for a user form, copies the file's options over it. The
 * standard forms must be built before the list is filled or a form is loaded, as both steps look
 * at their captions.
 */
#include "reports/protocol_options.h"

#include <algorithm>

#include "platform/registry.h"

namespace orb {

std::filesystem::path DefaultProtocolFormsDir() { return OrbRoot() / "ProtocolForms"; }

TProtocolOptions::TProtocolOptions(TProtocolScope scope, std::filesystem::path formsDir, const std::string& presetName)
    : scope_(scope), formsDir_(std::move(formsDir)), optionsTree_(std::make_unique<TOptionsNodes>()) {
  BuildDefaultTrees();
  FillPresetsList();
  LoadPreset(presetName);
}

// Every check box starts off here; BuildDefaultTrees then finds nodes by these names without a
// null check, so a renamed node must be renamed there too.
void TProtocolOptions::FillStandardTree(TOptionsNodes& tree) const {
  bool tolm = scope_.TypeWagon == kTypeWagonTOLM;
  TOptionsNode* root = tree.Root();
  TOptionsNode* als = root->AddNodesGroup("pfALS", "АЛС", false);
  als->AddTextNode("pfALSPartHeader", "Заголовок раздела", "");
  TOptionsNode* table = als->AddNodesGroup("pfALSTable", "Таблица измерений АЛС", false);
  table->AddCheckBoxNode("pfALSTableShow", "Вывести таблицу измерений параметров АЛС", false);
  table->AddCheckBoxNode("pfALSTableSeparateCodes", "Разделять временные параметры для зеленого и желтого кодов",
                         false);
  table->AddCheckBoxNode("pfALSTableShowImpuls", "Вывести длительность первого импульса", false);
  table->AddCheckBoxNode("pfALSTableIntBounds", "Вывести границы первого интервала", false);
  table->AddCheckBoxNode("pfALSTableFullFail", "Расширенный вывод отклонений АЛС", false);
  TOptionsNode* graph = als->AddNodesGroup("pfALSGraph", "График тока", false);
  graph->AddCheckBoxNode("pfALSGraphCurrent", "Вывести график тока АЛС", false);

  TOptionsNode* magnet = root->AddNodesGroup("pfMagnet", "Магнитное поле", false);
  magnet->AddTextNode("pfMagnetPartHeader", "Заголовок раздела", "");
  if (!tolm) magnet->AddCheckBoxNode("pfMagnetShowInALS", "Вывести в разделе АЛС", false);
  magnet->AddCheckBoxNode("pfMagnetTable", "Вывести таблицу остаточной магнитной индукции", false);
  magnet->AddCheckBoxNode("pfMagnetGraph", "Вывести график остаточной магнитной индукции", false);

  TOptionsNode* saut = root->AddNodesGroup("pfSAUT", "САУТ", false);
  saut->AddTextNode("pfSAUTPartHeader", "Заголовок раздела", "");
  saut->AddCheckBoxNode("pfSAUTTable", "Таблица параметров шлейфов САУТ", false);
  saut->AddCheckBoxNode("pfSAUTGraph", "График САУТ", false);

  TOptionsNode* other = root->AddNodesGroup("pfOther", "Прочее", false);
  other->AddCheckBoxNode("pfOtherNoShowWithoutErrors", "Выводить параметры только для РЦ с отклонениями", false);

  TOptionsNode* design = root->AddNodesGroup("pfDesign", "Оформление протокола", false);
  TOptionsNode* docType = design->AddRadioGroupNode("pfDesignDocType", "Тип документа");
  docType->AddRadioItemNode("pfDesignDocTypeDOC", "DOC", true);
  docType->AddRadioItemNode("pfDesignDocTypePDF", "PDF", false);
  design->AddTextNode("pfDesignDocumentCaption", "Заголовок документа", "Протокол измерения параметров АЛС");
  design->AddTextNode("pfDesignDocumentColontitul", "Колонтитул документа", tolm ? "ТОЛМ" : "ОРБ-АЛС");
}

// defaultTrees_ and captions_ are filled in step, so one index serves both; LoadPreset relies on
// that.
void TProtocolOptions::BuildDefaultTrees() {
  defaultTrees_.clear();
  captions_.clear();
  bool tolm = scope_.TypeWagon == kTypeWagonTOLM;
  struct TForm {
    bool applies;
    const char* caption;
    const char* checkBox;
    const char* documentCaption;
  };
  // The scope picks the rows, and at least one applies: without TOLM the first, with TOLM the
  // third. For example, SAUT without TOLM or Magnet gives two forms, at indexes 0 and 1, while
  // TOLM gives just the magnetic one, at index 0. A null document caption keeps the one set by
  // FillStandardTree.
  const TForm forms[] = {
      {!tolm, "Стандартная АЛС (ОРБ-АЛС)", "pfALSTableShow", nullptr},
      {!tolm && scope_.SAUT, "Стандартная САУТ (ОРБ-АЛС)", "pfSAUTTable", "Протокол измерения параметров САУТ"},
      {scope_.Magnet || tolm, "Магнитное поле (по умолчанию)", "pfMagnetTable",
       "Протокол контроля намагниченности рельсов"},
  };
  for (const TForm& form : forms) {
    if (!form.applies) continue;
    auto tree = std::make_unique<TOptionsNodes>();
    FillStandardTree(*tree);
    tree->FindNode(form.checkBox)->SetValueAsBool(true);
    if (form.documentCaption) tree->FindNode("pfDesignDocumentCaption")->SetValue(form.documentCaption);
    defaultTrees_.push_back(std::move(tree));
    captions_.push_back(form.caption);
  }
}

void TProtocolOptions::FillPresetsList() {
  presets_.Clear();
  for (const auto& caption : captions_) presets_.Add(caption);
  // User forms in name order (folder listings never depend on the file system's order).
  std::vector<std::string> names;
  // With the error code, a missing folder ends the loop at once instead of throwing, and the list
  // then holds the standard forms alone.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(formsDir_, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".pforb") names.push_back(it->path().stem().string());
  std::sort(names.begin(), names.end());
  for (auto& name : names) presets_.Add(name);
}

void TProtocolOptions::LoadPreset(int index) {
  std::string name = presets_.Strings(index);
  currentPresetName_ = name;
  LoadPreset(name);
}

// A standard caption wins over a user file of the same name. An empty name, or one with neither
// caption nor file, ends as the first standard form, with currentPresetName_ saying so.
void TProtocolOptions::LoadPreset(const std::string& name) {
  const std::string aName = name;  // the name may be CurrentPresetName itself
  if (!captions_.empty()) currentPresetName_ = captions_.front();
  std::size_t i = std::find(captions_.begin(), captions_.end(), aName) - captions_.begin();
  std::filesystem::path file;
  if (i < captions_.size())
    currentPresetName_ = captions_[i];
  else if (!aName.empty())
    file = FormFile(aName);
  // A name that is no caption leaves i one past the end, e.g. 3 with three standard forms, and
  // falls back to tree 0, the base for a user form.
  if (i >= defaultTrees_.size()) i = 0;
  if (i < defaultTrees_.size()) optionsTree_->CopyFrom(defaultTrees_[i].get());
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
  // Set before the file is read: if reading throws, the tree holds the standard base under the
  // user form's name, so the caller has to load a standard form, as ChoosePreset does.
  currentPresetName_ = file.stem().string();
  TOptionsNodes stored;
  stored.LoadFromFile(file.string());
  if (!optionsTree_->CopyOptionsFrom(stored)) {
    optionsTree_->SaveToFile(file.string());
    if (OnLog) OnLog("Форма протокола \"" + currentPresetName_ + "\" дополнена новыми параметрами: " + file.string());
  }
}

// Sets just the root's direct children; reaching the options below them is left to
// SetValueAsGroupState.
void TProtocolOptions::SelectAll() {
  TOptionsNode* root = optionsTree_->Root();
  for (int i = 0; i < root->NodesCount(); ++i) root->Nodes(i)->SetValueAsGroupState(grpstCheck);
}

void TProtocolOptions::UnSelectAll() {
  TOptionsNode* root = optionsTree_->Root();
  for (int i = 0; i < root->NodesCount(); ++i) root->Nodes(i)->SetValueAsGroupState(grpstNoCheck);
}

// The working tree and the current name stay as they are, but the old default trees are destroyed
// and list indexes may shift, so neither pointers into those trees nor indexes outlive this call.
void TProtocolOptions::Refresh() {
  BuildDefaultTrees();
  FillPresetsList();
}

// LoadPreset does not call this, so whoever loads a form does it afterwards.
void TProtocolOptions::UpdateVisible() {
  if (TOptionsNode* n = FindNode("pfALS")) n->SetVisible(scope_.TypeWagon != kTypeWagonTOLM);
  if (TOptionsNode* n = FindNode("pfSAUT")) n->SetVisible(scope_.SAUT);
  if (TOptionsNode* n = FindNode("pfMagnet")) n->SetVisible(scope_.Magnet);
}

}  // namespace orb
