/*
 * Shows the drawer's branch as a strip of track and keeps the visible stretch, the scale and the
 * scroll bar in step. The drawer's two callbacks drive it: a changed scheme leads to Refresh, a
 * changed position to PositionChanged, which moves the view after the position unless a navigation
 * pause holds it still. The left edge viewBegin_, a distance, is the shared state from which the
 * scroll bar, painting and mouse positions are worked out. Each paint rebuilds the scene's shapes
 * and draws them into an image. A drawer must stay alive until it is detached, since detaching
 * writes its callbacks back.
 */
#include "widgets/branch_scheme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>

#include "branches/branch_lines.h"
#include "model/rail_objects.h"

namespace orb {

// The lowest byte is red, the reverse of Qt's own packed order: 0x0000FF gives QColor(255, 0, 0).
QColor qColorFromBgr(unsigned color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

using namespace scheme_colors;

namespace {

constexpr int kScrollBarHeight = 16;
// Below this y a right press drags the view.
constexpr int kDragBand = 85;

// Points downwards: the base is 2 * w wide at y and the tip lies 8 pixels below it.
QPolygon Triangle(int x, int y, int w) { return QPolygon({QPoint(x - w, y), QPoint(x + w, y), QPoint(x, y + 8)}); }

// The symbol of an other object by its kind.
void DrawOtherObject(QPainter& p, const TSchemeShape& s) {
  const int x = (s.X + s.X2) / 2;
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(x, 18, x, 25);
  switch (s.Variant) {
    case 0:  // a crossing: two crossed lines
      p.drawLine(x - 4, 8, x + 4, 16);
      p.drawLine(x + 4, 8, x - 4, 16);
      break;
    case 1:  // a bridge: a box
      p.setBrush(Qt::NoBrush);
      p.drawRect(x - 4, 8, 8, 8);
      break;
    case 2:  // a tunnel: an arc
      // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
      // ellipse.
      p.drawArc(x - 4, 8, 8, 10, 0, 180 * 16);
      break;
    case 3:  // a platform: a filled box
      p.fillRect(x - 4, 10, 9, 5, Qt::black);
      break;
    case 4:  // a sign: a triangle
      p.setBrush(Qt::black);
      p.drawPolygon(QPolygon({QPoint(x - 4, 16), QPoint(x + 4, 16), QPoint(x, 8)}));
      break;
    default:  // anything else: a circle
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(x - 4, 8, 8, 8);
      break;
  }
}

// The side must be 1 or -1, as it also scales the arm. With sx = 100 the lamp covers 106 to 118
// for side 1 and 82 to 94 for side -1; the arm at y 43 meets the lamp at half its height.
void DrawSignal(QPainter& p, int sx, int side, QColor pen, QColor fill) {
  p.setPen(QPen(pen, 1));
  p.drawLine(sx, 37, sx, 48);
  p.drawLine(sx, 43, sx + 6 * side, 43);
  p.setBrush(fill);
  p.drawEllipse(QRect(side > 0 ? sx + 6 : sx - 18, 37, 12, 12));
}

}  // namespace

TBranchSchemeWidget::TBranchSchemeWidget(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollBar(Qt::Horizontal, this)), navigationTimer_(new QTimer(this)) {
  setFixedHeight(kStripHeight + kScrollBarHeight + 4);
  // Without tracking, moves with no button held would not arrive and the cursor could not change
  // with the modifier keys.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  scroll_->hide();
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
    // UpdateScrollBar sets the bar from viewBegin_, which fires this signal too. Without the guard
    // the bar's whole pixel value would be converted back and overwrite the exact distance.
    if (updatingScroll_) return;
    viewBegin_ = geometry_.PixelsToDistance(value);
    update();
  });
  // Taking hold of the slider during travel suspends the following, otherwise the next position
  // would pull the view away from the user.
  connect(scroll_, &QScrollBar::sliderPressed, this, [this] {
    if (Travelling()) StartNavigationPause();
  });
  connect(navigationTimer_, &QTimer::timeout, this, [this] { NavigationTick(); });
}

// Detaching removes the lambdas that hold this widget from the drawer. The Refresh at the end of
// SetDrawer still finds the scroll bar, because QWidget deletes its children only after this body.
TBranchSchemeWidget::~TBranchSchemeWidget() { SetDrawer(nullptr); }

