/*
 * Builds two modal-style forms and passes what the user does in them to a model object that holds
 * the rules. The offset form copies the model's limits into read-only boxes and hands the
 * direction and the typed offset back when applied. The route check form drives a long walk in
 * small steps: a timer calls Tick, Tick advances the check and appends its new messages to the
 * log, and the toggle button starts and stops that timer. After a step or a toggle the buttons are
 * set again from the check's own state, so the form keeps no second copy of it.
 */
#include "editor/app/branch_dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/app/editor_dialogs.h"
#include "editor/core/help_pages.h"
#include "editor/core/key_events.h"
#include "platform/user_messages.h"
#include "widgets/qt_text.h"
#include "editor/core/db_connection.h"

namespace orb {

TBranchOffsetDialog::TBranchOffsetDialog(QWidget* parent, TBranchOffsetModel& model, IUserPrompts& prompts)
    : QDialog(parent), model_(model), prompts_(prompts) {
  NameDialog(this, "frmBranchOffset", kHelpBranchOffset, "Сдвиг ординат всех объектов ветки");
  // Show comes before the limits and Decrease are read below, because the widgets take their
  // values once, here, and are not refreshed later.
  model_.Show();
  auto* layout = new QVBoxLayout(this);
  auto* bounds = new QFormLayout;
  const std::pair<const char*, float> boxes[] = {{"Минимальная  ордината, км", model_.MinBranchOrdin},
                                                 {"Максимальная ордината, км", model_.MaxBranchOrdin},
                                                 {"Предельное уменьшение, км", model_.DecreaseLimit},
                                                 {"Предельное увеличение, км", model_.IncreaseLimit}};
  for (const auto& [caption, value] : boxes) {
    auto* box = new QLineEdit(Q(TBranchOffsetModel::BoxText(value)), this);
    box->setReadOnly(true);
    bounds->addRow(caption, box);
  }
  layout->addLayout(bounds);
  auto* group = new QGroupBox(this);
  auto* groupLayout = new QVBoxLayout(group);
  decrease_ = new QRadioButton("Уменьшить ординаты на", group);
  increase_ = new QRadioButton("Увеличить ординаты  на", group);
  // Both buttons are set from the one flag, so exactly one is checked at the start. Sharing the
  // group box as parent makes them exclude each other afterwards.
  decrease_->setChecked(model_.Decrease);
  increase_->setChecked(!model_.Decrease);
  groupLayout->addWidget(decrease_);
  groupLayout->addWidget(increase_);
  auto* row = new QHBoxLayout;
  offset_ = new QLineEdit(this);
  offset_->setObjectName("edtOffset");
  offset_->setMaxLength(TBranchOffsetModel::kInputMaxLength);
  // With the decimal comma on, a point that the filter lets through is entered as a comma, so the
  // text handed to the model in Apply may hold a comma.
  InstallKeyFilter(offset_, FloatKeyPress, true);
  row->addWidget(group);
  row->addWidget(offset_);
  row->addWidget(new QLabel("км", this));
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("Применить", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &TBranchOffsetDialog::Apply);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TBranchOffsetDialog::Apply() {
  // The direction is stored first, as the call below receives only the text and the prompts.
  model_.Decrease = decrease_->isChecked();
  model_.Apply(offset_->text().toStdString(), prompts_);
  accept();
}

// ---- "Проверка маршрута" ----

TRouteCheckDialog::TRouteCheckDialog(QWidget* parent, TRouteCheck& check, IFileDialogs& dialogs,
                                     IUserPrompts& prompts, std::string logDir)
    : QDialog(parent), check_(check), dialogs_(dialogs), prompts_(prompts), logDir_(std::move(logDir)) {
  NameDialog(this, "frmLog", kHelpRouteCheck, TRouteCheck::kTitle);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel("Ошибки, выявленные при проверке", this);
  caption->setAlignment(Qt::AlignCenter);
  log_ = new QPlainTextEdit(this);
  log_->setObjectName("mmLog");
  log_->setReadOnly(true);
  toggle_ = new QPushButton("Остановить", this);
  toggle_->setCheckable(true);
  save_ = new QPushButton("Сохранить", this);
  finish_ = new QPushButton("Завершить", this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(toggle_);
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(finish_);
  layout->addWidget(caption);
  layout->addWidget(log_, 1);
  layout->addLayout(buttons);
  timer_ = new QTimer(this);
  // A zero interval fires on each pass of the event loop, so the walk goes as fast as it can while
  // clicks and repaints are still handled between ticks.
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &TRouteCheckDialog::Tick);
  connect(toggle_, &QPushButton::toggled, this, &TRouteCheckDialog::Toggle);
  connect(save_, &QPushButton::clicked, this, &TRouteCheckDialog::Save);
  connect(finish_, &QPushButton::clicked, this, &QDialog::reject);
}

void TRouteCheckDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown more than once, for example after being hidden; the walk must start only
  // the first time.
  if (started_) return;
  started_ = true;
  check_.Start();
  {
    // Without the blocker, checking the button would emit toggled, and Toggle would call Continue
    // on a walk that Start has only just begun.
    QSignalBlocker block(toggle_);
    toggle_->setChecked(true);
  }
  UpdateButtons();
  timer_->start();
}

void TRouteCheckDialog::Tick() {
  bool more = check_.Step(kMetresPerTick);
  const auto& lines = check_.Lines();
  for (; shown_ < lines.size(); ++shown_) log_->appendPlainText(Q(lines[shown_]));
  if (!more) timer_->stop();
  UpdateButtons();
}

// A pressed button means the walk is running. The check and the timer are switched together, so
// that no tick steps a paused check.
void TRouteCheckDialog::Toggle(bool pressed) {
  if (pressed) {
    check_.Continue();
    timer_->start();
  } else {
    check_.Pause();
    timer_->stop();
  }
  UpdateButtons();
}

void TRouteCheckDialog::UpdateButtons() {
  toggle_->setText(Q(check_.ToggleCaption()));
  toggle_->setEnabled(check_.ToggleEnabled());
  save_->setEnabled(check_.FinishEnabled());
  finish_->setEnabled(check_.FinishEnabled());
}

void TRouteCheckDialog::Save() {
  auto file = dialogs_.SaveFile("Сохранение ошибок при проверке маршрута", "txt",
                                "Текстовые файлы (*.txt)|*.txt|Все файлы|*.*", logDir_, "");
  // An empty result means the user cancelled the file dialog, and nothing is written.
  if (!file) return;
  try {
    check_.Save(*file);
  } catch (const std::exception& e) {
    // A failed write is reported in a box and goes no further, so the form stays open and another
    // file can be chosen.
    ShowErrorBox(prompts_, FailureTitle(e, TRouteCheck::kTitle), e);
  }
}

// Accepting, rejecting and closing the window all end here. The timer stops before Finish, so that
// no tick steps the check after it.
void TRouteCheckDialog::done(int result) {
  timer_->stop();
  check_.Finish();
  QDialog::done(result);
}

}  // namespace orb
