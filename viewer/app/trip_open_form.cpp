/*
 * Lets the user walk through folders of trips, look at a trip before loading it, and open, delete,
 * archive or restore it. The model holds the folder, the lines and the preview; the widgets are
 * redrawn from it and keep no trip data of their own. A change of folder goes through FillDirs and
 * a change of trip through SelectLine, and both end in ShowPreview, which also sets what the
 * buttons allow. The owner hears of results through callbacks such as OnStatus, OnLock and
 * OnTripLoaded, each tested before use because it may be unset.
 */
#include "viewer/app/trip_open_form.h"

#include <algorithm>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "analysis/load_from_orbbd.h"
#include "branches/branch_lines_catalogue.h"
#include "branches/branch_lines_drawer.h"
#include "widgets/branch_scheme.h"
#include "media/orb_files_info.h"
#include "viewer/app/captures.h"
#include "viewer/app/plain_widgets.h"
#include "viewer/app/text_editor_form.h"
#include "widgets/layouts.h"
#include "widgets/qt_dispatcher.h"

#include "widgets/qt_text.h"
#include "widgets/table_headers.h"

namespace orb {

namespace {
// Swallows every key: the combo box's text changes only by choosing an item.
class TNoTyping : public QObject {
 public:
  using QObject::QObject;
  // Returning true ends the key press here. The listed keys go on to the base filter, which
  // returns false, so the widget still receives them; events other than key presses pass the same
  // way.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      switch (static_cast<QKeyEvent*>(event)->key()) {
        // Opening, walking and leaving the list stay possible.
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_F4:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter: break;
        default: return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// The order is a contract: ShowPreview fills the values by the same row numbers, and EditTrainInfo
// finds the four editable rows at 4 to 7. Moving a caption means changing both.
const char* kInfoRows[8] = {"Название сеанса",
                            "Дата поездки",
                            "Версия БД",
                            "Размер, МБ",
                            "Тип и № локомотива",
                            "№ поезда",
                            "Высота антенны (пр. рельс), мм",
                            "Высота антенны (лев. рельс), мм"};
}  // namespace

// Creates the widgets, connects their signals and only then calls SelectData, which fills them.
// The list's signal has to be connected by that time, because selecting the loaded trip's row
// reaches the model through it.
TFormOpenFileORBBD::TFormOpenFileORBBD(TTripOpenModel& Model, IUserPrompts& Prompts, TfrmTextEditor* Editor,
                                       QWidget* parent)
    : QWidget(parent), fModel(Model), fPrompts(Prompts), fEditor(Editor), fMaintenance(Prompts) {
  setWindowTitle("Выбор и открытие поездки");
  auto* top = new QHBoxLayout;
  fDirs = new QComboBox(this);
  fDirs->setMinimumWidth(300);
  fDirs->setObjectName("cmbxORBDataDirs");
  // One filter serves both the combo box and the line edit inside it; FillDirs installs it on the
  // latter, which exists only while the box is editable.
  fNoTyping = new TNoTyping(this);
  fDirs->installEventFilter(fNoTyping);
  auto* up = new QToolButton(this);
  up->setText("↑");
  up->setToolTip("Перейти на уровень вверх");
  auto* choose = new QToolButton(this);
  choose->setText("...");
  choose->setToolTip("Выбор каталога с поездками");
  auto* down = new QToolButton(this);
  down->setText("↓");
  down->setToolTip("Перейти на уровень вниз");
  top->addWidget(fDirs, 1);
  top->addWidget(up);
  top->addWidget(choose);
  top->addWidget(down);

  auto* left = new QWidget(this);
  auto* leftBox = Marginless<QVBoxLayout>(left);
  leftBox->addLayout(top);
  leftBox->addWidget(new QLabel("  Название поездки", left));
  fList = new QListWidget(left);
  leftBox->addWidget(fList, 1);

  auto* right = new QWidget(this);
  auto* rightBox = Marginless<QVBoxLayout>(right);
  fInfo = new QTableWidget(8, 2, right);
  MakeFixedTable(*fInfo, 20);
  // The captions' column as wide as its longest caption.
  int captions = 204;
  // 204 pixels is the least width. A caption measuring 230 would widen the column to 242, the
  // extra 12 being room around the text.
  for (const char* row : kInfoRows) captions = std::max(captions, fInfo->fontMetrics().horizontalAdvance(QString::fromUtf8(row)) + 12);
  fInfo->setColumnWidth(0, captions);
  fInfo->horizontalHeader()->setStretchLastSection(true);
  fInfo->setMinimumHeight(8 * 20 + 4);
  for (int r = 0; r < 8; ++r) fInfo->setItem(r, 0, new QTableWidgetItem(kInfoRows[r]));
  rightBox->addWidget(fInfo);
  // The selected trip's route.
  fPreviewBranches = std::make_unique<TORBBranches>();
  fPreviewDrawer = std::make_unique<TORBBranchDrawer>();
  // The drawer is given a bare pointer to the branches, and the scheme widget below one to the
  // drawer. Each object must therefore outlive the one that points to it; see the destructor.
  fPreviewDrawer->SetBranches(fPreviewBranches.get());
  fSchema = new TBranchSchemeWidget(right);
  fSchema->SetDrawer(fPreviewDrawer.get());
  fSchema->setFixedHeight(TBranchSchemeWidget::kStripHeight + 20);
  SetCaptureKeyword(fSchema, "pnlSchema", "схему маршрута");
  rightBox->addWidget(fSchema);
  auto* edits = new QHBoxLayout;
  const char* editHints[4] = {"Тип и № локомотива", "№ поезда", "Высота антенны (пр. рельс)",
                              "Высота антенны (лев. рельс)"};
  for (int i = 0; i < 4; ++i) {
    fEdit[i] = HintedButton(right, "✎", editHints[i]);
    edits->addWidget(fEdit[i]);
    // The button's index is cast straight to TTrainInfoField, so the hints, the fEdit array and
    // the enabling flags in ShowPreview must all keep the order of that enum.
    connect(fEdit[i], &QToolButton::clicked, this, [this, i] { EditTrainInfo(static_cast<TTrainInfoField>(i)); });
  }
  fRestore = HintedButton(right, "Восстановить", "Восстановить маршрут поездки");
  fCancelRestore = HintedButton(right, "Отменить", "Отменить восстановление маршрута поездки");
  edits->addStretch(1);
  edits->addWidget(fRestore);
  edits->addWidget(fCancelRestore);
  rightBox->addLayout(edits);
  auto* buttons = new QHBoxLayout;
  fOpen = new QPushButton(" Открыть", right);
  fClose = new QPushButton(" Закрыть", right);
  fDelete = new QPushButton("  Удалить", right);
  fDelete->setToolTip(" Удалить выбранный каталог с файлами поездок");
  fArchive = new QPushButton(" В архив", right);
  fArchive->setToolTip(" Упаковать файлы поездки");
  // The two archive commands differ in what they pack; the caption says which.
  fArchiveWO = new QPushButton(" В архив без осциллограмм", right);
  fArchiveWO->setToolTip(" Упаковать файлы поездки, исключая осциллограммы");
  fArchiveWO->setVisible(fModel.ArchiveWithoutOscillogramsShown());
  for (QPushButton* b : {fOpen, fClose, fDelete, fArchive, fArchiveWO}) buttons->addWidget(b);
  rightBox->addLayout(buttons);
  // The session's districts and its objects with their recording files.
  auto grid = [right](const QStringList& header) {
    // Starts with one blank row; ShowPreview keeps at least one as well, so an empty table still
    // looks like a table.
    auto* g = new QTableWidget(1, header.size(), right);
    g->setHorizontalHeaderLabels(header);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->horizontalHeader()->setStretchLastSection(true);
    KeepHeaderTextsWhole(g);
    return g;
  };
  fDistricts = grid({"Участок", "Ж. д.", "ШЧ", "Направление", "Тяга"});
  fDistricts->setMaximumHeight(5 * 20 + 24);
  SetCaptureKeyword(fList, "ListBoxSn", "список поездок");
  SetCaptureKeyword(fInfo, "sgDataDBRoad", "информацию о поездке");
  SetCaptureKeyword(fDistricts, "sgDistricts", "информацию об участках");
  fBranch = grid({"Объект", "Имя файла поездки", "Нач км", "САУТ"});
  SetCaptureKeyword(fBranch, "sgDataBranch", "информацию о рельсовых цепях");
  rightBox->addWidget(fDistricts);
  rightBox->addWidget(fBranch, 1);

  auto* split = new QSplitter(this);
  split->addWidget(left);
  split->addWidget(right);
  left->setMinimumWidth(100);
  left->setMaximumWidth(680);
  auto* box = new QVBoxLayout(this);
  box->addWidget(split);

  // The activated signal comes from the user's choice only, so the changes FillDirs makes to the
  // box do not call this again. The path is copied out of the item before FillDirs clears the
  // items.
  connect(fDirs, &QComboBox::activated, this, [this](int i) {
    fModel.OpenDataDirectory(fDirs->itemText(i).toStdString());
    FillDirs();
  });
  connect(up, &QToolButton::clicked, this, [this] {
    fModel.LevelUp();
    FillDirs();
  });
  connect(down, &QToolButton::clicked, this, [this] {
    fModel.LevelDown();
    FillDirs();
  });
  connect(choose, &QToolButton::clicked, this, [this] {
    fModel.ChooseDirectory();
    FillDirs();
  });
  // Fires for setCurrentRow as well as for the user's clicks, but not when the row set is already
  // the current one; RefreshList has to allow for that.
  connect(fList, &QListWidget::currentRowChanged, this, [this](int row) { SelectLine(row); });
  connect(fOpen, &QPushButton::clicked, this, [this] { OpenTrip(); });
  // A double click on a trip, or Enter in the list, opens it as "Открыть" does.
  connect(fList, &QListWidget::itemActivated, this, [this] {
    if (fOpen->isEnabled()) fOpen->click();
  });
  connect(fClose, &QPushButton::clicked, this, [this] {
    if (Archiving()) {
      fArchiver->StopProcess();
      return;
    }
    // The model decides whether the form may close: OnClosed runs only when its Close returns
    // true.
    if (fModel.Close() && OnClosed) OnClosed();
  });
  connect(fArchive, &QPushButton::clicked, this, [this] { ArchiveTrip(true); });
  connect(fArchiveWO, &QPushButton::clicked, this, [this] { ArchiveTrip(false); });
  connect(fDelete, &QPushButton::clicked, this, [this] {
    const int row = fModel.SelectedLine();
    if (row < 0) return;
    const std::string line = fModel.Lines()[row].Name;
    // The list is read again only when DeleteTrip reports true; otherwise the lines and the
    // selection stay as they were.
    if (fMaintenance.DeleteTrip(fModel.CurrentDir(), line, line)) SelectData();
  });
  // After a restore or its cancel the trip is previewed again: the two
  // buttons follow what the folder holds now; the command's result stays
  // in the status line.
  connect(fRestore, &QToolButton::clicked, this, [this] {
    const std::string said = fMaintenance.RestoreRoute(fModel.Preview().Folder);
    SelectLine(fModel.SelectedLine());
    if (OnStatus) OnStatus(said);
  });
  connect(fCancelRestore, &QToolButton::clicked, this, [this] {
    const std::string said = fMaintenance.TakeBackRestore(fModel.Preview().Folder);
    SelectLine(fModel.SelectedLine());
    if (OnStatus) OnStatus(said);
  });
  // Kept as a replaceable function so that a caller can supply the file name without a dialog. A
  // cancelled dialog gives an empty string, which ArchiveTrip takes as "do nothing".
  SaveDialog = [this](const std::string& Title, const std::string& Path) {
    return QFileDialog::getSaveFileName(this, Q(Title), Q(Path), TTripMaintenance::ArchiveFilter).toStdString();
  };
  SelectData();
}

// Child widgets are normally deleted by the QWidget destructor, which runs after this class's
// members are gone. The scheme widget would then outlive the drawer it points to, so it is deleted
// by hand here; deleting a child also takes it off its parent's list, so it is not deleted twice.
TFormOpenFileORBBD::~TFormOpenFileORBBD() {
  if (Archiving()) fArchiver->StopProcess();
  delete fSchema;  // before the drawer it shows
}

QWidget* TFormOpenFileORBBD::RoutePreview() const { return fSchema; }

// The archiver is created by the first packing, so a null pointer simply means nothing has been
// packed yet.
bool TFormOpenFileORBBD::Archiving() const { return fArchiver && fArchiver->Processing(); }

// Packs the selected trip, with or without oscillograms. It does nothing with no line selected or
// while another packing runs. When ArchiveTarget gives a target, the user is asked for a file name
// first; when it gives none, the question is skipped and the empty name is passed on to
// fMaintenance.
void TFormOpenFileORBBD::ArchiveTrip(bool WithOscillograms) {
  const int row = fModel.SelectedLine();
  if (row < 0 || Archiving()) return;
  const std::string line = fModel.Lines()[static_cast<std::size_t>(row)].Name;
  const auto target = TTripMaintenance::ArchiveTarget(fModel.CurrentDir(), line);
  std::string name;
  if (target) {
    // The dialog's title is the tooltip of the button for this kind of archive; the tooltips begin
    // with a space, hence the trimming.
    name = SaveDialog ? SaveDialog(ArchiveButton(WithOscillograms)->toolTip().trimmed().toStdString(),
                                   target->InitialFolder + "/" + target->FileName)
                      : std::string();
    if (name.empty()) return;
    // Only a name with no extension gets one: "trip" becomes "trip.zip", while "trip.7z" stays as
    // typed.
    if (QFileInfo(Q(name)).suffix().isEmpty()) name += ".zip";
  }
  // The dispatcher and the archiver are made once and reused. The dispatcher comes first because
  // the archiver is constructed on it.
  if (!fDispatcher) fDispatcher = std::make_unique<TQtDispatcher>();
  if (!fArchiver) {
    fArchiver = std::make_unique<TORBArchiver>(*fDispatcher);
    fArchiver->OnOperation = [this](const std::string& Operation, const std::string&) {
      if (OnStatus) OnStatus(Operation);
    };
    // The fraction packed moves the main window's progress bar.
    fArchiver->OnProgress = [this](int Progress) {
      if (fModel.ShowProgress) fModel.ShowProgress(Progress);
    };
  }
  // Locked while packing, but Close (which stops it).
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w != fClose) w->setEnabled(false);
  }
  fClose->setEnabled(true);
  fClose->setText("Отмена");
  fMaintenance.ArchiveTrip(*fArchiver, fModel.CurrentDir(), line, name, WithOscillograms);
  // This enables everything, including buttons that were off before the packing. ShowPreview must
  // follow: it sets the edit, restore and command buttons again by what the trip allows, and puts
  // back the caption of fClose.
  for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(true);
  ShowPreview();
}

