#include "media/orb_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "links/orb_file_records.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::ScopedEnv;
using testing::TempDir;

constexpr std::size_t kSamplesBegin = 11736;  // ADC_Samples of a data block
constexpr std::size_t kSamplesEnd = 59736;

// Bytes that are nowhere zero, so that cleared ranges show.
std::string Pattern(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(1 + (i * 7 + static_cast<std::size_t>(seed)) % 250);
  return s;
}

std::string Block(const char* signature, std::size_t size, int seed) {
  std::string b = Pattern(size, seed);
  b.replace(0, 4, signature, 4);
  return b;
}

// A full recording file: header, extra header, a settings block, three data
// blocks, a settings block, a data block cut short inside its samples.
std::string FullRecording() {
  TORBHeaderBlock h;
  h.Signature = kORBFullSignature;
  h.StartTime = 45063.5;
  h.StartOrdin = 12.3;
  h.BlockSize = kORBFullBlockSize;
  h.Offset = 49;
  h.SetFileNameText("a.orb");
  std::uint8_t head[kORBHeaderSize];
  EncodeHeader(h, std::span<std::uint8_t, kORBHeaderSize>(head, kORBHeaderSize));
  std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
  bytes += Pattern(kORBExtraHeaderSize, 3);
  bytes += Block("BSET", kORBFullBlockSize, 1);
  for (int i = 0; i < 3; ++i) bytes += Block("BDAT", kORBFullBlockSize, 10 + i);
  bytes += Block("BST0", kORBFullBlockSize, 2);
  bytes += Block("BDT0", 30000, 20);
  return bytes;
}

// The same with the samples of every data block zeroed.
std::string CutRecording(const std::string& full) {
  std::string cut = full;
  const std::size_t first = kORBHeaderSize + kORBExtraHeaderSize;
  for (std::size_t pos = first; pos < cut.size(); pos += kORBFullBlockSize) {
    if (cut.compare(pos, 4, "BDAT") != 0 && cut.compare(pos, 4, "BDT0") != 0) continue;
    const std::size_t end = std::min(cut.size(), pos + kSamplesEnd);
    std::fill(cut.begin() + static_cast<std::ptrdiff_t>(pos + kSamplesBegin), cut.begin() + static_cast<std::ptrdiff_t>(end), '\0');
  }
  return cut;
}

struct ZipContents {
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::map<std::string, int> methods;
};

// Unix permission bits stored for an entry.
unsigned EntryMode(const fs::path& path, const std::string& name) {
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!za) return 0;
  zip_uint8_t os = 0;
  zip_uint32_t attributes = 0;
  const zip_int64_t i = zip_name_locate(za, name.c_str(), 0);
  if (i >= 0) zip_file_get_external_attributes(za, static_cast<zip_uint64_t>(i), 0, &os, &attributes);
  zip_discard(za);
  return os == ZIP_OPSYS_UNIX ? (attributes >> 16) & 0777 : 0;
}