void TBranchSchemeWidget::SetDrawer(TORBBranchDrawer* drawer) {
  if (drawer_ == drawer) return;
  if (drawer_) {
    // The handlers go back as they were found at attaching, so anything hooked onto the drawer
    // after this widget must be unhooked before it.
    drawer_->OnChangeLabelPosition = chainedLabel_;
    drawer_->OnSchemeChanged = chainedScheme_;
  }
  drawer_ = drawer;
  chainedLabel_ = nullptr;
  chainedScheme_ = nullptr;
  if (drawer_) {
    chainedLabel_ = drawer_->OnChangeLabelPosition;
    chainedScheme_ = drawer_->OnSchemeChanged;
    // The handler found at attaching runs first, then the widget's own reaction, so several
    // listeners can share one drawer.
    drawer_->OnChangeLabelPosition = [this] {
      if (chainedLabel_) chainedLabel_();
      PositionChanged();
    };
    drawer_->OnSchemeChanged = [this] {
      if (chainedScheme_) chainedScheme_();
      SchemeChanged();
    };
  }
  Refresh();
}

bool TBranchSchemeWidget::Travelling() const { return drawer_ && drawer_->Travel(); }

void TBranchSchemeWidget::SchemeChanged() {
  // Stopping the travel ends a navigation pause at once.
  if (paused_ && !Travelling()) EndNavigationPause();
  Refresh();
}

void TBranchSchemeWidget::Refresh() {
  geometry_.SetSize(drawer_ ? drawer_->MainLen() : 0, width());
  // A negative value tells PositionChanged to start following afresh instead of from the present
  // view; every change of size or scale sets it.
  autoScrollBegin_ = -1;
  // Needed besides the call below, since PositionChanged returns without touching the bar during a
  // pause or when following is off.
  UpdateScrollBar();
  PositionChanged();
}

void TBranchSchemeWidget::UpdateScrollBar() {
  updatingScroll_ = true;
  const bool needed = drawer_ && drawer_->Branch() && geometry_.ScrollNeeded();
  scroll_->setVisible(needed);
  scroll_->setGeometry(0, kStripHeight + 2, width(), kScrollBarHeight);
  // The bar counts pixels of the left edge: a branch 5000 pixels long in a widget 800 wide gives 0
  // to 4200, and a branch that fits gives 0 to 0.
  scroll_->setRange(0, std::max(0, geometry_.PixelLength() - width()));
  scroll_->setPageStep(std::max(1, width()));
  scroll_->setValue(geometry_.DistanceToPixels(viewBegin_));
  updatingScroll_ = false;
}

void TBranchSchemeWidget::SetViewBegin(double distance) {
  // Only the left end is limited here; the drag handler works out the right limit itself.
  viewBegin_ = std::max(0.0, distance);
  UpdateScrollBar();
  update();
}

void TBranchSchemeWidget::PositionChanged() {
  if (!drawer_ || !drawer_->Branch()) {
    SetViewBegin(0);
    return;
  }
  if (paused_ || !scrollByDistance_) {
    update();  // only the marker moves
    return;
  }
  // Outside travel the position is centred whatever labelInCenter_ says.
  const bool centred = labelInCenter_ || !drawer_->Travel();
  // Only the sign of autoScrollBegin_ matters here. Once following has begun, the current
  // viewBegin_ is passed on, so a shift made by scrolling is the new starting point.
  const double begin = geometry_.FollowPosition(drawer_->Distance(), centred, autoScrollBegin_ < 0 ? -1 : viewBegin_);
  autoScrollBegin_ = begin;
  SetViewBegin(begin);
}

void TBranchSchemeWidget::SetRtScale(double value) {
  // A false result ends the call without a repaint or a notice to OnChangeRtScale.
  if (!geometry_.SetRtScale(value)) return;
  autoScrollBegin_ = -1;
  UpdateScrollBar();
  PositionChanged();
  if (OnChangeRtScale) OnChangeRtScale();
}

// The percentage is of the largest scale: with a maximum of 40, a value of 25 asks for 10.
void TBranchSchemeWidget::SetPercentScale(int value) { SetRtScale(value * geometry_.MaxScale() / 100.0); }

