/*
 * Checks the marker table of a trip: a semicolon-separated text file in the trip folder, with
 * voice clips in its SoundMarkers subfolder. The fixture makes the folder; a test opens
 * TORBMarkers on it with a null sound backend, changes markers, and often opens a second object on
 * the same folder to see what reached the disk. Tests that measure a recording gate the backend,
 * call RecMarker, release blocks, wait until CurrTime has caught up and then end the recording,
 * which stores the clip's length. Marker times are fractions of a day.
 */
#include "media/orb_markers.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "media/media_errors.h"
#include "platform/cp1251.h"
#include "testing/sound/sound_null.h"
#include "media/tests/sound_test_support.h"

namespace orb {
namespace {

namespace fs = std::filesystem;
using namespace testsupport;
using Mode = TNullSoundBackend::TMode;

// One second as a fraction of a day, so 3723 * kSec is 01:02:03.
constexpr double kSec = 1.0 / 86400.0;

// Binary mode keeps the table's CR line ends as they are stored. A file that cannot be opened
// reads as empty text.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MediaMarkers : public SoundTest {
 protected:
  // trip_ lies below dir_ of the base fixture, so the base is set up first. A new table takes its
  // name from the folder, here Trip7.
  void SetUp() override {
    SoundTest::SetUp();
    trip_ = dir_ / "Trip7";
    fs::create_directories(trip_);
  }
  std::unique_ptr<TORBMarkers> Open() { return std::make_unique<TORBMarkers>(trip_.string(), Window(), backend_); }
  fs::path trip_;
  std::shared_ptr<TNullSoundBackend> backend_ = std::make_shared<TNullSoundBackend>();
};

TEST_F(MediaMarkers, NewTripGetsAHeaderOnlyTableAndASoundFolder) {
  auto m = Open();
  EXPECT_EQ(m->FileName(), (trip_ / "Trip7.orbmrkrs").string());
  EXPECT_EQ(ReadText(trip_ / "Trip7.orbmrkrs"), "TripTime;Time;Text;Sound;SoundLen\r");
  EXPECT_TRUE(fs::is_directory(trip_ / "SoundMarkers"));
  EXPECT_TRUE(fs::is_empty(trip_ / "SoundMarkers"));
  EXPECT_EQ(m->MarkersCount(), 0);
  EXPECT_EQ(m->MarkersList(), "");

  // A trailing delimiter names the same trip.
  fs::path other = dir_ / "Other";
  fs::create_directories(other);
  TORBMarkers m2(other.string() + "/", Window(), backend_);
  EXPECT_TRUE(fs::exists(other / "Other.orbmrkrs"));
}

// Columns are found by their header names: the row gives Text hi, TripTime 0.5, an empty Sound,
// SoundLen 0 and Time 45000, with a comma as decimal sign. A file whose extension merely begins
// with .orbmrkrs is not taken for a table.
TEST_F(MediaMarkers, AnExistingTableOfAnyNameIsUsed) {
  std::ofstream(trip_ / "x.orbmrkrsx") << "junk";
  std::ofstream(trip_ / "other.orbmrkrs", std::ios::binary) << "Text;TripTime;Sound;SoundLen;Time\rhi;0,5;;0;45000\r";
  auto m = Open();
  EXPECT_EQ(m->FileName(), (trip_ / "other.orbmrkrs").string());
  EXPECT_FALSE(fs::exists(trip_ / "Trip7.orbmrkrs"));
  ASSERT_EQ(m->MarkersCount(), 1);
  EXPECT_EQ(m->GetMarker(0).Text, "hi");
  EXPECT_DOUBLE_EQ(m->GetMarker(0).TripTime, 0.5);
  EXPECT_DOUBLE_EQ(m->GetMarker(0).Time, 45000);
  // Columns keep the file's own order.
  m->AddMarker(0.25, "new");
  // AddMarker appends without sorting: 0.25 stands behind 0.5, and a new object loads the rows in
  // that same order.
  TORBMarkers again(trip_.string(), Window(), backend_);
  EXPECT_EQ(again.GetMarker(1).Text, "new");
  EXPECT_DOUBLE_EQ(again.GetMarker(1).TripTime, 0.25);

  fs::path only = dir_ / "Only";
  fs::create_directories(only);
  std::ofstream(only / "x.orbmrkrsx") << "junk";
  TORBMarkers m3(only.string(), Window(), backend_);
  EXPECT_EQ(m3.FileName(), (only / "Only.orbmrkrs").string());
}

TEST_F(MediaMarkers, RowsWhoseTimesAreNoNumbersAreLeftOutWithANote) {
  // Notes number the rows as they stand in the file, left-out ones included. Rows 2 and 3 have no
  // usable TripTime, row 4 has an empty SoundLen and row 5 a number beyond the accepted range.
  // That makes four notes, and rows 1 and 6 become markers 0 and 1.
  std::ofstream(trip_ / "t.orbmrkrs", std::ios::binary)
      << "TripTime;Time;Text;Sound;SoundLen\r"
         "0,5;45000;first;;0\r"
         ";45000;no time;;0\r"
         "abc;45000;a word;;0\r"
         "0,7;45000;no length;;\r"
         "0,8;45000;endless;x.wav;1e300\r"
         "0,9;45000;last;;0\r"
         "\r";
  auto m = Open();
  ASSERT_EQ(m->MarkersCount(), 2);
  EXPECT_EQ(m->GetMarker(0).Text, "first");
  EXPECT_EQ(m->GetMarker(1).Text, "last");
  // The empty last line is no marker and gets no note.
  ASSERT_EQ(m->Notes().size(), 4u);
  EXPECT_NE(m->Notes()[0].find("метка 2"), std::string::npos) << m->Notes()[0];
  EXPECT_NE(m->Notes()[2].find("SoundLen не число"), std::string::npos) << m->Notes()[2];
  EXPECT_EQ(m->Notes()[3], "метка 5 пропущена: в столбце SoundLen значение вне допуска");
}

// A table made by hand (or damaged) may be wide and long: the header and each
// row are read once, so 300 rows of 20 000 empty columns and a marker open at
// once rather than after minutes of reading the same lines again.
TEST_F(MediaMarkers, AWideAndLongTableOpensInOneReading) {
  const std::string wide(20000, ';');
  std::string text = "TripTime;Time;Text;Sound;SoundLen" + wide + "\r";
  for (int r = 0; r < 300; ++r) text += wide + "\r";
  // A row may have fewer fields than the header. The 300 rows before it hold delimiters alone and
  // pass as empty, without notes.
  text += "0,5;45000;kept;;0\r";
  std::ofstream(trip_ / "t.orbmrkrs", std::ios::binary) << text;
  auto m = Open();
  ASSERT_EQ(m->MarkersCount(), 1);
  EXPECT_EQ(m->GetMarker(0).Text, "kept");
  EXPECT_TRUE(m->Notes().empty());
}

TEST_F(MediaMarkers, AReadOnlyOpeningWritesNothing) {
  TORBMarkers m(trip_.string(), Window(), backend_, TMarkersAccess::ReadOnly);
  EXPECT_EQ(m.MarkersCount(), 0);
  EXPECT_TRUE(fs::is_empty(trip_));
  EXPECT_THROW(m.AddMarker(0.1, "x"), EMarkersError);
  EXPECT_TRUE(fs::is_empty(trip_));
}

// A trip opened to be read (the viewer's load) is left as it was until the
// user stores a marker: the table comes with the first marker, the clip
// folder with the first clip.
TEST_F(MediaMarkers, OpeningToReadMakesTheFilesOnlyWhenAMarkerIsStored) {
  backend_->SetMode(Mode::nmGated);
  TORBMarkers m(trip_.string(), Window(), backend_, TMarkersAccess::OnFirstMarker);
  EXPECT_EQ(m.FileName(), (trip_ / "Trip7.orbmrkrs").string());
  EXPECT_EQ(m.MarkersList(), "");
  // The false keeps this marker in memory: it counts, but no table appears.
  m.AddMarker(0.1, "from the recording", false);
  EXPECT_EQ(m.MarkersCount(), 1);
  EXPECT_TRUE(fs::is_empty(trip_));
  m.AddMarker(0.2, "stored");
  EXPECT_NE(ReadText(trip_ / "Trip7.orbmrkrs").find("stored"), std::string::npos);
  EXPECT_FALSE(fs::exists(trip_ / "SoundMarkers"));
  m.RecMarker(1);
  EXPECT_TRUE(fs::is_directory(trip_ / "SoundMarkers"));
  m.Stop();
}

// Texts typed into the table by hand with blanks and without quotes: the
// line splits at the blanks, and the fields beyond the header's are the rest
// of the text.
TEST_F(MediaMarkers, AHandTypedTextWithBlanksKeepsItsWords) {
  // The table is a file of the system code page.
  std::ofstream(trip_ / "t.orbmrkrs", std::ios::binary) << "TripTime;Time;Text;Sound;SoundLen\r"
                                                          "0,001;45000;" + Utf8ToCp1251("светофор  не горит") +
                                                              ";;0\r"
                                                          "0,002;45000;two words;;0\r"
                                                          "0,003;45000;\"quoted one\";;0\r";
  // Split at the blanks, the row has eight fields for five columns. The three surplus ones belong
  // to Text, so the first four fields form it and 0,5 is still read as TripTime.
  std::ofstream(dir_ / "Other.orbmrkrs", std::ios::binary) << "Text;TripTime;Time;SoundLen;Sound\r"
                                                              "first in the row;0,5;45000;0;\r";
  auto m = Open();
  EXPECT_TRUE(m->Notes().empty()) << m->Notes().front();
  ASSERT_EQ(m->MarkersCount(), 3);
  EXPECT_EQ(m->GetMarker(0).Text, "светофор не горит");
  EXPECT_EQ(m->GetMarker(1).Text, "two words");
  EXPECT_EQ(m->GetMarker(2).Text, "quoted one");
  EXPECT_EQ(m->GetMarker(0).SoundLen, 0.0);
  // Written back, the text is quoted.
  m->EditMarker(2, "quoted one");
  // Editing marker 2 rewrote the whole table, so marker 0 is stored anew as well, now in quotes
  // and with its double blank reduced to one.
  EXPECT_NE(ReadText(trip_ / "t.orbmrkrs").find(";\"" + Utf8ToCp1251("светофор не горит") + "\";"), std::string::npos);

  fs::create_directories(dir_ / "Other");
  fs::rename(dir_ / "Other.orbmrkrs", dir_ / "Other" / "Other.orbmrkrs");
  TORBMarkers other((dir_ / "Other").string(), Window(), backend_);
  ASSERT_EQ(other.MarkersCount(), 1);
  EXPECT_EQ(other.GetMarker(0).Text, "first in the row");
  EXPECT_DOUBLE_EQ(other.GetMarker(0).TripTime, 0.5);
}

// InsertMarker returns the index it chose, behind markers of the same time. Seconds 10, 20, 10, 5,
// 30 therefore give 0, 1, 1, 0, 4, and the texts read abcde. The count event fires for inserts and
// deletions but not for edits.
TEST_F(MediaMarkers, InsertKeepsTripTimeOrder) {
  auto m = Open();
  int counted = 0;
  std::string fileAtEvent;
  m->OnChangeMarkersCount = [&] {
    ++counted;
    fileAtEvent = ReadText(trip_ / "Trip7.orbmrkrs");
  };
  EXPECT_EQ(m->InsertMarker(10 * kSec, "b"), 0);
  EXPECT_EQ(m->InsertMarker(20 * kSec, "d"), 1);
  EXPECT_EQ(m->InsertMarker(10 * kSec, "c"), 1);  // after the equal one
  EXPECT_EQ(m->InsertMarker(5 * kSec, "a"), 0);   // below all
  EXPECT_EQ(m->InsertMarker(30 * kSec, "e"), 4);  // above all: count - 1
  EXPECT_EQ(counted, 5);
  EXPECT_NE(fileAtEvent.find("e"), std::string::npos);  // written before the event
  std::string order;
  for (int i = 0; i < m->MarkersCount(); ++i) order += m->GetMarker(i).Text;
  EXPECT_EQ(order, "abcde");
  m->EditMarker(0, "A");
  EXPECT_EQ(counted, 5);  // an edit keeps the count
  m->DeleteMarker(0);
  EXPECT_EQ(counted, 6);
}

// CR ends a row of the table, so a break left in a text would cut its row in two. Adding and
// editing both turn CR LF into a single blank.
TEST_F(MediaMarkers, LineBreaksNeverBreakTheTable) {
  auto m = Open();
  m->AddMarker(1 * kSec, "x\r\ny");
  m->AddMarker(2 * kSec, "plain");
  m->EditMarker(1, "a\r\nb");
  EXPECT_EQ(m->GetMarker(1).Text, "a b");
  std::string file = ReadText(trip_ / "Trip7.orbmrkrs");
  EXPECT_NE(file.find(";\"a b\";"), std::string::npos);
  TORBMarkers again(trip_.string(), Window(), backend_);
  ASSERT_EQ(again.MarkersCount(), 2);
  EXPECT_EQ(again.GetMarker(0).Text, "x y");
  EXPECT_EQ(again.GetMarker(1).Text, "a b");
}

TEST_F(MediaMarkers, BadIndexesAreRefusedWithTheirNumber) {
  auto m = Open();
  m->AddMarker(0, "a");
  // With one marker in the table these are the nearest indexes on either side of the valid 0.
  for (int bad : {-1, 1}) {
    SCOPED_TRACE(bad);
    std::string expected = "Некорректный индекс метки: " + std::to_string(bad);
    for (auto op : std::vector<std::function<void()>>{[&] { m->DeleteMarker(bad); },
                                                      [&] { m->EditMarker(bad, "x"); },
                                                      [&] { m->GetMarker(bad); },
                                                      [&] { m->DeleteSound(bad); },
                                                      [&] { m->PlayMarker(bad); },
                                                      [&] { m->RecMarker(bad); }}) {
      try {
        op();
        ADD_FAILURE() << "accepted";
      } catch (const EMarkersError& e) {
        EXPECT_EQ(e.Message(), expected);
      }
    }
  }
  EXPECT_EQ(m->MarkersCount(), 1);
}

// Texts longer than 15 characters are cut to 15 and get three dots. The count is of characters,
// not UTF-8 bytes: the Cyrillic text has 16 characters in 30 bytes and loses only its last one.
TEST_F(MediaMarkers, DisplayListShortensTextsAndDropsMissingClips) {
  auto m = Open();
  m->AddMarker(3723 * kSec, "0123456789abcdef");  // 16 characters
  m->AddMarker(10 * kSec, "0123456789abcde");     // 15
  m->AddMarker(11 * kSec, "Пятнадцать букв!");    // 16 Cyrillic and others
  m->AddMarker(12 * kSec, "clip");
  m->AddMarker(13 * kSec, "gone");
  WriteClip((trip_ / "SoundMarkers" / "c.wav").string(), ClipBytes(32000));
  TORBMarker c = m->GetMarker(3);
  c.Sound = "c.wav";
  // The list shows this stored value, 62 s as 01:02; it is not measured from the clip.
  c.SoundLen = 62 * kSec;
  m->SetMarker(3, c);
  TORBMarker g = m->GetMarker(4);
  g.Sound = "missing.wav";
  g.SoundLen = 5 * kSec;
  m->SetMarker(4, g);

  // MarkersList is more than a query: it clears Sound and SoundLen of a marker whose clip file is
  // gone and saves the table. Its result is comma text, which the string list splits back into
  // rows.
  TStringList items;
  items.SetCommaText(m->MarkersList());
  ASSERT_EQ(items.Count(), 5);
  std::string blank(17, ' ');
  EXPECT_EQ(items.Strings(0), "   1  01:02:03  " + blank + "  0123456789abcde...");
  EXPECT_EQ(items.Strings(1), "   2  00:00:10  " + blank + "  0123456789abcde");
  EXPECT_EQ(items.Strings(2), "   3  00:00:11  " + blank + "  Пятнадцать букв...");
  EXPECT_EQ(items.Strings(3), "   4  00:00:12  Зв. 01:02  clip");
  EXPECT_EQ(items.Strings(4), "   5  00:00:13  " + blank + "  gone");
  // The missing clip is forgotten, on disk too.
  EXPECT_EQ(m->GetMarker(4).Sound, "");
  EXPECT_EQ(m->GetMarker(4).SoundLen, 0.0);
  TORBMarkers again(trip_.string(), Window(), backend_);
  EXPECT_EQ(again.GetMarker(4).Sound, "");
  EXPECT_EQ(again.GetMarker(3).Sound, "c.wav");
}

TEST_F(MediaMarkers, ListingWorksOnAReadOnlyTable) {
  auto m = Open();
  m->AddMarker(0, "gone");
  TORBMarker g = m->GetMarker(0);
  g.Sound = "missing.wav";
  m->SetMarker(0, g);
  // The table cannot be replaced: its name is taken by a folder meanwhile.
  fs::remove(trip_ / "Trip7.orbmrkrs");
  fs::create_directory(trip_ / "Trip7.orbmrkrs");
  std::string list;
  // Listing drops the missing clip and tries to save that. The folder in the table's place makes
  // the save fail, and the list must come back all the same.
  EXPECT_NO_THROW(list = m->MarkersList());
  EXPECT_NE(list.find("gone"), std::string::npos);
}

TEST_F(MediaMarkers, ClipNamesCannotLeaveTheSoundFolder) {
  std::ofstream(dir_ / "evil") << "keep me";
  std::ofstream(trip_ / "notes.txt") << "keep me too";
  auto m = Open();
  // Seen from SoundMarkers, the first name leads to dir_/evil and the second to notes.txt, both of
  // which exist here. SetMarker accepts such names, but SoundPath answers them with an empty
  // string, so nothing is played or deleted through them.
  const char* names[] = {"../../evil", "../notes.txt", "/etc/passwd", "sub/x.wav", "..", "a\\..\\b"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    m->AddMarker(0, "x");
    TORBMarker k = m->GetMarker(0);
    k.Sound = name;
    m->SetMarker(0, k);
    EXPECT_EQ(m->SoundPath(name), "");
    m->PlayMarker(0);
    EXPECT_EQ(m->Sound(), nullptr);
    m->DeleteSound(0);
    EXPECT_EQ(m->GetMarker(0).Sound, "");
    // DeleteSound has cleared the name, so it is set again for DeleteMarker to meet it too.
    k.Sound = name;
    m->SetMarker(0, k);
    m->DeleteMarker(0);
  }
  EXPECT_TRUE(fs::exists(dir_ / "evil"));
  EXPECT_TRUE(fs::exists(trip_ / "notes.txt"));
  EXPECT_TRUE(fs::exists(trip_ / "Trip7.orbmrkrs"));
  // Clip names are made from the marker's Time with a decimal comma, so a comma has to pass.
  EXPECT_TRUE(TORBMarkers::IsPlainFileName("45123,5.wav"));
}

TEST_F(MediaMarkers, VoiceClipIsRecordedStoredAndPlayed) {
  backend_->SetMode(Mode::nmGated);
  auto m = Open();
  m->AddMarker(7 * kSec, "с голосом");
  m->SetOutputLevel(100);
  // The clip's name is fixed as soon as recording starts, while SoundLen stays 0 until the
  // recording ends.
  m->RecMarker(0);
  EXPECT_TRUE(m->RecMode());
  TORBMarker k = m->GetMarker(0);
  EXPECT_EQ(k.Sound, FloatToStr(k.Time, CommaFormatSettings()) + ".wav");
  EXPECT_EQ(k.SoundLen, 0.0);
  // A block is 3200 bytes and lasts 0.2 s, so five give 1.0 s and the 16000 bytes checked below.
  backend_->Release(5);
  ASSERT_TRUE(backend_->WaitBlocks(5, 5000));
  // Blocks handed out by the backend need not have been counted by the recorder yet, so CurrTime
  // is polled as well. The loop gives up after 1000 tries rather than hang.
  for (int i = 0; i < 1000 && m->CurrTime() < 1.0 * kSec; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(m->FullTime(), 0.0);
  m->Stop();
  EXPECT_FALSE(m->RecMode());
  EXPECT_NEAR(m->GetMarker(0).SoundLen / kSec, 1.0, 1e-9);

  TORBMarkers again(trip_.string(), Window(), backend_);
  TORBMarker r = again.GetMarker(0);
  EXPECT_EQ(r.Sound, k.Sound);
  EXPECT_NEAR(r.SoundLen / kSec, 1.0, 1e-9);
  EXPECT_EQ(r.Text, "с голосом");
  auto clip = ClipData(again.SoundPath(r.Sound));
  ASSERT_EQ(clip.size(), 16000u);

  backend_->SetMode(Mode::nmInstant);
  m->PlayMarker(0);
  ASSERT_NE(m->Sound(), nullptr);
  EXPECT_EQ(m->Sound()->OutputLevel(), 100);
  ASSERT_TRUE(WaitEnd());
  EXPECT_EQ(m->ProcentPosition(), 100u);
  EXPECT_DOUBLE_EQ(m->FullTime() / kSec, 1.0);
  m->Stop();
  auto played = backend_->Streams().back().Blocks;
  ASSERT_EQ(played.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_TRUE(std::equal(played[i].begin(), played[i].end(), clip.begin() + static_cast<long>(i * 3200)));

  // A new recording replaces the clip of the same name.
  backend_->SetMode(Mode::nmGated);
  // Time has not changed, so the clip keeps its name. Two blocks give 0.4 s and 6400 bytes, which
  // shows that nothing of the longer clip remains.
  m->RecMarker(0);
  backend_->Release(2);
  ASSERT_TRUE(backend_->WaitBlocks(backend_->BlockCount() + 2, 5000));
  for (int i = 0; i < 1000 && m->CurrTime() < 0.4 * kSec; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m->Stop();
  EXPECT_NEAR(m->GetMarker(0).SoundLen / kSec, 0.4, 1e-9);
  EXPECT_EQ(ClipData(m->SoundPath(k.Sound)).size(), 6400u);

  m->DeleteSound(0);
  // k is the copy taken during the first recording; the marker itself has lost the name by now.
  EXPECT_FALSE(fs::exists(m->SoundPath(k.Sound)));
  EXPECT_EQ(m->GetMarker(0).Sound, "");
  m->PlayMarker(0);  // no clip: nothing plays
  EXPECT_EQ(m->Sound(), nullptr);
}

// The object has to keep the recording marker's index in step with inserts and deletions, or Stop
// would store the length with the wrong marker.
TEST_F(MediaMarkers, RecordingFollowsItsMarkerThroughOtherChanges) {
  backend_->SetMode(Mode::nmGated);
  auto m = Open();
  m->AddMarker(10 * kSec, "first");
  m->AddMarker(20 * kSec, "second");
  m->RecMarker(1);
  m->InsertMarker(1 * kSec, "before");  // the recording marker moves to 2
  m->DeleteMarker(0);                   // and back to 1
  backend_->Release(1);
  ASSERT_TRUE(backend_->WaitBlocks(1, 5000));
  for (int i = 0; i < 1000 && m->CurrTime() < 0.2 * kSec; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  m->Stop();
  EXPECT_NEAR(m->GetMarker(1).SoundLen / kSec, 0.2, 1e-9);
  EXPECT_EQ(m->GetMarker(0).SoundLen, 0.0);

  // Deleting the marker that records stops the recording first.
  m->RecMarker(0);
  std::string clip = m->SoundPath(m->GetMarker(0).Sound);
  m->DeleteMarker(0);
  EXPECT_EQ(m->Sound(), nullptr);
  EXPECT_FALSE(fs::exists(clip));
  EXPECT_EQ(m->MarkersCount(), 1);
}

// Leaving the inner block destroys the object with the recording still running and no Stop called,
// so the destructor has to store the 0.2 s in the table.
TEST_F(MediaMarkers, DestroyStoresTheLengthOfARunningRecording) {
  backend_->SetMode(Mode::nmGated);
  {
    auto m = Open();
    m->AddMarker(0, "x");
    m->RecMarker(0);
    backend_->Release(1);
    ASSERT_TRUE(backend_->WaitBlocks(1, 5000));
    for (int i = 0; i < 1000 && m->CurrTime() < 0.2 * kSec; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  TORBMarkers again(trip_.string(), Window(), backend_);
  EXPECT_NEAR(again.GetMarker(0).SoundLen / kSec, 0.2, 1e-9);
}

// The default opening makes the clip folder at once, so a plain file of that name already makes
// the constructor throw.
TEST_F(MediaMarkers, SoundFolderThatCannotBeMadeIsReported) {
  std::ofstream(trip_ / "SoundMarkers") << "a file in the way";
  try {
    Open();
    FAIL();
  } catch (const EMarkersError& e) {
    EXPECT_EQ(e.Message(), "не удалось создать каталог " + (trip_ / "SoundMarkers").string());
  }
}

}  // namespace
}  // namespace orb
