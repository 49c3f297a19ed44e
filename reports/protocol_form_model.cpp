#include "reports/protocol_form_model.h"

#include <algorithm>
#include <filesystem>

#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"

namespace orb {

using namespace analysis;

TProtocolFormModel::TProtocolFormModel(TInfoDB& Trip, TProtocolOptions& Options) : trip_(Trip), options_(Options) {
  // A user form rewritten with the options added since it was saved is told
  // in the program's log.
  options_.OnLog = [this](const std::string& message) {
    if (Log) Log(message);
  };
  options_.UpdateVisible();
}

TProtocolFormModel::~TProtocolFormModel() { options_.OnLog = nullptr; }

void TProtocolFormModel::FillDistricts() {
  districtLines_.clear();
  districtChecked_.clear();
  for (const TDistrict& d : trip_.Districts) {
    districtLines_.push_back(d.Name);
    districtChecked_.push_back(true);
  }
  FillReportRCList();
}

void TProtocolFormModel::SetDistrictChecked(int i, bool v) {
  districtChecked_.at(static_cast<std::size_t>(i)) = v;
  FillReportRCList();
}

void TProtocolFormModel::FillReportRCList() {
  lines_.clear();
  for (TNumObj& n : trip_.NumObj) n.AddToReport = false;
  for (std::size_t d = 0; d < trip_.Districts.size() && d < districtChecked_.size(); ++d) {
    if (!districtChecked_[d]) continue;
    const TDistrict& district = trip_.Districts[d];
    for (int k = district.BegObj; k <= district.EndObj && k < static_cast<int>(trip_.NumObj.size()); ++k) {
      TNumObj& n = trip_.NumObj[static_cast<std::size_t>(k)];
      n.AddToReport = true;
      lines_.push_back({n.FullName, k, true, RCHasFailures(trip_, k)});
    }
  }
}

void TProtocolFormModel::CheckAll(bool v) {
  for (TRCLine& l : lines_) l.Checked = v;
}

void TProtocolFormModel::CheckLines(const std::vector<int>& Lines, bool v) {
  for (int i : Lines) lines_.at(static_cast<std::size_t>(i)).Checked = v;
}

void TProtocolFormModel::CheckStations() {
  for (TRCLine& l : lines_)
    if (trip_.NumObj.at(static_cast<std::size_t>(l.NumObj)).ParentType == 0) l.Checked = true;
}

void TProtocolFormModel::CheckHauls() {
  for (TRCLine& l : lines_)
    if (trip_.NumObj.at(static_cast<std::size_t>(l.NumObj)).ParentType != 0) l.Checked = true;
}

// ---------------------------------------------------------------------------

// The form list's items: the options' forms as their comma text.
std::vector<std::string> TProtocolFormModel::PresetItems() const {
  TStringList list;
  list.SetCommaText(options_.PresetsList());
  return list.StringsVector();
}

void TProtocolFormModel::Reload() {
  options_.UpdateVisible();
  untitled_ = false;
}

void TProtocolFormModel::ChoosePreset(int Index) {
  if (Index < 0 || Index >= options_.Presets().Count()) return;  // not a form of the list
  try {
    options_.LoadPreset(Index);
  } catch (...) {
    // A form file that cannot be read: back to the first standard form, so
    // the tree and the form's name the protocol gets agree.
    options_.LoadPreset(std::string());
    presetIndex_ = 0;
    Reload();
    throw;
  }
  presetIndex_ = Index;
  Reload();
}

void TProtocolFormModel::TreeChanged() {
  untitled_ = true;
  options_.SetCustomForm();
}

void TProtocolFormModel::SelectAllParams() {
  options_.SelectAll();
  TreeChanged();
}

void TProtocolFormModel::UnSelectAllParams() {
  options_.UnSelectAll();
  TreeChanged();
}

std::string TProtocolFormModel::PresetText() const {
  if (untitled_) return kCustomFormName;
  const auto items = PresetItems();
  return presetIndex_ >= 0 && presetIndex_ < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(presetIndex_)]
                                                                            : std::string();
}

bool TProtocolFormModel::DeleteEnabled() const { return !untitled_ && presetIndex_ >= options_.DefaultPatternsCount(); }

bool TProtocolFormModel::Editable(const TOptionsNode* Node) {
  return Node && (Node->NodeType() == ndtpNumber || Node->NodeType() == ndtpFloat || Node->NodeType() == ndtpText);
}

std::string TProtocolFormModel::DefaultValue(const TOptionsNode& Node) const {
  const TOptionsNodes* defaults = options_.DefaultTree();
  const TOptionsNode* n = defaults ? defaults->FindNode(Node.Name()) : nullptr;
  return n ? n->Value() : std::string();
}

