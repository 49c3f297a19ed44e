/*
 * Ties the widgets of the ordinate dialog to TOrdinateModel and computes no ordinate itself. Key
 * releases, clicks and list choices go to the model. Refresh carries its texts, colours and
 * enabled states back, either through the model's OnChanged or after a quick button that leaves
 * the dialog open. The dialog closes as accepted only when the model's Enter or QuickButton
 * returns true.
 */
#include "terminal/app/dlg_ordinate.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/user_messages.h"
#include "terminal/core/terminal_helpers.h"
#include "widgets/key_filters.h"

namespace orb {

TDlgOrdinate::TDlgOrdinate(TOrdinateModel& Model, QWidget* parent)
    : TModelDialog(parent), fModel(Model) {
  setWindowTitle(kOrdinateCaption);
  auto* box = new QVBoxLayout(this);
  fDirectionLabel = new QLabel("Изменение ординаты :", this);
  box->addWidget(fDirectionLabel);
  auto* dir = new QHBoxLayout;
  fUp = new QRadioButton("  Возрастание", this);
  fDown = new QRadioButton("  Убывание        ", this);
  auto* dirGroup = new QButtonGroup(this);
  // The model says which is checked (none at first).
  dirGroup->setExclusive(false);
  // Radio buttons under one parent exclude each other by default. With that off as well, Refresh
  // can leave both unchecked, which exclusive buttons would not allow.
  fUp->setAutoExclusive(false);
  fDown->setAutoExclusive(false);
  dirGroup->addButton(fUp, 0);
  dirGroup->addButton(fDown, 1);
  // Ids 0 and 1 become the directions 1 and -1. idClicked comes from a click and not from
  // setChecked, so Refresh does not feed the direction back into the model.
  connect(dirGroup, &QButtonGroup::idClicked, this, [this](int id) { fModel.SetDirection(id == 0 ? 1 : -1); });
  dir->addWidget(fUp);
  dir->addWidget(fDown);
  box->addLayout(dir);
  fSectorLabel = new QLabel("Выберите участок маршрута:", this);
  box->addWidget(fSectorLabel);
  fSectors = new QComboBox(this);
  // activated is sent for a user's choice only, so refilling the list in Refresh selects no sector
  // in the model.
  connect(fSectors, &QComboBox::activated, this, [this](int i) { fModel.SelectSector(i); });
  box->addWidget(fSectors);
  fLimits = new QLabel(this);
  QFont bold = fLimits->font();
  bold.setBold(true);
  fLimits->setFont(bold);
  fLimits->setWordWrap(true);
  box->addWidget(fLimits);

  auto* grid = new QGridLayout;
  const char* const labels[kOrdinateFieldCount] = {"Ордината СЦБ в  км :", "Ордината П (км-пикет-м):",
                                                   "Ордината П (км-м):"};
  for (int i = 0; i < kOrdinateFieldCount; ++i) {
    grid->addWidget(new QLabel(labels[i], this), i, 0);
    fField[i] = new QLineEdit(this);
    fField[i]->installEventFilter(this);
    grid->addWidget(fField[i], i, 1);
  }
  // The decimal field takes a signed number; the kilometre fields jump to
  // their next part on a separator key.
  InstallKeyFilter(fField[0], FilterSignedFloatKey);
  box->addLayout(grid);
  box->addWidget(new QLabel("Быстрый ввод ординаты, км :", this));
  auto* quick = new QHBoxLayout;
  for (int i = 0; i < 5; ++i) {
    fQuick[i] = new QPushButton(this);
    connect(fQuick[i], &QPushButton::clicked, this, [this, i] {
      if (fModel.QuickButton(i)) accept();
      else Refresh();
    });
    quick->addWidget(fQuick[i]);
  }
  box->addLayout(quick);
  auto* buttons = new QHBoxLayout;
  fOk = new QPushButton("Ввод", this);
  fOk->setDefault(true);
  connect(fOk, &QPushButton::clicked, this, [this] {
    // The model otherwise learns a field's text on key release, so text put in with the mouse
    // would be missed. Field 0 is therefore handed over once more before Enter.
    fModel.SetText(0, fField[0]->text().toStdString());
    if (fModel.Enter()) accept();
  });
  auto* cancel = new QPushButton("Отмена", this);
  connect(cancel, &QPushButton::clicked, this, &TDlgOrdinate::reject);
  buttons->addStretch();
  buttons->addWidget(fOk);
  buttons->addWidget(cancel);
  box->addLayout(buttons);

  fModel.OnChanged = [this] { Refresh(); };
  // An index outside the fields is ignored and leaves the focus where it is.
  fModel.OnFocus = [this](int f) {
    if (f >= 0 && f < kOrdinateFieldCount) fField[f]->setFocus();
  };
  resize(349, 463);
}

bool TDlgOrdinate::eventFilter(QObject* watched, QEvent* event) {
  for (int i = 0; i < kOrdinateFieldCount; ++i) {
    if (watched != fField[i]) continue;
    if (event->type() == QEvent::KeyPress && i > 0) {
      auto* k = static_cast<QKeyEvent*>(event);
      const QString t = k->text();
      // In the two kilometre fields a separator key only moves the caret. Returning true swallows
      // the press, so the character never enters the text.
      if (t.size() == 1 && IsOrdinEditKey(t[0].unicode())) {
        const int caret = fField[i]->cursorPosition();
        fField[i]->setCursorPosition(i == 1 ? OrdinEditKeyPressKMPM(caret, t[0].unicode())
                                            : OrdinEditKeyPressKMM(caret, t[0].unicode()));
        return true;
      }
    }
    // By the time of the release the field already holds the edited text, so the model gets the
    // result of the key and not the state before it.
    if (event->type() == QEvent::KeyRelease) fModel.KeyReleased(i, fField[i]->text().toStdString());
  }
  return QDialog::eventFilter(watched, event);
}

void TDlgOrdinate::Refresh() {
  for (int i = 0; i < kOrdinateFieldCount; ++i) {
    const QString t = QString::fromStdString(fModel.Text(i));
    // setText throws the caret to the end, which would disturb typing in the middle of a field.
    // Equal text is left alone, otherwise the caret is put back.
    if (fField[i]->text() != t) {
      const int caret = fField[i]->cursorPosition();
      fField[i]->setText(t);
      fField[i]->setCursorPosition(caret);
    }
    QPalette p = fField[i]->palette();
    p.setColor(QPalette::Text, fModel.Red(i) ? Qt::red : Qt::black);
    fField[i]->setPalette(p);
  }
  for (int i = 0; i < 5; ++i) {
    fQuick[i]->setText(QString::fromStdString(fModel.ButtonCaption(i)));
    fQuick[i]->setEnabled(fModel.ButtonEnabled(i));
  }
  fLimits->setText(QString::fromStdString(fModel.LimitsText()));
  fDirectionLabel->setEnabled(fModel.DirectionEnabled());
  fUp->setEnabled(fModel.DirectionEnabled());
  fDown->setEnabled(fModel.DirectionEnabled());
  {
    const QSignalBlocker b1(fUp), b2(fDown);
    // Each button is set on its own: 1 checks the first, -1 the second, and any other value
    // neither.
    fUp->setChecked(fModel.DirectionChecked() == 1);
    fDown->setChecked(fModel.DirectionChecked() == -1);
  }
  // Signals stay blocked to the end of the method while the list is rebuilt. The current index
  // must follow the items, because clear() drops it.
  const QSignalBlocker b(fSectors);
  fSectors->clear();
  for (const std::string& s : fModel.SectorTexts()) fSectors->addItem(QString::fromStdString(s));
  fSectors->setCurrentIndex(fModel.SectorItem());
  fSectors->setEnabled(fModel.SectorListEnabled());
  fSectorLabel->setEnabled(fModel.SectorLabelEnabled());
}

}  // namespace orb
