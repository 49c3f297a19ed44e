/*
 * Shows the program's options on tabbed pages and passes them between the controls and a
 * TOptionsDialogModel. Activate loads the model into the controls and has to run before the dialog
 * is shown; Enter reads them back and asks the model to apply them, closing only on success. The
 * line edits sit in one array indexed by TOptionsField, which filling, reading and key filtering
 * all walk. The time unit and the sound settings skip that round trip and go to the model as soon
 * as they are changed.
 */
#include "viewer/app/options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "media/wav_sound.h"
#include "widgets/layouts.h"
#include "widgets/qt_text.h"
#include "widgets/qt_prompts.h"

namespace orb {

namespace {
// Two fields side by side on one row of a form.
QWidget* Pair(QWidget* a, QWidget* b) {
  // The row starts under the first field's parent, and adding the fields to its layout makes both
  // of them its children; the closing stretch keeps them together at the left.
  auto* row = new QWidget(a->parentWidget());
  auto* box = Marginless<QHBoxLayout>(row);
  box->addWidget(a);
  box->addWidget(b);
  box->addStretch(1);
  return row;
}
// A field with its step-down and step-up arrow buttons on one row.
QHBoxLayout* SteppedField(QWidget* parent, QWidget* field, QToolButton*& down, QToolButton*& up) {
  // The row has no parent until the caller adds it to a form. The two buttons come back through
  // the reference parameters so that the constructor can connect them later.
  auto* row = new QHBoxLayout();
  row->addWidget(field);
  down = new QToolButton(parent);
  down->setArrowType(Qt::DownArrow);
  up = new QToolButton(parent);
  up->setArrowType(Qt::UpArrow);
  row->addWidget(down);
  row->addWidget(up);
  return row;
}
}  // namespace

TOptionsFrm::TOptionsFrm(TOptionsDialogModel& Model, QWidget* parent) : QDialog(parent), fModel(Model) {
  setWindowTitle(QStringLiteral(" Установка параметров"));
  auto* layout = new QVBoxLayout(this);
  fPages = new QTabWidget(this);
  layout->addWidget(fPages);
  // All the edits are made before any page, so each slot of fEdits is filled whatever page takes
  // the field. They begin as children of the dialog and move to a page when its layout takes them.
  // The event filter lets the dialog see each key before the edit does.
  for (int f = 0; f < ofFieldCount; ++f) {
    fEdits[static_cast<std::size_t>(f)] = new QLineEdit(this);
    fEdits[static_cast<std::size_t>(f)]->installEventFilter(this);
  }
  auto edit = [&](TOptionsField f) { return fEdits[f]; };

  // Основные.
  auto* main = new QWidget(fPages);
  auto* mainForm = new QVBoxLayout(main);
  auto* signalsBox = new QLabel(QStringLiteral(" Отображать сигналы ЖАТ"), main);
  mainForm->addWidget(signalsBox);
  fALSEN = new QCheckBox(QStringLiteral(" АЛС-ЕН"), main);
  fTRC = new QCheckBox(QStringLiteral(" ТРЦ"), main);
  fSAUT = new QCheckBox(QStringLiteral(" САУТ"), main);
  fMagnet = new QCheckBox(QStringLiteral(" Магнитное поле"), main);
  fSpectrum = new QCheckBox(QStringLiteral(" Спектрограмма"), main);
  for (auto* c : {fALSEN, fTRC, fSAUT, fMagnet, fSpectrum}) mainForm->addWidget(c);
  fGeo = new QCheckBox(QStringLiteral("Отображать географические координаты"), main);
  fOrdP = new QCheckBox(QStringLiteral("Отображать путейскую ординату на схеме маршрута"), main);
  fWhite = new QCheckBox(QStringLiteral("Белый фон на снимках экрана"), main);
  for (auto* c : {fGeo, fOrdP, fWhite}) mainForm->addWidget(c);
  mainForm->addWidget(new QLabel(QStringLiteral(" Отображать ординату "), main));
  fTypeOrdin = new QComboBox(main);
  fTypeOrdin->addItems({QStringLiteral("хозяйства СЦБ (десятичное значение)"),
                        QStringLiteral("хозяйства П (км + пикет + метры)"), QStringLiteral("хозяйства П (км + метры)")});
  mainForm->addWidget(fTypeOrdin);
  mainForm->addStretch(1);
  // Tab titles double as keys: Activate hides pages by them and Enter finds the page of a failed
  // field by them. A title changed here has to be changed in those comparisons and in the model's
  // answers too.
  fPages->addTab(main, QStringLiteral("Основные"));

  // АЛСН.
  auto* alsn = new QWidget(fPages);
  auto* alsnLayout = new QVBoxLayout(alsn);
  auto* ints = new QFormLayout();
  ints->addRow(QStringLiteral("Минимальная и максимальная длительность первого интервала в миллисекундах :"),
               Pair(edit(ofMinInt), edit(ofMaxInt)));
  alsnLayout->addLayout(ints);
  fALSNPages = new QTabWidget(alsn);
  // The three arrays run in parallel: index 2, for example, puts ofCurrMinVar and ofCurrMaxVar on
  // the page "Переменая". Enter compares these titles letter for letter with the model's SubPage,
  // so their spelling matters.
  const char* kinds[4] = {"Авт. АЛСН 25 Гц", "Авт. АЛСН 50 Гц", "Переменая", "Постоянная"};
  const TOptionsField mins[4] = {ofCurrMinAuto25, ofCurrMinAuto50, ofCurrMinVar, ofCurrMinConst};
  const TOptionsField maxs[4] = {ofCurrMaxAuto25, ofCurrMaxAuto50, ofCurrMaxVar, ofCurrMaxConst};
  for (int i = 0; i < 4; ++i) {
    auto* page = new QWidget(fALSNPages);
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("Наименьший ток, А :"), edit(mins[i]));
    form->addRow(QStringLiteral("Наибольший ток, А :"), edit(maxs[i]));
    fALSNPages->addTab(page, QString::fromUtf8(kinds[i]));
  }
  alsnLayout->addWidget(fALSNPages);
  auto* alsnForm = new QFormLayout();
  alsnForm->addRow(QStringLiteral("Максимальное значение тока АЛСН на входном конце РЦ, в амперах :"), edit(ofMinCurr0));
  auto* snrRow = SteppedField(alsn, edit(ofSNR), fSNRDown, fSNRUp);
  alsnForm->addRow(QStringLiteral("Минимальный уровень сигнал/шума для тока сигнала АЛСН, в децибелах:"), snrRow);
  // The order of the items carries meaning: index 0 is milliseconds and index 1 is seconds, both
  // in the handler below and in Activate.
  fTime = new QComboBox(alsn);
  fTime->addItems({QStringLiteral("миллисекунды (точность 0,001 сек)"), QStringLiteral("секунды (точность 0,01 сек)")});
  alsnForm->addRow(QStringLiteral("  Единицы измерения временных параметров АЛСН  "), fTime);
  alsnLayout->addLayout(alsnForm);
  fPages->addTab(alsn, QStringLiteral("АЛСН"));