// Rebuilds the folder box and the list of trips from the model, then the preview. It leaves no row
// current in the list; a caller that wants one selected sets it afterwards, as SelectData does.
void TFormOpenFileORBBD::FillDirs() {
  fDirs->clear();
  for (const std::string& d : fModel.DataDirs().Dirs()) fDirs->addItem(Q(d));
  fDirs->setEditable(!fModel.DataDirs().ListStyle());
  // Switching to editable creates a new line edit, so the filter is installed on each fill.
  // Installing the same filter again on one object does not make it run twice.
  if (fDirs->lineEdit()) fDirs->lineEdit()->installEventFilter(fNoTyping);
  fDirs->setCurrentText(Q(fModel.CurrentDir()));
  fDirs->setCurrentIndex(fDirs->findText(Q(fModel.CurrentDir())));
  // Clearing a list with a current row emits currentRowChanged(-1), which would pass -1 to the
  // model's SelectLine in the middle of the fill. Signals stay blocked until the rows are
  // complete.
  fList->blockSignals(true);
  fList->clear();
  for (const TTripLine& l : fModel.Lines()) {
    auto* item = new QListWidgetItem(Q(l.Name), fList);
    // A line whose Correct flag is false is greyed but stays in the list and can still be
    // selected.
    item->setForeground(l.Correct ? QColor(Qt::black) : QColor(0x96, 0x96, 0x96));
  }
  fList->blockSignals(false);
  ShowPreview();
}

