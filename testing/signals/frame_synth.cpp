/*
 * Synthesises measuring frames from a scenario, one per call. The constructor indexes the
 * scenario's objects by their place on the track; Build then takes over due control blocks, works
 * out the times and positions of the frame's sub-samples, and lets one step after another fill its
 * part of the record from them. Counts, direction, the next ДМП point and waiting control blocks
 * carry over between frames, so frames come strictly in order and cannot be skipped or repeated.
 * The public class passes its calls on to Impl.
 */
#include <cstring>

#include "testing/signals/frame_synth_impl.h"

namespace orb::signals {

// ---------------------------------------------------------------------------
// Indexes.

void IntervalIndex::Build() {
  // Find relies on this order and on maxTo_, so Build must follow the last added interval.
  std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.from < b.from; });
  maxTo_.resize(items_.size());
  double m = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // maxTo_[i] is the farthest end among items 0 to i, which lets Find stop early.
    m = std::max(m, items_[i].to);
    maxTo_[i] = m;
  }
}

int IntervalIndex::Find(double x) const {
  auto it = std::upper_bound(items_.begin(), items_.end(), x, [](double v, const Item& a) { return v < a.from; });
  for (auto j = static_cast<std::ptrdiff_t>(it - items_.begin()) - 1; j >= 0; --j) {
    // No interval from here back reaches x. Until then the walk goes on past shorter ones: with
    // [0, 100) and [20, 30), x = 25 finds the second, while x = 50 passes it and finds the first.
    // Where intervals overlap, the one that starts last wins.
    if (maxTo_[static_cast<std::size_t>(j)] <= x) break;
    const Item& a = items_[static_cast<std::size_t>(j)];
    if (x >= a.from && x < a.to) return a.id;
  }
  return -1;
}

