/*
 * Feeds events to the journal and compares the exact lines it produces, along with their colours,
 * the balloons raised and the bytes of the log file. The fixture replaces the clock, the ordinate
 * and the capture state with fixed or settable values, so each line's prefix is known in advance.
 * Tests change the settings and modes directly, and the next journal call works from the new
 * values. Several events are expected to leave no line until the capture flag is set, so those
 * tests make the same call before and after setting it.
 */
#include <gtest/gtest.h>

#include "branches/branch_lines.h"
#include "links/multicast.h"
#include "model/rail_objects.h"
#include "platform/datetime.h"
#include "processing/saut_process_records.h"
#include "terminal/core/term_journal.h"
#include "terminal/core/term_settings.h"
#include "testing/routes.h"
#include "testing/temp_dir.h"

namespace orb {
namespace {

struct TermJournal : ::testing::Test {
  TSets sets;
  TModes modes;
  // Built over the sets and modes above, which have to be declared first so that they exist before
  // the journal and outlive it.
  TProtocol journal{sets, modes};
  std::vector<TBalloon> balloons;
  bool capturing = false;
  // Printed with three decimals and a comma, so the prefix reads "12,346 км.".
  double ordinate = 12.3456;

  TermJournal() {
    // The 45 milliseconds show that the fraction is padded to three digits: " [07-08:09,045]".
    journal.Clock = [] { return EncodeDateTime(2024, 3, 5, 7, 8, 9, 45); };
    // The callbacks read the fixture's members at the time of each call, so a test can change
    // ordinate or capturing between two events.
    journal.Ordinate = [this] { return ordinate; };
    journal.Capturing = [this] { return capturing; };
    journal.OnBalloon = [this](const TBalloon& b) { balloons.push_back(b); };
  }
  // Passing the line count noted earlier as from returns just the lines added since then.
  std::vector<std::string> Texts(std::size_t from = 0) const {
    std::vector<std::string> t;
    for (std::size_t i = from; i < journal.Lines().size(); ++i) t.push_back(journal.Lines()[i].Text);
    return t;
  }
  std::string Last() const { return journal.Lines().empty() ? "" : journal.Lines().back().Text; }
};

TEST_F(TermJournal, FileIsUtf16WithByteOrderMarkAndCrLfAndReadableAfterEachLine) {
  testing::TempDir dir("orb-journal");
  std::string rec = (dir / "2024.03.05 07-08 x.orb.orb").string();
  // A log with the same name already exists. Its contents must be gone afterwards, not continued.
  testing::WriteFileBytes(dir / "2024.03.05 07-08 x.log", "old contents");
  // No file is open yet, so this line reaches the model and is not written to the log later.
  journal.Paste("до файла");
  journal.CreateProtocolFile(rec);
  // Both ".orb" endings of the recording's name give way to a single ".log".
  EXPECT_EQ(journal.ProtocolFileName(), (dir / "2024.03.05 07-08 x.log").string());
  journal.Paste("Аб");
  // Another reader sees the line at once.
  std::string bytes = testing::ReadFileBytes(journal.ProtocolFileName());
  // Two bytes of mark FF FE, then low byte first: А is 10 04, б is 31 04, CR LF is 0D 00 0A 00,
  // ten bytes in all. The length is given because the text holds zero bytes, at which a plain
  // literal would end.
  EXPECT_EQ(bytes, std::string("\xFF\xFE\x10\x04\x31\x04\x0D\x00\x0A\x00", 10));
  // An empty line still writes its CR LF, four bytes. With the next eight the file grows from 10
  // to 22.
  journal.Paste("");
  journal.Paste("Аб");
  journal.Close();
  bytes = testing::ReadFileBytes(dir / "2024.03.05 07-08 x.log");
  EXPECT_EQ(bytes, std::string("\xFF\xFE\x10\x04\x31\x04\x0D\x00\x0A\x00\x0D\x00\x0A\x00\x10\x04\x31\x04\x0D\x00\x0A\x00", 22));
  // After the close lines go to the model only.
  journal.Paste("после");
  EXPECT_EQ(testing::ReadFileBytes(dir / "2024.03.05 07-08 x.log").size(), 22u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"до файла", "Аб", "", "Аб", "после"}));
}

