#include "editor/app/branch_dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/app/editor_dialogs.h"
#include "editor/core/key_events.h"

namespace orb {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TBranchOffsetDialog::TBranchOffsetDialog(QWidget* parent, TBranchOffsetModel& model, IUserPrompts& prompts)
    : QDialog(parent), model_(model), prompts_(prompts) {
  setObjectName("frmBranchOffset");
  setWindowTitle("Сдвиг ординат всех объектов ветки");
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
  decrease_->setChecked(model_.Decrease);
  increase_->setChecked(!model_.Decrease);
  groupLayout->addWidget(decrease_);
  groupLayout->addWidget(increase_);
  auto* row = new QHBoxLayout;
  offset_ = new QLineEdit(this);
  offset_->setObjectName("edtOffset");
  offset_->setMaxLength(TBranchOffsetModel::kInputMaxLength);
  InstallKeyFilter(offset_, FloatKeyPress);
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
  model_.Decrease = decrease_->isChecked();
  model_.Apply(offset_->text().toStdString(), prompts_);
  accept();
}

}  // namespace orb
