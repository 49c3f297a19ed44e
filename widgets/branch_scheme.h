// The branch scheme: the catalogue's current line drawn as a horizontal strip
// (stations, hauls, the selected way's block sections with their signals and
// track circuits, block results and the position marker of the measuring car)
// over the drawer model (branches/branch_lines_drawer.h), which keeps the
// position and travels; TSchemeGeometry keeps the scale.
//
//   TBranchSchemeWidget scheme(parent);
//   scheme.SetDrawer(&drawer);          // repaints when the drawer moves or changes line
//   drawer.SetDistance(1.2);            // the marker moves and the view follows
//
// Mouse: left click in edit mode moves the position there (the catalogue
// makes the object at that distance current); elsewhere it is remembered and
// a double click moves there when it lies within the travel limits. Right
// click shows the parameters of the object under it by band (y <= 20 station
// or haul, 21..50 block section, 51..70 track circuit, 71..85 SAUT point);
// below 85 it drags the view. The wheel zooms.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "widgets/branch_scheme_geometry.h"

class QScrollBar;

namespace orb {

class TORBBranchDrawer;
class TRailObject;

// A TColor (0x00BBGGRR) as a QColor.
QColor qColorFromBgr(unsigned color);

class TBranchSchemeWidget : public QWidget {
  Q_OBJECT
 public:
  // Height of the drawn strip; the scroll bar lies below it.
  static constexpr int kStripHeight = 100;

  explicit TBranchSchemeWidget(QWidget* parent = nullptr);
  ~TBranchSchemeWidget() override;

  // The drawer shown (not owned). Its OnChangeLabelPosition and
  // OnSchemeChanged are chained: handlers set before stay called.
  void SetDrawer(TORBBranchDrawer* drawer);
  TORBBranchDrawer* Drawer() const { return drawer_; }

  TSchemeGeometry& Geometry() { return geometry_; }
  const TSchemeGeometry& Geometry() const { return geometry_; }
  void SetRtScale(double value);
  void Scale(TDrawScale scaleType, bool changeDistance);
  void ScaleByDistance(double begin, double end);

  // Distances at the left and right edges of the view.
  double BeginScreenDistance() const { return viewBegin_; }
  double EndScreenDistance() const { return viewBegin_ + geometry_.ViewWidthKm(); }
  // x of a distance in the strip; the distance at an x.
  int XOfDistance(double distance) const;
  double DistanceAtX(int x) const;
  // The object drawn at (x, y) of the strip, by band; nullptr when none.
  TRailObject* ObjectAt(int x, int y) const;

  bool LabelInCenter() const { return labelInCenter_; }
  void SetLabelInCenter(bool value) { labelInCenter_ = value; }
  bool Navigation() const { return navigation_; }
  void SetNavigation(bool value) { navigation_ = value; }

  // The strip as last painted (also for tests and captures).
  QImage RenderStrip();
  // Re-reads the line's length and repaints.
  void Refresh();

  // The text shown by a right click (the object's parameters, one
  // caption=value per line); for tests and for a status line.
  std::function<void(const QString& text)> OnHint;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void PositionChanged();
  void UpdateScrollBar();
  void SetViewBegin(double distance);
  void PaintStrip(QImage& image) const;

  TORBBranchDrawer* drawer_ = nullptr;
  std::function<void()> chainedLabel_, chainedScheme_;
  TSchemeGeometry geometry_;
  QScrollBar* scroll_;
  double viewBegin_ = 0;
  bool labelInCenter_ = false;
  bool navigation_ = true;
  bool updatingScroll_ = false;
  int clickX_ = -1;
  bool dragging_ = false;
  int dragStartX_ = 0;
  double dragStartBegin_ = 0;
};

}  // namespace orb
