/*
 * Builds two small dialogs that end on a button press: one sets the working ALSN carrier, the
 * other asks for a measuring channel. The carrier dialog hands the pressed frequency and the
 * settings to SetSelectHz and turns the answer into its dialog result. The channel dialog consults
 * its model on a click, on reject and on close, and swallows Escape. Showing it clears the
 * previous choice, so one object can be shown repeatedly.
 */
#include "terminal/app/dlg_frequency.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QFont>
#include <QFontMetrics>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace orb {

namespace {
// What a title bar takes besides the title: the icon, the buttons, the margins.
constexpr int kTitleBarExtra = 140;
}  // namespace

TDlgFrequency::TDlgFrequency(TSets& Sets, QWidget* parent) : QDialog(parent), fSets(Sets) {
  setWindowTitle(" Установка рабочей частоты АЛСН");
  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel("Выберите требуемую частоту :", this));
  auto* row = new QHBoxLayout;
  const int hz[3] = {25, 50, 75};
  for (int i = 0; i < 3; ++i) {
    fHz[i] = new QPushButton(QString("%1 Гц").arg(hz[i]), this);
    fHz[i]->setObjectName(QString("btHz%1").arg(hz[i]));
    connect(fHz[i], &QPushButton::clicked, this, [this, h = hz[i]] { Choose(h); });
    row->addWidget(fHz[i]);
  }
  box->addLayout(row);
  fCancel = new QPushButton("Отмена", this);
  connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
  box->addWidget(fCancel, 0, Qt::AlignRight);
  // 308 px as designed, wider where the window manager's title bar needs
  // room for the whole title beside its buttons (a bold title font, the
  // icon and three buttons).
  QFont titleFont = font();
  titleFont.setBold(true);
  // A title of 200 px gives 340 and widens the dialog; one of 150 px gives 290, and the width
  // stays 308.
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarExtra;
  resize(std::max(308, titleWidth), 137);
}

void TDlgFrequency::Choose(int Hz) {
  // Pressing the working carrier ends with Cancel.
  TDialogResult r = TDialogResult::Cancel;
  // The answer comes back through r; anything but Ok ends the dialog as Rejected.
  SetSelectHz(fSets, Hz, &r);
  done(r == TDialogResult::Ok ? QDialog::Accepted : QDialog::Rejected);
}

TDlgChannel::TDlgChannel(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint) {
  setWindowTitle("Выбор измерительного канала");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 255, 198));
  setPalette(pal);
  QFont f("Tahoma");
  setFont(f);
  auto* box = new QVBoxLayout(this);
  auto* group = new QGroupBox(" Выберите измерительный канал!  ", this);
  QFont gf = group->font();
  gf.setPointSize(15);
  group->setFont(gf);
  group->setStyleSheet("QGroupBox { color: navy; }");
  auto* items = new QHBoxLayout(group);
  auto* buttons = new QButtonGroup(this);
  buttons->setExclusive(false);  // so that every showing starts with none
  for (int i = 0; i < 2; ++i) {
    fItem[i] = new QRadioButton(i == 0 ? "ПК1" : "ПК2", group);
    buttons->addButton(fItem[i], i);
    items->addWidget(fItem[i]);
  }
  connect(buttons, &QButtonGroup::idClicked, this, [this](int id) {
    // None leaves the dialog open. PK2 ends it with Rejected, so callers must read the channel
    // from Exec or Channel, not from the result code.
    fChannel = fModel.Choose(id);
    if (fChannel != TMeasuringChannel::None) done(fChannel == TMeasuringChannel::PK1 ? Accepted : Rejected);
  });
  box->addWidget(group);
  resize(294, 127);
}

TMeasuringChannel TDlgChannel::Exec() {
  exec();
  return fChannel;
}

// QRect::bottom() is the last row inside the rectangle: a bar with top 40 and height 30 has bottom
// 69, so the dialog starts at 70.
void TDlgChannel::PlaceBelow(const QRect& ToolBar) { move(ToolBar.left(), ToolBar.bottom() + 1); }

void TDlgChannel::showEvent(QShowEvent* event) {
  fModel.Show();
  // exec() shows the dialog first, so Exec cannot return a channel left from an earlier showing.
  fChannel = TMeasuringChannel::None;
  for (QRadioButton* b : fItem) b->setChecked(false);
  QDialog::showEvent(event);
}

void TDlgChannel::reject() {
  // Only a chosen channel may end the dialog.
  if (fModel.CanClose()) QDialog::reject();
}

// QDialog would turn Escape into reject(), so the key stops here.
void TDlgChannel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// QDialog::closeEvent calls reject() in its turn, which asks CanClose again.
void TDlgChannel::closeEvent(QCloseEvent* event) {
  if (!fModel.CanClose()) event->ignore();
  else QDialog::closeEvent(event);
}

}  // namespace orb