TEST_F(TermJournal, KindTOLMRecordingExtensionIsRemovedWhole) {
  testing::TempDir dir("orb-journal");
  // Cutting just ".orb" would leave the digit behind in the name.
  journal.CreateProtocolFile((dir / "a.orb0").string());
  EXPECT_EQ(ExtractFileName(journal.ProtocolFileName()), "a.log");
}

TEST_F(TermJournal, ExceptToProtocolLinesAndBalloons) {
  // A null line means that the journal text is not compared for that case; balloon tells whether
  // one is expected.
  struct Case {
    TProtocolExceptSource pes;
    TProtocolExceptType pet;
    bool balloonsOn;
    const char* what;
    const char* line;
    bool balloon;
  };
  // The balloon switch governs the data-processing exception: on gives a balloon, off gives none.
  // The settings error raises one even with the switch off, and the unknown source with petNormal
  // raises none even with it on. An unknown source and an unlisted type still get wording of their
  // own.
  const Case cases[] = {
      {pesDataProcessing, petException, true, "ожидании данных",
       " [07-08:09,045] - 12,346 км. - ВНИМАНИЕ! При обработке данных (ожидании данных) произошла ошибка: "
       "Время ожидания данных превысило 3 сек..",
       true},
      {pesDataProcessing, petException, false, "ожидании данных", nullptr, false},
      {pesOption, petError, false, "",
       " [07-08:09,045] - 12,346 км. - ВНИМАНИЕ! При настройке параметров программы  произошла критическая ошибка: "
       "Время ожидания данных превысило 3 сек..",
       true},
      {static_cast<TProtocolExceptSource>(77), petNormal, true, "x",
       " [07-08:09,045] - 12,346 км. - ВНИМАНИЕ! При невыясненных обстоятельствах (x) произошла таинственная "
       "анекдота: Время ожидания данных превысило 3 сек..",
       false},
  };
  for (const Case& c : cases) {
    // The list collects over the whole test, so it is emptied to count one case's balloons.
    balloons.clear();
    modes.ShowBalloonsError = c.balloonsOn;
    // The message brings its own full stop and the journal adds another, hence the two dots at the
    // end of the expected lines.
    journal.ExceptToProtocol(c.pes, c.pet, c.what, "Время ожидания данных превысило 3 сек.");
    if (c.line) { EXPECT_EQ(Last(), c.line); }
    EXPECT_EQ(journal.Lines().back().Color, kJournalMaroon);
    EXPECT_EQ(balloons.size(), c.balloon ? 1u : 0u) << c.line;
  }
  modes.ShowBalloonsError = true;
  balloons.clear();
  journal.ExceptToProtocol(pesDataProcessing, petException, "ожидании данных", "m");
  ASSERT_EQ(balloons.size(), 1u);
  // The balloon is worded separately from the journal line, so its beginning alone is compared, by
  // a search anchored at position 0.
  EXPECT_EQ(balloons[0].Text.rfind("При обработке данных (ожидании данных) произошла ошибка.", 0), 0u);
}

TEST_F(TermJournal, RecordingLines) {
  // The reasons given are 1 for a jump of the path, 4 for the operator and 8 for a critical error;
  // 9 has no reason text, so its line ends after "прекращена".
  for (int source : {1, 4, 8, 9}) journal.DrawStopRecordInProtocol(static_cast<std::uint8_t>(source), "/t/a.orb");
  // With an empty file name the quoted name is left out of the sentence. Code 5 is the end of the
  // route.
  journal.DrawStopRecordInProtocol(5, "");
  // Stops and pauses are followed by an empty line and show the bare file name, while the start
  // line below shows the full path and adds no empty line.
  journal.DrawPauseRecordInProtocol(1, "/t/a.orb");
  journal.DrawStartRecordInProtocol("/t/", "/t/a.orb");
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         " [07-08:09,045] - 12,346 км. - Запись файла с данными \"a.orb\" прекращена, в связи с "
                         "недопустимо большим изменением пути.",
                         "",
                         " [07-08:09,045] - 12,346 км. - Запись файла с данными \"a.orb\" прекращена, оператором.",
                         "",
                         " [07-08:09,045] - 12,346 км. - Запись файла с данными \"a.orb\" прекращена, в связи с "
                         "критической ошибкой в Рабочей программе Терминала.",
                         "",
                         " [07-08:09,045] - 12,346 км. - Запись файла с данными \"a.orb\" прекращена.",
                         "",
                         " [07-08:09,045] - 12,346 км. - Запись файла с данными прекращена, в связи с достижением "
                         "конца маршрута.",
                         "",
                         " [07-08:09,045] - 12,346 км. - Запись файла с данными \"a.orb\"  приостановлена.",
                         "",
                         " [07-08:09,045] - 12,346 км. - Записывается файл с данными: /t/a.orb ",
                     }));
}