void TBranchSchemeWidget::SetAutoScaleBounds(bool value) {
  // Changing the bounds can move the scale itself, so the old value is read first and ScaleChanged
  // reports only a real difference.
  const double old = geometry_.RtScale();
  geometry_.SetAutoScaleBounds(value);
  ScaleChanged(old);
}

void TBranchSchemeWidget::SetMaxScale(double value) {
  const double old = geometry_.RtScale();
  geometry_.SetMaxScale(value);
  ScaleChanged(old);
}

void TBranchSchemeWidget::ScaleChanged(double oldScale) {
  autoScrollBegin_ = -1;
  UpdateScrollBar();
  PositionChanged();
  if (geometry_.RtScale() != oldScale && OnChangeRtScale) OnChangeRtScale();
}

// Fits a stretch of the branch into the view. sclBlock takes the current block, failing that the
// haul, then the station, and at last one unit either side of the position, so position 12 gives
// 11 to 13. Other types take the stretch of the block results, or the whole length when there are
// none.
void TBranchSchemeWidget::Scale(TDrawScale scaleType, bool changeDistance) {
  if (!drawer_ || !drawer_->Branch()) return;
  TBranchLine* line = drawer_->Branch();
  TORBBranches* branches = drawer_->Branches();
  double begin = 0, end = drawer_->MainLen();
  if (scaleType == sclBlock) {
    TRailObject* span = nullptr;
    if (branches) {
      span = branches->CurrentBlock();
      if (!span) span = branches->CurrentHaul();
      if (!span) span = branches->CurrentStation();
    }
    if (span) {
      // An object's begin may be greater than its end, so the two are put in ascending order
      // before fitting.
      begin = std::min(span->BeginDistance(), span->EndDistance());
      end = std::max(span->BeginDistance(), span->EndDistance());
    } else {
      begin = drawer_->Distance() - 1;
      end = drawer_->Distance() + 1;
    }
  } else if (line->BlockResultsCount() > 0) {
    const TRailObjList& results = line->BlockResultsList();
    begin = results.Objects(0)->BeginDistance();
    end = results.Objects(results.Count() - 1)->EndDistance();
  }
  const double oldScale = geometry_.RtScale();
  const double left = geometry_.ScaleToSpan(begin, end);
  if (changeDistance) {
    SetViewBegin(left);
    // The position goes to the middle of the new view: a left edge of 10 and a width of 4 give 12,
    // capped at the branch's length.
    drawer_->SetDistance(std::min(drawer_->MainLen(), left + geometry_.ViewWidthKm() / 2));
  } else {
    // Here the position stays where it is and the computed left edge is dropped; only the new
    // scale is kept and the view follows the position again.
    autoScrollBegin_ = -1;
    UpdateScrollBar();
    PositionChanged();
  }
  if (geometry_.RtScale() != oldScale && OnChangeRtScale) OnChangeRtScale();
}

// Unlike Scale, this leaves the drawer's position alone and needs no branch.
void TBranchSchemeWidget::ScaleByDistance(double begin, double end) {
  const double oldScale = geometry_.RtScale();
  SetViewBegin(geometry_.ScaleByDistance(begin, end));
  if (geometry_.RtScale() != oldScale && OnChangeRtScale) OnChangeRtScale();
}

int TBranchSchemeWidget::XOfDistance(double distance) const {
  // Both ends are turned into pixels before subtracting, matching the addition in DistanceAtX, so
  // the two functions undo each other up to rounding.
  return geometry_.DistanceToPixels(distance) - geometry_.DistanceToPixels(viewBegin_);
}

double TBranchSchemeWidget::DistanceAtX(int x) const {
  return geometry_.PixelsToDistance(geometry_.DistanceToPixels(viewBegin_) + x);
}

TRailObject* TBranchSchemeWidget::ObjectAt(int x, int y) const {
  return drawer_ ? SchemeObjectAt(*drawer_, DistanceAtX(x), y) : nullptr;
}

void TBranchSchemeWidget::SetShowPOrdin(bool value) {
  showPOrdin_ = value;
  update();
}

void TBranchSchemeWidget::SetShowLabelText(bool value) {
  showLabelText_ = value;
  update();
}

void TBranchSchemeWidget::SetHighLightLimits(bool value) {
  highLightLimits_ = value;
  update();
}

