/*
 * Builds a tabbed options dialog over TOptionsModel and keeps the two in step. The constructor
 * makes the pages through small factory methods, which store the controls in arrays indexed by the
 * model's enums and connect them to the model's setters. Data returns by one path: Refresh copies
 * the texts, states, visibility and enabling from the model into the controls. While it runs,
 * fRefreshing stops the controls' change signals from being taken for user input. The pages must
 * be built before the first Refresh, which uses many controls without a null check.
 */
#include "terminal/app/dlg_options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QAbstractItemView>

#include "media/wav_sound.h"
#include "terminal/core/terminal_helpers.h"
#include "widgets/key_filters.h"
#include "widgets/qt_text.h"

namespace orb {

namespace {
using FF = TOptionsField;
using FC = TOptionsFieldCancel;
// The enum values serve as array indexes, button ids and bases for index arithmetic, so their
// numbering matters to the code below.
int I(FF f) { return static_cast<int>(f); }
int I(FC c) { return static_cast<int>(c); }
int I(TOptionsCheck c) { return static_cast<int>(c); }
int I(TOptionsChoice c) { return static_cast<int>(c); }
int I(TOptionsBar b) { return static_cast<int>(b); }
int I(TOptionsLabel l) { return static_cast<int>(l); }
}  // namespace

TDlgOptions::TDlgOptions(TOptionsModel& Model, QWidget* parent)
    : TModelDialog(parent), fModel(Model) {
  setWindowTitle(kOptionsCaption);
  auto* box = new QVBoxLayout(this);
  fPages = new QTabWidget(this);
  // Pages in the order of TOptionsPage.
  fPages->addTab(BoxPage(this, &TDlgOptions::MainPage), OptionsPageCaption(TOptionsPage::Main));
  fPages->addTab(BoxPage(this, &TDlgOptions::ALSNPage), OptionsPageCaption(TOptionsPage::ALSN));
  fPages->addTab(BoxPage(this, &TDlgOptions::ALSENPage), OptionsPageCaption(TOptionsPage::ALSEN));
  // A blank page keeps its place in the row: Refresh and SetActivePage address tabs by number, so
  // leaving one out would shift all the later ones.
  fPages->addTab(new QWidget, OptionsPageCaption(TOptionsPage::TRC));
  fPages->addTab(BoxPage(this, &TDlgOptions::SAUTPage), OptionsPageCaption(TOptionsPage::SAUT));
  fPages->addTab(BoxPage(this, &TDlgOptions::JointsPage), OptionsPageCaption(TOptionsPage::Joints));
  fPages->addTab(new QWidget, OptionsPageCaption(TOptionsPage::Sleeper));
  fPages->addTab(new QWidget, OptionsPageCaption(TOptionsPage::VSK));
  // This page and the sound page lay themselves out on a grid, so they create their own widget
  // instead of filling the vertical box of BoxPage.
  fPages->addTab(MagnetPage(), OptionsPageCaption(TOptionsPage::Magnet));
  fPages->addTab(BoxPage(this, &TDlgOptions::BasePage), OptionsPageCaption(TOptionsPage::Base));
  fPages->addTab(SoundPage(), OptionsPageCaption(TOptionsPage::Sound));
  // Connected after the tabs are added, because the first addTab already changes the current
  // index. The guard is needed since hiding a tab in Refresh can also move the current one.
  connect(fPages, &QTabWidget::currentChanged, this, [this](int i) {
    if (!fRefreshing) fModel.SetActivePage(i);
  });
  box->addWidget(fPages, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  fEnter = new QPushButton("  Ввод", this);
  fEnter->setDefault(true);
  // When Enter returns false the dialog stays open and shows the model's state again.
  connect(fEnter, &QPushButton::clicked, this, [this] {
    if (fModel.Enter()) accept();
    else Refresh();
  });
  fCancel = new QPushButton("Отмена", this);
  connect(fCancel, &QPushButton::clicked, this, &TDlgOptions::reject);
  buttons->addWidget(fEnter);
  buttons->addWidget(fCancel);
  box->addLayout(buttons);

  // The callbacks are set last, when the controls that Refresh and the focus request reach for
  // exist.
  fModel.OnChanged = [this] { Refresh(); };
  fModel.OnFocus = [this](TOptionsField f) {
    if (QLineEdit* e = fField[static_cast<std::size_t>(I(f))]) e->setFocus();
  };
  resize(704, 647);
}

// --- Building blocks.

QLineEdit* TDlgOptions::MakeField(TOptionsField f, QWidget* parent) {
  // The integer filter judges the key alone, so a lambda drops the other arguments; the float
  // filter takes them all.
  auto* e = new QLineEdit(parent);
  if (OptionsFieldIsInteger(f)) InstallKeyFilter(e, [](char32_t k, std::string_view, int) { return FilterIntKey(k); });
  else InstallKeyFilter(e, FilterFloatKey);
  // textEdited comes only from the user's typing, not from setText, so this handler needs no
  // fRefreshing guard.
  connect(e, &QLineEdit::textEdited, this, [this, f](const QString& t) { fModel.SetText(f, t.toStdString()); });
  // An altitude is applied when editing finishes, on Return or loss of focus. Typing 150 sends 1,
  // 15 and 150 to SetText, but the intermediate values do not reach ApplyAltitude.
  if (f == FF::AltitudeRight || f == FF::AltitudeLeft) {
    connect(e, &QLineEdit::editingFinished, this, [this, f] { fModel.ApplyAltitude(f == FF::AltitudeRight); });
  }
  fField[static_cast<std::size_t>(I(f))] = e;
  return e;
}

// Puts the caption, the field and an optional cancel button into columns 0 to 2. The grid must
// already belong to a widget, because the controls take their parent from it. A negative cancel
// means no button; otherwise it is the number of a TOptionsFieldCancel value.
void TDlgOptions::Row(QGridLayout* grid, int row, const QString& caption, TOptionsField f, int cancel) {
  QWidget* parent = grid->parentWidget();
  auto* label = new QLabel(caption, parent);
  label->setWordWrap(true);
  grid->addWidget(label, row, 0);
  grid->addWidget(MakeField(f, parent), row, 1);
  if (cancel >= 0) {
    auto* b = new QPushButton("Отмена", parent);
    connect(b, &QPushButton::clicked, this, [this, cancel] { fModel.CancelField(static_cast<FC>(cancel)); });
    fFieldCancel[static_cast<std::size_t>(cancel)] = b;
    grid->addWidget(b, row, 2);
  }
}

// Stacks the rows in list order from grid row 0 and returns their host widget, which the caller
// adds to its page.
QWidget* TDlgOptions::Rows(QWidget* parent, std::initializer_list<TFieldRow> rows) {
  auto* host = new QWidget(parent);
  auto* grid = new QGridLayout(host);
  int row = 0;
  for (const TFieldRow& r : rows) Row(grid, row++, r.Caption, r.Field, r.Cancel);
  return host;
}

// A button's id is its position in OptionsChoiceItems, the same number that SetChoice receives and
// that Refresh looks up. The button group is kept for the checked state, the box for showing and
// enabling the whole choice.
QWidget* TDlgOptions::Radio(TOptionsChoice c, const QString& title, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* l = new QVBoxLayout(group);
  auto* buttons = new QButtonGroup(group);
  const auto& items = OptionsChoiceItems(c);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* r = new QRadioButton(Q(items[i]), group);
    buttons->addButton(r, static_cast<int>(i));
    l->addWidget(r);
  }
  connect(buttons, &QButtonGroup::idClicked, this, [this, c](int id) {
    if (!fRefreshing) fModel.SetChoice(c, id);
  });
  fRadio[static_cast<std::size_t>(I(c))] = buttons;
  fRadioBox[static_cast<std::size_t>(I(c))] = group;
  return group;
}

QComboBox* TDlgOptions::Combo(TOptionsChoice c, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  // Items go in before the signal is connected: the first addItem moves the index from -1 to 0,
  // which would otherwise reach the model as the user's choice of item 0.
  for (const std::string& s : OptionsChoiceItems(c)) combo->addItem(Q(s));
  connect(combo, &QComboBox::currentIndexChanged, this, [this, c](int i) {
    if (!fRefreshing) fModel.SetChoice(c, i);
  });
  fCombo[static_cast<std::size_t>(I(c))] = combo;
  return combo;
}

QCheckBox* TDlgOptions::MakeCheck(TOptionsCheck c, const QString& text, QWidget* parent) {
  auto* b = new QCheckBox(text, parent);
  // toggled also fires on setChecked, so without the guard Refresh would write its own values back
  // into the model.
  connect(b, &QCheckBox::toggled, this, [this, c](bool v) {
    if (!fRefreshing) fModel.SetCheck(c, v);
  });
  fCheck[static_cast<std::size_t>(I(c))] = b;
  return b;
}

QSlider* TDlgOptions::MakeBar(TOptionsBar b, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  const TOptionsBarRange r = OptionsBarRange(b);
  // The range is set before connecting, as it can clamp the initial 0 and emit valueChanged. It
  // must also precede Refresh, because setValue clamps to the range in force: with the default 0
  // to 99, a value of 150 would become 99.
  s->setRange(r.Min, r.Max);
  connect(s, &QSlider::valueChanged, this, [this, b](int v) {
    if (!fRefreshing) fModel.SetBar(b, v);
  });
  fBar[static_cast<std::size_t>(I(b))] = s;
  return s;
}

// The label starts empty; its text comes from the model in Refresh.
QLabel* TDlgOptions::MakeLabel(TOptionsLabel l, QWidget* parent) {
  auto* label = new QLabel(parent);
  fLabel[static_cast<std::size_t>(I(l))] = label;
  return label;
}

// A free-standing row whose slider takes the spare width. The grid overload below puts the same
// three controls into columns, so that neighbouring rows line up.
QHBoxLayout* TDlgOptions::BarRow(const QString& caption, TOptionsBar b, TOptionsLabel l, QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(caption, parent));
  row->addWidget(MakeBar(b, parent), 1);
  row->addWidget(MakeLabel(l, parent));
  return row;
}