ZipContents ReadZip(const fs::path& path) {
  ZipContents z;
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) {
    ADD_FAILURE() << "cannot open " << path << ": " << err;
    return z;
  }
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    // Strict: a name without the UTF-8 flag would be read as code page 437.
    const std::string name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_STRICT);
    if (!name.empty() && name.back() == '/') {
      z.folders.insert(name);
      continue;
    }
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(zip_fread(f, data.data(), st.size), static_cast<zip_int64_t>(st.size));
      zip_fclose(f);
    }
    z.files[name] = data;
    z.methods[name] = st.comp_method;
  }
  zip_discard(za);
  return z;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class ORBArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    trip = root / "Поездка 1";
    full = FullRecording();
    root.Write("Поездка 1/a.orb", full);
    root.Write("Поездка 1/a.orb0", Block("ORB0", 72 + 49, 4) + Block("BDAT", kORBShortBlockSize, 5));
    root.Write("Поездка 1/a.orbmrkrs", "TripTime;Time;Text;Sound;SoundLen\r1;2;метка;1.wav;0\r");
    root.Write("Поездка 1/notes.txt", "заметки");
    root.Write("Поездка 1/SoundMarkers/1.wav", Pattern(5000, 6));
    root.Write("Поездка 1/ORBResults/session.orbsn", "session");
    root.Write("Поездка 1/ORBResults/2023/result.orbres", Pattern(300, 7));
    fs::create_directories(trip / "Empty");
    // Links out of the trip are neither archived nor followed.
    root.Write("outside/secret.txt", "secret");
    fs::create_directory_symlink(root / "outside", trip / "linkdir");
    fs::create_symlink(root / "outside/secret.txt", trip / "link.txt");
    fs::create_directories(root / "out");
    archive = root / "out" / "trip.zip";
    fs::create_directories(tempRoot);

    arch.SetTempRoot(tempRoot.string());
    arch.SetPauseBetweenFiles(std::chrono::milliseconds(0));
    arch.OnOperation = [this](const std::string& op, const std::string& file) {
      EXPECT_TRUE(file.empty());
      EXPECT_TRUE(dispatcher.IsMainThread());
      texts.push_back(op);
      if (onText) onText(op);
    };
    arch.OnProgress = [this](int p) {
      EXPECT_TRUE(dispatcher.IsMainThread());
      EXPECT_GE(p, 0);
      EXPECT_LE(p, 100);
      progress.push_back(p);
      if (onProgress) onProgress(p);
    };
  }

  void Run() { arch.Archive(trip.string(), archive.string()); }

  // A run whose bar values are parted at the packing's text: the copying's
  // (with the packing's own start, 0, which comes before its text) and the
  // packing's.
  struct TBars {
    std::vector<int> copying, packing;
  };
  TBars RunWithBars() {
    TBars bars;
    bool packs = false;
    onText = [&](const std::string& text) {
      if (text == " Пожалуйста подождите, идет архивирование ...") packs = true;
    };
    onProgress = [&](int p) { (packs ? bars.packing : bars.copying).push_back(p); };
    Run();
    onText = nullptr;
    onProgress = nullptr;
    return bars;
  }

  bool TempRootEmpty() const { return fs::is_empty(tempRoot); }

  TempDir root;
  fs::path trip;
  fs::path archive;
  fs::path tempRoot = root / "cache";
  std::string full;
  ManualDispatcher dispatcher;
  TORBArchiver arch{dispatcher};
  std::vector<std::string> texts;
  std::vector<int> progress;
  std::function<void(const std::string&)> onText;
  std::function<void(int)> onProgress;
};

