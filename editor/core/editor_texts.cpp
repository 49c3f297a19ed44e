/*
 * Converts stored kilometres and degrees to and from the user's notations, and builds the
 * blank-separated group texts of objects that already exist. The conversions use the catalogue and
 * the two notations held in the object, while the group texts are static and ignore them. A group
 * text starts at the given object, climbs from block section to way to haul, finds the object's
 * index among its siblings and collects values from there. Where that climb or search fails, the
 * object's own value is the whole text.
 */
#include "editor/core/editor_texts.h"

#include <functional>
#include <type_traits>
#include <vector>

#include "branches/branch_lines_catalogue.h"
#include "model/prm_patterns.h"
#include "model/rail_objects.h"
#include "platform/format.h"

namespace orb {

std::string TEditorTexts::StringFromOrdinate(float ordinate) const {
  if (!branches_) return {};
  return branches_->StringFromOrdinate(ordinate, ordinType_, '.');
}

float TEditorTexts::OrdinateFromString(std::string_view text) const {
  // A missing catalogue gives -1 instead of an exception, and OrdinateGroupFromString formats that
  // -1 like any other ordinate.
  if (!branches_) return -1;
  return branches_->OrdinateFromString(std::string(text), ordinType_, '.');
}

std::string TEditorTexts::StringFromLatitude(double degrees) const {
  return geoType_ == geotpGradMinSec ? LatitudeToString(degrees, '.') : FloatToStrPoint(degrees, 7);
}

std::string TEditorTexts::StringFromLongitude(double degrees) const {
  return geoType_ == geotpGradMinSec ? LongitudeToString(degrees, '.') : FloatToStrPoint(degrees, 7);
}

float TEditorTexts::LatitudeFromString(std::string_view text) const {
  // The result is narrowed to float. Between 32 and 64 degrees neighbouring floats lie about
  // 0.0000038 apart, so the last of the 7 decimals StringFromLatitude writes need not survive a
  // round trip. Only the decimal branch trims the text first.
  return static_cast<float>(geoType_ == geotpGradMinSec ? StringToLatitude(text, '.') : StrToFloatPoint(Trim(text)));
}

float TEditorTexts::LongitudeFromString(std::string_view text) const {
  return static_cast<float>(geoType_ == geotpGradMinSec ? StringToLongitude(text, '.') : StrToFloatPoint(Trim(text)));
}

std::vector<std::string> BlankSeparatedWords(std::string_view text) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    // The cast to unsigned char in both scans keeps bytes from 0x80 up, such as those of Cyrillic
    // letters, inside a word. With a signed char they would compare below the blank and split it.
    std::size_t j = i;
    while (j < text.size() && static_cast<unsigned char>(text[j]) > ' ') ++j;
    // The word is empty only when trailing blanks ran to the end of the text, and then the loop
    // ends too.
    if (j > i) r.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return r;
}

std::string TEditorTexts::OrdinateGroupFromString(std::string_view text) const {
  std::string result;
  for (const std::string& item : BlankSeparatedWords(text)) {
    if (!result.empty()) result += ' ';
    result += FloatToStrPoint(OrdinateFromString(item), 3);
  }
  return result;
}