void TDlgOptions::BarRow(QGridLayout* grid, int row, const QString& caption, TOptionsBar b, TOptionsLabel l) {
  QWidget* parent = grid->parentWidget();
  grid->addWidget(new QLabel(caption, parent), row, 0);
  grid->addWidget(MakeBar(b, parent), row, 1);
  grid->addWidget(MakeLabel(l, parent), row, 2);
}

// --- Pages.

void TDlgOptions::MainPage(QWidget* page, QVBoxLayout* box) {
  auto* dir = new QHBoxLayout;
  dir->addWidget(new QLabel("Каталог поездок:", page));
  dir->addWidget(MakeLabel(TOptionsLabel::DataDirectory, page), 1);
  auto* browse = new QPushButton("...", page);
  connect(browse, &QPushButton::clicked, this, [this] { fModel.BrowseDataDirectory(); });
  dir->addWidget(browse);
  box->addLayout(dir);

  // Refresh shows one of these two tabs at a time and addresses them by number: 0 is the wheel
  // diameter, 1 the step. Their order is therefore fixed.
  fWheelPages = new QTabWidget(page);
  // Created without a parent; addTab gives the page to the tab widget.
  auto* wheel = new QWidget;
  auto* wg = new QGridLayout(wheel);
  Row(wg, 0, "Диаметр колеса, м:", FF::Wheel, I(FC::Wheel));
  auto* step = new QWidget;
  auto* sg = new QGridLayout(step);
  Row(sg, 0, "Шаг кодовых посылок пути, мм:", FF::Step, I(FC::Step));
  fWheelPages->addTab(wheel, "Установка диаметра колеса");
  fWheelPages->addTab(step, "Кодовые посылки пути");
  box->addWidget(fWheelPages);

  auto* grid = new QGridLayout;
  auto* gridHost = new QWidget(page);
  // The grid gets its host before Row is called, since Row takes the parent of its controls from
  // the grid.
  gridHost->setLayout(grid);
  Row(grid, 0, "Максимальный размер файла записи, МБайт:", FF::FileSize, I(FC::FileSize));
  box->addWidget(gridHost);

  auto* base = new QGroupBox(" Колёсная база ССПС ", page);
  auto* bg = new QGridLayout(base);
  Row(bg, 0, "Колёсная база, в метрах:", FF::VagonBase, I(FC::VagonBase));
  fWheelBase = base;
  box->addWidget(base);
  auto* offset = new QGroupBox(page);
  auto* og = new QGridLayout(offset);
  og->addWidget(MakeLabel(TOptionsLabel::OffsetGroup, offset), 0, 0, 1, 3);
  // The caption is empty because the OffsetText label shares its cell, which lets the model change
  // the wording. The group's heading is likewise a label in row 0 instead of a fixed title.
  Row(og, 1, "", FF::Offset, I(FC::Offset));
  og->addWidget(MakeLabel(TOptionsLabel::OffsetText, offset), 1, 0);
  fOffset = offset;
  box->addWidget(offset);

  auto* choices = new QHBoxLayout;
  choices->addWidget(Radio(TOptionsChoice::TypeOrdinate, " Представление ординаты ", page));
  choices->addWidget(Radio(TOptionsChoice::SelectRouteDef, " Маршрут при запуске ", page));
  choices->addWidget(Radio(TOptionsChoice::Antenna, " Тип антенны ", page));
  box->addLayout(choices);
  box->addWidget(MakeCheck(TOptionsCheck::Balloons, "Показывать всплывающие сообщения", page));
  box->addWidget(MakeCheck(TOptionsCheck::BalloonsError, "Показывать всплывающие сообщения об ошибках", page));

  // The field and the slider of each side are bound to the model separately. Refresh disables
  // these four controls but not the check box, so the user can switch the altitude on again.
  auto* alt = new QGroupBox(" Высота антенны над рельсами, мм ", page);
  auto* ag = new QGridLayout(alt);
  ag->addWidget(MakeCheck(TOptionsCheck::Altitude, "Учитывать высоту антенны", alt), 0, 0, 1, 3);
  ag->addWidget(new QLabel("Правая:", alt), 1, 0);
  ag->addWidget(MakeField(FF::AltitudeRight, alt), 1, 1);
  ag->addWidget(MakeBar(TOptionsBar::AltitudeRight, alt), 1, 2);
  ag->addWidget(new QLabel("Левая:", alt), 2, 0);
  ag->addWidget(MakeField(FF::AltitudeLeft, alt), 2, 1);
  ag->addWidget(MakeBar(TOptionsBar::AltitudeLeft, alt), 2, 2);
  fAltitude = alt;
  box->addWidget(alt);
}