// Has the model read its data again, then refills the form. With a trip loaded, setting its row
// emits the list's signal and so previews it; a negative LoadedLine leaves the list without a
// current row.
void TFormOpenFileORBBD::SelectData() {
  fModel.SelectData();
  FillDirs();
  // The trip loaded now is the one selected when the list comes back.
  if (const int loaded = fModel.LoadedLine(); loaded >= 0) fList->setCurrentRow(loaded);
}

// Brings an outdated list up to date without losing the user's selection, and leaves it alone
// while a trip is loading or being packed. The selection is remembered by name because row numbers
// shift: a trip at row 1 is found at row 2 once a new folder is listed before it. If the name is
// gone, the selection stays as SelectData left it.
void TFormOpenFileORBBD::RefreshList() {
  if (fModel.Loading() || Archiving() || !fModel.LinesOutdated()) return;
  const int row = fModel.SelectedLine();
  const std::string selected = row >= 0 ? fModel.Lines()[static_cast<std::size_t>(row)].Name : std::string();
  SelectData();
  for (int i = 0; !selected.empty() && i < static_cast<int>(fModel.Lines().size()); ++i)
    if (fModel.Lines()[static_cast<std::size_t>(i)].Name == selected) {
      // SelectData may already have made this row current, and then setCurrentRow would emit
      // nothing. Blocking the signal and calling SelectLine directly gives exactly one selection
      // in either case.
      fList->blockSignals(true);
      fList->setCurrentRow(i);
      fList->blockSignals(false);
      SelectLine(i);
    }
}

