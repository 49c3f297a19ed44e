// The in-memory result of one loaded trip (TInfoDB) and the query and text
// routines over it.
//
// How the viewer uses it: the program keeps one TInfoDB for the loaded trip
// (and the trip-open form a second one for its listing). The trip loader
// (analysis/load_from_orbbd.h) fills it; the fault search adds failure sets
// and statistics; the viewer and the reports only read it, through the
// fields and the routines below, and write nothing but the AddToReport flags
// (SetRCsAddToReport, SetDistrictsAddToReport) and the markers
// (InsertTripMarker).
//
//   - Entries: ArrObj[i] and Data[i] (i < Count) describe one route entry: a
//     measured route item, a route object passed without results of its own
//     (a station between two hauls), or a break between two recording files
//     (Data[i].RouteBreak, ArrObj[i].BlockResKey = -1). NumObj has one
//     element per entry that is not a break; NumObj[k].RCIndex is its entry.
//   - Point arrays, each in loading order: DataPoint (ALSN), ALSEN,
//     DMPPointsR/L (magnetic field), TRCArr[0..7] (tonal frames per carrier
//     420 .. 5555 Hz, analysis/tonal_records.h), TG (detected tonal circuits), AllSAUT (SAUT points by
//     their kilometre). Data[i] holds the index range of entry i in each:
//     DataPointBegin..DataPointEnd and so on; a range with a bound of -1 or
//     an end before its begin is empty: test TrackCircuitHasData /
//     RCHasALSENData before indexing.
//   - XAxis: time and route distance of every sub-sample read (25 per data
//     block); DistanceToTime / TimeToDistance look them up.
//   - Districts and BUList group NumObj elements (BegObj..EndObj).
//   - Index routines check their indexes and raise ERangeError on a bad one
//     unless their comment says otherwise.
//
// Texts are the system's own (UTF-8); numbers on screen use the separator
// of the TFormatSettings given (the user's by default).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/resources.h"
#include "analysis/tonal_records.h"
#include "analysis/x_axis.h"
#include "model/rail_objects_results.h"
#include "platform/format.h"
#include "processing/tonal.h"

namespace orb {
class TORBMarkers;
class TBranchLine;
}  // namespace orb