void TDlgOptions::ALSNPage(QWidget* page, QVBoxLayout* box) {
  box->addWidget(MakeCheck(TOptionsCheck::TractionFromRoute, "Тип тяги по маршруту", page));
  box->addWidget(Radio(TOptionsChoice::Traction, " Тип тяги ", page));
  fCurrentPages = new QTabWidget(page);
  // The cancel ids are listed by name, while the fields are found by adding the page number to
  // CurrMin0 or CurrMax0: page 2 uses CurrMin0 + 2 together with MinVar. The four enumerators of
  // each run must stay consecutive and in the order of these tables and of the tab captions.
  const FC cancelMin[4] = {FC::MinAuto25, FC::MinAuto50, FC::MinVar, FC::MinConst};
  const FC cancelMax[4] = {FC::MaxAuto25, FC::MaxAuto50, FC::MaxVar, FC::MaxConst};
  for (int i = 0; i < 4; ++i) {
    auto* sub = new QWidget;
    auto* g = new QGridLayout(sub);
    Row(g, 0, "Минимальный ток АЛСН, А:", static_cast<FF>(I(FF::CurrMin0) + i), I(cancelMin[i]));
    Row(g, 1, "Максимальный ток АЛСН, А:", static_cast<FF>(I(FF::CurrMax0) + i), I(cancelMax[i]));
    fCurrentPages->addTab(sub, kCurrentSubPageCaptions[i]);
  }
  // Connected after the four tabs exist, so that adding the first one does not overwrite the
  // model's sub-page.
  connect(fCurrentPages, &QTabWidget::currentChanged, this, [this](int i) {
    if (!fRefreshing) fModel.SetCurrentSubPage(i);
  });
  box->addWidget(fCurrentPages);
  // The two interval limits name one cancel id, FC::Interval, given on the row of the minimum.
  box->addWidget(Rows(page, {{"Минимальный первый интервал, мс:", FF::IntMin, I(FC::Interval)},
                             {"Максимальный первый интервал, мс:", FF::IntMax},
                             {"Пропускаемых комбинаций при смене КПТ:", FF::NumExeptKPT, I(FC::NumExeptKPT)},
                             {"Минимальное отношение сигнал-шум, дБ:", FF::SNR, I(FC::SNR)}}));
  box->addWidget(Radio(TOptionsChoice::Units, " Единицы измерения времени ", page));
  box->addWidget(MakeCheck(TOptionsCheck::Colorized, "Раскрашивать график токов АЛСН", page));
  box->addWidget(MakeCheck(TOptionsCheck::RoundingLimit, "Округлять допуски АЛСН", page));
}

