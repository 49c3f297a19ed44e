/*
 * Describes a simulated run of a measuring car and converts it between text, struct and built-in
 * examples. ParseScenario cuts the text into lines, ParseLine applies each one to the Scenario
 * through a LineReader, and Validate then checks the finished whole. ScenarioText goes the other
 * way and writes lines in the same key=value format. LineScenario fills the struct in code instead
 * and ends with the same Validate call. Problems in the input are reported by throwing
 * EScenarioError, so a caller gets either a checked scenario or none.
 */
#include "testing/signals/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <tuple>
#include <utility>

#include "platform/format.h"
#include "processing/orb_time.h"
#include "testing/signals/saut_telegram.h"

namespace orb::signals {

// ---------------------------------------------------------------------------
// Car.

double CarParams::KmPerCount() const {
  if (Kind == CarKind::Road) return ResolutionRoad != 0 ? ResolutionRoad * 1e-6 / 5.0 : 0.0;
  // The wheel's circumference in metres is divided by the counts of one turn, and the 1000 takes
  // metres to kilometres. A diameter that is not positive gives 0.
  return WheelDiameter > 0 ? std::numbers::pi * WheelDiameter / (NumImpSyn() * 1000.0) : 0.0;
}

std::uint32_t CarParams::SpeedWord(double speedMps) const {
  const double v = std::fabs(speedMps);
  if (v < 0.05) return 0;
  double p = 0;
  if (Kind == CarKind::Road) {
    p = ResolutionRoad * 0.001 * 2.0096e10 / v;
  } else {
    if (NumImpDP == 0) return 0;
    p = (42.0 / NumImpDP) * std::numbers::pi * WheelDiameter / (v * 8e-6);
  }
  // Slow speeds can exceed 32 bits, so the period saturates before the cast. At 0.05 m/s this
  // happens for a road resolution above about 10.7.
  if (p >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(std::llround(p));
}

// Inverse of SpeedWord, with the same constants in both branches; change them together. The result
// has no direction, and the special word 0 is caught before it becomes a divisor.
double CarParams::SpeedFromWord(std::uint32_t word) const {
  if (word == 0) return 0.0;
  if (Kind == CarKind::Road) return ResolutionRoad * 0.001 * 2.0096e10 / word;
  if (NumImpDP == 0) return 0.0;
  return (42.0 / NumImpDP) * std::numbers::pi * WheelDiameter / (word * 8e-6);
}

// ---------------------------------------------------------------------------
// Signals.

std::vector<int> DefaultALSNTiming(int code, int kpt) {
  // Every kpt other than 7 gets the second set of timings. Pulses and intervals alternate,
  // starting with a pulse. Each list adds up to the cycle in DefaultALSNCycleMs:
  // 350+120+220+120+220+570 is 1600 and 440+140+440+840 is 1860, so an edited entry must be
  // balanced by another.
  const bool k7 = kpt == 7;
  switch (code) {
    case kCodeZ:
      return k7 ? std::vector<int>{400, 130, 250, 130, 250, 700} : std::vector<int>{350, 120, 220, 120, 220, 570};
    case kCodeZh:
      return k7 ? std::vector<int>{440, 140, 440, 840} : std::vector<int>{380, 120, 380, 720};
    case kCodeKZh:
      return k7 ? std::vector<int>{280, 650, 280, 650} : std::vector<int>{230, 570, 230, 570};
    default:
      return {};
  }
}

int DefaultALSNCycleMs(int kpt) { return kpt == 7 ? 1860 : 1600; }

// A custom Timing replaces the default list as a whole; single entries are not merged.
std::vector<int> ALSNSection::Durations() const { return Timing.empty() ? DefaultALSNTiming(Code, KPT) : Timing; }

int ALSNSection::CycleMs() const {
  const auto d = Durations();
  int sum = 0;
  for (int v : d) sum += v;
  // The sum is 0 when the code has no default timing and no custom one is given. The cycle then
  // comes from the KPT alone, so callers still get a usable length.
  return sum > 0 ? sum : DefaultALSNCycleMs(KPT);
}

int TonalCarrierIndex(int hz) {
  for (int i = 0; i < kTonalCarriers; ++i) {
    if (kTonalCarrierHz[i] == hz) return i;
  }
  return -1;
}

double TonalCircuit::CurrentAt(double x) const {
  // A negative CurrentEnd means that the current is the same along the whole circuit.
  const double end = CurrentEnd < 0 ? Current : CurrentEnd;
  if (To <= From) return Current;
  // Clamping holds the end values outside the circuit. With From 350, To 800 and currents 0.9 to
  // 1.3, x = 575 gives u = 0.5 and 1.1, while x = 900 stays at 1.3. The test above keeps the
  // divisor positive.
  const double u = std::clamp((x - From) / (To - From), 0.0, 1.0);
  return Current + (end - Current) * u;
}

int SautCarrierIndex(int kHz) {
  for (int i = 0; i < kSautCarriers; ++i) {
    if (kSautCarrierKHz[i] == kHz) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Scenario.

std::int64_t Scenario::FrameCount() const {
  if (Duration <= 0) return 0;
  // A started block counts as a whole frame. The small subtraction keeps rounding noise in the
  // quotient from adding a frame when the duration is an exact multiple of the block.
  return static_cast<std::int64_t>(std::ceil(Duration / kBlockSeconds - 1e-9));
}

namespace {

[[noreturn]] void Fail(const std::string& what) { throw EScenarioError(what); }

void CheckRange(const char* what, double from, double to) {
  // Written as a negated comparison so that a NaN bound is refused too, as are equal bounds.
  if (!(from < to)) Fail(std::string(what) + ": 'from' must lie before 'to'");
}

}  // namespace

// Stops at the first broken rule by throwing. It tests the values together after all lines are
// read, which is why rules that span several keys or lines live here and not in ParseLine. It also
// serves scenarios built in code, which have not passed the parser's checks.
void Scenario::Validate() const {
  // Only the fields of the chosen kind are tested, so a road car may carry a zero wheel diameter
  // and a wheel car a zero road resolution.
  if (Car.Kind == CarKind::Wheel && (Car.WheelDiameter <= 0 || Car.NumImpDP == 0)) {
    Fail("car: the wheel diameter and the pulses per turn must be positive");
  }
  if (Car.Kind == CarKind::Road && Car.ResolutionRoad <= 0) Fail("car: the road resolution must be positive");
  if (Car.WagonBase <= 0) Fail("car: the wagon base must be positive");
  for (std::size_t i = 1; i < Speed.size(); ++i) {
    // Equal times are accepted; only a step back in time is refused.
    if (Speed[i].Time < Speed[i - 1].Time) Fail("speed: breakpoints must be in time order");
  }
  for (const auto& s : ALSN) {
    CheckRange("alsn", s.From, s.To);
    if (s.CarrierHz != 25 && s.CarrierHz != 50 && s.CarrierHz != 75) Fail("alsn: the carrier must be 25, 50 or 75 Hz");
    if (s.Code < kCodeNone || s.Code > kCodeZ) Fail("alsn: unknown code");
    if (s.KPT != 5 && s.KPT != 7) Fail("alsn: КПТ must be 5 or 7");
    // The effective list is checked, default or custom. A section without a code has no required
    // length, but any durations it does carry must still be positive.
    const auto d = s.Durations();
    if (s.Code == kCodeZ && d.size() != 6) Fail("alsn: a З code has 6 durations");
    if ((s.Code == kCodeZh || s.Code == kCodeKZh) && d.size() != 4) Fail("alsn: a Ж or КЖ code has 4 durations");
    for (int v : d) {
      if (v <= 0) Fail("alsn: durations must be positive");
    }
    if (s.Current < 0) Fail("alsn: negative current");
  }
  for (const auto& s : ALSEN) {
    CheckRange("alsen", s.From, s.To);
    if (s.Code < 0 || s.Code > 255) Fail("alsen: the code must be 0..255");
  }
  for (const auto& c : Tonal) {
    CheckRange("tonal", c.From, c.To);
    if (TonalCarrierIndex(c.CarrierHz) < 0) Fail("tonal: unknown carrier " + std::to_string(c.CarrierHz));
    if (c.ModulationHz != 0 && c.ModulationHz != 8 && c.ModulationHz != 12) Fail("tonal: modulation must be 0, 8 or 12 Hz");
    if (c.MeasuredModHz() > 16.383) Fail("tonal: the measured modulation must not exceed 16.383 Hz");
  }
  for (const auto& p : Saut) {
    if (p.Loops.empty()) Fail("saut: a point needs at least one loop");
    for (const auto& l : p.Loops) {
      if (SautCarrierIndex(l.CarrierKHz) < 0) Fail("saut: unknown carrier " + std::to_string(l.CarrierKHz));
      if (l.Length <= 0) Fail("saut: loop length must be positive");
      if (l.Current < 0) Fail("saut: negative loop current");
    }
    // An empty telegram passes: a point may have loops and no words.
    for (auto w : p.Telegram) {
      if (w > 0xFFFFFFu) Fail("saut: telegram words have 24 bits");
    }
  }
  for (const auto& m : Magnets) {
    if (m.Length <= 0) Fail("magnet: length must be positive");
  }
  if (ADCPerAmp <= 0) Fail("noise: adc_per_amp must be positive");
}

// ---------------------------------------------------------------------------
// Text form.

namespace {

// One input line after splitting into tokens. The pairs stay in a vector, not a map, because a key
// may occur several times, as loop does for a saut point, and the order counts.
struct Line {
  int number = 0;
  std::string keyword;
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> words;  // tokens without '='
};

// Typed access to the keys of one line, with errors that name the line number and the keyword. It
// keeps only a reference, so the Line must outlive the reader.
class LineReader {
 public:
  explicit LineReader(const Line& l) : l_(l) {}

  [[noreturn]] void Error(const std::string& what) const {
    Fail("line " + std::to_string(l_.number) + " (" + l_.keyword + "): " + what);
  }
  // Returns the first match, so a repeated key takes its first value: current=1 current=2 reads as
  // 1. The pointer leads into the Line, and nullptr means that the key is absent.
  const std::string* Find(const std::string& key) const {
    for (const auto& [k, v] : l_.pairs) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  std::vector<std::string> All(const std::string& key) const {
    std::vector<std::string> out;
    for (const auto& [k, v] : l_.pairs) {
      if (k == key) out.push_back(v);
    }
    return out;
  }
  // The default is returned as it is when the key is absent, without any check. Text that is
  // present but malformed is an error and does not fall back to the default.
  double Num(const std::string& key, double def, bool required = false) const {
    const auto* v = Find(key);
    if (!v) {
      if (required) Error("'" + key + "' is missing");
      return def;
    }
    return ParseNum(key, *v);
  }
  double ParseNum(const std::string& key, const std::string& v) const {
    double d = 0;
    // Infinities and NaN are refused here because later tests such as Length <= 0 are false for
    // NaN and would let it through.
    if (!TryStrToFloatPoint(v, d) || !std::isfinite(d)) Error("'" + key + "=" + v + "' is not a number");
    return d;
  }
  long long Int(const std::string& key, long long def, bool required = false) const {
    const auto* v = Find(key);
    if (!v) {
      if (required) Error("'" + key + "' is missing");
      return def;
    }
    return ParseInt(key, *v);
  }
  long long ParseInt(const std::string& key, const std::string& v) const {
    long long i = 0;
    if (!TryStrToInt64(v, i)) Error("'" + key + "=" + v + "' is not an integer");
    return i;
  }
  std::string Text(const std::string& key, const std::string& def) const {
    const auto* v = Find(key);
    return v ? *v : def;
  }
  // Every key must be one of these.
  void Only(std::initializer_list<const char*> keys) const {
    // Without this check a misspelt key would go unnoticed, since the getters quietly return their
    // default for a key they cannot find.
    for (const auto& [k, v] : l_.pairs) {
      bool ok = false;
      for (const char* a : keys) ok = ok || k == a;
      if (!ok) Error("unknown key '" + k + "'");
    }
  }
  const Line& line() const { return l_; }

 private:
  const Line& l_;
};

// Empty pieces are kept: "a::b" gives three parts and an empty string gives one. A forgotten field
// therefore reaches the number parser instead of shifting the fields after it.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

int ParseALSNCode(const LineReader& r, const std::string& v) {
  // Cyrillic, Latin and numeric spellings lead to the same codes. The names that CodeName writes
  // must stay in this table, or saved text could not be read again.
  static const std::map<std::string, int> names = {
      {"З", kCodeZ}, {"Z", kCodeZ}, {"Ж", kCodeZh}, {"Y", kCodeZh}, {"КЖ", kCodeKZh}, {"KY", kCodeKZh},
      {"none", kCodeNone}, {"0", kCodeNone}, {"1", kCodeKZh}, {"2", kCodeZh}, {"3", kCodeZ}};
  auto it = names.find(v);
  if (it == names.end()) r.Error("unknown ALSN code '" + v + "'");
  return it->second;
}

// A key that names one of two sides (first, second) or "both" (its
// default): whether each side is on.
std::pair<bool, bool> BothOrOne(const LineReader& r, const char* key, const char* first, const char* second,
                                const char* error) {
  const std::string v = r.Text(key, "both");
  if (v == first) return {true, false};
  if (v == second) return {false, true};
  if (v != "both") r.Error(error);
  return {true, true};
}

// Three forms lead to the same list of 24-bit words. "c:" takes a haul number and gives the two
// words of a point, "info:" adds the check bits to each part, and "words:" takes the words as they
// stand, without comparing their check bits.
std::vector<std::uint32_t> ParseTelegram(const LineReader& r, const std::string& v) {
  const auto colon = v.find(':');
  if (colon == std::string::npos) r.Error("telegram '" + v + "': expected c:, info: or words:");
  const std::string kind = v.substr(0, colon);
  const std::string rest = v.substr(colon + 1);
  if (kind == "c") {
    const long long n = r.ParseInt("telegram", rest);
    if (n < 0 || n > 2047) r.Error("telegram: перегон must be 0..2047");
    return SautCWords(static_cast<int>(n));
  }
  std::vector<std::uint32_t> out;
  // Split gives at least one part even for an empty rest, so the loop runs at least once. A list
  // that is returned from here therefore holds at least one word.
  for (const auto& part : Split(rest, '/')) {
    const long long x = r.ParseInt("telegram", part);
    if (kind == "info") {
      if (x < 2 || x > 0x1FFF) r.Error("telegram: an information part is 2..0x1FFF");
      out.push_back(SautEncodeWord(static_cast<std::uint32_t>(x)));
    } else if (kind == "words") {
      if (x < 0 || x > 0xFFFFFF) r.Error("telegram: a word has 24 bits");
      out.push_back(static_cast<std::uint32_t>(x));
    } else {
      r.Error("telegram '" + v + "': expected c:, info: or words:");
    }
  }
  return out;
}

// Applies one line to the scenario. Keywords such as speed, alsn or saut append an entry each
// time. The car, noise, uois and gps lines change a single object and use its present values as
// defaults, so a second car line alters just the keys it names.
void ParseLine(const Line& line, Scenario& s) {
  const LineReader r(line);
  const std::string& kw = line.keyword;
  // The one bare word with a meaning is "off" after gps. Anything else without '=' is refused,
  // which catches "current 3.0" written with a space.
  if (!line.words.empty() && !(kw == "gps" && line.words.size() == 1 && line.words[0] == "off")) {
    r.Error("unexpected '" + line.words[0] + "' (keys are written key=value)");
  }
  if (kw == "scenario") {
    r.Only({"name", "duration"});
    s.Name = r.Text("name", s.Name);
    s.Duration = r.Num("duration", s.Duration);
  } else if (kw == "car") {
    r.Only({"kind", "diameter", "imp", "channels", "resolution", "start_count", "offset_kpi", "base", "coil"});
    const std::string kind = r.Text("kind", s.Car.Kind == CarKind::Road ? "road" : "wheel");
    if (kind == "wheel") {
      s.Car.Kind = CarKind::Wheel;
    } else if (kind == "road") {
      s.Car.Kind = CarKind::Road;
    } else {
      r.Error("kind must be wheel or road");
    }
    s.Car.WheelDiameter = r.Num("diameter", s.Car.WheelDiameter);
    const long long imp = r.Int("imp", s.Car.NumImpDP);
    // The range is tested while the value is still a long long; after the cast a negative number
    // would look like a large positive one. The 32-bit fields below follow the same order.
    if (imp < 1 || imp > 32000) r.Error("imp must be 1..32000");
    s.Car.NumImpDP = static_cast<unsigned>(imp);
    const long long ch = r.Int("channels", s.Car.AllChannels ? 2 : 1);
    if (ch != 1 && ch != 2) r.Error("channels must be 1 or 2");
    s.Car.AllChannels = ch == 2;
    s.Car.ResolutionRoad = r.Num("resolution", s.Car.ResolutionRoad);
    const long long sc = r.Int("start_count", s.Car.StartCount);
    if (sc < 0 || sc > 0xFFFFFFFFll) r.Error("start_count must be 0..4294967295");
    s.Car.StartCount = static_cast<std::uint32_t>(sc);
    s.Car.OffsetKPI = r.Num("offset_kpi", s.Car.OffsetKPI);
    s.Car.WagonBase = r.Num("base", s.Car.WagonBase);
    // The text counts the coils from 1. The default adds 1 to LeadCoil, which relies on PK1 and
    // PK2 having the values 0 and 1.
    const long long coil = r.Int("coil", s.Car.LeadCoil + 1);
    if (coil != 1 && coil != 2) r.Error("coil must be 1 or 2");
    s.Car.LeadCoil = coil == 1 ? PK1 : PK2;
  } else if (kw == "speed") {
    r.Only({"t", "v"});
    s.Speed.push_back({r.Num("t", 0, true), r.Num("v", 0, true)});
  } else if (kw == "jump") {
    r.Only({"t", "counts"});
    s.Jumps.push_back({r.Num("t", 0, true), r.Int("counts", 0, true)});
  } else if (kw == "alsn") {
    r.Only({"from", "to", "hz", "code", "kpt", "current", "carrier_current", "noise", "freq", "timing"});
    ALSNSection a;
    a.From = r.Num("from", 0, true);
    a.To = r.Num("to", 0, true);
    a.CarrierHz = static_cast<int>(r.Int("hz", 25));
    if (const auto* c = r.Find("code")) a.Code = ParseALSNCode(r, *c);
    a.KPT = static_cast<int>(r.Int("kpt", 5));
    a.Current = r.Num("current", a.Current);
    a.CarrierCurrent = r.Num("carrier_current", a.CarrierCurrent);
    a.NoiseCurrent = r.Num("noise", a.NoiseCurrent);
    a.FreqHz = r.Num("freq", 0);
    if (const auto* t = r.Find("timing")) {
      // Any number of entries is taken here; Validate compares it with the code, which may stand
      // later on the same line.
      for (const auto& part : Split(*t, '/')) a.Timing.push_back(static_cast<int>(r.ParseInt("timing", part)));
    }
    s.ALSN.push_back(a);
  } else if (kw == "alsen") {
    r.Only({"from", "to", "code", "current", "freq"});
    ALSENSection a;
    a.From = r.Num("from", 0, true);
    a.To = r.Num("to", 0, true);
    a.Code = static_cast<int>(r.Int("code", 0, true));
    a.Current = r.Num("current", a.Current);
    a.FreqHz = r.Num("freq", a.FreqHz);
    s.ALSEN.push_back(a);
  } else if (kw == "tonal") {
    r.Only({"from", "to", "hz", "mod", "current", "current_end", "freq", "modfreq", "back", "back_current"});
    TonalCircuit c;
    c.From = r.Num("from", 0, true);
    c.To = r.Num("to", 0, true);
    c.CarrierHz = static_cast<int>(r.Int("hz", 0, true));
    c.ModulationHz = static_cast<int>(r.Int("mod", 8));
    c.Current = r.Num("current", c.Current);
    c.CurrentEnd = r.Num("current_end", c.CurrentEnd);
    c.FreqHz = r.Num("freq", 0);
    c.ModFreqHz = r.Num("modfreq", 0);
    c.BackLength = r.Num("back", 0);
    c.BackCurrent = r.Num("back_current", c.BackCurrent);
    s.Tonal.push_back(c);
  } else if (kw == "noise") {
    r.Only({"tonal", "adc_per_amp"});
    s.TonalNoise = r.Num("tonal", s.TonalNoise);
    s.ADCPerAmp = r.Num("adc_per_amp", s.ADCPerAmp);
  } else if (kw == "saut") {
    r.Only({"at", "loop", "telegram"});
    SautPoint p;
    p.At = r.Num("at", 0, true);
    // Each loop key adds one loop, in the order written. For 19:0:0.5:1.0 the carrier is 19, the
    // offset 0, the length 0.5 and the current 1.0; without a fifth field FreqHz keeps its
    // default.
    for (const auto& v : r.All("loop")) {
      const auto parts = Split(v, ':');
      if (parts.size() < 4 || parts.size() > 5) r.Error("loop '" + v + "': expected carrier:offset:length:current[:freq]");
      SautLoop l;
      l.CarrierKHz = static_cast<int>(r.ParseInt("loop", parts[0]));
      l.Offset = r.ParseNum("loop", parts[1]);
      l.Length = r.ParseNum("loop", parts[2]);
      l.Current = r.ParseNum("loop", parts[3]);
      if (parts.size() == 5) l.FreqHz = r.ParseNum("loop", parts[4]);
      p.Loops.push_back(l);
    }
    if (const auto* t = r.Find("telegram")) p.Telegram = ParseTelegram(r, *t);
    s.Saut.push_back(p);
  } else if (kw == "joint") {
    r.Only({"at", "depth", "side"});
    JointSpec j;
    j.At = r.Num("at", 0, true);
    j.Depth = r.Num("depth", j.Depth);
    // The order of the tie must match the order of the two names passed: the first flag belongs to
    // "left", the second to "right".
    std::tie(j.Left, j.Right) = BothOrOne(r, "side", "left", "right", "side must be both, right or left");
    s.Joints.push_back(j);
  } else if (kw == "magnet") {
    r.Only({"at", "length", "rail", "x", "y", "z"});
    MagnetSpot m;
    m.At = r.Num("at", 0, true);
    m.Length = r.Num("length", m.Length);
    std::tie(m.Rail0, m.Rail1) = BothOrOne(r, "rail", "0", "1", "rail must be both, 0 or 1");
    m.X = r.Num("x", 0);
    m.Y = r.Num("y", 0);
    m.Z = r.Num("z", 0);
    s.Magnets.push_back(m);
  } else if (kw == "uois") {
    r.Only({"current", "right", "left", "temp", "koef_termal", "status"});
    s.UOIS.Present = true;
    // current serves as the default for both sides, and right or left overrides it: current=2.44
    // right=2 gives 2 on the right and 2.44 on the left. Without current, the present right value
    // takes its place.
    const double c = r.Num("current", s.UOIS.CurrentRight);
    s.UOIS.CurrentRight = r.Num("right", c);
    s.UOIS.CurrentLeft = r.Num("left", c);
    s.UOIS.Temperature = r.Num("temp", s.UOIS.Temperature);
    s.UOIS.KoefTermal = r.Num("koef_termal", s.UOIS.KoefTermal);
    // The presence of the key turns the status mode on, not its value, so status=0 has an effect
    // too.
    if (r.Find("status")) {
      const long long st = r.Int("status", 0);
      if (st < 0 || st > 0xFFFFFFFFll) r.Error("status is a 32-bit word");
      s.UOIS.StatusMode = true;
      s.UOIS.Status = static_cast<std::uint32_t>(st);
    }
  } else if (kw == "gps") {
    if (!line.words.empty()) {
      // Keys beside "off" are refused because they would be dropped by the return below.
      if (!line.pairs.empty()) r.Error("'gps off' takes no keys");
      s.GPS.Present = false;
      return;
    }
    r.Only({"lat", "lon", "heading", "alt"});
    s.GPS.Present = true;
    s.GPS.Latitude = r.Num("lat", s.GPS.Latitude);
    s.GPS.Longitude = r.Num("lon", s.GPS.Longitude);
    s.GPS.Heading = r.Num("heading", s.GPS.Heading);
    s.GPS.Altitude = r.Num("alt", s.GPS.Altitude);
  } else if (kw == "start") {
    r.Only({"date", "time"});
    // Date and time are optional one by one: the missing part is filled in before both are parsed
    // as a single text.
    const std::string text = r.Text("date", "2025-01-15") + " " + r.Text("time", "00:00:00");
    TDateTime dt = 0;
    if (!TryStrToDateTime(text, dt)) r.Error("'" + text + "' is not a date and time (yyyy-mm-dd hh:nn:ss)");
    s.GPS.Start = dt;
  } else if (kw == "fault") {
    r.Only({"kind", "from", "to"});
    const std::string kind = r.Text("kind", "");
    // Braces evaluate from left to right, so a missing from is reported before a missing to, and
    // both before an unknown kind.
    TimeWindow w{r.Num("from", 0, true), r.Num("to", 0, true)};
    if (kind == "dmp_overflow") {
      s.DMPOverflow.push_back(w);
    } else if (kind == "dmp_error") {
      s.DMPErrors.push_back(w);
    } else if (kind == "uois_off") {
      s.UOISOff.push_back(w);
    } else {
      r.Error("kind must be dmp_overflow, dmp_error or uois_off");
    }
  } else if (kw == "version") {
    r.Only({"dsp"});
    const long long v = r.Int("dsp", s.DSPVersion);
    if (v < 0 || v > 0xFFFFFFFFll) r.Error("dsp is a 32-bit word");
    s.DSPVersion = static_cast<std::uint32_t>(v);
  } else {
    r.Error("unknown keyword");
  }
}

}  // namespace

// Reads the whole text line by line, then sorts the speed points and validates. Errors in a line
// carry its number, counted from 1 with blank and comment lines included.
Scenario ParseScenario(std::string_view text) {
  Scenario s;
  // Placeholder for a text without a name; LoadScenarioFile compares against it and puts the path
  // in its place.
  s.Name = "file";
  std::istringstream in{std::string(text)};
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const auto hash = raw.find('#');
    // The comment is cut before the tokens are read, so a value can hold neither '#' nor white
    // space; quotes have no special meaning.
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream tokens(raw);
    std::string tok;
    Line line;
    line.number = number;
    // Extraction skips every kind of white space, including the carriage return that getline
    // leaves at the end of a line with Windows line ends.
    while (tokens >> tok) {
      if (line.keyword.empty()) {
        line.keyword = tok;
        continue;
      }
      // The first '=' separates key and value; later ones belong to the value.
      const auto eq = tok.find('=');
      if (eq == std::string::npos) {
        line.words.push_back(tok);
      } else {
        line.pairs.emplace_back(tok.substr(0, eq), tok.substr(eq + 1));
      }
    }
    if (line.keyword.empty()) continue;
    ParseLine(line, s);
  }
  // Speed lines may stand in any order in the text. The sort must come before Validate, which
  // demands time order, and it is stable so that points with equal times keep the order in which
  // they were written.
  std::stable_sort(s.Speed.begin(), s.Speed.end(), [](const SpeedPoint& a, const SpeedPoint& b) { return a.Time < b.Time; });
  try {
    s.Validate();
  } catch (const EScenarioError& e) {
    // Validate knows no line numbers, so its messages get a general prefix. Errors from ParseLine
    // are thrown outside this try and keep their own "line N" form.
    throw EScenarioError(std::string("scenario: ") + e.what());
  }
  return s;
}

Scenario LoadScenarioFile(const std::string& path) {
  std::error_code ec;
  // On some platforms a directory opens like a file and yields no data, so it is refused by name.
  // The overload with ec does not throw for a missing path, which then fails at the open below.
  if (std::filesystem::is_directory(path, ec)) throw EScenarioError("файл сценария " + path + " - это каталог");
  std::ifstream f(path, std::ios::binary);
  if (!f) throw EScenarioError("не удалось открыть файл сценария " + path);
  std::ostringstream ss;
  ss << f.rdbuf();
  Scenario s = ParseScenario(ss.str());
  if (s.Name == "file") s.Name = path;
  return s;
}

namespace {

// A number in its shortest form that reads back exactly, without exponent.
std::string Num(double v) {
  // Fixed notation can be long: the largest double has 309 digits before the point and the
  // smallest ones over 320 characters. The buffer holds them all, so the result needs no error
  // check.
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string Hex(std::uint32_t v) { return "0x" + IntToHex(v, 0); }

const char* CodeName(int code) {
  switch (code) {
    case kCodeZ:
      return "З";
    case kCodeZh:
      return "Ж";
    case kCodeKZh:
      return "КЖ";
    default:
      return "none";
  }
}

std::string Joined(const std::vector<std::string>& parts, char sep) {
  std::string out;
  // The separator depends on out having text already, so the parts must not be empty; the numbers
  // and hex words passed in are not.
  for (const auto& p : parts) out += (out.empty() ? "" : std::string(1, sep)) + p;
  return out;
}

}  // namespace

// Writes the scenario as lines that ParseScenario understands. Most values are written even when
// they equal their defaults, so the text keeps its meaning if a default changes later. A new key
// in ParseLine needs its counterpart here, or it is lost on saving.
std::string ScenarioText(const Scenario& s) {
  std::ostringstream o;
  o << "scenario name=" << s.Name << " duration=" << Num(s.Duration) << "\n";
  const CarParams& c = s.Car;
  o << "car kind=" << (c.Kind == CarKind::Road ? "road" : "wheel") << " diameter=" << Num(c.WheelDiameter)
    << " imp=" << c.NumImpDP << " channels=" << (c.AllChannels ? 2 : 1) << " resolution=" << Num(c.ResolutionRoad)
    << " start_count=" << c.StartCount << " offset_kpi=" << Num(c.OffsetKPI) << " base=" << Num(c.WagonBase)
    << " coil=" << (c.LeadCoil == PK1 ? 1 : 2) << "\n";
  for (const auto& p : s.Speed) o << "speed t=" << Num(p.Time) << " v=" << Num(p.SpeedKmh) << "\n";
  for (const auto& j : s.Jumps) o << "jump t=" << Num(j.Time) << " counts=" << j.Counts << "\n";
  for (const auto& a : s.ALSN) {
    o << "alsn from=" << Num(a.From) << " to=" << Num(a.To) << " hz=" << a.CarrierHz << " code=" << CodeName(a.Code)
      << " kpt=" << a.KPT << " current=" << Num(a.Current) << " carrier_current=" << Num(a.CarrierCurrent)
      << " noise=" << Num(a.NoiseCurrent) << " freq=" << Num(a.FreqHz);
    std::vector<std::string> timing;
    for (int t : a.Timing) timing.push_back(std::to_string(t));
    // An absent key stands for the default timing; an empty "timing=" would be read as one empty
    // number.
    if (!timing.empty()) o << " timing=" << Joined(timing, '/');
    o << "\n";
  }
  for (const auto& a : s.ALSEN) {
    o << "alsen from=" << Num(a.From) << " to=" << Num(a.To) << " code=" << Hex(static_cast<std::uint32_t>(a.Code))
      << " current=" << Num(a.Current) << " freq=" << Num(a.FreqHz) << "\n";
  }
  for (const auto& t : s.Tonal) {
    o << "tonal from=" << Num(t.From) << " to=" << Num(t.To) << " hz=" << t.CarrierHz << " mod=" << t.ModulationHz
      << " current=" << Num(t.Current) << " current_end=" << Num(t.CurrentEnd) << " freq=" << Num(t.FreqHz)
      << " modfreq=" << Num(t.ModFreqHz) << " back=" << Num(t.BackLength) << " back_current=" << Num(t.BackCurrent)
      << "\n";
  }
  o << "noise tonal=" << Num(s.TonalNoise) << " adc_per_amp=" << Num(s.ADCPerAmp) << "\n";
  for (const auto& p : s.Saut) {
    o << "saut at=" << Num(p.At);
    for (const auto& l : p.Loops) {
      o << " loop=" << l.CarrierKHz << ":" << Num(l.Offset) << ":" << Num(l.Length) << ":" << Num(l.Current) << ":"
        << Num(l.FreqHz);
    }
    std::vector<std::string> words;
    for (auto w : p.Telegram) words.push_back(Hex(w));
    // Whatever form the telegram was read from, it is written as finished words. "c:42" comes back
    // as "words:" with two hex values, check bits included.
    if (!words.empty()) o << " telegram=words:" << Joined(words, '/');
    o << "\n";
  }
  // Reverse of BothOrOne. At least one flag must be set, since the text has no word for neither
  // side.
  auto side = [](bool first, bool second, const char* a, const char* b) {
    return first && second ? "both" : first ? a : b;
  };
  for (const auto& j : s.Joints) {
    o << "joint at=" << Num(j.At) << " depth=" << Num(j.Depth) << " side=" << side(j.Left, j.Right, "left", "right")
      << "\n";
  }
  for (const auto& m : s.Magnets) {
    o << "magnet at=" << Num(m.At) << " length=" << Num(m.Length) << " rail=" << side(m.Rail0, m.Rail1, "0", "1")
      << " x=" << Num(m.X) << " y=" << Num(m.Y) << " z=" << Num(m.Z) << "\n";
  }
  if (s.UOIS.Present) {
    o << "uois right=" << Num(s.UOIS.CurrentRight) << " left=" << Num(s.UOIS.CurrentLeft)
      << " temp=" << Num(s.UOIS.Temperature) << " koef_termal=" << Num(s.UOIS.KoefTermal);
    // Written only in status mode, because reading the key switches that mode on.
    if (s.UOIS.StatusMode) o << " status=" << Hex(s.UOIS.Status);
    o << "\n";
  }
  if (s.GPS.Present) {
    o << "gps lat=" << Num(s.GPS.Latitude) << " lon=" << Num(s.GPS.Longitude) << " heading=" << Num(s.GPS.Heading)
      << " alt=" << Num(s.GPS.Altitude) << "\n";
  } else {
    // The absence is written out, since a missing gps line would leave the default in force when
    // the text is read.
    o << "gps off\n";
  }
  // A start of 0 counts as not set. Otherwise the time is written in whole seconds.
  if (s.GPS.Start != 0) {
    o << "start date=" << FormatDateTime("yyyy-mm-dd", s.GPS.Start) << " time=" << FormatDateTime("hh:nn:ss", s.GPS.Start)
      << "\n";
  }
  auto faults = [&](const char* kind, const std::vector<TimeWindow>& ws) {
    for (const auto& w : ws) o << "fault kind=" << kind << " from=" << Num(w.From) << " to=" << Num(w.To) << "\n";
  };
  faults("dmp_overflow", s.DMPOverflow);
  faults("dmp_error", s.DMPErrors);
  faults("uois_off", s.UOISOff);
  o << "version dsp=" << Hex(s.DSPVersion) << "\n";
  return o.str();
}

// ---------------------------------------------------------------------------
// Built-in scenarios.

namespace {

// Goes through the same parser as a user's file, so it must keep to the text format. With straight
// ramps between the speed points the car runs to about 1583 m, backs up some 47 m and ends near
// 1869 m, inside the sections that reach to 2200 m. A longer run needs longer sections.
const char* kDemoScenario = R"(
scenario name=demo duration=180
car kind=wheel diameter=0.916 imp=42 start_count=1000000 base=7 coil=1
# Away from standstill, 60 km/h, a stop, a short run backwards, on at 40 km/h.
speed t=0 v=0
speed t=15 v=60
speed t=95 v=60
speed t=110 v=0
speed t=118 v=0
speed t=122 v=-10
speed t=135 v=-10
speed t=139 v=0
speed t=145 v=0
speed t=155 v=40
speed t=180 v=40
jump t=60 counts=400
# Block sections on 25 Hz: a З, a Ж with the first interval out of limits,
# З on КПТ-7 (a КПТ change), then КЖ whose current falls from 3.0 to 1.5 A.
alsn from=-50 to=420 hz=25 code=З kpt=5 current=3.0
alsn from=420 to=700 hz=25 code=Ж kpt=5 current=2.8 timing=380/200/380/640
alsn from=700 to=1200 hz=25 code=З kpt=7 current=3.2
alsn from=1200 to=1500 hz=25 code=КЖ kpt=7 current=3.0
alsn from=1500 to=2200 hz=25 code=КЖ kpt=7 current=1.5
alsen from=-50 to=2200 code=0x65 current=1.0
# Tonal circuits with changing carriers; the last one a КТСМ circuit.
tonal from=-50 to=350 hz=420 mod=8 current=1.2 current_end=1.6
tonal from=350 to=800 hz=580 mod=12 current=0.9 current_end=1.3 back=3 back_current=0.6
tonal from=800 to=1300 hz=4545 mod=8 current=1.0
tonal from=1300 to=1700 hz=5000 mod=0 current=0.4
tonal from=1700 to=2200 hz=720 mod=12 current=1.1
# SAUT: a single 19 kHz loop of 0.5 m with a САУТ-Ц telegram, a pair 19/23.
saut at=280 loop=19:0:0.5:1.0 telegram=c:42
saut at=900 loop=19:0:3.0:1.2 loop=23:1.0:1.0:0.9
joint at=350
joint at=800
joint at=1300
magnet at=250 length=0.6 rail=both x=500 y=-300 z=250
magnet at=620 length=0.4 rail=0 x=-400 y=200 z=600
uois current=2.44 temp=20
gps lat=55.75 lon=37.62 heading=30 alt=150
start date=2025-01-15 time=10:00:00
)";

}  // namespace

// Lays a repeating pattern of track objects over a steady run, one cell per kilometre. The
// patterns have periods of 3 and 4 cells, so code and carrier meet in changing combinations.
Scenario LineScenario(double minutes, double speedKmh, int alsnHz) {
  Scenario s = SteadyRun("line", minutes * 60.0, speedKmh);
  // The distance run plus one kilometre of reserve. For 600 s at 60 km/h this is 10000 + 1000, so
  // km is 11.
  const double length = std::fabs(speedKmh) / 3.6 * s.Duration + 1000.0;
  const int km = static_cast<int>(std::ceil(length / 1000.0));
  const int codes[3] = {kCodeZ, kCodeZh, kCodeKZh};
  const int tonal[4][2] = {{420, 8}, {580, 12}, {4545, 8}, {5000, 0}};
  // Starting at -1 puts sections behind the starting point as well. The joints, magnets and SAUT
  // points below begin with cell 0.
  for (int k = -1; k < km; ++k) {
    const double from = k * 1000.0;
    ALSNSection a;
    a.From = from;
    a.To = from + 1000.0;
    a.CarrierHz = alsnHz;
    // The added 3 keeps the index from going negative: k = -1 gives 2, k = 0 gives 0. The 10 and
    // the 4 in the expressions below do the same for their period of 4.
    a.Code = codes[(k + 3) % 3];
    a.KPT = 5;
    a.Current = 3.0 + 0.1 * ((k + 10) % 4);
    s.ALSN.push_back(a);
    TonalCircuit c;
    c.From = from;
    c.To = from + 1000.0;
    c.CarrierHz = tonal[(k + 4) % 4][0];
    c.ModulationHz = tonal[(k + 4) % 4][1];
    // The unmodulated circuit gets the weaker current; in each circuit the current then rises by
    // 30 percent towards its end.
    c.Current = c.ModulationHz == 0 ? 0.4 : 1.0;
    c.CurrentEnd = c.Current * 1.3;
    s.Tonal.push_back(c);
    if (k >= 0) {
      // The joint lies on the border between two cells, where the code and the tonal carrier
      // change too.
      s.Joints.push_back({from + 1000.0, 0.2, true, true});
      s.Magnets.push_back({from + 250.0, 0.5, true, true, 400, -300, 200});
      s.Magnets.push_back({from + 750.0, 0.5, true, false, -300, 200, 500});
      if (k % 2 == 0) {
        SautPoint p;
        p.At = from + 500.0;
        // Even kilometres have a point, and its kind alternates: cells 0, 4, 8 get a single loop
        // with the telegram of number 40, 44, 48, cells 2, 6, 10 a pair of loops without one.
        if (k % 4 == 0) {
          p.Loops = {{19, 0.0, 0.5, 1.0, 0}};
          p.Telegram = SautCWords(40 + k);
        } else {
          p.Loops = {{19, 0.0, 3.0, 1.2, 0}, {23, 1.0, 1.0, 0.9, 0}};
        }
        s.Saut.push_back(p);
      }
    }
  }
  // One section covers the whole grid, from the start of cell -1 to the end of the last cell.
  s.ALSEN.push_back({-1000.0, km * 1000.0, 0x65, 1.0, kALSENCarrierHz});
  s.UOIS.Present = true;
  s.GPS.Heading = 45;
  // alsnHz comes straight from the caller, so a carrier other than 25, 50 or 75 Hz is refused
  // here.
  s.Validate();
  return s;
}

// Builds the scenario anew on each call, so the caller may change its copy freely.
Scenario BuiltinScenario(std::string_view name) {
  if (name == "demo") return ParseScenario(kDemoScenario);
  if (name == "line") return LineScenario(10.0, 60.0);
  throw EScenarioError("нет встроенного сценария " + std::string(name) + " (demo или line)");
}

// Must list the same names that BuiltinScenario compares against; nothing ties the two together,
// and its error text repeats them once more.
std::vector<std::string> BuiltinScenarioNames() { return {"demo", "line"}; }

}  // namespace orb::signals
