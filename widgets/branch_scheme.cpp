#include "widgets/branch_scheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "branches/branch_lines.h"
#include "model/rail_objects.h"
#include "platform/string_list.h"

namespace orb {

QColor qColorFromBgr(unsigned color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

namespace {

// Colours of the scheme (TColor values).
constexpr unsigned kBackground = 13160660;
constexpr unsigned kNoWayTrack = 12632256;
constexpr unsigned kStationSignal = 12087411;
constexpr unsigned kEndStationSignal = 0x0000FF;
constexpr unsigned kSignalFill = 0x00C000;
constexpr unsigned kResultBandA = 14343116;
constexpr unsigned kResultBandB = 13685184;
constexpr unsigned kMarker = 13127723;
constexpr unsigned kMaroon = 0x000080;

// Bands of the strip for the object under the mouse.
constexpr int kItemBand = 20;
constexpr int kBlockBand = 50;
constexpr int kCircuitBand = 70;
constexpr int kSautBand = 85;

constexpr int kScrollBarHeight = 16;

bool Covers(const TRailObject* obj, double distance) {
  const double a = obj->BeginDistance(), b = obj->EndDistance();
  return distance >= std::min(a, b) && distance <= std::max(a, b);
}

// The selected way of a haul item, nullptr for a station or a haul without one.
THaulWay* SelectedWayOf(TRailObject* item) {
  if (!item || item->ObjType() != rocHaul) return nullptr;
  return static_cast<THaul*>(item)->SelectedWay();
}

}  // namespace

TBranchSchemeWidget::TBranchSchemeWidget(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollBar(Qt::Horizontal, this)) {
  setFixedHeight(kStripHeight + kScrollBarHeight + 4);
  setMouseTracking(false);
  scroll_->hide();
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
    if (updatingScroll_) return;
    viewBegin_ = geometry_.PixelsToDistance(value);
    update();
  });
}

TBranchSchemeWidget::~TBranchSchemeWidget() { SetDrawer(nullptr); }

void TBranchSchemeWidget::SetDrawer(TORBBranchDrawer* drawer) {
  if (drawer_ == drawer) return;
  if (drawer_) {
    drawer_->OnChangeLabelPosition = chainedLabel_;
    drawer_->OnSchemeChanged = chainedScheme_;
  }
  drawer_ = drawer;
  chainedLabel_ = nullptr;
  chainedScheme_ = nullptr;
  if (drawer_) {
    chainedLabel_ = drawer_->OnChangeLabelPosition;
    chainedScheme_ = drawer_->OnSchemeChanged;
    drawer_->OnChangeLabelPosition = [this] {
      if (chainedLabel_) chainedLabel_();
      PositionChanged();
    };
    drawer_->OnSchemeChanged = [this] {
      if (chainedScheme_) chainedScheme_();
      Refresh();
    };
  }
  Refresh();
}

void TBranchSchemeWidget::Refresh() {
  geometry_.SetSize(drawer_ ? drawer_->MainLen() : 0, width());
  UpdateScrollBar();
  PositionChanged();
}

void TBranchSchemeWidget::UpdateScrollBar() {
  updatingScroll_ = true;
  const bool needed = drawer_ && drawer_->Branch() && geometry_.ScrollNeeded();
  scroll_->setVisible(needed);
  scroll_->setGeometry(0, kStripHeight + 2, width(), kScrollBarHeight);
  scroll_->setRange(0, std::max(0, geometry_.PixelLength() - width()));
  scroll_->setPageStep(std::max(1, width()));
  scroll_->setValue(geometry_.DistanceToPixels(viewBegin_));
  updatingScroll_ = false;
}

void TBranchSchemeWidget::SetViewBegin(double distance) {
  viewBegin_ = std::max(0.0, distance);
  UpdateScrollBar();
  update();
}

void TBranchSchemeWidget::PositionChanged() {
  if (!drawer_ || !drawer_->Branch()) {
    SetViewBegin(0);
    return;
  }
  const bool centred = labelInCenter_ || !drawer_->Travel();
  SetViewBegin(geometry_.FollowPosition(drawer_->Distance(), centred, viewBegin_));
}