void TDlgOptions::ALSENPage(QWidget* page, QVBoxLayout* box) {
  box->addWidget(Rows(page, {{"Минимальный ток АЛС-ЕН, А:", FF::CurrMinEN, I(FC::CurrentEN)},
                             {"Максимальный ток АЛС-ЕН, А:", FF::CurrMaxEN},
                             {"Шумовой порог АЛС-ЕН, А:", FF::HoldEN, I(FC::HoldEN)},
                             {"Допустимо нераспознанных комбинаций:", FF::NumDecodeEN, I(FC::NumDecodeEN)}}));
  box->addWidget(Radio(TOptionsChoice::TypeALSEN, " Вид декодирования АЛС-ЕН ", page));
  auto* category = Combo(TOptionsChoice::Category, page);
  // The drop-down list gets at least 350 px, whatever the width of the closed box.
  category->view()->setMinimumWidth(350);
  box->addWidget(new QLabel("Категория поезда:", page));
  box->addWidget(category);
  box->addLayout(BarRow("Масштаб графика АЛС-ЕН:", TOptionsBar::RelScale, TOptionsLabel::RelScale, page));
}

void TDlgOptions::SAUTPage(QWidget* page, QVBoxLayout* box) {
  box->addWidget(Radio(TOptionsChoice::HoldSAUT, " Измерительный канал ", page));
  auto* host = new QWidget(page);
  auto* g = new QGridLayout(host);
  const char* const hz[5] = {"13", "19", "23", "27", "31"};
  // Both the field and the cancel id are counted from SAUT13: i = 2 gives the 23 kHz row with
  // SAUT13 + 2 in each enum. The five values must stay consecutive in both enums and follow the
  // order of hz.
  for (int i = 0; i < 5; ++i)
    Row(g, i, QString("Порог САУТ %1 кГц:").arg(hz[i]), static_cast<FF>(I(FF::SAUT13) + i), I(FC::SAUT13) + i);
  box->addWidget(host);
  auto* calc = new QPushButton("Рассчитать автоматически", page);
  // The handler changes no field itself; new thresholds appear when Refresh reads them from the
  // model.
  connect(calc, &QPushButton::clicked, this, [this] { fModel.CalculateHoldSAUT(); });
  box->addWidget(calc);
  box->addLayout(BarRow("Длина слежения САУТ, м:", TOptionsBar::TrackingSAUT, TOptionsLabel::TrackingSAUT, page));
}

