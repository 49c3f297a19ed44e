// The switches of a start, the single-instance decision and the small helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

#include "editor/core/editor_start.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

TEST(EditorSwitches, FirstArgumentTable) {
  testing::TempDir dir("orb-dorvik");
  std::string withBlank = dir.Str("d b");
  std::filesystem::create_directories(withBlank);
  struct Case {
    std::string arg;
    bool debug, second;
    std::string dorvik;
  } cases[] = {
      {"", false, false, ""},
      {"DEBUG/second", true, true, ""},
      {"second/debug", true, true, ""},
      {"\"dorvikpath=" + withBlank + "\"/debug", true, false, withBlank},
      // Unquoted slashes split the path: the value is lost, as the switch syntax says.
      {"dorvikpath=/tmp/d", false, false, ""},
      {"dorvikpath=", false, false, ""},
      {"verbose/Debug", true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    TEditorSwitches s = ParseEditorSwitches({"orbatlas", c.arg});
    EXPECT_EQ(s.DebugMode, c.debug);
    EXPECT_EQ(s.SecondAsked, c.second);
    EXPECT_EQ(s.DorvikPath, c.dorvik);
    EXPECT_EQ(s.DorvikPathValid, !c.dorvik.empty());
  }
}

TEST(EditorSwitches, PosixFormAndMissingFolder) {
  TEditorSwitches s = ParseEditorSwitches({"orbatlas", "--dorvikpath", "/no/such/folder", "--second"});
  EXPECT_EQ(s.DorvikPath, "/no/such/folder");
  EXPECT_FALSE(s.DorvikPathValid);
  EXPECT_TRUE(s.SecondAsked);
  EXPECT_FALSE(ParseEditorSwitches({"orbatlas"}).DebugMode);
}

TEST(EditorStart, DecisionByLockAndSwitch) {
  EXPECT_EQ(DecideStart(true, false), TStartDecision::First);
  EXPECT_EQ(DecideStart(true, true), TStartDecision::First);  // "second" alone makes no second instance
  EXPECT_EQ(DecideStart(false, true), TStartDecision::Second);
  EXPECT_EQ(DecideStart(false, false), TStartDecision::Activate);
}

TEST(EditorHelpers, CutAtParenthesis) {
  // (name, what is left of it)
  const std::pair<const char*, const char*> cases[] = {
      {"Москва (12.345 Ветка)", "Москва "}, {"(x)", "(x)"}, {"a", "a"}, {"ab", "ab"}, {"Б(1)", "Б"}};
  for (const auto& [name, left] : cases) EXPECT_EQ(CutAtParenthesis(name), left) << name;
}

TEST(EditorHelpers, IndexOfNthName) {
  TStringList l;
  for (const char* s : {"Название=А", "Ордината=1", "название=x", "Название=Б", "Название"}) l.Add(s);
  EXPECT_EQ(IndexOfNthName(l, "Название", 0), -1);
  EXPECT_EQ(IndexOfNthName(l, "Название", 1), 0);
  EXPECT_EQ(IndexOfNthName(l, "Название", 2), 3);  // case-sensitive: "название" is another name
  EXPECT_EQ(IndexOfNthName(l, "Название", 3), -1);
  EXPECT_EQ(IndexOfNthName(TStringList(), "Название", 1), -1);
}

TEST(EditorHelpers, AllocatedMemoryGrowsWithAnAllocation) {
  std::size_t before = AllocatedMemory();
  auto* block = new char[1 << 20];
  block[0] = 1;
  EXPECT_GE(AllocatedMemory(), before + (1 << 20));
  delete[] block;
}

// The close waits for the data module's end only so long: a detach that hangs
// keeps running on the worker, and the caller learns it in time.
TEST(EditorHelpers, ReleaseWithinWaitsOnlySoLong) {
  bool released = false;
  EXPECT_TRUE(ReleaseWithin([&] { released = true; }, std::chrono::seconds(10)));
  EXPECT_TRUE(released);
  EXPECT_TRUE(ReleaseWithin([] { throw std::runtime_error("detach failed"); }, std::chrono::seconds(10)));

  auto hang = std::make_shared<std::promise<void>>();
  EXPECT_FALSE(ReleaseWithin([hang] { hang->get_future().wait(); }, std::chrono::milliseconds(200)));
  hang->set_value();  // the worker ends with the test
}

// A data module handed over ends on the worker: the caller keeps no
// reference that would end it afterwards, past the limit, on its own thread.
TEST(EditorHelpers, ReleaseWithinEndsAHandedObjectOnTheWorker) {
  struct Module {
    explicit Module(std::thread::id& Ended) : ended(Ended) {}
    ~Module() { ended = std::this_thread::get_id(); }
    std::thread::id& ended;
  };
  std::thread::id ended;
  EXPECT_TRUE(ReleaseWithin(std::make_unique<Module>(ended), std::chrono::seconds(10)));
  EXPECT_NE(ended, std::thread::id());
  EXPECT_NE(ended, std::this_thread::get_id());
}

}  // namespace
}  // namespace orb
