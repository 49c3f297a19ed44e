// The options dialog's behaviour without widgets: the checks of "Ввод" in
// their order, what a failing check leaves taken over, the snapshot of
// "Отмена", the immediate steppers and the key filters.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/prompts.h"
#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "viewer/core/options_dialog.h"

namespace orb {
namespace {

// A complete dialog over its own temporary directory. The members are built in order, since the
// file needs the directory and the prompts, and the model needs the settings and the file. Each
// case takes a new one because applying changes both the settings and the disk.
struct Dialog {
  testing::TempDir dir{"options"};
  ScriptedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file{dir / "orbview.ini", prompts, dir.Str("orbview.log")};
  TOptionsDialogModel model{settings, &file};
  Dialog() {
    settings.DMP_Threshold = 4.0;  // as reading the settings leaves it
    // Activating loads the fields and takes the snapshot for cancelling, so the threshold has to
    // be set before it.
    model.Activate();
  }
};

TEST(ViewerOptionsDialog, AFailingCheckShowsItsPageAndKeepsWhatWasTakenOver) {
  Dialog d;
  // The kinds of traction current are checked and stored one after another. The first gets a valid
  // 2,5; the last gets a least value of 3 above its greatest of 2,9, so the check fails there.
  d.model.SetField(ofCurrMinAuto25, "2,5");
  d.model.SetField(ofCurrMinConst, "3");
  d.model.SetField(ofCurrMaxConst, "2,9");
  int applied = 0;
  d.model.OnApplied = [&] { ++applied; };
  const TOptionsApplyResult r = d.model.Apply();
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Message, "Минимальное значение тока больше максимального!");
  EXPECT_EQ(r.Page, "АЛСН");
  EXPECT_EQ(r.SubPage, "Постоянная");
  EXPECT_FLOAT_EQ(d.settings.MinLimitCurrentALSN[0], 2.5f);  // the kinds before it are taken over
  // The failing kind keeps its old 2.0, although 3 was typed.
  EXPECT_FLOAT_EQ(d.settings.MinLimitCurrentALSN[3], 2.0f);
  EXPECT_FALSE(std::filesystem::exists(d.dir / "orbview.ini"));  // nothing written
  EXPECT_EQ(applied, 0);