void TBranchSchemeWidget::SetRtScale(double value) {
  if (!geometry_.SetRtScale(value)) return;
  PositionChanged();
}

void TBranchSchemeWidget::Scale(TDrawScale scaleType, bool changeDistance) {
  if (!drawer_ || !drawer_->Branch()) return;
  TBranchLine* line = drawer_->Branch();
  TORBBranches* branches = drawer_->Branches();
  double begin = 0, end = drawer_->MainLen();
  TRailObject* span = nullptr;
  if (scaleType == sclBlock && branches) {
    span = branches->CurrentBlock();
    if (!span) span = branches->CurrentHaul();
    if (!span) span = branches->CurrentStation();
    if (span) {
      begin = std::min(span->BeginDistance(), span->EndDistance());
      end = std::max(span->BeginDistance(), span->EndDistance());
    } else {
      begin = drawer_->Distance() - 1;
      end = drawer_->Distance() + 1;
    }
  } else if (scaleType == sclTrip && line->BlockResultsCount() > 0) {
    const TRailObjList& results = line->BlockResultsList();
    begin = results.Objects(0)->BeginDistance();
    end = results.Objects(results.Count() - 1)->EndDistance();
  }
  const double left = geometry_.ScaleToSpan(begin, end);
  if (changeDistance) {
    SetViewBegin(left);
    return;
  }
  PositionChanged();
}

void TBranchSchemeWidget::ScaleByDistance(double begin, double end) {
  SetViewBegin(geometry_.ScaleByDistance(begin, end));
}

int TBranchSchemeWidget::XOfDistance(double distance) const {
  return geometry_.DistanceToPixels(distance) - geometry_.DistanceToPixels(viewBegin_);
}

double TBranchSchemeWidget::DistanceAtX(int x) const {
  return geometry_.PixelsToDistance(geometry_.DistanceToPixels(viewBegin_) + x);
}

TRailObject* TBranchSchemeWidget::ObjectAt(int x, int y) const {
  if (!drawer_ || !drawer_->Branch() || y < 0 || y > kSautBand) return nullptr;
  const TRailObjList& items = drawer_->Branch()->BranchItemsList();
  const double d = DistanceAtX(x);
  TRailObject* item = nullptr;
  for (int i = 0; i < items.Count() && !item; ++i)
    if (Covers(items.Objects(i), d)) item = items.Objects(i);
  if (y <= kItemBand || !item) return item;
  THaulWay* way = SelectedWayOf(item);
  if (!way) return nullptr;
  TBlock* block = nullptr;
  for (int i = 0; i < way->BlocksCount() && !block; ++i)
    if (Covers(way->GetBlock(i), d)) block = way->GetBlock(i);
  if (!block || y <= kBlockBand) return block;
  if (y <= kCircuitBand) {
    for (int i = 0; i < block->TCsCount(); ++i)
      if (Covers(block->GetTC(i), d)) return block->GetTC(i);
    for (int i = 0; i < block->JTCsCount(); ++i)
      if (Covers(block->GetJTC(i), d)) return block->GetJTC(i);
    return nullptr;
  }
  return block->SautPaintsList().Count() > 0 ? block->SautPaintsList().Objects(0) : nullptr;
}

QImage TBranchSchemeWidget::RenderStrip() {
  QImage image(std::max(1, width()), kStripHeight, QImage::Format_RGB32);
  PaintStrip(image);
  return image;
}

