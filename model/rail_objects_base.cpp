/*
 * Reads and writes semicolon-delimited key=value lists and gives a tree of railway objects its
 * shared behaviour: ownership, parents, automatic names, change notice, stream loading and display
 * text. The parameter reader splits a list once and then answers lookups from a small hash table,
 * while the writer builds the same notation. An object finds its branch line through its component
 * owner and reports changes to it, so ordinates, block results and load progress depend on that
 * owner. On a stream load the text comes first, then the record parsed from it, then the links;
 * the object that completes the count triggers the work on the whole tree.
 */
#include "model/rail_objects_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/geo_operations.h"
#include "model/prm_patterns.h"
#include "model/rail_objects_branch.h"
#include "model/rail_objects_node.h"
#include "model/rail_objects_trace.h"
#include "platform/component_stream.h"
#include "platform/cp1251.h"
#include "platform/file_operations.h"
#include "platform/format.h"
#include "platform/ini_file.h"

namespace orb {
namespace {

constexpr char kParamsDelimiter = ';';
constexpr char kParamsQuote = '"';
constexpr int kMaxParentLevel = 5;
// Deepest ancestor chain followed; a longer one is a broken tree.
constexpr int kMaxChainLength = 64;

}  // namespace

// --- parameter lists ---

namespace {

// An empty text counts as ASCII, so an empty name or key takes the hash path. The cast is needed
// because plain char may be signed, and then no byte would compare as 0x80 or more.
bool IsAsciiText(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A hash that ASCII letter case does not change: bit 5 of every byte is
// left out, the first and the last eight bytes and the length taken in.
std::uint32_t AsciiFoldedHash(std::string_view s) {
  // Clearing bit 5 maps 'a' (0x61) and 'A' (0x41) both to 0x41. It also merges pairs such as '['
  // and '{', which does no harm because a lookup compares the names after the hashes.
  constexpr std::uint64_t kCase = 0xDFDFDFDFDFDFDFDFull;
  std::uint64_t a = 0, b = 0;
  // From 8 to 15 bytes the two windows overlap; beyond 16 the middle bytes are not read. Long
  // names that differ only in the middle therefore share a hash and are told apart by the name
  // comparison.
  if (s.size() >= 8) {
    std::memcpy(&a, s.data(), 8);
    std::memcpy(&b, s.data() + s.size() - 8, 8);
  } else if (!s.empty()) {
    std::memcpy(&a, s.data(), s.size());
  }
  std::uint64_t h = (a & kCase) * 0x9E3779B97F4A7C15ull;
  h ^= (b & kCase) + s.size();
  h *= 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  h *= 0x165667B19E3779F9ull;
  // The upper half is taken because the low bits of a product depend only on the low bits of its
  // factors, so the upper bits are better mixed.
  return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

// The items as a string list splits the list (delimiter ';', quote '"').
TParamsReader::TParamsReader(std::string_view ParamsList) {
  std::vector<std::size_t> ends;
  text_.reserve(ParamsList.size());
  // Fills text_ with the items one after another and ends with the offset where each stops, so an
  // item begins where the one before it ended.
  SplitDelimitedText(ParamsList, kParamsDelimiter, kParamsQuote, false, text_, ends);
  items_.reserve(ends.size());
  std::size_t begin = 0;
  for (std::size_t end : ends) {
    AddItem(begin, end);
    begin = end;
  }
  // Open addressing, at most half full; an ASCII name enters only when no
  // item before it bears it.
  std::size_t size = 8;
  while (size < 2 * items_.size()) size *= 2;
  // Four items get 8 slots and five get 16. At least half the slots stay free, which is what ends
  // the probe loops here and in IndexOfName; a fuller table could make them run forever.
  slots_.assign(size, -1);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    // An item without '=' keeps its place in items_ but enters neither index, so no key finds it.
    if (item.nameLength == kNoName) continue;
    if (!item.ascii) {
      otherNames_.push_back(static_cast<int>(i));
      continue;
    }
    std::size_t s = item.hash & (size - 1);
    // Linear probing: a taken slot sends the search to the next, wrapping round by the mask. On a
    // repeated name the loop stops without storing, so the earlier item answers lookups.
    for (;; s = (s + 1) & (size - 1)) {
      if (slots_[s] < 0) {
        slots_[s] = static_cast<int>(i);
        break;
      }
      const Item& other = items_[static_cast<std::size_t>(slots_[s])];
      if (other.hash == item.hash && other.nameLength == item.nameLength &&
          AsciiSameText(ItemName(other), ItemName(item)))
        break;
    }
  }
}

// Records offsets into text_ rather than copies. For "Name=Yard" the size is 9 and nameLength 4;
// for "a=b=c" the name is "a" and the value "b=c", as the first '=' divides them.
void TParamsReader::AddItem(std::size_t begin, std::size_t end) {
  Item item;
  item.begin = begin;
  item.size = end - begin;
  const std::string_view s = std::string_view(text_).substr(begin, item.size);
  const std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) {
    item.nameLength = kNoName;
  } else {
    item.nameLength = eq;
    item.ascii = IsAsciiText(s.substr(0, eq));
    if (item.ascii) item.hash = AsciiFoldedHash(s.substr(0, eq));
  }
  items_.push_back(item);
}

// Looks for the best ASCII-named match first, by hash for an ASCII key and by a scan for any
// other, then lets a non-ASCII name win if it stands earlier in the list.
int TParamsReader::IndexOfName(std::string_view Key) const {
  int found = -1;
  // Between ASCII texts the list's comparison is ASCII case folding.
  if (IsAsciiText(Key)) {
    const std::uint32_t hash = AsciiFoldedHash(Key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask; slots_[s] >= 0; s = (s + 1) & mask) {
      const Item& item = items_[static_cast<std::size_t>(slots_[s])];
      if (item.hash == hash && item.nameLength == Key.size() && AsciiSameText(ItemName(item), Key)) {
        found = slots_[s];
        break;
      }
    }
  } else {
    // The table is built for ASCII folding, so it cannot answer for a key with other characters.
    // The ASCII names are compared one by one, and the first match is the lowest index.
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const Item& item = items_[i];
      if (item.ascii && TStringList::Compare(ItemName(item), Key) == 0) {
        found = static_cast<int>(i);
        break;
      }
    }
  }
  // otherNames_ rises by index, so the loop can stop once it passes the match already found. With
  // a match at 5 and other names at 2 and 7, item 2 is still compared and 7 ends the search.
  for (int i : otherNames_) {
    if (found >= 0 && i > found) break;
    if (TStringList::Compare(ItemName(items_[static_cast<std::size_t>(i)]), Key) == 0) return i;
  }
  return found;
}

// The result is a view into text_ and holds only while the reader lives. A missing key and a key
// with an empty value both give an empty view; Has tells them apart.
std::string_view TParamsReader::Value(std::string_view Key) const {
  int i = IndexOfName(Key);
  if (i < 0) return {};
  const Item& item = items_[static_cast<std::size_t>(i)];
  return std::string_view(text_).substr(item.begin + item.nameLength + 1, item.size - item.nameLength - 1);
}

std::int32_t TParamsReader::Int(std::string_view Key) const { return StrToIntDef(Value(Key), 0); }

std::int16_t TParamsReader::Int16(std::string_view Key) const {
  int v = StrToIntDef(Value(Key), 0);
  if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
    throw ERangeError("Range check error");
  return static_cast<std::int16_t>(v);
}

std::int64_t TParamsReader::Int64(std::string_view Key, std::int64_t Default) const {
  return StrToInt64Def(Value(Key), Default);
}

float TParamsReader::Float(std::string_view Key, float Default) const {
  return static_cast<float>(StrToFloatDefPoint(Value(Key), Default));
}

std::string TParamsReader::Text(std::string_view Key, std::size_t Capacity) const {
  return FixedText(Value(Key), Capacity);
}

// The cut comes before the trim: "AB  CD" with a capacity of 4 becomes "AB  " and then "AB".
std::string TParamsReader::TrimmedText(std::string_view Key, std::size_t Capacity) const {
  return TrimRight(Text(Key, Capacity));
}

TParamsWriter::TParamsWriter() {
  list_.Delimiter = kParamsDelimiter;
  list_.QuoteChar = kParamsQuote;
}

// The key is taken as it stands and must hold no '=', since the reader divides an item at the
// first one. A value may hold '='; delimiters and quotes are left to the string list.
TParamsWriter& TParamsWriter::AddStr(std::string_view Key, std::string_view Value) {
  std::string item(Key);
  item += '=';
  item += Value;
  list_.Add(std::move(item));
  return *this;
}

TParamsWriter& TParamsWriter::AddInt(std::string_view Key, long long Value) { return AddStr(Key, IntToStr(Value)); }

TParamsWriter& TParamsWriter::AddFloat(std::string_view Key, double Value, int Digits) {
  return AddStr(Key, FloatToStrPoint(Value, Digits));
}

TParamsWriter& TParamsWriter::AddText(std::string_view Key, std::string_view Value, std::size_t Capacity, bool Trim) {
  std::string v = FixedText(Value, Capacity);
  return AddStr(Key, Trim ? TrimRight(v) : v);
}

std::string FixedText(std::string_view Value, std::size_t Capacity) { return Utf8Left(Value, Capacity); }

// --- enumerator ---

bool TRailObjectEnumerator::MoveNext() {
  // fIndex starts at -1, so the first call moves to child 0, and with no children -1 >= -1 ends at
  // once. The count is taken anew at each step, so a list that changes during the walk shifts what
  // is visited.
  if (fIndex >= fObject->RailObjectsCount() - 1) return false;
  ++fIndex;
  return true;
}

TRailObject* TRailObjectEnumerator::Current() const { return fObject->GetRailObject(fIndex); }

// --- TRailObject ---

TRailObject::TRailObject(TComponent* AOwner, TRailObjConst aObjType) : TComponent(AOwner), fObjType(aObjType) {
  // The base constructor has already given the object its owner, which AutomaticName needs to find
  // earlier objects of the kind. The name is set through TComponent directly, as SetName would
  // work it out again.
  if (fObjType != rocNil && fObjType != rocBranch) TComponent::SetName(AutomaticName());
  RailChanged();
}

TRailObject::~TRailObject() {
  // The owned objects go while this object is still whole.
  DestroyComponents();
  RailChanged();
}

// Sets the parent and its railway-object view together, so that walks up the tree need no cast.
// With nullptr both are cleared; a parent that is no railway object leaves RailParent null.
void TRailObject::SetParent(TComponent* v) {
  fParent = v;
  fRailParent = dynamic_cast<TRailObject*>(v);
  RailChanged();
}

void TRailObject::SetNumber(std::int32_t v) {
  fNumber = v;
  RailChanged();
}

void TRailObject::SetParamsList(const std::string& v) {
  fParamsList = v;
  RailChanged();
}

void TRailObject::RailChanged() {
  if (TBranchLine* b = RailOwner()) b->NoteChange();
}

// While the constructor or destructor of this base class runs, a branch line is not yet, or no
// longer, a TBranchLine. The cast then gives nullptr, so RailChanged does nothing for the branch
// line itself at those times.
TBranchLine* TRailObject::RailOwner() const {
  if (fObjType == rocBranch) return dynamic_cast<TBranchLine*>(const_cast<TRailObject*>(this));
  return dynamic_cast<TBranchLine*>(Owner());
}

std::int32_t TRailObject::RailStructVersion() const {
  TBranchLine* b = RailOwner();
  return b ? b->RailStructVersion() : kRailStructVersion;
}

int TRailObject::BlockResultsCount() const {
  TBranchLine* b = RailOwner();
  return !b || b->BranchType() == brtpBranch ? 0 : fBlockResults.Count();
}

void TRailObject::RestoreLinks() { SetObjNameAndKey(); }

void TRailObject::SaveToFile(const std::string& FileName) {
  std::string text;
  try {
    std::vector<std::uint8_t> binary = WriteComponentToBinary(this);
    text = ObjectBinaryToText(binary);
  } catch (const std::exception&) {
    throw ERailObjError(Format(PointFormatSettings(), "ошибка при сохранении файла %S", {FileName}));
  }
  // The text is complete before the file is touched, so a failed conversion leaves an existing
  // file alone. Errors of the write itself pass to the caller unchanged, being outside the try
  // block.
  WriteFileAtomically(MakeValidFileName(FileName), text);
}

void TRailObject::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  (void)Branch;
  (void)PrevWayNumber;
  (void)InWayListClick;
}