void PointIndex::Build(double reach) {
  reach_ = reach;
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// ---------------------------------------------------------------------------
// Set-up.

FrameSynthesizer::Impl::Impl(Scenario s, SynthOptions o) : sc(std::move(s)), opt(o), run(sc) {
  sc.Validate();
  holding = opt.HoldUntilRecording;
  control = DefaultControl(sc);
  std::memcpy(echo, control.DSP_Part.Inf, sizeof echo);

  for (std::size_t i = 0; i < sc.ALSN.size(); ++i) {
    const auto& a = sc.ALSN[i];
    alsnIdx.Add(a.From, a.To, static_cast<int>(i));
    const double cycle = a.CycleMs() / 1000.0;
    SignalRandom r(SignalRandom::Derive(opt.Seed, 0xA150ull, i));
    // Each code starts at a random point of its cycle, drawn from the seed and its index, so that
    // the codes do not all begin in step.
    alsnPhase.push_back(r.Uniform() * cycle);
    alsnCycle.push_back(cycle);
    std::vector<double> edges;
    double acc = 0;
    // Durations become running end times in seconds: 350 and 120 ms give 0.35 and 0.47.
    for (int ms : a.Durations()) edges.push_back(acc += ms / 1000.0);
    alsnEdges.push_back(std::move(edges));
  }
  alsnIdx.Build();
  for (std::size_t i = 0; i < sc.ALSEN.size(); ++i) alsenIdx.Add(sc.ALSEN[i].From, sc.ALSEN[i].To, static_cast<int>(i));
  alsenIdx.Build();
  for (std::size_t i = 0; i < sc.Tonal.size(); ++i) {
    tonalIdx.Add(sc.Tonal[i].From, sc.Tonal[i].To, static_cast<int>(i));
    if (sc.Tonal[i].BackLength > 0) tonalBack.push_back(static_cast<int>(i));
  }
  tonalIdx.Build();

  double sautReach = 0;
  for (std::size_t i = 0; i < sc.Saut.size(); ++i) {
    sautIdx.Add(sc.Saut[i].At, static_cast<int>(i));
    for (const auto& l : sc.Saut[i].Loops) {
      // The reach must cover the farthest end of any loop from its point, whichever side the loop
      // lies on.
      sautReach = std::max(sautReach, std::fabs(l.Offset) + l.Length + 1.0);
    }
    telegrams.emplace_back(sc.Saut[i].Telegram);
  }
  sautIdx.Build(sautReach);
  for (std::size_t i = 0; i < sc.Joints.size(); ++i) jointIdx.Add(sc.Joints[i].At, static_cast<int>(i));
  // A joint's dip ends one wagon base past the joint (see Joints), so 1.5 bases cover it with room
  // to spare.
  jointIdx.Build(sc.Car.WagonBase * 1.5);
  double magnetReach = 0;
  for (std::size_t i = 0; i < sc.Magnets.size(); ++i) {
    magnetIdx.Add(sc.Magnets[i].At, static_cast<int>(i));
    magnetReach = std::max(magnetReach, sc.Magnets[i].Length / 2);
  }
  magnetIdx.Build(magnetReach);

  lastQ = run.PositionCounts(run.Position(0.0));
  nextDMP = ControlWords(control).DMPHighResolution() ? 0.05 : 0.10;
  const double v0 = run.Speed(0.0);
  // A car that starts at rest counts as moving forward.
  lastDir = v0 < 0 ? -1 : 1;
}

// Keeps the last direction while the car stands. It changes lastDir, so calls must follow the
// order of time.
int FrameSynthesizer::Impl::DirectionAt(double t) {
  const double v = run.Speed(t);
  if (v > 0) lastDir = 1;
  if (v < 0) lastDir = -1;
  return lastDir;
}

// ---------------------------------------------------------------------------
// One frame.

void FrameSynthesizer::Impl::Build(t_host2term& f) {
  // Whatever the steps below leave out, such as the position data without GPS or unused ДМП
  // places, therefore reads as zero.
  std::memset(&f, 0, sizeof f);
  // Blocks are queued in the order they fall due; when several are due, the last one stays in
  // force.
  while (!pending.empty() && pending.front().first <= frame) {
    control = pending.front().second;
    if (opt.Echo) std::memcpy(echo, control.DSP_Part.Inf, sizeof echo);
    pending.pop_front();
  }

  const bool capturing = ControlWords(control).Capturing();
  if (opt.HoldUntilRecording && !holding && !capturing) {
    // The recording ended: the car waits at the run's start again, and the
    // next recording runs the line anew; the counts go on from where they
    // were.
    holding = true;
    // Makes the count at the run's start equal the last one sent: with a start count of 1000 and a
    // last count of 6000 the base is 5000, and the next run begins at 6000.
    countBase = lastCount - (static_cast<std::int64_t>(sc.Car.StartCount) + run.JumpOffset(0.0) +
                             run.PositionCounts(run.Position(0.0)));
    lastQ = run.PositionCounts(run.Position(0.0));
    // The travelled way starts from 0 again, so the next point must too.
    nextDMP = ControlWords(control).DMPHighResolution() ? 0.05 : 0.10;
  }
  if (holding && capturing) {
    holding = false;
    runStart = frame;
  }
  t0 = holding ? 0.0 : static_cast<double>(frame - runStart) * kFrameSeconds;
  for (int i = 0; i < kSubSamples; ++i) {
    // Each sub-sample is taken at its end. While the car waits, all of them stay at time 0.
    te[i] = holding ? 0.0 : t0 + (i + 1) * kSubSampleSecs;
    pos[i] = run.Position(te[i]);
    coil[i] = pos[i] + sc.Car.OffsetKPI;
    q[i] = run.PositionCounts(pos[i]);
    dir[i] = DirectionAt(te[i]);
  }

  // Motion comes first because Joints copies the path counts it writes.
  Motion(f);
  DMP(f);
  ALSN(f);
  Tonal(f);
  Saut(f);
  Joints(f);
  GPS(f);
  Waves(f);

  auto& d = f.dsp_data;
  d.version = sc.DSPVersion;
  std::memcpy(d.dsp_save.ReInf, echo, sizeof echo);
  f.cycle_time = 448000;

  truth.Index = frame;
  truth.TimeEnd = te[kSubSamples - 1];
  std::copy(std::begin(pos), std::end(pos), std::begin(truth.Position));
  truth.SpeedMps = run.Speed(truth.TimeEnd);

  // These move on last, since the steps above still need the values for the frame being built.
  lastQ = q[kSubSamples - 1];
  firstFrame = false;
  ++frame;
}

void FrameSynthesizer::Impl::Motion(t_host2term& f) {
  auto& s = f.dsp_data.dsp_save;
  for (int i = 0; i < kSubSamples; ++i) {
    // Kept in 64 bits, since Build works out the next countBase from it; only the copy in the
    // frame is cut to 32 bits.
    lastCount = static_cast<std::int64_t>(run.Count(te[i])) + countBase;
    s.Imp_DP[i] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(lastCount));
  }
  auto& y = f.syn_data;
  const double tEnd = te[kSubSamples - 1];
  y.Distance = s.Imp_DP[kSubSamples - 1];
  y.Speed = sc.Car.SpeedWord(run.Speed(tEnd));
  y.State = dir[kSubSamples - 1] > 0 ? 1u : 0u;
  y.Control = control.SYN_Part.SynParams.CtrlWord;
  y.UZPOCmd = control.SYN_Part.UZPOCmd;
}

