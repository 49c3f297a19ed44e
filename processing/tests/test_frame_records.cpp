/*
 * Checks that the binary frame, sub-record and control-block structures match fixed little-endian
 * byte layouts, and that UOR words pack and unpack bit by bit as expected. The first test drives a
 * table: values are written into a zeroed buffer at literal offsets, the buffer is copied into a
 * record, and each value is read back through its struct member. The remaining tests cover the
 * exact length a record accepts, the control block viewed as bytes, and the mode and status words.
 * Expected offsets and sizes are spelled out as numbers, so a changed structure shows up here as a
 * failure.
 */
#include "processing/frame_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/binary.h"

namespace orb {
namespace {

// A frame built byte by byte at the documented offsets decodes into the
// documented fields.
struct FieldCase {
  // Appears solely in the failure message of the read-back loop, so that a mismatch names its
  // field.
  const char* name;
  std::size_t offset;  // byte offset in the frame
  // Also takes -4, which marks a four-byte float; the sign keeps it apart from a four-byte integer
  // in the switch that writes the bytes.
  int width;           // 2, 4 or 8 (double)
  // A double holds any 32-bit integer exactly, so one type serves integer and floating fields
  // without rounding, even for 0xEEEEEEEE.
  double value;
  // Returns the member converted to double, so members of different types can share one table and
  // one comparison.
  std::function<double(const t_host2term&)> read;
};

// An integer field as its value's sign wants it: signed when negative, unsigned otherwise.
template <class Signed, class Unsigned>
void PutInteger(std::vector<std::uint8_t>& bytes, std::size_t at, double v) {
  // Converting a double to an integer type that cannot hold it is undefined behaviour, hence the
  // split. With 16-bit types, -32768 fits the signed type but not the unsigned one, and 65535 the
  // reverse.
  if (v < 0) {
    PutLE<Signed>(bytes, at, static_cast<Signed>(v));
  } else {
    PutLE<Unsigned>(bytes, at, static_cast<Unsigned>(v));
  }
}

TEST(FrameRecords, FieldsDecodeFromDocumentedOffsets) {
  // Start of each section, written as literals so that a mistake in the header's offset constants
  // cannot shift the expectation too. The sections adjoin: the last array of the first one starts
  // at 11700 and holds 24000 two-byte samples, and 8 + 11700 + 48000 gives 59708.
  const std::size_t dsp = 8, disp = 59708, syn = 354308, geo = 367772;
  // Multidimensional arrays are row-major, so an element's offset is its flat index times the
  // element size. TonalResPK1[1][2] is element 25 + 2 = 27, or 108 bytes into the array, which
  // puts it at 8 + 100 + 108 = 216 in the frame. UORType, UORConf and UORTerm share the first
  // three words of Stk.Term. Keep new values nonzero, because untouched bytes read as zero and
  // would hide a wrong offset.
  const std::vector<FieldCase> cases = {
      {"version", 0, 4, 0x01020304, [](auto& f) { return f.dsp_data.version; }},
      {"vsk_hard", 4, 4, 77, [](auto& f) { return f.dsp_data.vsk_hard; }},
      {"Imp_DP[0]", dsp + 0, 4, 1000, [](auto& f) { return f.dsp_data.dsp_save.Imp_DP[0]; }},
      {"Imp_DP[24]", dsp + 96, 4, 1024, [](auto& f) { return f.dsp_data.dsp_save.Imp_DP[24]; }},
      {"TonalResPK1[1][2]", dsp + 100 + (25 + 2) * 4, 4, 11,
       [](auto& f) { return f.dsp_data.dsp_save.TonalRes.TonalResPK1[1][2]; }},
      {"TonalResPK2[7][24]", dsp + 100 + 1000 + (7 * 25 + 24) * 4, 4, 12,
       [](auto& f) { return f.dsp_data.dsp_save.TonalRes.TonalResPK2[7][24]; }},
      {"AmplitudesPK1[0][0]", dsp + 100 + 2000, 4, 13,
       [](auto& f) { return f.dsp_data.dsp_save.TonalRes.AmplitudesPK1[0][0]; }},
      {"AmplitudesPK2[3][4]", dsp + 100 + 3000 + (3 * 25 + 4) * 4, 4, 14,
       [](auto& f) { return f.dsp_data.dsp_save.TonalRes.AmplitudesPK2[3][4]; }},
      {"Stk.DistanceArr[24]", dsp + 6500 + 96, 4, 21, [](auto& f) { return f.dsp_data.dsp_save.Stk.DistanceArr[24]; }},
      {"Stk.ADCR[1]", dsp + 6600 + 4, 4, 22, [](auto& f) { return f.dsp_data.dsp_save.Stk.ADCR[1]; }},
      {"Stk.ADCL[2]", dsp + 6700 + 8, 4, 23, [](auto& f) { return f.dsp_data.dsp_save.Stk.ADCL[2]; }},
      {"Stk.UORType", dsp + 6800, 4, 0xEEEEEEEE, [](auto& f) { return f.dsp_data.dsp_save.Stk.UORType(); }},
      {"Stk.UORConf", dsp + 6804, 4, 0x00B61A35, [](auto& f) { return f.dsp_data.dsp_save.Stk.UORConf(); }},
      {"Stk.UORTerm", dsp + 6808, 4, 120, [](auto& f) { return f.dsp_data.dsp_save.Stk.UORTerm(); }},
      {"Stk.Term[24]", dsp + 6800 + 96, 4, 24, [](auto& f) { return f.dsp_data.dsp_save.Stk.Term[24]; }},
      {"Inf[24]", dsp + 6900 + 96, 4, 0x200006, [](auto& f) { return f.dsp_data.dsp_save.Inf[24]; }},
      {"ReInf[0]", dsp + 7100, 4, 0x120000, [](auto& f) { return f.dsp_data.dsp_save.ReInf[0]; }},
      {"freq_25[1][0]", dsp + 7500 + 100, 4, 25000, [](auto& f) { return f.dsp_data.dsp_save.freq_25[1][0]; }},
      {"freq_50[0][3]", dsp + 7700 + 12, 4, 50010, [](auto& f) { return f.dsp_data.dsp_save.freq_50[0][3]; }},
      {"freq_75[1][24]", dsp + 7900 + 196, 4, 75020, [](auto& f) { return f.dsp_data.dsp_save.freq_75[1][24]; }},
      {"freq_175[0][0]", dsp + 8100, 4, 174990, [](auto& f) { return f.dsp_data.dsp_save.freq_175[0][0]; }},
      {"TP_ALSN[1][2][5]", dsp + 8300 + ((1 * 25 + 2) * 6 + 5) * 4, 4, 570,
       [](auto& f) { return f.dsp_data.dsp_save.TP_ALSN[1][2][5]; }},
      {"TA_ALSN[0][24][0]", dsp + 9500 + (24 * 6) * 4, 4, -5, [](auto& f) { return f.dsp_data.dsp_save.TA_ALSN[0][24][0]; }},
      {"Code_ALSN[1][5]", dsp + 10700 + 120, 4, 3, [](auto& f) { return f.dsp_data.dsp_save.Code_ALSN[1][5]; }},
      {"Crnt_ALSN[0][1]", dsp + 10900 + 4, 4, 1234, [](auto& f) { return f.dsp_data.dsp_save.Crnt_ALSN[0][1]; }},
      {"Crnt_No_Code[1][0]", dsp + 11100 + 100, 4, 55, [](auto& f) { return f.dsp_data.dsp_save.Crnt_No_Code[1][0]; }},
      {"Code_ALS_EN[0][24]", dsp + 11300 + 96, 4, 7, [](auto& f) { return f.dsp_data.dsp_save.Code_ALS_EN[0][24]; }},
      {"Crnt_ALS_EN[1][24]", dsp + 11500 + 196, 4, 99, [](auto& f) { return f.dsp_data.dsp_save.Crnt_ALS_EN[1][24]; }},
      {"ADC_Samples[0][0]", dsp + 11700, 2, -32768, [](auto& f) { return f.dsp_data.dsp_save.ADC_Samples[0][0]; }},
      {"ADC_Samples[1][11999]", dsp + 11700 + 2 * (12000 + 11999), 2, 32767,
       [](auto& f) { return f.dsp_data.dsp_save.ADC_Samples[1][11999]; }},
      {"SAUT_Code[1200][24]", disp + (1200 * 25 + 24) * 4, 4, -77,
       [](auto& f) { return f.dsp_data.dsp_disp.SAUT_Code[1200][24]; }},
      {"freq13[0]", disp + 120100, 4, 13060000, [](auto& f) { return f.dsp_data.dsp_disp.freq13[0]; }},
      {"freq19[1]", disp + 120200 + 4, 4, 19622000, [](auto& f) { return f.dsp_data.dsp_disp.freq19[1]; }},
      {"freq23[2]", disp + 120300 + 8, 4, 23256000, [](auto& f) { return f.dsp_data.dsp_disp.freq23[2]; }},
      {"freq27[3]", disp + 120400 + 12, 4, 27000000, [](auto& f) { return f.dsp_data.dsp_disp.freq27[3]; }},
      {"freq31[24]", disp + 120500 + 96, 4, 30978000, [](auto& f) { return f.dsp_data.dsp_disp.freq31[24]; }},
      {"Osc_SAUT_13[0]", disp + 120600, 4, 1, [](auto& f) { return f.dsp_data.dsp_disp.Osc_SAUT_13[0]; }},
      {"Osc_SAUT_19[21]", disp + 122600 + 84, 4, 2, [](auto& f) { return f.dsp_data.dsp_disp.Osc_SAUT_19[21]; }},
      {"Osc_SAUT_23[499]", disp + 124600 + 1996, 4, 3, [](auto& f) { return f.dsp_data.dsp_disp.Osc_SAUT_23[499]; }},
      {"Osc_SAUT_27[5]", disp + 126600 + 20, 4, 4, [](auto& f) { return f.dsp_data.dsp_disp.Osc_SAUT_27[5]; }},
      {"Osc_SAUT_31[6]", disp + 128600 + 24, 4, 5, [](auto& f) { return f.dsp_data.dsp_disp.Osc_SAUT_31[6]; }},
      {"Osc_ALSN[1][499]", disp + 130600 + (500 + 499) * 4, 4, 6, [](auto& f) { return f.dsp_data.dsp_disp.Osc_ALSN[1][499]; }},
      {"Osc_ALS_EN[1][0]", disp + 134600 + 6000, 4, 7, [](auto& f) { return f.dsp_data.dsp_disp.Osc_ALS_EN[1][0]; }},
      {"Osc_TRC_3[1][1499]", disp + 146600 + (1500 + 1499) * 4, 4, 8,
       [](auto& f) { return f.dsp_data.dsp_disp.Osc_TRC_3[1][1499]; }},
      {"Osc_TRC_4[23999]", disp + 158600 + 95996, 4, 9, [](auto& f) { return f.dsp_data.dsp_disp.Osc_TRC_4[23999]; }},
      {"Osc_Stk[9999]", disp + 254600 + 39996, 4, 10, [](auto& f) { return f.dsp_data.dsp_disp.Osc_Stk[9999]; }},
      {"Distance", syn + 0, 4, 4000000000.0, [](auto& f) { return f.syn_data.Distance; }},
      {"Speed", syn + 4, 4, 4321, [](auto& f) { return f.syn_data.Speed; }},
      {"Control", syn + 8, 4, 3, [](auto& f) { return f.syn_data.Control; }},
      {"State", syn + 12, 4, 1, [](auto& f) { return f.syn_data.State; }},
      {"UZPOCmd", syn + 16, 4, 9, [](auto& f) { return f.syn_data.UZPOCmd; }},
      {"DMPCount", 354328, 4, 371, [](auto& f) { return f.syn_data.DMPCount; }},
      {"DMPDistance[559]", syn + 24 + 559 * 4, 4, 5590, [](auto& f) { return f.syn_data.DMPDistance[559]; }},
      {"DMPErrInfo[1]", syn + 2264 + 4, 4, 0x100, [](auto& f) { return f.syn_data.DMPErrInfo[1]; }},
      {"ADC1[1][0]", syn + 4504 + 1120, 2, 2051, [](auto& f) { return f.syn_data.ADC1[1][0]; }},
      {"ADC2[0][559]", syn + 6744 + 1118, 2, 2052, [](auto& f) { return f.syn_data.ADC2[0][559]; }},
      {"ADC3[1][559]", syn + 8984 + 2238, 2, 65535, [](auto& f) { return f.syn_data.ADC3[1][559]; }},
      {"Term[0][0]", syn + 11224, 2, 17, [](auto& f) { return f.syn_data.Term[0][0]; }},
      {"Latitude", geo + 0, -4, 55.75, [](auto& f) { return f.geo_data.Latitude; }},
      {"Longitude", geo + 4, -4, 37.5, [](auto& f) { return f.geo_data.Longitude; }},
      {"TraverseSpeed", geo + 8, -4, 16.25, [](auto& f) { return f.geo_data.TraverseSpeed; }},
      {"Altitude", geo + 12, -4, 150.5, [](auto& f) { return f.geo_data.Altitude; }},
      {"DateTime", geo + 16, 8, 45000.25, [](auto& f) { return f.geo_data.DateTime; }},
      {"Flags", geo + 24, 4, 0x80000001u, [](auto& f) { return f.geo_data.Flags; }},
      {"reserved", 367800, 4, 5, [](auto& f) { return f.reserved; }},
      {"cycle_time", 367804, 4, 448, [](auto& f) { return f.cycle_time; }},
  };

  // The whole frame: cycle_time, its last word, starts at 367804 and takes four bytes. Zero fill
  // gives the bytes that no case writes a known value for the round trip at the end.
  std::vector<std::uint8_t> bytes(367808, 0);
  for (const auto& c : cases) {
    // A width without a branch here writes nothing, and the read-back then fails for a nonzero
    // value.
    switch (c.width) {
      case 2:
        PutInteger<std::int16_t, std::uint16_t>(bytes, c.offset, c.value);
        break;
      case 4:
        PutInteger<std::int32_t, std::uint32_t>(bytes, c.offset, c.value);
        break;
      case -4:
        // The float cases use values such as 55.75 that are exact in binary, so narrowing loses
        // nothing and the later comparison can be exact.
        PutLE<float>(bytes, c.offset, static_cast<float>(c.value));
        break;
      case 8:
        // DateTime starts at 367772 + 16 = 367788, which is not a multiple of 8, so the structure
        // must be packed where double would otherwise be aligned to eight bytes.
        PutLE<double>(bytes, c.offset, c.value);
        break;
    }
  }

  // A copy out of the received bytes reads every field where the frame holds it.
  auto copy = std::make_unique<t_host2term>();
  // The record is over 350 KB, which is why it lives on the heap and not on the stack.
  RecordFromBytes(bytes, *copy);
  // Reading starts after the last write, so two cases that overlap with different bytes make the
  // earlier one fail. Signedness is checked too: the bytes of 65535 read through a signed 16-bit
  // member would give -1.
  for (const auto& c : cases) EXPECT_EQ(c.read(*copy), c.value) << c.name;

  // The sub-records sit at their frame offsets.
  const auto* base = reinterpret_cast<const std::uint8_t*>(copy.get());
  // Ties the header's offset constants to the real member addresses, which the table above does
  // not use.
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&copy->dsp_data.dsp_save), base + kDspSaveOffset);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&copy->dsp_data.dsp_disp), base + kDspDispOffset);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&copy->syn_data), base + kSynOffset);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&copy->geo_data), base + kGeoOffset);

  // Writing through the record and reading the bytes back is the same layout.
  auto again = AsBytes(*copy);
  // std::equal runs for the length of again, so bytes must be at least that long. Bytes outside
  // the table count as well and must still be zero.
  EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin()));
}