void TRailObject::FillResults(TRailObject* aRailObject) { (void)aRailObject; }

// --- geometry ---

double TRailObject::BeginOrdinate() const {
  TBranchLine* b = RailOwner();
  // Distances become ordinates through the branch line, so an object outside one gives 0.
  // EndOrdinate and MiddleOrdinate follow the same rule.
  return b ? b->DistanceToOrdin(BeginDistance()) : 0;
}

double TRailObject::EndOrdinate() const {
  TBranchLine* b = RailOwner();
  return b ? b->DistanceToOrdin(EndDistance()) : 0;
}

double TRailObject::MiddleOrdinate() const {
  TBranchLine* b = RailOwner();
  return b ? b->DistanceToOrdin(MiddleDistance()) : 0;
}

// The end may lie before the begin: from 12.5 to 12.3 the length is still 0.2 km.
double TRailObject::ObjectLength() const { return std::fabs(EndDistance() - BeginDistance()); }

// A half goes to the even metre: exactly 12.5 m gives 12 and 13.5 m gives 14.
long long TRailObject::ObjectLengthInMeters() const { return RoundHalfEven(ObjectLength() * 1000); }

// --- names and parents ---

std::string TRailObject::RailParentsNames() const {
  std::string text;
  int guard = 0;
  for (TRailObject* p = RailParent(); p && p->ObjType() != rocBranch && guard < kMaxChainLength;
       p = p->RailParent(), ++guard)
    text = TrimRight(p->ObjName()) + " \\ " + text;
  return TrimRight(text);
}