TEST_F(TermJournal, SentMulticastMessageIsJournalledWithItsFields) {
  tMCBuffer m = NewMCBuffer();
  m.BndType = kMCBndTypeKTSM;
  m.Sample = 300;
  // The ordinate is printed as kilometres and rounded metres: 12.0456 gives 12 and 46, the metres
  // padded to three places as "12, 46".
  SetMCOrdinate(m, 12.0456);
  SetMCBlockName(m, "Станция: Б");
  // The heading takes its ordinate from this argument and not from the fixture, while the detail
  // lines come from the message.
  journal.AddSendMessageMulticast(12.0456f, m);
  // The message is reused with nothing but the kind changed. 9 is not a known kind, so it is
  // printed as an error with its number, and the other fields must come out as before.
  m.BndType = 9;
  journal.AddSendMessageMulticast(1, m);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         " [07-08:09,045] - 12,046 км. - Отправлена многоадресная рассылка об обнаружении рельсовой цепи:",
                         "                             - признак конца РЦ: КТСМ (8);",
                         "                             - отсчёты пути:   300 (Hex=12C);",
                         "                             - ордината СЦБ:    12, 46  км;",
                         "                             - привязка к маршруту: Станция: Б.",
                         " [07-08:09,045] - 1,000 км. - Отправлена многоадресная рассылка об обнаружении рельсовой цепи:",
                         "                             - признак конца РЦ: ОШИБОЧНЫЙ! (9);",
                         "                             - отсчёты пути:   300 (Hex=12C);",
                         "                             - ордината СЦБ:    12, 46  км;",
                         "                             - привязка к маршруту: Станция: Б.",
                     }));
}

TEST_F(TermJournal, EventTexts) {
  ordinate = 1.5;
  // The jump is given in kilometres and printed in metres without its sign: -0.2 becomes a
  // decrease of 200 m. Zero is worded as an increase, with the number padded to three places.
  journal.RouteOrdinJump(-0.2f);
  journal.RouteOrdinJump(0);
  // With neither joint found no line is added, so a single joint line is expected from these two
  // calls.
  journal.DrawParametersJoint(false, false, 1);
  journal.DrawParametersJoint(false, true, 1);
  // The ordinate passed in is used for the prefix, which therefore reads 2,250 and not 1,500.
  journal.DrawChangeKPT(2.25f, 5, 7);
  journal.ChangeTraction(0, 2);  // idle: nothing
  capturing = true;
  journal.ChangeTraction(0, 2);
  // Command lines carry the time but no ordinate. The number 99 is not in the table and gets the
  // unknown-command text, in maroon.
  journal.ServSysCommandInProtocol(3);
  journal.ServSysCommandInProtocol(99);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         " [07-08:09,045] - 1,500 км. - Произошла смена ординаты. Ордината уменьшилась на 200 м.",
                         " [07-08:09,045] - 1,500 км. - Произошла смена ординаты. Ордината увеличилась на   0 м.",
                         " [07-08:09,045] - 1,000 км. - Обнаружен только левый изостык.",
                         " [07-08:09,045] - 2,250 км. - Произошла смена КПТ-5 на КПТ-7.",
                         " [07-08:09,045] - 1,500 км. - Произошла смена тяги с автономной на  постоянную (смена "
                         "определяется маршрутом).",
                         " [07-08:09,045] - Получена команда СО: установить параметры в Терминале (cмена частоты АЛСН)",
                         " [07-08:09,045] - Получена команда СО: неизвестная команда",
                     }));
  EXPECT_EQ(journal.Lines().back().Color, kJournalMaroon);
}