namespace orb::analysis {

// A magnetic-field point of one rail (mT), placed on the trip.
struct TPointDMP {
  TDateTime Time = 0;
  std::int64_t Samples = 0;
  float Distance = 0;
  float Ordinate = 0;
  std::int32_t FileIndex = 0;
  std::int64_t BlockIndex = 0;
  float Magn = 0;
  float MagnX = 0;
  float MagnY = 0;
  float MagnZ = 0;
};

struct TKPTChangeParams {
  TKPTChange ChangeType = kptchNoChange;
  float ChangeDistance = 0;
};

// One decoded ALSN point of the trip.
struct TDataPoint {
  float Ord = 0;
  float KPIOrd = 0;
  std::string OrdP;
  std::string KPIOrdP;
  float Dist = 0;
  float KPIDist = 0;
  TDateTime Time = 0;
  float Speed = 0;  // m/s
  TALSN ALSN;
  std::int32_t ALSENBGN = -1;  // ALS-EN points decoded with this point
  std::int32_t ALSENEND = -1;
  TKPTChangeParams KPTChange;
  TALSNErrors ALSNErr;
  std::int32_t BlockNumber = 0;  // global data-block index
  bool Wrong = false;            // excluded from the checks
  // One of the two points a break between recording files leaves at its
  // ends: no measurement (0 A, 0 km/h). It belongs to the break's entry and
  // no circuit counts it.
  bool Filler = false;
  t_geoparams GeoParams{};
};

// A detected tonal track circuit (generator).
struct TTG {
  float Dist = 0;
  float Ord = 0;
  TDateTime Time = 0;
  float Curr = 0;
  std::int32_t Freq = 0;  // carrier index 0..7
  std::int32_t FMod = 0;  // modulation frequency
  float Fmeas = 0;
  float FMmeas = 0;
  std::string Code;  // "%D/%D": carrier Hz / modulation Hz
};

struct TDistrict {
  std::string Name;
  std::int32_t BegObj = 0;
  std::int32_t EndObj = 0;
  bool AddToReport = false;
};

struct TBU {
  std::int32_t BegObj = 0;
  std::int32_t EndObj = 0;
  std::string Name;
  std::string FullName;
};

struct TMagnetRCParams {
  float MaxMagnR = 0, AVGMagnR = 0, SKOMagnR = 0;
  float MaxMagnL = 0, AVGMagnL = 0, SKOMagnL = 0;
};

struct TCurrParamALS {
  float CurrSt = 0, CurrFn = 0, CurrMin = 0, CurrMax = 0, CurrAVG = 0;
  float CurrENSt = 0, CurrENFn = 0, CurrENMin = 0, CurrENMax = 0, CurrENAVG = 0;
  float MaxPAM = 0, MaxScale = 0;
};

// First interval and first pulse of green and yellow codes, ms.
struct TTimeParamALSN {
  std::int16_t Int1AverGr = 0, Int1AverYl = 0, Int1MinGr = 0, Int1MinYl = 0, Int1MaxGr = 0, Int1MaxYl = 0;
  std::int16_t Pulse1AverGr = 0, Pulse1AverYl = 0, Pulse1MinGr = 0, Pulse1MinYl = 0, Pulse1MaxGr = 0,
               Pulse1MaxYl = 0;
};

// Names and object data of one entry that is not a break.
struct TNumObj {
  std::int32_t RCIndex = -1;     // entry in ArrObj and Data
  std::int32_t ParentType = -1;  // station 0, haul way 1, block 2, track circuit 3, tonal circuit 5, other -1
  std::string BlockResName{};
  std::string ParentName{};
  std::string NameObj{};  // the station, or the haul of the object
  std::string NameBU{};   // block section; empty for stations
  std::string NameRC{};
  std::string FullName{};
  std::string PrevStation{};
  std::string NextStation{};
  std::string RoadName{};
  std::string Division{};
  std::string Even{};          // parity text
  std::string TypeTraction{};  // traction text
  std::int16_t Traction = 0;  // 0 autonomous, 1 alternating current, 2 direct current
  std::uint8_t Falsn = 0;     // ALSN supply div 25: 0 none, 1, 2, 3
  std::int32_t RealLength = 0;  // m
  bool FirstRCInBU = false;
  std::int64_t CorrSample = 0;
  bool AddToReport = false;
  // Offset of the block section's signal against the end of its last
  // circuit (m); 0 outside a block section.
  std::int16_t SignalOffset = 0;
};

// Results of one entry.
struct TData {
  std::int32_t DataPointBegin = -1, DataPointEnd = -1;
  std::int32_t DataPointBeginEN = -1, DataPointEndEN = -1;
  std::int32_t SAUTBeginInd = -1, SAUTEndInd = -1;
  std::int32_t DMPBeginIndR = -1, DMPEndIndR = -1;
  std::int32_t DMPBeginIndL = -1, DMPEndIndL = -1;
  std::int32_t TGIndex = -1;
  std::vector<float> Joins;  // insulated joints, km
  TALSNErrors ALSNFail;
  TALSENErrors ALSENFail;
  TSAUTErrors SautFail;
  TMagnetErrors MagnetFail;
  TMagnetRCParams MagnetParams;
  TCurrParamALS CurrParam;
  TTimeParamALSN TimeParam;
  std::int32_t Dir = 0;
  double distPerCount = 0;  // ДистНаИмп: route distance per odometer count, km
  std::int32_t BlockResNumber = -1;  // session route item of the entry; -1 for a break
  std::int32_t BeginBlockNumber = 0;
  std::int32_t EndBlockNumber = -1;
  bool RouteBreak = false;
  float Ord = 0, KPIOrd = 0;
  std::string OrdP, KPIOrdP;
  float Dist = 0, KPIDist = 0;
  TDateTime Time = 0;
  float Speed = 0;  // m/s
};

// A file as it is on the disk: which file (device, inode), its size and the
// times of its last change (contents, and any change at all). A file written
// or replaced since has another stamp.
struct TFileStamp {
  std::uint64_t Device = 0, Inode = 0;
  std::int64_t Size = 0;
  std::int64_t Modified = 0, Changed = 0;  // ns
  bool operator==(const TFileStamp&) const = default;
};
// The stamp of a file now; false when it cannot be read.
bool FileStampOf(const std::string& FileName, TFileStamp& Stamp);

// A session file read before its trip is loaded (the trip-open form reads it
// for its preview): the line it held and the file's stamp from before it was
// read.
struct TSessionRead {
  TFileStamp Stamp;
  std::shared_ptr<const TBranchLine> Line;
};
// Read's line when the file FileName is the one read and unchanged since,
// else null.
const TBranchLine* SessionLineOf(const TSessionRead* Read, const std::string& FileName);

// The loaded trip.
struct TInfoDB {
  std::string PathFile;    // trip directory
  std::string SnFileName;  // session file
  std::string SessName;
  // Why the trip's own session file is not the one read (it is empty or
  // damaged): the load log's note; empty when it is.
  std::string SessionNote;
  // The session file as read before the load, if it was: the loader takes
  // its line instead of reading the file again (when the file it opens is
  // that one, unchanged) and lets it go.
  std::shared_ptr<const TSessionRead> SessionRead;
  std::vector<TBlockResultsParams> ArrObj;
  std::vector<TNumObj> NumObj;
  std::vector<TDataPoint> DataPoint;
  std::vector<TALSEN> ALSEN;
  std::vector<TPointDMP> DMPPointsR;
  std::vector<TPointDMP> DMPPointsL;
  std::vector<TData> Data;
  std::vector<TSAUT> AllSAUT;
  TTonalRecords TRCArr;
  std::vector<TTG> TG;
  std::shared_ptr<TORBMarkers> Markers;
  std::int32_t Count = 0;
  TXAxis XAxis;
  std::vector<TDistrict> Districts;
  std::vector<TBU> BUList;
  // The route's ordinate of a route distance and the direction of motion
  // (+1, -1) of the route sector holding it (the route drawer's), and the
  // text of an ordinate in a notation (TOrdinType, "," as separator), set by
  // the loader that filled the record for as long as it lives; empty
  // functions otherwise.
  std::function<double(double Distance)> DistanceToOrdin;
  std::function<std::int32_t(double Distance)> DirectByDistance;
  std::function<std::string(double Ordinate, int OrdinType)> OrdinText;
};

// ---------------------------------------------------------------------------
// Routines. Index arguments are 0-based.

// AddToReport of every district / NumObj element := the flag at its
// position. A flag array shorter than the list changes nothing and raises
// ERangeError.
void SetDistrictsAddToReport(TInfoDB& Trip, const std::vector<bool>& Flags);
void SetRCsAddToReport(TInfoDB& Trip, const std::vector<bool>& Flags);
// Inserts a marker (TORBMarkers::InsertMarker) and returns its index;
// ERangeError without markers.
int InsertTripMarker(TInfoDB& Trip, const std::string& Text, TDateTime TripTime);

// RCHasFailures for any element of block section i; false outside the list.
bool BUHasFailures(const TInfoDB& Trip, int i);
// AddToReport of any element of block section i; false outside the list.
bool BUAddToReport(const TInfoDB& Trip, int i);
// True unless DataPointBegin + 3 <= j <= DataPointEnd - 3 of entry i.
bool DataPointAtRCEdge(const TInfoDB& Trip, int i, int j);
bool ALSENPointAtRCEdge(const TInfoDB& Trip, int i, int j);
// BlockResNumber >= 0 and DataPointBegin..DataPointEnd a non-empty range
// inside DataPoint.
bool TrackCircuitHasData(const TInfoDB& Trip, int i);
// The same on DataPointBeginEN..DataPointEndEN against ALSEN.
bool RCHasALSENData(const TInfoDB& Trip, int i);
bool DMPIndexInRCRight(const TInfoDB& Trip, int i, int j);
bool DataPointHasALSEN(const TInfoDB& Trip, int j);
bool DataPointInRC(const TInfoDB& Trip, int i, int j);
// The block of route item Data[i].BlockResNumber of the session branch
// (the item's parent when it is a block, its grandparent when the parent is
// a track circuit or tonal circuit) has no ALSN supply (SupplyFreq 0), or
// there is no such block or branch.
bool RCWithoutALSNSupply(const TInfoDB& Trip, const TBranchLine* Branch, int i);
// ALSNFail, ALSENFail or SautFail of the entry of NumObj element i is not
// empty (MagnetFail does not count).
bool RCHasFailures(const TInfoDB& Trip, int i);
bool SAUTPointInDistrict(const TInfoDB& Trip, int i, int j);
// Time at distance x on XAxis: the lower bracketing point (no
// interpolation); the first / last point's time outside; 0 when empty.
TDateTime DistanceToTime(const TInfoDB& Trip, double x);
double TimeToDistance(const TInfoDB& Trip, TDateTime t);
// "станции %S" for a station (NameObj = PrevStation), else
// "БУ %S перегона %S" with NameBU and NameObj.
std::string ObjectCaption(const TNumObj& Entry);
// Block sections: runs of NumObj elements with the same NameBU; every
// element belongs to one (a single element and a run that starts at the
// last element make sections of their own).
void BuildBUList(TInfoDB& Trip);
// Point ranges of the entries, one pass per point array (DataPoint by
// KPIDist, ALSEN by KPIDist, DMPPointsR/L by Distance), each a running scan
// over the entries in order: entry i takes the points from where the last
// entry stopped up to the last one not beyond ArrObj[i].EndDistance (an
// empty range when there is none); the last entry takes the rest.
void BindDataToPoints(TInfoDB& Trip);
// Districts: runs of NumObj elements of one railway, division, traction and
// parity, named "<PrevStation of the first> - <NextStation of the last>"; a
// run whose two names are equal joins the next one.
void BuildDistricts(TInfoDB& Trip);
// The SAUT point nearest to x (the first of equal distances); -1 when none.
int NearestSAUTPoint(const TInfoDB& Trip, double x);
int ALSENCount(const TInfoDB& Trip);
int DataPointsCount(const TInfoDB& Trip);
void ClearDataArrays(TInfoDB& Trip);
// The entries of the first and last element of the block section of entry
// i. The entry's NumObj element is found through its RCIndex, so entries of
// passed objects do not shift the answer.
void GetBURCRange(const TInfoDB& Trip, int i, int& First, int& Last);
// RawFileBlockEndSample of the entry of the last element of the block
// section that goes on from NumObj element k.
std::int64_t BUEndSample(const TInfoDB& Trip, int k);
// The NumObj element of entry i, -1 for a break or an entry without one.
int NumObjOfEntry(const TInfoDB& Trip, int i);
// The entry of route item r itself (not a break, not an object passed
// before it); -1 when it has none.
int EntryOfRouteItem(const TInfoDB& Trip, int r);

// Time parameters (ms).
int AverPulse1(const TTimeParamALSN& p);
int AverInt1(const TTimeParamALSN& p);
int MaxPulse1(const TTimeParamALSN& p);
int MaxInt1(const TTimeParamALSN& p);
int MinPulse1(const TTimeParamALSN& p);
int MinInt1(const TTimeParamALSN& p);

// A time in ms as seconds "%.2f", or "-" when it is not positive.
std::string TimeParamText(int ms, const TFormatSettings& fs = UserFormatSettings());
std::string AverPulse1Text(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Pulse1AverGrText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Pulse1AverYlText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string AverInt1Text(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Int1AverGrText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Int1AverYlText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string MaxPulse1Text(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string MaxInt1Text(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string MinPulse1Text(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string MinInt1Text(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Int1MaxGrText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Int1MaxYlText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Int1MinGrText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Int1MinYlText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
// "(%S..%S)" of the minimum and maximum texts.
std::string Int1RangeText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Int1GrRangeText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());
std::string Int1YlRangeText(const TTimeParamALSN& p, const TFormatSettings& fs = UserFormatSettings());

}  // namespace orb::analysis