  // АЛС-ЕН.
  auto* en = new QWidget(fPages);
  auto* enForm = new QFormLayout(en);
  enForm->addRow(QStringLiteral("Минимальная и максимальная амплитуда тока АЛС-EН, в амперах :"),
                 Pair(edit(ofMinCurrEN), edit(ofMaxCurrEN)));
  enForm->addRow(QStringLiteral("Максимальная амплитуда тока АЛС-ЕН на входном конце РЦ, в амперах :"), edit(ofMinCurr0EN));
  enForm->addRow(QStringLiteral("Допуск на уровень модуляции ПАМ, в процентах :"), edit(ofDeepPAM));
  fTypeALSEN = new QComboBox(en);
  fTypeALSEN->addItems({QStringLiteral("Москва - СПб"), QStringLiteral("Адлер - Альпика"), QStringLiteral("Адлер - Сочи")});
  enForm->addRow(QStringLiteral(" Тип декодирования кодов АЛС-ЕН "), fTypeALSEN);
  fPages->addTab(en, QStringLiteral("АЛС-ЕН"));

  // САУТ.
  auto* saut = new QWidget(fPages);
  auto* sautForm = new QFormLayout(saut);
  sautForm->addRow(QStringLiteral("Минимальное значение тока САУТ, в амперах :"), edit(ofMinCurrSaut));
  sautForm->addRow(QStringLiteral("Максимальное значение тока САУТ, в амперах :"), edit(ofMaxCurrSaut));
  fSautLength = new QSlider(Qt::Horizontal, saut);
  // Qt holds the value inside this range, so a length of 600 in the model would show as 500 and be
  // read back as 500.
  fSautLength->setRange(70, 500);
  auto* lengthLabel = new QLabel(saut);
  connect(fSautLength, &QSlider::valueChanged, lengthLabel, [lengthLabel](int v) { lengthLabel->setNum(v); });
  // The caption over its slider, the slider's value beside it: the long
  // caption never runs into the slider.
  auto* lengthCaption = new QLabel(QStringLiteral("Наибольшая длина для отображения шлейфов САУТ, м"), saut);
  lengthCaption->setObjectName("lblSautTrackingLength");
  sautForm->addRow(lengthCaption);
  auto* lengthRow = new QHBoxLayout;
  lengthRow->addWidget(fSautLength, 1);
  // Room for four digits is reserved so that the slider beside the label does not change its width
  // when the value goes from 99 to 100.
  lengthLabel->setMinimumWidth(lengthLabel->fontMetrics().horizontalAdvance("0000"));
  lengthRow->addWidget(lengthLabel);
  sautForm->addRow(lengthRow);
  fPages->addTab(saut, QStringLiteral("САУТ"));

