// A measuring run of the car, as the stand-in of the measuring computer plays
// it: how the car moves, and what lies along the track (ALSN and ALS-EN coded
// sections, tonal track circuits, SAUT points, insulated joints, magnetised
// spots), with the joint-detector and GPS parameters and the calibration that
// turns amperes into the computer's raw units.
//
// Positions along the track are metres on one signed axis; the car's
// reference point starts at 0 and moves along the axis (backwards when the
// speed is negative). Times are seconds from the start of the run; frame n
// (from 0) covers [n x 0.448, (n + 1) x 0.448).
//
// A scenario is built in code, read from a small text file (ParseScenario,
// format below) or taken from the built-in ones (BuiltinScenario).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/datetime.h"
#include "platform/exception.h"
#include "processing/frame_records.h"

namespace orb::signals {

// A scenario text that cannot be read; the message names the line.
class EScenarioError : public Exception {
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------------------
// The car.

enum class CarKind {
  Wheel,  // wheel path sensor (car kinds other than 2 and 100)
  Road,   // road sensor (car kinds 2 and 100)
};

struct CarParams {
  CarKind Kind = CarKind::Wheel;
  double WheelDiameter = 0.916;   // m
  unsigned NumImpDP = 42;         // pulses per wheel turn and channel
  bool AllChannels = false;       // both sensor channels counted (doubles the counts)
  double ResolutionRoad = 5.0;    // road sensor resolution (1 count = ResolutionRoad/5 mm)
  std::uint32_t StartCount = 1000000;  // path count at the start of the run
  double OffsetKPI = 0.0;         // m from the reference point to the receiver coils
  double WagonBase = 7.0;         // m, the joint detector's base
  TPK LeadCoil = PK1;             // the coil that hears the track circuits (the terminal's work coil)

  // Counts per wheel turn as the synchronisation unit counts them.
  unsigned NumImpSyn() const { return NumImpDP * 2u * (AllChannels ? 2u : 1u); }
  // Kilometres per path count (the terminal's Ks) and metres per count.
  double KmPerCount() const;
  double MetresPerCount() const { return KmPerCount() * 1000.0; }
  // The synchronisation unit's speed word for a speed in m/s (sign ignored):
  // the duration of 42 wheel pulses in 8 us ticks, or the road sensor's
  // period; 0 at standstill (below 0.05 m/s).
  std::uint32_t SpeedWord(double speedMps) const;
  // The speed in m/s that the terminal computes from a speed word.
  double SpeedFromWord(std::uint32_t word) const;
};

// A breakpoint of the speed profile; the speed changes linearly between
// breakpoints and stays at the first/last value before/after them. Two
// breakpoints at the same time make a step.
struct SpeedPoint {
  double Time = 0;      // s
  double SpeedKmh = 0;  // negative: the car moves backwards
};

// A fault of the path sensor: from Time on, the path count is off by Counts.
struct CountJump {
  double Time = 0;
  std::int64_t Counts = 0;
};

// ---------------------------------------------------------------------------
// Signals along the track. From < To; the receiver coils hear a section while
// their position lies in [From, To).

// ALSN code kinds as the computer reports them.
inline constexpr int kCodeNone = 0;  // a carrier without code
inline constexpr int kCodeKZh = 1;   // КЖ
inline constexpr int kCodeZh = 2;    // Ж
inline constexpr int kCodeZ = 3;     // З

struct ALSNSection {
  double From = 0, To = 0;
  int CarrierHz = 25;   // 25, 50 or 75
  int Code = kCodeZ;    // kCodeNone .. kCodeZ
  int KPT = 5;          // code transmitter: 5 or 7
  // Pulse and interval durations in ms: 6 values for З, 4 for КЖ and Ж; empty
  // for the defaults of the code and КПТ (DefaultALSNTiming).
  std::vector<int> Timing{};
  double Current = 3.0;         // A, code current
  double CarrierCurrent = -1;   // A, current of the carrier without code; < 0: Current
  double NoiseCurrent = 0.05;   // A, what the receiver hears in the intervals
  double FreqHz = 0;            // measured carrier; 0: the nominal carrier