TEST_F(TermJournal, SAUTPointSourceSignalAndMarkersTexts) {
  ordinate = 1.5;
  // This is the factor printed as Kh for the 23 kHz loop, 0,500. The second point below has no
  // carrier flagged and prints 1,000.
  sets.Altitude.Koef[14] = 0.5;
  TSAUTOutInf p;
  p.Code.TypeSAUT = 2;
  p.F13 = p.F23 = true;  // the last carrier flagged names the loop
  journal.DrawParametersSAUTInProtocol(p, 3.25f);
  // Clearing the whole structure drops the carrier flags too, so the unknown type 7 is printed
  // with empty brackets.
  p = TSAUTOutInf{};
  p.Code.TypeSAUT = 7;
  journal.DrawParametersSAUTInProtocol(p, 3.25f);
  journal.ChangeSourceSignal(2);  // idle: nothing
  capturing = true;
  journal.ChangeSourceSignal(2);
  journal.ImpossibleMarkers();
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         " [07-08:09,045] - 3,250 км. - Обнаружен шлейф САУТ-ЦМ ( 23 кГц ). Kh = 0,500",
                         " [07-08:09,045] - 3,250 км. - Обнаружен шлейф САУТ (). Kh = 1,000",
                         " [07-08:09,045] - 1,500 км. - СО установило тип среды распространения сигнала: шлейф "
                         "мобильный.",
                         " [07-08:09,045] - 1,500 км. - Добавление меток оператора невозможно! Проверьте "
                         "подключённые звуковые устройства и их настройки.",
                     }));
}

