// A branch line stored into two copies of one database, object by object
// into the one and a haul at a time into the other, and each database read
// back whole (every row of every table, every key generator), to see that
// both ways store the same.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "database/udtmdlorb.h"
#include "model/rail_objects.h"
#include "platform/prompts.h"
#include "testing/scripted_prompts.h"

namespace orb::dbtest {

// Table (or "generators") -> its rows as texts, sorted.
using TDatabaseDump = std::map<std::string, std::vector<std::string>>;

inline TDatabaseDump DumpDatabase(TdtmdlORB& dm) {
  TDatabaseDump dump;
  std::vector<std::string> tables, generators;
  dm.RunOperation([&] {
    dm.ForEachFastRecord(SqlCommand::Raw("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                         "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null"),
                         [&] { tables.push_back(dm.FastStatement()->Field(0).AsString()); });
    dm.ForEachFastRecord(SqlCommand::Raw("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS "
                                         "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
                         [&] { generators.push_back(dm.FastStatement()->Field(0).AsString()); });
    // Names from the database's own catalogue.
    for (const std::string& t : tables) {
      std::vector<std::string>& rows = dump[t];
      dm.ForEachFastRecord(SqlCommand::Raw("select * from \"" + t + "\""), [&] {
        const FbStatement& st = *dm.FastStatement();
        std::string row;
        for (int i = 0; i < st.FieldCount(); ++i) {
          const FbField f = st.Field(i);
          row += f.Name() + "=";
          if (f.IsNull()) {
            row += "null";
          } else {
            // Numbers to the last bit; texts as they stand.
            try {
              char buf[40];
              std::snprintf(buf, sizeof buf, "%.17g", f.AsDouble());
              row += buf;
            } catch (const std::exception&) {
              row += "'" + f.AsString() + "'";
            }
          }
          row += "; ";
        }
        rows.push_back(row);
      });
      std::sort(rows.begin(), rows.end());
    }
    for (const std::string& g : generators) {
      dm.SendFastSQL(SqlCommand::Raw("select gen_id(\"" + g + "\", 0) from RDB$DATABASE"));
      dump["generators"].push_back(g + "=" + std::to_string(dm.FastStatement()->Field(0).AsInt64()));
      dm.ResetFastFields();
    }
  });
  return dump;
}

// A line of Hauls hauls, each with an even and an odd way of a few block
// sections (their count differs from haul to haul), each block section with
// translations, their track circuits and its own, tonal circuits, a SAUT
// point; a bridge on every even way; block sections of road RoadKey,
// division 3 (0: none). Stations named after Name.
inline void BuildManyHauls(TBranchLine& b, const std::string& Name, int Hauls, std::int16_t RoadKey) {
  b.SetBranchType(brtpBranch);
  b.SetBranchParams(TBranchParams{0, 0, 0, Name, 1, 0, ""});
  for (int i = 0; i <= Hauls; ++i) {
    TStationParams sp;
    sp.Name = Name + " " + std::to_string(i);
    sp.AxisOrdinate = static_cast<float>(100 + 10 * i);
    b.AddStation(sp);
    if (i == Hauls) break;
    THaulParams hp;
    hp.Name = "П" + std::to_string(i);
    hp.Even = 1;
    THaul* h = b.AddHaul(hp);
    const int blocks = 3 + i % 5;
    for (int even : {1, 0}) {
      THaulWayParams wp;
      wp.Name = even ? "1" : "2";
      wp.Even = static_cast<std::int16_t>(even);
      wp.WayNumber = static_cast<std::int16_t>(even ? 1 : 2);
      wp.EvenOrdinate = sp.AxisOrdinate + 9.9f;
      wp.OddOrdinate = sp.AxisOrdinate + 0.1f;
      wp.OddLatitude = 58.123456f + static_cast<float>(i);
      THaulWay* w = h->AddWay(wp);
      const float step = 9.8f / static_cast<float>(blocks);
      for (int k = 0; k < blocks; ++k) {
        const float begin = even ? wp.OddOrdinate + step * static_cast<float>(k) : wp.EvenOrdinate - step * static_cast<float>(k);
        const float dir = even ? 1.0f : -1.0f;
        TBlockParams bp;
        bp.Name = std::to_string(2 * k + 1);
        bp.Signal = static_cast<std::int16_t>(2 * k + 1);
        bp.BeginOrdinate = begin;
        bp.SignalOrdinate = begin + dir * step;
        bp.SignalLatitude = 58.8f + 0.001f * static_cast<float>(k);
        bp.KPT = static_cast<std::int16_t>(k % 3);
        bp.SupplyFreq = 50;
        bp.SignalOffset = static_cast<std::int16_t>(10 * k);
        bp.RoadKey = RoadKey;
        bp.Division = RoadKey > 0 ? 3 : 0;
        TBlock* bl = w->AddBlock(bp);
        for (int t = 1; t <= 1 + k % 3; ++t) {
          TTranslationParams tp;
          tp.TranslKey = 1000 * i + 10 * k + t;
          tp.TranslNumber = static_cast<std::int16_t>(t);
          tp.TranslOrdinate = begin + dir * step * static_cast<float>(t) / 4;
          tp.TranslLatitude = 58.9f;
          tp.Enabled = static_cast<std::int16_t>(t % 2);
          bl->AddTransl(tp);
          bl->AddTC(TTCParams{.TranslKey = tp.TranslKey, .TCNumber = static_cast<std::int16_t>(t),
                              .Name = std::to_string(k) + "-" + std::to_string(t) + "П"});
          TJTCParams jp;
          jp.JTCNumber = static_cast<std::int16_t>(t);
          jp.Name = std::to_string(t) + " ТРЦ";
          jp.JTCGenerator = static_cast<std::int16_t>(t % 2);
          jp.Frequency = static_cast<std::int16_t>(420 + 40 * t);
          jp.Modulation = 8;
          jp.Ordinate = begin + dir * step * static_cast<float>(t) / 3;
          jp.Joint = static_cast<std::int16_t>(k % 2);
          bl->AddJTC(jp);
        }
        bl->AddTC(TTCParams{.TCNumber = 0, .Name = std::to_string(k) + "П"});
        TSautParams sa;
        sa.Name = "С" + std::to_string(k);
        sa.PointOrdinate = begin + dir * step / 2;
        sa.F_SL1 = 19;
        sa.L_SL1 = 12.5f;
        bl->AddSaut(sa);
      }
      if (even)
        w->AddOtherObj(TOtherObjectParams{.Name = "Мост " + std::to_string(i), .ObjOrdinate = wp.OddOrdinate + 1,
                                          .ObjLength = 40, .ObjVariant = 2});
    }
  }
}

struct TStoredBothWays {
  TDatabaseDump ObjectByObject, AtOnce;
  std::vector<std::string> AskedObjectByObject, AskedAtOnce;
  // Statements sent to the database by each store (savepoints included).
  int StatementsObjectByObject = 0, StatementsAtOnce = 0;
};

// Stores the line object by object into the database the module is
// connected to (First), then a haul at a time into Second, a copy of the
// same database; the module stays connected to Second. Prompts answer the
// questions of both stores alike.
inline TStoredBothWays StoreBothWays(TdtmdlORB& dm, ScriptedPrompts& prompts, TBranchLine& line,
                                     const std::string& First, const std::string& Second) {
  TStoredBothWays r;
  auto store = [&](const std::string& name, bool atOnce, TDatabaseDump& dump, std::vector<std::string>& asked,
                   int& statements) {
    dm.DisConnect();
    dm.SetDataBaseName(name);
    dm.Connect("BDEDITOR");
    dm.BatchImport = atOnce;
    dm.Database()->OnStatement = [&](const std::string&) { ++statements; };
    const std::size_t before = prompts.Count();
    try {
      dm.BranchLineToBD(line);
    } catch (const std::exception& e) {
      asked.push_back(std::string("raised: ") + e.what());
    }
    for (std::size_t i = before; i < prompts.Count(); ++i) asked.push_back(prompts.Records()[i].text);
    dm.Database()->OnStatement = nullptr;
    dump = DumpDatabase(dm);
  };
  store(First, false, r.ObjectByObject, r.AskedObjectByObject, r.StatementsObjectByObject);
  store(Second, true, r.AtOnce, r.AskedAtOnce, r.StatementsAtOnce);
  dm.BatchImport = true;
  return r;
}

// The same rows in every table, table by table (a failure names the table
// and the first row that differs).
inline void ExpectSameDatabase(const TDatabaseDump& a, const TDatabaseDump& b) {
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [table, rows] : a) {
    auto it = b.find(table);
    ASSERT_NE(it, b.end()) << table;
    EXPECT_EQ(rows.size(), it->second.size()) << table;
    for (std::size_t i = 0; i < rows.size() && i < it->second.size(); ++i)
      if (rows[i] != it->second[i]) {
        ADD_FAILURE() << table << "\n  object by object: " << rows[i] << "\n  at once:          " << it->second[i];
        break;
      }
  }
}

// The count of rows in each table alike.
inline void ExpectSameRowCounts(const TDatabaseDump& a, const TDatabaseDump& b) {
  for (const auto& [table, rows] : a) {
    if (table == "generators") continue;
    auto it = b.find(table);
    ASSERT_NE(it, b.end()) << table;
    EXPECT_EQ(rows.size(), it->second.size()) << table;
  }
}

}  // namespace orb::dbtest