// Index is both the list's row and the model's line number; they agree because FillDirs adds one
// item for each line, in order.
void TFormOpenFileORBBD::SelectLine(int Index) {
  fModel.SelectLine(Index);
  ShowPreview();
}

// Redraws everything that depends on the selected trip from the model's preview. It changes no
// selection, so it can be called whenever the shown state may be stale, as after a packing.
void TFormOpenFileORBBD::ShowPreview() {
  const TTripPreview& p = fModel.Preview();
  // An empty Folder means no trip to show and gives a blank name. Otherwise the session's own name
  // is preferred, and the folder line's name stands in when the session has none; that last case
  // relies on a valid selected line.
  const std::string name = p.Folder.empty()        ? ""
                           : !p.SessionName.empty() ? p.SessionName
                                                    : fModel.Lines()[fModel.SelectedLine()].Name;
  const std::string rows[8] = {name, p.SessionTimes, p.DBVersion, p.SizeMB,
                               p.TrainInfo.Locomotive, p.TrainInfo.NumTrain, p.TrainInfo.AltitudeRight,
                               p.TrainInfo.AltitudeLeft};
  // The table owns its items and deletes the old one when setItem replaces it.
  for (int r = 0; r < 8; ++r) fInfo->setItem(r, 1, new QTableWidgetItem(Q(rows[r])));
  auto fill = [](QTableWidget* g, const auto& rows) {
    // The old texts are cleared before resizing, since the row count never drops below one: with
    // no data, the remaining row would otherwise show the previous trip's values.
    g->clearContents();
    g->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) g->setItem(r, c, new QTableWidgetItem(Q(rows[r][c])));
  };
  ShowRoutePreview(p.SessionFile);
  fill(fDistricts, p.Districts);
  fill(fBranch, p.Circuits);
  // Every name whole: the columns as wide as their texts (the last one
  // takes what is left).
  for (QTableWidget* g : {fDistricts, fBranch})
    for (int c = 0; c + 1 < g->columnCount(); ++c) g->resizeColumnToContents(c);
  fRestore->setEnabled(p.RestoreEnabled);
  fCancelRestore->setEnabled(p.CancelRestoreEnabled);
  // Same order as fEdit: locomotive, train number, right antenna height, left antenna height.
  const bool train[4] = {p.TrainButtons.Locomotive, p.TrainButtons.NumTrain, p.TrainButtons.AltitudeRight,
                         p.TrainButtons.AltitudeLeft};
  for (int i = 0; i < 4; ++i) fEdit[i]->setEnabled(train[i]);
  EnableButtons();
  // A trip that cannot be opened says why, on the button and in the status;
  // one whose session file is empty or damaged says which copy stands for it.
  fOpen->setToolTip(Q(p.OpenRefusal));
  if (!p.OpenRefusal.empty() && OnStatus) OnStatus(p.OpenRefusal);
  else if (!p.SessionNote.empty() && OnStatus) OnStatus(p.SessionNote);
}

