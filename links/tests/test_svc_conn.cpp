/*
 * Checks the answers to a service system's 200-byte query frames at two levels. The query tests
 * hand a frame straight to OnServSysQuery, which overwrites it with the answer, and then inspect
 * the frame and what FakeTerminal recorded. The server tests send the same frames over loopback
 * sockets to a TServSysThread, whose query event passes them to the same function. That event is
 * delivered through a ManualDispatcher, so a test has to pump it while waiting for an answer or a
 * notice. In a frame the signature, query code and result take the first 12 bytes and the values
 * follow from offset 12.
 */
#include "links/svc_conn.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/binary.h"
#include "platform/cp1251.h"
#include "testing/net_peer.h"
#include "testing/time_scale.h"

namespace orb {
namespace {

using namespace std::chrono_literals;

// The terminal as the queries see it, writing down what they do.
class FakeTerminal : public IServSysHost {
 public:
  bool capturing = true;
  // The defaults matter to the ping tests: TRC starts switched on and ALS_EN switched off.
  TServSysModes modes;
  TServSysCalibration calibration{};
  std::vector<std::uint32_t> journalled;
  // The first string names the command being handled, the second gives the reason.
  std::vector<std::pair<std::string, std::string>> failures;
  // Index and new value of each coefficient reported as changed; the index runs through the
  // measurements in the order of the calibration frame.
  std::vector<std::pair<int, double>> announced;
  std::vector<TServSysMeasurement> applied;
  int copies = 0;
  std::vector<int> switched;
  std::vector<TSourceSignal> sources;
  TServSysALSN alsn;
  TServSysALSEN alsen;
  TServSysSAUT saut;
  TServSysBlockInfo info;
  // Makes LatestTRC throw at index 5, so that a TRC query fails after some values have already
  // been fetched.
  bool trcMissing = false;

  // Gives each coefficient a value of its own, so that a mixed-up channel, index or offset shows
  // in the comparison. For channel 1, KoefALSN[1][2] is 0.002 + 2 = 2.002, Koef_TRC[1][7] is 0.02
  // + 0.007 = 0.027 and Koef_SAUT[1][4] is 5000 + 100 + 4 = 5104.
  FakeTerminal() {
    for (int c = 0; c < 2; ++c) {
      for (int i = 0; i < 3; ++i) calibration.KoefALSN[c][i] = 0.001 * (c + 1) + i;
      calibration.KoefALS_EN[c] = 0.5 + c;
      for (int i = 0; i < 8; ++i) calibration.Koef_TRC[c][i] = 0.01 * (c + 1) + 0.001 * i;
      for (int i = 0; i < 5; ++i) calibration.Koef_SAUT[c][i] = 5000.0 + 100 * c + i;
    }
  }
  bool Capturing() const override { return capturing; }
  TServSysModes Modes() const override { return modes; }
  void ServSysCommandInProtocol(std::uint32_t Query) override { journalled.push_back(Query); }
  // Query code and the count reached, kept apart from the first-time entries in journalled.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> repeats;
  void ServSysRepeatsInProtocol(std::uint32_t Query, std::uint64_t Times) override {
    repeats.emplace_back(Query, Times);
  }
  void ExceptToProtocol(TProtocolExceptSource PES, TProtocolExceptType PET, const std::string& ExcStr1,
                        const std::string& ExcStr2) override {
    // Failures of queries have to arrive under this one source and type, so the check sits here
    // instead of in each test.
    EXPECT_EQ(PES, pesSS);
    EXPECT_EQ(PET, petException);
    failures.emplace_back(ExcStr1, ExcStr2);
  }
  // Returns a reference, so a set query changes the fake's own coefficients and the tests can read
  // them back directly.
  TServSysCalibration& Calibration() override { return calibration; }
  void NewCalibration(int Index, double Value) override { announced.emplace_back(Index, Value); }
  void CalibrationApplied(TServSysMeasurement m) override { applied.push_back(m); }
  void CopySettingsToTrip() override { ++copies; }
  bool SwitchALSNCarrier(int Hz) override {
    switched.push_back(Hz);
    // Stores the carrier in the modes as well, so that a following query would see the switch as
    // done.
    modes.SelectHz = static_cast<std::uint8_t>(Hz);
    return true;
  }
  void SetSourceSignalSO(TSourceSignal s) override { sources.push_back(s); }
  TServSysALSN LatestALSN() override { return alsn; }
  TServSysALSEN LatestALSEN() override { return alsen; }
  TServSysTRC LatestTRC(int i) override {
    if (trcMissing && i == 5) throw EListIndexError("Неверный индекс (0) для списка ТРЦ!");
    return TServSysTRC{1.5f + i, 420.0f + i, 8.0f + i};
  }
  TServSysSAUT LatestSAUT() override { return saut; }
  TServSysBlockInfo BlockInfo() override { return info; }
};

// Builds a query whose remaining bytes follow the pattern i * 3 + 1, cut to a byte, so bytes that
// the answer leaves alone can be recognised later. Result starts at 77 to show up a handler that
// does not set it. The argument goes to offset 12, the first byte after the header fields.
TRawFrame Query(std::uint32_t code, std::int32_t arg = 0) {
  TRawFrame f;
  for (std::size_t i = 0; i < sizeof(f); ++i) reinterpret_cast<std::uint8_t*>(&f)[i] = static_cast<std::uint8_t>(i * 3 + 1);
  f.Signature = kServSysSignature;
  f.Query = code;
  f.Result = 77;
  PutLE<std::int32_t>(std::span(reinterpret_cast<std::uint8_t*>(&f), sizeof(f)), 12, arg);
  return f;
}

// A view of the frame and not a copy: it shows later changes to the frame and must not outlive it.
std::span<const std::uint8_t> Bytes(const TRawFrame& f) { return {reinterpret_cast<const std::uint8_t*>(&f), sizeof(f)}; }
// Offsets here and in I32 count from the start of the frame, so the first value is at 12 and not
// at 0.
float F32(const TRawFrame& f, std::size_t off) { return GetLE<float>(Bytes(f), off); }
std::int32_t I32(const TRawFrame& f, std::size_t off) { return GetLE<std::int32_t>(Bytes(f), off); }

// The answer's values at their offsets, each read as T.
template <class T>
void ExpectAt(const TRawFrame& f, std::initializer_list<std::pair<std::size_t, T>> Values) {
  for (const auto& [off, v] : Values) EXPECT_EQ(GetLE<T>(Bytes(f), off), v) << "at " << off;
}

TEST(ServSysQuery, SignatureCaptureAndUnknownCodes) {
  FakeTerminal t;
  TRawFrame bad = Query(QC_PING);
  bad.Signature = 0x12345678;
  OnServSysQuery(t, bad);
  EXPECT_EQ(bad.Result, kSSFailed);
  // A frame with a wrong signature gets its result but leaves no trace in the journal or among the
  // failures.
  EXPECT_TRUE(t.journalled.empty());
  EXPECT_TRUE(t.failures.empty());

  t.capturing = false;
  TRawFrame ping = Query(QC_PING);
  OnServSysQuery(t, ping);
  EXPECT_EQ(ping.Result, kSSNoCapture);
  // The capture check comes before journalling, so a query refused for lack of capture is not
  // recorded either.
  EXPECT_TRUE(t.journalled.empty());

  t.capturing = true;
  TRawFrame unknown = Query(99);
  const TRawFrame sent = unknown;
  OnServSysQuery(t, unknown);
  EXPECT_EQ(unknown.Result, kSSUnknown);
  // Compares everything after the 12 header bytes, 200 - 12 = 188: an unknown code changes the
  // result and leaves the values as received.
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&unknown) + 12, reinterpret_cast<const char*>(&sent) + 12, 188), 0);
  EXPECT_EQ(t.journalled, std::vector<std::uint32_t>{99});
  EXPECT_EQ(ServSysCommandName(99), "неизвестная команда");
  EXPECT_EQ(ServSysCommandName(QS_SET_SOURCE_SIGNAL), "QS_SET_SOURCE_SIGNAL");

  t.modes.ALS_EN = true;
  t.modes.TRC = false;
  // The refused ping can be sent again as it is, because its signature and query code are still in
  // place.
  OnServSysQuery(t, ping);
  EXPECT_EQ(ping.Result, kSSDone);
  // Against the default modes, which give 1 | 4 | 8, switching ALS_EN on adds 2 and switching TRC
  // off removes 4.
  EXPECT_EQ(I32(ping, 12), 0x40000000 | 1 | 2 | 8);
}

