// The editor's main window: the database's menu (create, open, save as, backup,
// restore, load), its waits and scripts, the preferences.
#include "editor/app/editor_main_window.h"

#include "editor/app/editor_guard.h"

#include <memory>
#include <utility>

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>

#include "database/udtmdlorb.h"
#include "editor/app/branch_dialogs.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/group_editor_dialog.h"
#include "editor/app/param_panel.h"
#include "editor/app/route_panel.h"
#include "editor/core/branch_commands.h"
#include "editor/core/branch_files.h"
#include "editor/app/tools_window.h"
#include "editor/core/dorvik_import.h"
#include "editor/core/delete_objects.h"
#include "editor/core/route_check.h"
#include "editor/core/small_dialogs.h"
#include "model/prm_patterns.h"
#include "model/rail_objects.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/registry.h"
#include "platform/ini_file.h"
#include "platform/user_messages.h"
#include "widgets/about_form.h"
#include "widgets/branch_scheme.h"
#include "widgets/help_window.h"
#include "widgets/layouts.h"
#include "widgets/qt_prompts.h"
#include "widgets/qt_text.h"
#include "widgets/worker_wait.h"
#include "editor/core/db_connection.h"

namespace orb {

namespace {

// The coarsest scale of the scheme the wheel reaches, metres per pixel.
constexpr int kSchemeMaxScale = 100;

}  // namespace

void TEditorMainWindow::UpdateDBCommands() {
  // A missing connection flow counts as no database loaded, and below a missing catalogue counts
  // as the name filter being off.
  bool loaded = flow_ && flow_->BDLoaded();
  for (const char* c : {"Создать резервную копию БД", "Сохранить БД как...", "Настройки", "Загрузить из БД",
                        "Загрузить ветку из файла", "Список ШЧ"})
    Action(c)->setEnabled(loaded);
  bool nameOff = !catalogue_ || !catalogue_->NameFilterOn();
  Action("Поиск")->setEnabled(loaded && nameOff);
  Action("Поиск станции (перегона) по названию")->setEnabled(loaded && nameOff);
  // Comes after the loop that enabled the entry: the divisions belong to one road, so a filter
  // value of 0 or less switches it off again.
  if (loaded && dm_ && dm_->FltrRoad() <= 0) Action("Список ШЧ")->setEnabled(false);
  // Follows the connection alone. UpdateCommands must run afterwards to narrow these three to the
  // selection, as FillFilterMenus does.
  for (const char* c : {"Редактировать", "Удалить", "Добавить"}) Action(c)->setEnabled(loaded);
  for (const char* debugOnly : {"Проверка маршрута", "Создать резервную копию БД", "Восстановить БД из резервной копии"})
    Action(debugOnly)->setVisible(options_.Switches.DebugMode);
}

void TEditorMainWindow::ShowLoadingWait() {
  // When Open returns false nothing is created or disabled, so a repeated request does not put a
  // second window over the first.
  if (!wait_.Open()) return;
  waitDialog_ = new TWaitDialog(this);
  waitDialog_->SetWaitText("Пожалуйста подождите, идет загрузка данных из БД ...");
  waitDialog_->SetEscText("(для отмены нажмите Esc)");
  // Esc takes the same way out as a finished load, so the menus and toolbar come back as well.
  waitDialog_->OnEscape = [this](int) { CloseWaitForm(); };
  waitDialog_->show();
  // Paints at once, since the work that follows may keep the event loop from drawing the window.
  waitDialog_->repaint();
  // The window's commands wait with it: the events still run meanwhile.
  scheme_->SetNavigation(false);
  centralWidget()->setEnabled(false);
  menuBar()->setEnabled(false);
  toolBar_->setEnabled(false);
}

void TEditorMainWindow::CloseWaitForm() {
  if (!wait_.Close()) return;
  // Hidden at once: a box shown next (its own event loop) would otherwise
  // open under the wait window, which stays on top until it is deleted.
  if (waitDialog_) {
    waitDialog_->hide();
    // Esc calls this method from the dialog's own handler, so deleting it immediately would
    // destroy an object whose code is still running.
    waitDialog_->deleteLater();
  }
  waitDialog_ = nullptr;
  scheme_->SetNavigation(true);
  centralWidget()->setEnabled(true);
  menuBar()->setEnabled(true);
  toolBar_->setEnabled(true);
}

void TEditorMainWindow::ScriptProgress(int operation, int progress, const std::string& description) {
  switch (operation) {
    case scrptopStart:
      // A start without a preceding stop replaces the old window; deleting null does nothing.
      delete scriptWait_;
      scriptWait_ = new TWaitDialog(this);
      scriptWait_->SetWaitText("Пожалуйста подождите, идет " + description);
      scriptWait_->SetEscText("");
      scriptWait_->show();
      scriptWait_->repaint();
      centralWidget()->setEnabled(false);
      menuBar()->setEnabled(false);
      toolBar_->setEnabled(false);
      break;
    case scrptopStop:
      delete scriptWait_;
      scriptWait_ = nullptr;
      centralWidget()->setEnabled(true);
      menuBar()->setEnabled(true);
      toolBar_->setEnabled(true);
      break;
    default:
      // Other operations only report progress, and the description takes the place of the Esc
      // hint. Reports before a start are ignored.
      if (scriptWait_) {
        scriptWait_->SetLoadingPosition(progress);
        scriptWait_->SetEscText(description);
      }
      break;
  }
}

bool TEditorMainWindow::ChooseDatabase() {
  TPathDialogModel model;
  model.InitServer(dm_->DataBaseName(), dm_->UseLocalHost());
  TPathDialog dialog(this, model);
  dialog.ChooseFile = [this](const std::string& start) {
    return dialogs_->OpenFile("Выбор файла БД", "fdb", kFdbFilter,
                              std::filesystem::path(start).parent_path().string());
  };
  // Cancelling returns before anything is touched, so the present connection stays open.
  if (dialog.exec() != QDialog::Accepted) return false;
  // The old connection is closed before the name changes. True means only that a database was
  // chosen: connecting is left to the caller.
  if (dm_->Connected()) dm_->DisConnect();
  dm_->SetDataBaseName(model.DataBaseName());
  return true;
}

void TEditorMainWindow::CmdOpenDB() {
  // The display is refreshed only on success, while the commands are updated either way, as a
  // failed attempt may have changed the connection.
  if (flow_->OpenDB()) catalogue_->RefreshDisplay(false, true);
  UpdateDBCommands();
}

void TEditorMainWindow::CmdCreateDB() {
  if (flow_->CreateDB()) catalogue_->RefreshDisplay(false, true);
  UpdateDBCommands();
  // A close noted in closed_ during the operation is carried out after the flow has returned.
  if (closed_) close();
}

void TEditorMainWindow::CmdSaveDBAs() { flow_->SaveDBAs(); }
void TEditorMainWindow::CmdBackup() { flow_->BackupDB(); }

void TEditorMainWindow::CmdRestore() {
  if (flow_->RestoreDB()) catalogue_->RefreshDisplay(false, true);
  UpdateDBCommands();
  if (closed_) close();
}

void TEditorMainWindow::CmdLoadFromDB() {
  if (flow_->LoadFromDB()) catalogue_->RefreshDisplay(false, true);
  UpdateDBCommands();
  if (closed_) close();
}

void TEditorMainWindow::ApplySchemePreferences() {
  // The editor's scale is what the user chose, not one that follows the
  // length of the line shown: fixed bounds that hold the preference.
  const int zoom = std::max(1, settings_.BranchPlanZoom());
  scheme_->SetAutoScaleBounds(false);
  // The bound is widened before the scale is set: a preference of 250 raises it to 250, while 40
  // leaves it at 100.
  scheme_->SetMaxScale(std::max(kSchemeMaxScale, zoom));
  scheme_->SetRtScale(zoom);
  scheme_->SetShowPOrdin(settings_.ShowPOrdin());
}

void TEditorMainWindow::CmdSettings() {
  if (!flow_->BDLoaded()) return;
  TToolsModel model(dm_->BDPref(), settings_.EditorPref(), settings_.DefaultPrmsValues);
  TToolsDialog dialog(this, model, *prompts_);
  dialog.OnDefaults = [&] {
    try {
      dialog.Defaults(dm_->DefBDPref());
    } catch (const std::exception& e) {
      ShowErrorBox(*prompts_, FailureTitle(e, "Настройки"), e);
    }
  };
  dialog.OnApply = [&] {
    TStringList bd, ed;
    std::string defaults;
    // Each refused step returns false early, so the editor's own settings change only after the
    // database preferences have been stored.
    if (!model.Apply(*prompts_, bd, ed, defaults, settings_.OrdinType(), texts_)) return false;
    try {
      if (!StoreBDPreferences(*dm_, model.ReadBDPref(), bd, *prompts_)) return false;
    } catch (const std::exception& e) {
      ShowErrorBox(*prompts_, FailureTitle(e, "Настройки"), e);
      return false;
    }
    settings_.SetEditorPref(ed);
    settings_.DefaultPrmsValues = defaults;
    // The open parameter editor holds its own copy of the defaults, which would otherwise keep the
    // old values.
    if (paramEditor_) paramEditor_->DefaultPrmsValues = defaults;
    return true;
  };
  bool applied = dialog.exec() == QDialog::Accepted;
  // Runs after a cancel too, hence its place before the early return.
  ORBPrmPatterns().RestoreDefaultPatternTypes();
  if (!applied) return;
  // The formats take effect at once.
  catalogue_->SaveCurrentObject();
  // The shared texts and the parameter patterns both get the new notations before RefreshDisplay,
  // so that what it shows again uses them.
  texts_.SetGeoNotation(settings_.GeoType());
  texts_.SetOrdinNotation(settings_.OrdinType());
  ORBPrmPatterns().SetGeoType(settings_.GeoType());
  ORBPrmPatterns().SetOrdinType(settings_.OrdinType());
  ApplySchemePreferences();
  catalogue_->RefreshDisplay(true, false);
  ShowCatalogueList();
}

void TEditorMainWindow::CmdLoadScript() {
  auto file = dialogs_->OpenFile("Загрузка SQL скрипта", "sql", kSqlFilter, options_.Paths.SQLDir.string());
  if (!file) return;
  try {
    // The file is read completely before the box changes, so a failed read leaves the previous
    // script in place.
    scriptBox_->setPlainText(Q(ReadWholeFile(*file)));
  } catch (const std::exception& e) {
    ShowErrorBox(*prompts_, FailureTitle(e, "Загрузка SQL скрипта"), e);
  }
}

void TEditorMainWindow::CmdRunScript() {
  TStringList lines;
  // Takes the text as it stands in the box, including edits made after loading.
  lines.SetText(S(scriptBox_->toPlainText()));
  flow_->RunScript(lines);
}

void TEditorMainWindow::CmdMemory() { flow_->ShowMemory(); }

}  // namespace orb
