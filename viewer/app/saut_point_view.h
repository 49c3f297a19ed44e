// The SAUT page of the viewer: the list of the trip's SAUT points, the
// passage, loop and telegram grids of the selected point, its telegram
// description, the captions and the chart of its loop signals. Behaviour in
// TSautView; this widget only copies its texts into the controls.
#pragma once

#include <QWidget>
#include <memory>

#include "viewer/core/saut_view.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

namespace orb {

class TChartWidget;

class TSautPointView : public QWidget {
  Q_OBJECT
 public:
  explicit TSautPointView(QWidget* parent = nullptr);
  ~TSautPointView() override;

  // Shows the SAUT points of a loaded trip (they must outlive the view or be
  // replaced first).
  void SetPoints(const std::vector<analysis::TSAUT>& Points, TSAUTCurrentLimits Limits);
  TSautView* Model() const { return fModel.get(); }
  // Shows point Index of the list (the page's own list follows the
  // navigation); nothing outside it.
  void Select(int Index);
  // The view's own list and chart, hidden where a page has its own.
  void ShowListAndChart(bool Show);

  QListWidget* List() const { return fList; }
  QTableWidget* PlaceGrid() const { return fPlace; }
  QTableWidget* ParamGrid() const { return fParam; }
  QTableWidget* DecodeGrid() const { return fDecode; }
  QPlainTextEdit* DecodeMemo() const { return fMemo; }
  QLabel* CaptionLabel() const { return fCaption; }
  QLabel* DeltaLabel() const { return fDelta; }
  QLabel* LBULabel() const { return fLBU; }

 private:
  void Refresh();

  std::unique_ptr<TSautView> fModel;
  QListWidget* fList;
  QTableWidget* fPlace;
  QTableWidget* fParam;
  QTableWidget* fDecode;
  QPlainTextEdit* fMemo;
  QLabel* fCaption;
  QLabel* fDelta;
  QLabel* fLBU;
  TChartWidget* fChart;
};

}  // namespace orb
