// The editor's main window: the branch commands and branch files, deleting.
#include "editor/app/editor_main_window.h"

#include "editor/app/editor_guard.h"

#include <memory>
#include <utility>

#include <QAction>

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

// Connects the window's branch menu entries to one TBranchCommands object and deletes the selected
// session or object. WireBranchCommands gives that object its folders and callbacks once; from
// then on its four menu actions pass one shared gate, which needs a loaded database and no
// parameter editing in progress. An exception from such a command, or from deleting a session,
// ends in an error box instead of leaving the handler. Finished commands are followed by
// UpdateCommands, because the selection they depended on may be gone.
std::filesystem::path TEditorMainWindow::FilesRoot() const {
  // The branch files and kilometre tables lie in the install root's "ORBBD"
  // (the program's own folder may be a build tree or read-only): the file
  // dialogs open there, so it is made when missing.
  std::filesystem::path root = OrbRoot();
  std::error_code ec;
  // The error_code overload does not throw, so the root is returned even when the folder could not
  // be made; an existing folder is no error.
  std::filesystem::create_directories(root / "ORBBD", ec);
  return root;
}

void TEditorMainWindow::WireBranchCommands() {
  // Dereferences dm_, catalogue_, prompts_ and dialogs_, so all four must exist before the
  // commands are wired.
  branchCommands_ = std::make_unique<TBranchCommands>(*dm_, branches_, *catalogue_, *prompts_, *dialogs_);
  TBranchCommands& b = *branchCommands_;
  b.SQLDir = options_.Paths.SQLDir.string();
  b.LogDir = options_.Paths.LogDir.string();
  // Joining an empty path adds the trailing separator: a root of /opt/orb becomes /opt/orb/.
  b.ProgramDir = (FilesRoot() / "").string();
  b.FindStation = [this](TFindModel& model) {
    TFindDialog dialog(this, model);
    dialog.Run();
    return dialog.exec() == QDialog::Accepted;
  };
  b.ShowOffsetDialog = [this](TBranchOffsetModel& model) {
    TBranchOffsetDialog dialog(this, model, *prompts_);
    return dialog.exec() == QDialog::Accepted;
  };
  b.MakeBackup = [this] { return flow_->MakeBackupBeforeUpdate(""); };
  b.Reconnect = [this] { return flow_->ConnectToDB(true); };
  b.UpdateDBCommands = [this] { UpdateDBCommands(); };
  b.ShowWait = [this] { ShowLoadingWait(); };
  b.CloseWait = [this] { CloseWaitForm(); };
  b.LoadedPercent = [this](int percent) {
    // Progress is dropped when no wait window is open, for example after Esc has closed it and set
    // waitDialog_ to null.
    if (waitDialog_) waitDialog_->SetLoadingPosition(percent);
  };
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"Объединить со станцией", [this] { branchCommands_->JoinStations(); }},
      {"Разбить ветку", [this] { branchCommands_->SplitBranch(); }},
      {"Сдвиг ординат ветки", [this] { branchCommands_->ShiftOrdinates(); }},
      {"Загрузить километры", [this] { branchCommands_->LoadKilometres(); }},
  };
  connect(Action("Проверка маршрута"), &QAction::triggered, this, &TEditorMainWindow::CmdCheckRoute);
  // Each handler copies its command, since the local array is destroyed when this method returns,
  // long before a click.
  for (const auto& [caption, command] : commands)
    connect(Action(caption), &QAction::triggered, this, [this, command] {
      if (!flow_->BDLoaded() || paramEditor_->Editing) return;
      try {
        command();
      } catch (const std::exception& e) {
        ShowErrorBox(*prompts_, FailureTitle(e, "Ошибка"), e);
      }
      UpdateCommands();
      // A close noted in closed_ while the command ran is carried out only now, after the command
      // has returned.
      if (closed_) close();
    });
}

void TEditorMainWindow::CmdDelete() {
  // commands_.Delete is the state last computed by UpdateCommands, not a fresh look at the
  // selection.
  if (!flow_->BDLoaded() || !commands_.Delete) return;
  if (TBranchLine* line = branches_.CurrentBranch(); line && line->BranchType() == brtpSession) {
    // A session goes with its folder of trip files.
    const TSessionParams& sp = line->SessionParams();
    if (!AskOkCancel(*prompts_, "Удаление из БД",
                     "Вы действительно хотите удалить сеанс \"" + TrimRight(sp.Name) +
                         "\" ?\r\nПри этом будет удален весь каталог с поездкой - \"" + sp.SnFilesPath + "\"!"))
      return;
    try {
      if (TBranchFiles(dm_.get(), branches_, *catalogue_, *prompts_, *dialogs_, FilesRoot())
              .DeleteSessionWithFolder()) {
        catalogue_->SaveObject(rocNil, 0, 0);
        catalogue_->RefreshDisplay(true, false);
      }
    } catch (const std::exception& e) {
      ShowErrorBox(*prompts_, FailureTitle(e, "Ошибка при удалении из БД"), e);
      // The rollback covers the database alone; files already removed from the session's folder do
      // not come back with it.
      dm_->Rollback();
    }
    UpdateCommands();
    return;
  }
  TObjectDeleter deleter(*dm_, branches_, *catalogue_, *prompts_);
  // The quick-delete preference is read at each deletion, so a changed setting counts from the
  // next one.
  deleter.Execute(TEditorSettings::QuickDelete(dm_->BDPref()));
  UpdateCommands();
}

}  // namespace orb
