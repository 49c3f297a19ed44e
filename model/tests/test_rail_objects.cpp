/*
 * Checks how railway objects get their names, find their parents and children, and turn their
 * parameters into text and back. Objects are created with a branch line as owner, and automatic
 * naming numbers them among that line's objects of the same kind. Station parameters travel from a
 * structure to a key=value list and back, with key names that depend on the line's structure
 * version. Display texts depend on the program-wide pattern catalogue and user format settings, so
 * tests that change these restore them. The kilometre tests cover picket arithmetic and the
 * kilometres held by a direction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/rail_objects.h"
#include "model/tests/test_kinds.h"
#include "platform/component_stream.h"
#include "testing/messages.h"
#include "testing/routes.h"

using namespace orb;
using orb::test::MessageOf;
using orb::test::PatternsGuard;
using orb::test::StationAt;
using orb::test::TTestKind;

namespace {

}  // namespace

TEST(RailObjectNames, TrailingNumbers) {
  // Just the last run of digits counts: "A1B2" splits into "A1B" and 2. Leading zeros are lost, so
  // "Haul007" gives 7 and cannot be rebuilt from its parts. A name made of digits alone, or with a
  // number too large for int, counts as having no number: the result is 0 and the prefix is the
  // whole name.
  struct Case {
    const char* name;
    int number;
    const char* prefix;
  } cases[] = {
      {"Station12", 12, "Station"}, {"Station", 0, "Station"}, {"12", 0, "12"},     {"A1B2", 2, "A1B"},
      {"", 0, ""},                  {"Haul007", 7, "Haul"},    {"X99999999999", 0, "X99999999999"},
  };
  for (const auto& c : cases) {
    std::string prefix;
    EXPECT_EQ(SplitNameNumber(c.name, &prefix), c.number) << c.name;
    EXPECT_EQ(prefix, c.prefix) << c.name;
  }
}

TEST(RailObjectNames, AutomaticNamesFollowTheLastOfTheKind) {
  TBranchLine branch(nullptr);
  branch.SetName("Branch7");
  EXPECT_EQ(branch.Name(), "Branch7");  // branch lines keep the name given
  TStation* s1 = branch.AddStation(StationAt("A", 1));
  // The name comes from the kind passed in, not from the class name, and stations and hauls are
  // numbered independently.
  auto* h1 = new TTestKind(&branch, rocHaul);
  TStation* s2 = branch.AddStation(StationAt("B", 2));
  auto* h2 = new TTestKind(&branch, rocHaul);
  EXPECT_EQ(s1->Name(), "Station1");
  EXPECT_EQ(h1->Name(), "Haul1");
  EXPECT_EQ(s2->Name(), "Station2");
  EXPECT_EQ(h2->Name(), "Haul2");

  // Any new name is replaced by the automatic one.
  s2->SetName("Whatever");
  EXPECT_EQ(s2->Name(), "Station2");

  // A last station named "Station" or "12" counts as number 0.
  TTestKind::ForceName(s1, "First");
  // ForceName goes around the automatic naming, which would otherwise replace the text, as it did
  // with "Whatever".
  TTestKind::ForceName(s2, "12");
  // The last station is now "12", which counts as 0, so the next number is 1. "Station1" is free
  // because its first bearer was renamed above.
  EXPECT_EQ(branch.AddStation(StationAt("C", 3))->Name(), "Station1");
}

// The line remembers the last object of each kind between namings: objects
// that leave it, join it from elsewhere or are renamed later must count.
TEST(RailObjectNames, AutomaticNamesAfterRemovalsNewcomersAndLateRenames) {
  TBranchLine branch(nullptr);
  std::vector<TRailObject*> stations;
  for (int i = 0; i < 5; ++i) {
    stations.push_back(new TTestKind(&branch, rocStation));
    // Hauls are mixed in so that the last object of the line is not the last station; naming has
    // to look at the kind.
    new TTestKind(&branch, rocHaul);
  }
  EXPECT_EQ(stations[4]->Name(), "Station5");
  delete stations[4];
  // With the fifth station gone the last one is Station4, so number 5 is given out again. A
  // remembered pointer to the deleted station would be dangling here.
  EXPECT_EQ((new TTestKind(&branch, rocStation))->Name(), "Station5");

  TBranchLine other(nullptr);
  auto* guest = new TTestKind(&other, rocStation);
  // Numbered far above the stations of the other line, so that the next name shows whether the
  // newcomer was noticed.
  guest->ForceName("Station40");
  branch.InsertComponent(guest);
  // The newcomer is a station, so hauls carry on from 5 to 6, while the next station follows 40
  // and becomes 41.
  EXPECT_EQ((new TTestKind(&branch, rocHaul))->Name(), "Haul6");
  EXPECT_EQ((new TTestKind(&branch, rocStation))->Name(), "Station41");

  // An object renamed after others were made is named after the last of its
  // kind before it, not after the newest.
  TTestKind::ForceName(stations[1], "Station20");
  // The object before this one among the stations now bears 20, so renaming gives 21, although
  // Station41 is the newest.
  stations[2]->SetName("Any");
  EXPECT_EQ(stations[2]->Name(), "Station21");
  // A new object still follows the last station, 41, and is not misled by the renaming in the
  // middle.
  EXPECT_EQ((new TTestKind(&branch, rocStation))->Name(), "Station42");

  // Every kind removed from the front: the next of the kind starts again at 1.
  while (branch.ComponentCount() > 0) delete branch.Components(0);
  // Removing from the front makes the remembered last object the final one of its kind to go;
  // after that nothing may be left of the old count.
  EXPECT_EQ((new TTestKind(&branch, rocHaul))->Name(), "Haul1");
}

TEST(RailObjectNames, ClashesAddThousands) {
  TBranchLine branch(nullptr);
  TStation* s1 = branch.AddStation(StationAt("A", 1));
  branch.AddStation(StationAt("B", 2));
  TStation* s3 = branch.AddStation(StationAt("C", 3));
  // The next automatic name would be Station3, which another station bears.
  TTestKind::ForceName(s1, "Station3");
  // The number is read from the last station whatever its prefix: "St2" gives 2, so the next
  // candidate is "Station3", with the prefix of the kind.
  TTestKind::ForceName(s3, "St2");
  TStation* s4 = branch.AddStation(StationAt("D", 4));
  // Station3 is taken by the first station, so 1000 is added to the number: 3 becomes 1003.
  EXPECT_EQ(s4->Name(), "Station1003");
  // When the name plus 1000 is taken too, the next thousand is used.
  TTestKind::ForceName(s3, "Station1003");
  // Brings the candidate back to Station3. That name and Station1003 are both in use, so a second
  // thousand is added, giving 2003.
  TTestKind::ForceName(s4, "St2");
  EXPECT_EQ(branch.AddStation(StationAt("E", 5))->Name(), "Station2003");

  // Kinds that take the names given resolve clashes the same way.
  auto* a = new TTestKind(&branch, rocNil);
  // Objects of kind rocNil keep the name they are given instead of receiving a numbered one, so
  // two of them can ask for the same name.
  auto* b = new TTestKind(&branch, rocNil);
  a->SetName("Foo7");
  b->SetName("Foo7");
  EXPECT_EQ(a->Name(), "Foo7");
  EXPECT_EQ(b->Name(), "Foo1007");
}

TEST(RailObjectParents, ChainNamesAndLevels) {
  TBranchLine branch(nullptr);
  // The branch line is passed twice, as owner and as parent. The owner decides the naming and
  // RailOwner; the parent starts the chain that the rest of this test follows.
  auto* a = new TTestKind(&branch, rocHaul, &branch);
  auto* b = new TTestKind(&branch, rocHaulWay, a);
  auto* c = new TTestKind(&branch, rocBlock, b);
  auto* d = new TTestKind(&branch, rocTC, c);
  a->SetObjName("Перегон 1  ");
  b->SetObjName("Путь 2");
  c->SetObjName("Блок 3");
  d->SetObjName("РЦ 4");
  // The chain runs from the outermost parent inwards and leaves out the branch line. Trailing
  // blanks of a name are dropped before " \" is added, so "Перегон 1  " appears with a single
  // blank.
  EXPECT_EQ(d->RailParentsNames(), "Перегон 1 \\ Путь 2 \\ Блок 3 \\");
  // The own name follows the last backslash directly, without a blank.
  EXPECT_EQ(d->FullName(), "Перегон 1 \\ Путь 2 \\ Блок 3 \\РЦ 4");
  EXPECT_EQ(a->FullName(), "Перегон 1  ");  // directly under the branch: its name alone
  EXPECT_EQ(branch.FullName(), "");

  // Level 1 is the direct parent and higher levels lead outwards: from d, level 1 is c, level 3 is
  // a and level 4 is the branch line.
  EXPECT_EQ(d->GetRailParentByLevel(1), c);
  EXPECT_EQ(d->GetRailParentByLevel(3), a);
  EXPECT_EQ(d->GetRailParentByLevel(4), &branch);
  // Level 5 is a permitted level even where the chain is shorter, and gives null. Levels outside
  // the range, 0 and 6 here, raise an error instead.
  EXPECT_EQ(d->GetRailParentByLevel(5), nullptr);
  EXPECT_EQ(b->GetRailParentByLevel(5), nullptr);
  EXPECT_EQ(MessageOf([&] { d->GetRailParentByLevel(0); }), "Некорректный уровень родительского объекта - 0!");
  EXPECT_THROW(d->GetRailParentByLevel(6), ERailObjError);

  EXPECT_EQ(d->RailOwner(), &branch);
  // A branch line is its own rail owner, so climbing to the owner works from the line itself too,
  // while its parent is null.
  EXPECT_EQ(branch.RailOwner(), &branch);
  EXPECT_EQ(d->RailParent(), c);
  EXPECT_EQ(branch.RailParent(), nullptr);
  EXPECT_TRUE(d->HasParent());
  EXPECT_FALSE(branch.HasParent());
}

TEST(RailObjectChildren, GlobalIndexAndEnumerator) {
  TBranchLine branch(nullptr);
  auto* parent = new TTestKind(&branch, rocHaul, &branch);
  std::vector<TRailObject*> kids;
  for (int i = 0; i < 3; ++i) {
    // Two children go to the first list and one to the second, so index 2 below has to cross from
    // one list into the other.
    kids.push_back(new TTestKind(&branch, rocHaulWay, parent));
    (i < 2 ? parent->First : parent->Second).AddObject("k", kids.back());
  }
  EXPECT_EQ(parent->RailObjectsCount(), 3);
  // The global index runs through the child lists in the order they were registered: 0 and 1 are
  // in First, and 2 is the item at position 0 of Second.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(parent->GetRailObject(i), kids[static_cast<std::size_t>(i)]);
  EXPECT_EQ(MessageOf([&] { parent->GetRailObject(3); }), "Неверный индекс объекта 3 (0 - 3)!");
  EXPECT_EQ(MessageOf([&] { parent->GetRailObject(-1); }), "Неверный индекс объекта -1 (0 - 3)!");

  std::vector<TRailObject*> seen;
  // The enumerator starts before the first child, so MoveNext has to succeed before Current is
  // read.
  TRailObjectEnumerator e = parent->GetEnumerator();
  while (e.MoveNext()) seen.push_back(e.Current());
  EXPECT_EQ(seen, kids);
  // Asking again after the end keeps answering false; the enumerator does not start over.
  EXPECT_FALSE(e.MoveNext());
  seen.clear();
  for (TRailObject* o : *parent) seen.push_back(o);
  EXPECT_EQ(seen, kids);
  // This child has two registered lists, both empty, so the enumerator must pass over empty lists
  // without reporting an object.
  TRailObjectEnumerator none = kids[0]->GetEnumerator();
  EXPECT_FALSE(none.MoveNext());
}

TEST(ParameterLists, RawParsing) {
  // The quotes enclose the whole item, key and '=' included, and not the value alone. Inside them
  // blanks are kept and a doubled quote stands for one, so "q=say ""hi""" reads as say "hi".
  struct Case {
    const char* list;
    const char* key;
    const char* value;
  } cases[] = {
      {"a=1;b=2", "b", "2"},
      {"a=1;b=2", "B", "2"},              // keys ignore letter case
      {"a=1;b=2", "c", ""},               // a missing key reads as empty
      {"a=1 b=2", "b", "2"},              // a blank ends an unquoted item
      {"a=1 b=2", "a", "1"},
      {"\"name=Ст. 1\";x=2", "name", "Ст. 1"},
      {"\"q=say \"\"hi\"\"\"", "q", "say \"hi\""},
      {"  \t a=1", "a", "1"},
      {"name=Москва;cod=5", "name", "Москва"},
  };
  for (const auto& c : cases) EXPECT_EQ(TRailObject::GetParamValue(c.list, c.key), c.value) << c.list;
  TStringList l;
  l.Delimiter = ';';
  l.SetDelimitedText("a=1;");
  // Text and count differ here: "a=1;" holds one parameter, but the separator promises another
  // item, so code that loops over the items must accept an empty one.
  EXPECT_EQ(l.Count(), 2);  // a ';' at the very end adds an empty item
}

TEST(ParameterLists, LookupsFindWhatTheStringListFinds) {
  // The first item of a name wins, letter case ignored for Latin and
  // Cyrillic names alike; items without '=' have no name.
  const std::string lists[] = {
      "a=1;A=2;b=3",
      "key=1;\"KEY=2\";kEy=3;key",
      "\"имя=Ст. 1\";ИМЯ=2;Имя_2=3;x=4",
      "=empty;a==b;\"c=\"\"q\"\"\";d=",
      "a=1;",
      ";;a=1; ;b",
      "\"open=no end",
      std::string("a=1;b=2\0;c=3", 13),
      "\xC1\xA1=overlong;a=plain",  // an overlong 'a' reads as 'a'
      "ё=1;Ё=2;е=3",
      "x=1 y=2\tz=3",
  };
  // These keys are tried against all the lists above, so a lookup is also tested with names a list
  // does not hold and in letter cases it does not use.
  const char* keys[] = {"a", "A", "b", "key", "KEY", "имя", "ИМЯ", "Имя_2", "x", "", "c", "d", "open",
                        "ё",  "Ё", "е", "Е", "y", "z",   "missing"};
  // The string list is the reference and TParamsReader the reader under test; the two must agree
  // on odd input as well, such as an unclosed quote or an embedded zero character.
  for (const auto& list : lists) {
    TStringList l;
    // The separator and the quote character are set first, because SetDelimitedText splits the
    // text by them.
    l.Delimiter = ';';
    l.QuoteChar = '"';
    l.SetDelimitedText(list);
    TParamsReader r(list);
    for (const char* key : keys) {
      SCOPED_TRACE(list + " / " + key);
      // Presence is compared apart from the value, since an absent key and a key with an empty
      // value both read as an empty text.
      EXPECT_EQ(l.IndexOfName(key) >= 0, r.Has(key));
      EXPECT_EQ(l.Values(key), r.Str(key));
    }
  }
}

TEST(ParameterLists, StationRoundTripsAnyName) {
  TBranchLine branch(nullptr);
  TStation* st = branch.AddStation(StationAt("x", 1));
  // The names contain the characters that have a meaning in the list: the separator, the quote,
  // '=', blanks and a tab. The empty name checks that a key without a value reads back as empty.
  for (const char* name : {"Москва-Товарная", "Ст. 1", "a;b", "q\"q", "", "tab\tname", "x=y"}) {
    SCOPED_TRACE(name);
    TStationParams p = StationAt(name, 12.345f, 77);
    p.AxisLatitude = 55.7558f;
    p.AxisLongitude = 104.2964f;
    p.Nodal = 1;
    p.Traction = 2;
    p.OutAxisOrdinate = 3.5f;
    p.RoadName = "Южная";
    p.Division = -5;
    st->SetParams(p);
    st->ParamsToParamsList();
    // Wipes the fields between writing and reading. Without this step the checks would pass on the
    // old values even if the list had lost them.
    st->SetParams(TStationParams{});
    st->ParamsListToParams();
    EXPECT_EQ(st->Params().Name, name);
    EXPECT_EQ(st->Params().StnKey, 77);
    // Ordinates are written with three decimals, that is to the metre, so 12.345 survives the
    // trip.
    EXPECT_FLOAT_EQ(st->Params().AxisOrdinate, 12.345f);
    // The field is a float and the expected value a double. Near 104 neighbouring floats lie about
    // 0.0000076 apart, so the comparison needs a tolerance.
    EXPECT_NEAR(st->Params().AxisLatitude, 55.7558, 1e-5);
    EXPECT_NEAR(st->Params().AxisLongitude, 104.2964, 1e-5);
    EXPECT_EQ(st->Params().Nodal, 1);
    EXPECT_EQ(st->Params().Traction, 2);
    EXPECT_FLOAT_EQ(st->Params().OutAxisOrdinate, 3.5f);
    EXPECT_EQ(st->Params().RoadName, "Южная");
    EXPECT_EQ(st->Params().Division, -5);
  }
}

TEST(ParameterLists, StationKeyOrderAndOldStructures) {
  TBranchLine branch(nullptr);
  TStationParams p = StationAt("Ст. 1", 12.5f, 3);
  p.AxisLatitude = 55.5f;
  p.AutoCorrection = 1;
  TStation* st = branch.AddStation(p);
  // The whole text is compared because the order of the keys and the number of decimals are part
  // of the format: 3 for ordinates, 7 for coordinates. The name item is quoted for its blank, and
  // the out-axis ordinate, which was not set, is written as -1.
  EXPECT_EQ(st->ParamsList(),
            "stn_key=3;\"name=Ст. 1\";nodal=0;traction=0;axis_latitude=55.5000000;axis_longitude=0.0000000;cod=0;"
            "auto_correction=1;node_key=0;branch_key=0;axis_ordinate=12.500;even_haul_key=0;odd_haul_key=0;"
            "out_axis_ordinate=-1.000;division=0;road_name=");
  // Structures before version 3 keep the flag under "bound_type".
  branch.SetRailStructVersion(2);
  st->ParamsToParamsList();
  EXPECT_NE(st->ParamsList().find(";bound_type=1;node_key"), std::string::npos);
  // Both keys are present with different values, so the result shows which one was read: version 2
  // takes 4 from "bound_type", and version 11 takes 1 from the same text.
  st->SetParamsList("bound_type=4;auto_correction=1");
  st->ParamsListToParams();
  EXPECT_EQ(st->Params().AutoCorrection, 4);
  branch.SetRailStructVersion(11);
  st->ParamsListToParams();
  EXPECT_EQ(st->Params().AutoCorrection, 1);
}

TEST(ParameterLists, ValueConventions) {
  TBranchLine branch(nullptr);
  TStation* st = branch.AddStation(StationAt("x", 1));
  // Missing ordinates read as -1, coordinates and integers as 0.
  st->SetParamsList("stn_key=x;name=A");
  // Text that is not a number counts like an absent key, so "stn_key=x" gives 0.
  st->ParamsListToParams();
  EXPECT_EQ(st->Params().StnKey, 0);
  EXPECT_FLOAT_EQ(st->Params().AxisOrdinate, -1);
  EXPECT_FLOAT_EQ(st->Params().OutAxisOrdinate, -1);
  EXPECT_FLOAT_EQ(st->Params().AxisLatitude, 0);
  // Decimal commas are not numbers of a list.
  st->SetParamsList("axis_ordinate=1,5");
  st->ParamsListToParams();
  // "1,5" is not cut to 1: the value as a whole is rejected, and the default -1 applies.
  EXPECT_FLOAT_EQ(st->Params().AxisOrdinate, -1);
  // 16-bit fields.
  st->SetParamsList("nodal=-32768;traction=32767");
  st->ParamsListToParams();
  EXPECT_EQ(st->Params().Nodal, -32768);
  st->SetParamsList("nodal=x");
  st->ParamsListToParams();
  EXPECT_EQ(st->Params().Nodal, 0);
  st->SetParamsList("name=A;nodal=40000");
  // A number that does not fit raises an error instead of wrapping round: 40000 is above 32767.
  // Text that is no number, as just before, quietly becomes 0.
  EXPECT_THROW(st->ParamsListToParams(), ERangeError);
  // Texts are cut to their capacity in characters.
  st->SetParamsList("name=" + std::string(40, 'x') + ";road_name=" + std::string(35, 'y'));
  st->ParamsListToParams();
  EXPECT_EQ(st->Params().Name, std::string(30, 'x'));
  st->SetParamsList("\"name=Станция с очень длинным названием из многих слов\";\"road_name=Дорога  \"");
  st->ParamsListToParams();
  // The limit is 30 characters, not bytes: the Cyrillic letters take two bytes each in UTF-8, so a
  // cut by bytes would end the name much earlier.
  EXPECT_EQ(st->Params().Name, "Станция с очень длинным назван");
  EXPECT_EQ(st->Params().RoadName, "Дорога");  // right-trimmed when read
}

TEST(DisplayLists, StationInEveryNotation) {
  TBranchLine branch(nullptr);
  TStationParams p = StationAt("Луга", 11.25f);
  p.Nodal = 1;
  p.Traction = 3;
  p.AxisLatitude = 58.75f;
  p.AxisLongitude = 104.5f;
  p.AutoCorrection = 1;
  TStation* st = branch.AddStation(p);
  {
    // ParamStrings takes captions and notations from the program-wide catalogue, so the guard must
    // be alive during the call. Its destructor puts the start-up notations back at the end of the
    // block.
    PatternsGuard g(ordntpSCB, geotpGrad);
    EXPECT_EQ(st->ParamStrings(),
              "\"Тип объекта=Станция\",\"Название=Луга\",\"Узловая=да\",\"Род тяги=смена тяги\","
              "\"Ордината оси, км=11.250\",\"Широта оси=58.7500000\",\"Долгота оси=104.5000000\","
              "\"Автокоррекция ординаты=да\"");
  }
  {
    PatternsGuard g(ordntpKMPM, geotpGradMinSec);
    // Zero is a real ordinate and -1 means none, which is why the block above shows no out-axis
    // line and this one does.
    st->Params().OutAxisOrdinate = 0;  // shown from 0 on
    // Kilometres and pickets are counted from 1. The ordinate 11.25 is 250 m into the 12th
    // kilometre, which is picket 3 plus 50 m; ordinate 0 is kilometre 1, picket 1. For the
    // latitude, 0.75 of a degree is 45 minutes.
    EXPECT_EQ(st->ParamStrings(),
              "\"Тип объекта=Станция\",\"Название=Луга\",\"Узловая=да\",\"Род тяги=смена тяги\","
              "\"Ордината оси, км=12км,3пк+50м\",\"Широта оси=N58°45’ 0.00”\",\"Долгота оси=E104°30’ 0.00”\","
              "\"Ордината оси вых., км=1км,1пк+0м\",\"Автокоррекция ординаты=да\"");
  }
  {
    PatternsGuard g(ordntpKMM, geotpGrad);
    st->Params().OutAxisOrdinate = -0.0004f;  // a real out-axis ordinate, but not shown
    branch.SetRailStructVersion(2);
    // Under structure version 2 the flag is shown as a boundary type: 1 reads as "изостык", item 1
    // of that list, instead of "да". The ordinate has no picket here, just 250 m after the
    // kilometre.
    EXPECT_EQ(st->ParamStrings(),
              "\"Тип объекта=Станция\",\"Название=Луга\",\"Узловая=да\",\"Род тяги=смена тяги\","
              "\"Ордината оси, км=12км+250м\",\"Широта оси=58.7500000\",\"Долгота оси=104.5000000\","
              "\"Автокоррекция ординаты=изостык\"");
  }
}

TEST(DisplayLists, NodesDirectionsKilometres) {
  PatternsGuard g(ordntpKMM, geotpGrad);
  // A setting shared by the whole program; it is put back to '.' further down so that later number
  // texts are not affected.
  UserFormatSettings().DecimalSeparator = ',';
  TBranchLine branch(nullptr);
  TStation* st = branch.AddStation(StationAt("A", 12));
  TBranchNodeParams np;
  np.NodeKey = 5;
  np.AxisOrdinate = 12.3456f;
  np.AutoCorrection = 1;
  TBranchNode* node = st->AddNode(np);
  // The object name uses the user's decimal separator and rounds to three places: 12.3456 becomes
  // 12,346.
  EXPECT_EQ(node->ObjName(), "Узел (12,346)");
  EXPECT_EQ(node->ObjKey(), 5);
  // The metres are rounded, not cut: 0.3456 km is 345.6 m and shows as 346, in kilometre 13.
  EXPECT_EQ(node->ParamStrings(),
            "\"Тип объекта=Узел ветки\",\"Ордината оси, км=13км+346м\",\"Автокоррекция ординаты=да\"");
  UserFormatSettings().DecimalSeparator = '.';

  TNodesDirectionParams dp;
  dp.DirKey = 9;
  dp.DirName = "A - B ";
  TNodesDirection* dir = branch.AddDirection(dp);
  EXPECT_EQ(dir->ParamsList(), "dir_key=9;odd_node=0;even_node=0;\"dir_name=A - B \"");  // not trimmed
  EXPECT_EQ(dir->ParamStrings(), "\"Тип объекта=Направление\",\"Название=A - B \"");
  TKilometerParams kp;
  kp.KMValue = 12;
  kp.KMLength = 987.5f;
  TKilometer* km = dir->AddKilometer(kp);
  EXPECT_EQ(km->ObjName(), "12 км");
  // The list entry has its own running number, unrelated to the kilometre's value 12, which
  // appears in the object name.
  EXPECT_EQ(dir->KilometresList().Strings(0), "Километр1");
  // dir_key stays 0 although the direction has key 9: adding a kilometre does not copy the
  // direction's key into its parameters.
  EXPECT_EQ(km->ParamsList(), "km_key=0;km_value=12;km_length=987.500;dir_key=0");
  EXPECT_EQ(km->ParamStrings(), "\"Тип объекта=Километр\",\"Название=12 км\",\"Величина=12\",\"Длина, м=987.500\"");
  EXPECT_EQ(branch.KMCount(), 1);
  EXPECT_EQ(MessageOf([&] { dir->GetKilometer(1); }), "Неверный индекс (1) для списка Kilometres!");
}

TEST(Kilometres, PicketArithmetic) {
  TKilometerParams k;
  k.KMLength = 1000;
  k.KMBegin = 0.3f;
  // KMBegin is a fraction in kilometres and is turned into metres, so 0.3 is 300 m.
  EXPECT_FLOAT_EQ(k.KMBeginMeters(), 300);
  // With argument 1 the picket is the number of full hundreds plus one: 300 m gives 3 + 1 = 4, and
  // 350 m below gives 4 as well. The arguments 0 and -1 select the opposite numbering.
  EXPECT_EQ(k.KMBeginPicket(1), 4);  // exactly on a picket boundary: the next picket
  EXPECT_EQ(k.KMBeginPicket(0), 7);
  k.KMBegin = 0.35f;
  EXPECT_FLOAT_EQ(k.KMBeginMeters(), 350);
  EXPECT_EQ(k.KMBeginPicket(1), 4);
  EXPECT_EQ(k.KMBeginPicket(-1), 7);
  k.KMEnd = 0;
  EXPECT_EQ(k.KMEndPicket(1), 1);
  k.KMEnd = 0.55f;
  // 550 m has five full hundreds, so the picket is 6.
  EXPECT_EQ(k.KMEndPicket(1), 6);
  EXPECT_EQ(k.KMEndPicket(-1), 4);
  // The length left after the full hundreds: 987 gives 87 and 1030 gives 30. A multiple of 100
  // gives a full picket of 100 and not 0.
  EXPECT_EQ(k.LastPicketLength(), 100);
  k.KMLength = 987;
  EXPECT_EQ(k.LastPicketLength(), 87);
  k.KMLength = 1030;
  EXPECT_EQ(k.LastPicketLength(), 30);
  // The fraction is cut towards zero and 1 is added. So 0.999 and -0.5 both give 1, 1.0 gives 2,
  // and -1.0 gives 0.
  EXPECT_EQ(TKilometerParams::KMValueOfOrdinate(0.0), 1);
  EXPECT_EQ(TKilometerParams::KMValueOfOrdinate(0.999), 1);
  EXPECT_EQ(TKilometerParams::KMValueOfOrdinate(-0.5), 1);
  EXPECT_EQ(TKilometerParams::KMValueOfOrdinate(1.0), 2);
  EXPECT_EQ(TKilometerParams::KMValueOfOrdinate(-1.0), 0);
  // 32767.5 would be kilometre 32768, one more than a 16-bit value holds, and raises an error
  // instead of wrapping to a negative number.
  EXPECT_THROW(TKilometerParams::KMValueOfOrdinate(32767.5), ERangeError);
  k.KMValue = 12;
  // A kilometre includes its beginning and excludes its end: 11.5 belongs to kilometre 12, while
  // 12.0 is already kilometre 13.
  EXPECT_TRUE(k.KMHoldsOrdinate(11.5));
  EXPECT_FALSE(k.KMHoldsOrdinate(12.0));
}

TEST(Kilometres, PresenceSpansTheFirstAndLastKilometre) {
  TBranchLine branch(nullptr);
  TNodesDirection* up = branch.AddDirection(TNodesDirectionParams{1, 0, 0, "up"});
  TNodesDirection* down = branch.AddDirection(TNodesDirectionParams{2, 0, 0, "down"});
  for (std::int16_t v : {3, 4, 5}) up->AddKilometer(TKilometerParams{0, v, 1000, 1});
  // Added in falling order, so the first kilometre has the larger value; a test that expected the
  // first to be the smaller would find nothing here.
  for (std::int16_t v : {7, 6, 5}) down->AddKilometer(TKilometerParams{0, v, 1000, 2});
  EXPECT_TRUE(up->KMPresent(5));
  EXPECT_FALSE(up->KMPresent(6));
  EXPECT_TRUE(down->KMPresent(6));  // a falling direction holds the kilometres between its ends too
  EXPECT_FALSE(down->KMPresent(8));
  TNodesDirection* empty = branch.AddDirection(TNodesDirectionParams{3, 0, 0, "none"});
  // Without kilometres there is no first or last one to compare with, and the answer has to be
  // false rather than an index error.
  EXPECT_FALSE(empty->KMPresent(1));
  // The count covers the whole branch line: three kilometres in each of two directions, although
  // both contain kilometre 5.
  EXPECT_EQ(branch.KMCount(), 6);
  // The running number in the entry continues across directions: the third kilometre of this
  // direction is the sixth added to the line.
  EXPECT_EQ(down->KilometresList().Strings(2), "Километр6");
}
