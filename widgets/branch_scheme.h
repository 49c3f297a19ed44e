// The branch scheme: the catalogue's current line drawn as a horizontal strip
// (stations, hauls, the selected way's block sections with their signals,
// track circuits and SAUT points, other objects, the kilometre axis, block
// results and measured marks, the travel marks and the position marker of the
// measuring car) over the drawer model (branches/branch_lines_drawer.h), which
// keeps the position and travels. What is drawn is the scene of
// branches/branch_scheme_scene.h; the scale is TSchemeGeometry.
//
// Usage (the terminal, the viewer's route scheme, the editor's scheme panel):
//
//   auto* scheme = new TBranchSchemeWidget(parent);
//   scheme->SetDrawer(&drawer);          // repaints when the drawer moves or changes line
//   scheme->OnChangeRtScale = [..] { scaleEdit->setValue(scheme->PercentScale()); };
//   scheme->SetPercentScale(25);         // or SetRtScale(metres per pixel), Scale(sclTrip, false)
//   drawer.SetDistance(1.2);             // the marker moves and the view follows
//   scheme->Scene().Find(smkCircuitName, tc)  // where an object is drawn (hit-testing)
//
// Mouse: left click in edit mode moves the position there; elsewhere it is
// remembered and a double click moves there when it lies within the travel
// limits. Shift+left shows the ordinate, Ctrl+Alt+left while travelling
// corrects the position to the clicked ordinate. Right click shows the
// parameters of the object under it by band (y <= 20 station or haul, 21..50
// block section, 51..70 track circuit, 71..85 SAUT point), Shift+right those
// of the block result; below 85 it drags the view (and while travelling
// pauses following the car for NavigationTime, as a press on the scroll bar
// does). The wheel zooms.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "branches/branch_scheme_geometry.h"
#include "branches/branch_scheme_scene.h"

class QScrollBar;
class QTimer;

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

  // --- scale ---
  TSchemeGeometry& Geometry() { return geometry_; }
  const TSchemeGeometry& Geometry() const { return geometry_; }
  double RtScale() const { return geometry_.RtScale(); }
  // Metres per pixel within the bounds; fires OnChangeRtScale on a change.
  void SetRtScale(double value);
  // round(RtScale / MaxScale x 100); setting it sets RtScale.
  int PercentScale() const { return geometry_.PercentScale(); }
  void SetPercentScale(int value);
  // MaxScale follows the route length (automatic), or is set by hand.
  void SetAutoScaleBounds(bool value);
  void SetMaxScale(double value);
  // The current block section (sclBlock) or the trip's block results
  // (sclTrip) across the view; with changeDistance the position goes to
  // the middle of the view.
  void Scale(TDrawScale scaleType, bool changeDistance);
  void ScaleByDistance(double begin, double end);

  // --- the view ---
  double BeginScreenDistance() const { return viewBegin_; }
  double EndScreenDistance() const { return viewBegin_ + geometry_.ViewWidthKm(); }
  // x of a distance in the strip; the distance at an x.
  int XOfDistance(double distance) const;
  double DistanceAtX(int x) const;
  // The object a right click at (x, y) of the strip shows, by band.
  TRailObject* ObjectAt(int x, int y) const;
  // What is drawn, as last painted (built afresh by RenderStrip).
  const TSchemeScene& Scene() const { return scene_; }

  // --- properties ---
  bool LabelInCenter() const { return labelInCenter_; }
  void SetLabelInCenter(bool value) { labelInCenter_ = value; }
  bool Navigation() const { return navigation_; }
  void SetNavigation(bool value) { navigation_ = value; }
  bool ShowPOrdin() const { return showPOrdin_; }
  void SetShowPOrdin(bool value);
  bool ShowLabelText() const { return showLabelText_; }
  void SetShowLabelText(bool value);
  bool HighLightLimits() const { return highLightLimits_; }
  void SetHighLightLimits(bool value);
  bool ScrollByDistance() const { return scrollByDistance_; }
  void SetScrollByDistance(bool value) { scrollByDistance_ = value; }
  // While set, the scheme never changes the mouse cursor or the focus.
  bool FixedCursor() const { return fixedCursor_; }
  void SetFixedCursor(bool value) { fixedCursor_ = value; }
  // Length of a navigation pause while travelling, ms.
  int NavigationTime() const { return navigationTime_; }
  void SetNavigationTime(int ms);
  // True while the view does not follow the car (the operator looks around).
  bool NavigationPaused() const { return paused_; }
  void EndNavigationPause();
  QScrollBar* ScrollBar() const { return scroll_; }

  // The strip painted afresh (also for tests and captures).
  QImage RenderStrip();
  // Re-reads the line's length and repaints.
  void Refresh();

  // --- events ---
  std::function<void()> OnChangeRtScale;
  // The mouse entered or left the strip (whatever FixedCursor is).
  std::function<void()> OnDrawerMouseEnter;
  std::function<void()> OnDrawerMouseLeave;
  // The user moved the position on the strip (a click or double click;
  // the drawer's own label event has fired before).
  std::function<void()> OnPositionPicked;
  // Painting failed (the strip stays empty); the program logs the message.
  std::function<void(const std::string& message)> OnPaintError;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void PositionChanged();
  void SchemeChanged();
  // After a change of the scale: the view follows, OnChangeRtScale fires.
  void ScaleChanged(double oldScale);
  void UpdateScrollBar();
  void SetViewBegin(double distance);
  void PaintStrip(QImage& image);
  void ShowHint(const QString& text, QPoint pos);
  void StartNavigationPause();
  void NavigationTick();
  void SetCursorShape(Qt::CursorShape shape);
  bool Travelling() const;

  TORBBranchDrawer* drawer_ = nullptr;
  std::function<void()> chainedLabel_, chainedScheme_;
  TSchemeGeometry geometry_;
  TSchemeScene scene_;
  QScrollBar* scroll_;
  QTimer* navigationTimer_;
  double viewBegin_ = 0;
  double autoScrollBegin_ = -1;
  bool labelInCenter_ = false;
  bool navigation_ = true;
  bool showPOrdin_ = false;
  bool showLabelText_ = false;
  bool highLightLimits_ = false;
  bool scrollByDistance_ = true;
  bool fixedCursor_ = false;
  int navigationTime_ = 3000;
  bool paused_ = false;
  int pauseScroll_ = -1;
  bool updatingScroll_ = false;
  int clickX_ = -1;
  bool dragging_ = false;
  int dragStartX_ = 0;
  double dragStartBegin_ = 0;
  QPointer<QWidget> focusBefore_;
};

}  // namespace orb