TEST(FrameRecords, BuffersOfAnotherSizeAreRejected) {
  t_syn2host syn{};
  // One byte too long, so the same buffer supplies the short, long and exact lengths. The size
  // 13464 is the last array's offset, 11224, plus 2 * 560 two-byte elements.
  std::vector<std::uint8_t> bytes(13464 + 1, 0);
  EXPECT_THROW(RecordFromBytes(std::span<const std::uint8_t>(bytes).first(13463), syn), EFileFormatError);
  EXPECT_THROW(RecordFromBytes(bytes, syn), EFileFormatError);
  // The same zero bytes are accepted at the exact length, so the exceptions above come from the
  // size and not the content.
  EXPECT_NO_THROW(RecordFromBytes(std::span<const std::uint8_t>(bytes).first(13464), syn));
}

// Fills the block through its members and reads it back as raw bytes. The expected offsets follow
// from 128 words of Inf, ending at 512, then three SynParams words and UZPOCmd, ending at 528.
TEST(FrameRecords, ControlBlockLayout) {
  TFromTermData ftd{};
  ftd.DSP_Part.Inf[0] = 0x00120000;
  ftd.DSP_Part.Inf[127] = 1;
  ftd.SYN_Part.SynParams.CtrlWord = 0x00020028;
  ftd.SYN_Part.SynParams.Res1 = -1;
  ftd.SYN_Part.SynParams.Res2 = 2;
  ftd.SYN_Part.UZPOCmd = 0x19;
  ftd.JLS_Part = PackUORMode({3, 22});
  auto b = AsBytes(ftd);
  // ASSERT stops the test here on a wrong size, since the reads below index up to byte 595.
  ASSERT_EQ(b.size(), 596u);
  EXPECT_EQ(GetLE<std::uint32_t>(b, 0), 0x00120000u);
  EXPECT_EQ(GetLE<std::uint32_t>(b, 508), 1u);
  EXPECT_EQ(GetLE<std::uint32_t>(b, 512), 0x00020028u);
  EXPECT_EQ(GetLE<std::int32_t>(b, 516), -1);
  EXPECT_EQ(GetLE<std::uint32_t>(b, 520), 2u);
  EXPECT_EQ(GetLE<std::uint32_t>(b, 524), 0x19u);
  // These 64 bytes between UZPOCmd and JLS_Part are not set above, so they keep the zeros from the
  // value initialisation of ftd.
  for (std::size_t i = 528; i < 592; ++i) EXPECT_EQ(b[i], 0) << i;
  // PackUORMode puts the first value in the low half and the second in the high half: 22 is 0x16,
  // giving 0x00160003.
  EXPECT_EQ(GetLE<std::uint32_t>(b, 592), 0x00160003u);
}