// At least 1, since a timer of 0 ms would fire on every pass of the event loop. A pause already
// running keeps its old interval.
void TBranchSchemeWidget::SetNavigationTime(int ms) { navigationTime_ = std::max(1, ms); }

// --- navigation pause ---

void TBranchSchemeWidget::StartNavigationPause() {
  paused_ = true;
  autoScrollBegin_ = -1;
  // Remembers where the bar stood, so that the first tick can tell whether the user has moved it
  // since.
  pauseScroll_ = scroll_->value();
  navigationTimer_->start(navigationTime_);
}

void TBranchSchemeWidget::NavigationTick() {
  // The pause ends after one whole interval without movement or drag. With 5000 ms and a scroll at
  // 3 s, the tick at 5 s only notes the new value and the one at 10 s ends the pause.
  if (scroll_->value() == pauseScroll_ && !dragging_) {
    EndNavigationPause();
    return;
  }
  pauseScroll_ = scroll_->value();
}

void TBranchSchemeWidget::EndNavigationPause() {
  navigationTimer_->stop();
  if (!paused_) return;
  // Cleared before PositionChanged, which would otherwise take the pause as still on and merely
  // repaint.
  paused_ = false;
  PositionChanged();
}

// --- painting ---

QImage TBranchSchemeWidget::RenderStrip() {
  // At least one pixel wide, because an image of zero width is null and no painter can open on it.
  QImage image(std::max(1, width()), kStripHeight, QImage::Format_RGB32);
  PaintStrip(image);
  return image;
}

