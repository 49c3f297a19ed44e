// What the branch scheme draws, as a list of shapes in strip coordinates
// (x from the left edge of the view, y from the top of the 100-pixel strip),
// each with the railway object it stands for. The scheme widget paints the
// shapes; hit-testing, hints and tests read them, so that an object is found
// exactly where it is drawn. No Qt.
//
//   TSchemeScene scene;
//   scene.Build(drawer, geometry, view);        // after every change
//   const TSchemeShape* s = scene.Find(smkCircuitName, tc);
//   TRailObject* o = SchemeObjectAt(drawer, distance, y);   // the hint's object
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "branches/branch_scheme_geometry.h"
#include "model/rail_objects_base.h"

namespace orb {

class TORBBranchDrawer;
class TRailObject;

// Kinds of drawn shapes.
enum TSchemeMark : std::uint8_t {
  smkStationName,
  smkTrackLine,      // Variant 1: a haul without a selected way
  smkStationAxis,    // Variant 1: the route's end station (red); Variant2 1: a second triangle
  smkItemBorder,     // Variant 1: an insulated joint (ticks)
  smkHaulBracket,
  smkBlockSignal,    // Variant: -1 even (arm to the left), +1 odd
  smkBlockName,
  smkCircuitBorder,
  smkGenerator,      // a tonal circuit's generator at a border
  smkReceiver,       // a tonal circuit's receiver at a border
  smkCircuitName,
  smkSautPoint,
  smkOtherObject,    // Variant: the object's kind, 0..4, 5 for any other
  smkKmTick,         // Variant: TSchemeTick
  smkKmNumber,
  smkKmUnusual,      // a kilometre of unusual length
  smkResultBand,     // Variant: 0 or 1, the alternating colour
  smkResultNumber,
  smkJTCResult,
  smkSautResult,
  smkJoint,
  smkKPTChange,
  smkOrdinJump,
  smkAlsnFall,
  smkOperatorMark,
  smkSearchWindow,
  smkSearchWindowEnd,
  smkTravelStart,
  smkPositionMarker,
  smkMetresLeft,     // right of the marker while travelling
  smkMetresPassed,   // left of the marker while travelling
};

// Kinds of ticks on the kilometre axis.
enum TSchemeTick : std::uint8_t {
  stkPicket = 0,      // black, 1 px
  stkKilometre = 1,   // white, 3 px: a kilometre post
  stkHalf = 2,        // navy, 3 px: the middle of a kilometre
  stkSector = 3,      // purple, 3 px: where a route sector begins
};

// Colours of the scheme (0x00BBGGRR).
namespace scheme_colors {
inline constexpr unsigned kBackground = 13160660;
inline constexpr unsigned kBlack = 0x000000;
inline constexpr unsigned kWhite = 0xFFFFFF;
inline constexpr unsigned kRed = 0x0000FF;
inline constexpr unsigned kNavy = 0x800000;
inline constexpr unsigned kPurple = 0x800080;
inline constexpr unsigned kMaroon = 0x000080;
inline constexpr unsigned kNoWayTrack = 12632256;
inline constexpr unsigned kStationSignal = 12087411;
inline constexpr unsigned kResultBandA = 14343116;
inline constexpr unsigned kResultBandB = 13685184;
inline constexpr unsigned kResultMark = 7706714;
inline constexpr unsigned kAlsnFall = 12242347;
inline constexpr unsigned kSearchWindow = 460558;
inline constexpr unsigned kSearchWindowEnd = 7606385;
inline constexpr unsigned kMarker = 13127723;
inline constexpr unsigned kLabelText = 11492948;
// Fills of the block signals by the signal's kind (index into the list).
unsigned SignalFill(int Signal);
}  // namespace scheme_colors

struct TSchemeShape {
  TSchemeMark Mark = smkTrackLine;
  // The box covered (inclusive), strip coordinates; X is the anchor (the
  // place of the object) for point shapes.
  int X = 0, Y = 0, X2 = 0, Y2 = 0;
  int Variant = 0;
  int Variant2 = 0;
  int Pen = 1;
  unsigned Color = scheme_colors::kBlack;
  unsigned Fill = scheme_colors::kBlack;
  std::string Text;
  TRailObject* Object = nullptr;
  bool Contains(int x, int y) const { return x >= X && x <= X2 && y >= Y && y <= Y2; }
};

// The view the scene is built for.
struct TSchemeView {
  double Begin = 0;  // distance at the left edge, km
  int Width = 0;     // pixels
  bool ScrollShown = false;
  bool ShowPOrdin = false;
  bool ShowLabelText = false;
  bool HighLightLimits = false;
};

class TSchemeScene {
 public:
  // The shapes of the drawer's branch line in the view. Nothing without a
  // line, a scale or a route length. An error of the system's family raised
  // while building becomes ERailObjError "Ошибка при отрисовке схемы ветки
  // (адрес $%.8x):\r\n%S"; EIncorrectObjOrdin passes unchanged.
  void Build(const TORBBranchDrawer& Drawer, const TSchemeGeometry& Geometry, const TSchemeView& View);
  void Clear() { shapes_.clear(); }

