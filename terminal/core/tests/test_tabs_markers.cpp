// The markers tab on a trip's markers object with the sound back end of the
// tests: selection, new and deleted markers, clips.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "testing/sound/sound_null.h"
#include "media/tests/sound_test_support.h"
#include "platform/exception.h"
#include "terminal/core/tab_markers.h"
#include "testing/scripted_prompts.h"

namespace orb {
namespace {

using Mode = TNullSoundBackend::TMode;

// Joins the tab model to a real markers object whose sound goes to the null back end. The model's
// callbacks read the fixture's fields when called, so a test can change the trip time, drop the
// route or remove the input between two steps.
class MarkersTab : public testsupport::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // In gated mode sound blocks pass when a test releases them, which fixes the length of a
    // recording.
    backend_->SetMode(Mode::nmGated);
    markers_ = std::make_unique<TORBMarkers>(dir_.string(), Window(), backend_);
    model_ = std::make_unique<TMarkersTabModel>(prompts_);
    model_->TripTime = [this] { return tripTime_; };
    model_->RouteOrdinate = [this] {
      // The exception stands for a trip without a route; its text is what the operator's message
      // is later compared with.
      if (!route_) throw Exception("Отсутствует ссылка на класс маршрута");
      return 123.4567;
    };
    model_->InputAvailable = [this] { return input_; };
    model_->SetMarkers(markers_.get());
    model_->ClearMarkers();
  }
  void TearDown() override {
    // The model holds a plain pointer to the markers, so it goes first. Resetting it here also
    // ends it before prompts_, which is declared later and would otherwise be destroyed earlier.
    model_.reset();
    markers_.reset();
    SoundTest::TearDown();
  }

  // Shared with the markers object, so that a test can steer the back end while it is in use.
  std::shared_ptr<TNullSoundBackend> backend_ = std::make_shared<TNullSoundBackend>();
  std::unique_ptr<TORBMarkers> markers_;
  std::unique_ptr<TMarkersTabModel> model_;
  ScriptedPrompts prompts_;
  TDateTime tripTime_ = 0;
  bool route_ = true;
  bool input_ = true;
};

TEST_F(MarkersTab, NewMarkersAreSelectedAndDeletionKeepsAPlace) {
  EXPECT_EQ(model_->Selected(), -1);
  EXPECT_FALSE(model_->MemoEnabled() || model_->DeleteEnabled() || model_->RecordEnabled());
  const TFormatSettings saved = UserFormatSettings();
  UserFormatSettings().DecimalSeparator = ',';
  for (int i = 0; i < 3; ++i) {
    // TDateTime counts days, so i / 86400 puts the markers one second apart.
    tripTime_ = i / 86400.0;
    model_->NewMarker();
  }
  UserFormatSettings() = saved;
  ASSERT_EQ(model_->List().size(), 3u);
  EXPECT_EQ(model_->Selected(), 2);
  // A new marker's memo starts with its ordinate, rounded to three decimals: 123.4567 becomes
  // 123,457.
  EXPECT_EQ(model_->MemoText(), "123,457 км.");
  EXPECT_TRUE(model_->MemoEnabled() && model_->RecordEnabled());
  EXPECT_FALSE(model_->PlayEnabled());

  // Answers are queued before the call that asks. A refusal leaves all three markers; the
  // confirmed deletions then go 3, 2, 1, 0 and the selection 1, 0, -1.
  prompts_.QueueAnswer(TPromptResult::No);
  model_->DeleteMarker();
  EXPECT_EQ(model_->List().size(), 3u);
  prompts_.QueueAnswer(TPromptResult::Yes);
  model_->DeleteMarker();  // the last one: the new last is selected
  EXPECT_EQ(model_->List().size(), 2u);
  EXPECT_EQ(model_->Selected(), 1);
  EXPECT_EQ(prompts_.Last().text, "Удалить данную метку?");
  model_->Select(0);
  prompts_.QueueAnswer(TPromptResult::Yes);
  model_->DeleteMarker();  // the same place holds the next one
  EXPECT_EQ(model_->Selected(), 0);
  prompts_.QueueAnswer(TPromptResult::Yes);
  model_->DeleteMarker();
  EXPECT_EQ(model_->Selected(), -1);
  EXPECT_FALSE(model_->MemoEnabled() || model_->RecordEnabled() || model_->PlayEnabled());
}

