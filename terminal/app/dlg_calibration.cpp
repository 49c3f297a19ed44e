/*
 * Builds the dialog that corrects current coefficients, computes the wheel run and shows and
 * applies calibration files. The constructor only creates and wires the widgets; ActivateModel
 * then clears the fields, picks the pages for the terminal kind and fills them. Buttons hand typed
 * values to fModel or fRun, and Refresh or ShowRun afterwards reads the state back into the
 * widgets, so the models and fSets hold the truth. Measured currents come in through
 * SetMeasuredALSN and SetMeasuredALSEN. The summary page follows callbacks that
 * SetCalibrationFiles installs and the destructor removes.
 */
#include "terminal/app/dlg_calibration.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include <algorithm>

#include "platform/format.h"
#include "terminal/core/terminal_helpers.h"
#include "terminal/core/term_calibr.h"
#include "widgets/key_filters.h"
#include "widgets/layouts.h"

namespace orb {

namespace {

// Uses the decimal comma, the same format Typed reads back.
QString Num(const char* fmt, double v) { return QString::fromStdString(Format(CommaFormat(), fmt, {v})); }

QLineEdit* ReadOnly(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setReadOnly(true);
  return e;
}

// The filter works key by key, so the finished text can still fail to be a number and goes through
// Typed or the run model. Signed is for ordinates.
QLineEdit* TypedField(QWidget* parent, bool Signed = false) {
  auto* e = new QLineEdit(parent);
  if (Signed) InstallKeyFilter(e, FilterSignedFloatKey);
  else InstallKeyFilter(e, FilterFloatKey);
  return e;
}

// Carrier i is 25 * (i + 1) Hz; SetMeasuredALSN and Refresh rely on this when they turn SelectHz
// into a row with SelectHz / 25 - 1.
constexpr int kALSNHz[3] = {25, 50, 75};
// Used for labels and object names only. The model is given the row index, so the order here must
// agree with its own.
constexpr const char* kTRCHz[8] = {"420", "480", "580", "720", "780", "4545", "5000", "5555"};

}  // namespace

TDlgCalibration::TDlgCalibration(TCalibrationModel& Model, TWheelRunModel& Run, TSets& Sets, const TModes& Modes,
                                 QWidget* parent)
    : TModelDialog(parent), fModel(Model), fRun(Run), fSets(Sets), fModes(Modes) {
  setWindowTitle(" Корректировка коэффициентов");
  auto* box = new QVBoxLayout(this);
  auto* channels = new QHBoxLayout;
  auto* channelGroup = new QButtonGroup(this);
  for (int ch = 0; ch < 2; ++ch) {
    fChannel[ch] = new QRadioButton(ch == 0 ? "   Канал     ПК 1" : "   Канал    ПК 2", this);
    channelGroup->addButton(fChannel[ch], ch);
    channels->addWidget(fChannel[ch]);
  }
  // idClicked comes from clicks and not from setChecked, so Refresh can check the working
  // channel's button without starting this handler again.
  connect(channelGroup, &QButtonGroup::idClicked, this, [this](int ch) {
    // Stored before the callback, so that the callback already sees the new channel.
    fSets.Work_Ch = static_cast<std::uint8_t>(ch);
    if (OnChannelChanged) OnChannelChanged();
    Refresh();
  });
  box->addLayout(channels);
  fMeasuredCaption = new QLabel(this);
  box->addWidget(fMeasuredCaption);
  fPages = new QTabWidget(this);
  // The order of the tabs matters: ActivateModel hides the first three by index for one terminal
  // kind. The run and summary pages are found by their widgets.
  fPages->addTab(BoxPage(this, &TDlgCalibration::MakeALSPage), " АЛС");
  fPages->addTab(MakeTRCPage(), " ТРЦ");
  fPages->addTab(BoxPage(this, &TDlgCalibration::MakeSAUTPage), " САУТ ");
  fRunPage = BoxPage(this, &TDlgCalibration::MakeRunPage);
  fPages->addTab(fRunPage, "Диаметр колеса");
  fSummaryPage = MakeSummaryPage();
  fPages->addTab(fSummaryPage, "Сводка");
  box->addWidget(fPages, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  fEnter = new QPushButton("   Ввод", this);
  // OnEnter runs while the dialog is still open; accept() closes it afterwards.
  connect(fEnter, &QPushButton::clicked, this, [this] {
    if (OnEnter) OnEnter();
    accept();
  });
  auto* cancel = new QPushButton("  Отмена", this);
  connect(cancel, &QPushButton::clicked, this, &TDlgCalibration::reject);
  buttons->addWidget(fEnter);
  buttons->addWidget(cancel);
  box->addLayout(buttons);
  // Must follow the making of the pages, because it goes through the widgets they create.
  NameControls();
  resize(560, 670);
}

// Gives the controls fixed object names by which they can be found. The numbers follow no single
// rule across the groups, so each group has its own formula or table.
void TDlgCalibration::NameControls() {
  auto name = [](QWidget* w, const QString& n) { w->setObjectName(n); };
  name(fChannel[0], "rbtLeftChannel");
  name(fChannel[1], "rbtRightChannel");
  // Measured and true fields alternate: for i = 1 (50 Hz) they are Edit3 and Edit4, beside
  // btSet_50Hz and btSel50.
  for (int i = 0; i < 3; ++i) {
    const QString hz = QString::number(kALSNHz[i]);
    name(fCarrier[i], "btSet_" + hz + "Hz");
    name(fALSNMeasured[i], QString("Edit%1").arg(1 + 2 * i));
    name(fALSNTrue[i], QString("Edit%1").arg(2 + 2 * i));
    name(fALSNSet[i], "btSel" + hz);
  }
  name(fENMeasured, "Edit7");
  name(fENTrue, "Edit8");
  name(fENSet, "btSelALS_EN");
  // Continues the same pairs from Edit9 and Edit10 up to Edit23 and Edit24.
  for (int i = 0; i < 8; ++i) {
    name(fTRCMeasured[i], QString("Edit%1").arg(9 + 2 * i));
    name(fTRCTrue[i], QString("Edit%1").arg(10 + 2 * i));
    name(fTRCSet[i], QString("btSelTRC") + kTRCHz[i]);
  }
  // These numbers are irregular, so they are listed. One index is one SAUT carrier in all four
  // arrays: row 0 has Edit38, Edit39, Edit37 and bbtSelSAUT13.
  const int measured[5] = {38, 29, 30, 31, 32}, typed[5] = {39, 33, 34, 35, 36}, coeff[5] = {37, 25, 26, 27, 28};
  const char* set[5] = {"13", "19", "21", "23", "30"};
  for (int i = 0; i < 5; ++i) {
    name(fSAUTMeasured[i], QString("Edit%1").arg(measured[i]));
    name(fSAUTTrue[i], QString("Edit%1").arg(typed[i]));
    name(fSAUTSet[i], QString("bbtSelSAUT") + set[i]);
    name(fSAUTCoeff[i], QString("Edit%1").arg(coeff[i]));
  }
  name(fGroups[1], "GroupBox3");
  name(fGroups[3], "GroupBox5");
}

// Fills row 0 with the headings, rows 1 to 3 with the ALSN carriers and row 4 with the cancel
// button, then adds the separate 175 Hz group.
void TDlgCalibration::MakeALSPage(QWidget* page, QVBoxLayout* box) {
  QGridLayout* grid = CorrectionGroup(0, page);
  QGroupBox* alsn = fGroups[0];
  for (int i = 0; i < 3; ++i) {
    // The carrier's button makes it the working one.
    fCarrier[i] = new QPushButton(QString("%1 Гц").arg(kALSNHz[i]), alsn);
    // The values in the fields belong to the carrier used so far, so they are cleared when it
    // changes; Refresh then enables only the new carrier's row.
    connect(fCarrier[i], &QPushButton::clicked, this, [this, i] {
      fSets.SelectHz = static_cast<std::uint8_t>(kALSNHz[i]);
      if (OnCarrierChanged) OnCarrierChanged();
      for (QLineEdit* e : fALSNMeasured) e->clear();
      for (QLineEdit* e : fALSNTrue) e->clear();
      Refresh();
    });
    grid->addWidget(fCarrier[i], i + 1, 0);
    fALSNMeasured[i] = ReadOnly(alsn);
    fALSNTrue[i] = TypedField(alsn);
    // CorrectALSN is given no carrier. That works because Refresh enables only the row of the
    // working carrier.
    fALSNSet[i] = CorrectionRow(grid, i + 1, fALSNMeasured[i], fALSNTrue[i], [this, i] {
      CorrectTyped(fALSNTrue[i], [this](double t) { return fModel.CorrectALSN(t); });
    });
  }
  AddGroupCancel(0, grid, 4, 3, [this] { fModel.CancelALSN(); });
  box->addWidget(alsn);
  auto* en = new QGroupBox(page);
  // Made by hand and not by CorrectionGroup, as it has no heading row and its fields sit in row 0.
  // fENGroup is the same box, kept so that Refresh can hide it.
  fGroups[1] = en;
  fENGroup = en;
  auto* eg = new QGridLayout(en);
  fENMeasured = ReadOnly(en);
  fENTrue = TypedField(en);
  eg->addWidget(new QLabel("175 Гц", en), 0, 0);
  fENSet = CorrectionRow(eg, 0, fENMeasured, fENTrue, [this] {
    CorrectTyped(fENTrue, [this](double t) { return fModel.CorrectALSEN(t); });
  });
  AddGroupCancel(1, eg, 1, 3, [this] { fModel.CancelALSEN(); });
  box->addWidget(en);
}

// Returns a page without a parent; the tab widget takes ownership when it is added.
QWidget* TDlgCalibration::MakeTRCPage() {
  auto* whole = new QWidget;
  QGridLayout* grid = CorrectionGroup(2, whole);
  QGroupBox* page = fGroups[2];
  Marginless<QVBoxLayout>(whole)->addWidget(page);
  for (int i = 0; i < 8; ++i) {
    grid->addWidget(new QLabel(QString(kTRCHz[i]) + " Гц", page), i + 1, 0);
    fTRCMeasured[i] = ReadOnly(page);
    fTRCTrue[i] = TypedField(page);
    // Typing one true value clears the others.
    connect(fTRCTrue[i], &QLineEdit::textEdited, this, [this, i] {
      // textEdited is sent for the user's typing and not for clear(), so clearing the other fields
      // does not run their handlers and wipe this one.
      for (int j = 0; j < 8; ++j)
        if (j != i) fTRCTrue[j]->clear();
    });
    fTRCSet[i] = CorrectionRow(grid, i + 1, fTRCMeasured[i], fTRCTrue[i], [this, i] {
      CorrectTyped(fTRCTrue[i], [this, i](double t) { return fModel.CorrectTRC(i, t); });
    });
  }
  AddGroupCancel(2, grid, 9, 3, [this] { fModel.CancelTRC(); });
  // The empty last row takes the spare height, so the rows above stay together.
  grid->setRowStretch(10, 1);
  return whole;
}

void TDlgCalibration::MakeSAUTPage(QWidget* page, QVBoxLayout* box) {
  QGridLayout* grid = CorrectionGroup(3, page);
  QGroupBox* manual = fGroups[3];
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QLabel(QString::fromStdString(SAUTCarrierText(i)), manual), i + 1, 0);
    // Both values are typed on this page: no SetMeasured method fills the SAUT fields.
    fSAUTMeasured[i] = TypedField(manual);
    fSAUTTrue[i] = TypedField(manual);
    fSAUTSet[i] = CorrectionRow(grid, i + 1, fSAUTMeasured[i], fSAUTTrue[i], [this, i] {
      // The pair is used only when both texts are numbers; otherwise nothing is corrected and the
      // texts stay for editing.
      const std::optional<double> m = Typed(fSAUTMeasured[i]);
      const std::optional<double> t = Typed(fSAUTTrue[i]);
      if (m && t) fModel.CorrectSAUT(i, *m, *t);
    });
  }
  AddGroupCancel(3, grid, 6, 3, [this] { fModel.CancelSAUT(); });
  box->addWidget(manual);
  // The group opens with its check box, unchecked at first.
  auto* automatic =
      new QGroupBox(" Корректировать коэффициенты тока САУТ по данным коэффициентов тока АЛСН", page);
  // While the box is unchecked, Qt disables everything inside it.
  automatic->setCheckable(true);
  automatic->setChecked(false);
  fSAUTAuto = automatic;
  connect(automatic, &QGroupBox::toggled, this, [this] { Refresh(); });
  auto* ag = new QGridLayout(automatic);
  // The ALSN carrier whose coefficient the SAUT ones are derived from.
  auto* carrier = new QGroupBox(" Частота АЛСН ", automatic);
  carrier->setObjectName("RadioGroup1");
  auto* freq = new QHBoxLayout(carrier);
  fSAUTFrequency = new QButtonGroup(this);
  for (int f = 0; f < 3; ++f) {
    auto* r = new QRadioButton(QString(" %1 Гц").arg(kALSNHz[f]), carrier);
    // The button's id is the frequency itself, so checkedId() gives 25, 50 or 75, or -1 when none
    // is chosen.
    fSAUTFrequency->addButton(r, kALSNHz[f]);
    freq->addWidget(r);
  }
  connect(fSAUTFrequency, &QButtonGroup::idClicked, this, [this] { Refresh(); });
  ag->addWidget(carrier, 0, 0, 1, 3);
  for (int i = 0; i < 5; ++i) {
    ag->addWidget(new QLabel(QString::fromStdString(SAUTCarrierText(i)), automatic), i + 1, 0);
    fSAUTCoeff[i] = ReadOnly(automatic);
    fSAUTCalc[i] =
        ActionButton("Вычислить", automatic, [this, i] { fModel.SAUTByALSN(i, fSAUTFrequency->checkedId()); });
    ag->addWidget(fSAUTCoeff[i], i + 1, 1);
    ag->addWidget(fSAUTCalc[i], i + 1, 2);
  }
  auto* all = ActionButton("Вычислить на всех частотах САУТ", automatic,
                           [this] { fModel.SAUTByALSNAll(fSAUTFrequency->checkedId()); });
  ag->addWidget(all, 6, 0, 1, 3);
  // Calls the same CancelSAUT as the manual group's button: the two groups change one set of
  // coefficients.
  AddGroupCancel(4, ag, 7, 2, [this] { fModel.CancelSAUT(); });
  box->addWidget(automatic);
}