namespace {

// The way and haul above a block section, nullptr when the chain breaks.
bool WayAndHaul(const TBlock* block, const TWay*& way, const THaul*& haul) {
  // Both outputs are set on every call, so a caller may read them after a false result, but either
  // can then be null.
  way = block ? dynamic_cast<const TWay*>(block->RailParent()) : nullptr;
  haul = way ? dynamic_cast<const THaul*>(way->RailParent()) : nullptr;
  return way && haul;
}

std::int16_t EvenOf(const TWay* way) {
  // A way that is not a haul way counts as Even 0, and that value is then compared with the haul's
  // own Even.
  auto* hw = dynamic_cast<const THaulWay*>(way);
  return hw ? hw->Params().Even : 0;
}

// Values of the group members from index `from`: ascending to the last, or
// descending down to `lowest`.
template <class T>
std::string GroupText(int from, int count, bool ascending, int lowest, const std::function<T*(int)>& item,
                      const std::function<std::string(const T&)>& value) {
  std::string r;
  auto add = [&](int i) {
    if (!r.empty()) r += ' ';
    r += value(*item(i));
  };
  if (ascending)
    for (int i = from; i < count; ++i) add(i);
  else
    for (int i = from; i >= lowest; --i) add(i);
  return r;
}

template <class T, class Get>
int IndexIn(const T& obj, int count, Get get) {
  // Siblings are matched by address, not by value, so two members with equal parameters stay
  // distinct.
  for (int i = 0; i < count; ++i)
    if (get(i) == &obj) return i;
  return -1;
}

// The values of a block section's member and of the members after it in the
// haul's direction (tonal circuits, translations) through the block's list
// (Count, Get); the member's own value where it stands alone or the chain to
// the haul breaks. Descending groups stop at index `lowest`.
template <class T, class Count, class Get>
std::string BlockGroupText(const T& member, bool alone, Count count, Get get, int lowest,
                           const std::function<std::string(const std::type_identity_t<T>&)>& value) {
  auto* block = dynamic_cast<const TBlock*>(member.RailParent());
  const TWay* way;
  const THaul* haul;
  // The test for a lone member comes first and skips WayAndHaul, leaving way and haul unset. They
  // may be read only below this line.
  if (alone || !WayAndHaul(block, way, haul)) return value(member);
  const int n = (block->*count)();
  const std::function<T*(int)> item = [&](int i) { return (block->*get)(i); };
  const int index = IndexIn(member, n, item);
  if (index < 0) return value(member);
  // Equal Even values of haul and way mean ascending order. With four circuits and the member at
  // index 1, that gives the values of 1, 2, 3; unequal values give 1, 0.
  return GroupText<T>(index, n, haul->Params().Even == EvenOf(way), lowest, item, value);
}

std::string JTCGroup(const TJTC& jtc, const std::function<std::string(const TJTC&)>& value) {
  // A circuit numbered 0 is given alone. The four JTC texts all pass through here, so they cover
  // the same circuits in the same order.
  return BlockGroupText(jtc, jtc.Params().JTCNumber == 0, &TBlock::JTCsCount, &TBlock::GetJTC, 0, value);
}

}  // namespace

std::string TEditorTexts::GetBlocksOrdins(const TBlock& block) {
  auto ordin = [](const TBlock& b) { return FloatToStrPoint(b.Params().SignalOrdinate, 3); };
  const TWay* way;
  const THaul* haul;
  if (block.Params().Signal == 0 || !WayAndHaul(&block, way, haul)) return ordin(block);
  int index = IndexIn(block, way->BlocksCount(), [&](int i) { return way->GetBlock(i); });
  if (index < 0) return ordin(block);
  // Up to the way's second-to-last section.
  std::string r;
  // The order is ascending whatever the Even values are. With five sections, a start at index 2
  // gives sections 2 and 3.
  for (int i = index; i < way->BlocksCount() - 1; ++i) {
    if (!r.empty()) r += ' ';
    r += ordin(*way->GetBlock(i));
  }
  // The way's last section never enters the loop, so it gets its own ordinate here.
  return r.empty() ? ordin(block) : r;
}

std::string TEditorTexts::GetTranslOrdins(const TTranslation& transl) {
  // Descending groups stop at index 1: the translation at index 0 is not one of them.
  return BlockGroupText(transl, transl.Params().TranslNumber == 1, &TBlock::TranslationsCount,
                        &TBlock::GetTranslation, 1,
                        [](const TTranslation& t) { return FloatToStrPoint(t.Params().TranslOrdinate, 3); });
}

std::string TEditorTexts::GetJTCOrdins(const TJTC& jtc) {
  return JTCGroup(jtc, [](const TJTC& j) { return FloatToStrPoint(j.Params().Ordinate, 3); });
}
std::string TEditorTexts::GetJTCNames(const TJTC& jtc) {
  return JTCGroup(jtc, [](const TJTC& j) { return j.Params().Name; });
}
std::string TEditorTexts::GetJTCModulations(const TJTC& jtc) {
  return JTCGroup(jtc, [](const TJTC& j) { return IntToStr(j.Params().Modulation); });
}
std::string TEditorTexts::GetJTCFrequencies(const TJTC& jtc) {
  return JTCGroup(jtc, [](const TJTC& j) { return IntToStr(j.Params().Frequency); });
}

// Rows are appended to dest, whose existing content stays. A pattern without a source row still
// yields its caption with an empty value, so the row count depends on the patterns alone.
void TEditorTexts::ConvertEditPrmsToNew(const TParamPatterns& patterns, const TStringList& source, TStringList& dest) {
  for (int i = 0; i < patterns.Count(); ++i) {
    const TParamPattern* p = patterns.GetPattern(i);
    if (p->NewType == roptHidden) continue;
    int row = source.IndexOfName(p->Caption);
    std::string value = row < 0 ? std::string() : source.ValueFromIndex(row);
    dest.Add(p->NewCaption() + "=" + TrimRight(value));
  }
}

}  // namespace orb