TEST_F(MarkersTab, NewMarkerDuringARecordingStopsItFirst) {
  model_->NewMarker();
  model_->SetRecord(true);
  ASSERT_TRUE(model_->RecordDown());
  EXPECT_TRUE(model_->TimerRunning());
  // Five blocks make up one second of sound, the clip length checked below.
  backend_->Release(5);
  ASSERT_TRUE(backend_->WaitBlocks(5, 5000));
  // The recorder's time may lag behind the delivered blocks, so the test polls it, for a bounded
  // number of tries, before the new marker ends the clip.
  for (int i = 0; i < 1000 && markers_->CurrTime() < 1.0 / 86400; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  model_->NewMarker();
  EXPECT_FALSE(model_->RecordDown());
  EXPECT_NEAR(markers_->GetMarker(0).SoundLen * 86400, 1.0, 1e-6);
  ASSERT_EQ(model_->List().size(), 2u);
  EXPECT_EQ(model_->Selected(), 1);
  // The first marker has its clip: it plays, it cannot be recorded over.
  model_->Select(0);
  EXPECT_FALSE(model_->RecordEnabled());
  EXPECT_TRUE(model_->PlayEnabled() && model_->SoundDeleteEnabled());
  // Playback needs no released blocks in this mode and runs to its end by itself.
  backend_->SetMode(Mode::nmInstant);
  model_->SetPlay(true);
  EXPECT_FALSE(model_->SoundDeleteEnabled());
  ASSERT_TRUE(WaitEnd());
  // The timer and the end of playback are called by hand, as no window loop drives them here. The
  // timer moves the track to 100, and EndOfPlayback takes it back to 0 and releases the button.
  model_->Timer();
  EXPECT_EQ(model_->TrackPosition(), 100);
  EXPECT_EQ(model_->SoundLabel(), "Длительность записи 00 мин 01 сек. Текущее время: 00 мин 01 сек");
  model_->EndOfPlayback();
  EXPECT_FALSE(model_->PlayDown());
  EXPECT_EQ(model_->TrackPosition(), 0);
  EXPECT_TRUE(model_->SoundDeleteEnabled());
  prompts_.QueueAnswer(TPromptResult::Yes);
  // Deleting the clip keeps the marker, which can then be recorded again.
  model_->DeleteSound();
  EXPECT_EQ(prompts_.Last().text, "Удалить звуковое сообщение\r\n в данной метке?");
  EXPECT_TRUE(model_->RecordEnabled());
}

TEST_F(MarkersTab, WithoutInputOrRouteOrMarkers) {
  input_ = false;
  model_->NewMarker();
  // A missing sound input does not prevent the marker itself, just its recording.
  EXPECT_FALSE(model_->RecordEnabled());
  // Without a route: the running clip stops, no marker, one message.
  input_ = true;
  model_->Select(0);
  model_->SetRecord(true);
  route_ = false;
  // The recording is stopped before the ordinate is asked for, so it ends even though the callback
  // throws and the list stays at one marker.
  model_->NewMarker();
  EXPECT_FALSE(model_->RecordDown());
  EXPECT_EQ(model_->List().size(), 1u);
  EXPECT_EQ(prompts_.Last().text, "Отсутствует ссылка на класс маршрута");
  // Outside a capture nothing happens and the timer stops itself.
  model_->CloseMarkers(false);
  model_->NewMarker();
  model_->Timer();
  EXPECT_FALSE(model_->TimerRunning());
  EXPECT_TRUE(model_->List().empty());
}

}  // namespace
}  // namespace orb
