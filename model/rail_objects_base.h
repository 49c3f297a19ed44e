// The root of the railway-object family.
//
// A tree of railway objects is held together by component ownership: the
// branch line (TBranchLine) owns every object of its tree (while a result file
// is read, the TBlockResults being read owns its children until they join the
// branch). Each object also points to its containing object (Parent) and sits
// in a named child list of it; child lists never own their objects.
//
// Every kind implements the virtual contract of TRailObject: its Params record
// (the image of its database row) <-> its ParamsList text (the same row as
// key=value items), its name and key, its links after a stream read, its
// distances along the route and its display list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/rail_objects_types.h"
#include "platform/component.h"
#include "platform/string_list.h"

namespace orb {

class TParamPatterns;

// A child list: entries pair a text (usually the child's name) with the child.
// The list never owns its objects.
using TRailObjList = TStringListOf<TRailObject>;

// Structure version of a newly created branch line; decides how parameter
// lists are read (lists are always written in the newest form).
constexpr std::int32_t kRailStructVersion = 11;

// Reads the values of one parameter list: items key=value with delimiter ';'
// and quote '"'. A lookup ignores letter case; a missing key reads as empty.
class TParamsReader {
 public:
  explicit TParamsReader(std::string_view ParamsList);

  bool Has(std::string_view Key) const { return IndexOfName(Key) >= 0; }
  // The value as it stands.
  std::string Str(std::string_view Key) const { return std::string(Value(Key)); }
  // A 32-bit integer, 0 when the text is not one.
  std::int32_t Int(std::string_view Key) const;
  // A 16-bit integer, 0 when the text is not an integer; an integer outside
  // -32768..32767 raises ERangeError.
  std::int16_t Int16(std::string_view Key) const;
  // A 64-bit integer, Default when the text is not one.
  std::int64_t Int64(std::string_view Key, std::int64_t Default) const;
  // A point-decimal number, Default when the text is not one.
  float Float(std::string_view Key, float Default) const;
  // A text cut to Capacity characters.
  std::string Text(std::string_view Key, std::size_t Capacity) const;
  // A text cut to Capacity characters and right-trimmed.
  std::string TrimmedText(std::string_view Key, std::size_t Capacity) const;

 private:
  // One item: its text in text_, and the length of its name (the text before
  // the first '='; kNoName when there is no '='). An ASCII name is found
  // through slots_ by the hash of its capitals, any other by comparison.
  struct Item {
    std::size_t begin = 0;
    std::size_t size = 0;
    std::size_t nameLength = 0;
    std::uint32_t hash = 0;
    bool ascii = false;
  };
  static constexpr std::size_t kNoName = static_cast<std::size_t>(-1);

  // The item from begin to end of text_.
  void AddItem(std::size_t begin, std::size_t end);
  std::string_view ItemName(const Item& item) const { return std::string_view(text_).substr(item.begin, item.nameLength); }
  // The first item whose name is Key, letter case ignored as a string list
  // ignores it; -1 when there is none.
  int IndexOfName(std::string_view Key) const;
  // The value of that item; empty when there is none.
  std::string_view Value(std::string_view Key) const;

  std::string text_;             // the items' texts one after another, unquoted
  std::vector<Item> items_;
  std::vector<int> slots_;       // item indexes by hash, -1 free; a power of two long
  std::vector<int> otherNames_;  // the items with a name that is not ASCII
};

// Builds one parameter list in the kind's fixed key order. An item is quoted
// (inner quotes doubled) only when it holds a character with a code of 32 or
// below, a ';' or a '"'.
class TParamsWriter {
 public:
  TParamsWriter();
  TParamsWriter& AddStr(std::string_view Key, std::string_view Value);
  TParamsWriter& AddInt(std::string_view Key, long long Value);
  // Point-decimal fixed text: 3 decimals for ordinates, 7 for coordinates.
  TParamsWriter& AddFloat(std::string_view Key, double Value, int Digits);
  // A text cut to Capacity characters, right-trimmed unless Trim is false.
  TParamsWriter& AddText(std::string_view Key, std::string_view Value, std::size_t Capacity, bool Trim = true);
  std::string Text() const { return list_.DelimitedText(); }