  // Магн. поле.
  auto* magnet = new QWidget(fPages);
  auto* magnetForm = new QFormLayout(magnet);
  auto* dmpRow = SteppedField(magnet, edit(ofMPField), fDMPDown, fDMPUp);
  magnetForm->addRow(QStringLiteral("Минимальное значение намагниченности, в мТл:"), dmpRow);
  fPages->addTab(magnet, QStringLiteral("Магн. поле"));

  // Звук: the devices and levels of the voice markers; they act at once.
  auto* sound = new QWidget(fPages);
  auto* soundForm = new QFormLayout(sound);
  fDirectSound = new QCheckBox(QString::fromUtf8(kDecibelVolumeCaption), sound);
  fDirectSound->setToolTip(QString::fromUtf8(kDecibelVolumeHint));
  soundForm->addRow(fDirectSound);
  fInputDevices = new QComboBox(sound);
  fInputDevices->setObjectName("cmbInputDevices");
  soundForm->addRow(QStringLiteral("Устройства записи:"), fInputDevices);
  fOutputDevices = new QComboBox(sound);
  fOutputDevices->setObjectName("cmbOutputDevices");
  soundForm->addRow(QStringLiteral("Устройства воспроизведения:"), fOutputDevices);
  fInputLevel = new QSlider(Qt::Horizontal, sound);
  fInputLevel->setRange(0, 100);
  soundForm->addRow(QStringLiteral("Уровень записи"), fInputLevel);
  fOutputLevel = new QSlider(Qt::Horizontal, sound);
  fOutputLevel->setRange(0, 100);
  soundForm->addRow(QStringLiteral("Громкость"), fOutputLevel);
  fPages->addTab(sound, QStringLiteral("Звук"));

  auto* buttons = new QHBoxLayout();
  fDefault = new QPushButton(QStringLiteral("По умолчанию"), this);
  fEnter = new QPushButton(QStringLiteral("   Ввод"), this);
  fCancel = new QPushButton(QStringLiteral("Отмена"), this);
  buttons->addWidget(fDefault);
  buttons->addStretch(1);
  buttons->addWidget(fEnter);
  buttons->addWidget(fCancel);
  layout->addLayout(buttons);