  const std::vector<TSchemeShape>& Shapes() const { return shapes_; }
  double BeginScreenDistance() const { return begin_; }
  double EndScreenDistance() const { return end_; }
  // The first shape of a kind (of an object, when one is given).
  const TSchemeShape* Find(TSchemeMark Mark, const TRailObject* Object = nullptr) const;
  std::vector<const TSchemeShape*> FindAll(TSchemeMark Mark) const;
  // x of a distance in the view.
  int XOf(double Distance) const;

 private:
  void BuildShapes(const TORBBranchDrawer& Drawer);
  void AddKilometreAxis(const TORBBranchDrawer& Drawer);
  void AddStation(const TORBBranchDrawer& Drawer, int Index);
  void AddHaul(const TORBBranchDrawer& Drawer, int Index);
  void AddCircuit(TRailObject* Circuit, bool Tonal);
  void AddPointObjects(const TRailObjList& Objects, TSchemeMark Mark);
  void AddResults(const TORBBranchDrawer& Drawer);
  void AddTravelMarks(const TORBBranchDrawer& Drawer);
  TSchemeShape& Add(TSchemeMark Mark, int X, int Y, int X2, int Y2, TRailObject* Object = nullptr);
  TSchemeShape& AddText(TSchemeMark Mark, int X, int Y, const std::string& Text, TRailObject* Object = nullptr);
  bool Visible(double a, double b) const;

  std::vector<TSchemeShape> shapes_;
  const TSchemeGeometry* geometry_ = nullptr;
  TSchemeView view_;
  int beginPixel_ = 0;
  double begin_ = 0, end_ = 0;
};

// Width in pixels the scheme takes for a text of the font it uses (bold,
// size 7); the painter and the hit-testing share it.
int SchemeTextWidth(const std::string& Text);
inline constexpr int kSchemeTextHeight = 10;

// The object a right click at a distance finds, by the band of y: up to 20
// the station or haul, 21..50 the block section of the selected way, 51..70
// its track circuit or tonal circuit, 71..85 the block section's first SAUT
// point; nullptr below 85 or where there is none.
TRailObject* SchemeObjectAt(const TORBBranchDrawer& Drawer, double Distance, int y);
// The hint of a right click: the object's parameters one caption=value per
// line; for a haul with a selected way, the way's parameters follow.
std::string SchemeObjectHint(const TORBBranchDrawer& Drawer, double Distance, int y);
// The hint of a right click with Shift: the parameters of the block result at
// the distance; empty without one.
std::string SchemeResultHint(const TORBBranchDrawer& Drawer, double Distance);
// The hint of a left click with Shift: the ordinate at the distance, "%.3f км",
// or with ShowPOrdin the decimal, kilometre-picket-metres and kilometre-metres
// notations on three lines.
std::string SchemeOrdinateHint(const TORBBranchDrawer& Drawer, double Distance, bool ShowPOrdin);

}  // namespace orb
