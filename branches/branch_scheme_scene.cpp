/*
 * Turns the part of a route in view into a flat list of shapes with pixel boxes, colours and
 * variants, and finds the object under a mouse position. Build stores the view's begin, end and
 * pixel offset first; BuildShapes then adds the kilometre axis, the stations and hauls, the
 * recorded results and the travel marks, in that order. XOf and Visible depend on those stored
 * values. The functions at the end work without the scene: they search the branch by distance and
 * height, so their bands have to agree with the heights given to the shapes.
 */
#include "branches/branch_scheme_scene.h"

#include <algorithm>
#include <cmath>

#include "branches/branch_lines.h"
#include "model/geo_operations.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "platform/string_list.h"
#include "platform/cp1251.h"

namespace orb {

namespace scheme_colors {
// The values are laid out as 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue. A signal outside
// 0..4 takes the first entry, green.
unsigned SignalFill(int Signal) {
  // Green, yellow, red, white (moonlight), blue.
  static constexpr unsigned kFills[] = {0x00C000, 0x00FFFF, 0x0000FF, 0xFFFFFF, 0xFF0000};
  return Signal >= 0 && Signal < int(std::size(kFills)) ? kFills[Signal] : kFills[0];
}
}  // namespace scheme_colors

using namespace scheme_colors;

namespace {

// Bands of the strip for the object under the mouse.
constexpr int kItemBand = 20;
// These are inclusive lower edges, tested from the top down, so they must stay in rising order: y
// 20 is still the item, 21..50 the block section, 51..70 the circuits and 71..85 the SAUT loop.
constexpr int kBlockBand = 50;
constexpr int kCircuitBand = 70;
constexpr int kSautBand = 85;

// Both ends count and may come in either order. On a shared border two neighbours cover the
// distance, and the searches below take the first in list order.
bool Covers(const TRailObject* obj, double distance) {
  const double a = obj->BeginDistance(), b = obj->EndDistance();
  return distance >= std::min(a, b) && distance <= std::max(a, b);
}

// The type test comes before the cast because branch items are stations as well as hauls. Callers
// treat null as having no way to show.
THaulWay* SelectedWayOf(TRailObject* item) {
  if (!item || item->ObjType() != rocHaul) return nullptr;
  return static_cast<THaul*>(item)->SelectedWay();
}

// The cast to unsigned char matters: where char is signed, the bytes of Cyrillic letters are
// negative and would be trimmed as if they were blanks.
std::string RightTrimmed(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return s;
}

// The parameter list of an object, one caption=value per line.
std::string ParamLines(const TRailObject& obj) {
  TStringList params;
  params.SetCommaText(obj.ParamStrings());
  std::string text;
  for (const std::string& s : params.StringsVector()) text += (text.empty() ? "" : "\n") + s;
  return text;
}

// The distance of a block section's signal: the signal offset lies between
// the signal and the end of the section.
double SignalDistance(const TBlock& block) {
  const double b = block.BeginDistance(), e = block.EndDistance();
  const double offset = block.Params().SignalOffset / 1000.0;
  // The offset is measured back from the end, whichever way the section runs. With 50 m, a section
  // 10..12 km has its signal at 11.95, and one stored as 12..10 has it at 10.05.
  return e >= b ? e - offset : e + offset;
}

}  // namespace

// A fixed estimate of six pixels a character, counted in characters rather than bytes so that
// Cyrillic text is not taken as twice as wide.
int SchemeTextWidth(const std::string& Text) { return 6 * static_cast<int>(Utf8Length(Text)); }

// The view's begin is rounded to a pixel once and subtracted, so scrolling shifts the shapes by
// whole pixels and the gaps between them do not flicker by one.
int TSchemeScene::XOf(double Distance) const {
  return geometry_ ? geometry_->DistanceToPixels(Distance) - beginPixel_ : 0;
}

// The ends may come in either order, and a span that only touches the edge of the view counts as
// visible.
bool TSchemeScene::Visible(double a, double b) const { return std::max(a, b) >= begin_ && std::min(a, b) <= end_; }

// Puts the corners in order, so X <= X2 and Y <= Y2 hold on return; code that changes X or X2
// afterwards has to keep that itself. Callers finish with the returned reference before they add
// another shape. Keep it so, because a container growing by push_back may move its elements.
TSchemeShape& TSchemeScene::Add(TSchemeMark Mark, int X, int Y, int X2, int Y2, TRailObject* Object) {
  TSchemeShape s;
  s.Mark = Mark;
  s.X = std::min(X, X2);
  s.X2 = std::max(X, X2);
  s.Y = std::min(Y, Y2);
  s.Y2 = std::max(Y, Y2);
  s.Object = Object;
  shapes_.push_back(s);
  return shapes_.back();
}

TSchemeShape& TSchemeScene::AddText(TSchemeMark Mark, int X, int Y, const std::string& Text, TRailObject* Object) {
  // X2 and Y2 belong to the box, hence the -1: five characters fill X..X+29. An empty text still
  // gets a box one pixel wide.
  TSchemeShape& s = Add(Mark, X, Y, X + std::max(1, SchemeTextWidth(Text)) - 1, Y + kSchemeTextHeight - 1, Object);
  s.Text = Text;
  return s;
}

// Returns the earliest added match; a null Object matches a shape of this mark whatever its owner.
// The pointer leads into shapes_, so the next Build makes it invalid, as it does those from
// FindAll.
const TSchemeShape* TSchemeScene::Find(TSchemeMark Mark, const TRailObject* Object) const {
  for (const TSchemeShape& s : shapes_)
    if (s.Mark == Mark && (!Object || s.Object == Object)) return &s;
  return nullptr;
}

std::vector<const TSchemeShape*> TSchemeScene::FindAll(TSchemeMark Mark) const {
  std::vector<const TSchemeShape*> r;
  for (const TSchemeShape& s : shapes_)
    if (s.Mark == Mark) r.push_back(&s);
  return r;
}

void TSchemeScene::Build(const TORBBranchDrawer& Drawer, const TSchemeGeometry& Geometry, const TSchemeView& View) {
  shapes_.clear();
  // Only the address is kept, so Geometry must outlive later calls of XOf.
  geometry_ = &Geometry;
  view_ = View;
  begin_ = std::max(0.0, View.Begin);
  // begin_, beginPixel_ and end_ must be set before BuildShapes, because XOf and Visible read them
  // for the shapes it adds.
  beginPixel_ = Geometry.DistanceToPixels(begin_);
  end_ = begin_ + Geometry.PixelsToDistance(View.Width);
  // With nothing to draw the scene stays empty, and this is not an error. The zero scale is caught
  // here because it would give a view of no width.
  if (Geometry.RtScale() == 0 || !Drawer.Branch() || Drawer.MainLen() < 1e-6) return;
  try {
    BuildShapes(Drawer);
  } catch (const EIncorrectObjOrdin&) {
    // Passed on unchanged so that the caller can still tell this error from the ERailObjError made
    // below. This handler has to stay in front of the general one.
    throw;
  } catch (const Exception& e) {
    // Drops the half-built list, so a failed build does not leave part of a scheme to be painted.
    // The address in the message is that of the exception object, cut to 32 bits to fit eight
    // digits.
    shapes_.clear();
    throw ERailObjError(Format("Ошибка при отрисовке схемы ветки (адрес $%.8x):\r\n%S",
                               {static_cast<long long>(reinterpret_cast<std::uintptr_t>(&e) & 0xFFFFFFFFu),
                                std::string(e.what())}));
  }
}

void TSchemeScene::BuildShapes(const TORBBranchDrawer& Drawer) {
  const TBranchLine& line = *Drawer.Branch();
  AddKilometreAxis(Drawer);
  if (line.EmptyRoute()) {
    // A route without items still gets a bare track line, from the route's begin to the right edge
    // of the view.
    TSchemeShape& t = Add(smkTrackLine, XOf(0), 16, XOf(end_), 20);
    t.Pen = 4;
  } else {
    const int count = line.BranchItemsCount();
    int first = 0, last = count - 1;
    while (first < count - 1 && !Visible(line.ItemBeginDistance(first), line.ItemEndDistance(first))) ++first;
    while (last > 0 && !Visible(line.ItemBeginDistance(last), line.ItemEndDistance(last))) --last;
    // One neighbour is added on each side because names, borders and axis symbols reach beyond
    // their item's ends. With items 2..3 of 0..5 in view, 1..4 are drawn. For an empty list last
    // stays -1 and the loop does not run.
    first = std::max(0, first - 1);
    last = std::min(count - 1, last + 1);
    for (int i = first; i <= last; ++i) {
      if (line.GetBranchItem(i)->ObjType() == rocStation)
        AddStation(Drawer, i);
      else
        AddHaul(Drawer, i);
    }
  }
  AddResults(Drawer);
  AddTravelMarks(Drawer);
}

void TSchemeScene::AddKilometreAxis(const TORBBranchDrawer& Drawer) {
  const TRouteSectors& sectors = Drawer.Branch()->Sectors();
  const TRouteKilometres& kms = sectors.Kilometres();
  for (int s = 0; s < sectors.Count(); ++s) {
    const TRouteSector& sector = sectors.Sector(s);
    if (!Visible(sector.SectorBegDistance, sector.SectorEndDistance)) continue;
    // The first sector gets no mark, as its begin is the begin of the route and not a change of
    // sector.
    if (s > 0) {
      const int x = XOf(sector.SectorBegDistance);
      TSchemeShape& t = Add(smkKmTick, x - 1, 97, x + 1, 100);
      t.Variant = stkSector;
      t.Pen = 3;
      t.Color = kPurple;
    }
    for (int k = sector.BeginKMIndex; k <= sector.EndKMIndex && k < kms.KMCount(); ++k) {
      if (k < 0) continue;
      TKilometer* km = kms.KM(k);
      const TKilometerParams& p = km->Params();
      if (!Visible(p.KMBeginDist, p.KMEndDist)) continue;
      const double length = RouteKMLength(p);
      const int direct = sector.Direct >= 0 ? 1 : -1;
      // Metres from the kilometre's lower end at the begin of its part of the route.
      const double pos0 = direct > 0 ? p.KMBegin * length : (1.0 - p.KMBegin) * length;
      const double span = (p.KMEndDist - p.KMBeginDist) * 1000.0;
      // lo..hi is the part of the kilometre on the route, in metres from its lower end. Take
      // KMBegin 0.25, length 1000 and a part of 0.5 km: running up, pos0 is 250 and the range
      // 250..750; running down, pos0 is 750 and the range is again 250..750.
      const double lo = direct > 0 ? pos0 : pos0 - span, hi = direct > 0 ? pos0 + span : pos0;
      // Steps through the multiples of 100 m inside the range; the 1e-6 keeps one that lies on the
      // border despite rounding. For 250..750 these are 300..700. Running up, 300 lies 0.05 km
      // after the part's begin; running down, 0.45 km after it.
      for (int m = static_cast<int>(std::ceil(lo / 100.0 - 1e-6)) * 100; m <= hi + 1e-6; m += 100) {
        const double d = p.KMBeginDist + (direct > 0 ? m - pos0 : pos0 - m) / 1000.0;
        if (d < begin_ - 0.001 || d > end_ + 0.001) continue;
        const int x = XOf(d);
        TSchemeShape& t = Add(smkKmTick, x, 97, x, 100, km);
        t.Pen = 1;
        t.Variant = stkPicket;
        // The far end is compared with the real length: in a kilometre of 1100 m the tick at 1000
        // is an ordinary picket and the one at 1100 is the kilometre mark. With 1050 m the loop
        // never reaches the end, and the mark comes from metre 0 of the next kilometre.
        if (m == 0 || std::fabs(m - length) < 0.5) {
          t.Variant = stkKilometre;
          t.Pen = 3;
          t.Color = kWhite;
          t.X = x - 1;
          t.X2 = x + 1;
        } else if (m == 500) {
          t.Variant = stkHalf;
          t.Pen = 3;
          t.Color = kNavy;
          t.X = x - 1;
          t.X2 = x + 1;
        }
      }
      // The number right of the kilometre's begin along the route.
      std::string number = std::to_string(p.KMValue);
      // The second number is the next one in the direction of travel: kilometre 12 reads 12|13
      // running up and 12|11 running down.
      if (view_.ShowPOrdin) number += "|" + std::to_string(p.KMValue + direct);
      const int x = XOf(p.KMBeginDist) + 2;
      AddText(smkKmNumber, x, 86, number, km);
      // A length half a metre or more off 1000 gets a second label behind the number: kilometre 12
      // with 1100 m shows 12.0/1.1.
      if (std::fabs(length - 1000.0) >= 0.5) {
        TSchemeShape& u =
            AddText(smkKmUnusual, x + SchemeTextWidth(number) + 4, 86,
                    Format("%.1f/%.1f", {double(p.KMValue), length / 1000.0}), km);
        u.Color = kPurple;
      }
    }
  }
}

void TSchemeScene::AddStation(const TORBBranchDrawer& Drawer, int Index) {
  const TBranchLine& line = *Drawer.Branch();
  auto* station = static_cast<TStation*>(line.GetBranchItem(Index));
  const int last = line.BranchItemsCount() - 1;
  const int x0 = XOf(line.ItemBeginDistance(Index)), x1 = XOf(line.ItemEndDistance(Index));
  TSchemeShape& track = Add(smkTrackLine, x0, 16, x1, 20, station);
  track.Pen = 4;
  std::string name = AnsiUpperCase(RightTrimmed(station->ObjName()));
  // The arrow is added to the route's last station only while the scroll bar is shown.
  if (Index == last && view_.ScrollShown) name += " ->";
  AddText(smkStationName, x0 + 5, 0, name, station);
  for (int x : {x0, x1}) {
    TSchemeShape& b = Add(smkItemBorder, x - 3, 11, x + 3, 24, station);
    b.Variant = 1;
    b.Pen = 2;
  }
  const int ax = XOf(station->AxisDistance());
  TSchemeShape& axis = Add(smkStationAxis, ax - 5, 13, ax + 5, 48, station);
  axis.Pen = 2;
  axis.Variant = Index == last ? 1 : 0;
  axis.Fill = Index == last ? kRed : kStationSignal;
  axis.Variant2 = station->Params().OutAxisOrdinate >= 0 ? 1 : 0;
  // The symbol is widened by 10 pixels to the right for the second variant. X2 is set directly,
  // after Add has put the corners in order.
  if (axis.Variant2) axis.X2 = ax + 15;
  AddPointObjects(station->SautPaintsList(), smkSautPoint);
}

// A haul without a selected way gets only its track, in its own colour and starting 2 pixels
// later, and the bracket if it fits. Block sections, circuits and point objects hang on the way,
// so the method stops there.
void TSchemeScene::AddHaul(const TORBBranchDrawer& Drawer, int Index) {
  const TBranchLine& line = *Drawer.Branch();
  TRailObject* haul = line.GetBranchItem(Index);
  const int x0 = XOf(line.ItemBeginDistance(Index)), x1 = XOf(line.ItemEndDistance(Index));
  THaulWay* way = SelectedWayOf(haul);
  TSchemeShape& track = Add(smkTrackLine, x0 + (way ? 0 : 2), 16, x1, 20, haul);
  track.Pen = 4;
  if (!way) {
    track.Variant = 1;
    track.Color = kNoWayTrack;
  }
  // The bracket is inset by 15 pixels on both sides, so the limit leaves it at least 24 pixels
  // wide (54 - 30).
  if (x1 - x0 > 53) {
    TSchemeShape& b = Add(smkHaulBracket, x0 + 15, 18, x1 - 15, 28, haul);
    b.Pen = 4;
  }
  if (!way) return;
  AddPointObjects(way->OtherObjectsList(), smkOtherObject);
  for (int b = 0; b < way->BlocksCount(); ++b) {
    TBlock* block = way->GetBlock(b);
    if (!Visible(block->BeginDistance(), block->EndDistance())) continue;
    // Even sections have their signal to the left of its distance, the others to the right, and
    // the name moves with it. Variant carries this sign to the painter.
    const int side = block->Params().Even ? -1 : 1;
    const int sx = XOf(SignalDistance(*block));
    TSchemeShape& signal = Add(smkBlockSignal, side > 0 ? sx : sx - 18, 37, side > 0 ? sx + 18 : sx, 49, block);
    signal.Variant = side;
    signal.Fill = SignalFill(block->Params().Signal);
    // The number and the name of the section.
    const std::string text = RightTrimmed(block->ObjName());
    AddText(smkBlockName, side < 0 ? sx - 18 : sx - 3, 26, text, block);
    const int bx = XOf(block->BeginDistance());
    TSchemeShape& joint = Add(smkItemBorder, bx - 3, 11, bx + 3, 24, block);
    joint.Pen = 2;
    joint.Variant = block->Params().DielectricJoint ? 1 : 0;
    for (int c = 0; c < block->TCsCount(); ++c) AddCircuit(block->GetTC(c), false);
    for (int c = 0; c < block->JTCsCount(); ++c) AddCircuit(block->GetJTC(c), true);
    AddPointObjects(block->SautPaintsList(), smkSautPoint);
    AddPointObjects(block->OtherObjectsList(), smkOtherObject);
  }
}

// The point objects of a station, way or block section: a SAUT loop
// (smkSautPoint, "~") or another object's symbol of its kind (smkOtherObject)
// at the object's begin.
void TSchemeScene::AddPointObjects(const TRailObjList& Objects, TSchemeMark Mark) {
  const bool saut = Mark == smkSautPoint;
  for (int i = 0; i < Objects.Count(); ++i) {
    TRailObject* o = Objects.Objects(i);
    // A loop is tested by its begin alone, another object by its whole extent, though both are
    // drawn at the begin. A long object that starts left of the view therefore gets a shape with a
    // negative X.
    if (!Visible(o->BeginDistance(), saut ? o->BeginDistance() : o->EndDistance())) continue;
    const int x = XOf(o->BeginDistance());
    if (saut) {
      Add(smkSautPoint, x - 8, 18, x + 8, 85, o).Text = "~";
    } else {
      // The cast rests on Mark alone, so a list passed with smkOtherObject must hold TOtherObject
      // items only. Kinds outside 0..4 share symbol 5.
      const int variant = static_cast<TOtherObject*>(o)->Params().ObjVariant;
      Add(smkOtherObject, x - 4, 8, x + 4, 25, o).Variant = variant >= 0 && variant <= 4 ? variant : 5;
    }
  }
}

void TSchemeScene::AddCircuit(TRailObject* Circuit, bool Tonal) {
  if (!Visible(Circuit->BeginDistance(), Circuit->EndDistance())) return;
  const int cx0 = XOf(Circuit->BeginDistance()), cx1 = XOf(Circuit->EndDistance());
  // Tonal is tested first because only then is Circuit a TJTC; for other circuits the cast must
  // not be reached.
  const bool generatorAtBegin = Tonal && static_cast<TJTC*>(Circuit)->Params().JTCGenerator != 0;
  for (int end = 0; end < 2; ++end) {
    const int x = end == 0 ? cx0 : cx1;
    Add(smkCircuitBorder, x - 7, 18, x + 8, 67, Circuit);
    if (Tonal) {
      // One end gets the generator and the other the receiver. If the generator is at the begin,
      // end 0 compares true with true and end 1 false with true, so end 1 is the receiver.
      const bool generator = (end == 0) == generatorAtBegin;
      Add(generator ? smkGenerator : smkReceiver, x - 4, 55, x + 5, 64, Circuit);
    }
  }
  const std::string name = RightTrimmed(Circuit->ObjName());
  AddText(smkCircuitName, (cx0 + cx1) / 2 - SchemeTextWidth(name) / 2, 55, name, Circuit);
}

void TSchemeScene::AddResults(const TORBBranchDrawer& Drawer) {
  const TRailObjList& results = Drawer.Branch()->BlockResultsList();
  for (int i = 0; i < results.Count(); ++i) {
    auto* r = static_cast<TBlockResults*>(results.Objects(i));
    if (!Visible(r->BeginDistance(), r->EndDistance())) continue;
    const int rx0 = XOf(r->BeginDistance()), rx1 = XOf(r->EndDistance());
    TSchemeShape& band = Add(smkResultBand, rx0, 87, rx1, 99, r);
    // Even and odd results alternate in variant and fill so that adjoining bands can be told
    // apart.
    band.Variant = i % 2;
    band.Fill = i % 2 ? kResultBandB : kResultBandA;
    const std::int32_t n = r->Params().BlockNumber;
    // Only positive numbers need a sign added: 5 shows as +5, while 0 and -3 stay as to_string
    // gives them.
    TSchemeShape& number = AddText(smkResultNumber, std::min(rx0, rx1) + 2, 76, (n > 0 ? "+" : "") + std::to_string(n), r);
    number.Color = kMaroon;
    // Adds a mark 9 pixels wide centred on d, or returns null when d is out of view, so a caller
    // that wants to change the shape has to test the result.
    auto point = [&](TSchemeMark mark, TRailObject* m, double d, int y0, int y1) -> TSchemeShape* {
      if (!Visible(d, d)) return nullptr;
      const int x = XOf(d);
      TSchemeShape& s = Add(mark, x - 4, y0, x + 4, y1, m);
      s.Color = kResultMark;
      return &s;
    };
    for (int k = 0; k < r->JTCResultsCount(); ++k)
      point(smkJTCResult, r->GetJTCResult(k), r->GetJTCResult(k)->Params().GenDistance, 55, 64);
    for (int k = 0; k < r->SautResultsCount(); ++k)
      point(smkSautResult, r->GetSautResult(k), r->GetSautResult(k)->Params().SautDistance, 69, 85);
    for (int k = 0; k < r->JointsCount(); ++k)
      point(smkJoint, r->GetJoint(k), r->GetJoint(k)->Params().JointDistance, 11, 24);
    for (int k = 0; k < r->KPTChangesCount(); ++k) {
      TKPTChange* c = r->GetKPTChange(k);
      if (TSchemeShape* s = point(smkKPTChange, c, c->Params().KPTDistance, 2, 14)) {
        const std::string oldCode = std::to_string(c->Params().OldValue);
        const std::string newCode = std::to_string(c->Params().NewValue);
        s->Text = oldCode + " " + newCode;
        // Undoes the 4 pixel margin and then fits the box to the two codes, so that the blank
        // between them stands at the change. For codes 3 and 12 the widths are 6 and 12, and the
        // box runs from x - 8 to x + 14.
        s->X = s->X + 4 - SchemeTextWidth(oldCode) - 2;
        s->X2 = s->X2 - 4 + SchemeTextWidth(newCode) + 2;
        s->Color = kBlack;
      }
    }
    for (int k = 0; k < r->OrdinJumpsCount(); ++k) {
      TOrdinJump* j = r->GetOrdinJump(k);
      const double d = j->Params().JumpDistance;
      if (!Visible(d, d)) continue;
      const int metres = static_cast<int>(RoundHalfEven(std::fabs(j->Params().JumpValue) * 1000.0));
      const bool backward = j->Params().JumpValue < 0;
      // The arrow points along the jump and the text lies on that side of it. A JumpValue of -0.25
      // km gives <-250, ending at x; +0.25 gives 250->, starting at x.
      const std::string text = backward ? "<-" + std::to_string(metres) : std::to_string(metres) + "->";
      const int x = XOf(d);
      const int w = SchemeTextWidth(text);
      TSchemeShape& s = Add(smkOrdinJump, backward ? x - w : x, 76, backward ? x : x + w, 86, j);
      s.Text = text;
      s.Color = kMaroon;
    }
    for (int k = 0; k < r->ALSNFallsCount(); ++k) {
      TALSNFall* f = r->GetALSNFall(k);
      const double d = f->Params().ALSNFallDistance;
      if (!Visible(d, d)) continue;
      const int x = XOf(d);
      TSchemeShape& s = Add(smkAlsnFall, x - 3, 15, x + 3, 21, f);
      s.Fill = kAlsnFall;
    }
  }
}

void TSchemeScene::AddTravelMarks(const TORBBranchDrawer& Drawer) {
  const TBranchLine& line = *Drawer.Branch();
  const bool travelling = Drawer.Travel() && !Drawer.EditMode();
  const double bound = Drawer.BlockBoundDist();
  // The limits are in metres and the distances in kilometres. With the bound at 12.0, a near limit
  // of 200 and an away limit of 300, the window is 11.8..12.3.
  const double nearEdge = bound - Drawer.ResBigNearLimit() / 1000.0;
  const double awayEdge = bound + Drawer.ResBigAwayLimit() / 1000.0;
  if (!line.EmptyRoute()) {
    // The operator's mark, while it can still close the awaited object.
    const double mark = Drawer.CustomLightDistance();
    TRailObject* wait = Drawer.WaitObject();
    bool markable = false;
    if (wait) {
      if (wait->ObjType() == rocStation)
        markable = true;
      else if (wait->ObjType() == rocTC)
        markable = static_cast<TTC*>(wait)->Params().TCNumber == 0;
      else if (wait->ObjType() == rocJTC)
        markable = static_cast<TJTC*>(wait)->Params().JTCNumber == 0;
    }
    // This asks for Travel() and not for travelling, so the mark also shows in edit mode, unlike
    // the search window below.
    if (Drawer.Travel() && markable && mark >= 0 && mark >= nearEdge && mark <= awayEdge && Visible(mark, mark)) {
      const int x = XOf(mark);
      TSchemeShape& s = Add(smkOperatorMark, x - 18, 37, x + 18, 49, wait);
      s.Fill = kBackground;
      s.Color = kResultMark;
    }
    if (travelling && view_.HighLightLimits && bound >= 0 && Visible(nearEdge, awayEdge)) {
      TSchemeShape& w = Add(smkSearchWindow, XOf(nearEdge), 0, XOf(awayEdge), 100, wait);
      w.Fill = kSearchWindow;
      // The end line uses BigAwayLimit, while the window's edge uses ResBigAwayLimit, so the two
      // need not coincide.
      const int ex = XOf(bound + Drawer.BigAwayLimit() / 1000.0);
      TSchemeShape& e = Add(smkSearchWindowEnd, ex, 0, ex, 100, wait);
      e.Color = kSearchWindowEnd;
    }
  }
  const double start = Drawer.TravelStartDistance();
  if (Drawer.Travel() && start >= 0 && Visible(start, start)) {
    const int x = XOf(start);
    TSchemeShape& f = Add(smkTravelStart, x, 0, x + 10, 14);
    f.Color = kResultMark;
  }
  const int mx = XOf(Drawer.Distance());
  // Added without a Visible test and also for an empty route, so its X may lie outside the image
  // when the view does not follow the position.
  TSchemeShape& marker = Add(smkPositionMarker, mx - 1, 0, mx + 1, 100);
  marker.Pen = 2;
  marker.Color = kMarker;
  if (travelling && view_.ShowLabelText) {
    TSchemeShape& left = AddText(smkMetresLeft, mx + 4, 76, std::to_string(Drawer.BlockSnLenOst()));
    left.Color = kLabelText;
    const std::string passed = std::to_string(Drawer.BlockSnLen());
    // Set back by its own width, so the text ends 5 pixels left of the position and grows away
    // from the marker as digits are added.
    TSchemeShape& done = AddText(smkMetresPassed, mx - 4 - SchemeTextWidth(passed), 76, passed);
    done.Color = kLabelText;
  }
}

// Narrows the search from item to selected way to block section, and y decides how deep it goes.
// At y 10 the station or haul is returned, at y 40 the section, at y 60 a circuit. Null comes back
// when a level is missing, for example below the item band of a station.
TRailObject* SchemeObjectAt(const TORBBranchDrawer& Drawer, double Distance, int y) {
  if (!Drawer.Branch() || y < 0 || y > kSautBand) return nullptr;
  const TRailObjList& items = Drawer.Branch()->BranchItemsList();
  TRailObject* item = nullptr;
  for (int i = 0; i < items.Count() && !item; ++i)
    if (Covers(items.Objects(i), Distance)) item = items.Objects(i);
  if (y <= kItemBand || !item) return item;
  THaulWay* way = SelectedWayOf(item);
  if (!way) return nullptr;
  TBlock* block = nullptr;
  for (int i = 0; i < way->BlocksCount() && !block; ++i)
    if (Covers(way->GetBlock(i), Distance)) block = way->GetBlock(i);
  if (!block || y <= kBlockBand) return block;
  if (y <= kCircuitBand) {
    for (int i = 0; i < block->TCsCount(); ++i)
      if (Covers(block->GetTC(i), Distance)) return block->GetTC(i);
    // Reached only if no ordinary circuit covers the distance, so those win where both kinds
    // overlap.
    for (int i = 0; i < block->JTCsCount(); ++i)
      if (Covers(block->GetJTC(i), Distance)) return block->GetJTC(i);
    return nullptr;
  }
  // In this band Distance only selects the section: the answer is the section's first loop,
  // wherever in the section the mouse is.
  return block->SautPaintsCount() > 0 ? block->SautPaintsList().Objects(0) : nullptr;
}

std::string SchemeObjectHint(const TORBBranchDrawer& Drawer, double Distance, int y) {
  TRailObject* obj = SchemeObjectAt(Drawer, Distance, y);
  if (!obj) return {};
  std::string text = ParamLines(*obj);
  // For a haul the parameters of its selected way follow its own; other objects give null here and
  // add nothing.
  if (THaulWay* way = SelectedWayOf(obj)) text += "\n" + ParamLines(*way);
  return text;
}

std::string SchemeResultHint(const TORBBranchDrawer& Drawer, double Distance) {
  if (!Drawer.Branch()) return {};
  const int r = Drawer.Branch()->FindResultsIndex(Distance);
  // A negative index means that no result covers the distance, and the hint is then empty.
  if (r < 0) return {};
  return ParamLines(*Drawer.Branch()->GetBlockResult(r));
}

std::string SchemeOrdinateHint(const TORBBranchDrawer& Drawer, double Distance, bool ShowPOrdin) {
  if (!Drawer.Branch()) return {};
  const double ordinate = Drawer.DistanceToOrdin(Distance);
  if (!ShowPOrdin) return Format("%.3f км", {ordinate});
  // The real kilometre length is needed to turn the decimal ordinate into pickets and metres; 1000
  // m stands in where no kilometre is found at the distance.
  double length = 1000;
  if (TKilometer* km = Drawer.Branch()->Sectors().Kilometres().KMByDistance(Distance))
    length = RouteKMLength(km->Params());
  return Format("СЦБ(дес.)  : %.3f км\r\nП(км,пк+м): %S\r\nП(км+м)     : %S",
                {ordinate, OrdinateToKMPKMStr(length, static_cast<float>(ordinate)),
                 OrdinateToKMMStr(length, static_cast<float>(ordinate))});
}

}  // namespace orb