void TFormOpenFileORBBD::ShowRoutePreview(const std::string& SessionFile) {
  try {
    if (SessionFile.empty()) fPreviewBranches->ClearLines();
    else fPreviewBranches->LoadSingleBranch(SessionFile);
  } catch (const std::exception&) {
    fPreviewBranches->ClearLines();  // an unreadable session shows no route
  }
  // Runs after a load and after a clear alike, so the drawer follows the branches as they now are,
  // an empty set included. Scaling to the trip is left out when there is no current branch.
  fPreviewDrawer->RefreshBranch();
  fPreviewDrawer->CalcMainWayLen();
  if (fPreviewBranches->CurrentBranch()) fSchema->Scale(sclTrip, true);
  fSchema->update();
}

// A load under way overrides the model's permissions: opening, deleting and both archive commands
// are off until it ends, and the close button's caption turns to cancel.
void TFormOpenFileORBBD::EnableButtons() {
  const bool loading = fModel.Loading();
  fOpen->setEnabled(fModel.OpenEnabled() && !loading);
  fDelete->setEnabled(fModel.DeleteArchiveEnabled() && !loading);
  fArchive->setEnabled(fModel.DeleteArchiveEnabled() && !loading);
  fArchiveWO->setEnabled(fModel.DeleteArchiveEnabled() && !loading);
  fClose->setText(loading ? "Отмена" : " Закрыть");
}