std::string TRailObject::FullName() const { return RailParentsNames() + fObjName; }

TRailObject* TRailObject::GetRailParentByLevel(int Level) const {
  if (Level < 1 || Level > kMaxParentLevel)
    throw ERailObjError(Format(PointFormatSettings(), "Некорректный уровень родительского объекта - %D!", {Level}));
  TRailObject* p = RailParent();
  // Level 1 makes no step and gives the direct parent. Unlike RailParentsNames, this walk does not
  // stop at the branch line and can return it.
  for (int i = 1; i < Level && p; ++i) p = p->RailParent();
  return p;
}

// --- children ---

int TRailObject::RailObjectsCount() const {
  int n = 0;
  for (const TRailObjList* l : fRailObjLists) n += l->Count();
  return n;
}

TRailObject* TRailObject::GetRailObject(int Index) const {
  int count = RailObjectsCount();
  if (!IsValidIndex(count, Index))
    throw ERailObjError(Format(PointFormatSettings(), "Неверный индекс объекта %D (%D - %D)!", {Index, 0, count}));
  // Index is made relative to each list in turn. With lists of 3 and 4 children, index 5 passes
  // the first as 5 - 3 = 2 and gives the third child of the second.
  for (const TRailObjList* l : fRailObjLists) {
    if (Index < l->Count()) return l->Objects(Index);
    Index -= l->Count();
  }
  return nullptr;
}