void TDlgOptions::JointsPage(QWidget* page, QVBoxLayout* box) {
  auto* gain = new QGroupBox(" Усиление УОИС ", page);
  auto* gg = new QGridLayout(gain);
  BarRow(gg, 0, "Передатчик:", TOptionsBar::BoostPrd, TOptionsLabel::BoostPrd);
  BarRow(gg, 1, "Приёмник:", TOptionsBar::BoostPrm, TOptionsLabel::BoostPrm);
  // The mode is a label without a control of its own, filled from the model like the readings
  // beside the sliders.
  gg->addWidget(new QLabel("Режим:", gain), 2, 0);
  gg->addWidget(MakeLabel(TOptionsLabel::BoostSum, gain), 2, 1);
  // The gain and receiver frequency groups are remembered because Refresh enables each of them as
  // a whole, by separate flags.
  fGain = gain;
  box->addWidget(gain);
  auto* frq = new QGroupBox(" Частота приёмника УОИС ", page);
  auto* fg = new QHBoxLayout(frq);
  fg->addWidget(MakeBar(TOptionsBar::FrqIndex, frq), 1);
  fg->addWidget(MakeLabel(TOptionsLabel::FrqIndex, frq));
  fFrq = frq;
  box->addWidget(frq);
  auto* hold = new QGroupBox(" Слежение за порогом ", page);
  auto* hg = new QGridLayout(hold);
  const std::pair<TOptionsBar, TOptionsLabel> bars[4] = {{TOptionsBar::HoldMin, TOptionsLabel::HoldMin},
                                                         {TOptionsBar::HoldMax, TOptionsLabel::HoldMax},
                                                         {TOptionsBar::HoldKoeff, TOptionsLabel::HoldKoeff},
                                                         {TOptionsBar::HoldInterval, TOptionsLabel::HoldInterval}};
  // Captions and bars are matched by position. The last bar has no fixed caption, so only its
  // model label describes it.
  const char* const captions[4] = {"Минимум:", "Максимум:", "Коэффициент:", ""};
  for (int i = 0; i < 4; ++i) BarRow(hg, i, captions[i], bars[i].first, bars[i].second);
  box->addWidget(hold);
}

