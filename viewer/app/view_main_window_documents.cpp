// The analysis program's main window: the protocol, the options and the help,
// the favourites' captures, their saving, printing and documents.
#include "viewer/app/view_main_window.h"

#include "viewer/app/options_dialog.h"
#include "viewer/app/protocol_form.h"
#include "viewer/core/trip_loader.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>

#include "analysis/load_from_orbbd.h"
#include "platform/datetime.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "widgets/about_form.h"
#include "viewer/app/captures.h"
#include "viewer/app/marker_sound.h"
#include "viewer/app/plain_widgets.h"
#include "viewer/app/chart_cursor_filter.h"
#include "viewer/app/signal_pages_view.h"
#include "viewer/app/text_editor_form.h"
#include "viewer/app/trip_open_form.h"
#include "platform/about_box.h"
#include "viewer/core/chart_helpers.h"
#include "widgets/branch_scheme.h"
#include "widgets/chart_widget.h"
#include "widgets/help_window.h"
#include "widgets/layouts.h"

namespace orb {

using namespace analysis;

void TViewDataFrm::ShowProtocolForm() {
  if (fTrip.NumObj.empty() || !HasRoute()) {
    ShowInfo("Поездка не загружена");
    return;
  }
  if (!fProtocol) {
    TProtocolPageHooks hooks;
    hooks.Log = [this](const std::string& s) { fSettingsFile.WriteLog(s); };
    hooks.Status = [this](const std::string& s) { ShowInfo(s); };
    hooks.Progress = [this](int p) {
      fProgress->setValue(p);
      fProgress->repaint();
    };
    hooks.OnClose = [this] { ShowMainPanel(true); };
    hooks.Loader = [this] { return fOpenModel.Loader(); };
    // While the protocol is built the events still run: the tool bar's commands wait.
    hooks.Busy = [this](bool busy) {
      if (auto* bar = findChild<QWidget*>("pnlToolBar")) bar->setEnabled(!busy);
      // The bar rests when the work is over (the document shown too).
      if (!busy) fProgress->setValue(0);
    };
    hooks.Signals = [this] { return fSignals.get(); };
    fProtocol = MakeProtocolPage(fTrip, fSettings, hooks, fStack);
    FillHelpContext(fProtocol, kHelpProtocolForm);
    fStack->addWidget(fProtocol);
  }
  fStack->setCurrentWidget(fProtocol);
  ControlButtonsEnabled(false);
}

void TViewDataFrm::ShowOptions() {
  TOptionsDialogModel model(fSettings, &fSettingsFile);
  model.OnApplied = [this] {
    // The limits may have changed: the loaded trip's faults are searched again.
    // A search that fails (a circuit of an unknown traction) is shown; the
    // settings stay applied.
    try {
      if (ITripLoader* loader = fOpenModel.Loader()) ApplyFaultLimits(*loader, fSettings);
    } catch (const std::exception& e) {
      fSettingsFile.WriteLog(std::string("Поиск отказов: ") + e.what());
      ShowErrorBox(fPrompts, "Параметры", e);
    }
    // The window re-laid for the selection, its pages drawn anew.
    UpdateFormBySelectedSignals();
    fSchemeWidget->SetShowPOrdin(fSettings.SelectOrdinateP);
    // The ALS-EN decoding table, the protocol options of the car and the
    // sound devices of the trip's markers follow the new settings.
    if (ITripLoader* loader = fOpenModel.Loader()) ApplyALSENTable(*loader, fSettings);
    if (fProtocol) RefreshProtocolOptions(*fProtocol, fSettings);
    fMarkers.SetSoundSettings(MarkerSoundSettingsOf(fSettings));
  };
  // The sound page acts at once: the trip's markers take its devices and levels.
  model.OnSoundChanged = [this] { fMarkers.SetSoundSettings(MarkerSoundSettingsOf(fSettings)); };
  TOptionsFrm dialog(model, this);
  FillHelpContext(&dialog, kHelpOptions);
  dialog.Activate();
  // The navigation position is set again: everything redraws with the new settings.
  const TNumberRecord position = fNavLine ? fNavLine->Position() : TNumberRecord{};
  dialog.exec();
  if (fNavLine) fNavLine->SetPosition(position);
}

void TViewDataFrm::ShowHelp() {
  try {
    bool callHelp = false;
    fHelp.HelpCommand(1, kHelpButton, callHelp);
  } catch (const std::exception&) {
    fSettingsFile.WriteLog(kHelpOpenErrorText);
    fPrompts.MessageBox("", kHelpOpenErrorText, TPromptIcon::Error, TPromptButtons::Ok);
  }
}

void TViewDataFrm::HelpRequest(int Context) {
  try {
    bool callHelp = false;
    fHelp.HelpCommand(1, Context, callHelp);
  } catch (const std::exception& e) {
    fSettingsFile.WriteLog(e.what());
    fPrompts.ShowError("", e.what());
  }
}

void TViewDataFrm::MakeFavourites() {
  fFavourites = new TFavourites(this, fCaptures);
  fFavourites->ShowInfo = [this](const std::string& s) { ShowInfo(s); };
  fFavourites->WhiteBack = [this] { return fSettings.WhiteBack; };
  fFavourites->Captured = [this] { EnableSnapShotButtons(fAddSelected->isEnabled()); };
  fFavourites->CanCapture = [this] { return fAddSelected->isEnabled(); };
  fFavourites->FixCursors = [this](bool Fixed) {
    fCursorsFixed = Fixed;  // the main panel's strip takes it when made
    if (fSchemeWidget) fSchemeWidget->SetFixedCursor(Fixed);
    if (fTripOpen && fTripOpen->RouteScheme()) fTripOpen->RouteScheme()->SetFixedCursor(Fixed);
  };
  fFavourites->Context = [this] {
    TCaptureContext c;
    c.DeviceName = DeviceName(fSettings.TypeWagon);
    c.Version = BuildVersion();
    std::string folder = fTrip.PathFile;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    c.TripFolder = folder.substr(folder.find_last_of("/\\") == std::string::npos ? 0 : folder.find_last_of("/\\") + 1);
    if (!fNavLine) return c;
    const int rc = fScheme.CurrentRCIndex();
    if (rc >= 0 && rc < static_cast<int>(fTrip.NumObj.size())) c.RCName = fTrip.NumObj[rc].FullName;
    c.Ordinate = DistanceToOrdinate(fTrip, fScheme.Distance());
    // The track department's km-picket-metres, parts set apart by blanks.
    c.OrdinateText = OrdinateText(fTrip, c.Ordinate, 1);
    for (char& ch : c.OrdinateText)
      if (ch == ',' || ch == '+') ch = ' ';
    c.SelectOrdinateP = fSettings.SelectOrdinateP;
    c.HasNavLine = true;
    const int n = fNavLine->Position().NData;
    if (n >= 0 && n < static_cast<int>(fTrip.Data.size())) c.Speed = fTrip.Data[n].Speed;
    return c;
  };
}

void TViewDataFrm::SaveSelected() {
  const TCustomBitmap* last = fCaptures.LastBitmap();
  if (!last) return;
  // The filters' extensions, PNG the default. The name is proposed with its
  // extension: the dialog takes the text after a name's last dot for one
  // ("2026.12.17 ... 0,038 км" holds dots) and would replace it.
  static const char* const kFilters[][2] = {{"PNG (*.png)", ".png"}, {"JPEG (*.jpg)", ".jpg"}, {"BMP (*.bmp)", ".bmp"}};
  QStringList filters;
  for (const auto& f : kFilters) filters << f[0];
  QFileDialog dialog(this, QString(), QString::fromStdString(fSettings.OpenDialog), filters.join(";;"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("png");
  dialog.selectFile(QString::fromStdString(SuggestImageFileName(last->Description()) + kFilters[0][1]));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString name = dialog.selectedFiles().first();
  const QString filter = dialog.selectedNameFilter();
  std::string extension = kFilters[0][1];
  for (const auto& f : kFilters)
    if (filter == f[0]) extension = f[1];
  const std::string file = ImageFileNameWithExtension(name.toStdString(), extension);
  if (!SaveCapture(*last, file)) ShowInfo("Не удалось сохранить файл " + file);
}

void TViewDataFrm::PrintSelected() {
  const TCustomBitmap* last = fCaptures.LastBitmap();
  if (!last) return;
  QPrinter printer;
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintCapture(*last, printer, logicalDpiX(), true);
}

void TViewDataFrm::EnableSnapShotButtons(bool Enabled) {
  for (QToolButton* b : {fSaveSelected, fPrintSelected, fCreateDoc}) b->setEnabled(Enabled);
  // The count of captures on the document button.
  const int n = fCaptures.BitmapsCount();
  fCreateDoc->setText(n > 0 ? QString("Документ (%1)").arg(n) : QString("Документ"));
}

TProgressOperationProc TViewDataFrm::OperationProgress() {
  return [this](const std::string& op, int progress, bool& cancel) {
    fProgress->setValue(progress);
    if (!op.empty() || cancel) ShowInfo(op);
    repaint();
    QCoreApplication::processEvents();
  };
}

void TViewDataFrm::DocumentWritten(const TDocumentWritten& Written) {
  if (Written.File.empty()) return;  // nothing was written
  fProgress->setValue(100);
  ShowInfo(DocumentWrittenText(Written));
  // Where nothing showed the document, a box says so, with its full path.
  if (!Written.Shown) fPrompts.ShowWarning("", DocumentWrittenText(Written, true));
}

void TViewDataFrm::CreateCapturesDocument() {
  try {
    DocumentWritten(WriteCapturesDocumentBy(DocumentOffice, fCaptures, fTrip.PathFile, OperationProgress()));
  } catch (const std::exception& e) {
    // The captures stay for another try; the log keeps the suite's own
    // text with the user's.
    fSettingsFile.WriteLog(DocumentFailureLogText(e));
    fPrompts.ShowError("", e.what());
    return;
  }
  EnableSnapShotButtons(false);
  fAddSelected->setEnabled(true);
}

void TViewDataFrm::CreateMagnetReport() {
  try {
    DocumentWritten(WriteMagnetReportBy(DocumentOffice, fMarkers, fTrip, OperationProgress()));
  } catch (const std::exception& e) {
    // The log keeps the suite's own text with the user's.
    fSettingsFile.WriteLog(DocumentFailureLogText(e));
    fPrompts.ShowError("", e.what());
  }
}

}  // namespace orb