void TFormOpenFileORBBD::OpenTrip() {
  fOpen->setEnabled(false);
  // Set by hand before the load starts, since EnableButtons goes by the model's Loading state.
  fClose->setText("Отмена");
  if (OnLock) OnLock(true);
  TOpenResult r;
  try {
    r = fModel.Open();
  } catch (...) {
    // The owner's lock is released on this path too before the exception goes on; otherwise the
    // owner would stay locked after a failed load.
    if (OnLock) OnLock(false);
    throw;
  }
  if (OnLock) OnLock(false);
  EnableButtons();
  // Told last, when the lock is off and the buttons are set again, and only for a full load; any
  // other result ends quietly here.
  if (r == TOpenResult::Loaded && OnTripLoaded) OnTripLoaded();
}

// Opens the popup editor over the value cell of one train field and saves the result to the trip's
// files. Nothing happens when the form was given no editor or no trip is previewed.
void TFormOpenFileORBBD::EditTrainInfo(TTrainInfoField Field) {
  if (!fEditor || fModel.Preview().Folder.empty()) return;
  // The train fields start at row 4 of the table, so the second button, with index 1, edits row 5,
  // the train number.
  const int row = 4 + static_cast<int>(Field);
  const QRect cell = fInfo->visualRect(fInfo->model()->index(row, 1));
  // Both modes are set before ShowOver, which places the buttons according to Linear. Every field
  // but the locomotive's is numeric.
  fEditor->Model().SetLinear(true);
  fEditor->Model().SetNumeric(Field != TTrainInfoField::Locomotive);
  // The cell's rectangle is in the coordinates of the table's viewport, while the editor becomes a
  // child of this form, so the corner is converted.
  const QPoint at = fInfo->viewport()->mapTo(this, cell.topLeft());
  fEditor->ShowOver(this, QRect(at.x(), at.y(), cell.width() - 3, 20), fInfo->item(row, 1)->text().toStdString());
  // A copy, kept by the handler: the value goes to the trip the editor was opened on, even if
  // another one is selected by the time it is applied.
  const std::string folder = fModel.Preview().Folder;
  fEditor->Model().OnApply = [this, Field, folder] {
    if (!fEditor->Model().Apply()) return;
    try {
      TORBFilesInfo info(folder);
      // The whole header is read, one field is changed and the header is written back, so the
      // other fields keep their stored values. It is written only when ApplyTrainInfoEdit returns
      // true.
      TORBExtraHeaderBlock h = info.ExtraHeader();
      if (ApplyTrainInfoEdit(h, Field, fEditor->Model().Text)) info.SetExtraHeader(h);
    } catch (const ETrainInfoEdit& e) {
      // Not a number: the value stored stays, the user is told why.
      fPrompts.MessageBox("", e.what(), TPromptIcon::Warning, TPromptButtons::Ok);
    } catch (const std::exception& e) {
      if (OnStatus) OnStatus(e.what());
    }
    // Reached after a failure as well: the trip is selected again so that the table is redrawn
    // from the model and not from what was typed.
    SelectLine(fModel.SelectedLine());
  };
}

}  // namespace orb