// --- results ---

void TRailObject::AddBlockResults(TRailObject* aBlockResults) {
  if (!aBlockResults || aBlockResults->ObjType() != rocBlockResults)
    throw ERailObjError("Объект не является результатом измерений");
  TBranchLine* branch = RailOwner();
  if (!branch) throw ERailObjError("Объект \"" + Name() + "\" не принадлежит ветке");
  // Overlapping results go before the new one enters a list, and before its number is taken from
  // the list's count below.
  branch->DeleteOverlapResults(aBlockResults->BeginDistance());
  aBlockResults->SetParent(this);
  std::string caption = ORBPrmPatterns().GetResultObjCaption(rocBlockResults);
  fBlockResults.AddObject(caption, aBlockResults);
  RailChanged();
  // When the result is attached to the branch line itself, fBlockResults is already the branch's
  // list, and a second add would enter it twice.
  if (branch != this) branch->BlockResultsList().AddObject(caption, aBlockResults);
  branch->SetCurrentResultsObject(aBlockResults);
  // The number is the result's index in the branch's list, so it must be taken after the add.
  aBlockResults->SetNumber(branch->BlockResultsList().Count() - 1);
  ++branch->fContinuesResultsCount;
  aBlockResults->SetObjNameAndKey();
}

// --- parameter access ---

std::string TRailObject::GetOwnParamValue(std::string_view Key) const { return GetParamValue(fParamsList, Key); }

std::string TRailObject::GetParamValue(std::string_view List, std::string_view Key) {
  // The reader is a temporary, so the value has to be copied out by Str before it goes. The whole
  // list is split on each call; for several keys, build one TParamsReader.
  return TParamsReader(List).Str(Key);
}

// --- naming ---