 private:
  TStringList list_;
};

// The Params record of a kind, the image of its database row, which a kind
// holds beside its railway-object base and which the Add operations copy in.
// Every way to change the record from outside (the writable Params, SetParams)
// tells the kind first (RecordChanging), so the branch line learns that its
// distances may have moved; reading goes through the const Params.
template <class P>
class TParamsRecord {
 public:
  using ParamsType = P;
  P& Params() {
    RecordChanging();
    return fParams;
  }
  const P& Params() const { return fParams; }
  void SetParams(const P& v) {
    RecordChanging();
    fParams = v;
  }

 protected:
  TParamsRecord() = default;
  TParamsRecord(const TParamsRecord&) = default;
  TParamsRecord& operator=(const TParamsRecord&) = default;
  ~TParamsRecord() = default;
  virtual void RecordChanging() {}
  P fParams;
};

// The description of a kind's parameter list, field by field
// (rail_objects_fields.h).
template <class P>
struct TParamField;
template <class P>
using TParamTable = std::vector<TParamField<P>>;

// A text of a fixed-capacity record field: at most Capacity characters.
std::string FixedText(std::string_view Value, std::size_t Capacity);

class TRailObject;
// The last of the first Before components of Owner that is a railway object
// of kind aKind (nullptr if there is none), looked for from Before back.
const TRailObject* LastComponentOfKind(const TComponent& Owner, TRailObjConst aKind, int Before);

// The half of a kind's contract that each kind with a record of its own
// writes itself: the name and key taken from the record, and the display list.
#define ORB_RAIL_OBJECT_RECORD_OVERRIDES \
  void SetObjNameAndKey() override;      \
  std::string ParamStrings() const override

// A named child list of a kind over its member Field: NameList() and
// NameCount(); the _VIEW form gives the list read-only.
#define ORB_RAIL_CHILD_LIST_VIEW(Name, Field)              \
  const TRailObjList& Name##List() const { return Field; } \
  int Name##Count() const { return Field.Count(); }
// The writable list counts as a change of the branch line (RailChanged).
#define ORB_RAIL_CHILD_LIST(Name, Field) \
  TRailObjList& Name##List() {           \
    RailChanged();                       \
    return Field;                        \
  }                                      \
  ORB_RAIL_CHILD_LIST_VIEW(Name, Field)

// The field tables of the kinds' records, each defined beside its kind.
const TParamTable<TBranchParams>& BranchFields();
const TParamTable<TRouteParams>& RouteFields();
const TParamTable<TSessionParams>& SessionFields();
const TParamTable<TStationParams>& StationFields();
const TParamTable<TBranchNodeParams>& BranchNodeFields();
const TParamTable<TNodesDirectionParams>& DirectionFields();
const TParamTable<TKilometerParams>& KilometerFields();
const TParamTable<THaulParams>& HaulFields();
const TParamTable<THaulWayParams>& HaulWayFields();
const TParamTable<TBlockParams>& BlockFields();
const TParamTable<TTranslationParams>& TranslationFields();
const TParamTable<TTCParams>& TCFields();
const TParamTable<TJTCParams>& JTCFields();
const TParamTable<TSautParams>& SautFields();
const TParamTable<TOtherObjectParams>& OtherObjectFields();
const TParamTable<TBlockResultsParams>& BlockResultsFields();

// A kind over Base that keeps its parameters in a record of type P, read from
// and written to its parameter list through the field table Fields returns.
// The conversions are defined in rail_objects_fields.h; each kind's source
// instantiates them beside its table.
template <class Base, class P, const TParamTable<P>& (*Fields)()>
class TTabledRecord : public Base, public TParamsRecord<P> {
 public:
  void ParamsListToParams() override;
  void ParamsToParamsList() override;

 protected:
  using Base::Base;
  void RecordChanging() override { this->RailChanged(); }
};

class TRailObjectEnumerator {
 public:
  explicit TRailObjectEnumerator(const TRailObject* aObject) : fObject(aObject) {}
  bool MoveNext();
  TRailObject* Current() const;

 private:
  int fIndex = -1;
  const TRailObject* fObject;
};

// Progress of a stream load: objects loaded so far and the branch's component count.
using TRailObjectLoading = std::function<void(int LoadedCount, int FullCount)>;

class TRailObject : public TComponent {
 public:
  // The kind's constructor passes its ObjType. Kinds other than rocNil and
  // rocBranch get their automatic name (Station1, Haul2 ...).
  TRailObject(TComponent* AOwner, TRailObjConst aObjType);
  ~TRailObject() override;