QWidget* TDlgOptions::MagnetPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  Row(g, 0, "Пороговое значение намагниченности, мТл:", FF::LevelDMP, I(FC::LevelDMP));
  // The empty row 1 takes the spare height and keeps the field at the top of the page.
  g->setRowStretch(1, 1);
  return page;
}

void TDlgOptions::BasePage(QWidget* page, QVBoxLayout* box) {
  // The five correction sources below the main check box are enabled together by
  // CorrectionBoxesEnabled. The main box is not among them, so it can still be switched on; the
  // partition sign has its own flag.
  auto* corr = new QGroupBox(" Коррекция ординаты ", page);
  auto* cl = new QVBoxLayout(corr);
  cl->addWidget(MakeCheck(TOptionsCheck::EnabledCorrBD, "Корректировать ординату по базе данных", corr));
  cl->addWidget(MakeCheck(TOptionsCheck::CorrSAUT, "по шлейфам САУТ", corr));
  cl->addWidget(MakeCheck(TOptionsCheck::CorrJoint, "по изостыкам", corr));
  cl->addWidget(MakeCheck(TOptionsCheck::CorrTonal, "по ТРЦ", corr));
  cl->addWidget(MakeCheck(TOptionsCheck::CorrKPT, "по смене КПТ", corr));
  cl->addWidget(MakeCheck(TOptionsCheck::CorrALSNFall, "по перепадам тока АЛСН", corr));
  cl->addWidget(MakeCheck(TOptionsCheck::AutoPartition, "Разделять станции", corr));
  cl->addWidget(Radio(TOptionsChoice::PartitionSignal, " Признак раздела ", corr));
  fDBCorrection = corr;
  box->addWidget(corr);
  box->addWidget(MakeCheck(TOptionsCheck::AutoSetFalsn, "Устанавливать частоту АЛСН по базе данных", page));
  box->addWidget(MakeCheck(TOptionsCheck::ShowPOrdin, "Показывать ординаты хозяйства П", page));
  box->addWidget(MakeCheck(TOptionsCheck::LabelInCenter, "Подписи в центре схемы", page));
  box->addWidget(MakeCheck(TOptionsCheck::ShowLabelText, "Показывать подписи объектов", page));
  box->addWidget(MakeCheck(TOptionsCheck::HighLightLimits, "Выделять допуски", page));
  auto* fall = new QGroupBox(" Перепады тока АЛСН ", page);
  auto* fg = new QGridLayout(fall);
  // No cancel id is passed here, unlike in the other field rows built on grids.
  Row(fg, 0, "Величина перепада, А:", FF::FallHold);
  fg->addWidget(new QLabel("Интервал обнаружения:", fall), 1, 0);
  fg->addWidget(Combo(TOptionsChoice::FallInterval, fall), 1, 1);
  fg->addWidget(MakeCheck(TOptionsCheck::UseUpJump, "Учитывать скачки вверх", fall), 2, 0, 1, 2);
  box->addWidget(fall);
}

