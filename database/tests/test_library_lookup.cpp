// The quick answer to the embedded engine's search for the ICU library: a name
// is called certainly missing only when the dynamic loader itself finds no
// library by it, and the names the engine tries in vain on this machine are
// answered so; every other name goes to the loader as it is.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "database/library_lookup.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;

// The ICU library file of this machine ("libicuuc.so.72"), empty when none.
std::string InstalledIcu() {
  for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      // libicuuc.so.NN, not libicuuc.so.NN.M
      if (name.rfind("libicuuc.so.", 0) == 0 && name.find('.', 12) == std::string::npos) return name;
    }
  }
  return {};
}

bool LoaderFinds(const std::string& name) {
  void* handle = ::dlopen(name.c_str(), RTLD_LAZY);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

TEST(LibraryLookup, MissingOnlyWhatTheLoaderCannotFind) {
  const std::string icu = InstalledIcu();
  ASSERT_FALSE(icu.empty()) << "no ICU library on this machine";
  const std::string version = icu.substr(std::strlen("libicuuc.so."));
  // Names the engine tries before its own, and names the loader does find:
  // the machine's ICU (also with a leading zero, which the loader's cache
  // reads as the same number), a library loaded already, one by path.
  const std::vector<std::string> names = {"libicuuc.so.5",       "libicuuc.so.5_2",   "libicuuc.so.52",
                                          "libicuuc.so.419",     "libicui18n.so.4_8", icu,
                                          "libicuuc.so.0" + version, "libicui18n.so." + version, "libc.so.6",
                                          "libm.so.6",           "/usr/lib/libicuuc.so.5", "", "libicuuc.so.1234567890123"};
  int missing = 0;
  for (const std::string& name : names) {
    const bool certain = LibraryCertainlyMissing(name.c_str());
    if (certain) {
      ++missing;
      EXPECT_FALSE(LoaderFinds(name)) << name << " was called missing, but the loader finds it";
    }
  }
  for (const std::string& name : {icu, "libicuuc.so.0" + version, std::string("libc.so.6")})
    EXPECT_FALSE(LibraryCertainlyMissing(name.c_str())) << name;
  // The engine's vain names are answered here (this test program has no run
  // path of its own, as the editor has none), also with the machine's ICU
  // loaded, whose name starts as the engine's "libicuuc.so.7" does.
  void* loaded = ::dlopen(icu.c_str(), RTLD_LAZY);
  ASSERT_NE(loaded, nullptr) << ::dlerror();
  for (const std::string& name : {std::string("libicuuc.so.5"), std::string("libicuuc.so.5_2"),
                                  std::string("libicuuc.so.419"), std::string("libicui18n.so.4_8"),
                                  "libicuuc.so." + version.substr(0, 1)}) {
    if (LoaderFinds(name)) continue;  // a machine that has it
    EXPECT_TRUE(LibraryCertainlyMissing(name.c_str())) << name;
  }
  EXPECT_FALSE(LibraryCertainlyMissing(icu.c_str()));
  ::dlclose(loaded);
  EXPECT_GT(missing, 0);
  EXPECT_FALSE(LibraryCertainlyMissing(nullptr));

  // A library folder in LD_LIBRARY_PATH may hold any name: nothing is certain.
  testing::TempDir dir{"orb-library-lookup"};
  ::setenv("LD_LIBRARY_PATH", dir.Path().c_str(), 1);
  EXPECT_FALSE(LibraryCertainlyMissing("libicuuc.so.5_2"));
  ::unsetenv("LD_LIBRARY_PATH");

  // A library loaded from a folder of its own is taken as found by its file
  // name, and by that name without the last part of its version.
  fs::copy_file("/lib/x86_64-linux-gnu/libz.so.1", dir / "libicuzz.so.1.2");
  EXPECT_TRUE(LibraryCertainlyMissing("libicuzz.so.1"));
  void* own = ::dlopen((dir / "libicuzz.so.1.2").c_str(), RTLD_LAZY);
  ASSERT_NE(own, nullptr) << ::dlerror();
  EXPECT_FALSE(LibraryCertainlyMissing("libicuzz.so.1.2"));
  EXPECT_FALSE(LibraryCertainlyMissing("libicuzz.so.1"));
  EXPECT_TRUE(LibraryCertainlyMissing("libicuzz.so.12"));
  ::dlclose(own);
}

TEST(LibraryLookup, OnlyIcuNamesTheLoaderCannotFindAreRefusedOnceSwitchedOn) {
  const std::string icu = InstalledIcu();
  ASSERT_FALSE(icu.empty());
  const char* vain = "libicuuc.so.5_2";
  ASSERT_FALSE(LoaderFinds(vain));
  EXPECT_EQ(LibraryToOpen(vain), vain);  // off until switched on

  EnableQuickIcuLookup();
  const char* refused = LibraryToOpen(vain);
  EXPECT_STREQ(refused, "/dev/null/libicuuc.so.5_2");
  EXPECT_EQ(::dlopen(refused, RTLD_LAZY), nullptr);
  const char* why = ::dlerror();
  ASSERT_NE(why, nullptr);
  EXPECT_NE(std::strstr(why, "libicuuc.so.5_2"), nullptr) << why;

  // The program's dlopen answers a refused path itself, and its dlerror then
  // tells the loader's own words for the name, once; an error of the loader
  // that came after the refusal, or a call to the loader, takes its place.
  constexpr char kWords[] = "libicuuc.so.5_2: cannot open shared object file: No such file or directory";
  char loaderWords[] = "a later error of the loader";
  EXPECT_TRUE(RefuseOpen(refused));
  const char* said = ErrorToTell(nullptr);
  ASSERT_NE(said, nullptr);
  EXPECT_STREQ(said, kWords);
  EXPECT_EQ(ErrorToTell(nullptr), nullptr);
  EXPECT_TRUE(RefuseOpen(refused));
  EXPECT_EQ(ErrorToTell(loaderWords), loaderWords);
  EXPECT_EQ(ErrorToTell(nullptr), nullptr);
  EXPECT_TRUE(RefuseOpen(refused));
  ForgetRefusal();
  EXPECT_EQ(ErrorToTell(nullptr), nullptr);
  for (const char* other : {"libicuuc.so.5_2", "/usr/lib/libicuuc.so.5_2", "/dev/nullx/libicuuc.so.5", ""})
    EXPECT_FALSE(RefuseOpen(other)) << other;
  EXPECT_FALSE(RefuseOpen(nullptr));
  EXPECT_EQ(ErrorToTell(nullptr), nullptr);

  for (const std::string& name : {icu, std::string("libc.so.6"), std::string("libnothere.so.1"),
                                  std::string("/usr/lib/libicuuc.so.5_2")})
    EXPECT_EQ(LibraryToOpen(name.c_str()), name.c_str()) << name;
  EXPECT_EQ(LibraryToOpen(nullptr), nullptr);
}

}  // namespace
}  // namespace orb