  std::string ClassName() const override { return "TRailObject"; }

  // --- fields ---
  TRailObjConst ObjType() const { return fObjType; }
  const std::string& ObjName() const { return fObjName; }
  void SetObjName(const std::string& v) { fObjName = v; }
  std::int32_t ObjKey() const { return fObjKey; }
  void SetObjKey(std::int32_t v) { fObjKey = v; }
  TComponent* Parent() const { return fParent; }
  void SetParent(TComponent* v);
  // Parent when it is a railway object (kept when the parent is set).
  TRailObject* RailParent() const { return fRailParent; }
  const std::vector<TRailObjList*>& RailObjLists() const { return fRailObjLists; }
  TRailObjList& BlockResultsList() {
    RailChanged();
    return fBlockResults;
  }
  const TRailObjList& BlockResultsList() const { return fBlockResults; }
  // 0 on a branch line of type brtpBranch (which keeps no results), else the
  // count of BlockResultsList.
  int BlockResultsCount() const;
  std::int32_t Number() const { return fNumber; }
  void SetNumber(std::int32_t v);
  TRailObject* PrevObjInRoute() const { return fPrevObjInRoute; }
  void SetPrevObjInRoute(TRailObject* v) { fPrevObjInRoute = v; }
  TRailObject* NextObjInRoute() const { return fNextObjInRoute; }
  void SetNextObjInRoute(TRailObject* v) { fNextObjInRoute = v; }
  const std::string& ParamsList() const { return fParamsList; }
  void SetParamsList(const std::string& v);
  // The branch line of the tree: the object itself for a branch line, else
  // its owner when that is a branch line (nullptr otherwise).
  TBranchLine* RailOwner() const;
  // Structure version of the tree (kRailStructVersion without a branch line).
  std::int32_t RailStructVersion() const;
  // Tells the branch line of the tree that this object changed (its record,
  // lists, place or number), so that no search answers from distances worked
  // out before (TBranchLine::ChangeCount). Every writing accessor calls it.
  void RailChanged();