void FrameSynthesizer::Impl::DMP(t_host2term& f) {
  auto& y = f.syn_data;
  truth.DMPPositions.clear();
  const double tEnd = te[kSubSamples - 1];
  const double spacing = ControlWords(control).DMPHighResolution() ? 0.05 : 0.10;
  const double dEnd = run.Travelled(tEnd);

  std::vector<double> times;
  if (ControlWords(control).DMPByTime()) {
    // By time: evenly over the frame; by way again, the next point lies
    // ahead of the way travelled by then.
    for (int j = 0; j < kDMPByTimePoints; ++j) times.push_back(t0 + (tEnd - t0) * (j + 1) / kDMPByTimePoints);
    while (nextDMP <= dEnd) nextDMP += spacing;
  } else {
    // Points lie at fixed steps of the travelled way, so they also come when the car runs
    // backwards. With 0.05 m steps and 0.17 m travelled, the first frame gets 0.05, 0.10 and 0.15;
    // 0.20 waits for a later frame.
    while (nextDMP <= dEnd) {
      times.push_back(run.TimeAtTravelled(nextDMP, t0, tEnd));
      nextDMP += spacing;
    }
  }
  std::int32_t reported = static_cast<std::int32_t>(times.size());

  bool overflow = false;
  for (const auto& w : sc.DMPOverflow) overflow = overflow || w.Contains(tEnd);
  if (overflow) {
    // The unit's FIFO ran over: it reports more points than it can hold and
    // fills its 560 places evenly over the frame.
    const double dStart = run.Travelled(t0);
    times.clear();
    for (int j = 0; j < kDMPMaxPoints; ++j) {
      const double d = dStart + (dEnd - dStart) * (j + 1) / kDMPMaxPoints;
      // A standing car has no way to divide up, so all its points fall on the end of the frame.
      times.push_back(dEnd > dStart ? run.TimeAtTravelled(d, t0, tEnd) : tEnd);
    }
    reported = std::max<std::int32_t>(600, reported);
  }
  y.DMPCount = reported;

  SignalRandom rnd(FrameSeed(kStreamDMP));
  // The reported count may exceed the places filled, as in an overflow, so the arrays are bounded
  // by this number and not by DMPCount.
  const int filled = std::min<int>(static_cast<int>(times.size()), kDMPMaxPoints);
  for (int j = 0; j < filled; ++j) {
    const double t = times[static_cast<std::size_t>(j)];
    const double x = run.Position(t);
    truth.DMPPositions.push_back(x);
    // Built from the same parts as the path count in Motion, so a point's count agrees with Imp_DP
    // at the same moment, also after a restart.
    const std::int64_t c =
        static_cast<std::int64_t>(sc.Car.StartCount) + run.JumpOffset(t) + run.PositionCounts(x) + countBase;
    y.DMPDistance[j] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(c));
    bool error = false;
    for (const auto& w : sc.DMPErrors) error = error || w.Contains(t);
    y.DMPErrInfo[j] = error ? 1u : 0u;

    double field[2][3] = {};
    magnetIdx.ForEachNear(x, [&](int id) {
      const MagnetSpot& m = sc.Magnets[static_cast<std::size_t>(id)];
      const double d = std::fabs(x - m.At);
      const double half = m.Length / 2;
      if (d >= half) return;
      // The field is full at the magnet's middle and fades smoothly to 0 at its ends: for a length
      // of 0.4 m, 0.1 m off the middle gives half. Magnets that overlap add up.
      const double w = 0.5 * (1.0 + std::cos(std::numbers::pi * d / half));
      for (int r = 0; r < 2; ++r) {
        if ((r == 0 && !m.Rail0) || (r == 1 && !m.Rail1)) continue;
        field[r][0] += w * m.X;
        field[r][1] += w * m.Y;
        field[r][2] += w * m.Z;
      }
    });
    for (int r = 0; r < 2; ++r) {
      auto axis = [&](int a) {
        // 2048 is the reading without a field, and strong fields saturate at 0 or 4095 instead of
        // wrapping.
        const double v = 2048.0 + field[r][a] + static_cast<double>(rnd.Int(-2, 2));
        return static_cast<std::uint16_t>(std::clamp<long>(std::lround(v), 0, 4095));
      };
      y.ADC1[r][j] = axis(0);
      y.ADC2[r][j] = axis(1);
      y.ADC3[r][j] = axis(2);
    }
  }
}

