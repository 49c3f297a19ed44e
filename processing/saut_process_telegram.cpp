/*
 * Turns samples of the code channel into a ranked telegram and then into Russian text.
 * DecodeTelegram runs the chain: half-wave lengths become bits, groups of 24 bits become words,
 * words with a zero remainder are kept, and RankCodes fills the record. DescribeSAUTPoint works
 * later on that record and may change it, swapping the first two blocks and setting the type to 2.
 * The one state shared between calls is the debug flag, which ReadSAUTDebugIni loads and
 * DescribeSAUTPoint consults.
 */
#include "processing/saut_process_telegram.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <system_error>

#include "platform/exception.h"
#include "platform/format.h"
#include "platform/ini_file.h"

namespace orb {

namespace {

// Half-wave lengths (samples between two sign changes).
constexpr int kMarkMin = 35, kMarkMax = 62;
// The three length ranges adjoin without overlapping, so a length from 7 to 62 has exactly one
// meaning. Anything shorter or longer discards the bits gathered so far.
constexpr int kZeroMin = 21, kZeroMax = 34;
constexpr int kOneMin = 7, kOneMax = 20;
constexpr std::size_t kWordBits = 24;
constexpr std::size_t kGatheredPerWord = kWordBits + 1;  // a leading bit that is dropped

std::atomic<bool> gDebugFlag{false};

}  // namespace

TSAUTBits SAUTDemodulateBits(std::span<const std::int32_t> Samples) {
  TSAUTBits out;
  out.Bits.reserve(kSAUTMaxBits);
  std::vector<std::uint8_t> gathered;
  gathered.reserve(kGatheredPerWord + 1);
  int count = 0;
  for (std::size_t i = 1; i < Samples.size(); ++i) {
    ++count;
    const std::int32_t prev = Samples[i - 1];
    const std::int32_t cur = Samples[i];
    // The signs are compared directly: a product of two loud samples would
    // not fit 32 bits.
    const bool change = (prev > 0 && cur < 0) || (prev < 0 && cur > 0);
    if (!change) continue;
    const int d = count;
    count = 0;
    const bool falling = cur < 0;
    if (d >= kMarkMin && d <= kMarkMax) {
      // A 0 flips the polarity once and a 1 twice, so after a positive mark the next mark is
      // positive again only if the 25 cells hold an odd number of zeros. A rising mark therefore
      // completes no word, but it still restarts the gathering below.
      if (falling && gathered.size() == kGatheredPerWord) {
        if (out.Words >= kSAUTMaxWords) {
          throw ERangeError("слишком много слов в телеграмме САУТ (больше " + std::to_string(kSAUTMaxWords) + ")");
        }
        out.Bits.insert(out.Bits.end(), gathered.begin() + 1, gathered.end());
        ++out.Words;
      }
      gathered.clear();
    } else if (d >= kZeroMin && d <= kZeroMax) {
      // Gathering stops at 26 bits, one more than a word needs. That size records an overlong run,
      // which then fails the test for exactly 25 at the next mark.
      if (gathered.size() <= kGatheredPerWord) gathered.push_back(0);
    } else if (d >= kOneMin && d <= kOneMax) {
      // Two successive short half-waves contain one falling change, whichever polarity comes
      // first, so counting falling changes alone yields one bit per pair.
      if (falling && gathered.size() <= kGatheredPerWord) gathered.push_back(1);
    } else {
      gathered.clear();
    }
  }
  return out;
}

std::vector<std::uint32_t> SAUTPackWords(const std::vector<std::uint8_t>& Bits) {
  // The division rounds down, so a trailing group of fewer than 24 bits is ignored.
  std::vector<std::uint32_t> words(Bits.size() / kWordBits);
  for (std::size_t n = 0; n < words.size(); ++n) {
    std::uint32_t w = 0;
    for (std::size_t b = 0; b < kWordBits; ++b) w = (w << 1) | (Bits[n * kWordBits + b] & 1u);
    words[n] = w;
  }
  return words;
}

std::uint32_t SAUTRemainder(std::uint32_t Word) {
  std::uint32_t r = Word & 0xFFFFFFu;
  for (int bit = 23; bit >= 11; --bit) {
    // The generator's highest bit is bit 11, so the shift aligns it with the bit under test and
    // the XOR clears that bit. After bit 11 only the 11 remainder bits can be left. For 0x18EB,
    // bit 12 is set, and XOR with 0x18EA leaves 1.
    if (r & (1u << bit)) r ^= kSAUTGenerator << (bit - 11);
  }
  return r;
}

void SAUTDecodeWord(std::uint32_t Word, std::uint32_t& Res, int& Status) {
  if (Word > 0xFFFFFFu) {
    Status = kSAUTWordTooWide;
    return;
  }
  // The generator is the smallest nonzero multiple of itself. Zero would also divide without
  // remainder, so this test is what keeps an all-zero word from passing as valid.
  if (Word < kSAUTGenerator) {
    Status = kSAUTWordInvalid;
    return;
  }
  const std::uint32_t r = SAUTRemainder(Word);
  if (r == 0) {
    Status = kSAUTWordValid;
    Res = Word;
  } else if (std::popcount(r) <= 3) {
    Status = kSAUTWordCorrectable;
    // XOR with the remainder gives a multiple of the generator: 0x18EB has remainder 1 and becomes
    // 0x18EA.
    Res = Word ^ r;
  } else {
    Status = kSAUTWordInvalid;
  }
}

std::vector<TCodeRec> RankCodes(std::span<const std::uint32_t> Words, TSAUTCodeData& Code) {
  std::vector<TCodeRec> recs;
  for (std::uint32_t w : Words) {
    if (w == 0) continue;
    auto it = std::find_if(recs.begin(), recs.end(), [w](const TCodeRec& r) { return r.Code == w; });
    if (it == recs.end()) {
      recs.push_back({w, 1});
    } else {
      ++it->Num;
    }
  }
  // Most frequent first; equal counts keep the order in which they came.
  std::stable_sort(recs.begin(), recs.end(), [](const TCodeRec& a, const TCodeRec& b) { return a.Num > b.Num; });
  // Cutting after the sort drops the rarest words, and it keeps the copy into Block within its
  // eight entries. Words A, B, B, C rank as B, A, C with counts 2, 1, 1.
  if (recs.size() > static_cast<std::size_t>(kSAUTMaxCodes)) recs.resize(kSAUTMaxCodes);

  Code = TSAUTCodeData{};
  Code.TypeSAUT = recs.empty() ? 0 : 1;
  Code.NumCodes = static_cast<std::int32_t>(recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) Code.Block[i] = recs[i].Code;
  return recs;
}

TSAUTCodeData DecodeTelegram(std::span<const std::int32_t> Samples) {
  TSAUTCodeData code;  // TypeSAUT 0, NumCodes -1, Block zeros
  const TSAUTBits bits = SAUTDemodulateBits(Samples);
  const std::vector<std::uint32_t> words = SAUTPackWords(bits.Bits);
  // Returning before RankCodes keeps NumCodes at -1. Framed words that all fail the check reach
  // RankCodes as an empty list and give 0, and DescribeSAUTPoint words the two cases differently.
  if (bits.Words <= 0) return code;
  std::vector<std::uint32_t> valid;
  for (int n = 0; n < bits.Words && n < static_cast<int>(words.size()); ++n) {
    std::uint32_t res = 0;
    int status = kSAUTWordInvalid;
    SAUTDecodeWord(words[static_cast<std::size_t>(n)], res, status);
    if (status == kSAUTWordValid) valid.push_back(res);
  }
  RankCodes(valid, code);
  return code;
}

std::uint32_t CodeBits(std::uint32_t Value, int First, int Last) {
  if (First < 1 || Last > 24 || First > Last) {
    throw ERangeError(Format("биты %d..%d слова САУТ вне диапазона 1..24", {First, Last}));
  }
  const int width = Last - First + 1;
  // Position p is bit 24 - p, so the shift brings position Last down to bit 0. Positions 4..13
  // mean a shift by 11 and a mask of 0x3FF; for 0xC75 the result is 1.
  return (Value >> (24 - Last)) & ((width >= 32 ? 0u : (1u << width)) - 1u);
}

void BitsToString(std::uint32_t Value, int Count, bool Spaced, std::string& Text) {
  // The clamp keeps the shifts below 32, beyond which they would be undefined. A count of zero or
  // less gives an empty text.
  const int n = std::clamp(Count, 0, 32);
  Text.clear();
  for (int b = n - 1; b >= 0; --b) {
    Text += ((Value >> b) & 1u) ? '1' : '0';
    if (Spaced && b > 0 && b % 4 == 0) Text += ' ';
  }
  Text = Trim(Text);
}

std::string BitsToString(std::uint32_t Value, int Count, bool Spaced) {
  std::string s;
  BitsToString(Value, Count, Spaced, s);
  return s;
}

void DescribeSAUTPoint(TSAUTCodeData& Code, bool CheckPages, TStringList& Lines) {
  Lines.Clear();
  if (Code.TypeSAUT == 0) {
    Lines.Add(Code.NumCodes < 0 ? "Некодируемая точка САУТ" : "Возможно кодируемая точка САУТ, но коды сбойные!");
    return;
  }
  if (Code.TypeSAUT != 1 && Code.TypeSAUT != 2) {
    Lines.Add("Сбой в работе ПО декодирования САУТ!");
    return;
  }
  // Only the codes the telegram holds are read: a one-code telegram has no
  // second block to order by or to compare pages with.
  const bool twoBlocks = Code.NumCodes >= 2;
  // The order matters because the section number is read from the first block, while generator
  // type and route are read from the second.
  if (twoBlocks && CodeBits(Code.Block[0], 3, 3) != 0) std::swap(Code.Block[0], Code.Block[1]);  // OrderCodeBlocks
  const std::uint32_t b0 = Code.Block[0];
  const std::uint32_t b1 = twoBlocks ? Code.Block[1] : 0;
  const std::uint32_t b = CodeBits(b0, 4, 13);
  const std::uint32_t c = CodeBits(b1, 4, 13);
  if (CheckPages && twoBlocks && b != c) {
    Code.TypeSAUT = 2;
    Lines.Add("Кодируемая точка САУТ-ЦМ");
    std::string gen;
    switch (CodeBits(b1, 1, 2)) {
      case 0:
        gen = " выходной на ПАБ";
        break;
      case 1:
        gen = CodeBits(b1, 10, 13) != 0 ? " маршрутный" : " входной на АБ";
        break;
      case 2:
        gen = " предвходной на АБ";
        break;
      default:
        gen = " выходной на АБ";
        break;
    }
    Lines.Add("Тип генератора:" + gen);
    const int e = static_cast<int>(CodeBits(b0, 2, 2));
    Lines.Add(Format("№ страницы - %D, ", {1 - e}) +
              Format(" № маршрута - %d, № генератора - %d", {CodeBits(b1, 6, 9), CodeBits(b1, 10, 13)}));
    // Position 2 extends the ten-bit number inversely: with b = 5, a clear bit gives 1029 and a
    // set bit gives 5.
    Lines.Add(Format("№ перегона - %d", {static_cast<long long>(b) + (1 - e) * 1024}));
    return;
  }
  Lines.Add("Кодируемая точка САУТ-Ц");
  Lines.Add("Тип генератора: выходной на АБ");
  // Position 13 is the lowest bit of the section number, and adding 1024 leaves parity alone, so
  // odd numbers are the odd direction.
  Lines.Add(CodeBits(b0, 13, 13) == 1 ? "Нечетное направление" : "Четное направление");
  Lines.Add(Format("№ перегона - %d",
                   {static_cast<long long>(b) + (1 - static_cast<long long>(CodeBits(b0, 2, 2))) * 1024}));
  if (SAUTDebugFlag()) {
    Lines.Add("1-й блок: " + BitsToString(b0, 24, true) + "\r\n" + "2-й блок: " + BitsToString(b1, 24, true));
  }
}

bool SAUTDebugFlag() { return gDebugFlag.load(); }

void SetSAUTDebugFlag(bool Value) { gDebugFlag.store(Value); }

std::filesystem::path SAUTProgramDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The error-code overloads avoid exceptions; if the link cannot be read, the current directory
  // serves instead.
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

void ReadSAUTDebugIni(const std::filesystem::path& Dir) {
  // Clearing the flag first leaves it off when the file is absent, whatever an earlier call had
  // set.
  SetSAUTDebugFlag(false);
  const std::filesystem::path file = (Dir.empty() ? SAUTProgramDir() : Dir) / "sautdll.ini";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  TIniFile ini(file);
  SetSAUTDebugFlag(ini.ReadInteger("Debug", "SAUTTLG_ON", 0) != 0);
}

}  // namespace orb