TEST_F(TermJournal, JointReceiverSelfTestByTypeAndDevice) {
  // The values fill the fields in their declaration order, so a field added or moved in the
  // structure changes what this result means. The other results are copies with single fields
  // cleared.
  TJLS2STResult ok{true, true, true, true, true, true, true, false};
  TJLS2STResult antenna = ok;
  // ST is cleared together with the failed parts; the list of failed parts is expected from
  // results where it is false.
  antenna.ST = false;
  antenna.LeftAM = false;
  antenna.UOR = false;
  TJLS2STResult coil = ok;
  coil.ST = false;
  coil.RightKPI = false;
  TJLS2STResult lost = ok;
  // ST stays true here: the lost link has to be reported even though no part is marked as failed.
  lost.Connected = false;
  using L = std::vector<std::pair<std::string, bool>>;
  const std::string heading = " ВНИМАНИЕ! УОИС-2.5 не прошло ВСК! Устройства, не прошедшие ВСК:";
  // Type 1 yields no lines at all, and type 9 falls back to the name without a version. The flag
  // beside each text marks a warning. For an early device the antenna is named without its
  // transmitter number, and a failed coil alone still counts as passed.
  const struct {
    std::int32_t type;
    TJLS2STResult result;
    bool early;
    L lines;
  } cases[] = {
      {1, antenna, false, {}},
      {2, ok, false, {{" Все части УОИС-2 прошли ВСК успешно.", false}}},
      {3, lost, false, {{" ВНИМАНИЕ! Связь с УОИС-2.5 отсутствует.", true}}},
      {3, antenna, false, {{heading, true}, {" - левая антенна АМ-1 (Прд. 1)", true}, {" - блок УОР", true}}},
      {3, antenna, true, {{heading, true}, {" - левая антенна АМ-1", true}, {" - блок УОР", true}}},
      // An early device tests only its antennas.
      {3, coil, true, {{" Все части УОИС-2.5 прошли ВСК успешно.", false}}},
      {3, coil, false, {{heading, true}, {" - правая катушка КПИ-3 (Прм. 2)", true}}},
      {9, ok, false, {{" Все части УОИС прошли ВСК успешно.", false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(UORSelfTestLines(c.type, c.result, c.early), c.lines) << c.type;
  // The first character need not be a digit. The numbers 10068 and 10070 after it are early and
  // 10071 is not; "10068" without a leading character does not count.
  for (const auto& [serial, early] : std::vector<std::pair<std::string, bool>>{
           {"010068", true}, {"X10070Z", true}, {"010071", false}, {"10068", false}, {"", false}})
    EXPECT_EQ(IsEarlyUOISDevice(serial), early) << serial;

  sets.TypeUOR = 3;
  sets.StateUOR.JLS2STResult = coil;
  // This serial number is not an early one, so the coil failure is listed instead of being passed
  // over.
  sets.ORB_MNum = "000042";
  journal.DrawUOR_VSK();
  EXPECT_EQ(Texts(), (std::vector<std::string>{heading, " - правая катушка КПИ-3 (Прм. 2)"}));
  EXPECT_EQ(journal.Lines().back().Color, kJournalMaroon);
}

TEST_F(TermJournal, LinkStatesOnlyWhileCapturing) {
  // Outside a capture even a working link leaves no line.
  journal.ThreadOnStatusInProtocol(stWork, 1);
  EXPECT_TRUE(journal.Lines().empty());
  capturing = true;
  // The break is stamped twice, in the prefix and again in brackets at the end, and the line is
  // maroon.
  journal.ThreadOnStatusInProtocol(stConnBreak, 1);
  EXPECT_EQ(Last(), " [07-08:09,045] - 1,000 км. - ВНИМАНИЕ! Сетевое соединение Терминала c БИВм разорвано! "
                    "(07-08:09,045)");
  EXPECT_EQ(journal.Lines().back().Color, kJournalMaroon);
}

TEST_F(TermJournal, CalibrationDumpByKind) {
  // A zero has no reciprocal, so 100000 is printed in its place.
  sets.KoefALSN[0][0] = 0;
  sets.KoefALSN[0][1] = 0.4;  // 1 / 0.4 = 2.5: half to even
  // SAUT coefficients are printed directly, not as reciprocals. Half to even again: 5550.5 gives
  // 5550.
  sets.Koef_SAUT[0][0] = 5550.5;
  modes.TypeWagon = 1;
  journal.DrawCalibrateInProtocol();
  auto t = Texts();
  // Two lines before the coefficients, 17 for each of the two channels and one after them, 37 in
  // all. The first channel therefore starts at t[2] and the second at t[19].
  ASSERT_EQ(t.size(), 2u + 2 * 17 + 1);
  EXPECT_EQ(t[1], " [07-08:09,045] - Текущие калибровочные коэффициенты Терминала.");
  EXPECT_EQ(t[2], " ПК1. Калибр. коэфф. АЛСН 25 Гц: 100000   (0,00000000)");
  EXPECT_EQ(t[3], " ПК1. Калибр. коэфф. АЛСН 50 Гц:      2   (0,40000000)");
  // The ALS-EN carrier's frequency reads with a decimal comma too.
  EXPECT_EQ(t[5].rfind(" ПК1. Калибр. коэфф. АЛС-ЕН 174,38 Гц: ", 0), 0u) << t[5];
  // A coefficient left at its default: 1 / 0.000262 is 3816.79, printed as 3817.
  EXPECT_EQ(t[6], " ПК1. Калибр. коэфф. ТРЦ 420 Гц:   3817 (0,00026200)");
  EXPECT_EQ(t[14], " ПК1. Калибр. коэфф. САУТ 13060 Гц:   5550");
  EXPECT_EQ(t[19], " ПК2. Калибр. коэфф. АЛСН 25 Гц:    396   (0,00252500)");

  std::size_t before = journal.Lines().size();
  // Kind 2 dumps one channel, and its lines lose the ПК prefix.
  modes.TypeWagon = 2;
  journal.DrawCalibrateInProtocol();
  t = Texts(before);
  ASSERT_EQ(t.size(), 2u + 17 + 1);
  EXPECT_EQ(t[2], " Калибр. коэфф. АЛСН 25 Гц: 100000   (0,00000000)");

  before = journal.Lines().size();
  // For kind 100 the call adds nothing, not even the heading.
  modes.TypeWagon = 100;
  journal.DrawCalibrateInProtocol();
  EXPECT_EQ(journal.Lines().size(), before);
}

TEST_F(TermJournal, SettingsDumpOnlyWhileCapturingAndByKind) {
  // Outside a capture the dump is skipped entirely, without a heading.
  journal.DrawSettingsInProtocol();
  EXPECT_TRUE(journal.Lines().empty());
  capturing = true;
  modes.TypeWagon = 1;
  journal.DrawSettingsInProtocol();
  auto ssps = Texts();
  EXPECT_EQ(ssps[4], " Тяга переменная (смена тяги определяется маршрутом).");
  EXPECT_EQ(ssps[5], " Диаметр колеса ССПС: 0,9160 м.");
  EXPECT_NE(std::find(ssps.begin(), ssps.end(), " Рабочий канал: ПК1"), ssps.end());
  EXPECT_NE(std::find(ssps.begin(), ssps.end(), " ПК2. Порог САУТ 30978 Гц:   1000"), ssps.end());
  // Counted from the end because the file size limit is the last line but one.
  EXPECT_EQ(ssps[ssps.size() - 2], " Размер сохраняемых на диск файлов не превышает:   1024 МБайт");

  std::size_t before = journal.Lines().size();
  modes.TypeWagon = 100;
  journal.DrawSettingsInProtocol();
  auto tolm = Texts(before);
  // In the place where kind 1 prints the traction, kind 100 prints the length of a path step.
  EXPECT_EQ(tolm[4], " Шаг кодовых посылок пути: 5,0000 мм.");
  for (const auto& l : tolm) EXPECT_EQ(l.find("Порог САУТ"), std::string::npos);
  // The exact count guards against channel or threshold lines of the other kinds slipping into
  // this dump.
  EXPECT_EQ(tolm.size(), 8u);
}

TEST_F(TermJournal, HeaderAndDeviceTexts) {
  modes.TypeWagon = 100;
  // Shadow mode adds a second line after the one naming the mode.
  modes.ShadowMode = true;
  sets.ORB_MNum = "";
  sets.TypeKSKP = 3;
  // -1 has a text of its own, "absent", which differs from the one for an unknown code.
  sets.TypeDMP = -1;
  // The code is not printed as it is: type 3 appears as version 2.5.
  sets.TypeUOR = 3;
  journal.AddHeaderInProtocol();
  journal.AddModeTerminalInProtocol();
  journal.DrawORB_MN();
  journal.DrawType_KSKP();
  journal.DrawType_DMP();
  journal.DrawType_UOR();
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         " Файл протокола Терминала ТОЛМ создан 2024.03.05 в 07 ч. 08 мин. 09 сек.",
                         " Терминал ТОЛМ запущен в режиме \"ТОЛМ\".",
                         " ВНИМАНИЕ! Терминал запущен в \"Тихом режиме\".",
                         " Cерийный номер ТОЛМ: не получен.",
                         " Тип КСКП: 3 (АЛА, ДК \"Стенвар\").",
                         " Тип ДМП: -1 (отсутствует).",
                         " Тип УОР: 2.5.",
                     }));
  // A kind outside the known ones replaces the first line with a warning.
  modes.TypeWagon = 7;
  EXPECT_EQ(TerminalModeLines(modes, false)[0], " ВНИМАНИЕ! Терминал запущен в некорректном режиме!");
}

TEST_F(TermJournal, CodesOutsideTheirTablesHaveTheirOwnTexts) {
  // One code is put to three tables that do not cover the same numbers.
  struct Case {
    std::int32_t code;
    std::string stock, kskp, dmp;
  };
  // 4 is known for the rolling stock and the КСКП but not for the ДМП, 100 for the rolling stock
  // alone, and 1 for all three. -1 means absent for the ДМП and unknown for the other two.
  const Case cases[] = {
      {4, " Тип подвижного состава:  вагон-лаборатория (ДУП ДПСЛ-САУТ).", " Тип КСКП: 4 (КСКП-4, ССПС).",
       " Тип ДМП: 4 (неизвестен)."},
      {100, " Тип подвижного состава:  локомотив.", " Тип КСКП: 100 (неизвестен).", " Тип ДМП: 100 (неизвестен)."},
      {1, " Тип подвижного состава:  ССПС.", " Тип КСКП: 1 (КСКП-2, ССПС).", " Тип ДМП: 1 (ДМП-1.2)."},
      {-1, " Тип подвижного состава:  неизвестен.", " Тип КСКП: -1 (неизвестен).", " Тип ДМП: -1 (отсутствует)."},
  };
  for (const Case& c : cases) {
    sets.ORBType = sets.TypeKSKP = sets.TypeDMP = c.code;
    EXPECT_EQ(RollingStockTypeText(sets), c.stock);
    EXPECT_EQ(KSKPTypeText(sets), c.kskp);
    EXPECT_EQ(DMPTypeText(sets), c.dmp);
  }
  modes.ShowBalloonsError = true;
  journal.SAUTErrorToProtocol(1136, "m");
  // 1139 is short impulse noise. It is journalled without the warning word and raises no balloon,
  // which is why three calls give two balloons.
  journal.SAUTErrorToProtocol(1139, "m");
  journal.SAUTErrorToProtocol(7, "m");
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         " [07-08:09,045] - 12,346 км. - ВНИМАНИЕ! При сборе данных САУТ произошла ошибка в модуле "
                         "saut.dll. m",
                         " [07-08:09,045] - 12,346 км. - При обработке данных САУТ принята импульсная помеха с длиной "
                         "менее  1 мм.",
                         " [07-08:09,045] - 12,346 км. - ВНИМАНИЕ! При невыявленных обстоятельствах) произошла ошибка в "
                         "модуле saut.dll. m",
                     }));
  ASSERT_EQ(balloons.size(), 2u);
  EXPECT_EQ(balloons[0].Title, "ВНИМАНИЕ! Произошла ошибка.");
  // Lines inside a balloon are separated by a bare CR, unlike the CR LF of the log file.
  EXPECT_EQ(balloons[0].Text,
            "При обработке данных САУТ (в модуле saut.dll) произошла ошибка.\rИнформация о ней занесена в "
            "протокол.\rСообщите об этом разработчикам.");
  balloons.clear();
  journal.ShowBalloonError("x");
  journal.ShowBalloonExceptRoad("y");
  ASSERT_EQ(balloons.size(), 2u);
  EXPECT_EQ(balloons[0].Text,
            "Произошла критическая ошибка: x\rИнформация о ней занесена в протокол.\rСообщите об этом разработчикам.");
  EXPECT_EQ(balloons[0].Icon, TBalloonIcon::Error);
  EXPECT_EQ(balloons[1].Title, "ВНИМАНИЕ! Произошёл сбой.");
  EXPECT_EQ(balloons[1].Text, "y\rИнформация о сбое занесена в протокол.\rСообщите об этом разработчикам.");
  EXPECT_EQ(balloons[1].Icon, TBalloonIcon::Warning);
}

