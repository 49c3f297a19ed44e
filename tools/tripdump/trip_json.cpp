/*
 * Turns one loaded trip into JSON text: scalars first, then the entries, tonal, SAUT, marker and
 * note arrays, and on request digests and the ALSN points. TripJson walks the trip's arrays once
 * and appends to a single stream, so the keys keep a fixed order. Text goes through Str and
 * measured values through Num, which is what keeps the result valid JSON when a recording holds
 * broken bytes or NaNs. Error bits become name lists through Set. UnloadedTripJson writes a
 * shorter object with an error text and needs no loader.
 */
#include "tools/tripdump/trip_json.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "media/orb_markers.h"
#include "platform/format.h"

namespace orb::tripdump {

using namespace orb::analysis;

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (no overlong forms,
// no surrogates, nothing above U+10FFFF); 0 when the bytes there are not one.
std::size_t Utf8SequenceAt(const std::string& s, std::size_t i) {
  // Plain char may be signed, so each byte is widened as unsigned before the range tests;
  // otherwise 0xC2 could compare as a negative number.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // Lead bytes C0 and C1 fall through to the 0, since they could only spell characters below
  // U+0080 that one byte already spells.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    // E0 80 80 would be an overlong form; the first proper three-byte text is E0 A0 80, U+0800.
    if (c == 0xE0) lo = 0xA0;
    // ED A0 80 would be U+D800, the first surrogate, so the second byte stops at 9F.
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    // F0 90 80 80 is U+10000; a lower second byte would be overlong.
    if (c == 0xF0) lo = 0x90;
    // F4 8F BF BF is U+10FFFF, the last code point there is.
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // The length test must stand first: it is what keeps b(i + 1) and the loop below inside the
  // string when a sequence is cut off at its end.
  if (i + len > s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  return len;
}

// A JSON string: the text's UTF-8 as it is, control characters escaped, and
// every byte that is not part of well-formed UTF-8 (a damaged file's) as the
// replacement character U+FFFD.
std::string Str(const std::string& s) {
  std::string o = "\"";
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t len = Utf8SequenceAt(s, i);
      // Only one byte is given up, so the scan picks up again at the very next one. The two bytes
      // C0 FF give two replacement characters, and a quote after a cut-off D0 is still seen and
      // escaped.
      if (len == 0) {
        o += "\\ufffd";
        ++i;
      } else {
        o.append(s, i, len);
        i += len;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          o += b;
        } else {
          o += static_cast<char>(c);
        }
    }
  }
  return o + "\"";
}

// A JSON number; a value that is not finite (a NaN read from a damaged file)
// has no number: null.
std::string Num(double v) { return std::isfinite(v) ? FormatPoint("%.6g", {v}) : std::string("null"); }

// Lists the names of the set bits, lowest bit first: 5 (bits 0 and 2) with kALSEN gives
// ["CurrentInAbove","CurrentBelow"], and 0 gives []. Bits at N and above are ignored. E cannot be
// deduced from the arguments, so each call has to spell out the error type the names belong to.
template <class E, std::size_t N>
std::string Set(std::uint8_t bits, const char* const (&names)[N]) {
  std::string o = "[";
  bool first = true;
  for (std::size_t i = 0; i < N; ++i) {
    if (!((bits >> i) & 1u)) continue;
    if (!first) o += ",";
    o += Str(names[i]);
    first = false;
  }
  return o + "]";
}

// In these tables a name's position is its bit number, so a reordered or inserted name relabels
// the errors in the output without any compile error.
const char* const kALSN[] = {"CurrentInAbove",      "CurrentAbove",        "CurrentBelow",
                             "IntervalAbove",       "IntervalBelow",       "FalseIntervalAbove",
                             "FalseIntervalBelow",  "Code"};
const char* const kALSEN[] = {"CurrentInAbove", "CurrentAbove", "CurrentBelow", "Code", "PAM", "Ratio"};
const char* const kSAUT[] = {"CurrentSLInAbove", "CurrentSLInBelow", "CurrentSLOutAbove", "CurrentSLOutBelow",
                             "ProezdSignala",    "Pereezd",          "Nedoezd",           "Kommutacia"};
const char* const kMagnet[] = {"RightAbove", "LeftAbove"};
// Indexed by the ALSN code, 0 to 3; TripJson counts the codes in this same order.
const char* const kColor[] = {"БЕЛ", "КЖ", "Ж", "З"};

// The colour of an ALSN code; "?" for a code outside the table.
const char* ColorOf(int Code) { return Code >= 0 && Code < 4 ? kColor[Code] : "?"; }

// Digests of a loaded trip's series, bit for bit, so that two loads compare
// by one number a series.
struct TDigest {
  // Each value is mixed into the state left by the ones before it, so the digest depends on the
  // order of the calls as well as on the values. Changing the order or the set of mixed fields
  // changes the digests of unchanged trips.
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  void operator()(std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  std::string Text() const {
    char b[20];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
  }
};

// Packs two floats by their bit patterns, a in the high half: Bits(1.0f, 0.0f) is
// 0x3F80000000000000. Comparing patterns tells 0 from -0 and lets equal NaNs match, which
// comparing values would not.
std::uint64_t Bits(float a, float b) { return std::uint64_t{std::bit_cast<std::uint32_t>(a)} << 32 | std::bit_cast<std::uint32_t>(b); }

// What the viewer reads of one carrier's tonal frames: place, time, current
// and parameters.
template <class Frames>
std::string FramesDigest(const Frames& List) {
  TDigest mix;
  // The record is packed: its fields are read by value, never bound to a
  // reference (they need not lie on their alignment).
  for (const TLinkTRC& r : List) {
    const double time = r.Time;
    const float curr = r.Params.Curr;
    mix(Bits(r.Distance, r.Ordinate));
    mix(std::bit_cast<std::uint64_t>(time));
    mix(std::uint64_t{std::bit_cast<std::uint32_t>(curr)} << 32 | r.Params.Freq);
    mix(Bits(r.Params.Freq_Real, r.Params.Freq_Mod_Real));
    mix(r.Params.Modulation);
  }
  return mix.Text();
}

// Every field of one rail's magnetic-field points.
std::string MagnetDigest(const std::vector<TPointDMP>& Points) {
  TDigest mix;
  for (const TPointDMP& p : Points) {
    mix(std::bit_cast<std::uint64_t>(p.Time));
    mix(static_cast<std::uint64_t>(p.Samples));
    mix(Bits(p.Distance, p.Ordinate));
    // The shift binds before the XOR: block 5 of file 3 gives 1280 ^ 3 = 1283.
    mix(static_cast<std::uint64_t>(p.BlockIndex) << 8 ^ static_cast<std::uint32_t>(p.FileIndex));
    mix(Bits(p.Magn, p.MagnX));
    mix(Bits(p.MagnY, p.MagnZ));
  }
  return mix.Text();
}

}  // namespace

// The keys it shares with TripJson have the same names and the arrays are present but empty, so a
// reader can take both objects alike and look for "error".
std::string UnloadedTripJson(const TInfoDB& t, const std::string& Error) {
  std::ostringstream o;
  o << "{\n  \"path\": " << Str(t.PathFile) << ",\n  \"session\": " << Str(t.SnFileName)
    << ",\n  \"blocks\": 0,\n  \"entries\": [],\n  \"notes\": [],\n  \"error\": " << Str(Error) << "\n}";
  return o.str();
}

// Data and ArrObj are read in parallel by entry number, so both must hold at least Count items.
// The rest of the output follows each container's own size.
std::string TripJson(const TInfoDB& t, const TStreamORBBD& L, bool Points) {
  std::ostringstream o;
  // A loader without files counts as 0 blocks. The top speed is multiplied by 3.6 for km/h, so 20
  // becomes 72.
  o << "{\n  \"path\": " << Str(t.PathFile) << ",\n  \"session\": " << Str(t.SnFileName)
    << ",\n  \"blocks\": " << (L.Files() ? L.Files()->DataBlocksCount() : 0) << ",\n  \"channel\": " << L.Channel()
    << ",\n  \"wagon_kind\": " << L.AnalysisWagonKind() << ",\n  \"max_current_alsn\": " << Num(L.MaxCurrALSN())
    << ",\n  \"max_current_alsen\": " << Num(L.MaxCurrALSEN()) << ",\n  \"max_speed_kmh\": " << Num(L.MaxSpeed() * 3.6)
    << ",\n  \"counts\": {\"entries\": " << t.Count << ", \"data_points\": " << t.DataPoint.size()
    << ", \"alsen\": " << t.ALSEN.size() << ", \"dmp_right\": " << t.DMPPointsR.size()
    << ", \"dmp_left\": " << t.DMPPointsL.size() << ", \"saut\": " << t.AllSAUT.size() << ", \"tg\": " << t.TG.size()
    << ", \"xaxis\": " << t.XAxis.size() << ", \"trc\": [";
  for (std::size_t c = 0; c < t.TRCArr.size(); ++c) o << (c ? "," : "") << t.TRCArr[c].size();
  o << "], \"districts\": " << t.Districts.size() << ", \"block_sections\": " << t.BUList.size() << "},\n";

  o << "  \"entries\": [";
  for (int i = 0; i < t.Count; ++i) {
    const TData& d = t.Data[static_cast<std::size_t>(i)];
    const TBlockResultsParams& a = t.ArrObj[static_cast<std::size_t>(i)];
    // A negative number means the entry has no object; its name keys and real length are then left
    // out altogether, not written empty.
    const int n = NumObjOfEntry(t, i);
    o << (i ? "," : "") << "\n    {\"index\": " << i;
    if (n >= 0) {
      const TNumObj& e = t.NumObj[static_cast<std::size_t>(n)];
      o << ", \"name\": " << Str(e.BlockResName) << ", \"object\": " << Str(e.NameObj) << ", \"block_section\": "
        << Str(e.NameBU) << ", \"circuit\": " << Str(e.NameRC) << ", \"real_length_m\": " << e.RealLength;
    }
    o << ", \"break\": " << (d.RouteBreak ? "true" : "false") << ", \"route_item\": " << d.BlockResNumber
      << ", \"begin_km\": " << Num(a.BeginDistance) << ", \"end_km\": " << Num(a.EndDistance)
      << ", \"blocks\": [" << d.BeginBlockNumber << "," << d.EndBlockNumber << "]"
      << ", \"alsn_points\": [" << d.DataPointBegin << "," << d.DataPointEnd << "]"
      << ", \"alsen_points\": [" << d.DataPointBeginEN << "," << d.DataPointEndEN << "]"
      << ", \"saut_points\": [" << d.SAUTBeginInd << "," << d.SAUTEndInd << "]"
      << ", \"tg\": " << d.TGIndex << ", \"joints\": " << d.Joins.size()
      << ", \"alsn_fail\": " << Set<TALSNError>(d.ALSNFail.Bits(), kALSN)
      << ", \"alsen_fail\": " << Set<TALSENError>(d.ALSENFail.Bits(), kALSEN)
      << ", \"saut_fail\": " << Set<TSAUTError>(d.SautFail.Bits(), kSAUT)
      << ", \"magnet_fail\": " << Set<TMagnetError>(d.MagnetFail.Bits(), kMagnet)
      << ", \"current\": {\"start\": " << Num(d.CurrParam.CurrSt) << ", \"end\": " << Num(d.CurrParam.CurrFn)
      << ", \"min\": " << Num(d.CurrParam.CurrMin) << ", \"max\": " << Num(d.CurrParam.CurrMax)
      << ", \"avg\": " << Num(d.CurrParam.CurrAVG) << ", \"en_avg\": " << Num(d.CurrParam.CurrENAVG) << "}"
      << ", \"int1_green_ms\": " << d.TimeParam.Int1AverGr << ", \"int1_yellow_ms\": " << d.TimeParam.Int1AverYl
      << ", \"magnet_max\": [" << Num(d.MagnetParams.MaxMagnR) << "," << Num(d.MagnetParams.MaxMagnL) << "]";
    // The range is inclusive at both ends, so 10 to 12 is three points. An entry with a negative
    // begin, a reversed range or an end past the points gets no "codes" key.
    if (d.DataPointBegin >= 0 && d.DataPointEnd >= d.DataPointBegin &&
        d.DataPointEnd < static_cast<int>(t.DataPoint.size())) {
      int counts[4] = {};
      for (int k = d.DataPointBegin; k <= d.DataPointEnd; ++k) {
        const int code = t.DataPoint[static_cast<std::size_t>(k)].ALSN.Code;
        // Codes outside the table are not counted, so the four counts may add up to less than the
        // length of the range.
        if (code >= 0 && code < 4) ++counts[code];
      }
      o << ", \"codes\": {";
      for (int c = 0; c < 4; ++c) o << (c ? ", " : "") << Str(kColor[c]) << ": " << counts[c];
      o << "}";
    }
    o << "}";
  }
  o << "\n  ],\n  \"tonal\": [";
  for (std::size_t k = 0; k < t.TG.size(); ++k) {
    o << (k ? ", " : "") << "{\"km\": " << Num(t.TG[k].Dist) << ", \"code\": " << Str(t.TG[k].Code)
      << ", \"current\": " << Num(t.TG[k].Curr) << "}";
  }
  o << "],\n  \"saut\": [";
  for (std::size_t k = 0; k < t.AllSAUT.size(); ++k) {
    const analysis::TSAUT& s = t.AllSAUT[k];
    o << (k ? "," : "") << "\n    {\"km\": " << Num(s.Dist_SAUT) << ", \"entry\": " << s.RCIndex
      << ", \"kind\": " << Str(SAUTPointTypeName(s)) << ", \"outer_khz\": " << s.Vnesh << ", \"inner_khz\": " << s.Vnutr
      << ", \"i1\": " << Num(s.I1) << ", \"i2\": " << Num(s.I2) << ", \"decoded\": " << Str(s.Decod)
      << ", \"tpt\": " << Str(s.TPT) << ", \"errors\": " << Set<TSAUTError>(s.SAUTErrors.Bits(), kSAUT) << "}";
  }
  o << "],\n  \"markers\": [";
  // A trip may have no marker store; the array is then written empty.
  if (t.Markers) {
    for (int k = 0; k < t.Markers->MarkersCount(); ++k) {
      const TORBMarker m = t.Markers->GetMarker(k);
      // Marker time is a fraction of a day: 0.0001 is printed as 8.64 seconds.
      o << (k ? ", " : "") << "{\"s\": " << Num(m.TripTime * 86400.0) << ", \"text\": " << Str(m.Text) << "}";
    }
  }
  o << "],\n  \"notes\": [";
  for (std::size_t k = 0; k < L.Notes().size(); ++k) o << (k ? ", " : "") << Str(L.Notes()[k]);
  o << "]";
  if (Points) {
    // One digest for each carrier, in the order of the "trc" counts above; the magnetic pair is
    // right rail first, then left.
    o << ",\n  \"trc_digest\": [";
    for (std::size_t c = 0; c < t.TRCArr.size(); ++c) o << (c ? ", " : "") << Str(FramesDigest(t.TRCArr[c]));
    o << "],\n  \"dmp_digest\": [" << Str(MagnetDigest(t.DMPPointsR)) << ", " << Str(MagnetDigest(t.DMPPointsL)) << "]";
    o << ",\n  \"alsn\": [";
    // Every point is written, in order, so a position in this array is the index that an entry's
    // "alsn_points" range refers to.
    for (std::size_t k = 0; k < t.DataPoint.size(); ++k) {
      const TDataPoint& p = t.DataPoint[k];
      o << (k ? "," : "") << "\n    {\"km\": " << Num(p.KPIDist) << ", \"code\": " << Str(ColorOf(p.ALSN.Code))
        << ", \"current\": " << Num(p.ALSN.Curr) << ", \"kpt\": " << int(p.ALSN.KPT) << ", \"wrong\": "
        << (p.Wrong ? "true" : "false");
      // A break's filler point (no measurement) says so; a measured one does not.
      if (p.Filler) o << ", \"filler\": true";
      o << "}";
    }
    o << "]";
  }
  // This is the only brace that directly follows a line break, since Str escapes the breaks inside
  // texts. A reader can therefore find the end of the object by the first such pair when other
  // text follows it.
  o << "\n}";
  return o.str();
}

}  // namespace orb::tripdump
