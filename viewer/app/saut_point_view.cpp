/*
 * Shows one SAUT point at a time. SetPoints builds a new TSautView over the points, a choice in
 * the list or a call of Select changes its index, and Refresh copies its texts into the grids,
 * labels and memo. The chart draws from a chart model owned by that TSautView, so it is detached
 * before the view model goes away. The list's signals are blocked while SetPoints and Select
 * change it, so that its handler does not run in between.
 */
#include "viewer/app/saut_point_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "viewer/app/plain_widgets.h"
#include "widgets/chart_widget.h"
#include "widgets/layouts.h"
#include "widgets/qt_text.h"

namespace orb {

namespace {

// A cell's red frame (a value out of its limits), in the item's data.
constexpr int kRedFrameRole = Qt::UserRole + 1;

// The table's own painting, and a 2-pixel red frame round a framed cell.
class TRedFrameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    // An item without this role yields an invalid variant, which reads as false, so it gets no
    // frame.
    if (!index.data(kRedFrameRole).toBool()) return;
    p->save();
    p->setPen(QColor(255, 0, 0));
    for (int i = 0; i < 2; ++i) p->drawRect(option.rect.adjusted(i, i, -i - 1, -i - 1));
    p->restore();
  }
};

QTableWidget* MakeGrid(int Cols, int Rows, QWidget* parent) {
  auto* g = new QTableWidget(Rows, Cols, parent);
  g->setItemDelegate(new TRedFrameDelegate(g));
  MakeFixedTable(*g, 20);
  g->setSelectionMode(QAbstractItemView::NoSelection);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows count 20 pixels each, the figure given to MakeFixedTable: 3 rows take 60 plus the frame
  // at top and bottom.
  g->setFixedHeight(Rows * 20 + 2 * g->frameWidth());
  return g;
}

void CopyGrid(const TGridModel& m, QTableWidget* g) {
  for (int r = 0; r < m.RowCount(); ++r)
    for (int c = 0; c < m.ColCount(); ++c) {
      auto* item = new QTableWidgetItem(Q(m.Text(c, r)));
      item->setData(kRedFrameRole, m.Cell(c, r).RedFrame);
      // The table owns the item and deletes the one it replaces, so repeated refreshes do not pile
      // items up.
      g->setItem(r, c, item);
    }
  g->resizeColumnsToContents();
  // The grid never narrower than its columns: no value is cut.
  int width = 2 * g->frameWidth();
  // Summed after resizeColumnsToContents, since the widths change with each point's texts.
  for (int c = 0; c < g->columnCount(); ++c) width += g->columnWidth(c);
  g->setMinimumWidth(width);
}

// Black is set explicitly too, so a label that was red for the previous point does not stay red.
void SetRed(QLabel* l, bool red) { l->setStyleSheet(red ? "color: red;" : "color: black;"); }

}  // namespace

TSautPointView::TSautPointView(QWidget* parent) : QWidget(parent) {
  auto* row = Marginless<QHBoxLayout>(this);
  fList = new QListWidget(this);
  fList->setFixedWidth(90);
  row->addWidget(fList);
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  row->addLayout(col, 1);
  fCaption = new QLabel(this);
  col->addWidget(fCaption);
  fPlace = MakeGrid(3, 2, this);
  col->addWidget(fPlace);
  fParam = MakeGrid(7, 3, this);
  col->addWidget(fParam);
  fDelta = new QLabel(this);
  col->addWidget(fDelta);
  fDecode = MakeGrid(6, 2, this);
  col->addWidget(fDecode);
  fLBU = new QLabel(this);
  col->addWidget(fLBU);
  auto* lower = new QHBoxLayout;
  fMemo = new QPlainTextEdit(this);
  fMemo->setReadOnly(true);
  fMemo->setMinimumWidth(260);
  // At least four lines of the telegram's description.
  fMemo->setMinimumHeight(fMemo->fontMetrics().lineSpacing() * 4 + 2 * fMemo->frameWidth() + 8);
  lower->addWidget(fMemo, 1);
  fChart = new TChartWidget(this);
  lower->addWidget(fChart, 1);
  col->addLayout(lower, 1);
  connect(fList, &QListWidget::currentRowChanged, this, [this](int r) {
    // The row is -1 when the list has no current item; the row already selected needs no second
    // refresh.
    if (!fModel || r < 0 || r == fModel->ListIndex()) return;
    fModel->Select(r);
    Refresh();
  });
  // Static because the model goes on using the points after the constructor returns. This first
  // call also gives fModel a value, which Refresh uses without a check.
  static const std::vector<analysis::TSAUT> kNone;
  SetPoints(kNone, {});
}

// fModel is destroyed before the child widgets, which go with the QWidget base, so the chart must
// drop its model here.
TSautPointView::~TSautPointView() { fChart->SetModel(nullptr); }

void TSautPointView::SetPoints(const std::vector<analysis::TSAUT>& Points, TSAUTCurrentLimits Limits) {
  // The assignment below frees the old model, and the chart would be left with a dangling pointer.
  fChart->SetModel(nullptr);
  fModel = std::make_unique<TSautView>(Points, Limits);
  fChart->SetModel(&fModel->Chart());
  fList->blockSignals(true);
  fList->clear();
  for (const std::string& s : fModel->ListItems()) fList->addItem(Q(s));
  fList->setEnabled(fModel->ListEnabled());
  fList->setCurrentRow(fModel->ListIndex());
  fList->blockSignals(false);
  Refresh();
}

void TSautPointView::Select(int Index) {
  // With 5 items only 0 to 4 pass, and nothing is selected while the list is disabled.
  if (!fModel || Index < 0 || Index >= static_cast<int>(fModel->ListItems().size()) || !fModel->ListEnabled()) return;
  if (Index != fModel->ListIndex()) fModel->Select(Index);
  // The list's row is set from the model even when the index was already selected.
  fList->blockSignals(true);
  fList->setCurrentRow(fModel->ListIndex());
  fList->blockSignals(false);
  Refresh();
}

void TSautPointView::ShowListAndChart(bool Show) {
  fList->setVisible(Show);
  fChart->setVisible(Show);
}

void TSautPointView::Refresh() {
  CopyGrid(fModel->PlaceGrid(), fPlace);
  CopyGrid(fModel->ParamGrid(), fParam);
  CopyGrid(fModel->DecodeGrid(), fDecode);
  QStringList lines;
  for (const std::string& l : fModel->DecodeLines()) lines << Q(l);
  fMemo->setPlainText(lines.join('\n'));
  fMemo->moveCursor(QTextCursor::Start);
  fCaption->setText(Q(fModel->Caption()));
  fDelta->setText(Q(fModel->DeltaCaption()));
  SetRed(fDelta, fModel->DeltaCaptionRed());
  fLBU->setText(Q(fModel->LBUCaption()));
  SetRed(fLBU, fModel->LBUCaptionRed());
}

}  // namespace orb