TEST(ServSysQuery, CarrierAndSignalSource) {
  // One query with the single mode that varies, its expected result and the calls the terminal
  // should receive; empty lists mean that no call is made.
  struct Case {
    const char* name;
    bool alsn;
    std::uint32_t query;
    std::int32_t arg;
    std::int32_t result;
    std::vector<int> switched;
    std::vector<TSourceSignal> sources;
  };
  const Case cases[] = {
      {"carrier already 50 Hz", true, QC_CONTROL, 2, kSSDone, {}, {}},
      {"carrier to 75 Hz", true, QC_CONTROL, 3, kSSDone, {75}, {}},
      {"carrier without ALSN", false, QC_CONTROL, 1, kSSNotPossible, {}, {}},
      {"carrier code 4", true, QC_CONTROL, 4, kSSNotPossible, {}, {}},
      {"source: rails", true, QS_SET_SOURCE_SIGNAL, 1, kSSDone, {}, {ssRels}},
      {"source: loop", true, QS_SET_SOURCE_SIGNAL, 2, kSSDone, {}, {ssTail}},
      {"source: unknown", true, QS_SET_SOURCE_SIGNAL, 5, kSSFailed, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new terminal for each case, since a switched carrier and the record of failures already
    // journalled would carry over to the next.
    FakeTerminal t;
    t.modes.ALSN = c.alsn;
    TRawFrame f = Query(c.query, c.arg);
    OnServSysQuery(t, f);
    EXPECT_EQ(f.Result, c.result);
    EXPECT_EQ(t.switched, c.switched);
    EXPECT_EQ(t.sources, c.sources);
    // A refusal with kSSNotPossible is an ordinary answer and leaves no failure entry; kSSFailed
    // leaves exactly one.
    EXPECT_EQ(t.failures.size(), c.result == kSSFailed ? 1u : 0u);
  }
  FakeTerminal t;
  TRawFrame f = Query(QS_SET_SOURCE_SIGNAL, 5);
  OnServSysQuery(t, f);
  ASSERT_EQ(t.failures.size(), 1u);
  EXPECT_EQ(t.failures[0].first, " (команды СО QS_SET_SOURCE_SIGNAL) ");
  EXPECT_EQ(t.failures[0].second, "от СО получен неизвестный тип среды распространения сигнала! (значение 5)");
}

TEST(ServSysQuery, CalibrationOfTheWorkingChannelIsReadAndSet) {
  FakeTerminal t;
  // Selects the second row of each coefficient table; the answer carries one channel, without
  // saying which.
  t.modes.Work_Ch = 1;
  TRawFrame get = Query(QC_GET_CALIBR);
  OnServSysQuery(t, get);
  ASSERT_EQ(get.Result, kSSDone);
  // The layout is three ALSN doubles from 12, one ALS-EN at 36, eight TRC from 44 and five SAUT
  // from 108. The last TRC value is therefore at 44 + 56 = 100 and the last SAUT value at 108 + 32
  // = 140.
  ExpectAt<double>(get, {{12, 0.002}, {28, 2.002}, {36, 1.5}, {44, 0.02}, {44 + 8 * 7, t.calibration.Koef_TRC[1][7]},
                         {108, 5100.0}, {108 + 8 * 4, 5104.0}});

  // Back with one TRC value moved by 2e-9 and one SAUT value by 5e-10.
  TRawFrame set = get;
  set.Query = QC_SET_CALIBR;
  auto bytes = std::span(reinterpret_cast<std::uint8_t*>(&set), sizeof(set));
  const double trc = t.calibration.Koef_TRC[1][2] + 2e-9, other = t.calibration.Koef_TRC[0][2];
  PutLE<double>(bytes, 44 + 8 * 2, trc);
  // Doubles near 5101 are about 1e-12 apart, so the added 5e-10 does reach the handler and is
  // dropped there as too small a change, not lost in rounding.
  PutLE<double>(bytes, 108 + 8 * 1, 5101.0 + 5e-10);
  t.modes.ALS_EN = true;
  OnServSysQuery(t, set);
  EXPECT_EQ(set.Result, kSSDone);
  // Of the values sent back, just the one moved by 2e-9 counts as changed; the step of 5e-10 is
  // neither announced nor stored.
  ASSERT_EQ(t.announced.size(), 1u);
  // Indexes 0 to 2 are ALSN and 3 is ALS-EN, so TRC starts at 4 and its third value is 6.
  EXPECT_EQ(t.announced[0].first, 4 + 2);
  EXPECT_EQ(t.calibration.Koef_TRC[1][2], trc);
  EXPECT_EQ(t.calibration.Koef_SAUT[1][1], 5101.0);
  EXPECT_EQ(t.calibration.Koef_TRC[0][2], other);  // the other channel is not touched
  // All four measurements are reported as applied although one TRC value changed, and the settings
  // are copied to the trip once for the whole query.
  EXPECT_EQ(t.applied, (std::vector<TServSysMeasurement>{ssmALSN, ssmALS_EN, ssmTRC, ssmSAUT}));
  EXPECT_EQ(t.copies, 1);

  // A value that is no number changes nothing.
  PutLE<double>(bytes, 12, std::nan(""));
  // The 9.0 travels beside the NaN to show that no value of a refused query is stored:
  // KoefALSN[1][1] stays 1.002.
  PutLE<double>(bytes, 20, 9.0);
  OnServSysQuery(t, set);
  EXPECT_EQ(set.Result, kSSFailed);
  EXPECT_EQ(t.calibration.KoefALSN[1][1], 1.002);
  EXPECT_EQ(t.announced.size(), 1u);
  EXPECT_EQ(t.copies, 1);
}

// An ALSN, ALS-EN or TRC coefficient outside 0,00001 … 1 (and a SAUT one
// outside its own range) is refused before anything changes; the range's
// ends are taken.
TEST(ServSysQuery, CalibrationValuesOutsideTheRangeAreRefused) {
  FakeTerminal t;
  t.modes.ALS_EN = true;
  TRawFrame get = Query(QC_GET_CALIBR);
  OnServSysQuery(t, get);
  TRawFrame set = get;
  set.Query = QC_SET_CALIBR;
  auto bytes = std::span(reinterpret_cast<std::uint8_t*>(&set), sizeof(set));
  PutLE<double>(bytes, 12, 0.7);  // a good ALSN value beside the bad one
  // Offset 44 is the first TRC value, 36 the ALS-EN one, 20 the second ALSN one and 108 the first
  // SAUT one. The 0.5 at 108 shows that SAUT has its own range, since it would be acceptable for
  // the others.
  const struct {
    std::size_t Offset;
    double Bad;
  } cases[] = {{44, 1e308}, {44, 1e29}, {44, 1e20}, {44, 1e5}, {44, 2.0}, {44, 0.0}, {44, 9e-6}, {44, -3.0},
               {36, 1.5},   {20, 1e5},  {108, 1e308}, {108, 1e29}, {108, 1e9}, {108, 0.5}, {108, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Offset << ": " << c.Bad);
    // Each case spoils a new copy, so exactly one bad value is sent at a time.
    TRawFrame bad = set;
    PutLE<double>(std::span(reinterpret_cast<std::uint8_t*>(&bad), sizeof(bad)), c.Offset, c.Bad);
    OnServSysQuery(t, bad);
    EXPECT_EQ(bad.Result, kSSFailed);
    EXPECT_EQ(t.calibration.Koef_TRC[0][0], 0.01);
    // The good 0.7 must not be stored while its neighbour is refused, which means that all values
    // are checked before the first is written.
    EXPECT_EQ(t.calibration.KoefALSN[0][0], 0.001);
    EXPECT_TRUE(t.announced.empty());
    EXPECT_EQ(t.copies, 0);
  }
  EXPECT_EQ(t.failures.back().second, "от СО получен калибровочный коэффициент вне допуска!");
  for (double good : {1.0, 0.00001}) {
    PutLE<double>(bytes, 44, good);
    OnServSysQuery(t, set);
    // The frame still carries 1.001 and 2.001 at offsets 20 and 28, above the upper end of 1, and
    // is accepted, because values equal to the stored ones are not held to the range. Likewise 1.5
    // at offset 36 is refused above, where 0.5 is stored, but goes through in the previous test,
    // where 1.5 is stored.
    EXPECT_EQ(set.Result, kSSDone);
    EXPECT_EQ(t.calibration.Koef_TRC[0][0], good);
    EXPECT_EQ(t.calibration.KoefALSN[0][0], 0.7);
  }
}

// Calibration sets failing for reasons that alternate (a value that is no
// number, one outside the range, a signal medium the terminal does not know,
// whose value changes each time): each reason is journalled once, however
// the reasons interleave.
TEST(ServSysQuery, FailuresAlternatingBetweenReasonsAreJournalledOncePerReason) {
  FakeTerminal t;
  TRawFrame get = Query(QC_GET_CALIBR);
  OnServSysQuery(t, get);
  for (int i = 0; i < 1000; ++i) {
    TRawFrame set = get;
    set.Query = QC_SET_CALIBR;
    PutLE<double>(std::span(reinterpret_cast<std::uint8_t*>(&set), sizeof(set)), 108,
                  i % 2 ? std::numeric_limits<double>::quiet_NaN() : 1e29);
    OnServSysQuery(t, set);
    ASSERT_EQ(set.Result, kSSFailed);
    // Starts at 3 to stay clear of the known media 1 and 2. The value is part of the failure text,
    // so comparing whole texts would make a new entry on each turn.
    TRawFrame source = Query(QS_SET_SOURCE_SIGNAL, 3 + i);
    OnServSysQuery(t, source);
    ASSERT_EQ(source.Result, kSSFailed);
  }
  // The order follows the first turns: 1e29 and then medium 3 at i = 0, NaN at i = 1.
  ASSERT_EQ(t.failures.size(), 3u);
  EXPECT_EQ(t.failures[0].second, "от СО получен калибровочный коэффициент вне допуска!");
  EXPECT_EQ(t.failures[2].second, "от СО получен недопустимый калибровочный коэффициент!");
  EXPECT_TRUE(t.announced.empty());
  EXPECT_EQ(t.calibration.Koef_SAUT[0][0], 5000.0);
}

// A service system that polls, by turns as well as in a row: each kind of
// query is journalled the first time, its count at 10, 100 and 1000; a
// failing query repeated among others is journalled with its failure once;
// random unknown codes share one line.
TEST(ServSysQuery, RepeatedQueriesAreJournalledOncePerKindWithTheirCount) {
  FakeTerminal t;
  for (int i = 0; i < 1000; ++i) {
    // Even turns ask for ALSN and odd ones ping, so each is sent 500 times, while the failing and
    // the unknown queries below come 1000 times.
    TRawFrame f = Query(i % 2 ? QC_PING : QC_GET_ALSN);
    OnServSysQuery(t, f);
    ASSERT_EQ(f.Result, kSSDone);
    TRawFrame bad = Query(QS_SET_SOURCE_SIGNAL, 9);
    OnServSysQuery(t, bad);
    EXPECT_EQ(bad.Result, kSSFailed);
    TRawFrame unknown = Query(1000 + static_cast<std::uint32_t>(i));
    OnServSysQuery(t, unknown);
  }
  // Order of first appearance: three kinds in turn 0, the ping in turn 1. Code 1000 stands for all
  // the unknown codes after it.
  EXPECT_EQ(t.journalled, (std::vector<std::uint32_t>{QC_GET_ALSN, QS_SET_SOURCE_SIGNAL, 1000, QC_PING}));
  using R = std::pair<std::uint32_t, std::uint64_t>;
  std::vector<R> byKind;
  // A count for the unknown kind may carry any of the codes 1000 to 1999, so they are folded into
  // 1000 before counting.
  for (const R& r : t.repeats) byKind.emplace_back(r.first >= 1000 ? 1000 : r.first, r.second);
  for (std::uint32_t q : {QC_GET_ALSN, QC_PING})
    EXPECT_EQ(std::count(byKind.begin(), byKind.end(), R{q, 10}) + std::count(byKind.begin(), byKind.end(), R{q, 100}), 2)
        << q;
  EXPECT_EQ(std::count(byKind.begin(), byKind.end(), R{QS_SET_SOURCE_SIGNAL, 1000}), 1);
  EXPECT_EQ(std::count(byKind.begin(), byKind.end(), R{1000, 1000}), 1);
  // ALSN and ping reach 10 and 100 but not 1000, two entries each; the failing source query and
  // the unknown kind reach all three marks.
  EXPECT_EQ(t.repeats.size(), 2u * 2 + 3 + 3);
  EXPECT_EQ(t.failures.size(), 1u);
}

TEST(ServSysQuery, LatestValuesAtTheirOffsets) {
  FakeTerminal t;
  t.alsn.Current = 2.5f;
  t.alsn.Frequency = 50.1f;
  t.alsn.Code = 3;
  for (int i = 0; i < 6; ++i) {
    t.alsn.Times[i] = 100.0f * (i + 1);
    t.alsn.Amplitudes[i] = 7.0f + i;
  }
  TRawFrame f = Query(QC_GET_ALSN);
  OnServSysQuery(t, f);
  // Six amplitudes start at 48, so the last is at 48 + 4 * 5 = 68 and holds 7 + 5 = 12.
  ExpectAt<float>(f, {{12, 2.5f}, {16, 50.1f}, {48, 7.0f}, {68, 12.0f}});
  EXPECT_EQ(I32(f, 20), 3);
  // Times are sent divided by 1000: 100 becomes 0.1 and 600 becomes 0.6. The division rounds,
  // hence the comparison with a tolerance.
  EXPECT_FLOAT_EQ(F32(f, 24), 0.1f);
  EXPECT_FLOAT_EQ(F32(f, 44), 0.6f);

  t.alsen = TServSysALSEN{0.75f, 4};
  f = Query(QC_GET_ALSEN);
  OnServSysQuery(t, f);
  EXPECT_EQ(F32(f, 12), 0.75f);
  EXPECT_EQ(I32(f, 16), 4);
  // This frequency is not taken from the terminal's data, which supplies just the current and the
  // code.
  EXPECT_EQ(F32(f, 20), 174.38f);

  f = Query(QC_GET_TRC);
  OnServSysQuery(t, f);
  EXPECT_EQ(f.Result, kSSDone);
  // Three arrays of eight floats follow each other from 12, 44 and 76. Element 7 of the first is
  // 1.5 + 7 = 8.5 and element 3 of the second is 420 + 3 = 423.
  EXPECT_EQ(F32(f, 12 + 4 * 7), 8.5f);
  EXPECT_EQ(F32(f, 44 + 4 * 3), 423.0f);
  EXPECT_EQ(F32(f, 76), 8.0f);
  t.trcMissing = true;
  f = Query(QC_GET_TRC);
  OnServSysQuery(t, f);
  // The exception from the terminal must not leave OnServSysQuery; it becomes a failed result, and
  // its text goes into the failure entry.
  EXPECT_EQ(f.Result, kSSFailed);
  ASSERT_EQ(t.failures.size(), 1u);
  EXPECT_EQ(t.failures[0].second, "Неверный индекс (0) для списка ТРЦ!");

  // SAUT: a double loop, a double loop without its outer carrier, a single
  // loop on two carriers.
  t.saut = TServSysSAUT{};
  t.saut.OneShl = false;
  t.saut.Vnesh = 19;
  t.saut.Vnutr = 23;
  t.saut.I1 = 1.1f;
  t.saut.I2 = 2.2f;
  t.saut.Len1 = 3.0f;
  t.saut.Len2 = 1.0f;
  t.saut.Delta = 0.5f;
  t.saut.TypeSAUT = 2;
  t.saut.Block[0] = 0xAABB;
  t.saut.Block[1] = 0xCCDD;
  f = Query(QC_GET_SAUT);
  OnServSysQuery(t, f);
  EXPECT_EQ(f.Result, kSSDone);
  ExpectAt<std::int32_t>(f, {{12, 2}, {44, 0xAABB}, {48, 0xCCDD}});
  // The carrier numbers are turned into exact frequencies, 19 into 19622 and 23 into 23256, with
  // the outer loop's values ahead of the inner one's.
  ExpectAt<float>(f, {{16, 1.1f}, {20, 2.2f}, {24, 19622.0f}, {28, 23256.0f}, {32, 3.0f}, {36, 1.0f}, {40, 0.5f}});
  // With OneShl still false, an outer carrier of 0 contradicts the double loop, so the query fails
  // instead of sending a frequency of zero.
  t.saut.Vnesh = 0;
  f = Query(QC_GET_SAUT);
  OnServSysQuery(t, f);
  EXPECT_EQ(f.Result, kSSFailed);
  EXPECT_EQ(t.failures.back().second, "В двойном шлейфе отсутствует внешний шлейф!");
  t.saut = TServSysSAUT{};
  t.saut.F13 = t.saut.F27 = true;
  t.saut.I1 = 4.0f;
  t.saut.Len1 = 0.5f;
  t.saut.TypeSAUT = 1;
  t.saut.Block[0] = 9;
  f = Query(QC_GET_SAUT);
  // Has to be read before the call: with TypeSAUT 1 one block word is written, and the second slot
  // at 48 must keep the bytes it came with.
  const std::int32_t untouched = I32(f, 48);
  OnServSysQuery(t, f);
  // Both carriers are flagged, and the single frequency field reports 27000.
  ExpectAt<float>(f, {{24, 27000.0f}, {16, 4.0f}, {32, 0.5f}});
  ExpectAt<std::int32_t>(f, {{44, 9}, {48, untouched}});
}

TEST(ServSysQuery, TheBlockTypeAnswerByteForByte) {
  FakeTerminal t;
  t.info = TServSysBlockInfo{"ЖABCDEFG", 3, 5};
  TRawFrame f = Query(QC_GET_ORB_TYPE);
  OnServSysQuery(t, f);
  auto b = Bytes(f);
  EXPECT_EQ(b[12], 6);
  // The name is cut to six characters after conversion: in UTF-8 the first letter takes two bytes,
  // so cutting six bytes there would lose the E.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 13, 6), Utf8ToCp1251("ЖABCDE"));
  EXPECT_EQ(I32(f, 19), 3);  // unaligned
  EXPECT_EQ(I32(f, 23), 5);
  EXPECT_EQ(b[27], 27 * 3 + 1);  // beyond the answer: as received

  // The same frame is answered again and b still views it, so leftovers of the longer name would
  // be visible: byte 15 held 'B' and has to become 0.
  t.info.ORB_MNum = "12";
  OnServSysQuery(t, f);
  EXPECT_EQ(b[12], 2);
  EXPECT_EQ(b[13], '1');
  EXPECT_EQ(b[15], 0);
}

// ---------------------------------------------------------------------------
// The server on 127.0.0.1 with a service-system client written from the frame
// layout.

class ServSysServer : public ::testing::Test {
 protected:
  void SetUp() override { StartServer(TServSysSettings{}.FrameTimeMs); }
  // Destroys a running server before building the next, so a test can restart with a shorter frame
  // time. Port 0 lets the system choose a free port, which Connect reads back from Port(). Both
  // handlers are set before Start, so no early client can meet a server without them.
  void StartServer(int frameTimeMs) {
    server_.reset();
    TServSysSettings s;
    s.Port = 0;
    s.FrameTimeMs = frameTimeMs;
    server_ = std::make_unique<TServSysThread>(dispatcher_, s);
    server_->OnQueryEvent = [this](TServSysThread&, TRawFrame& f) { OnServSysQuery(terminal_, f); };
    server_->OnExceptMessage = [this](auto, auto, auto place, auto message) { notices_.push_back(place + ": " + message); };
    server_->Start();
  }
  void TearDown() override { server_.reset(); }

  // With an address given, binds the socket to it before connecting, so the server sees the client
  // coming from there. The source port is left at zero for the system to choose.
  UniqueFd Connect(const char* from = nullptr) {
    IPv4Endpoint to{IPv4Endpoint::kLoopback, server_->Port()};
    if (!from) return TcpConnect(to, NetClock::now() + 2s);
    UniqueFd fd = TcpSocket();
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &sa.sin_addr);
    EXPECT_EQ(::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
    int err = 0;
    StartConnect(fd.Get(), to, err);
    // The connect is merely started above; the socket becomes writable once it has completed, or
    // after at most 2 s the wait ends.
    WaitFd(fd.Get(), kNetWritable, 2000);
    return fd;
  }
  // Waits (pumping the main thread) for the answer.
  bool Answer(int fd, TRawFrame& f) {
    bool ok = false;
    std::atomic<bool> done{false};
    // The blocking read needs a thread of its own: the query is answered while this thread pumps
    // the dispatcher, so reading here would hold up the very answer being awaited.
    std::thread reader([&] {
      try {
        // The limit of 3 s is shorter than the 5 s of pumping, so the reader normally ends first.
        // A network error is caught, since an exception leaving a thread would end the process,
        // and shows as ok staying false.
        ok = RecvAll(fd, std::span(reinterpret_cast<std::uint8_t*>(&f), sizeof(f)), NetClock::now() + 3s);
      } catch (const ENetError&) {
      }
      // Set on success and on error alike, so that the pumping ends at once in both cases.
      done = true;
    });
    dispatcher_.PumpUntil([&] { return done.load(); }, 5s);
    reader.join();
    return ok;
  }
  // Sends n bytes beginning at from, which lets a test split a frame at any point.
  static void Send(int fd, const TRawFrame& f, std::size_t from = 0, std::size_t n = sizeof(TRawFrame)) {
    ASSERT_TRUE(SendAll(fd, Bytes(f).subspan(from, n), NetClock::now() + 2s));
  }

  ManualDispatcher dispatcher_;
  FakeTerminal terminal_;
  std::vector<std::string> notices_;
  // Declared last and so destroyed first, while the dispatcher, terminal and notices that its
  // handlers use still exist.
  std::unique_ptr<TServSysThread> server_;
};

TEST_F(ServSysServer, FramesInPiecesAndBackToBackAreAllAnswered) {
  UniqueFd c = Connect();
  // Without this the system could hold small pieces back and join them, and the server would not
  // see the splits intended here.
  orb::testing::SetNoDelay(c.Get(), true);
  TRawFrame ping = Query(QC_PING);
  Send(c.Get(), ping, 0, 120);
  std::this_thread::sleep_for(30ms);
  Send(c.Get(), ping, 120, 80);
  TRawFrame answer{};
  ASSERT_TRUE(Answer(c.Get(), answer));
  EXPECT_EQ(answer.Result, kSSDone);
  EXPECT_EQ(I32(answer, 12), 0x40000000 | 1 | 4 | 8);

  // Two queries in one piece, then one byte at a time.
  std::vector<std::uint8_t> two(400);
  TRawFrame q1 = Query(QC_GET_ALSEN);
  TRawFrame q2 = Query(42);
  std::memcpy(two.data(), &q1, 200);
  std::memcpy(two.data() + 200, &q2, 200);
  ASSERT_TRUE(SendAll(c.Get(), two, NetClock::now() + 2s));
  // Answers come back in the order of the queries, although both arrived in one piece.
  ASSERT_TRUE(Answer(c.Get(), answer));
  EXPECT_EQ(answer.Query, QC_GET_ALSEN);
  EXPECT_EQ(F32(answer, 20), 174.38f);
  ASSERT_TRUE(Answer(c.Get(), answer));
  EXPECT_EQ(answer.Query, 42u);
  EXPECT_EQ(answer.Result, kSSUnknown);
  TRawFrame q3 = Query(QC_GET_ORB_TYPE);
  for (std::size_t i = 0; i < sizeof(q3); ++i) Send(c.Get(), q3, i, 1);
  ASSERT_TRUE(Answer(c.Get(), answer));
  EXPECT_EQ(answer.Result, kSSDone);
  // Four entries for four whole frames: the pieces, down to single bytes, did not reach the
  // handler on their own.
  EXPECT_EQ(terminal_.journalled, (std::vector<std::uint32_t>{QC_PING, QC_GET_ALSEN, 42, QC_GET_ORB_TYPE}));
}

TEST_F(ServSysServer, AClientThatResetsItsConnectionDoesNotStopTheServer) {
  {
    UniqueFd c = Connect();
    TRawFrame ping = Query(QC_PING);
    Send(c.Get(), ping, 0, 100);  // half a frame, then a reset
    // Gives the server time to take in the half frame before the reset arrives.
    dispatcher_.PumpFor(30ms);
    // Must be set while the socket is open; the reset itself happens when c is closed at the end
    // of the scope.
    orb::testing::SetResetOnClose(c.Get());
  }
  UniqueFd c = Connect();
  TRawFrame answer{};
  Send(c.Get(), Query(QC_PING));
  ASSERT_TRUE(Answer(c.Get(), answer));
  EXPECT_EQ(answer.Result, kSSDone);
  EXPECT_EQ(server_->ErrString(), "");
  // The client that was reset counts as served too.
  EXPECT_EQ(server_->ClientsServed(), 2u);
}

TEST_F(ServSysServer, AWrongSignatureIsAnsweredAndTheConnectionStays) {
  UniqueFd c = Connect();
  TRawFrame rubbish = Query(QC_PING);
  rubbish.Signature = 0x21212121;
  TRawFrame answer{};
  Send(c.Get(), rubbish);
  ASSERT_TRUE(Answer(c.Get(), answer));
  EXPECT_EQ(answer.Result, kSSFailed);
  Send(c.Get(), Query(QC_PING));
  ASSERT_TRUE(Answer(c.Get(), answer));
  EXPECT_EQ(answer.Result, kSSDone);
  EXPECT_EQ(terminal_.journalled, std::vector<std::uint32_t>{QC_PING});
  // Still one client: the second query went over the same connection as the rubbish.
  EXPECT_EQ(server_->ClientsServed(), 1u);
}

// Whether the server has closed the connection (waiting at most 3 s).
bool ClosedByServer(int fd) {
  // A closed connection also counts as readable, so a one-byte read has to tell the cases apart: a
  // byte received or nothing there yet means open, any other status closed. A waiting answer would
  // lose its first byte here.
  if (!(WaitFd(fd, kNetReadable, 3000) & kNetReadable)) return false;
  std::uint8_t byte;
  NetIo io = RecvSome(fd, std::span(&byte, 1));
  return io.status != NetIo::Done && io.status != NetIo::WouldBlock;
}

TEST_F(ServSysServer, AClientWithoutAWholeFrameInTimeGivesWay) {
  StartServer(200);
  TRawFrame answer{};
  // Alone, a silent client keeps its connection past its deadline.
  UniqueFd silent = Connect();
  // Well past the frame time of 200 ms, so the deadline has certainly expired while no one else is
  // waiting.
  dispatcher_.PumpFor(500ms);
  Send(silent.Get(), Query(QC_PING));
  ASSERT_TRUE(Answer(silent.Get(), answer));
  EXPECT_EQ(answer.Result, kSSDone);

  // With another client waiting it is dropped, and the other one is served.
  UniqueFd next = Connect();
  Send(next.Get(), Query(QC_GET_ALSEN));
  ASSERT_TRUE(Answer(next.Get(), answer));
  EXPECT_EQ(answer.Query, QC_GET_ALSEN);
  EXPECT_TRUE(ClosedByServer(silent.Get()));

  // A frame stalled half-way drops its client even when nobody waits.
  Send(next.Get(), Query(QC_PING), 0, 1);
  EXPECT_TRUE(ClosedByServer(next.Get()));
  // The notice follows the close, from the server's thread.
  dispatcher_.PumpUntil([&] { return notices_.size() >= 2; }, 30s);
  // One notice for the silent client and one for the stalled frame; the second names the time
  // limit that was exceeded.
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_NE(notices_[1].find("за 200 мс"), std::string::npos) << notices_[1];

  UniqueFd last = Connect();
  Send(last.Get(), Query(QC_PING));
  ASSERT_TRUE(Answer(last.Get(), answer));
  EXPECT_EQ(answer.Result, kSSDone);
  EXPECT_EQ(server_->ErrString(), "");
}

// A client stalled half-way through a frame, or silent, holds nobody while
// another waits: within about a second (far inside the frame time of 10 s)
// it gives way and the other is served.
TEST_F(ServSysServer, AStalledClientDoesNotHoldAnother) {
  // Stalled after half a frame first, then without having sent a byte.
  for (std::size_t part : {std::size_t{100}, std::size_t{0}}) {
    SCOPED_TRACE(part);
    UniqueFd stalled = Connect();
    if (part > 0) Send(stalled.Get(), Query(QC_PING), 0, part);
    dispatcher_.PumpFor(50ms);
    UniqueFd next = Connect();
    const auto asked = NetClock::now();
    Send(next.Get(), Query(QC_GET_ALSEN));
    TRawFrame answer{};
    ASSERT_TRUE(Answer(next.Get(), answer));
    EXPECT_EQ(answer.Query, QC_GET_ALSEN);
    // The scaled limit is capped at 9 s, below the frame time of 10 s, so being served because the
    // stalled client's frame time ran out cannot pass for giving way.
    EXPECT_LT(NetClock::now() - asked, std::min<NetClock::duration>(testing::Scaled(3s), 9s));
    EXPECT_TRUE(ClosedByServer(stalled.Get()));
  }
  dispatcher_.PumpUntil([&] { return notices_.size() >= 2; }, 30s);
  // One notice per stalled client; the served clients, which close normally, add none.
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_NE(notices_[0].find("другой клиент"), std::string::npos) << notices_[0];
}

TEST_F(ServSysServer, ASecondClientWaitsUntilTheFirstHasGone) {
  UniqueFd first = Connect();
  TRawFrame answer{};
  Send(first.Get(), Query(QC_PING));
  ASSERT_TRUE(Answer(first.Get(), answer));

  UniqueFd second = Connect();
  Send(second.Get(), Query(QC_GET_ALSEN));
  // Short against the second or so after which an idle client gives way, so the first one still
  // holds the server.
  dispatcher_.PumpFor(100ms);
  std::uint8_t byte;
  EXPECT_EQ(RecvSome(second.Get(), std::span(&byte, 1)).status, NetIo::WouldBlock);  // not served yet
  first.Reset();
  // The query sent before the first client left has waited in the connection and is answered
  // without being sent again.
  ASSERT_TRUE(Answer(second.Get(), answer));
  EXPECT_EQ(answer.Query, QC_GET_ALSEN);
}

TEST_F(ServSysServer, OnlyConfiguredClientsAreServedAndTheOthersAreNamedInTheJournal) {
  UniqueFd stranger = Connect("127.0.0.2");
  Send(stranger.Get(), Query(QC_SET_CALIBR));
  ASSERT_TRUE(dispatcher_.PumpUntil([&] { return !notices_.empty(); }, 30s));
  EXPECT_NE(notices_[0].find("127.0.0.2"), std::string::npos) << notices_[0];
  TRawFrame answer{};
  EXPECT_FALSE(Answer(stranger.Get(), answer));
  // The calibration query did not reach the terminal, although it was sent before the refusal was
  // noticed.
  EXPECT_TRUE(terminal_.journalled.empty());
  EXPECT_EQ(server_->ClientsRefused(), 1u);

  UniqueFd c = Connect();
  Send(c.Get(), Query(QC_PING));
  ASSERT_TRUE(Answer(c.Get(), answer));
  EXPECT_EQ(answer.Result, kSSDone);
}

TEST(ServSysServerSetup, AddressesPortsAndAMissingHandler) {
  ManualDispatcher d;
  TServSysSettings s;
  s.Port = 0;
  std::unique_ptr<TServSysThread> server;
  ASSERT_TRUE(StartServSystem(d, s, server, nullptr));
  const std::uint16_t port = server->Port();

  // Listening on 127.0.0.1 only: another local address finds nobody.
  EXPECT_THROW(TcpConnect(IPv4Endpoint{*ParseIPv4("127.0.0.3"), port}, NetClock::now() + 2s), ENetError);
  // Without a handler a query gets -2.
  UniqueFd c = TcpConnect(IPv4Endpoint{IPv4Endpoint::kLoopback, port}, NetClock::now() + 2s);
  TRawFrame q = Query(QC_PING);
  ASSERT_TRUE(SendAll(c.Get(), Bytes(q), NetClock::now() + 2s));
  TRawFrame a{};
  std::atomic<bool> done{false};
  // Reads on its own thread for the same reason as the fixture's Answer: the reply needs the
  // dispatcher to be pumped here.
  std::thread reader([&] {
    RecvAll(c.Get(), std::span(reinterpret_cast<std::uint8_t*>(&a), sizeof(a)), NetClock::now() + 3s);
    done = true;
  });
  d.PumpUntil([&] { return done.load(); }, 5s);
  reader.join();
  EXPECT_EQ(a.Result, kSSNotPossible);

  // The port is taken.
  TServSysSettings same = s;
  same.Port = port;
  try {
    // Binding happens in the constructor, so a port in use is reported there and not after Start;
    // the message carries the system's error number.
    TServSysThread second(d, same);
    FAIL();
  } catch (const EServSysError& e) {
    EXPECT_EQ(std::string(e.what()), "Ошибка функции bind() " + std::to_string(EADDRINUSE) + ".");
  }
  std::unique_ptr<TServSysThread> none;
  // A taken port is reported by false and a null pointer, whereas the port number 70000 below,
  // above the limit of 65535, is thrown as a range error.
  EXPECT_FALSE(StartServSysServer(d, same, none, nullptr));
  EXPECT_EQ(none, nullptr);
  same.Port = 70000;
  EXPECT_THROW(StartServSystem(d, same, none, nullptr), ERangeError);
  same.Port = 0;
  // Entries of the client list, like the bind address below, have to be numeric addresses; names
  // are refused on construction.
  same.AllowedClients = {"any"};
  EXPECT_THROW(TServSysThread(d, same), EServSysError);
  // Cleared so that the bind address is the one setting left to be refused.
  same.AllowedClients = {};
  same.BindAddress = "localhost";
  EXPECT_THROW(TServSysThread(d, same), EServSysError);

  // Takes the pointer by reference and leaves it null.
  StopServSystem(server);
  EXPECT_EQ(server, nullptr);
}

}  // namespace
}  // namespace orb