void TBranchSchemeWidget::PaintStrip(QImage& image) {
  image.fill(qColorFromBgr(kBackground));
  // Emptied before the drawer is checked, so shapes of a detached drawer do not linger.
  scene_.Clear();
  if (!drawer_) return;
  TSchemeView view;
  view.Begin = viewBegin_;
  view.Width = image.width();
  view.ScrollShown = scroll_->isVisible();
  view.ShowPOrdin = showPOrdin_;
  view.ShowLabelText = showLabelText_;
  view.HighLightLimits = highLightLimits_;
  // An exception must not leave a paint event, as Qt does not carry it through its event loop. The
  // half-built scene is dropped, the strip stays plain background, and OnPaintError gets the
  // message.
  try {
    scene_.Build(*drawer_, geometry_, view);
  } catch (const std::exception& e) {
    scene_.Clear();
    if (OnPaintError) OnPaintError(e.what());
    return;
  }
  QPainter p(&image);
  QFont font = p.font();
  font.setPointSize(7);
  font.setBold(true);
  p.setFont(font);
  auto text = [&](const TSchemeShape& s, QColor c) {
    p.setPen(c);
    // A text may run past its shape: the box is 40 pixels wider than the shape and at least 200,
    // so a shape 30 wide gets 200 and one 300 wide gets 340.
    p.drawText(QRect(s.X, s.Y, std::max(200, s.X2 - s.X + 40), kSchemeTextHeight + 2), Qt::AlignLeft | Qt::AlignTop,
               QString::fromStdString(s.Text));
  };
  // The result bands lie under everything else: the picket ticks and the
  // marks stay visible on them.
  for (const TSchemeShape* s : scene_.FindAll(smkResultBand))
    p.fillRect(QRect(QPoint(s->X, 87), QPoint(s->X2, 99)), qColorFromBgr(s->Fill));
  // Shapes are painted in the scene's order, later ones over earlier ones, which matters most for
  // the XOR marks near the end.
  for (const TSchemeShape& s : scene_.Shapes()) {
    const QColor color = qColorFromBgr(s.Color), fill = qColorFromBgr(s.Fill);
    const int cx = (s.X + s.X2) / 2;
    // Reset for each shape, as several cases leave a brush behind that would fill the next
    // outlined box or circle.
    p.setBrush(Qt::NoBrush);
    switch (s.Mark) {
      case smkStationName:
      case smkBlockName:
      case smkCircuitName:
      case smkKmNumber:
      case smkKmUnusual:
      case smkResultNumber:
      case smkMetresLeft:
      case smkMetresPassed:
        text(s, color);
        break;
      case smkTrackLine:
        // Qt's default square cap would lengthen the line by half the pen width at both ends and
        // push neighbouring sections into each other.
        p.setPen(QPen(color, s.Pen, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(s.X, 18, s.X2, 18);
        break;
      case smkItemBorder:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(cx, 11, cx, 24);
        if (s.Variant)
          for (int y : {11, 12, 23, 24}) p.drawLine(cx - 3, y, cx + 3, y);
        break;
      case smkStationAxis: {
        const int ax = s.X + 5;
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(ax, 13, ax, 22);
        p.drawLine(ax, 31, ax, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(Triangle(ax, 31, 5));
        // The second triangle touches the first: with s.X = 100 they cover 100 to 110 and 110 to
        // 120.
        if (s.Variant2) p.drawPolygon(Triangle(ax + 10, 31, 5));
        p.fillRect(ax - 3, 47, 7, 2, Qt::black);
        break;
      }
      case smkHaulBracket: {
        const QPoint bracket[] = {QPoint(s.X, 18), QPoint(s.X + 9, 28), QPoint(s.X2 - 9, 28), QPoint(s.X2, 18)};
        p.setPen(QPen(Qt::black, 4));
        p.drawPolyline(bracket, 4);
        break;
      }
      case smkBlockSignal:
        // The sign of Variant picks both the end and the direction, so the lamp points into the
        // shape: for 100 to 140 the mast stands at 100 with the lamp to its right, or at 140 with
        // the lamp to its left.
        DrawSignal(p, s.Variant > 0 ? s.X : s.X2, s.Variant, Qt::black, fill);
        break;
      case smkOperatorMark:
        DrawSignal(p, cx, 1, color, fill);
        break;
      case smkCircuitBorder:
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(s.X + 7, 18, s.X + 7, 52);
        p.drawRect(s.X, 52, 15, 15);
        break;
      case smkGenerator:
        p.fillRect(s.X + 2, 57, 6, 6, Qt::black);
        break;
      case smkReceiver:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(s.X + 1, 56, s.X2 - 1, 63);
        p.drawLine(s.X2 - 1, 56, s.X + 1, 63);
        break;
      case smkSautPoint:
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(cx, 18, cx, 69);
        p.drawEllipse(QRect(cx - 8, 69, 16, 16));
        p.drawText(QRect(cx - 8, 69, 16, 16), Qt::AlignCenter, "~");
        break;
      case smkOtherObject:
        DrawOtherObject(p, s);
        break;
      case smkKmTick:
        p.setPen(QPen(color, s.Pen, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(cx, 97, cx, 100);
        break;
      case smkResultBand:  // painted first, under the axis
        break;
      case smkJTCResult:
        p.fillRect(cx - 3, 57, 6, 6, color);
        break;
      case smkSautResult:
        p.setPen(QPen(color, 2));
        p.drawEllipse(QRect(cx - 6, 71, 12, 12));
        break;
      case smkJoint:
        p.setPen(QPen(color, 2));
        p.drawLine(cx, 11, cx, 24);
        for (int y : {11, 24}) p.drawLine(cx - 3, y, cx + 3, y);
        break;
      case smkKPTChange: {
        p.setPen(QPen(Qt::black, 1));
        const auto space = s.Text.find(' ');
        // The text holds two parts parted by its first space. The tick stands just after the
        // measured width of the first part, which is then set flush right against it, and the rest
        // follows on the other side.
        const int x = s.X + SchemeTextWidth(s.Text.substr(0, space)) + 2;
        p.drawLine(x, 2, x, 14);
        p.drawText(QRect(s.X, 2, x - s.X, kSchemeTextHeight + 2), Qt::AlignRight | Qt::AlignTop,
                   QString::fromStdString(s.Text.substr(0, space)));
        p.drawText(QRect(x + 2, 2, 60, kSchemeTextHeight + 2), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(s.Text.substr(space + 1)));
        break;
      }
      case smkOrdinJump: {
        // A search from the end limited to position 0 is a test for the prefix. A text beginning
        // with the arrow has its tick at the right end of the shape, others at the left.
        const bool backward = s.Text.rfind("<-", 0) == 0;
        const int x = backward ? s.X2 : s.X;
        p.setPen(QPen(color, 1));
        p.drawLine(x, 77, x, 86);
        p.drawText(QRect(s.X, 76, s.X2 - s.X + 20, kSchemeTextHeight + 2), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(s.Text));
        break;
      }
      case smkAlsnFall:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(fill);
        p.drawEllipse(QRect(s.X, 15, 6, 6));
        break;
      case smkSearchWindow:
        // XOR combines the fill with what is already painted, so the marks beneath stay readable.
        // The normal mode must be put back afterwards or all later shapes would be mixed in the
        // same way.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(QPoint(s.X, 0), QPoint(s.X2, kStripHeight)), fill);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
      case smkSearchWindowEnd:
        p.setPen(QPen(color, 1));
        p.drawLine(s.X, 0, s.X, kStripHeight);
        break;
      case smkTravelStart:
        p.setPen(QPen(color, 2));
        p.drawLine(s.X, 0, s.X, 14);
        p.setBrush(color);
        p.drawPolygon(QPolygon({QPoint(s.X, 0), QPoint(s.X2, 3), QPoint(s.X, 7)}));
        break;
      case smkPositionMarker:
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(cx, 0, cx, kStripHeight);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
  }
  // Called last, after the shapes, with the distances at the two screen edges; the painter on the
  // image is still open at this point.
  if (drawer_->OnDraw && drawer_->Branch()) drawer_->OnDraw(scene_.BeginScreenDistance(), scene_.EndScreenDistance());
}

void TBranchSchemeWidget::paintEvent(QPaintEvent*) {
  // The strip is drawn into an RGB32 image first, which gives the XOR modes a raster target
  // whatever the window itself is painted on.
  QImage strip(std::max(1, width()), kStripHeight, QImage::Format_RGB32);
  PaintStrip(strip);
  QPainter p(this);
  p.drawImage(0, 0, strip);
}

void TBranchSchemeWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The width enters both the geometry and the scroll range, so a resize recomputes them and
  // starts following afresh.
  Refresh();
}

// --- mouse and keys ---

void TBranchSchemeWidget::ShowHint(const QString& text, QPoint pos) {
  // Qt takes an empty text as a request to hide the tip, so such a hint is skipped instead.
  if (text.isEmpty()) return;
  QToolTip::showText(mapToGlobal(pos), text, this);
}

void TBranchSchemeWidget::SetCursorShape(Qt::CursorShape shape) {
  if (!fixedCursor_) setCursor(shape);
}

// The modifiers are tested before the plain action. With the left button Shift shows the ordinate,
// Ctrl+Alt corrects it, and a bare click picks a place; with the right button Shift shows the
// result, the lower band drags, and elsewhere the object is described. Presses below the strip are
// ignored.
void TBranchSchemeWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (!drawer_ || !drawer_->Branch() || pos.y() > kStripHeight) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  const double d = DistanceAtX(pos.x());
  if (event->button() == Qt::LeftButton) {
    if (mods & Qt::ShiftModifier) {
      ShowHint(QString::fromStdString(SchemeOrdinateHint(*drawer_, d, showPOrdin_)),
               pos + QPoint(10, showPOrdin_ ? 10 : 20));
      return;
    }
    if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier)) {
      // Ties the current sector's ordinate to the place clicked. The return below applies outside
      // travel as well, so this key combination is not taken for a plain click.
      if (drawer_->Travel() && navigation_)
        drawer_->SetOrdinInSector(drawer_->CurrentSectorIndex(), drawer_->DistanceToOrdin(d));
      return;
    }
    if (!navigation_) return;
    // Kept for mouseDoubleClickEvent: outside edit mode a single click only remembers the place
    // and the double click moves there.
    clickX_ = pos.x();
    if (drawer_->EditMode()) {
      drawer_->SetDistance(std::clamp(d, 0.0, drawer_->MainLen()));
      if (OnPositionPicked) OnPositionPicked();
    }
    return;
  }
  if (event->button() != Qt::RightButton) return;
  if (mods & Qt::ShiftModifier) {
    ShowHint(QString::fromStdString(SchemeResultHint(*drawer_, d)), pos + QPoint(10, 20));
    return;
  }
  if (pos.y() > kDragBand) {
    dragging_ = true;
    dragStartX_ = pos.x();
    // The drag is measured from this fixed start, so rounding does not add up from one move to the
    // next.
    dragStartBegin_ = viewBegin_;
    if (drawer_->Travel()) StartNavigationPause();
    return;
  }
  ShowHint(QString::fromStdString(SchemeObjectHint(*drawer_, d, pos.y())), pos + QPoint(10, 20));
}

void TBranchSchemeWidget::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    SetCursorShape(Qt::SplitHCursor);
    const int dx = int(event->position().x()) - dragStartX_;
    // The last left edge that still fills the widget: 5000 pixels of branch in 800 give the
    // distance of pixel 4200. A branch shorter than the widget gives 0, which also keeps the
    // clamp's bounds in order.
    const double maxBegin = std::max(0.0, geometry_.PixelsToDistance(geometry_.PixelLength() - width()));
    // Subtracting makes the track follow the mouse: a drag to the right moves the view towards the
    // start.
    SetViewBegin(std::clamp(dragStartBegin_ - geometry_.PixelsToDistance(dx), 0.0, maxBegin));
    return;
  }
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Shows the user when a click would correct the ordinate; the keys are those tested in
  // mousePressEvent.
  const bool correcting = Travelling() && (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
  SetCursorShape(correcting ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void TBranchSchemeWidget::mouseReleaseEvent(QMouseEvent*) {
  // Only the drag ends here. A navigation pause runs on until NavigationTick finds the bar at
  // rest.
  dragging_ = false;
  QToolTip::hideText();
}

void TBranchSchemeWidget::mouseDoubleClickEvent(QMouseEvent*) {
  setFocus();
  if (!drawer_ || !drawer_->Branch()) return;
  if (drawer_->EditMode()) {
    // With navigation on, the first press of the double click has already moved the position here,
    // so the fitted block is the one clicked.
    Scale(sclBlock, true);
    if (OnPositionPicked) OnPositionPicked();
    return;
  }
  if (drawer_->Travel()) {
    // During travel a double click does not move the position; it only returns the view to
    // following at once.
    EndNavigationPause();
    return;
  }
  if (clickX_ < 0 || !navigation_) return;
  const double d = DistanceAtX(clickX_);
  // A place outside the limits is refused, where edit mode clamps it to the branch.
  if (!drawer_->WithinLimits(d)) return;
  drawer_->SetDistance(d);
  if (OnPositionPicked) OnPositionPicked();
}

void TBranchSchemeWidget::wheelEvent(QWheelEvent* event) {
  // A false result skips the refresh and the notice, yet the event is accepted below either way,
  // so an enclosing scroll area does not move.
  if (geometry_.ScroolScale(event->angleDelta().y())) {
    autoScrollBegin_ = -1;
    UpdateScrollBar();
    PositionChanged();
    if (OnChangeRtScale) OnChangeRtScale();
  }
  SetCursorShape(Qt::SizeHorCursor);
  event->accept();
}

void TBranchSchemeWidget::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Changes the cursor as soon as the keys go down, without waiting for a mouse move; this works
  // because enterEvent has taken the focus.
  if (Travelling() && (mods & Qt::ControlModifier) && (mods & Qt::AltModifier)) SetCursorShape(Qt::IBeamCursor);
  QWidget::keyPressEvent(event);
}

void TBranchSchemeWidget::keyReleaseEvent(QKeyEvent* event) {
  SetCursorShape(Qt::ArrowCursor);
  QWidget::keyReleaseEvent(event);
}

void TBranchSchemeWidget::enterEvent(QEnterEvent* event) {
  // A fixed cursor also switches off the borrowing of focus, so merely passing over the widget
  // then leaves the keyboard where it was.
  if (!fixedCursor_) {
    focusBefore_ = QApplication::focusWidget();  // the window's focus, given back on leaving
    setFocus();
  }
  if (OnDrawerMouseEnter) OnDrawerMouseEnter();
  QWidget::enterEvent(event);
}

void TBranchSchemeWidget::leaveEvent(QEvent* event) {
  dragging_ = false;
  if (!fixedCursor_) {
    unsetCursor();
    // Skipped when nothing had the focus on entry or this widget already held it. The pointer is
    // then cleared so that the next visit starts anew.
    if (focusBefore_ && focusBefore_ != this) focusBefore_->setFocus();
    focusBefore_ = nullptr;
  }
  if (OnDrawerMouseLeave) OnDrawerMouseLeave();
  QWidget::leaveEvent(event);
}

}  // namespace orb

// The meta-object code of this file's classes is compiled with it, so that a
// program links only the widgets it uses (and their libraries).
#include "moc_branch_scheme.cpp"