void TDlgCalibration::MakeRunPage(QWidget* page, QVBoxLayout* box) {
  auto* buttons = new QHBoxLayout;
  fStart = new QToolButton(page);
  fStart->setText("    Начать");
  // Checkable so that ShowRun can show the run's state as a pressed button. A click toggles the
  // button by itself, and ShowRun then sets it to what the run model says.
  fStart->setCheckable(true);
  fStop = new QToolButton(page);
  fStop->setText("Закончить");
  fStop->setCheckable(true);
  connect(fStart, &QToolButton::clicked, this, [this] {
    // Has to come before ShowRun, which writes the model's texts back into the fields and would
    // otherwise replace what was just typed. The two handlers below do the same.
    PushTyped();
    fRun.Start();
    ShowRun();
  });
  connect(fStop, &QToolButton::clicked, this, [this] {
    PushTyped();
    fRun.Stop();
    ShowRun();
  });
  buttons->addWidget(fStart);
  buttons->addWidget(fStop);
  buttons->addStretch();
  box->addLayout(buttons);
  auto* grid = new QGridLayout;
  const char* const captions[3] = {"Начальная ордината, км :", "Конечная ордината, км :",
                                   "Измеренное расстояние, км :"};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(captions[i], page), i, 0);
    // Filled by ShowRun in the order of the captions: start, stop, distance.
    fRunField[i] = ReadOnly(page);
    grid->addWidget(fRunField[i], i, 1);
  }
  box->addLayout(grid);
  fRunTabs = new QTabWidget(page);
  auto* dist = new QWidget;
  auto* dl = new QGridLayout(dist);
  dl->addWidget(new QLabel("Введите истинное расстояние, км :", dist), 0, 0);
  fTrueDistance = TypedField(dist);
  dl->addWidget(fTrueDistance, 0, 1);
  fRunTabs->addTab(dist, "Расстояние");
  auto* ords = new QWidget;
  auto* ol = new QGridLayout(ords);
  ol->addWidget(new QLabel("Введите начальную ординату, км:", ords), 0, 0);
  // Ordinates can be negative, so these two fields take a sign; the distance above does not.
  fTrueStart = TypedField(ords, true);
  ol->addWidget(fTrueStart, 0, 1);
  ol->addWidget(new QLabel("Введите конечную ординату, км :", ords), 1, 0);
  fTrueStop = TypedField(ords, true);
  ol->addWidget(fTrueStop, 1, 1);
  fRunTabs->addTab(ords, "Ординаты");
  box->addWidget(fRunTabs);
  auto* calc = new QHBoxLayout;
  fCalc = new QPushButton("Вычислить", page);
  connect(fCalc, &QPushButton::clicked, this, [this] {
    PushTyped();
    // Index 1 is the ordinates tab, so the open tab decides what is calculated from; the order of
    // the addTab calls above must stay.
    fRun.Calculate(fRunTabs->currentIndex() == 1);
    ShowRun();
  });
  auto* cancel = new QPushButton("Отмена", page);
  // The typed texts are not pushed here, since the reset is to discard them: ShowRun puts the
  // model's texts in their place.
  connect(cancel, &QPushButton::clicked, this, [this] {
    fRun.Reset();
    ShowRun();
  });
  calc->addWidget(fCalc);
  calc->addWidget(cancel);
  calc->addStretch();
  box->addLayout(calc);
}