TEST_F(ORBArchive, ArchivesEveryFileOfEveryFolderWithTheOscillogramsCut) {
  // The temporary folder is private and made under $XDG_CACHE_HOME.
  arch.SetTempRoot("");
  ScopedEnv cache("XDG_CACHE_HOME", tempRoot.string());
  int tempFolders = 0;
  onText = [&](const std::string&) {
    for (const auto& e : fs::directory_iterator(tempRoot)) {
      ++tempFolders;
      EXPECT_EQ(e.path().filename().string().rfind("orbarchive-", 0), 0u);
      EXPECT_EQ(fs::status(e.path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  };

  fs::permissions(trip / "notes.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Run();
  EXPECT_GT(tempFolders, 0);
  EXPECT_TRUE(arch.ArchiveCreated());
  EXPECT_FALSE(arch.Processing());
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Создан архив: " + archive.string());
  EXPECT_TRUE(Contains(texts, " Пожалуйста подождите, идет удаление нефильтрованного массива в файле a.orb ..."));
  EXPECT_TRUE(Contains(texts, " Удаление нефильтрованного массива в файле a.orb завершено."));
  EXPECT_TRUE(Contains(texts, " Пожалуйста подождите, идет копирование файла SoundMarkers/1.wav ..."));
  EXPECT_TRUE(Contains(texts, " Копирование файла SoundMarkers/1.wav завершено."));
  EXPECT_TRUE(Contains(texts, " Пожалуйста подождите, идет архивирование ..."));
  EXPECT_EQ(progress.back(), 0);

  const ZipContents z = ReadZip(archive);
  const std::string p = "Поездка 1/";
  std::map<std::string, std::string> expected = {
      {p + "a.orb", CutRecording(full)},
      {p + "a.orb0", ReadFileBytes(trip / "a.orb0")},
      {p + "a.orbmrkrs", ReadFileBytes(trip / "a.orbmrkrs")},
      {p + "notes.txt", "заметки"},
      {p + "SoundMarkers/1.wav", ReadFileBytes(trip / "SoundMarkers/1.wav")},
      {p + "ORBResults/session.orbsn", "session"},
      {p + "ORBResults/2023/result.orbres", ReadFileBytes(trip / "ORBResults/2023/result.orbres")},
  };
  EXPECT_EQ(z.files.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(z.files.count(name));
    EXPECT_TRUE(z.files.at(name) == bytes);
  }
  EXPECT_EQ(z.folders, (std::set<std::string>{p, p + "Empty/", p + "ORBResults/", p + "ORBResults/2023/",
                                               p + "SoundMarkers/"}));
  EXPECT_EQ(z.methods.at(p + "a.orb"), ZIP_CM_DEFLATE);
  EXPECT_EQ(EntryMode(archive, p + "notes.txt"), 0640u);

  // The cut copy: headers and every byte outside the samples as they were.
  const std::string& cut = z.files.at(p + "a.orb");
  ASSERT_EQ(cut.size(), full.size());
  EXPECT_EQ(cut.substr(0, kORBHeaderSize + kORBExtraHeaderSize), full.substr(0, kORBHeaderSize + kORBExtraHeaderSize));
  const std::size_t firstData = kORBHeaderSize + kORBExtraHeaderSize + kORBFullBlockSize;
  EXPECT_EQ(cut.substr(firstData, kSamplesBegin), full.substr(firstData, kSamplesBegin));
  EXPECT_EQ(cut.substr(firstData + kSamplesBegin, kSamplesEnd - kSamplesBegin), std::string(48000, '\0'));
  EXPECT_EQ(cut.substr(firstData + kSamplesEnd, kORBFullBlockSize - kSamplesEnd),
            full.substr(firstData + kSamplesEnd, kORBFullBlockSize - kSamplesEnd));

  // Nothing outside the trip was touched, and no temporary folder is left.
  EXPECT_EQ(ReadFileBytes(root / "outside/secret.txt"), "secret");
  EXPECT_TRUE(fs::is_symlink(trip / "linkdir"));
  EXPECT_TRUE(TempRootEmpty());
  EXPECT_EQ(ReadFileBytes(trip / "a.orb"), full);
}

TEST_F(ORBArchive, ChoiceOfFiles) {
  struct Case {
    bool cutOsc;
    bool all;
    std::vector<std::string> exts;
    std::set<std::string> files;
    bool orbCut;
  };
  const std::string p = "Поездка 1/";
  EXPECT_TRUE(arch.ArchiveAll());  // every file by default
  const Case cases[] = {
      {true, false, {".ORBMRKRS"}, {p + "a.orb", p + "a.orbmrkrs"}, true},
      {false, false, {".orbmrkrs", ".wav"}, {p + "a.orbmrkrs", p + "SoundMarkers/1.wav"}, false},
      {false, true, {}, {p + "a.orb", p + "a.orb0", p + "a.orbmrkrs", p + "notes.txt", p + "SoundMarkers/1.wav",
                         p + "ORBResults/session.orbsn", p + "ORBResults/2023/result.orbres"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.size());
    fs::remove(archive);
    arch.SetCutOsc(c.cutOsc);
    arch.SetArchiveAll(c.all);
    arch.ORBExtList().Clear();
    for (const auto& e : c.exts) arch.ORBExtList().Add(e);
    Run();
    ASSERT_TRUE(arch.ArchiveCreated());
    const ZipContents z = ReadZip(archive);
    std::set<std::string> names;
    for (const auto& [name, bytes] : z.files) names.insert(name);
    EXPECT_EQ(names, c.files);
    if (z.files.count(p + "a.orb")) {
      EXPECT_TRUE(z.files.at(p + "a.orb") == (c.orbCut ? CutRecording(full) : full));
    }
  }
}

TEST_F(ORBArchive, StopLeavesNoArchive) {
  for (const std::string stopAt : {" Пожалуйста подождите, идет копирование файла notes.txt ...",
                                   " Пожалуйста подождите, идет архивирование ..."}) {
    SCOPED_TRACE(stopAt);
    texts.clear();
    onText = [this, stopAt](const std::string& text) {
      if (text == stopAt) arch.StopProcess();
    };
    Run();
    EXPECT_FALSE(arch.ArchiveCreated());
    EXPECT_TRUE(fs::is_empty(archive.parent_path()));  // no archive, no half-written file
    EXPECT_TRUE(Contains(texts, "Операция прервана пользователем."));
    for (const auto& t : texts) EXPECT_EQ(t.rfind("Создан архив", 0), std::string::npos) << t;
    EXPECT_TRUE(TempRootEmpty());
  }
  // A stop while packing keeps an older archive of that name as it was.
  onText = [this](const std::string& text) {
    if (text == " Пожалуйста подождите, идет архивирование ...") arch.StopProcess();
  };
  root.Write("out/trip.zip", "old archive");
  Run();
  EXPECT_EQ(ReadFileBytes(archive), "old archive");
  // A stop while a big file is being copied.
  fs::remove(archive);
  root.Write("Поездка 1/big.bin", Pattern(64 << 20, 9));
  arch.SetProgressPeriod(std::chrono::milliseconds(1));
  onText = nullptr;
  texts.clear();
  onProgress = [this](int p) {
    if (p > 0) arch.StopProcess();
  };
  Run();
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_TRUE(Contains(texts, "Операция прервана пользователем."));
  EXPECT_TRUE(TempRootEmpty());

  // A stop while libzip is writing the archive: the older archive stays, and
  // libzip's own temporary file is gone.
  texts.clear();
  root.Write("out/trip.zip", "old archive");
  bool packing = false;
  onText = [&](const std::string& text) { packing = text == " Пожалуйста подождите, идет архивирование ..."; };
  onProgress = [&](int p) {
    if (packing && p > 0) arch.StopProcess();
  };
  Run();
  EXPECT_EQ(texts.back(), "Операция прервана пользователем.");
  EXPECT_EQ(ReadFileBytes(archive), "old archive");
  EXPECT_EQ(std::distance(fs::directory_iterator(archive.parent_path()), fs::directory_iterator()), 1);
  onText = nullptr;

  // The next run starts afresh.
  onProgress = nullptr;
  Run();
  EXPECT_TRUE(arch.ArchiveCreated());
}

// The copying of the files is one step: its bar goes up over all files'
// bytes, never back to 0 between two files, and stands at 100 only when the
// last file is copied; the packing then moves a bar of its own.
TEST_F(ORBArchive, TheCopyingMovesOneBarOverEveryFile) {
  for (int k = 0; k < 6; ++k) root.Write("Поездка 1/part" + std::to_string(k) + ".bin", Pattern(4 << 20, k));
  arch.SetProgressPeriod(std::chrono::milliseconds(1));
  std::vector<int> copying = RunWithBars().copying;
  EXPECT_TRUE(arch.ArchiveCreated());
  // The packing's own start (0) came before its text.
  ASSERT_GE(copying.size(), 3u);
  ASSERT_EQ(copying.back(), 0);
  copying.pop_back();
  EXPECT_EQ(copying.back(), 100) << ::testing::PrintToString(copying);
  EXPECT_TRUE(std::is_sorted(copying.begin(), copying.end())) << ::testing::PrintToString(copying);
  EXPECT_EQ(std::count(copying.begin(), copying.end(), 100), 1) << ::testing::PrintToString(copying);
}

// Files each copied within one report period: the bar still stands at the
// share of the files done after each of them, also where the files are empty.
TEST_F(ORBArchive, TheCopyingBarMovesWithEachQuickFile) {
  arch.SetProgressPeriod(std::chrono::hours(1));
  for (const std::size_t size : {std::size_t{64} << 10, std::size_t{0}}) {
    fs::remove_all(trip);
    fs::remove(archive);
    for (int k = 0; k < 4; ++k) root.Write("Поездка 1/part" + std::to_string(k) + ".bin", Pattern(size, k));
    EXPECT_EQ(RunWithBars().copying, (std::vector<int>{0, 25, 50, 75, 99, 100, 0})) << size << " bytes each";
    EXPECT_TRUE(arch.ArchiveCreated()) << size << " bytes each";
  }
}

// Small files take about as long as the pause after each of them, a large one
// as its bytes: the bar moves with each small file too, and the packing ends
// at 100 before the bar is cleared.
TEST_F(ORBArchive, TheBarMovesWithSmallFilesBesideALargeOneAndThePackingEndsAt100) {
  fs::remove_all(trip);
  for (int k = 0; k < 3; ++k) root.Write("Поездка 1/a" + std::to_string(k) + ".txt", Pattern(64, k));
  root.Write("Поездка 1/z.bin", Pattern(4 << 20, 7));
  arch.SetProgressPeriod(std::chrono::hours(1));
  const TBars bars = RunWithBars();
  EXPECT_TRUE(arch.ArchiveCreated());
  // Bytes alone kept the bar at 0 over the three small files.
  EXPECT_EQ(bars.copying, (std::vector<int>{0, 12, 25, 37, 99, 100, 0}));
  EXPECT_EQ(bars.packing, (std::vector<int>{100, 0}));
}

TEST_F(ORBArchive, AFailedCopyIsReportedAndMakesNoArchive) {
  // The file goes before it is copied.
  onText = [&](const std::string& text) {
    if (text == " Пожалуйста подождите, идет копирование файла notes.txt ...") fs::remove(trip / "notes.txt");
  };
  Run();
  EXPECT_FALSE(arch.ArchiveCreated());
  EXPECT_FALSE(fs::exists(archive));
  ASSERT_TRUE(Contains(texts, " Копирование файла notes.txt завершено некорректно."));
  EXPECT_EQ(texts.back().rfind("не удалось открыть файл " + (trip / "notes.txt").string(), 0), 0u) << texts.back();
  for (const auto& t : texts) EXPECT_EQ(t.rfind("Создан архив", 0), std::string::npos) << t;
  EXPECT_TRUE(TempRootEmpty());

  // A full recording file whose header is damaged cannot be cut.
  texts.clear();
  onText = nullptr;
  root.Write("Поездка 1/notes.txt", "заметки");
  root.Write("Поездка 1/b.orb", "XXXX" + Pattern(200, 1));
  Run();
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_TRUE(Contains(texts, " Удаление нефильтрованного массива в файле b.orb завершено некорректно."));
  EXPECT_EQ(texts.back(), "некорректный формат файла");
}

TEST_F(ORBArchive, AFailedPackingIsReported) {
  archive = root / "missing" / "trip.zip";
  Run();
  EXPECT_FALSE(arch.ArchiveCreated());
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], " Архивирование завершено некорректно.");
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_TRUE(TempRootEmpty());
}

TEST_F(ORBArchive, SourcesAndTemporaryFolders) {
  // An empty source does nothing.
  arch.Archive("", archive.string());
  EXPECT_TRUE(texts.empty());
  EXPECT_FALSE(arch.Processing());

  // A trailing delimiter keeps the trip's name.
  arch.Archive(trip.string() + "/", archive.string());
  ASSERT_TRUE(arch.ArchiveCreated());
  EXPECT_TRUE(ReadZip(archive).files.count("Поездка 1/notes.txt"));

  // A missing trip.
  texts.clear();
  fs::remove(archive);
  arch.Archive((root / "nope").string(), archive.string());
  EXPECT_EQ(texts, std::vector<std::string>{"не найден каталог поездки " + (root / "nope").string()});
  EXPECT_FALSE(fs::exists(archive));

  // No temporary folder can be made.
  texts.clear();
  arch.SetTempRoot(root.Write("not-a-folder", "x").string());
  Run();
  EXPECT_EQ(texts, std::vector<std::string>{"Ошибка при создании временного каталога!"});
  EXPECT_FALSE(fs::exists(archive));

  // An archive written into the trip itself is not packed into the next one.
  texts.clear();
  arch.SetTempRoot(tempRoot.string());
  archive = trip / "self.zip";
  Run();
  Run();
  ASSERT_TRUE(arch.ArchiveCreated());
  EXPECT_FALSE(ReadZip(archive).files.count("Поездка 1/self.zip"));
}

TEST_F(ORBArchive, RunOnAnotherThreadReportsProgressOnTheMainThread) {
  root.Write("Поездка 1/big.bin", Pattern(48 << 20, 9));
  arch.SetPauseBetweenFiles(std::chrono::milliseconds(5));
  arch.SetProgressPeriod(std::chrono::milliseconds(1));
  std::atomic<bool> finished{false};
  std::thread runner([&] {
    Run();
    finished = true;
  });
  ASSERT_TRUE(dispatcher.PumpUntil([&] { return finished.load(); }, std::chrono::seconds(60)));
  runner.join();
  EXPECT_TRUE(arch.ArchiveCreated());
  EXPECT_EQ(texts.back(), "Создан архив: " + archive.string());
  EXPECT_EQ(ReadZip(archive).files.at("Поездка 1/big.bin").size(), 48u << 20);
  // The operations were reported while they ran (every report is checked to
  // come on the main thread and to lie in 0..100).
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](int p) { return p > 0; }));
  EXPECT_EQ(progress.back(), 0);
}

TEST_F(ORBArchive, FreeingTheArchiverStopsARunOnAnotherThread) {
  root.Write("Поездка 1/big.bin", Pattern(64 << 20, 9));
  auto other = std::make_unique<TORBArchiver>(dispatcher);
  other->SetTempRoot(tempRoot.string());
  std::atomic<bool> started{false};
  other->OnOperation = [&](const std::string&, const std::string&) { started = true; };
  std::thread runner([&] { other->Archive(trip.string(), archive.string()); });
  ASSERT_TRUE(dispatcher.PumpUntil([&] { return started.load(); }, std::chrono::seconds(30)));
  other.reset();  // returns once the run has ended
  runner.join();
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_TRUE(TempRootEmpty());
}

}  // namespace
}  // namespace orb