TEST_F(TermJournal, SessionAndDatabaseLines) {
  // The session line names the railway, division and place of the
  // catalogue's current object and the kind of trip.
  TORBBranches branches;
  // The route's contents come from this callback, so it has to be set before SelectRoute is
  // called.
  branches.OnLoadBranchData = [](TBranchLine& b) {
    TStationParams a = test::StationAt("A", 0.0f);
    // The trailing spaces are trimmed in the output. The two dots in "Окт.." are the name's own
    // and the one the sentence adds.
    a.RoadName = "Окт.   ";
    a.Division = 7;
    b.AddStation(a);
    b.AddHaul(test::HaulOf("A - B", 1))->AddWay(test::WayOf("1", 1, 1, 1.0f, 0.1f));
    b.AddStation(test::StationAt("B", 1.0f));
  };
  branches.AddRoute(TRouteParams{1, "A - B"});
  ASSERT_TRUE(branches.SelectRoute(0));
  // Item 0 is station A, and the session line takes its railway, division and station from the
  // object selected here.
  branches.SelectObject(branches.CurrentBranch()->GetBranchItem(0), false);
  // With this value the session is worded as a trip along the route and names the branch.
  modes.SelectRoute = 1;
  journal.TypeSessionBD(branches);
  ordinate = 2.5;
  journal.ChangeRC(300);  // idle: nothing
  capturing = true;
  journal.ChangeRC(300);
  std::string warning;
  // The warning has its own text, longer than the journal line: it adds that the data binding will
  // not be saved.
  journal.OnWarning = [&](const std::string& text) { warning = text; };
  journal.DataBaseError("нет связи");
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         " Железная дорога: Окт.. ШЧ-7.  Станция: A.",
                         " [07-08:09,045] - Начата поездка по маршруту: " + branches.CurrentBranch()->ObjName() + ".",
                         "",
                         " [07-08:09,045] - 2,500 км. - Произошла смена рельсовой цепи. Импульсы ДПС=300 (Hex= 12C).",
                         " [07-08:09,045] - ВНИМАНИЕ! При создании сеанса произошла ошибка. нет связи",
                     }));
  EXPECT_EQ(journal.Lines()[0].Color, kJournalDarkBlue);
  // The breaks in this text are LF CR, in that order, and the comparison is exact.
  EXPECT_EQ(warning, "ВНИМАНИЕ! При создании сеанса произошла ошибка. \n\r\n\rнет связи\n\r\n\rПривязка данных к БД не "
                     "будет сохранена!\n\rСообщите разработчикам программы об ошибке.");
}

}  // namespace
}  // namespace orb