// The opposite direction of ShowRun: copies the three typed texts to the run model unparsed.
void TDlgCalibration::PushTyped() {
  fRun.TrueDistanceText = fTrueDistance->text().toStdString();
  fRun.TrueStartText = fTrueStart->text().toStdString();
  fRun.TrueStopText = fTrueStop->text().toStdString();
}

QWidget* TDlgCalibration::MakeSummaryPage() {
  auto* page = new QWidget;
  auto* box = new QVBoxLayout(page);
  auto* current = new QHBoxLayout;
  current->addWidget(new QLabel("Текущий файл:", page));
  fCurrentFile = ReadOnly(page);
  current->addWidget(fCurrentFile, 1);
  box->addLayout(current);
  auto* choose = new QHBoxLayout;
  fFileList = new QComboBox(page);
  // The signal also comes when code changes the list, so fListGuard keeps ShowSummary's refilling
  // from choosing files.
  connect(fFileList, &QComboBox::currentIndexChanged, this, [this] {
    if (!fListGuard) ShowChosenFile();
  });
  fApply = new QPushButton("Применить", page);
  connect(fApply, &QPushButton::clicked, this, [this] {
    // The page can exist before SetCalibrationFiles has supplied both objects.
    if (!fCalibr || !fFilesModes) return;
    if (ApplyCalibrFile(*fCalibr, *fFilesModes, fModel.Prompts(), fFileList->currentText().toStdString(),
                        SetNewCalibrate))
      ShowSummary();
  });
  choose->addWidget(fFileList, 1);
  choose->addWidget(fApply);
  box->addLayout(choose);
  fGrid = new QTableWidget(page);
  // The six columns match the widths and the cell loop in ShowChosenFile.
  fGrid->setColumnCount(6);
  fGrid->horizontalHeader()->hide();
  fGrid->verticalHeader()->hide();
  fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  box->addWidget(fGrid, 1);
  return page;
}