void FrameSynthesizer::Impl::Joints(t_host2term& f) {
  auto& k = f.dsp_data.dsp_save.Stk;
  const UOISParams& u = sc.UOIS;
  bool off = !u.Present;
  for (const auto& w : sc.UOISOff) off = off || w.Contains(te[kSubSamples - 1]);
  if (off) {
    // The marker goes into every place, and the return leaves the currents and the temperature at
    // zero.
    for (int i = 0; i < kSubSamples; ++i) k.DistanceArr[i] = kNoJointData;
    return;
  }
  SignalRandom rnd(FrameSeed(kStreamJoint));
  const double base = sc.Car.WagonBase;
  for (int i = 0; i < kSubSamples; ++i) {
    double fr = 1.0, fl = 1.0;
    const double x = pos[i];
    jointIdx.ForEachNear(x, [&](int id) {
      const JointSpec& j = sc.Joints[static_cast<std::size_t>(id)];
      // The dip is deepest half a base past the joint in the direction of travel.
      const double centre = j.At + dir[i] * base / 2;
      const double d = std::fabs(x - centre) / (base / 2);
      if (d >= 1.0) return;
      // g runs from 0 at the centre to 1 at the edge, and the eighth power makes the dip flat
      // inside with steep sides. At d = 0.5, g is about 0.128, so a Depth of 0.6 leaves a factor
      // of about 0.65. Depth is the share of the current left at the deepest point.
      const double g = 0.25 * d + 0.75 * std::pow(d, 8);
      const double factor = 1.0 - (1.0 - j.Depth) * (1.0 - g);
      if (j.Right) fr *= factor;
      if (j.Left) fl *= factor;
    });
    k.DistanceArr[i] = f.dsp_data.dsp_save.Imp_DP[i];
    // The noise can push a small current below zero, which would become a huge number once
    // unsigned, hence the floor at 0.
    k.ADCR[i] = static_cast<std::uint32_t>(std::max<long>(0, std::lround(u.CurrentRight * fr / kUOISAmpPerRaw) + rnd.Int(-2, 2)));
    k.ADCL[i] = static_cast<std::uint32_t>(std::max<long>(0, std::lround(u.CurrentLeft * fl / kUOISAmpPerRaw) + rnd.Int(-2, 2)));
  }
  if (u.StatusMode) {
    k.SetUORType(kUORStatusMarker);
    k.SetUORConf(u.Status);
    k.SetUORTerm(static_cast<std::uint32_t>(std::lround(u.Temperature + 97.0)));
  } else {
    // The device's temperature word: T = (word x 0.00122 - 2 x KoefTermal) / 0.00144.
    const auto word = static_cast<std::uint32_t>(std::lround((u.Temperature * 0.00144 + 2.0 * u.KoefTermal) / 0.00122));
    for (int i = 0; i < kSubSamples; ++i) k.Term[i] = word;
  }
}