  std::vector<int> Durations() const;  // Timing or the defaults
  int CycleMs() const;                 // sum of the durations
  double CarrierCurrentA() const { return CarrierCurrent < 0 ? Current : CarrierCurrent; }
  double MeasuredHz() const { return FreqHz > 0 ? FreqHz : CarrierHz; }
};

// A coded section with the default timing of its code and КПТ.
inline ALSNSection CodedSection(double from, double to, int code, int kpt, double current,
                                int carrierHz = 25) {
  return {.From = from, .To = to, .CarrierHz = carrierHz, .Code = code, .KPT = kpt, .Current = current};
}

// Where a coded section of a stretch ends, its code, КПТ and current.
struct CodedEnd {
  double To;
  int Code;
  int KPT;
  double Current;
};
// Coded sections one after the other from `from`, each up to its end.
inline std::vector<ALSNSection> CodedStretch(double from, std::initializer_list<CodedEnd> ends) {
  std::vector<ALSNSection> sections;
  for (const CodedEnd& e : ends) {
    sections.push_back(CodedSection(from, e.To, e.Code, e.KPT, e.Current));
    from = e.To;
  }
  return sections;
}

// Default durations of a code: КПТ-5 З 350/120/220/120/220/570, Ж
// 380/120/380/720, КЖ 230/570/230/570 (cycle 1600 ms); КПТ-7 З
// 400/130/250/130/250/700, Ж 440/140/440/840, КЖ 280/650/280/650 (1860 ms).
// A carrier without code has no durations; its reports follow the cycle of
// the КПТ.
std::vector<int> DefaultALSNTiming(int code, int kpt);
int DefaultALSNCycleMs(int kpt);

inline constexpr double kALSENCarrierHz = 174.38;

struct ALSENSection {
  double From = 0, To = 0;
  int Code = 0;            // 0 .. 255
  double Current = 1.0;    // A
  double FreqHz = kALSENCarrierHz;  // measured carrier
};

// Tonal carriers 420, 480, 580, 720, 780, 4545, 5000, 5555 Hz by index.
inline constexpr int kTonalCarrierHz[kTonalCarriers] = {420, 480, 580, 720, 780, 4545, 5000, 5555};
// Index of a tonal carrier, -1 for another frequency.
int TonalCarrierIndex(int hz);

// A tonal track circuit. The lead coil hears its carrier while the coil lies
// in [From, To); the other coil hears it for BackLength metres after the lead
// coil left the circuit in the direction of travel.
struct TonalCircuit {
  double From = 0, To = 0;
  int CarrierHz = 420;
  int ModulationHz = 8;     // 8, 12 or 0 (none: a КТСМ circuit on 4545..5555 Hz)
  double Current = 1.0;     // A at From
  double CurrentEnd = -1;   // A at To; < 0: Current
  double FreqHz = 0;        // measured carrier; 0: nominal
  double ModFreqHz = 0;     // measured modulation; 0: nominal
  double BackLength = 0;    // m
  double BackCurrent = 0.5; // A