  // Each text is a proper number that breaks one check: a greatest value under its least one, such
  // as 100 ms against 120 ms, or a depth above 100 percent.
  struct Case {
    TOptionsField field;
    const char* text;
    const char* message;
  } cases[] = {{ofMaxInt, "100", kIntervalsText}, {ofMaxCurrSaut, "0,1", kCurrentsText},
               {ofMaxCurrEN, "0,1", kCurrentsText}, {ofDeepPAM, "101", kPAMText}};
  for (const auto& c : cases) {
    Dialog e;
    e.model.SetField(c.field, c.text);
    EXPECT_EQ(e.model.Apply().Message, c.message) << c.text;
  }
  Dialog pam;
  pam.model.SetField(ofDeepPAM, "100");
  EXPECT_TRUE(pam.model.Apply().Ok);
  // The field is in percent and the setting is a fraction, so 100 is the upper bound and becomes
  // 1.0.
  EXPECT_DOUBLE_EQ(pam.settings.Deep_PAM_EN, 1.0);
  EXPECT_TRUE(std::filesystem::exists(pam.dir / "orbview.ini"));
  // A field without a number: its page says so and nothing is taken over.
  for (const auto& [field, text, page, subPage] :
       {std::tuple{ofMinCurr0, "1,2,3", "АЛСН", ""}, std::tuple{ofCurrMaxVar, "", "АЛСН", "Переменая"},
        std::tuple{ofDeepPAM, "", "АЛС-ЕН", ""}, std::tuple{ofMinCurrSaut, ",", "САУТ", ""}}) {
    Dialog bad;
    // A valid change ahead of the bad text. If the values were stored while the fields are being
    // read, the interval would end as 170 instead of 180.
    bad.model.SetField(ofMaxInt, "170");
    bad.model.SetField(field, text);
    const TOptionsApplyResult r = bad.model.Apply();
    // Unlike a least value above its greatest, a text that is no number stops everything before
    // the first setting is stored.
    EXPECT_FALSE(r.Ok) << text;
    EXPECT_EQ(r.Message, Format(kNotANumberText, {std::string(text)})) << text;
    EXPECT_EQ(r.Page, page);
    EXPECT_EQ(r.SubPage, subPage);
    EXPECT_EQ(bad.settings.MaxInterval_1, 180);
  }
}

// Every field with a range, a value below and above it: "Ввод" refuses it
// with the range on the field's page before anything is taken over, and
// the file is not written; the bounds themselves pass as the range says.
TEST(ViewerOptionsDialog, EveryRangedFieldRefusesAValueOutsideItsRange) {
  // The texts outside and inside are tried one at a time, each in a new dialog.
  struct Case {
    TOptionsField field;
    std::vector<const char*> outside;
    const char* range;  // as the message names it
    const char* page;
    std::vector<const char*> inside;
  };
  // The cases keep bare pointers into this string, so it must outlive them and stay unchanged.
  const std::string currents = "больше 0 и меньше 100 А";
  std::vector<Case> cases = {
      {ofMinCurr0, {"0"}, "больше 0 А", "АЛСН", {"0,01", "120"}},
      {ofSNR, {"0", "101"}, "от 1 до 100 дБ", "АЛСН", {"1", "100"}},
      {ofMinCurrEN, {"0", "10"}, "больше 0 и меньше 10 А", "АЛС-ЕН", {"0,001"}},
      {ofMaxCurrEN, {"0", "10"}, "больше 0 и меньше 10 А", "АЛС-ЕН", {"9,99"}},
      {ofMinCurr0EN, {"0"}, "больше 0 А", "АЛС-ЕН", {"0,01"}},
      {ofMinCurrSaut, {"0", "1,01"}, "больше 0 и не больше 1 А", "САУТ", {"0,01"}},
      {ofMaxCurrSaut, {"0", "1,01"}, "больше 0 и не больше 1 А", "САУТ", {"1"}},
      {ofMPField, {"0"}, "больше 0 мТл", "Магн. поле", {"0,1", "35"}},
  };
  // The least values pass with 0,001 and the greatest ones below with 99,99, so that the later
  // comparison within a pair cannot fail instead of the range check.
  for (TOptionsField f : {ofCurrMinAuto25, ofCurrMinAuto50, ofCurrMinVar, ofCurrMinConst})
    cases.push_back({f, {"0", "100"}, currents.c_str(), "АЛСН", {"0,001"}});
  for (TOptionsField f : {ofCurrMaxAuto25, ofCurrMaxAuto50, ofCurrMaxVar, ofCurrMaxConst})
    cases.push_back({f, {"0", "100", "2150"}, currents.c_str(), "АЛСН", {"99,99"}});
  // One sub-page per kind of traction current, in the order of the fields.
  const char* subPages[] = {"Авт. АЛСН 25 Гц", "Авт. АЛСН 50 Гц", "Переменая", "Постоянная"};
  for (const Case& c : cases) {
    for (const char* text : c.outside) {
      Dialog d;
      d.model.SetField(ofMaxInt, "170");  // the first value "Ввод" would take over
      d.model.SetField(c.field, text);
      const TOptionsApplyResult r = d.model.Apply();
      EXPECT_FALSE(r.Ok) << c.field << " " << text;
      EXPECT_EQ(r.Message, "Значение \"" + std::string(text) + "\" выходит за допустимые пределы (" + c.range + ")!");
      EXPECT_EQ(r.Page, c.page) << c.field;
      // Least and greatest value of a kind are neighbours in the enumeration, so half the offset
      // from the first field is the kind: offsets 2 and 3 both give 1, the 50 Hz page.
      const bool traction = c.field >= ofCurrMinAuto25 && c.field <= ofCurrMaxConst;
      EXPECT_EQ(r.SubPage, traction ? subPages[(c.field - ofCurrMinAuto25) / 2] : "") << c.field;
      EXPECT_EQ(d.settings.MaxInterval_1, 180) << c.field << " " << text;
      EXPECT_FALSE(std::filesystem::exists(d.dir / "orbview.ini")) << c.field << " " << text;
    }
    for (const char* text : c.inside) {
      Dialog d;
      // The other end of a pair moves along so that the least stays below the greatest.
      if (c.field == ofMinCurrEN) d.model.SetField(ofMaxCurrEN, "9,99");
      if (c.field == ofMaxCurrSaut) d.model.SetField(ofMinCurrSaut, "0,4");
      d.model.SetField(c.field, text);
      // An empty message stands for success.
      EXPECT_EQ(d.model.Apply().Message, "") << c.field << " " << text;
    }
  }
  // The intervals keep their own text.
  for (const auto& [field, text] : {std::pair{ofMinInt, "0"}, std::pair{ofMaxInt, "1000"}}) {
    // 0 and 1000 are the whole numbers just outside 1 to 999.
    Dialog d;
    d.model.SetField(field, text);
    EXPECT_EQ(d.model.Apply().Message, "Длительность первого интервала выходит за допустимые пределы (от 1 до 999 мс)!");
  }
  // The magnetisation's field acts as it is typed: a value outside its
  // range is not taken.
  Dialog d;
  // The first text is taken; the two after it must leave 2.5 in place, not reset it.
  d.model.SetMPFieldText("2,5");
  d.model.SetMPFieldText("0");
  d.model.SetMPFieldText("-1");
  EXPECT_DOUBLE_EQ(d.settings.DMP_Threshold, 2.5);
}

TEST(ViewerOptionsDialog, CancelPutsTheSnapshotBackButNotTheImmediateControls) {
  Dialog d;
  d.model.SetField(ofMaxInt, "170");
  d.model.SetField(ofMinCurr0, "9");
  // 0,1 A lies within the field's own range but under the least SAUT current, so it passes the
  // range check and fails only at the later comparison.
  d.model.SetField(ofMaxCurrSaut, "0,1");
  EXPECT_FALSE(d.model.Apply().Ok);  // fails at SAUT, after the intervals and MinCurr_0
  EXPECT_EQ(d.settings.MaxInterval_1, 170);
  EXPECT_DOUBLE_EQ(d.settings.MinCurr_0, 9.0);
  // Stepped before cancelling and read back afterwards, so the comparison below shows that the
  // snapshot leaves this setting out.
  d.model.StepDMP(true);
  const double threshold = d.settings.DMP_Threshold;
  d.model.Cancel();
  // The value from activation returns, which is neither the typed 9 nor the 4,00 that the defaults
  // put into the field.
  EXPECT_DOUBLE_EQ(d.settings.MinCurr_0, 6.0);
  EXPECT_EQ(d.settings.MaxInterval_1, 180);
  EXPECT_DOUBLE_EQ(d.settings.DMP_Threshold, threshold);
}

TEST(ViewerOptionsDialog, SoundControlsActAtOnceAndCancelKeepsThem) {
  Dialog d;
  // The first name depends on the flag, which shows for which sound system a list was requested.
  d.model.InputDevicesList = [](bool directSound) {
    return std::vector<std::string>{directSound ? "DX микрофон" : "Микрофон", "Линейный вход"};
  };
  d.model.OutputDevicesList = [](bool) { return std::vector<std::string>{"Динамики"}; };
  // The first activation ran in the constructor, before the list functions were set, so the lists
  // are loaded by a second one.
  d.model.Activate();
  EXPECT_EQ(d.model.InputDevices, (std::vector<std::string>{"DX микрофон", "Линейный вход"}));
  int told = 0;
  d.model.OnSoundChanged = [&] { ++told; };
  d.model.SetInputDevice(1);
  // Above the scale: the level is stored as 100, and the change is still reported.
  d.model.SetOutputLevel(140);
  d.model.SetUseDirectSound(false);
  EXPECT_EQ(told, 3);
  EXPECT_EQ(d.model.InputDevices.front(), "DX микрофон");  // the lists are not refilled
  d.model.Cancel();
  EXPECT_EQ(d.settings.InputDevice, 1);
  EXPECT_EQ(d.settings.OutputLevel, 100);
  EXPECT_FALSE(d.settings.UseDirectSound);
  // Only a new activation asks for the lists again, now with DirectSound off.
  d.model.Activate();
  EXPECT_EQ(d.model.InputDevices.front(), "Микрофон");
}

TEST(ViewerOptionsDialog, SteppersWrapAround) {
  // Positions before and after one step. The signal-to-noise stepper runs from 1 to 100 and the
  // magnetic one from 1 to 200 tenths, that is 0.1 to 20.0. A start at 0, under the range, also
  // goes to 100 when stepped down.
  struct Case {
    bool snr;
    int from;
    bool up;
    int to;
  } cases[] = {{true, 100, true, 1}, {true, 1, false, 100}, {true, 0, false, 100}, {true, 50, true, 51},
               {false, 200, true, 1}, {false, 1, false, 200}};
  for (const auto& c : cases) {
    Dialog d;
    if (c.snr) {
      d.settings.Level_SNR_ALSN = c.from;
      // Activated again, because the setting was changed after the constructor had loaded the
      // fields.
      d.model.Activate();
      d.model.StepSNR(c.up);
      EXPECT_EQ(d.settings.Level_SNR_ALSN, c.to);
      EXPECT_EQ(std::stoi(d.model.Field(ofSNR)), c.to);  // the field shows the position
    } else {
      d.settings.DMP_Threshold = c.from / 10.0;
      d.model.Activate();
      d.model.StepDMP(c.up);
      EXPECT_DOUBLE_EQ(d.settings.DMP_Threshold, c.to / 10.0);
    }
  }
  Dialog d;
  // An emptied field is a normal state while typing, and the next valid text must still be taken.
  d.model.SetMPFieldText("");
  d.model.SetMPFieldText("1,5");
  EXPECT_DOUBLE_EQ(d.settings.DMP_Threshold, 1.5);
}

TEST(ViewerOptionsDialog, DefaultsAndKeyFilters) {
  Dialog d;
  d.model.SetField(ofMinInt, "1");
  // Fills the fields only; the number of decimals differs by field, three for the traction
  // currents, two for the least ALSN current and none for whole numbers.
  d.model.Defaults();
  EXPECT_EQ(d.model.Field(ofMinInt), "120");
  EXPECT_EQ(d.model.Field(ofCurrMaxVar), "25,000");
  EXPECT_EQ(d.model.Field(ofCurrMinAuto50), "1,200");
  EXPECT_EQ(d.model.Field(ofMinCurr0), "4,00");
  EXPECT_EQ(d.model.Field(ofDeepPAM), "30");
  std::string typed;
  // On a Russian layout the letters б and ю sit on the keys of comma and full stop, so all four
  // characters give a comma. The x and the minus are dropped, which leaves 1,5 and three more
  // commas. The filter looks at one key at a time and does not stop repeated commas.
  for (char32_t c : std::u32string(U"1б5ю,.x-")) {
    if (auto k = FilterRealKey(c)) typed += *k == U',' ? ',' : *k == U'.' ? '.' : static_cast<char>(*k);
  }
  EXPECT_EQ(typed, "1,5,,,");
  EXPECT_TRUE(FilterIntegerKey(U'7'));
  // Backspace has to pass, or a typed digit could not be deleted.
  EXPECT_TRUE(FilterIntegerKey(U'\b'));
  EXPECT_FALSE(FilterIntegerKey(U','));
  EXPECT_FALSE(FilterRealKey(U'ж'));
}

TEST(ViewerOptionsDialog, TheMagnetCarTakesOverOnlyItsOwnControls) {
  Dialog d;
  d.settings.TypeWagon = TypeWagonTOLM;
  d.model.Activate();
  // As a greatest interval 1 would fail against the least of 120, but for this car the field is
  // not looked at, so applying succeeds.
  d.model.SetField(ofMaxInt, "1");
  d.model.TypeOrdin = 2;
  EXPECT_TRUE(d.model.Apply().Ok);
  EXPECT_EQ(d.settings.MaxInterval_1, 180);
  EXPECT_EQ(d.settings.TypeOrdin, 2);
  // The selection is replaced as a whole: the fourth signal on, the others off.
  EXPECT_EQ(d.settings.SelectedSignals, (TSelectedSignals{false, false, false, true, false}));
}

}  // namespace
}  // namespace orb