  // The default way to report a refused entry, a modal box over the dialog. It is a replaceable
  // callback, and Enter tests it before calling.
  ShowMessage = [this](const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QString(), Q(text), QMessageBox::Ok, this);
    KeepTitleWhole(box);
    box.exec();
  };

  // The arrows step the value held by the model, not the text of the edit, and ToFields then shows
  // the result.
  connect(fSNRUp, &QToolButton::clicked, this, [this] { fModel.StepSNR(true), ToFields(); });
  connect(fSNRDown, &QToolButton::clicked, this, [this] { fModel.StepSNR(false), ToFields(); });
  connect(fDMPUp, &QToolButton::clicked, this, [this] { fModel.StepDMP(true), ToFields(); });
  connect(fDMPDown, &QToolButton::clicked, this, [this] { fModel.StepDMP(false), ToFields(); });
  // textEdited is not emitted by setText, so ToFields can fill this edit without the text being
  // written back to the model.
  connect(edit(ofMPField), &QLineEdit::textEdited, this,
          [this](const QString& t) { fModel.SetMPFieldText(t.toStdString()); });
  // activated comes only from a choice by the user, so Activate can set the index without calling
  // the model. FromControls does not read this box, which makes this connection the only way the
  // unit reaches the model.
  connect(fTime, qOverload<int>(&QComboBox::activated), this, [this](int i) { fModel.SetSecondsForTime(i == 1); });
  // The controls are read first, so that a field Defaults leaves alone comes back from ToFields as
  // the user typed it.
  connect(fDefault, &QPushButton::clicked, this, [this] {
    FromControls();
    fModel.Defaults();
    ToFields();
  });
  connect(fEnter, &QPushButton::clicked, this, &TOptionsFrm::Enter);
  connect(fDirectSound, &QCheckBox::clicked, this, [this](bool on) { fModel.SetUseDirectSound(on); });
  connect(fInputDevices, qOverload<int>(&QComboBox::activated), this, [this](int i) { fModel.SetInputDevice(i); });
  connect(fOutputDevices, qOverload<int>(&QComboBox::activated), this, [this](int i) { fModel.SetOutputDevice(i); });
  // Unlike clicked and activated, valueChanged also fires when code sets the slider, so fFilling
  // has to keep Activate from sending the level straight back to the model.
  connect(fInputLevel, &QSlider::valueChanged, this, [this](int v) {
    if (!fFilling) fModel.SetInputLevel(v);
  });
  connect(fOutputLevel, &QSlider::valueChanged, this, [this](int v) {
    if (!fFilling) fModel.SetOutputLevel(v);
  });
  connect(fCancel, &QPushButton::clicked, this, [this] {
    fModel.Cancel();
    reject();
  });
}

// Loads the whole dialog from the model. The model is activated first, since everything below
// reads its fields. The line edits are filled by ToFields, the remaining controls one by one.
void TOptionsFrm::Activate() {
  fModel.Activate();
  ToFields();
  fALSEN->setChecked(fModel.Signals.ALSEN);
  fTRC->setChecked(fModel.Signals.TRC);
  fSAUT->setChecked(fModel.Signals.SAUT);
  fMagnet->setChecked(fModel.Signals.Magnet);
  fSpectrum->setChecked(fModel.Signals.Spectrum);
  fGeo->setChecked(fModel.ShowGEO);
  fOrdP->setChecked(fModel.SelectOrdinateP);
  fWhite->setChecked(fModel.WhiteBack);
  fTypeOrdin->setCurrentIndex(fModel.TypeOrdin);
  fTypeALSEN->setCurrentIndex(fModel.TypeALS_EN);
  // The unit of the ALSN times as the settings hold it.
  fTime->setCurrentIndex(fModel.SecondsForTime() ? 1 : 0);
  fFilling = true;
  fDirectSound->setChecked(fModel.UseDirectSound());
  // The index is set after the names are added, because the first item added to an empty box
  // becomes the current one by itself. An index of -1 leaves nothing selected.
  auto fill = [](QComboBox* box, const std::vector<std::string>& names, int index) {
    box->clear();
    for (const std::string& n : names) box->addItem(QString::fromStdString(n));
    box->setCurrentIndex(index);
  };
  fill(fInputDevices, fModel.InputDevices, fModel.InputDevice());
  fill(fOutputDevices, fModel.OutputDevices, fModel.OutputDevice());
  fInputLevel->setValue(fModel.InputLevel());
  fOutputLevel->setValue(fModel.OutputLevel());
  fFilling = false;
  fSautLength->setValue(fModel.SautTrackingLength);
  // With TOLM set, the three signal pages are hidden and "Основные", "Магн. поле" and "Звук"
  // remain. Hidden pages keep their indexes and their controls, so their values are still filled
  // in and read back by FromControls.
  const bool tolm = fModel.TOLM();
  for (int i = 0; i < fPages->count(); ++i) {
    const QString t = fPages->tabText(i);
    fPages->setTabVisible(i, !(tolm && (t == QStringLiteral("АЛСН") || t == QStringLiteral("АЛС-ЕН") || t == QStringLiteral("САУТ"))));
  }
  // The first page is not among those hidden above, so this index is valid in both cases.
  fPages->setCurrentIndex(0);
}