void TProtocolFormModel::ApplyValue(TOptionsNode& Node, const std::string& Text) {
  Node.SetValue(Text);
  options_.UpdateVisible();
  TreeChanged();
}

std::string TProtocolFormModel::FormsFolder() const {
  const std::string dir = options_.FormsDir().string();
  if (!ForceDirectories(dir)) throw Exception("Не удалось создать каталог для форм протокола!");
  return dir;
}

void TProtocolFormModel::SaveForm(const std::string& FileName) {
  options_.OptionsTree().SaveToFile(FileName);
  untitled_ = false;
  options_.Refresh();
  const std::string name = std::filesystem::path(FileName).stem().string();
  const auto items = PresetItems();
  presetIndex_ = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) presetIndex_ = static_cast<int>(i);
  options_.LoadPreset(name);
}

void TProtocolFormModel::DeleteForm() {
  // The working tree deletes the file it was loaded from or saved to, and only
  // when that is the chosen user form's own: a standard form copied into the
  // tree keeps the file name of the form loaded before it.
  TOptionsNodes& tree = options_.OptionsTree();
  std::error_code ec;
  const bool own = !tree.FileName().empty() &&
                   std::filesystem::equivalent(tree.FileName(), options_.FormFile(PresetText()), ec);
  if (!own || !tree.DeleteCurrentOptions()) throw Exception("Не удалось удалить форму протокола!");
  presetIndex_ = 0;
  options_.LoadPreset(std::string());
  options_.Refresh();
  Reload();
}

// ---------------------------------------------------------------------------

std::string ProtocolFailedText(const std::string& Reason) {
  // The reason is a sentence of its own after the full stop: its first
  // letter in upper case.
  std::size_t first = 1;
  if (!Reason.empty()) {
    const auto lead = static_cast<unsigned char>(Reason[0]);
    first = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  }
  first = std::min(first, Reason.size());
  return std::string(kProtocolFailedText) + AnsiUpperCase(Reason.substr(0, first)) + Reason.substr(first);
}

void TProtocolFormModel::Create() {
  std::vector<bool> districts(trip_.Districts.size(), false);
  for (std::size_t i = 0; i < districts.size() && i < districtChecked_.size(); ++i) districts[i] = districtChecked_[i];
  SetDistrictsAddToReport(trip_, districts);
  std::vector<bool> circuits(trip_.NumObj.size(), false);
  for (const TRCLine& l : lines_) circuits.at(static_cast<std::size_t>(l.NumObj)) = l.Checked;
  SetRCsAddToReport(trip_, circuits);
  if (Log) Log("Запуск потока создания протокола");
  creating_ = true;
  cancel_ = false;
  auto restore = [&] {
    if (Log) Log("Окончание ожидания завершения потока");
    creating_ = false;
    cancel_ = false;
  };
  TBuilt built;
  try {
    if (RunBuild)
      built = RunBuild([this](const std::string& op, int progress, bool& cancel) { ReportStep(op, progress, cancel); });
  } catch (const std::exception& e) {
    restore();
    // The status line says what failed in the user's words; the log keeps
    // the suite's own text with it.
    if (Log) Log(ProtocolFailedText(ReportErrorLogText(e)));
    status_ = ProtocolFailedText(e.what());
    if (ShowStatus) ShowStatus(status_);
    // The status line may be cut at the window's edge: a box tells it whole.
    if (ShowMessage) ShowMessage(status_);
    return;
  } catch (...) {
    restore();
    throw;
  }
  const bool cancelled = cancel_;
  restore();
  if (cancelled || built.File.empty()) return;
  const std::string text = DocumentStoredText(built.File, built.Shown);
  if (Log) Log(text);
  status_ = text;
  if (ShowStatus) ShowStatus(text);
  // Where nothing showed the document, a box says so, with its full path.
  if (!built.Shown && ShowMessage) ShowMessage(DocumentStoredText(built.File, false, ".\n"));
}

void TProtocolFormModel::DocumentNotShown(const std::string& File) {
  const std::string text = DocumentStoredText(File, false);
  if (Log) Log(text);
  status_ = text;
  if (ShowStatus) ShowStatus(text);
  if (ShowMessage) ShowMessage(DocumentStoredText(File, false, ".\n"));
}

void TProtocolFormModel::Close() {
  cancel_ = creating_;
  if (creating_) return;
  if (ShowStatus) ShowStatus("");
  status_.clear();
  if (OnClose) OnClose();
}

void TProtocolFormModel::ReportStep(const std::string& Operation, int Progress, bool& Cancel) {
  if (ShowProgress) ShowProgress(Progress);
  if (!Operation.empty() || Cancel) {
    status_ = Operation;
    if (ShowStatus) ShowStatus(Operation);
  }
  if (ProcessEvents) ProcessEvents();
  Cancel = cancel_;
}

}  // namespace orb