TEST(FrameRecords, PackUORModeWords) {
  const std::uint32_t w2 = PackUORMode({3, 22});
  EXPECT_EQ(w2 & 0xFFFFu, 3u);
  EXPECT_EQ(w2 >> 16, 22u);
  // The three-value form places its second and third values, giving 0x00050016; the leading 3
  // appears in neither half.
  const std::uint32_t w3 = PackUORMode3({3, 22, 5});
  EXPECT_EQ(w3 & 0xFFFFu, 22u);
  EXPECT_EQ(w3 >> 16, 5u);
}

// Filled by position, so the order of members matters to the calls below. It is not the bit order
// of the word: connected comes first among the flags but sits at bit 12.
struct UnpackExpect {
  std::uint32_t type;
  bool connected, st, leftAM, rightAM, leftKPI, rightKPI, uor, change;
  std::uint32_t boost2, boost25, freq25;
};

// Runs one word through both unpackers. The type and flags must agree between them, while the high
// half is read differently and has separate expectations.
void ExpectUnpacked(std::uint32_t word, const UnpackExpect& e) {
  SCOPED_TRACE(word);
  for (int version = 0; version < 2; ++version) {
    TJLS2_Inf inf{};
    // 4321 does not fit in the 11 bits that the other layout gives the frequency, so a value left
    // over from here cannot pass for a decoded one.
    inf.Freq_UOR = 4321;  // left alone by the УОИС-2 layout
    if (version == 0) {
      UnpackUORStatus(word, inf);
      EXPECT_EQ(inf.Boost_UOR, e.boost2);
      EXPECT_EQ(inf.Freq_UOR, 4321u);
    } else {
      // Splits the high half into a five-bit boost and an eleven-bit frequency above it. For
      // 0x00B6, which is 182 = 5 * 32 + 22, that gives boost 22 and frequency 5, where the other
      // layout takes 182 whole as the boost.
      UnpackUORStatus25(word, inf);
      EXPECT_EQ(inf.Boost_UOR, e.boost25);
      EXPECT_EQ(inf.Freq_UOR, e.freq25);
    }
    EXPECT_EQ(inf.ORB_JST_Type, e.type);
    EXPECT_EQ(inf.JLS2STResult.Connected, e.connected);
    EXPECT_EQ(inf.JLS2STResult.ST, e.st);
    EXPECT_EQ(inf.JLS2STResult.LeftAM, e.leftAM);
    EXPECT_EQ(inf.JLS2STResult.RightAM, e.rightAM);
    EXPECT_EQ(inf.JLS2STResult.LeftKPI, e.leftKPI);
    EXPECT_EQ(inf.JLS2STResult.RightKPI, e.rightKPI);
    EXPECT_EQ(inf.JLS2STResult.UOR, e.uor);
    EXPECT_EQ(inf.JLS2STResult.ChangeBoostUOR, e.change);
  }
}