// The callbacks capture this dialog, so they must not outlive it. The calibration object, when one
// is set, must still exist at this point.
TDlgCalibration::~TDlgCalibration() {
  if (!fCalibr) return;
  fCalibr->OnRefreshList = nullptr;
  fCalibr->OnChangeTempFile = nullptr;
}

// Without both objects ShowSummary hides the page, so null pointers are allowed.
void TDlgCalibration::SetCalibrationFiles(TORBCalibr* Calibr, TModes* Modes) {
  fCalibr = Calibr;
  fFilesModes = Modes;
  if (!fCalibr) return;
  // While the dialog is open the page follows the files: a correction
  // writes the temporary file, which becomes the current one.
  auto follow = [this] {
    // A callback that arrives while the page is being refilled is dropped, so that a file selected
    // by ShowChosenFile cannot lead back in here. A hidden dialog need not follow, since
    // ActivateModel fills the page anew.
    if (!isVisible() || fFollowing) return;
    fFollowing = true;
    try {
      ShowSummary();
    } catch (const std::exception& e) {
      // A file of the list that cannot be read: said, the dialog goes on.
      fModel.Prompts().ShowError(windowTitle().toStdString(), e.what());
    }
    fFollowing = false;
  };
  fCalibr->OnRefreshList = follow;
  fCalibr->OnChangeTempFile = follow;
}