  // --- the kind's contract ---
  // Parses ParamsList into the Params record.
  virtual void ParamsListToParams() = 0;
  // Rebuilds ParamsList from the Params record.
  virtual void ParamsToParamsList() = 0;
  // While ObjName is empty and ObjKey <= 0: both from the Params record.
  virtual void SetObjNameAndKey() = 0;
  // After a stream read: the base calls SetObjNameAndKey; kinds then register
  // the object in its container's lists and the branch's lists and counters.
  virtual void RestoreLinks();
  // Writes the object and its subtree as a component text file.
  virtual void SaveToFile(const std::string& FileName);
  // Begin and end of the object along the route, kilometres.
  virtual double GetBeginDistance() const = 0;
  virtual double GetEndDistance() const = 0;
  // The display list: "Caption=Value" items in double quotes joined by ",".
  virtual std::string ParamStrings() const = 0;
  // The kind's part of the branch's current-object logic
  // (TBranchLine::RefreshCurrents): makes this object and its containers the
  // branch's current objects. Kinds without current objects do nothing.
  virtual void BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick);
  // Attaches an object read from a result file to this block result (block
  // results only; other kinds ignore it).
  virtual void FillResults(TRailObject* aRailObject);

  // --- geometry (kilometres) ---
  double BeginDistance() const { return GetBeginDistance(); }
  double EndDistance() const { return GetEndDistance(); }
  double MiddleDistance() const { return (GetBeginDistance() + GetEndDistance()) / 2; }
  double BeginOrdinate() const;
  double EndOrdinate() const;
  double MiddleOrdinate() const;
  double ObjectLength() const;
  long long ObjectLengthInMeters() const;
  // Distances of the begin and the end of branch item i (route trace).
  double ItemBeginDistance(int i) const;
  double ItemEndDistance(int i) const;

  // --- names and parents ---
  // Names of the ancestors below the branch line, outermost first, each
  // followed by " \", right-trimmed.
  std::string RailParentsNames() const;
  std::string FullName() const;
  // RailParent applied Level (1..5) times; nullptr once the chain ends.
  TRailObject* GetRailParentByLevel(int Level) const;

  // --- children ---
  int RailObjectsCount() const;
  // The child at a global index over the lists of RailObjLists in order.
  TRailObject* GetRailObject(int Index) const;
  TRailObjectEnumerator GetEnumerator() const { return TRailObjectEnumerator(this); }

  class ChildIterator {
   public:
    ChildIterator(const TRailObject* o, int i) : o_(o), i_(i) {}
    TRailObject* operator*() const { return o_->GetRailObject(i_); }
    ChildIterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const ChildIterator& other) const { return i_ != other.i_; }

   private:
    const TRailObject* o_;
    int i_;
  };
  ChildIterator begin() const { return ChildIterator(this, 0); }
  ChildIterator end() const { return ChildIterator(this, RailObjectsCount()); }

  // --- results ---
  // Attaches a block result (ObjType rocBlockResults) to this object.
  void AddBlockResults(TRailObject* aBlockResults);

  // --- parameter access ---
  std::string GetOwnParamValue(std::string_view Key) const;
  static std::string GetParamValue(std::string_view List, std::string_view Key);

  // --- naming ---
  // The word of an object kind used for automatic names ("Station", "Haul" ...).
  static const char* KindWord(TRailObjConst aObjType);

  // --- component hooks ---
  // Kinds rocNil and rocBranch take NewName; every other kind takes its
  // automatic name instead.
  void SetName(const std::string& NewName) override;
  void DefineProperties(TFiler& Filer) override;
  void Loaded() override;
  bool HasParent() const override { return fParent != nullptr; }
  TComponent* GetParentComponent() const override { return fParent; }
  void SetParentComponent(TComponent* Value) override;

 protected:
  // An owner refuses no name (ValidateRenameClashFree).
  void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) override {
    ValidateRenameClashFree(AComponent, CurName, NewName);
  }

  // Appends a child list to RailObjLists (in the kind's constructor).
  void RegisterList(TRailObjList* aList) { fRailObjLists.push_back(aList); }

  // Display list helpers: append "Caption=Value" (in double quotes, with ","
  // before it unless Text is empty).
  static void AddParamString(std::string& Text, const std::string& Caption, const std::string& Value);
  // The coordinate in the current notation.
  static void AddLatitudeString(std::string& Text, const std::string& Caption, double Value);
  static void AddLongitudeString(std::string& Text, const std::string& Caption, double Value);
  // The ordinate in the current notation; see the body for the kilometre length.
  void AddOrdinateString(std::string& Text, const std::string& Caption, double Ordinate) const;
  // Caption of the pattern Key of a set ("" when the set has no such pattern).
  static std::string PatternCaption(const TParamPatterns* Set, std::string_view Key);
  // The first item of every display list: the "ObjType" caption with Value.
  static void AddKindCaption(std::string& Text, const std::string& Value);
  // The head of a display list: the kind caption Kind, then Name under the
  // "Name" caption of Set.
  static std::string DisplayHead(const std::string& Kind, const TParamPatterns* Set, const std::string& Name);

  // Reads the "Params" property of a stream / writes it.
  void ReadParams(TReader& Reader);
  void WriteParams(TWriter& Writer);

 private:
  std::string AutomaticName() const;

  TRailObjConst fObjType;
  std::string fObjName;
  std::int32_t fObjKey = 0;
  TComponent* fParent = nullptr;
  TRailObject* fRailParent = nullptr;
  std::vector<TRailObjList*> fRailObjLists;
  std::int32_t fNumber = 0;
  TRailObject* fPrevObjInRoute = nullptr;
  TRailObject* fNextObjInRoute = nullptr;
  std::string fParamsList;
  TRailObjList fBlockResults;
};

// The other objects (bridges, crossings ...) a way or a block section holds.
class TOtherObjectsHolder {
 public:
  TRailObjList& OtherObjectsList() {
    fHolder.RailChanged();
    return fOtherObjects;
  }
  ORB_RAIL_CHILD_LIST_VIEW(OtherObjects, fOtherObjects)
  TOtherObject* GetOtherObject(int Index) const;
  TOtherObject* AddOtherObj(const TOtherObjectParams& aOtherObjParams);
  TOtherObject* AddOtherObj(const std::string& aParamsList);

 protected:
  explicit TOtherObjectsHolder(TRailObject& Holder) : fHolder(Holder) {}
  TRailObjList fOtherObjects;

 private:
  TRailObject& fHolder;
};

}  // namespace orb