TEST(FrameRecords, UnpackUORStatusWords) {
  // All ones drive each number to its maximum and so fix the widths: 4 bits for the type, 16 for
  // the plain boost, 5 and 11 for the split one.
  ExpectUnpacked(0xFFFFFFFFu, {15, true, true, true, true, true, true, true, true, 65535, 31, 2047});
  // 0x00B61A35: type 5, ST, LeftAM, 9 (UOR), 11 (ChangeBoost), 12 (Connected);
  // high half 0x00B6: boost 182 (v2), 22 and frequency 5 (v2.5).
  ExpectUnpacked(0x00B61A35u, {5, true, true, true, false, false, false, true, true, 0xB6, 22, 5});
  // Bits 10 and 13..15 carry nothing.
  ExpectUnpacked((1u << 10) | (1u << 13) | (1u << 14) | (1u << 15),
                 {0, false, false, false, false, false, false, false, false, 0, 0, 0});
  // One flag at a time lands in its own field.
  ExpectUnpacked(1u << 12, {0, true, false, false, false, false, false, false, false, 0, 0, 0});
  // Bit 8 belongs to RightKPI, the sixth flag in the list.
  ExpectUnpacked(1u << 8, {0, false, false, false, false, false, true, false, false, 0, 0, 0});
  // Bit 6 belongs to RightAM, the fourth flag.
  ExpectUnpacked(1u << 6, {0, false, false, false, true, false, false, false, false, 0, 0, 0});
}

}  // namespace
}  // namespace orb