const char* TRailObject::KindWord(TRailObjConst aObjType) {
  // Indexed by the value of the object kind, so the words must stay in the order of the kinds. A
  // word left out at the end would be a null pointer, which AutomaticName cannot turn into a
  // string.
  static const char* const kWords[kRailObjConstCount] = {
      "",           "Branch",      "Station",     "BranchNode",   "Haul",         "HaulWay",
      "Block",      "TC",          "JTC",         "Translation",  "Saut",         "OtherObject",
      "NodesDirection", "Kilometer", "BlockResults", "ALSNResults", "ALSENResults", "JTCResults",
      "SAUTResults", "Joint",      "KPTChange",   "OrdinJump",    "ALSNFall"};
  return aObjType < kRailObjConstCount ? kWords[aObjType] : "";
}

const TRailObject* LastComponentOfKind(const TComponent& Owner, TRailObjConst aKind, int Before) {
  // Before is limited to the component count, and a value of 0 or less searches nothing.
  for (int i = std::min(Before, Owner.ComponentCount()) - 1; i >= 0; --i) {
    auto* o = dynamic_cast<const TRailObject*>(Owner.Components(i));
    if (o && o->ObjType() == aKind) return o;
  }
  return nullptr;
}

// n + 1 after the trailing number n of the last component of the same kind
// created before this one (a new object is the owner's last component, so
// the search starts at the second-last).
std::string TRailObject::AutomaticName() const {
  int n = 0;
  if (TComponent* owner = Owner()) {
    const int own = ComponentIndex();
    // An object that is not among its owner's components has no index; the search then covers the
    // owner's whole list.
    const int before = own >= 0 ? own : owner->ComponentCount();
    const auto* line = dynamic_cast<const TBranchLine*>(owner);
    const TRailObject* last =
        line ? line->LastOfKindBefore(fObjType, before) : LastComponentOfKind(*owner, fObjType, before);
    // Gaps are not filled: after Station1 and Station3 a new station becomes Station4. Without an
    // owner or an earlier object of the kind, n stays 0 and the number is 1.
    if (last) n = SplitNameNumber(last->Name());
  }
  // The sum is made in long long so that the largest int as a trailing number does not overflow.
  return std::string(KindWord(fObjType)) + IntToStr(static_cast<long long>(n) + 1);
}

void TRailObject::SetName(const std::string& NewName) {
  if (NewName == Name()) return;
  if (fObjType == rocNil || fObjType == rocBranch)
    TComponent::SetName(NewName);
  else
    TComponent::SetName(AutomaticName());
}

// --- component hooks ---

void TRailObject::ReadParams(TReader& Reader) {
  Reader.ReadListBegin();
  fParamsList = Reader.ReadString();
  Reader.ReadListEnd();
}

void TRailObject::WriteParams(TWriter& Writer) {
  Writer.WriteListBegin();
  // The text is written as it stands, without trailing blanks. Nothing here rebuilds it from the
  // record, so a changed record needs ParamsToParamsList beforehand.
  Writer.WriteString(TrimRight(fParamsList));
  Writer.WriteListEnd();
}

void TRailObject::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  Filer.DefineProperty(
      "Params", [this](TReader& r) { ReadParams(r); }, [this](TWriter& w) { WriteParams(w); }, true);
}

void TRailObject::SetParentComponent(TComponent* Value) {
  TComponent::SetParentComponent(Value);
  auto* railParent = dynamic_cast<TRailObject*>(Value);
  // Unlike SetParent, a null or non-railway value leaves both parent fields as they were, and
  // setting the same parent again counts as no change.
  if (railParent && Value != fParent) {
    fParent = Value;
    fRailParent = railParent;
    RailChanged();
  }
}

void TRailObject::Loaded() {
  TComponent::Loaded();
  // An object of a result file joins the branch line and, once its
  // parameters are read (its name and number come from them), its block result.
  TRailObject* results = nullptr;
  // While the block result still owns this object, RailOwner gives nullptr here. The owner must be
  // remembered before InsertComponent moves the object to the branch line, since FillResults needs
  // it later.
  auto* ownerObject = dynamic_cast<TRailObject*>(Owner());
  if (ownerObject && ownerObject != this && ownerObject->ObjType() == rocBlockResults) {
    if (TBranchLine* branch = ownerObject->RailOwner()) {
      branch->InsertComponent(this);
      results = ownerObject;
    }
  }
  // The order matters: the record is parsed from the text first, because RestoreLinks takes the
  // name and key from the record.
  ParamsListToParams();
  RailChanged();
  RestoreLinks();
  if (results) results->FillResults(this);
  TBranchLine* branch = RailOwner();
  if (!branch) return;
  if (fObjType != rocBranch) {
    ++branch->fLoadedCount;
    // Each object other than the branch line adds one to the count. With 120 components the 120th
    // call meets the condition, so the trace, the result numbers and the station traction are
    // worked out once the whole tree is present.
    if (branch->ComponentCount() > 0 && branch->fLoadedCount == branch->ComponentCount()) {
      branch->CalculateRouteTrace(false);
      branch->NumberBlockResults();
      branch->DeriveStationTraction();
      branch->fLoadedFull = true;
      branch->fStreamLoading = false;
      branch->fChildIndex.clear();
      branch->fChildIndexed = 0;
    }
  }
  // Progress is also reported for the branch line itself, though it is not counted.
  if (branch->OnLoading) branch->OnLoading(branch->fLoadedCount, branch->ComponentCount());
}