  double CurrentAt(double x) const;
  double MeasuredHz() const { return FreqHz > 0 ? FreqHz : CarrierHz; }
  double MeasuredModHz() const { return ModFreqHz > 0 ? ModFreqHz : ModulationHz; }
};

// A tonal circuit of 1 A whose current the other coil still hears at 0.5 A
// for 3 m past its end.
inline TonalCircuit HeardTonalCircuit(double from, double to, int carrierHz, int modulationHz) {
  return {.From = from, .To = to, .CarrierHz = carrierHz, .ModulationHz = modulationHz, .Current = 1.0,
          .BackLength = 3, .BackCurrent = 0.5};
}

// SAUT carriers 13, 19, 23, 27, 31 kHz by index (their exact frequencies).
inline constexpr int kSautCarriers = 5;
inline constexpr int kSautCarrierKHz[kSautCarriers] = {13, 19, 23, 27, 31};
inline constexpr double kSautCarrierHz[kSautCarriers] = {13060.0, 19622.0, 23256.0, 27000.0, 30978.0};
// Index of a SAUT carrier given in kHz (13, 19, 23, 27, 31), -1 otherwise.
int SautCarrierIndex(int kHz);

// One loop of a SAUT point: its field rises to half its level at
// At + Offset and falls to half at At + Offset + Length (position of the
// receiver coils).
struct SautLoop {
  int CarrierKHz = 19;
  double Offset = 0;   // m from the point's start
  double Length = 0.5; // m
  double Current = 1.0;  // A (level = Current x the SAUT calibration factor)
  double FreqHz = 0;     // measured carrier; 0: the exact carrier
};

struct SautPoint {
  double At = 0;
  std::vector<SautLoop> Loops;
  // 24-bit telegram words, sent one after another, cyclically, in the code
  // channel while the coils are in the field of the point's 19 kHz loop.
  std::vector<std::uint32_t> Telegram;
};

// An insulated joint: the joint detector's currents dip while the car's
// reference point lies within one wagon base past the joint (deepest, at
// Depth times the normal current, half a base past it).
struct JointSpec {
  double At = 0;
  double Depth = 0.2;
  bool Right = true, Left = true;
};

// A magnetised spot of the rails, seen by the ДМП sensors (at the reference
// point): a raised-cosine bump of the three axes over Length metres.
struct MagnetSpot {
  double At = 0;
  double Length = 0.5;
  bool Rail0 = true, Rail1 = true;
  double X = 0, Y = 0, Z = 0;  // amplitude of each axis, ADC steps
};

// The joint-detection device (УОИС).
struct UOISParams {
  bool Present = false;
  double CurrentRight = 2.44, CurrentLeft = 2.44;  // A (raw = A / 0.00122)
  double Temperature = 20.0;  // °C
  double KoefTermal = 0.65;   // the terminal's KoefTermalSOIS
  // With StatusMode the frame carries the interface words (UORType marker,
  // UORConf = Status, UORTerm = temperature + 97) instead of temperature words.
  bool StatusMode = false;
  std::uint32_t Status = 0;
};

struct GPSParams {
  bool Present = true;
  double Latitude = 55.75, Longitude = 37.62;  // degrees at position 0
  double Heading = 0;      // degrees from north of the track's positive direction
  double Altitude = 150;   // m
  TDateTime Start = 0;     // date-time of the run's start (0: 15.01.2025 10:00:00)
};

// A time window of a fault.
struct TimeWindow {
  double From = 0, To = 0;
  bool Contains(double t) const { return t >= From && t < To; }
};

// Raw units of the computer: raw = A / factor. The defaults are the
// terminal's default calibration.
struct Calibration {
  double KoefALSN[kCoils][3] = {{0.002525, 0.00129, 0.0008777}, {0.002525, 0.00129, 0.0008777}};
  double KoefALSEN[kCoils] = {0.000343434, 0.000343434};
  double KoefTRC[kCoils][kTonalCarriers] = {
      {0.000262, 0.000237, 0.00021, 0.000187, 0.00018, 0.000129, 0.000128, 0.000126},
      {0.000262, 0.000237, 0.00021, 0.000187, 0.00018, 0.000129, 0.000128, 0.000126}};
  // SAUT: raw level = A x factor.
  double KoefSAUT[kCoils][kSautCarriers] = {{5550, 7248, 6471, 7507, 5763}, {5550, 7248, 6471, 7507, 5763}};
};

// A joint detector current in A from its raw word and back.
inline constexpr double kUOISAmpPerRaw = 0.00122;

struct Scenario {
  std::string Name;
  double Duration = 0;  // s; 0: as long as frames are asked for
  CarParams Car;
  std::vector<SpeedPoint> Speed;  // sorted by time
  std::vector<CountJump> Jumps;
  std::vector<ALSNSection> ALSN;
  std::vector<ALSENSection> ALSEN;
  std::vector<TonalCircuit> Tonal;
  std::vector<SautPoint> Saut;
  std::vector<JointSpec> Joints;
  std::vector<MagnetSpot> Magnets;
  UOISParams UOIS;
  GPSParams GPS;
  Calibration Calib;
  double TonalNoise = 0.005;  // A, the tonal receivers' noise where no tone is heard (0: none)
  double ADCPerAmp = 1000.0;  // ADC steps of ADC_Samples per ampere of coil current
  std::uint32_t DSPVersion = 0x00010001;
  std::vector<TimeWindow> DMPOverflow;  // frames report a ДМП FIFO overflow
  std::vector<TimeWindow> DMPErrors;    // ДМП points carry an error word
  std::vector<TimeWindow> UOISOff;      // the joint detector sends no data