void FrameSynthesizer::Impl::GPS(t_host2term& f) {
  const GPSParams& g = sc.GPS;
  if (!g.Present) return;
  const double tEnd = te[kSubSamples - 1];
  const double x = pos[kSubSamples - 1];
  const double h = g.Heading * std::numbers::pi / 180.0;
  constexpr double kMetresPerDegree = 111320.0;
  auto& geo = f.geo_data;
  // The track is laid out as a straight line along the heading. Degrees of longitude shrink with
  // the cosine of the latitude, so that offset is divided by it.
  geo.Latitude = static_cast<float>(g.Latitude + x * std::cos(h) / kMetresPerDegree);
  geo.Longitude = static_cast<float>(g.Longitude + x * std::sin(h) / (kMetresPerDegree * std::cos(g.Latitude * std::numbers::pi / 180.0)));
  geo.TraverseSpeed = static_cast<float>(std::fabs(run.Speed(tEnd)) * 3.6);
  geo.Altitude = static_cast<float>(g.Altitude);
  // A Start of 0 takes a fixed moment rather than the machine's clock, so that runs can be
  // repeated exactly.
  const TDateTime start = g.Start != 0 ? g.Start : EncodeDateTime(2025, 1, 15, 10, 0, 0, 0);
  // The receiver's clock runs on while the car waits at the run's start
  // (its time is the frame's, not the run's).
  const double clock = static_cast<double>(frame + 1) * kFrameSeconds;
  // TDateTime counts in days, so 43200 s add 0.5.
  geo.DateTime = start + clock / 86400.0;
  geo.Flags = 1;
}

// ---------------------------------------------------------------------------
// Public face.

FrameSynthesizer::FrameSynthesizer(Scenario scenario, SynthOptions options)
    : p_(std::make_unique<Impl>(std::move(scenario), options)) {}

FrameSynthesizer::~FrameSynthesizer() = default;

void FrameSynthesizer::Next(t_host2term& frame) { p_->Build(frame); }

std::unique_ptr<t_host2term> FrameSynthesizer::Next() {
  auto f = std::make_unique<t_host2term>();
  p_->Build(*f);
  return f;
}

std::int64_t FrameSynthesizer::FramesBuilt() const { return p_->frame; }

void FrameSynthesizer::ApplyControl(const TFromTermData& block) {
  // p_->frame is the number of the next frame to build: after five frames it is 5, and a delay of
  // 2 puts the block in force from frame 7. Negative delays count as 0.
  p_->pending.emplace_back(p_->frame + std::max(0, p_->opt.ControlDelayFrames), block);
}

// A waiting block that is already due counts as the current one, though Build has yet to take it
// over. The reference may then point into the queue, where the next Build removes it, so copy the
// block to keep it.
const TFromTermData& FrameSynthesizer::Control() const {
  return p_->pending.empty() || p_->pending.front().first > p_->frame ? p_->control : p_->pending.front().second;
}

TFromTermData FrameSynthesizer::DefaultControl(const Scenario& scenario) {
  // Capturing stays false, so with HoldUntilRecording the car waits until a block that records is
  // applied.
  ControlSettings s;
  s.WorkCoil = scenario.Car.LeadCoil;
  s.ALSNCarrierHz = scenario.ALSN.empty() ? 25 : scenario.ALSN.front().CarrierHz;
  s.ALSEN = !scenario.ALSEN.empty();
  return MakeControlBlock(s);
}

const Scenario& FrameSynthesizer::GetScenario() const { return p_->sc; }
const CarRun& FrameSynthesizer::Run() const { return p_->run; }
// Describes the frame built last; the next Build overwrites it.
const FrameTruth& FrameSynthesizer::Truth() const { return p_->truth; }

}  // namespace orb::signals