// --- display lists ---

void TRailObject::AddParamString(std::string& Text, const std::string& Caption, const std::string& Value) {
  // A text holding "A=1" in quotes becomes "A=1","B=2" after B is added; the comma is left out for
  // the first item.
  if (!Text.empty()) Text += ',';
  Text += '"';
  Text += Caption;
  Text += '=';
  Text += Value;
  Text += '"';
}

void TRailObject::AddLatitudeString(std::string& Text, const std::string& Caption, double Value) {
  AddParamString(Text, Caption,
                 ORBPrmPatterns().GeoType() == geotpGradMinSec ? LatitudeToString(Value, '.')
                                                               : FloatToStrPoint(Value, 7));
}

void TRailObject::AddLongitudeString(std::string& Text, const std::string& Caption, double Value) {
  AddParamString(Text, Caption,
                 ORBPrmPatterns().GeoType() == geotpGradMinSec ? LongitudeToString(Value, '.')
                                                               : FloatToStrPoint(Value, 7));
}

// In kilometre notations the ordinate is shown with the real length of its
// route kilometre when the branch has a calculated trace of the newest
// structure: the station or haul that holds the object selects the route
// sector. Showing a parameter never changes the branch's current objects or
// its trace. A kilometre of unknown or impossible length counts as 1000 m.
void TRailObject::AddOrdinateString(std::string& Text, const std::string& Caption, double Ordinate) const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  if (patterns.OrdinType() == ordntpSCB) {
    AddParamString(Text, Caption, FloatToStrPoint(Ordinate, 3));
    return;
  }
  double length = 1000;
  TBranchLine* branch = RailOwner();
  if (branch && branch->RailStructVersion() >= kRailStructVersion && fObjType != rocBranchNode &&
      branch->TraceCalculated() && branch->Sectors().Count() > 0) {
    int item = -1;
    int guard = 0;
    // The walk starts at the object itself, so a station or haul supplies its own number. If no
    // such ancestor is found, item stays -1 and is passed on like that.
    for (const TRailObject* o = this; o && o->ObjType() != rocBranch && guard < kMaxChainLength;
         o = o->RailParent(), ++guard) {
      if (o->ObjType() == rocStation || o->ObjType() == rocHaul) {
        item = o->Number();
        break;
      }
    }
    int sector = branch->FindSector(item, false);
    // With no kilometre for the ordinate, or a length outside the limits, length keeps its 1000.
    if (TKilometer* km = branch->Sectors().KMByOrdin(sector, Ordinate)) {
      double l = km->Params().KMLength;
      if (l >= kMinKMLength && l <= kMaxKMLength) length = l;
    }
  }
  float ordinate = static_cast<float>(Ordinate);
  AddParamString(Text, Caption,
                 patterns.OrdinType() == ordntpKMPM ? OrdinateToKMPKMStr(length, ordinate)
                                                    : OrdinateToKMMStr(length, ordinate));
}

std::string TRailObject::PatternCaption(const TParamPatterns* Set, std::string_view Key) {
  // A missing set and a missing pattern both give an empty caption, so the display item is still
  // written, as "=Value".
  if (!Set) return {};
  const TParamPattern* p = Set->FindPatternOrNull(Key);
  return p ? p->Caption : std::string();
}

void TRailObject::AddKindCaption(std::string& Text, const std::string& Value) {
  AddParamString(Text, PatternCaption(ORBPrmPatterns().CommonPatterns(), "ObjType"), Value);
}

std::string TRailObject::DisplayHead(const std::string& Kind, const TParamPatterns* Set, const std::string& Name) {
  std::string text;
  AddKindCaption(text, Kind);
  AddParamString(text, PatternCaption(Set, "Name"), Name);
  return text;
}

}  // namespace orb