void TBranchSchemeWidget::PaintStrip(QImage& image) const {
  image.fill(qColorFromBgr(kBackground));
  if (!drawer_ || !drawer_->Branch() || geometry_.RtScale() <= 0 || drawer_->MainLen() < 1e-6) return;
  QPainter p(&image);
  QFont font = p.font();
  font.setPointSize(7);
  font.setBold(true);
  p.setFont(font);
  const TBranchLine& line = *drawer_->Branch();
  const TRailObjList& items = line.BranchItemsList();
  const double begin = viewBegin_, end = EndScreenDistance();
  auto visible = [&](const TRailObject* o) {
    return std::max(o->BeginDistance(), o->EndDistance()) >= begin &&
           std::min(o->BeginDistance(), o->EndDistance()) <= end;
  };
  for (int i = 0; i < items.Count(); ++i) {
    TRailObject* item = items.Objects(i);
    if (!visible(item)) continue;
    const int x0 = XOfDistance(item->BeginDistance()), x1 = XOfDistance(item->EndDistance());
    if (item->ObjType() == rocStation) {
      auto* station = static_cast<TStation*>(item);
      p.setPen(QPen(Qt::black, 4));
      p.drawLine(x0, 18, x1, 18);
      QString name = QString::fromStdString(station->ObjName()).trimmed().toUpper();
      if (i == items.Count() - 1 && scroll_->isVisible()) name += " ->";
      p.setPen(Qt::black);
      p.drawText(QPoint(x0 + 5, 10), name);
      const int ax = XOfDistance(station->AxisDistance());
      p.setPen(QPen(Qt::black, 2));
      p.drawLine(ax, 13, ax, 22);
      p.drawLine(ax, 31, ax, 48);
      p.setPen(Qt::NoPen);
      p.setBrush(qColorFromBgr(i == items.Count() - 1 || i == 0 ? kEndStationSignal : kStationSignal));
      const QPoint triangle[] = {QPoint(ax - 5, 31), QPoint(ax + 5, 31), QPoint(ax, 39)};
      p.drawPolygon(triangle, 3);
      p.fillRect(ax - 3, 47, 7, 2, Qt::black);
      continue;
    }
    THaulWay* way = SelectedWayOf(item);
    p.setPen(QPen(way ? QColor(Qt::black) : qColorFromBgr(kNoWayTrack), 4));
    p.drawLine(x0 + (way ? 0 : 2), 18, x1, 18);
    if (x1 - x0 > 53) {
      const QPoint bracket[] = {QPoint(x0 + 15, 18), QPoint(x0 + 24, 28), QPoint(x1 - 24, 28), QPoint(x1 - 15, 18)};
      p.setPen(QPen(Qt::black, 4));
      p.drawPolyline(bracket, 4);
    }
    if (!way) continue;
    for (int b = 0; b < way->BlocksCount(); ++b) {
      TBlock* block = way->GetBlock(b);
      if (!visible(block)) continue;
      // The signal at the block's end, its arm on the side of the parity.
      const int sx = XOfDistance(block->EndDistance());
      const int side = block->Params().Even ? -1 : 1;
      p.setPen(QPen(Qt::black, 1));
      p.drawLine(sx, 37, sx, 48);
      p.drawLine(sx, 43, sx + 6 * side, 43);
      p.setBrush(qColorFromBgr(kSignalFill));
      p.drawEllipse(QRect(side > 0 ? sx + 6 : sx - 18, 37, 12, 12));
      p.setPen(Qt::black);
      p.drawText(QPoint(sx - 18, 34), QString::fromStdString(block->ObjName()).left(5));
      auto drawCircuit = [&](TRailObject* c) {
        if (!visible(c)) return;
        const int cx0 = XOfDistance(c->BeginDistance()), cx1 = XOfDistance(c->EndDistance());
        p.setPen(QPen(Qt::black, 1));
        for (int cx : {cx0, cx1}) {
          p.drawLine(cx, 18, cx, 52);
          p.setBrush(Qt::NoBrush);
          p.drawRect(cx - 7, 52, 15, 15);
        }
        const QString name = QString::fromStdString(c->ObjName());
        const int w = p.fontMetrics().horizontalAdvance(name);
        p.drawText(QPoint((cx0 + cx1) / 2 - w / 2, 64), name);
      };
      for (int c = 0; c < block->TCsCount(); ++c) drawCircuit(block->GetTC(c));
      for (int c = 0; c < block->JTCsCount(); ++c) drawCircuit(block->GetJTC(c));
      for (int s = 0; s < block->SautPaintsList().Count(); ++s) {
        TRailObject* saut = block->SautPaintsList().Objects(s);
        const int x = XOfDistance(saut->BeginDistance());
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(x, 18, x, 69);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(x - 8, 69, 16, 16));
        p.drawText(QPoint(x - 4, 81), "~");
      }
    }
  }
  // Block results: bands in alternating colours with their numbers.
  const TRailObjList& results = line.BlockResultsList();
  for (int i = 0; i < results.Count(); ++i) {
    TRailObject* r = results.Objects(i);
    if (!visible(r)) continue;
    const int rx0 = XOfDistance(r->BeginDistance()), rx1 = XOfDistance(r->EndDistance());
    p.fillRect(QRect(QPoint(std::min(rx0, rx1), 87), QPoint(std::max(rx0, rx1), 99)),
               qColorFromBgr(i % 2 ? kResultBandB : kResultBandA));
    p.setPen(qColorFromBgr(kMaroon));
    p.drawText(QPoint(std::min(rx0, rx1) + 2, 85), QString::number(i + 1));
  }
  if (drawer_->OnDraw) drawer_->OnDraw(begin, end);
  // The position marker.
  const int mx = XOfDistance(drawer_->Distance());
  p.setPen(QPen(qColorFromBgr(kMarker), 2));
  p.drawLine(mx, 0, mx, kStripHeight);
}