QWidget* TDlgOptions::SoundPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  QCheckBox* decibels = MakeCheck(TOptionsCheck::DirectSound, kDecibelVolumeCaption, page);
  decibels->setToolTip(kDecibelVolumeHint);
  g->addWidget(decibels, 0, 0, 1, 2);
  g->addWidget(new QLabel("Устройство записи:", page), 1, 0);
  // Both device lists are refilled in Refresh, which takes these two combo boxes for granted. They
  // must be created even while the page is hidden.
  g->addWidget(Combo(TOptionsChoice::InputDevice, page), 1, 1);
  g->addWidget(new QLabel("Уровень записи:", page), 2, 0);
  g->addWidget(MakeBar(TOptionsBar::InputLevel, page), 2, 1);
  g->addWidget(new QLabel("Устройство воспроизведения:", page), 3, 0);
  g->addWidget(Combo(TOptionsChoice::OutputDevice, page), 3, 1);
  g->addWidget(new QLabel("Уровень воспроизведения:", page), 4, 0);
  g->addWidget(MakeBar(TOptionsBar::OutputLevel, page), 4, 1);
  g->setRowStretch(5, 1);
  return page;
}

// --- State.

void TDlgOptions::Refresh() {
  fRefreshing = true;
  const TOptionsControls& c = fModel.Controls();
  for (int p = 0; p < kOptionsPageCount; ++p) fPages->setTabVisible(p, c.PageVisible[static_cast<std::size_t>(p)]);
  // Hiding the current tab makes Qt pick another, so the index is restored after the visibility
  // loop.
  fPages->setCurrentIndex(c.ActivePage);
  fCurrentPages->setCurrentIndex(c.CurrentSubPage);
  // With StepSubPage set, tab 0 is hidden and tab 1 is shown and made current; without it, the
  // reverse.
  fWheelPages->setTabVisible(0, !c.StepSubPage);
  fWheelPages->setTabVisible(1, c.StepSubPage);
  fWheelPages->setCurrentIndex(c.StepSubPage ? 1 : 0);
  for (int f = 0; f < kOptionsFieldCount; ++f) {
    QLineEdit* e = fField[static_cast<std::size_t>(f)];
    const QString t = Q(fModel.Text(static_cast<FF>(f)));
    // Equal text is left alone because setText moves the cursor to the end, which would disturb
    // typing in the middle of a field if the model asks for a Refresh on an edit.
    if (e && e->text() != t) e->setText(t);
  }
  for (int i = 0; i < kOptionsCheckCount; ++i)
    if (QCheckBox* b = fCheck[static_cast<std::size_t>(i)]) b->setChecked(c.Check[static_cast<std::size_t>(i)]);
  for (int i = 0; i < kOptionsChoiceCount; ++i) {
    // A value with no matching button, such as -1, means that nothing is chosen. An exclusive
    // group refuses to uncheck its checked button, so exclusivity is lifted for that one step and
    // then restored.
    const int v = c.Choice[static_cast<std::size_t>(i)];
    if (QButtonGroup* g = fRadio[static_cast<std::size_t>(i)]) {
      if (QAbstractButton* b = g->button(v)) {
        b->setChecked(true);
      } else if (g->checkedButton()) {
        g->setExclusive(false);
        g->checkedButton()->setChecked(false);
        g->setExclusive(true);
      }
    }
  }
  // Rebuilds a device list when its number of items differs. clear() and the first addItem move
  // the index to -1 and then 0; the loop after the two calls sets the real choice, so it must stay
  // behind them.
  auto fill = [&](TOptionsChoice ch, const std::vector<std::string>& items) {
    QComboBox* b = fCombo[static_cast<std::size_t>(I(ch))];
    if (b->count() != static_cast<int>(items.size())) {
      b->clear();
      for (const std::string& s : items) b->addItem(Q(s));
    }
  };
  fill(TOptionsChoice::InputDevice, c.InputDevices);
  fill(TOptionsChoice::OutputDevice, c.OutputDevices);
  for (int i = 0; i < kOptionsChoiceCount; ++i)
    if (QComboBox* b = fCombo[static_cast<std::size_t>(i)]) b->setCurrentIndex(c.Choice[static_cast<std::size_t>(i)]);
  // Unlike the fields, checks and labels, bars are used without a null check: a new TOptionsBar
  // value needs a MakeBar call on some page, or this line dereferences a missing slider.
  for (int i = 0; i < kOptionsBarCount; ++i) fBar[static_cast<std::size_t>(i)]->setValue(c.Bar[static_cast<std::size_t>(i)]);
  for (int i = 0; i < kOptionsLabelCount; ++i)
    if (QLabel* l = fLabel[static_cast<std::size_t>(i)]) l->setText(Q(c.Label[static_cast<std::size_t>(i)]));

  // Visibility and enabling are decided by the model alone; the dialog only passes the flags to
  // single controls or to whole groups.
  fCheck[static_cast<std::size_t>(I(TOptionsCheck::Balloons))]->setVisible(c.BalloonsVisible);
  fCheck[static_cast<std::size_t>(I(TOptionsCheck::AutoSetFalsn))]->setVisible(c.FalsnByBDVisible);
  fWheelBase->setVisible(c.WheelBaseVisible);
  fOffset->setVisible(c.OffsetVisible);
  fDBCorrection->setVisible(c.DBCorrectionVisible);
  fAltitude->setVisible(c.AltitudeVisible);
  // The casts give the list one element type, as it mixes line edits and sliders.
  for (QWidget* w : {static_cast<QWidget*>(fField[static_cast<std::size_t>(I(FF::AltitudeRight))]),
                     static_cast<QWidget*>(fField[static_cast<std::size_t>(I(FF::AltitudeLeft))]),
                     static_cast<QWidget*>(fBar[static_cast<std::size_t>(I(TOptionsBar::AltitudeRight))]),
                     static_cast<QWidget*>(fBar[static_cast<std::size_t>(I(TOptionsBar::AltitudeLeft))])})
    w->setEnabled(c.AltitudeEnabled);
  fRadioBox[static_cast<std::size_t>(I(TOptionsChoice::Antenna))]->setVisible(c.AntennaVisible);
  fRadioBox[static_cast<std::size_t>(I(TOptionsChoice::Traction))]->setEnabled(c.TractionEnabled);
  fCombo[static_cast<std::size_t>(I(TOptionsChoice::Category))]->setEnabled(c.CategoryEnabled);
  for (TOptionsCheck k : {TOptionsCheck::CorrSAUT, TOptionsCheck::CorrJoint, TOptionsCheck::CorrTonal,
                          TOptionsCheck::CorrKPT, TOptionsCheck::CorrALSNFall})
    fCheck[static_cast<std::size_t>(I(k))]->setEnabled(c.CorrectionBoxesEnabled);
  fRadioBox[static_cast<std::size_t>(I(TOptionsChoice::PartitionSignal))]->setEnabled(c.PartitionSignalEnabled);
  fRadioBox[static_cast<std::size_t>(I(TOptionsChoice::HoldSAUT))]->setEnabled(c.HoldSAUTEnabled);
  fGain->setEnabled(c.GainEnabled);
  fFrq->setEnabled(c.FrqEnabled);
  // From here on, changes in the controls count as the user's again.
  fRefreshing = false;
}

}  // namespace orb