// Rewrites every line edit from the model but leaves check boxes, lists and sliders alone. Text
// set this way does not pass through the key filter.
void TOptionsFrm::ToFields() {
  for (int f = 0; f < ofFieldCount; ++f)
    fEdits[static_cast<std::size_t>(f)]->setText(Q(fModel.Field(static_cast<TOptionsField>(f))));
}

// Copies the controls into the model without checking them; a refusal comes later, from Apply. The
// time unit and the sound controls are absent because their handlers have already passed them on.
void TOptionsFrm::FromControls() {
  for (int f = 0; f < ofFieldCount; ++f)
    fModel.SetField(static_cast<TOptionsField>(f), fEdits[static_cast<std::size_t>(f)]->text().toStdString());
  // The values are matched by position, so their order has to follow the order in which the
  // members of Signals are declared.
  fModel.Signals = {fALSEN->isChecked(), fTRC->isChecked(), fSAUT->isChecked(), fMagnet->isChecked(),
                    fSpectrum->isChecked()};
  fModel.ShowGEO = fGeo->isChecked();
  fModel.SelectOrdinateP = fOrdP->isChecked();
  fModel.WhiteBack = fWhite->isChecked();
  fModel.TypeOrdin = fTypeOrdin->currentIndex();
  fModel.TypeALS_EN = fTypeALSEN->currentIndex();
  fModel.SautTrackingLength = fSautLength->value();
}

// The dialog closes only when Apply succeeds. Otherwise it stays open with the entered values,
// turns to the page the model names and shows the message.
void TOptionsFrm::Enter() {
  FromControls();
  TOptionsApplyResult r;
  try {
    r = fModel.Apply();
  } catch (const std::exception& e) {
    // An exception becomes an ordinary refusal with its text as the message. The empty page names
    // match no tab, so the current page stays in view.
    r = {false, e.what(), "", ""};
  }
  if (r.Ok) {
    accept();
    return;
  }
  // The pages are turned before the message, since the default box blocks until it is answered and
  // the user should see the field's page behind it.
  for (int i = 0; i < fPages->count(); ++i)
    if (fPages->tabText(i) == Q(r.Page)) fPages->setCurrentIndex(i);
  for (int i = 0; i < fALSNPages->count(); ++i)
    if (fALSNPages->tabText(i) == Q(r.SubPage)) fALSNPages->setCurrentIndex(i);
  if (ShowMessage) ShowMessage(r.Message);
}

// Filters typing in the line edits. Returning false lets the edit handle the key as usual, while
// returning true ends the event here. Events other than key presses go to the base class.
bool TOptionsFrm::eventFilter(QObject* object, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(object, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const QString text = key->text();
  if (text.isEmpty() || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Delete)
    return false;  // navigation keys pass
  int field = -1;
  // The position in fEdits is also the field's number; an object that is none of the edits leaves
  // -1 and its key passes untouched.
  for (int f = 0; f < ofFieldCount; ++f)
    if (fEdits[static_cast<std::size_t>(f)] == object) field = f;
  if (field < 0) return false;
  // Backspace is given a fixed code whatever text the key carries. Other text is read as UCS-4, so
  // a character beyond 16 bits arrives as one code and not as two halves.
  const char32_t c = key->key() == Qt::Key_Backspace ? U'\b' : static_cast<char32_t>(text.toUcs4().value(0));
  // The field decides which filter is asked. Three outcomes follow: no value drops the key, the
  // same character passes on, and a different one is put in by hand.
  const auto out = IsIntegerField(static_cast<TOptionsField>(field)) ? FilterIntegerKey(c) : FilterRealKey(c);
  if (!out) return true;  // swallowed
  if (*out == c) return false;
  auto* edit = fEdits[static_cast<std::size_t>(field)];
  // If the filter answered ',' for a typed '.', the comma would be inserted at the cursor in place
  // of any selection, and the original key would then be stopped by the return below.
  edit->insert(QString::fromUcs4(&*out, 1));
  // The model has to follow this edit at once, as it does for typed text, because its arrow
  // buttons step the model's value.
  if (field == ofMPField) fModel.SetMPFieldText(edit->text().toStdString());
  return true;
}

}  // namespace orb