void TBranchSchemeWidget::paintEvent(QPaintEvent*) {
  QImage strip(std::max(1, width()), kStripHeight, QImage::Format_RGB32);
  PaintStrip(strip);
  QPainter p(this);
  p.drawImage(0, 0, strip);
}

void TBranchSchemeWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Refresh();
}

void TBranchSchemeWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (!drawer_ || !drawer_->Branch() || pos.y() > kStripHeight) return;
  if (event->button() == Qt::LeftButton) {
    if (!navigation_) return;
    clickX_ = pos.x();
    if (drawer_->EditMode()) drawer_->SetDistance(std::clamp(DistanceAtX(pos.x()), 0.0, drawer_->MainLen()));
    return;
  }
  if (event->button() != Qt::RightButton) return;
  if (pos.y() > kSautBand) {
    dragging_ = true;
    dragStartX_ = pos.x();
    dragStartBegin_ = viewBegin_;
    return;
  }
  TRailObject* obj = ObjectAt(pos.x(), pos.y());
  if (!obj) return;
  TStringList params;
  params.SetCommaText(obj->ParamStrings());
  QStringList lines;
  for (const std::string& s : params.StringsVector()) lines << QString::fromStdString(s);
  const QString text = lines.join('\n');
  if (OnHint) OnHint(text);
  QToolTip::showText(mapToGlobal(pos + QPoint(10, 20)), text, this);
}

void TBranchSchemeWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const int dx = int(event->position().x()) - dragStartX_;
  const double maxBegin = std::max(0.0, geometry_.PixelsToDistance(geometry_.PixelLength() - width()));
  SetViewBegin(std::clamp(dragStartBegin_ - geometry_.PixelsToDistance(dx), 0.0, maxBegin));
}

void TBranchSchemeWidget::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
  QToolTip::hideText();
}

void TBranchSchemeWidget::mouseDoubleClickEvent(QMouseEvent*) {
  if (!drawer_ || !drawer_->Branch()) return;
  if (drawer_->EditMode()) {
    Scale(sclBlock, true);
    return;
  }
  if (drawer_->Travel() || clickX_ < 0 || !navigation_) return;
  const double d = DistanceAtX(clickX_);
  if (drawer_->WithinLimits(d)) drawer_->SetDistance(d);
}

void TBranchSchemeWidget::wheelEvent(QWheelEvent* event) {
  if (geometry_.ScroolScale(event->angleDelta().y())) PositionChanged();
}

}  // namespace orb