  // Frames of the run (Duration / 0.448 rounded up), 0 when unbounded.
  std::int64_t FrameCount() const;
  // Checks the values (ranges, order); raises EScenarioError.
  void Validate() const;
};

// Reads a scenario text. One item per line, '#' starts a comment; each line
// is a keyword followed by key=value pairs (numbers with a decimal point):
//   scenario name=demo duration=180
//   car kind=wheel|road diameter=0.916 imp=42 channels=1|2 resolution=5
//       start_count=1000000 offset_kpi=0 base=7 coil=1|2
//   speed t=20 v=60                      (km/h; negative: backwards)
//   jump t=80 counts=400
//   alsn from=0 to=800 hz=25 code=З|Ж|КЖ|Z|Y|KY|none|0..3 kpt=5|7 current=3
//        [carrier_current=3] [noise=0.05] [freq=25.02] [timing=350/120/220/120/220/570]
//   alsen from=0 to=3000 code=0x65 current=1 [freq=174.38]
//   tonal from=0 to=1000 hz=420 mod=8|12|0 current=1.2 [current_end=1.5]
//         [freq=420.3] [modfreq=8.05] [back=3] [back_current=0.5]
//   noise tonal=0.005 [adc_per_amp=1000]
//   saut at=300 loop=19:0:0.5:1.0 [loop=23:1.0:1.0:0.8 ...]
//        [telegram=c:42 | info:0x82A/0xC2A | words:0x415720/0x61543D]
//   joint at=500 [depth=0.2] [side=both|right|left]
//   magnet at=250 [length=0.5] [rail=both|0|1] x=400 y=-300 z=200
//   uois [current=2.44] [right=2.44] [left=2.44] [temp=20] [koef_termal=0.65] [status=0x1FF2]
//   gps lat=55.75 lon=37.62 [heading=0] [alt=150] | gps off
//   start date=2025-01-15 time=10:00:00
//   fault kind=dmp_overflow|dmp_error|uois_off from=30 to=31
//   version dsp=0x00010001
// Telegram forms: c:<перегон> the two words of a САУТ-Ц point (block 1 and
// block 2); info: 13-bit information parts to which the check bits are added;
// words: 24-bit words as they stand.
Scenario ParseScenario(std::string_view text);
// Reads a scenario file (UTF-8).
Scenario LoadScenarioFile(const std::string& path);
// The text form of a scenario: ParseScenario reads it back to the same
// scenario (numbers written in their shortest exact form, telegrams as words).
std::string ScenarioText(const Scenario& s);

// The built-in scenarios: "demo" (three minutes with every kind of signal, a
// stop, a backward run and a path-count jump) and "line" (ten minutes at
// 60 km/h along a line with every kind of object). EScenarioError for another
// name.
Scenario BuiltinScenario(std::string_view name);
std::vector<std::string> BuiltinScenarioNames();
// A line at a constant speed for the given minutes: ALSN block sections of
// 1 km with changing codes, an ALS-EN code throughout, tonal circuits of 1 km
// with changing carriers, a SAUT point every 2 km, a joint at every block
// boundary, a magnetised spot every 500 m, the joint detector present. The
// ALSN carrier is 25 Hz unless alsnHz names 50 or 75.
Scenario LineScenario(double minutes, double speedKmh, int alsnHz = 25);
// A scenario with only the car's speed profile (default car, no signals).
inline Scenario WithSpeeds(std::vector<SpeedPoint> speed) {
  Scenario s;
  s.Speed = std::move(speed);
  return s;
}
// A named run of the given seconds at a constant speed (default car, no signals).
inline Scenario SteadyRun(std::string name, double seconds, double speedKmh = 60) {
  Scenario s = WithSpeeds({{0, speedKmh}});
  s.Name = std::move(name);
  s.Duration = seconds;
  return s;
}

}  // namespace orb::signals
