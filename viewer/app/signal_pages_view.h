// The signal pages' widgets: charts through the chart facade, the result
// grids, and each page's buttons and sliders, over the core TSignalPages.
// The main window hands in its page control; the view fills each page and
// redraws the shown one when the position or the page changes. The pages'
// widgets are made on their first need (the panel shown, a trip loaded, any
// of the accessors below), not with the view: the window's first show does
// not wait for them.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <vector>

#include "viewer/core/main_layout.h"
#include "viewer/core/signal_pages.h"

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QScrollArea;
class QSlider;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace orb {

class TChartWidget;
class TResultGridView;
class TSautPointView;

class TSignalPagesView : public QObject {
  Q_OBJECT
 public:
  TSignalPagesView(TSignalPages& Pages, TViewerSettings& Settings, QTabWidget* Tabs);

  // Every chart of the pages, and the trip chart, keeps a plot at least
  // this tall, whatever the user drags the splitter to: room for four
  // values of its vertical axis, each two lines of the screen's tick font
  // (14 px) from the next, as the ALS-EN phase view labels -90, 0, 90, 180.
  static constexpr int kMinPlotHeight = 84;

  // The position the pages show (the main window's navigation line).
  std::function<TSignalPages::TPosition()> Position;
  // A SAUT point was chosen in the list: the route scheme goes there.
  std::function<void(double Distance)> MoveTo;

  // Makes the pages' widgets, once; every accessor and command below calls it.
  void EnsureBuilt() const;
  // Called once the pages' widgets were made (the window adds its own).
  std::function<void()> OnBuilt;

  // Draws the shown page for the position and refreshes its grids.
  void Redraw();
  // After a trip was loaded: the SAUT list and the spectrum controls.
  void TripLoaded();
  // Widgets by page (tests render and capture them).
  const std::vector<TChartWidget*>& Charts() const { return BuiltPart(fCharts); }
  const std::vector<TResultGridView*>& Grids() const { return BuiltPart(fGrids); }
  QListWidget* SAUTList() const { return BuiltPart(fSAUTList); }
  TSautPointView* SAUTPoint() const { return BuiltPart(fSAUTPoint); }
  // The panels of the selected signals (the main window's layout).
  void ApplyLayout(const TMainLayout& Layout);
  // "Параметры сигнала АЛС-ЕН (<code table>)" above the ALS-EN table.
  void SetENHeader(const std::string& Caption);
  std::string ENHeader() const;
  // The labels of the rail-circuit page shown when no code was found.
  QLabel* NoCodeALSNLabel() const { return BuiltPart(fNoCodeALSN); }
  QLabel* NoCodeALSENLabel() const { return BuiltPart(fNoCodeALSEN); }
  QWidget* ALSENPanel() const { return BuiltPart(fALSENPanel); }
  // The height the page control needs for every shown page's content, as
  // drawn for the position, with each chart at its least plot (the grids'
  // columns scroll on their own).
  int LeastHeight();
  // The charts show no model any more (before the models go); makes nothing.
  void ReleaseModels();

 private:
  // A part of the pages, built first if they are not yet.
  template <class T>
  const T& BuiltPart(const T& Part) const {
    EnsureBuilt();
    return Part;
  }
  void Build();
  QWidget* Page(int Index) const;
  TChartWidget* Chart(TChartModel& Model, QWidget* Parent, const char* Keyword);
  TResultGridView* Grid(const TGridModel& Model, int FixedRows, int FixedCols, QWidget* Parent, const char* Keyword);
  // A page laid out in one row: its content widget, whose row Fill fills.
  void BuildRowPage(int Index, void (TSignalPagesView::*Fill)(QWidget* Content, QHBoxLayout* Row));
  void BuildALS(QWidget* content, QHBoxLayout* row);
  void BuildTRC(QWidget* content, QHBoxLayout* row);
  void BuildSAUT(QWidget* content, QHBoxLayout* row);
  void BuildMagnet();
  void BuildSpectrum(QWidget* content, QHBoxLayout* row);
  void BuildGeo();
  void BuildRC(QWidget* content, QHBoxLayout* row);
  void BuildJoints(QWidget* content, QHBoxLayout* row);
  void SyncSpectrumControls();
  void SyncGrids();

  TSignalPages& fPages;
  TViewerSettings& fSettings;
  QTabWidget* fTabs;
  std::vector<TChartWidget*> fCharts;
  std::vector<TResultGridView*> fGrids;
  QListWidget* fSAUTList = nullptr;
  TSautPointView* fSAUTPoint = nullptr;
  std::vector<QToolButton*> fSAUTButtons;
  QToolButton *fDb = nullptr, *fLog = nullptr;
  QSlider *fAmpl = nullptr, *fMinF = nullptr, *fMaxF = nullptr;
  QLabel *fAmplLabel = nullptr, *fMinFLabel = nullptr, *fMaxFLabel = nullptr;
  QCheckBox* fSAUTManual = nullptr;
  QSlider* fSAUTSlider = nullptr;
  QButtonGroup* fALSENGroup = nullptr;
  QLabel* fNameRC = nullptr;
  QWidget* fALSENPanel = nullptr;
  QLabel* fENHeader = nullptr;
  QLabel *fNoCodeALSN = nullptr, *fNoCodeALSEN = nullptr;
  QVBoxLayout* fRCGrids = nullptr;
  QScrollArea* fRCColumn = nullptr;
  QScrollArea* fALSColumn = nullptr;
  QWidget *fRCPanelALSN = nullptr, *fRCPanelALSEN = nullptr, *fRCPanelTRC = nullptr, *fRCPanelMagnet = nullptr;
  QToolButton* fPhaseButton = nullptr;
  bool fSyncing = false;
  bool fBuilt = false;
};

}  // namespace orb