// Rebuilds the file list, makes the current file the chosen one and then draws it once.
void TDlgCalibration::ShowSummary() {
  const bool shown = fCalibr && fFilesModes;
  fPages->setTabVisible(fPages->indexOf(fSummaryPage), shown && fModes.TypeWagon != kKindTOLM);
  if (!shown) return;
  // Clearing and filling the list changes its index several times; with the guard up, none of
  // these changes selects a file.
  fListGuard = true;
  fFileList->clear();
  for (const std::string& f : fCalibr->CalibrList()) fFileList->addItem(QString::fromStdString(f));
  fFilesModes->CalibrFileName = fCalibr->CurrentFilename();
  fCurrentFile->setText(QString::fromStdString(fFilesModes->CalibrFileName));
  // When the current file is not in the list, findText gives -1 and nothing is chosen;
  // ShowChosenFile then keeps the selected file and disables the apply button.
  fFileList->setCurrentIndex(fFileList->findText(QString::fromStdString(fFilesModes->CalibrFileName)));
  fListGuard = false;
  ShowChosenFile();
}

void TDlgCalibration::ShowChosenFile() {
  if (!fCalibr || !fFilesModes) return;
  const std::string chosen = fFileList->currentText().toStdString();
  // Selects the file in order to show it. CalibrFileName in the modes is left alone, which is how
  // the last line can compare the chosen file with the one in use.
  if (!chosen.empty() && chosen != fCalibr->CurrentFilename()) fCalibr->SelectFile(chosen);
  const auto grid = CalibrSummary(*fCalibr, fModes.TypeWagon);
  const int kind1 = fModes.TypeWagon == kKindSSPS;
  fGrid->setRowCount(static_cast<int>(grid.size()));
  // Each column at least as wide as its longest text (dates, sources).
  int widths[6] = {56, 56, 56, 118, 118, kind1 ? 86 : 102};
  const QFontMetrics metrics(fGrid->font());
  for (int r = 0; r < static_cast<int>(grid.size()); ++r) {
    fGrid->setRowHeight(r, kind1 ? 18 : 23);
    for (int c = 0; c < 6; ++c) {
      const QString text = QString::fromStdString(grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
      // Ten pixels are kept as a margin: a text 120 wide in a column of 118 widens it to 130.
      widths[c] = std::max(widths[c], metrics.horizontalAdvance(text) + 10);
      // The table owns its items and deletes the one that was in the cell before.
      fGrid->setItem(r, c, new QTableWidgetItem(text));
    }
  }
  for (int c = 0; c < 6; ++c) fGrid->setColumnWidth(c, widths[c]);
  fApply->setEnabled(!chosen.empty() && CalibrApplyEnabled(chosen, fFilesModes->CalibrFileName));
}

// Spaces around the number are ignored and the decimal sign is a comma: " 12,5 " gives 12.5. Text
// that is not a number gives no value.
std::optional<double> TDlgCalibration::Typed(QLineEdit* Field) {
  double v = 0;
  if (!TryStrToFloat(Field->text().trimmed().toStdString(), v, CommaFormat())) return std::nullopt;
  return v;
}

void TDlgCalibration::SetMeasuredALSN(double Current) {
  fModel.CalibrCurrentALSN = static_cast<float>(Current);
  // 50 Hz gives row 1. A SelectHz outside the three carriers, such as 0 (row -1), fills no field,
  // though the model has the value already.
  const int i = fSets.SelectHz / 25 - 1;
  if (i >= 0 && i < 3) fALSNMeasured[i]->setText(Num(" %5.2F", Current));
}

void TDlgCalibration::SetMeasuredALSEN(double Current) {
  // CorrectTyped later passes only the true value, so the measured one has to be left in the model
  // here.
  fModel.CalibrCurrentALS_EN = static_cast<float>(Current);
  fENMeasured->setText(Num("   %5.2F", Current));
}

// Prepares the dialog for a new opening: the model first, then empty fields, then the pages for
// the terminal kind, and last the summary and the state of the controls.
void TDlgCalibration::ActivateModel() {
  fModel.Activate();
  for (QLineEdit* e : fALSNMeasured) e->clear();
  for (QLineEdit* e : fALSNTrue) e->clear();
  fENMeasured->clear();
  fENTrue->clear();
  for (int i = 0; i < 8; ++i) {
    fTRCMeasured[i]->clear();
    fTRCTrue[i]->clear();
  }
  for (int i = 0; i < 5; ++i) {
    fSAUTMeasured[i]->clear();
    fSAUTTrue[i]->clear();
  }
  // button() gives null when SelectHz is none of the three frequencies; the earlier choice then
  // stays.
  if (QAbstractButton* b = fSAUTFrequency->button(fSets.SelectHz)) b->setChecked(true);
  // The magnetisation terminal calibrates its path-code step only.
  const bool tolm = fModes.TypeWagon == kKindTOLM;
  fMeasuredCaption->setText(tolm ? " Измеренные ТОЛМ параметры:" : " Измеренные ОРБ-АЛС параметры:");
  // Indexes 0 to 2 are the ALSN, TRC and SAUT pages; the run page stays visible for every kind.
  for (int p = 0; p < 3; ++p) fPages->setTabVisible(p, !tolm);
  fPages->setCurrentWidget(tolm ? fRunPage : fPages->widget(0));
  ShowSummary();
  Refresh();
}

// Both models are put back before OnCancel is called, so its handler sees the restored state.
void TDlgCalibration::CancelModel() {
  fModel.Cancel();
  fRun.Reset();
  if (OnCancel) OnCancel();
}

// Makes a button whose action is always followed by Refresh, so the actions themselves need not
// update the widgets.
QPushButton* TDlgCalibration::ActionButton(const QString& Text, QWidget* Parent, std::function<void()> Do) {
  auto* b = new QPushButton(Text, Parent);
  connect(b, &QPushButton::clicked, this, [this, Do = std::move(Do)] {
    Do();
    Refresh();
  });
  return b;
}

void TDlgCalibration::AddGroupCancel(int Group, QGridLayout* Grid, int Row, int Column, std::function<void()> Cancel) {
  // The layout must already be installed on its group box, because the button takes its parent
  // from there.
  fGroupCancel[Group] = ActionButton("Отмена", Grid->parentWidget(), std::move(Cancel));
  Grid->addWidget(fGroupCancel[Group], Row, Column);
}

// Column 0 is left for the carrier's name and column 3 for the button. The title stays empty until
// Refresh writes it, as it names the working channel.
QGridLayout* TDlgCalibration::CorrectionGroup(int Group, QWidget* Parent) {
  auto* group = fGroups[Group] = new QGroupBox(Parent);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Измерено, А", group), 0, 1);
  grid->addWidget(new QLabel("Истинное значение, А", group), 0, 2);
  return grid;
}

// The button takes its parent from Measured, so that field must have been created inside the right
// group.
QPushButton* TDlgCalibration::CorrectionRow(QGridLayout* Grid, int Row, QLineEdit* Measured, QLineEdit* True,
                                            std::function<void()> Set) {
  QPushButton* set = ActionButton("Установить", Measured->parentWidget(), std::move(Set));
  Grid->addWidget(Measured, Row, 1);
  Grid->addWidget(True, Row, 2);
  Grid->addWidget(set, Row, 3);
  return set;
}

// The typed value stays only when it is a number and Correct accepts it; otherwise the field is
// emptied.
void TDlgCalibration::CorrectTyped(QLineEdit* True, const std::function<bool(double)>& Correct) {
  const std::optional<double> t = Typed(True);
  if (!t || !Correct(*t)) True->clear();
}

// Brings the widgets in line with fSets, fModes and the models. It can be called at any time after
// the constructor has made the pages.
void TDlgCalibration::Refresh() {
  // A channel number out of range is shown as the first channel; fSets itself is not changed.
  const int ch = fSets.Work_Ch < kCoils ? fSets.Work_Ch : 0;
  fChannel[ch]->setChecked(true);
  // The groups name the working channel.
  const QString c = ch == 0 ? "ПК 1 " : "ПК 2 ";
  fGroups[0]->setTitle(" Корректировка коэффициентов тока АЛСН на выбранных частотах по каналу " + c);
  fGroups[1]->setTitle(" Корректировка коэффициентов тока АЛС-ЕН по каналу " + c);
  fGroups[2]->setTitle(" Корректировка коэффициентов тока ТРЦ по каналу " + c);
  fGroups[3]->setTitle(" Корректировка коэффициентов тока САУТ по каналу " + c);
  // The kinds above 1 measure on the first channel only.
  for (QRadioButton* r : fChannel) r->setEnabled(fModes.TypeWagon < 2);
  // 75 Hz gives row 2. A SelectHz below 25 gives -1, which matches no row, so all three are
  // disabled.
  const int working = fSets.SelectHz / 25 - 1;
  for (int i = 0; i < 3; ++i) {
    fALSNTrue[i]->setEnabled(i == working);
    fALSNSet[i]->setEnabled(i == working);
  }
  fENGroup->setVisible(fModes.ALS_EN);
  fENTrue->setEnabled(fModel.ALSENEnabled());
  fENSet->setEnabled(fModel.ALSENEnabled());
  // The SAUT coefficient fields show the working channel's coefficients
  // now in use; "Вычислить" offers the one derived from the chosen carrier.
  const int f = fSAUTFrequency->checkedId();
  for (int i = 0; i < 5; ++i) {
    fSAUTCoeff[i]->setText(Num("  %5.2F", fSets.Koef_SAUT[ch][i]));
    // Needs the group checked and a value that can be derived for this SAUT carrier from the
    // chosen ALSN one. That is why both the check box and the frequency buttons call Refresh.
    fSAUTCalc[i]->setEnabled(fSAUTAuto->isChecked() && SAUTFromALSN(fSets, i, f).has_value());
  }
  ShowRun();
}

// Shows the run model's state: which buttons are pressed and enabled, the measured texts and the
// page's caption.
void TDlgCalibration::ShowRun() {
  fStart->setChecked(fRun.Run().Started);
  fStart->setEnabled(fRun.StartEnabled());
  fStop->setChecked(fRun.Run().Stopped);
  fStop->setEnabled(fRun.StopEnabled());
  fCalc->setEnabled(fRun.CalculateEnabled());
  fRunField[0]->setText(QString::fromStdString(fRun.MeasuredStart));
  fRunField[1]->setText(QString::fromStdString(fRun.MeasuredStop));
  fRunField[2]->setText(QString::fromStdString(fRun.MeasuredDistanceText));
  // Written only when it differs, because setText moves the cursor to the end even if the text is
  // the same.
  if (fTrueDistance->text().toStdString() != fRun.TrueDistanceText)
    fTrueDistance->setText(QString::fromStdString(fRun.TrueDistanceText));
  if (fTrueStart->text().toStdString() != fRun.TrueStartText)
    fTrueStart->setText(QString::fromStdString(fRun.TrueStartText));
  if (fTrueStop->text().toStdString() != fRun.TrueStopText)
    fTrueStop->setText(QString::fromStdString(fRun.TrueStopText));
  fPages->setTabText(fPages->indexOf(fRunPage), QString::fromStdString(fRun.PageCaption()));
}

}  // namespace orb
