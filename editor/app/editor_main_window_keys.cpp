// The editor's main window: its keys (the list the mouse went down in, N, Enter, Esc, Del) and F1.
#include "editor/app/editor_main_window.h"

#include "editor/app/editor_guard.h"

#include <QAbstractSpinBox>
#include <memory>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>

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

namespace orb {

// ---- keys ----

bool TEditorMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    // The list the mouse went down in last: its kind steers Ctrl+N, and the
    // commands of a database catalogue list follow it at once (also when the
    // line clicked is the current one already).
    if (catalogueList_ && watched == catalogueList_->viewport()) {
      rowAtPress_ = catalogueList_->currentRow();
      const int kind = catalogue_ ? catalogue_->SelBranchType() : -1;
      selectedList_ = kind == sbtBranches || kind == sbtRoutes ? rocBranch : 0;
      if (selectedList_ == rocBranch) UpdateCommands();
    } else {
      for (const auto& [list, tag] : listTags_)
        if (watched == list->viewport()) selectedList_ = tag;
    }
    return false;
  }
  // The mouse released in the branch list: a branch whose way the scheme
  // follows has that way chosen (the first one when none is).
  if (event->type() == QEvent::MouseButtonRelease && catalogueList_ && watched == catalogueList_->viewport()) {
    // After the list has taken the release (its click loads the branch).
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (catalogue_ && catalogue_->SelBranchType() == sbtBranches) catalogue_->BranchListReleased(isVisible());
        },
        Qt::QueuedConnection);
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  TEditorKey k = TEditorKey::Other;
  switch (key->key()) {
    case Qt::Key_N: k = TEditorKey::N; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: k = TEditorKey::Enter; break;
    case Qt::Key_Escape: k = TEditorKey::Escape; break;
    case Qt::Key_Delete: k = TEditorKey::Delete; break;
    default: return false;
  }
  QWidget* focus = QApplication::focusWidget();
  TFocusKind fk = TFocusKind::Other;
  if (!focus)
    fk = TFocusKind::None;
  else if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
           qobject_cast<QAbstractSpinBox*>(focus))
    fk = TFocusKind::TextEdit;
  else if (focus == params_ || params_->isAncestorOf(focus))
    fk = TFocusKind::ParamEditor;
  bool applyVisible = paramEditor_ && paramEditor_->Editing;
  TKeyCommand cmd = RouteKey(k, key->modifiers() & Qt::ControlModifier, fk, applyVisible, selectedList_, commands_);
  if (cmd == TKeyCommand::Apply || cmd == TKeyCommand::Cancel) {
    if (!paramPanel_) return false;
    if (cmd == TKeyCommand::Apply) paramPanel_->Apply();
    else paramPanel_->Cancel();
    return true;
  }
  static const std::map<TKeyCommand, const char*> kActions = {
      {TKeyCommand::NewBranch, "Ветку"},       {TKeyCommand::NewStation, "Станцию "},
      {TKeyCommand::NewWay, "Путь"},           {TKeyCommand::NewBlocks, "Блок-участки"},
      {TKeyCommand::NewJTC, "ТРЦ"},            {TKeyCommand::NewTransl, "Трансляции"},
      {TKeyCommand::NewSaut, "САУТ"},          {TKeyCommand::NewOther, "Другой объект"},
      {TKeyCommand::Delete, "Удалить"}};
  auto it = kActions.find(cmd);
  if (it == kActions.end()) return false;
  Action(it->second)->trigger();
  return true;
}

void TEditorMainWindow::CmdAbout() {
  const std::string name = std::string(kEditorTitle) + " " + DeviceName(settings_.TypeWagon);
  TFrmAbout box(TAboutModel(TProgramKind::Editor, settings_.TypeWagon, BuildVersion(), name,
                            IntToStr(TdtmdlORB::CurrentBDVersion())),
                this);
  box.exec();
}

void TEditorMainWindow::ShowHelpPage(int context) {
  THelpWindow& help = THelpWindow::Instance();
  if (!help.OpenManual()) {
    prompts_->MessageBox("Ошибка при открытии файла помощи", "Файл помощи не найден!", TPromptIcon::Warning,
                         TPromptButtons::Ok);
    return;
  }
  help.ShowPage(context);  // a context the manual lacks leaves it where it is
}

void TEditorMainWindow::CmdHelp() {
  if (THelpWindow::Instance().OpenManual()) return;
  prompts_->MessageBox("Ошибка при открытии файла помощи", "Файл помощи не найден!", TPromptIcon::Warning,
                       TPromptButtons::Ok);
}

}  // namespace orb
