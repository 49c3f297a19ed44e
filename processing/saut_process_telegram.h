// The code telegram of a SAUT point: demodulation of the code channel of the
// 19 kHz loop into bits and 24-bit words, the check of each word against the
// cyclic code, the ranking of the valid words, and the Russian text of a
// decoded telegram.
//
// Line code of the code channel (samples of the 32-bit code buffer): a word
// begins with a frame mark, a half-wave of 35..62 samples; a 0 is one
// half-wave of 21..34 samples, a 1 two half-waves of 7..20. Bits are gathered
// at the sign changes; a falling frame mark after exactly 25 gathered bits
// completes a word of the last 24 of them.
//
// Word: 24 bits, positions 1..24 counted from the most significant bit (bit
// 23). Positions 1..13 carry the information, 14..24 the check bits: the word
// divided over GF(2) by the generator x^11 + x^10 + x^6 + x^5 + x^4 + x^2 + 1
// (0xC75) leaves no remainder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/string_list.h"
#include "processing/saut_process_records.h"

namespace orb {

inline constexpr std::uint32_t kSAUTGenerator = 0xC75;
inline constexpr int kSAUTCodeBufferSize = 30000;  // code samples handed to the decoding
inline constexpr int kSAUTMaxWords = 44;           // words of a demodulated buffer
inline constexpr int kSAUTMaxBits = kSAUTMaxWords * 24;

// Bits of a demodulated code buffer (0/1, in the order received) and the
// number of words they make.
struct TSAUTBits {
  std::vector<std::uint8_t> Bits;
  int Words = 0;
};

// Demodulates the code samples. A sign change is a change from a positive to
// a negative sample or back (a zero sample is neither); the signs are
// compared, so samples of any size are fine. ERangeError for more than 44
// words.
//
// With raw SAUT recording on, the measuring computer packs two 16-bit samples
// of the code channel, taken at twice the rate, into each word (the earlier
// in the low half). Such a word has the sign of its later sample and the
// half-waves keep their length in words, so these words decode as well.
TSAUTBits SAUTDemodulateBits(std::span<const std::int32_t> Samples);

// Word n of the bits: bits 24n..24n+23, the first as bit 23. Words are made
// for every complete group of 24 bits.
std::vector<std::uint32_t> SAUTPackWords(const std::vector<std::uint8_t>& Bits);

// Status of SAUTDecodeWord.
inline constexpr int kSAUTWordValid = 0;        // no remainder: the word is a code word
inline constexpr int kSAUTWordCorrectable = 1;  // remainder of at most three bits (errors in the check part)
inline constexpr int kSAUTWordInvalid = 2;      // below 0xC75, or not correctable
inline constexpr int kSAUTWordTooWide = 8;      // bits above bit 23 are set

// The GF(2) remainder of a 24-bit word divided by 0xC75 (11 bits).
std::uint32_t SAUTRemainder(std::uint32_t Word);
// Checks a word. Status 0: Res := Word. Status 1: Res := the word with the
// remainder's bits corrected (the decoding does not use it). Statuses 2 and 8
// leave Res unchanged. Only status 0 words are used.
void SAUTDecodeWord(std::uint32_t Word, std::uint32_t& Res, int& Status);

// Ranks the valid words: zeros are skipped, the distinct words are ordered by
// how often they came, most frequent first (ties in order of first arrival),
// and at most eight are kept. Code is filled whole (unused Block entries 0):
// no word: TypeSAUT 0, NumCodes 0; otherwise TypeSAUT 1 and NumCodes the
// number kept.
std::vector<TCodeRec> RankCodes(std::span<const std::uint32_t> Words, TSAUTCodeData& Code);

// Decodes a code buffer into a telegram. Starts from a clean record
// (TypeSAUT 0, NumCodes -1, Block zeros) so that nothing of an earlier
// telegram remains; when no word was framed it stays so. ERangeError from
// the demodulation passes on.
TSAUTCodeData DecodeTelegram(std::span<const std::int32_t> Samples);

// The bits First..Last (1..24 from the most significant bit, bit 23) of a
// 24-bit word as an unsigned number.
std::uint32_t CodeBits(std::uint32_t Value, int First, int Last);
// The lowest min(Count, 32) bits of Value as "1"/"0", most significant first;
// with Spaced a blank between each group of four counted from the least
// significant bit; trimmed.
void BitsToString(std::uint32_t Value, int Count, bool Spaced, std::string& Text);
std::string BitsToString(std::uint32_t Value, int Count, bool Spaced);

// The text lines of a telegram (Lines is cleared first). The first two code
// blocks are put in order (block 1 before block 2, by bit 21 of the first)
// and, with CheckPages and two blocks of different pages, the telegram is a
// two-page САУТ-ЦМ one and Code.TypeSAUT becomes 2. A telegram of one code
// is described from that code alone.
void DescribeSAUTPoint(TSAUTCodeData& Code, bool CheckPages, TStringList& Lines);

// The debug switch of the telegram texts (the code blocks as bits).
bool SAUTDebugFlag();
void SetSAUTDebugFlag(bool Value);
// The debug flag := false; when "sautdll.ini" exists in Dir, the flag :=
// the integer SAUTTLG_ON of section [Debug] (default 0) is not 0. Without a
// directory the program's own directory is taken.
void ReadSAUTDebugIni(const std::filesystem::path& Dir = {});
// The directory of the running program.
std::filesystem::path SAUTProgramDir();

}  // namespace orb
