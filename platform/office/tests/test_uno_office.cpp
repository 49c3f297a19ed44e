// The UNO bridge against the installed office suite. One suite serves every
// case of this program (a start costs seconds), so the program runs as one test.
#include <gtest/gtest.h>

#include <locale.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/office/uno/uno_office.h"
#include "platform/process.h"
#include "testing/temp_dir.h"
#include "testing/time_scale.h"

namespace orb {
namespace {

// The suites of this program start as on a machine that never ran one: a
// home folder of their own (per-user caches and settings), besides the
// private profile every bridge makes.
[[maybe_unused]] const bool kFreshHome = [] {
  static testing::TempDir home("uno-home");
  ::setenv("HOME", home.Str().c_str(), 1);
  ::setenv("XDG_CACHE_HOME", home.Str(".cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", home.Str(".config").c_str(), 1);
  return true;
}();

TUnoOfficeBridge& Suite() {
  static TUnoOfficeBridge* bridge = new TUnoOfficeBridge();
  return *bridge;
}

class SuiteEnvironment : public ::testing::Environment {
 public:
  // The references into the suite must go before the process ends.
  void TearDown() override { Suite().Shutdown(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SuiteEnvironment);

TOfficeObjectPtr NewDocument() {
  auto desktop = Suite().ServiceManager()->Invoke("createInstance", {"com.sun.star.frame.Desktop"}).AsObject();
  return desktop
      ->Invoke("loadComponentFromURL",
               {"private:factory/swriter", "_blank", 0,
                TOfficeValue::PropertyValues({{"Hidden", true}, {"MacroExecutionMode", TOfficeValue::Short(0)}})})
      .AsObject();
}

TEST(UnoOffice, TypedValuesCrossBothWays) {
  auto document = NewDocument();
  auto cursor = document->Invoke("getText").AsObject()->Invoke("createTextCursor").AsObject();
  cursor->Invoke("setString", {"Проверка"});
  EXPECT_EQ(cursor->Invoke("getString").AsString(), "Проверка");
  // Enumerations, shorts and floats reach their typed properties; plain
  // integers are converted to the property's own type.
  cursor->SetProperty("ParaAdjust", TOfficeValue::Enum("com.sun.star.style.ParagraphAdjust", 2));
  EXPECT_EQ(cursor->GetProperty("ParaAdjust").AsInt(), 2);
  cursor->SetProperty("CharHeight", TOfficeValue::Float(12));
  EXPECT_EQ(cursor->GetProperty("CharHeight").AsDouble(), 12.0);
  cursor->SetProperty("CharUnderline", 1);
  EXPECT_EQ(cursor->GetProperty("CharUnderline"), TOfficeValue::Short(1));
  // Structures are built from their members.
  cursor->SetProperty("TopBorder", TOfficeValue::Struct("com.sun.star.table.BorderLine",
                                                        {{"Color", 0xFF0000}, {"OuterLineWidth", 20}}));
  auto border = cursor->GetProperty("TopBorder");
  EXPECT_EQ(border.Member("Color").AsInteger(), 0xFF0000);
  EXPECT_GT(border.Member("OuterLineWidth").AsInteger(), 0);
  // The suite's errors arrive as EOfficeError with its description.
  EXPECT_THROW(cursor->SetProperty("NoSuchProperty", 1), EOfficeError);
  EXPECT_THROW(cursor->Invoke("noSuchMethod"), EOfficeError);
  document->Invoke("close", {true});
}

TEST(UnoOffice, SeveralPropertiesGoInOneCallWhereTheObjectTakesThem) {
  auto document = NewDocument();
  auto cursor = document->Invoke("getText").AsObject()->Invoke("createTextCursor").AsObject();
  cursor->Invoke("setString", {"Проверка"});
  const std::vector<std::pair<std::string, TOfficeValue>> look = {
      {"CharWeight", TOfficeValue::Float(150)},
      {"ParaAdjust", TOfficeValue::Enum("com.sun.star.style.ParagraphAdjust", 3)},
      {"CharHeight", TOfficeValue::Float(14)}};
  cursor->SetProperties(look);
  long long calls = Suite().Calls();
  cursor->SetProperties(look);
  EXPECT_EQ(Suite().Calls() - calls, 1);
  EXPECT_EQ(cursor->GetProperty("CharWeight").AsDouble(), 150.0);
  EXPECT_EQ(cursor->GetProperty("ParaAdjust").AsInt(), 3);
  EXPECT_EQ(cursor->GetProperty("CharHeight").AsDouble(), 14.0);
  // A list the suite refuses goes one property at a time: a plain integer
  // still reaches its 16-bit property, and an unknown name is an error that
  // names it.
  cursor->SetProperties({{"CharUnderline", 1}, {"CharHeight", TOfficeValue::Float(10)}});
  EXPECT_EQ(cursor->GetProperty("CharUnderline"), TOfficeValue::Short(1));
  EXPECT_EQ(cursor->GetProperty("CharHeight").AsDouble(), 10.0);
  try {
    cursor->SetProperties({{"CharHeight", TOfficeValue::Float(9)}, {"NoSuchProperty", 1}});
    ADD_FAILURE() << "an unknown property was taken";
  } catch (const EOfficeError& e) {
    EXPECT_NE(std::string(e.what()).find("NoSuchProperty"), std::string::npos) << e.what();
  }
  // A table cell has no list of its own: its properties go one by one.
  auto table = document->Invoke("createInstance", {"com.sun.star.text.TextTable"}).AsObject();
  table->Invoke("initialize", {2, 2});
  document->Invoke("getText").AsObject()->Invoke("insertTextContent", {cursor, table, false});
  auto cell = table->Invoke("getCellByName", {"A1"}).AsObject();
  cell->SetProperties({{"BackColor", 0x00FF00}, {"VertOrient", TOfficeValue::Short(2)}});
  EXPECT_EQ(cell->GetProperty("BackColor").AsInteger(), 0x00FF00);
  EXPECT_EQ(cell->GetProperty("VertOrient").AsInt(), 2);
  document->Invoke("close", {true});
}

TEST(UnoOffice, ObjectsAreCalledAndWrittenWithoutInvocationAdapters) {
  auto adapters = [] {
    auto profile = Suite().CallProfile();
    return profile.count("adapter") ? profile["adapter"].Count : 0;
  };
  auto document = NewDocument();
  auto text = document->Invoke("getText").AsObject();
  auto cursor = text->Invoke("createTextCursor").AsObject();
  auto table = document->Invoke("createInstance", {"com.sun.star.text.TextTable"}).AsObject();
  table->Invoke("initialize", {2, 2});
  text->Invoke("insertTextContent", {cursor, table, false});
  // The first cell of the kind finds its property set; the second is written
  // straight away.
  table->Invoke("getCellByName", {"A1"}).AsObject()->SetProperty("BackColor", 0x0000FF);
  auto cell = table->Invoke("getCellByName", {"B2"}).AsObject();
  const long long before = adapters();
  // A plain integer reaches the 16-bit property, a structure its members.
  cell->SetProperty("VertOrient", 2);
  cell->SetProperty("BackColor", 0x00FF00);
  cell->SetProperty("TopBorder", TOfficeValue::Struct("com.sun.star.table.BorderLine",
                                                      {{"Color", 0xFF0000}, {"OuterLineWidth", 20}}));
  // A plain integer reaches a 16-bit parameter, an object the interface it is passed as.
  auto other = text->Invoke("createTextCursor").AsObject();
  other->Invoke("setString", {"Проверка"});
  other->Invoke("gotoStart", {false});
  EXPECT_TRUE(other->Invoke("goRight", {3, true}).AsBool());
  EXPECT_EQ(other->Invoke("getString").AsString(), "Про");
  EXPECT_EQ(adapters(), before);
  // A name the set does not know goes to the adapter, which says what is wrong.
  try {
    cell->SetProperty("NoSuchProperty", 1);
    ADD_FAILURE() << "an unknown property was taken";
  } catch (const EOfficeError& e) {
    EXPECT_NE(std::string(e.what()).find("NoSuchProperty"), std::string::npos) << e.what();
  }
  EXPECT_THROW(other->Invoke("noSuchMethod"), EOfficeError);
  EXPECT_EQ(cell->GetProperty("VertOrient").AsInt(), 2);
  EXPECT_EQ(cell->GetProperty("BackColor").AsInteger(), 0x00FF00);
  EXPECT_EQ(cell->GetProperty("TopBorder").Member("Color").AsInteger(), 0xFF0000);
  document->Invoke("close", {true});
}

// Whether every thread of the process has stopped. A stop signal stops the
// other threads only once the one that took it has run; on a busy machine a
// thread may still answer a call until then.
bool AllThreadsStopped(int pid) {
  std::error_code ec;
  int threads = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || (stat[close + 2] != 'T' && stat[close + 2] != 't'))
      return false;
    ++threads;
  }
  return !ec && threads > 0;
}

// Whether Done comes true within what the machine's load lets 5 s of an idle
// machine take.
bool Eventually(const std::function<bool()>& Done) {
  const auto until = std::chrono::steady_clock::now() + testing::Scaled(std::chrono::seconds(5));
  while (!Done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// What the watchdog of a bridge must end when a call hangs: the process that
// answers. The suite as installed, and a suite whose started process hands
// the work to another one (here a shell that runs it as its child).
void ExpectAHungCallEndsTheAnsweringSuite(TUnoOfficeBridge& bridge) {
  auto desktop = bridge.ServiceManager()->Invoke("createInstance", {"com.sun.star.frame.Desktop"}).AsObject();
  int pid = bridge.SuitePid();
  ASSERT_GT(pid, 0);
  std::error_code ec;
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename(), "soffice.bin");
  bridge.SetCallTimeoutMs(1000);
  ::kill(pid, SIGSTOP);  // the suite stops answering
  ASSERT_TRUE(Eventually([&] { return AllThreadsStopped(pid); }));
  auto started = std::chrono::steady_clock::now();
  try {
    desktop->Invoke("getFrames");
    ADD_FAILURE() << "a stopped suite answered";
  } catch (const EOfficeError& e) {
    EXPECT_NE(std::string(e.what()).find("не ответил за 1 с"), std::string::npos) << e.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, testing::Scaled(std::chrono::seconds(10)));
  EXPECT_EQ(bridge.SuitePid(), -1);
  // The hung suite is gone (not even waiting to be collected).
  EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }));
  bridge.SetCallTimeoutMs(60000);
  EXPECT_THROW(desktop->Invoke("getFrames"), EOfficeError);  // objects of the old suite are gone
  auto fresh = bridge.ServiceManager()->Invoke("createInstance", {"com.sun.star.frame.Desktop"}).AsObject();
  EXPECT_TRUE(fresh->Invoke("getFrames").IsObject());
  EXPECT_NE(bridge.SuitePid(), pid);
}

// Each case that ends a suite has a bridge of its own: the next case's suite
// is never one that a case before ended.
TEST(UnoOffice, AHungCallEndsTheSuiteWithAClearErrorAndTheNextUseStartsANewOne) {
  TUnoOfficeBridge bridge;
  ExpectAHungCallEndsTheAnsweringSuite(bridge);
  bridge.Shutdown();
}

TEST(UnoOffice, AHungCallEndsTheProcessThatAnswersNotOnlyTheOneStarted) {
  const std::string program = DefaultOfficeProgram();
  ASSERT_FALSE(program.empty());
  testing::TempDir dir;
  auto wrapper = dir.Write("soffice.sh", "#!/bin/sh\n\"" + program + "\" \"$@\"\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  TUnoOfficeBridge bridge({wrapper, 60000, 60000});
  ExpectAHungCallEndsTheAnsweringSuite(bridge);
  bridge.Shutdown();
}

// The runtime setting the bridge makes for itself names the suite found at
// build time; a suite started from another folder is never handed it (it
// would mix two installations and end at its start). Whether the program was
// started with a setting of its own is read before any bridge made one.
const bool kCallersOwnUreBootstrap = std::getenv("URE_BOOTSTRAP") != nullptr;

TEST(UnoOffice, ASuiteIsNotHandedTheRuntimeSettingTheBridgeMadeForItself) {
  const std::string program = DefaultOfficeProgram();
  ASSERT_FALSE(program.empty());
  const bool callersOwn = kCallersOwnUreBootstrap;
  testing::TempDir dir;
  const auto seen = dir.Path() / "ure.txt";
  auto wrapper = dir.Write("soffice.sh", "#!/bin/sh\necho \"${URE_BOOTSTRAP-unset}\" >> \"" + seen.string() +
                                             "\"\nexec \"" + program + "\" \"$@\"\n");
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  TUnoOfficeBridge bridge({wrapper, 60000, 60000});
  ASSERT_TRUE(bridge.ServiceManager());
  bridge.Shutdown();
  // A line for each start: the profile's first run, then the suite.
  const std::string text = testing::ReadFileBytes(seen);
  ASSERT_FALSE(text.empty());
  if (callersOwn)
    EXPECT_EQ(text.find("unset"), std::string::npos) << text;  // the caller's own setting is passed on
  else
    EXPECT_EQ(text.find_first_not_of("unset\n"), std::string::npos) << text;
}

// A suite that dies under the bridge (killed, crashed) is an error of the
// calls on its objects, never the end of the calling program; the next use
// starts a new suite at once, however late the machine shows the death (the
// process not yet collected, its connection not yet seen closed).
TEST(UnoOffice, ASuiteThatDiedIsAnErrorOfItsObjectsAndTheNextUseStartsANewOne) {
  TUnoOfficeBridge bridge;
  auto desktop = [&] {
    return bridge.ServiceManager()->Invoke("createInstance", {"com.sun.star.frame.Desktop"}).AsObject();
  };
  // Used again at once after the kill, then after its objects were called.
  for (bool objectsFirst : {false, true}) {
    SCOPED_TRACE(objectsFirst ? "its objects called first" : "used again at once");
    auto old = desktop();
    const int pid = bridge.SuitePid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    if (objectsFirst) {
      for (int i = 0; i < 3; ++i) EXPECT_THROW(old->Invoke("getFrames"), EOfficeError);
    }
    TOfficeObjectPtr fresh;
    ASSERT_NO_THROW(fresh = desktop());
    EXPECT_TRUE(fresh->Invoke("getFrames").IsObject());
    EXPECT_NE(bridge.SuitePid(), pid);
    EXPECT_THROW(old->Invoke("getFrames"), EOfficeError);  // objects of the old suite are gone
  }
  bridge.Shutdown();
}

// A UTF-8 locale name that the C library of this machine does not load (not
// generated here).
std::string UngeneratedUtf8Locale() {
  for (const char* name : {"en_US.UTF-8", "ru_RU.UTF-8"}) {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (!locale) return name;
    ::freelocale(locale);
  }
  return "xx_XX.UTF-8";
}

// The suite's locale: UTF-8 characters whatever the caller's, decided by
// what the C library loads, not by the locale's name; the categories the
// caller's locale gives and the C library loads stay as the caller has them.
// What a program started with the suite's environment gets is asked of the C
// library's own `locale`, which sets its locale as the suite does.
TEST(UnoOffice, TheSuiteStartsWithUtf8CharactersWhateverTheCallersLocale) {
  using TEnv = std::vector<std::pair<std::string, std::string>>;
  const std::string ungenerated = UngeneratedUtf8Locale();
  const struct {
    const char* state;
    TEnv caller;
    bool asIs;             // the suite gets the caller's locale unchanged
    std::string numeric;   // else its LC_NUMERIC
  } cases[] = {
      {"unset", {}, false, "C"},
      {"C", {{"LANG", "C"}}, false, "C"},
      {"POSIX", {{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}}, false, "POSIX"},
      {"LC_ALL C over a UTF-8 LANG", {{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, false, "C"},
      {"a generated UTF-8", {{"LANG", "C.UTF-8"}}, true, ""},
      {"a generated UTF-8 in LC_ALL", {{"LC_ALL", "C.utf8"}, {"LANG", ungenerated}}, true, ""},
      {"a UTF-8 name that is not generated", {{"LANG", ungenerated}}, false, "C"},
      {"a UTF-8 character type that is not generated", {{"LC_CTYPE", ungenerated}, {"LANG", "C.UTF-8"}}, false,
       "C.UTF-8"},
      {"a numeric locale that is not generated", {{"LC_NUMERIC", ungenerated}, {"LANG", "C.UTF-8"}}, false, "C"},
      {"a non-UTF-8 one", {{"LANG", "ru_RU.KOI8-R"}, {"LC_NUMERIC", "POSIX"}}, false, "POSIX"},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " (" + ungenerated + ")");
    auto value = [&](const std::string& name) {
      for (const auto& [n, v] : c.caller)
        if (n == name) return v;
      return std::string();
    };
    const TEnv env = SuiteLocaleEnvironment(value);
    EXPECT_EQ(env.empty(), c.asIs);
    if (!c.asIs) {
      EXPECT_NE(std::find(env.begin(), env.end(), std::pair<std::string, std::string>{"LC_NUMERIC", c.numeric}),
                env.end());
      EXPECT_NE(std::find(env.begin(), env.end(), std::pair<std::string, std::string>{"LC_ALL", ""}), env.end());
    }
    // A program started as the suite is: the caller's variables (no other
    // locale variable), then the suite's.
    TExecOptions child;
    for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY",
                             "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT",
                             "LC_IDENTIFICATION"})
      child.Environment.emplace_back(name, value(name));
    for (const auto& [name, v] : env)
      for (auto& variable : child.Environment)
        if (variable.first == name) variable.second = v;
    const std::string out = dir.Str("locale.txt");
    ASSERT_TRUE(ExecAndWait({"locale", "charmap"}, out, 30000, child).Success());
    EXPECT_EQ(testing::ReadFileBytes(out), "UTF-8\n");
  }

  // A suite started without LANG or LC_ALL (a service, cron, ssh), or with a
  // UTF-8 locale this machine has not generated, stores a document under a
  // folder of Cyrillic letters.
  const std::filesystem::path folder = dir.Path() / "Протокол";
  std::filesystem::create_directories(folder);
  for (const std::string& lang : {std::string(), ungenerated}) {
    SCOPED_TRACE("LANG=" + lang);
    testing::ScopedEnv langEnv("LANG", lang), lcAll("LC_ALL", ""), lcCtype("LC_CTYPE", "");
    TUnoOfficeBridge bridge;
    auto desktop = bridge.ServiceManager()->Invoke("createInstance", {"com.sun.star.frame.Desktop"}).AsObject();
    auto document = desktop
                        ->Invoke("loadComponentFromURL", {"private:factory/swriter", "_blank", 0,
                                                          TOfficeValue::PropertyValues({{"Hidden", true}})})
                        .AsObject();
    document->Invoke("getText").AsObject()->Invoke("setString", {"Протокол"});
    const std::filesystem::path file = folder / ("протокол" + lang + ".doc");
    std::string url = "file://";
    for (unsigned char c : file.string()) {
      static const char kHex[] = "0123456789ABCDEF";
      if (std::isalnum(c) || std::strchr("/-._", c))
        url += static_cast<char>(c);
      else
        url += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    }
    EXPECT_NO_THROW(document->Invoke(
        "storeToURL", {url, TOfficeValue::PropertyValues({{"FilterName", "MS Word 97"}, {"Overwrite", true}})}));
    EXPECT_TRUE(std::filesystem::exists(file));
    document->Invoke("close", {true});
    bridge.Shutdown();
  }
}

TEST(UnoOffice, MissingOrBrokenSuiteIsAClearErrorNotAHang) {
  testing::TempDir dir;
  // The time the suite is given to start: short where it is what the case
  // waits out, else what a busy machine takes to run a script that ends.
  struct Case {
    std::string program;
    std::string fragment;
    int startMs;
  };
  auto script = dir.Write("exits.sh", "#!/bin/sh\necho broken >&2\nexit 3\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  auto silent = dir.Write("silent.sh", "#!/bin/sh\nexec sleep 30\n");
  std::filesystem::permissions(silent, std::filesystem::perms::owner_all);
  const int ends = static_cast<int>(testing::Scaled(std::chrono::seconds(20)).count());
  for (const Case& c : {Case{dir.Str("none/soffice.bin"), "не найден", 1000}, Case{script.string(), "с кодом 3", ends},
                        Case{silent.string(), "не ответил за 1 с", 1000}}) {
    TUnoOfficeBridge bridge({c.program, c.startMs, 1000});
    auto started = std::chrono::steady_clock::now();
    try {
      bridge.ServiceManager();
      ADD_FAILURE() << c.program << " connected";
    } catch (const EOfficeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    // Far below the 30 s the silent program would keep the caller, whatever the load.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::min<std::chrono::steady_clock::duration>(testing::Scaled(std::chrono::seconds(5)),
                                                            std::chrono::seconds(25)));
    EXPECT_EQ(bridge.SuitePid(), -1);
  }
}

}  // namespace
}  // namespace orb
