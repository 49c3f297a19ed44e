/*
 * Builds the lines of the terminal's journal in Russian and delivers them to memory, to a listener
 * and to a log on disk. The event methods format a text with a decimal comma, usually behind a
 * time stamp and the current ordinate, and hand it to Paste or Line; Line stores it, tells OnLine
 * and passes it on to the log. The log has to be opened with CreateProtocolFile first: lines
 * written before that stay in memory and are not copied into it later. The texts depend on sets_
 * and modes_ as they stand at the moment of the call, so a caller changes a setting before
 * reporting it. Several texts come from free functions, which give the same wording without a
 * journal.
 */
#include "terminal/core/term_journal.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "branches/branch_lines_catalogue.h"
#include "links/multicast.h"
#include "model/rail_objects.h"
#include "platform/cp1251.h"
#include "platform/exception.h"
#include "platform/file_operations.h"
#include "platform/user_messages.h"
#include "processing/saut_process_records.h"
#include "terminal/core/code_text.h"
#include "terminal/core/term_settings.h"

namespace orb {

namespace {

const TFormatSettings& Comma() {
  return CommaFormatSettings();
}

// A balloon whose text ends asking to tell the developers.
void BalloonToDevelopers(const std::function<void(const TBalloon&)>& OnBalloon, const char* Title,
                         const std::string& Text, TBalloonIcon Icon) {
  // Without a listener no balloon is built. The "\r" breaks the line inside the balloon's text, as
  // in the texts the callers pass.
  if (OnBalloon) OnBalloon({Title, Text + "\rСообщите об этом разработчикам.", Icon});
}

// Rounds 1 / k with k limited to 0.00001 .. 1 (the calibration dump).
long long CalibrValue(double k) {
  // The lower limit keeps the division away from zero: k = 0 becomes 0.00001 and gives 100000. The
  // upper one keeps the result from falling under 1: k = 3 is taken as 1 and gives 1. In between,
  // k = 0.00125 gives 800.
  double kk = std::min(std::max(k, 0.00001), 1.0);
  return RoundHalfEven(1.0 / kk);
}

// Parallel to the second index of Koef_TRC: text i names the carrier of coefficient i, so the
// order here may change only together with that array.
const char* const kTRCCarrierTexts[8] = {"420", "480", "580", "720", "780", "4545", "5000", "5555"};
// Parallel to the second index of both Koef_SAUT and Hold_SAUT; a changed order would put the
// wrong frequency beside a coefficient and beside a threshold.
const char* const kSAUTCarrierTexts[5] = {"13060", "19622", "23256", "27000", "30978"};

}  // namespace

// Decodes one code point at a time and writes it as one or two 16-bit units, low byte first. No
// byte order mark is added here: CreateProtocolFile writes it once at the head of the log, and a
// mark per call would land in the middle of the text.
std::string Utf8ToUtf16LE(std::string_view utf8) {
  std::string out;
  // Enough for valid UTF-8 without growing again: a character of one, two or three bytes becomes
  // two bytes, one of four bytes becomes four, so the result is at most twice the input.
  out.reserve(utf8.size() * 2);
  std::size_t pos = 0;
  auto put = [&](std::uint16_t u) {
    // The low byte goes out first whatever the byte order of the machine, which is what the FF FE
    // mark of the log promises.
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  // Utf8Next moves pos on through its reference; the loop ends only because of that.
  while (pos < utf8.size()) {
    char32_t cp = Utf8Next(utf8, pos);
    if (cp >= 0x10000) {
      // Above U+FFFF a character needs a surrogate pair: the 20 bits left after the subtraction
      // are split into ten and ten. U+1F600 leaves 0xF600, whose upper part 0x3D gives D83D and
      // whose lower part 0x200 gives DE00, so the bytes are 3D D8 00 DE.
      cp -= 0x10000;
      put(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      put(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      put(static_cast<std::uint16_t>(cp));
    }
  }
  return out;
}

// The phrase says where an error happened and opens the sentence after "ВНИМАНИЕ!", hence the
// capital letter. The switch has no default, so a compiler that checks enumerations can point out
// a new value that has no text yet.
std::string ExceptSourceText(TProtocolExceptSource PES) {
  switch (PES) {
    case pesNone: return "В неопределённом месте";
    case pesStartMeasurings: return "При старте измерений";
    case pteStopMeasurings: return "При остановке измерений";
    case pesCloseSessionBD: return "При завершении работы с Базой Данных";
    case pesMarkers: return "При инициализации звуковых устройств";
    case pesDataProcessing: return "При обработке данных";
    case pesSaveDataTC: return "При сохранении данных о РЦ";
    case pesSAUTProcessing: return "При обработке данных САУТ";
    case pesMultiCust: return "При многоадресной рассылке";
    case pesSS: return "При работе с Сервисным оборудованием";
    case pesOption: return "При настройке параметров программы";
  }
  // Reached by a value that matches none of the cases, so the caller gets a usable phrase in that
  // case too.
  return "При невыясненных обстоятельствах";
}

// The word follows "произошла" in the journal's sentences, so a new text has to be a feminine noun
// in the nominative.
std::string ExceptTypeText(TProtocolExceptType PET) {
  switch (PET) {
    case petException: return "ошибка";
    case petError: return "критическая ошибка";
    default: return "таинственная анекдота";
  }
}

std::string SerialNumberText(const TSets& Sets, const TModes& Modes) {
  // The C of "Cерийный" is the Latin letter, as the journal always had it.
  std::string s = " Cерийный номер " + std::string(Modes.TypeWagon == kKindTOLM ? "ТОЛМ" : "ОРБ") + ": ";
  // The number arrives from outside and may not be there yet; an empty string is reported as not
  // received instead of leaving the line open after the colon.
  return Sets.ORB_MNum.empty() ? s + "не получен." : s + Sets.ORB_MNum + ".";
}

// Code 0 means that no type was received, which is kept apart from a code missing in the table:
// that one falls to the last argument, " неизвестен.". The table's texts bring their own leading
// space, since the heading ends with the colon.
std::string RollingStockTypeText(const TSets& Sets) {
  const char* t = CodeText(Sets.ORBType,
                           {{0, " не получен."},
                            {1, " ССПС."},
                            {2, " ДК \"Стенвар\"."},
                            {3, " вагон-лаборатория (ДУП Л178)."},
                            {4, " вагон-лаборатория (ДУП ДПСЛ-САУТ)."},
                            {5, " ДК \"Стенвар-2\"."},
                            {100, " локомотив."}},
                           " неизвестен.");
  return std::string(" Тип подвижного состава: ") + t;
}

// The raw code is printed before its explanation, so an unlisted one can still be read from the
// journal: 9 gives " Тип КСКП: 9 (неизвестен).".
std::string KSKPTypeText(const TSets& Sets) {
  return " Тип КСКП: " + std::to_string(Sets.TypeKSKP) +
         CodeText(Sets.TypeKSKP,
                  {{0, " (не получен)."},
                   {1, " (КСКП-2, ССПС)."},
                   {2, " (КСКП-2мод, ССПС )."},
                   {3, " (АЛА, ДК \"Стенвар\")."},
                   {4, " (КСКП-4, ССПС)."},
                   {5, " (АЛА, ВЛ)."}},
                  " (неизвестен).");
}

// Here 0 is a real type and -1 stands for an absent device, unlike the neighbouring texts, where 0
// means that nothing was received.
std::string DMPTypeText(const TSets& Sets) {
  return " Тип ДМП: " + std::to_string(Sets.TypeDMP) +
         CodeText(Sets.TypeDMP, {{-1, " (отсутствует)."}, {0, " (ДМП-1)."}, {1, " (ДМП-1.2)."}}, " (неизвестен).");
}

// Codes 1 and 2 are printed as they are, but code 3 is shown as 2.5, so the number in the journal
// is not the stored code in that case.
std::string UORTypeText(const TSets& Sets) {
  switch (Sets.TypeUOR) {
    case 0: return " Тип УОР: не получен.";
    case 1:
    case 2: return " Тип УОР: " + std::to_string(Sets.TypeUOR) + ".";
    case 3: return " Тип УОР: 2.5.";
    default: return " Тип УОР: неизвестен.";
  }
}

// Gives exactly one line for the mode, a warning if TypeWagon is none of the four known kinds, and
// a second line when ShadowMode is on. WithProductName only decides whether the product is named
// in the mode line; the warning about an incorrect mode is the same either way.
std::vector<std::string> TerminalModeLines(const TModes& Modes, bool WithProductName) {
  std::vector<std::string> lines;
  const std::string orb = WithProductName ? " Терминал ОРБ запущен" : " Терминал запущен";
  const std::string tolm = WithProductName ? " Терминал ТОЛМ запущен" : " Терминал запущен";
  switch (Modes.TypeWagon) {
    case 1: lines.push_back(orb + " в режиме \"ССПС\"."); break;
    case 2: lines.push_back(orb + " в режиме \"СТЕНВАР\"."); break;
    case 3: lines.push_back(orb + " в режиме \"вагон-лаборатория\"."); break;
    case 100: lines.push_back(tolm + " в режиме \"ТОЛМ\"."); break;
    default: lines.push_back(" ВНИМАНИЕ! Терминал запущен в некорректном режиме!"); break;
  }
  if (Modes.ShadowMode) lines.push_back(" ВНИМАНИЕ! Терминал запущен в \"Тихом режиме\".");
  return lines;
}

// ---------------------------------------------------------------------------

TProtocol::TProtocol(const TSets& Sets, const TModes& Modes) : sets_(Sets), modes_(Modes) {}

// Closes the log if one is still open, so the owner need not call FreeProtocolFile first.
TProtocol::~TProtocol() { FreeProtocolFile(); }

// The journal's formatted numbers go through here to get the decimal comma whatever the system's
// locale: 12.345 with %.3F becomes "12,345".
std::string TProtocol::Fmt(const char* fmt, std::initializer_list<FormatArg> args) const {
  return Format(Comma(), fmt, args);
}

// Takes the time from Clock when one is set, otherwise from the system. The result looks like "
// [14-05:09,123] -" and ends without a space, so the text joined to it has to start with one.
std::string TProtocol::JournalStamp() const {
  TDateTime t = Clock ? Clock() : Now();
  return " [" + FormatDateTime("hh-nn:ss,zzz", t, Comma()) + "] -";
}

void TProtocol::CreateProtocolFile(const std::string& RecordingFileName) {
  // The former log is closed before the new one is tried. If the opening then fails and throws,
  // the journal has no log at all and goes on in memory.
  FreeProtocolFile();
  std::string ext = ExtractFileExt(RecordingFileName);
  std::string name = RemoveAllSubstr(ExtractFileName(RecordingFileName), ext) + ".log";
  std::string path = JoinPath(ExtractFileDir(RecordingFileName), name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw Exception("Не удалось создать файл протокола " + path + ": " + std::strerror(errno));
  // FF FE marks the file as UTF-16 with the low byte first, matching what Utf8ToUtf16LE produces.
  // It has to be written before file_ is set, as from then on Line may append text.
  static const char bom[2] = {'\xFF', '\xFE'};
  std::fwrite(bom, 1, 2, f);
  std::fflush(f);
  file_ = f;
  fileName_ = path;
}

// May be called repeatedly and with no log open: the pointer is cleared after closing, so a second
// call does not close the same file twice. The name goes with it, so an empty fileName_ means that
// there is no log.
void TProtocol::FreeProtocolFile() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  fileName_.clear();
}

void TProtocol::AddDataInProtocolFile(const std::string& Str) {
  // Having no log is a normal state, not an error; the line has already reached memory and the
  // listener.
  if (!file_) return;
  // The line end is added before the conversion so that it is widened to UTF-16 too; plain CR LF
  // bytes appended afterwards would shift all the units that follow.
  std::string bytes = Utf8ToUtf16LE(Str + "\r\n");
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  // The order matters: fflush hands the buffered bytes to the system, and the fdatasync after it
  // asks for them to be put on the disk. The other way round, the line just written would be left
  // out. The price is a wait for the disk on every line, on the calling thread.
  std::fflush(file_);
  ::fdatasync(fileno(file_));
}

// Writes in the current colour color_. Line does not change color_, so a single coloured line
// leaves the colour of later Paste calls alone.
void TProtocol::Paste(const std::string& Str) { Line(Str, color_); }

// The single way into the journal; what bypasses it is missing from memory, from the listener or
// from the log. The listener is called before the file is written, so an OnLine that itself adds a
// line puts it into the log ahead of this one, although in memory it comes after it.
void TProtocol::Line(const std::string& Str, std::uint32_t Color) {
  lines_.push_back({Str, Color});
  if (OnLine) OnLine(lines_.back());
  AddDataInProtocolFile(Str);
}

// --- Header and state -------------------------------------------------------

void TProtocol::AddHeaderInProtocol() {
  TDateTime t = Clock ? Clock() : Now();
  Paste(Fmt(" Файл протокола Терминала %S создан %S",
            {DeviceName(modes_), FormatDateTime("yyyy.mm.dd в hh ч. nn мин. ss сек.", t, Comma())}));
}

void TProtocol::AddModeTerminalInProtocol() {
  for (const auto& l : TerminalModeLines(modes_, true)) Paste(l);
}

// An empty optional means that the block did not answer, and a line saying so takes the place of
// the value. The versions of the two companion programs work differently: an empty string leaves
// their line out altogether.
void TProtocol::AddVersionsInProtocol(const std::optional<std::string>& BlockVersions,
                                      const std::optional<std::int32_t>& BlockRunTimeMinutes,
                                      const std::string& OwnVersion, const std::string& ProgramPath,
                                      const std::string& AtlasVersion, const std::string& ViewVersion) {
  const std::string unit = MeasuringUnitName(modes_);
  Paste(BlockVersions ? Fmt(" Версии программного обеспечения %S:  %S.", {unit, *BlockVersions})
                      : " Не удалось получить версию программного обеспечения" + unit + ".");
  // Whole hours, the remainder dropped: 150 minutes are shown as 2.
  Paste(BlockRunTimeMinutes ? Fmt(" Время наработки %S: %1D ч.", {unit, *BlockRunTimeMinutes / 60})
                            : " Не удалось получить время наработки" + unit + ".");
  const std::string product = modes_.TypeWagon == kKindTOLM ? "ТОЛМ" : "ОРБ";
  if (!AtlasVersion.empty()) Paste(Fmt(" Версия программы \"Редактор БД\": %S.", {AtlasVersion}));
  Paste(Fmt(" Версия программы \"Терминал %S\": %S.   (%S)", {product, OwnVersion, ProgramPath}));
  if (!ViewVersion.empty()) Paste(Fmt(" Версия программы \"Анализатор %S\": %S.", {product, ViewVersion}));
}

void TProtocol::AddVersionsBDInProtocol(std::int32_t DataBaseVersion, const std::string& DataBaseName) {
  // With no more than one line in the journal nothing is written, not even the blank lines around
  // the section. So this must come after other lines have been added, not first.
  if (lines_.size() <= 1) return;
  Paste("");
  if (modes_.DataBase) {
    Paste(Fmt(" Терминал работает с базой данных (БД) версии %3D.", {DataBaseVersion}));
    Paste(Fmt(" Версия структуры ж.-д. объектов: %D.", {11}));
    Paste(" База данных расположена: " + DataBaseName);
  }
  Paste("");
}

// These five put the texts of the free functions above into the journal in the current colour,
// without a time stamp. They show what sets_ holds at the call, so the values have to have been
// received by then, or the "не получен" variants appear.
void TProtocol::DrawORB_MN() { Paste(SerialNumberText(sets_, modes_)); }
void TProtocol::DrawORB_Type() { Paste(RollingStockTypeText(sets_)); }
void TProtocol::DrawType_KSKP() { Paste(KSKPTypeText(sets_)); }
void TProtocol::DrawType_DMP() { Paste(DMPTypeText(sets_)); }
void TProtocol::DrawType_UOR() { Paste(UORTypeText(sets_)); }

void TProtocol::DrawCalibrateInProtocol() {
  // This kind gets no calibration section, not even its heading.
  if (modes_.TypeWagon == kKindTOLM) return;
  Paste("");
  Paste(JournalStamp() + " Текущие калибровочные коэффициенты Терминала.");
  // Stenvar has one channel and its lines carry no channel prefix; the other kinds get two sets of
  // lines, marked ПК1 and ПК2. Index c counts from 0, the printed number from 1.
  const int channels = modes_.TypeWagon == kKindStenvar ? 1 : 2;
  for (int c = 0; c < channels; ++c) {
    std::string prefix = modes_.TypeWagon == kKindStenvar ? "" : Fmt(" ПК%1D.", {c + 1});
    for (int f = 0; f < 3; ++f) {
      double k = sets_.KoefALSN[c][f];
      // The frequency follows from the index: f = 0, 1, 2 gives 25, 50 and 75 Hz. The rounded
      // reciprocal is limited by CalibrValue, while the coefficient in brackets is the stored one,
      // so for k = 0 the line shows 100000 beside a plain zero.
      Paste(prefix + Fmt(" Калибр. коэфф. АЛСН %2D Гц: %6D   (%5.8F)", {25 * (f + 1), CalibrValue(k), k}));
    }
    double ken = sets_.KoefALS_EN[c];
    Paste(prefix + Fmt(" Калибр. коэфф. АЛС-ЕН 174,38 Гц: %6D   (%5.8F)", {CalibrValue(ken), ken}));
    for (int i = 0; i < 8; ++i) {
      double k = sets_.Koef_TRC[c][i];
      Paste(prefix + Fmt(" Калибр. коэфф. ТРЦ %S Гц: %6D (%5.8F)", {kTRCCarrierTexts[i], CalibrValue(k), k}));
    }
    // These coefficients are printed directly, just rounded: no reciprocal is taken and no raw
    // value follows in brackets, so the numbers cannot be compared with those of the lines above.
    for (int i = 0; i < 5; ++i)
      Paste(prefix +
            Fmt(" Калибр. коэфф. САУТ %S Гц: %6D", {kSAUTCarrierTexts[i], RoundHalfEven(sets_.Koef_SAUT[c][i])}));
  }
  Paste("");
}

void TProtocol::DrawModesInProtocol() {
  Paste("");
  if (modes_.TypeWagon == kKindTOLM) {
    Paste(std::string("В Терминале ТОЛМ включён режим работы") + " " +
          (modes_.DataBase ? "с базой данных" : "без базы данных"));
  } else {
    // Only modes that are switched on get a line; one that is off shows by its absence.
    Paste(" В Терминале ОРБ включены режимы:");
    if (modes_.ALSN) Paste(" - измерения АЛСН");
    if (modes_.ALS_EN) Paste(" - измерения АЛС-ЕН");
    if (modes_.TRC) Paste(" - измерения ТРЦ");
    if (modes_.SAUT) Paste(" - обнаружения и измерения параметров шлейфов САУТ");
    if (modes_.IzS) Paste(" - обнаружения изолирующих стыков");
    if (modes_.DMP) Paste(" - оценки остаточной магнитной индукции в рельсовых цепях");
    if (modes_.DataBase) Paste(" - работы с базой данных");
  }
  Paste("");
}

void TProtocol::DrawSettingsInProtocol() {
  // Outside a capture the settings are not written, so a call made before the recording has
  // started leaves no trace in the journal.
  if (!IsCapturing()) return;
  const TSets& s = sets_;
  const TModes& m = modes_;
  const bool tolm = m.TypeWagon == kKindTOLM;
  Paste("");
  Paste(JournalStamp() + " Текущие настройки Терминала.");
  Paste(" Тип локомотива: " + s.TypeLocomotive);
  Paste(Fmt(" Номер поезда: %4D", {s.NumTrain}));
  if (!tolm) {
    const char* traction[] = {"автономная", "переменная", "постоянная"};
    Paste(Fmt(" Тяга %S (смена тяги %S).",
              {s.TractionLocomotive < 3 ? traction[s.TractionLocomotive] : "неизвестная",
               m.TractionFromRoute ? "определяется маршрутом" : "производится оператором"}));
  }
  // The way is measured by a step in millimetres for these two kinds and by the wheel's diameter
  // in metres for the rest. ChangeWheel makes the same distinction and has to stay in step with
  // this one.
  if (m.TypeWagon == kKindStenvar || tolm)
    Paste(Fmt(" Шаг кодовых посылок пути: %1.4F мм.", {s.ResolutionRoadStenvar}));
  else
    Paste(Fmt(" Диаметр колеса ССПС: %2.4F м.", {s.DiametrWheel}));
  if (!tolm) {
    // The base is stored in kilometres and shown in metres: 0.0145 is printed as 14,500. The
    // offset of the coils on the next line is converted the same way.
    Paste(Fmt(" Колёсная база вагона: %2.3F м.", {s.VagonBase * 1000.0}));
    Paste(Fmt(" Вынос %S относительно оператора: %2.3F м.",
              {m.TypeWagon < 2 ? "приёмных катушек" : "антенны АЛА", s.Offset_KPI * 1000.0}));
    // Above 1 the kinds left here carry the antenna whose heights are listed. Below 2 it is the
    // working channel that matters instead, counted from 0 in the settings and from 1 in the
    // journal.
    if (m.TypeWagon > 1) {
      if (s.Altitude.Enabled) {
        Paste(Fmt(" Высота подвеса правой катушки антенны АЛА и антенны САУТ: %5D.", {s.Altitude.ValueRight}));
        Paste(Fmt(" Высота подвеса левой катушки антенны АЛА: %5D.", {s.Altitude.ValueLeft}));
        Paste(Fmt(" Усреднённая высота подвеса антенны АЛА: %5D.", {s.Altitude.ValueMean}));
      } else {
        Paste(" Высота подвеса антенны АЛА не учитывается!");
      }
    }
    if (m.TypeWagon < 2) Paste(Fmt(" Рабочий канал: ПК%1D", {s.Work_Ch + 1}));
    if (m.ALS_EN) {
      Paste("");
      const char* types[] = {"Москва - СПб", "Адлер - Альпика", "Адлер - Сочи"};
      // The type indexes the table of names, so both ends of its range are checked before the
      // access; anything outside 0 to 2 is reported as an unknown type.
      Paste(std::string(" Тип декодирования АЛС-ЕН: ") +
            (m.TypeALS_EN >= 0 && m.TypeALS_EN < 3 ? types[m.TypeALS_EN] : "неизвестный тип"));
    }
  }
  const std::string unit = MeasuringUnitName(m);
  Paste(Fmt(" IP-адрес %S: %S, Порт %S: %5D, Порт СО: %5D.", {unit, m.IP, unit, m.Port, m.PortSS}));
  if (!tolm) {
    const bool stenvar = m.TypeWagon == kKindStenvar;
    // One kind reports where it sends its multicast messages, the others their synchroniser
    // channels, the pulses per wheel turn and the chosen frequency. The same flag then limits the
    // thresholds below to one channel without a prefix.
    if (stenvar) {
      Paste(Fmt(" IP-адрес многоадресной рассылки: %S, Порт многоадресной рассылки: %5D.",
                {m.MultiCast.IP_Client, m.MultiCast.Port_Client}));
    } else {
      Paste(Fmt(" Включены каналы Синхронизатора: %2D.", {s.NumChannelsSyn}));
      Paste(Fmt(" Количество импульсов датчика пути и скорости, приходящееся на один оборот колеса: %2D.",
                {s.NumImpDP}));
      Paste(Fmt(" Выбрана частота АЛСН: %2D Гц.", {s.SelectHz}));
    }
    for (int c = 0; c < (stenvar ? 1 : 2); ++c) {
      std::string prefix = stenvar ? "" : Fmt(" ПК%1D.", {c + 1});
      for (int i = 0; i < 5; ++i)
        Paste(prefix + Fmt(" Порог САУТ %S Гц: %6D", {kSAUTCarrierTexts[i], s.Hold_SAUT[c][i]}));
    }
    const TModeUOR& u = s.ModeUOR;
    Paste(Fmt(" Наибольший интервал обнаружения шлейфа САУТ: %2D м.", {s.TrackingLength_SAUT}));
    Paste(Fmt(" Коэффициент усиления передатчика УОИС: %2D", {u.BoostUOR_Prd}));
    Paste(Fmt(" Коэффициент усиления приёмника УОИС: %2D", {u.BoostUOR_Prm}));
    Paste(Fmt(" Индекс рабочей частоты УОИС-2.5: %3D", {u.FrqIndexUOR}));
    Paste(Fmt(" Отношение уровня сигнала УОИС к уровню порога: %1.2F", {u.AvgHoldLevel}));
    Paste(Fmt(" Интервал усреднения порога УОИС: %1.1F", {u.CorrelationIntervalSOIS}));
    Paste(std::string(" Автоподстройка отношения \"порог/сигнал\": ") + (u.AutoHold ? "включена" : "отключена"));
    Paste(Fmt(" Минимально допустимое значение отношения \"порог/сигнал\": %1.1F", {u.AutoHoldMin}));
    Paste(Fmt(" Максимально допустимое значение отношения \"порог/сигнал\": %1.1F", {u.AutoHoldMax}));
    Paste(Fmt(" Глубина коррекции при автоподстройке \"порог/сигнал\": %1.1F", {u.AutoHoldKoeff}));
    Paste(std::string(" Автоматическая коррекция ординаты конца РЦ по данным БД: ") +
          (s.EnabledCorrBD ? "включена" : "отключена"));
    // The objects used for the correction are listed only when the correction is on. Switched on
    // with an empty set it would correct nothing, which is why that case gets a maroon warning.
    if (s.EnabledCorrBD) {
      const auto& a = s.AutoCorrectionBD;
      if (!a.Empty()) {
        Paste(" Коррекция производится по следующим объектам ЖАТ:");
        if (a.Contains(actSAUT)) Paste("   - шлейфам САУТ");
        if (a.Contains(actJoint)) Paste("   - изолирующим стыкам");
        if (a.Contains(actTonal)) Paste("   - тональным генераторам");
        if (a.Contains(actKPT)) Paste("   - чередованию типов КПТ АЛСН");
        if (a.Contains(actALSNFall)) Paste("   - перепадам тока АЛСН");
      } else {
        Line(" ВНИМАНИЕ! Оператор не использует для коррекции ни один из объектов ЖАТ!", kJournalMaroon);
      }
      // The details of the current drops are written only when that object is among the chosen
      // ones; with an empty set the test fails, so they cannot follow the warning above.
      if (a.Contains(actALSNFall)) {
        Paste(std::string("      обнаружение по положителным перепадам тока АЛСН: ") +
              (s.ALSNFallUseUpJampBD ? "включено" : "отключено"));
        Paste(Fmt("      амплитуда порога для определения перепадов тока АЛСН: %.2F А", {s.ALSNFallHoldBD}));
        Paste(Fmt("      интервал обнаружения для определения перепадов тока АЛСН: %1D", {s.ALSNFallIntBD}));
      }
    }
    Paste(std::string(" Автоматическая установка частоты АЛСН по данным БД: ") +
          (s.AutoSetFalsnByBD ? "включена" : "отключена"));
  }
  // Bytes are turned into megabytes of 1048576: a limit of 104857600 is shown as 100.
  Paste(Fmt(" Размер сохраняемых на диск файлов не превышает: %6D МБайт", {s.SavedFileSize / 1048576}));
  Paste("");
}

// --- Recording -------------------------------------------------------------

void TProtocol::DrawStartRecordInProtocol(const std::string& TripDir, const std::string& FileName) {
  // The separator between the directory and the name is this system's.
  Paste(JournalStamp() +
        Fmt(" %.3F км. - Записывается файл с данными: %S/%S ", {CurrentOrdinate(), ExcludePathDelimiter(TripDir),
                                                                ExtractFileName(FileName)}));
}

void TProtocol::DrawStopRecordInProtocol(std::uint8_t Source, const std::string& FileName) {
  // Indexed by the stop's code, so the order is fixed: 4 is the operator, 5 the end of the route,
  // 6 the broken connection. Each text brings its own comma or full stop, as it is joined directly
  // to "прекращена".
  static const char* const reasons[] = {
      ".",
      ", в связи с недопустимо большим изменением пути.",
      ", в связи со сменой направления движения.",
      ", в связи со сменой ординаты.",
      ", оператором.",
      ", в связи с достижением конца маршрута.",
      ", в связи с обрывом соединения TCP-IP между Терминалом и БИВ.",
      ", в связи с закрытием Рабочей программе Терминала.",
      ", в связи с критической ошибкой в Рабочей программе Терминала."};
  // The quotes and the space behind them belong to the name, so without a file name the sentence
  // closes up: "Запись файла с данными прекращена, оператором.".
  std::string name = FileName.empty() ? "" : "\"" + ExtractFileName(FileName) + "\" ";
  // Kept as well as printed, and from one reading, so that LastStopOrdinate agrees with the
  // journal's line. RunHeadless takes the ordinate of its summary from there after the capture has
  // ended.
  lastStopOrdinate_ = CurrentOrdinate();
  Paste(JournalStamp() + Fmt(" %.3F км. - Запись файла с данными %Sпрекращена%S",
                             {lastStopOrdinate_, name, Source <= 8 ? reasons[Source] : reasons[0]}));
  Paste("");
}

void TProtocol::DrawPauseRecordInProtocol(std::uint8_t Source, const std::string& FileName) {
  // 0 means resumed and 1 paused; any other code ends the sentence without saying which.
  const char* what = Source == 0 ? " продолжена." : Source == 1 ? " приостановлена." : ".";
  Paste(JournalStamp() +
        Fmt(" %.3F км. - Запись файла с данными \"%S\" %S", {CurrentOrdinate(), ExtractFileName(FileName), what}));
  Paste("");
}

void TProtocol::DrawPause(const std::string& Str1, const std::string& Str2) {
  // Str1 decides for both: when it is empty, Str2 is dropped too, whatever it holds.
  if (Str1.empty()) return;
  Paste(Str1);
  Paste("");
  Paste(Str2);
}

// --- Errors ----------------------------------------------------------------

void TProtocol::ExceptToProtocol(TProtocolExceptSource PES, TProtocolExceptType PET, std::string ExcStr1,
                                 const std::string& ExcStr2) {
  std::string place = ExceptSourceText(PES);
  // ExcStr1 is taken by value because it is put in brackets here; an empty one stays empty, so no
  // bare "()" gets into the journal or the balloon.
  if (!ExcStr1.empty()) ExcStr1 = "(" + ExcStr1 + ")";
  // The user's setting can silence the balloon of an ordinary error but not that of a critical
  // one. The journal line below is written in both cases.
  if (PET == petException) {
    if (modes_.ShowBalloonsError) ShowBalloonExcept(ExcStr1);
  } else if (PET == petError) {
    ShowBalloonError(ExcStr1);
  }
  Line(JournalStamp() + Fmt(" %5.3F км. - ВНИМАНИЕ! %S %S произошла %S: %S.",
                            {CurrentOrdinate(), place, ExcStr1, ExceptTypeText(PET), ExcStr2}),
       kJournalMaroon);
  // Returns the current colour to black, so that ordinary lines after the error do not come out in
  // a colour left from before.
  color_ = kJournalBlack;
}

void TProtocol::CauseToProtocol(TProtocolExceptSource PES, const std::string& Place, const std::string& Cause,
                                bool Notice) {
  // Three conditions have to hold for the balloon: the caller asks for it, the user's setting
  // allows it and a listener is there. The journal line does not depend on them. Unlike
  // ShowBalloonExcept, this text names the place and the cause and does not ask to tell the
  // developers.
  if (Notice && modes_.ShowBalloonsError && OnBalloon)
    OnBalloon({"ВНИМАНИЕ! Произошла ошибка.",
               "При " + Place + " произошла ошибка: " + Cause + ".\rИнформация о ней занесена в протокол.",
               TBalloonIcon::Warning});
  Line(JournalStamp() + Fmt(" %5.3F км. - ВНИМАНИЕ! %S (%S) произошла %S: %S.",
                            {CurrentOrdinate(), ExceptSourceText(PES), Place, ExceptTypeText(petException), Cause}),
       kJournalMaroon);
  color_ = kJournalBlack;
}

void TProtocol::DisconnectBIV(const std::string& Str2) {
  Line(JournalStamp() + Fmt(" %5.3F км. - ВНИМАНИЕ! %S", {CurrentOrdinate(), Str2}), kJournalMaroon);
}

void TProtocol::SAUTErrorToProtocol(std::uint32_t TypeError, const std::string& Msg) {
  // The table holds two sorts of text: phrases that continue "При", and for 1138 and 1139 a
  // length. The branch below has to pick those two codes out, or a length would end up in the
  // sentence about a module error.
  const std::string text = CodeText(TypeError,
                                    {{1135, "обработке данных САУТ"},
                                     {1136, "сборе данных САУТ"},
                                     {1137, "обработке данных САУТ-Ц(ЦМ)"},
                                     {1138, "0.2 м"},
                                     {1139, " 1 мм"}},
                                    "невыявленных обстоятельствах)");
  // A short pulse taken as interference is noted in one line and the method ends here, so it
  // raises no balloon and is not called an error.
  if (TypeError == 1138 || TypeError == 1139) {
    Line(JournalStamp() + Fmt(" %5.3F км. - При обработке данных САУТ принята импульсная помеха с длиной менее %S.",
                              {CurrentOrdinate(), text}),
         kJournalMaroon);
    return;
  }
  Line(JournalStamp() + Fmt(" %5.3F км. - ВНИМАНИЕ! При %S произошла ошибка в модуле saut.dll. %S",
                            {CurrentOrdinate(), text, Msg}),
       kJournalMaroon);
  if (modes_.ShowBalloonsError) ShowBalloonExcept("САУТ (в модуле saut.dll)");
}

void TProtocol::JampDistToProtocol(std::uint8_t Source, std::int64_t BeginJumpSamples, std::int64_t EndJumpSamples,
                                   float JumpWay) {
  // An unknown source leaves the word out; the sentence then speaks of the distance alone.
  std::string src = Source == 1 ? "синхронизатора" : Source == 2 ? "ДМП" : "";
  // Both counts are passed twice because each is printed in decimal and again in hexadecimal.
  Line(JournalStamp() + Fmt(" %5.3F км. - ВНИМАНИЕ! Произошло изменение дистанции %S в импульсах ДПС с %2D (Hex: "
                            "%8X) на %2D (Hex: %8X) (изменение на %5.3F км).",
                            {CurrentOrdinate(), src, BeginJumpSamples, BeginJumpSamples, EndJumpSamples,
                             EndJumpSamples, JumpWay}),
       kJournalMaroon);
  if (modes_.ShowBalloonsError) ShowBalloonExceptRoad("Произошло недопустимое изменение дистанции " + src + ".");
}

void TProtocol::JampSpeedToProtocol(std::int64_t BeginJumpSamples, std::int64_t EndJumpSamples, float JumpSpeed) {
  // The speed comes in metres per second and is shown in km/h: a jump of 10 is printed as 36.
  Line(JournalStamp() + Fmt(" %5.3F км. -  ВНИМАНИЕ! Произошло изменение скорости в импульсах ДПС с %2D (Hex: %8X) "
                            "на %2D (Hex: %8X) (изменение на %5.3F км/ч).",
                            {CurrentOrdinate(), BeginJumpSamples, BeginJumpSamples, EndJumpSamples, EndJumpSamples,
                             JumpSpeed * 3.6}),
       kJournalMaroon);
  if (modes_.ShowBalloonsError) ShowBalloonExceptRoad("Произошло недопустимое изменение скорости");
}

void TProtocol::StateFIFO_DMPToProtocol(bool StateFIFO, float Speed) {
  // StateFIFO is true when the overflow is over, not when it happens: true gives the green line
  // that it has stopped, false the maroon one that it has begun.
  Line(JournalStamp() + Fmt(" %5.3F км. -  ВНИМАНИЕ! На скорости %5.2F км/ч %S.",
                            {CurrentOrdinate(), Speed * 3.6,
                             StateFIFO ? "переполнение буфера ДМП прекратилось" : "произошло переполнение буфера ДМП"}),
       StateFIFO ? kJournalGreen : kJournalMaroon);
}

void TProtocol::ShowBalloonExcept(const std::string& Str) {
  // Neither this method nor the two below look at ShowBalloonsError; the callers decide that. Str
  // is set in the middle of the sentence, so it may come in brackets, as from ExceptToProtocol, or
  // be a bare name.
  BalloonToDevelopers(OnBalloon, "ВНИМАНИЕ! Произошла ошибка.",
                      "При обработке данных " + Str + " произошла ошибка.\rИнформация о ней занесена в протокол.",
                      TBalloonIcon::Warning);
}

void TProtocol::ShowBalloonError(const std::string& Str) {
  BalloonToDevelopers(OnBalloon, "ВНИМАНИЕ! Произошла ошибка.",
                      "Произошла критическая ошибка: " + Str + "\rИнформация о ней занесена в протокол.",
                      TBalloonIcon::Error);
}

void TProtocol::ShowBalloonExceptRoad(const std::string& Str) {
  BalloonToDevelopers(OnBalloon, "ВНИМАНИЕ! Произошёл сбой.", Str + "\rИнформация о сбое занесена в протокол.",
                      TBalloonIcon::Warning);
}

// --- Events ----------------------------------------------------------------

void TProtocol::DrawChangeKPT(float Ordin, std::uint8_t OldKPT, std::uint8_t NewKPT) {
  // The ordinate is the caller's, that of the event, and not CurrentOrdinate(): by the time a
  // change is recognised the train may have moved on. The other detections that take an ordinate
  // work the same way.
  Paste(JournalStamp() + Fmt(" %.3F км. - Произошла смена КПТ-%1D на КПТ-%1D.", {Ordin, OldKPT, NewKPT}));
}

void TProtocol::DrawALSNFall(float Ordinate, float JampValue) {
  // The c before "амплитудой" is the Latin letter, as the journal always had it.
  Paste(JournalStamp() + Fmt(" %5.3F км. - Обнаружен перепад тока АЛСН c амплитудой %0.3F А.", {Ordinate, JampValue}));
}

void TProtocol::DrawGenTRC(float Ordinate, std::uint16_t Freq, std::uint16_t Modulation, float FreqReal,
                           float FreqModReal, float Curr, bool KTSM) {
  // The text joins "Обнаружен" without a space, so that one variant can supply the feminine
  // ending: "а рельсовая цепь КТСМ" gives "Обнаружена рельсовая цепь КТСМ", while the others start
  // with a space. KTSM counts only from 3000 Hz up: at 420 Hz the line names ТРЦ-3 whatever the
  // flag says.
  std::string what = Freq < 3000 ? " генератор ТРЦ-3" : KTSM ? "а рельсовая цепь КТСМ" : " генератор ТРЦ-4";
  Paste(JournalStamp() +
        Fmt(" %5.3F км. - Обнаружен%S. Частота генератора %4D / %2D Гц (измерено %3.0F / %1.0F Гц), ток %.2f А.",
            {Ordinate, what, Freq, Modulation, FreqReal, FreqModReal, Curr}));
}

void TProtocol::DrawParametersJoint(bool Right, bool Left, float Ordin) {
  const char* text = Right && Left ? "Обнаружен изостык."
                     : Right       ? "Обнаружен только правый изостык."
                     : Left        ? "Обнаружен только левый изостык."
                                   : nullptr;
  // With neither side detected there is no text, and nothing is written.
  if (text) Paste(JournalStamp() + Fmt(" %5.3F км. - %S", {Ordin, text}));
}

void TProtocol::ImpossibleMarkers() {
  Line(JournalStamp() + Fmt(" %5.3F км. - Добавление меток оператора невозможно! Проверьте подключённые звуковые "
                            "устройства и их настройки.",
                            {CurrentOrdinate()}),
       kJournalMaroon);
  color_ = kJournalBlack;
}

bool IsEarlyUOISDevice(const std::string& ORB_MNum) {
  // The length is checked first, as substr throws when its start lies beyond the end of the
  // string. The five characters after the first are compared, so "110068" matches, while "10068"
  // is too short and does not.
  if (ORB_MNum.size() < 6) return false;
  const std::string part = ORB_MNum.substr(1, 5);
  return part == "10068" || part == "10069" || part == "10070";
}

// Returns the lines of the self-test with a flag that marks warnings; colour is left to the
// caller, so DescribeUOISSelfTest can use the same texts without a journal. Types up to 1 have no
// self-test to report and give an empty list.
std::vector<std::pair<std::string, bool>> UORSelfTestLines(std::int32_t Type, const TJLS2STResult& R, bool Early) {
  std::vector<std::pair<std::string, bool>> lines;
  if (Type <= 1) return lines;
  const std::string name = Type == 2 ? "УОИС-2" : Type == 3 ? "УОИС-2.5" : "УОИС";
  const std::string heading = " ВНИМАНИЕ! " + name + " не прошло ВСК! Устройства, не прошедшие ВСК:";
  // Asked first, because the results of the parts say nothing without a connection; the single
  // line about it then stands alone.
  if (!R.Connected) {
    lines.push_back({" ВНИМАНИЕ! Связь с " + name + " отсутствует.", true});
  } else if (R.ST || (Early && R.LeftAM && R.RightAM)) {
    // Success means the overall flag ST, or for an early device both antennas passed, even if ST
    // is not set. The early branch below lists antennas and the УОР unit but not the КПИ-3 coils.
    lines.push_back({" Все части " + name + " прошли ВСК успешно.", false});
  } else if (Early) {
    lines.push_back({heading, true});
    if (!R.LeftAM) lines.push_back({" - левая антенна АМ-1", true});
    if (!R.RightAM) lines.push_back({" - правая антенна АМ-1", true});
    if (!R.UOR) lines.push_back({" - блок УОР", true});
  } else {
    lines.push_back({heading, true});
    const std::pair<bool, const char*> parts[] = {{R.LeftAM, " - левая антенна АМ-1 (Прд. 1)"},
                                                  {R.RightAM, " - правая антенна АМ-1 (Прд. 2)"},
                                                  {R.LeftKPI, " - левая катушка КПИ-3 (Прм. 1)"},
                                                  {R.RightKPI, " - правая катушка КПИ-3 (Прм. 2)"},
                                                  {R.UOR, " - блок УОР"}};
    for (const auto& [passed, text] : parts)
      if (!passed) lines.push_back({text, true});
  }
  return lines;
}

void TProtocol::DrawUOR_VSK() {
  // The type comes from TypeUOR here, whereas DescribeUOISSelfTest takes it from the state's
  // ORB_JST_Type, so the two can name a different device or differ in whether there are lines at
  // all.
  for (const auto& [text, warn] :
       UORSelfTestLines(sets_.TypeUOR, sets_.StateUOR.JLS2STResult, IsEarlyUOISDevice(sets_.ORB_MNum)))
    Line(text, warn ? kJournalMaroon : kJournalBlack);
  color_ = kJournalBlack;
}

std::vector<std::string> DescribeUOISSelfTest(const TSets& Sets) {
  std::vector<std::string> lines;
  for (auto& [text, warn] : UORSelfTestLines(static_cast<std::int32_t>(Sets.StateUOR.ORB_JST_Type),
                                             Sets.StateUOR.JLS2STResult, IsEarlyUOISDevice(Sets.ORB_MNum)))
    lines.push_back(std::move(text));
  return lines;
}

void TProtocol::DrawParametersSAUTInProtocol(const TSAUTOutInf& SInf, float Ordin) {
  const std::uint32_t t = SInf.Code.TypeSAUT;
  const char* type = t == 0 ? "САУТ-У" : t == 1 ? "САУТ-Ц" : t == 2 ? "САУТ-ЦМ" : "САУТ";
  static const char* const kCarriers[] = {" 13 кГц ", " 19 кГц ", " 23 кГц ", " 27 кГц ", " 31 кГц "};
  const char* carrier = "";
  int k = -1;
  // The loop does not stop at the first hit, so with several carriers set the highest one is
  // named: flags 1 and 3 together give 27 кГц.
  for (int i = 0; i < 5; ++i)
    if (SInf.F(i)) {
      carrier = kCarriers[i];
      k = i;
    }
  // The height coefficients of the five carriers lie at 12 to 16: 13 кГц uses 12 and 31 кГц uses
  // 16. When no carrier was found, k is still -1 and element 13 is taken, the one for 19 кГц.
  const double kh = sets_.Altitude.Koef[static_cast<std::size_t>(k < 0 ? 13 : 12 + k)];
  Paste(JournalStamp() + Fmt(" %5.3F км. - Обнаружен шлейф %S (%S). Kh = %.3f", {Ordin, type, carrier, kh}));
}

void TProtocol::AddSendMessageMulticast(float Ordin, const tMCBuffer& Msg) {
  static const char* const kSigns[] = {"смена ординаты",     "изолирующий стык",
                                       "оператор ОРБ-АЛС",   "тональный генератор",
                                       "чередование КПТ АЛСН", "шлейф САУТ",
                                       "без признака, по факту проезда", "перепад тока АЛСН",
                                       "КТСМ"};
  // The value comes from the message, so its range is checked before it indexes the table. The
  // number itself is printed beside the text and shows which wrong code it was.
  const char* sign = Msg.BndType >= 0 && Msg.BndType <= 8 ? kSigns[Msg.BndType] : "ОШИБОЧНЫЙ!";
  const std::string pad = "                             - ";
  // The name sits in an array of fixed size and may fill it without a closing zero; strnlen stops
  // at the array's end, and the view below is given that length.
  const std::size_t nameLen = strnlen(Msg.BlockName, sizeof(Msg.BlockName));
  Paste(JournalStamp() + Fmt(" %5.3F км. - Отправлена многоадресная рассылка об обнаружении рельсовой цепи:", {Ordin}));
  Paste(pad + Fmt("признак конца РЦ: %S (%1D);", {sign, Msg.BndType}));
  Paste(pad + Fmt("отсчёты пути: %5D (Hex=%2X);", {Msg.Sample, Msg.Sample}));
  Paste(pad + Fmt("ордината СЦБ: %5D,%3D  км;", {Msg.Km, Msg.Picket}));
  // The message carries the name in Windows-1251, while the journal's lines are UTF-8 and are
  // converted from that on their way to the log.
  Paste(pad + Fmt("привязка к маршруту: %S.", {Cp1251ToUtf8(std::string_view(Msg.BlockName, nameLen))}));
}

void TProtocol::ThreadOnStatusInProtocol(TConnState Status, float Ordin) {
  // Connection changes outside a capture are not journalled, so the waiting and connecting before
  // a recording leave no lines here.
  if (!IsCapturing()) return;
  // Each c before the unit's name is the Latin letter, as the journal always had it.
  const std::string unit = MeasuringUnitName(modes_);
  std::string text;
  std::uint32_t color = kJournalBlack;
  switch (Status) {
    case stConnect: text = "Ожидание сетевого соединения Терминала c " + unit + "..."; break;
    case stWaitConn:
    case stWaitOpen: text = "Установка сетевого соединения Терминала c " + unit + "..."; break;
    case stWork:
      text = "Терминал соединён по сети c " + unit + ".";
      break;
    case stConnBreak:
      text = "ВНИМАНИЕ! Сетевое соединение Терминала c " + unit + " разорвано!";
      color = kJournalMaroon;
      break;
  }
  // The clock is read here and again in JournalStamp, so the time in brackets can differ from the
  // stamp by a few milliseconds.
  TDateTime t = Clock ? Clock() : Now();
  Line(JournalStamp() + Fmt(" %5.3F км. - %S (%S)", {Ordin, text, FormatDateTime("hh-nn:ss,zzz", t, Comma())}), color);
}

void TProtocol::ChangeResolutionDMPToProtocol(std::uint8_t ResolutionDMP, float Speed) {
  // Only rdmpLow means 10 cm; any other value is reported as 5 cm.
  Paste(JournalStamp() + Fmt(" %5.3F км. -  На скорости %5.2F км/ч установлено разрешение пути ДМП %2D см.",
                             {CurrentOrdinate(), Speed * 3.6, ResolutionDMP == rdmpLow ? 10 : 5}));
}

void TProtocol::RouteOrdinJump(float JumpValue) {
  // The jump is in kilometres; its sign chooses the word and its size is shown in metres: -0.25
  // reads "уменьшилась на 250 м". A jump of zero counts as an increase.
  Paste(JournalStamp() + Fmt(" %0.3F км. - Произошла смена ординаты. Ордината %S на %3D м.",
                             {CurrentOrdinate(), JumpValue >= 0 ? "увеличилась" : "уменьшилась",
                              RoundHalfEven(std::fabs(static_cast<double>(JumpValue)) * 1000.0)}));
}

void TProtocol::RouteGoNearestKM() {
  Paste(JournalStamp() + Fmt(" %0.3F км. - Оператор отметил километровый столб.", {CurrentOrdinate()}));
}

void TProtocol::ChangeWorkChannel() {
  // The channel is read from sets_, so the new one has to be stored before this call. The same
  // holds for the label's number in SetLabelUser and the frequency in ChangeFreqALSN.
  Paste(JournalStamp() +
        Fmt(" %5.3F км. - Оператором переключён рабочий канал: ПК%1D.", {CurrentOrdinate(), sets_.Work_Ch + 1}));
}

void TProtocol::SetLabelUser() {
  Paste(JournalStamp() +
        Fmt(" %5.3F км. - Оператор установил метку № %1D.", {CurrentOrdinate(), sets_.CountLabelUser}));
}

void TProtocol::ChangeFreqALSN(std::uint8_t Source) {
  if (!IsCapturing()) return;
  // Names who changed the frequency: 1 the operator, 2 the database, 3 the service system. An
  // unknown code does not suppress the line.
  const char* who = Source == 1   ? "Оператором"
                    : Source == 2 ? "Автоматически, по данным БД,"
                    : Source == 3 ? "СО"
                                  : "Анонимом";
  Paste(JournalStamp() +
        Fmt(" %5.3F км. - %S установлена частота АЛСН %2D Гц.", {CurrentOrdinate(), who, sets_.SelectHz}));
}

void TProtocol::ChangeSourceSignal(std::uint32_t SourceSignal) {
  if (!IsCapturing()) return;
  const char* kind = SourceSignal == 1 ? "рельс" : SourceSignal == 2 ? "шлейф мобильный" : "неизвестный тип";
  Paste(JournalStamp() +
        Fmt(" %5.3F км. - СО установило тип среды распространения сигнала: %S.", {CurrentOrdinate(), kind}));
}

void TProtocol::ChangeTraction(std::int16_t OldTraction, std::int16_t NewTraction) {
  if (!IsCapturing()) return;
  // Two tables because the old and new kinds stand in different grammatical cases ("с переменной
  // на постоянную"). The codes are signed, so both ends are checked before either table is read.
  const char* olds[] = {"автономной", "переменной", "постоянной"};
  const char* news[] = {"автономную", "переменную", "постоянную"};
  Paste(JournalStamp() +
        Fmt(" %5.3F км. - Произошла смена тяги с %S на  %S (смена %S).",
            {CurrentOrdinate(), OldTraction >= 0 && OldTraction < 3 ? olds[OldTraction] : "неизвестной",
             NewTraction >= 0 && NewTraction < 3 ? news[NewTraction] : "неизвестную",
             modes_.TractionFromRoute ? "определяется маршрутом" : "произведена оператором"}));
}

void TProtocol::ChangeWheel(double OldValue, double NewValue) {
  if (!IsCapturing()) return;
  if (modes_.TypeWagon == kKindStenvar || modes_.TypeWagon == kKindTOLM)
    Paste(JournalStamp() + Fmt(" %5.3F км. - Оператором изменён шаг кодовых посылок пути с %1.4F мм. на %1.4F мм.",
                               {CurrentOrdinate(), OldValue, NewValue}));
  else
    Paste(JournalStamp() + Fmt(" %5.3F км. - Оператором изменён диаметр колеса ССПС с %2.4F м. на %2.4F м.",
                               {CurrentOrdinate(), OldValue, NewValue}));
}

void TProtocol::ChangeRoute(double OldRouteOrdin) {
  // The new ordinate is read here, not passed in, so it has to be in force before the call; the
  // old one must have been saved by the caller. One reading serves both places in the line.
  double now = CurrentOrdinate();
  Paste(JournalStamp() +
        Fmt(" %5.3F км. - Оператор изменил ординату пути с %4.3F км. на %4.3F км.", {now, OldRouteOrdin, now}));
}

void TProtocol::MarkBlockBound() {
  Line(JournalStamp() + Fmt(" %5.3F км. - Оператор отметил сигнальную точку.", {CurrentOrdinate()}), kJournalDarkBlue);
}

void TProtocol::MarkJoint() {
  Line(JournalStamp() + Fmt(" %5.3F км. - Оператор отметил изостык.", {CurrentOrdinate()}), kJournalDarkBlue);
}

void TProtocol::ChangeRouteItem(const std::string& MsgText) { Line(MsgText, kJournalDarkBlue); }

namespace {
const char* ServSysCommandText(std::int32_t Command) {
  // Returns a null pointer for a code outside the table, unlike the other texts with their
  // fallback. Both callers need that to tell an unknown command, which they print in maroon, from
  // a known one.
  return CodeText(Command,
                  {{1, "выбранные пользователем режимы измерения из Терминала передать в СО"},
                   {2, "калибровочные коэффициенты из СО установить в Терминале"},
                   {3, "установить параметры в Терминале (cмена частоты АЛСН)"},
                   {4, "установить параметры в Терминале (тип среды распространения сигнала - шлейф или рельс)"},
                   {10, "калибровочные коэффициенты из Терминала передать в СО"},
                   {11, "параметры сигнала АЛСН из Терминала передать в СО"},
                   {12, "параметры сигнала АЛС-ЕН из Терминала передать в СО"},
                   {13, "параметры сигнала ТРЦ из Терминала передать в СО"},
                   {14, "параметры сигнала САУТ из Терминала передать в СО"},
                   {18, "параметры ОРБ-АЛС из Терминала передать в СО"}},
                  nullptr);
}
}  // namespace

void TProtocol::ServSysCommandInProtocol(std::int32_t Command) {
  const char* text = ServSysCommandText(Command);
  Line(JournalStamp() + " Получена команда СО: " + (text ? text : "неизвестная команда"),
       text ? color_ : kJournalMaroon);
}

void TProtocol::ServSysRepeatsInProtocol(std::int32_t Command, std::uint64_t Times) {
  // Reports several receipts of one command in a single line with their number, choosing text and
  // colour as ServSysCommandInProtocol does.
  const char* text = ServSysCommandText(Command);
  Line(JournalStamp() + " Команда СО получена " + std::to_string(Times) +
           " раз: " + (text ? text : "неизвестная команда"),
       text ? color_ : kJournalMaroon);
}

// Runs Body and turns a failure into a journal entry: an empty result means success, otherwise it
// holds the exception's message for the caller to show. Place must not be null, as a string is
// made from it; it appears in brackets in the entry.
std::optional<std::string> JournalledCommand(TProtocol& Journal, const char* Place, const std::function<void()>& Body) {
  try {
    Body();
    return std::nullopt;
  } catch (const std::exception& e) {
    // Only exceptions derived from std::exception get here; others pass on to the caller
    // unjournalled. As an ordinary error it also raises a balloon if the user's setting allows it.
    Journal.ExceptToProtocol(pesOption, petException, Place, e.what());
    return std::string(e.what());
  }
}

void TProtocol::TypeSessionBD(const TORBBranches& Branches) {
  // These stand when the position is neither at a station nor in a block: the line then reads
  // "неизвестна", "ШЧ-0" and the undetermined place. A station is preferred over a block.
  std::string road = "неизвестна", place = "Не определено, перегон, либо станция";
  std::int32_t division = 0;
  if (const TStation* station = Branches.CurrentStation()) {
    road = TrimRight(station->Params().RoadName);
    division = station->Params().Division;
    place = "Станция: " + station->ObjName();
  } else if (const TBlock* block = Branches.CurrentBlock()) {
    road = TrimRight(block->Params().RoadName);
    division = block->Params().Division;
    // The haul is reached through the block's way, and either step may be missing; the place then
    // has an empty name instead of a null pointer being followed.
    const TRailObject* haul = block->Way() ? block->Way()->RailParent() : nullptr;
    place = "Перегон: " + (haul ? haul->ObjName() : std::string());
  }
  Line(Fmt(" Железная дорога: %S. ШЧ-%D.  %S.", {road, division, place}), kJournalDarkBlue);
  const TBranchLine* branch = Branches.CurrentBranch();
  const std::string name = branch ? branch->ObjName() : std::string();
  // 0 is a trip without a route, 1 one along a route and 2 a resumed one, which also shows when it
  // was begun. For other values the start line is left out, but the place above and the blank line
  // below are still written.
  switch (modes_.SelectRoute) {
    case 0: Line(JournalStamp() + Fmt(" Начата поездка без маршрута: %S.", {name}), kJournalDarkBlue); break;
    case 1: Line(JournalStamp() + Fmt(" Начата поездка по маршруту: %S.", {name}), kJournalDarkBlue); break;
    case 2:
      Line(JournalStamp() + Fmt(" Продолжена незавершённая поездка: %S (%S).",
                                {name, branch ? branch->SessionParams().StartTime : std::string()}),
           kJournalDarkBlue);
      break;
    default: break;
  }
  Line("", kJournalDarkBlue);
}

void TProtocol::ChangeRC(std::int64_t RealSampleWay) {
  if (!IsCapturing()) return;
  // The pulse count is given in both notations: 255 appears as 255 and as FF.
  Paste(JournalStamp() + Fmt(" %5.3F км. - Произошла смена рельсовой цепи. Импульсы ДПС=%2D (Hex= %2X).",
                             {CurrentOrdinate(), RealSampleWay, RealSampleWay}));
}

void TProtocol::DataBaseEngineNote(const std::string& Str) {
  Line(JournalStamp() + " ВНИМАНИЕ! " + Str, kJournalMaroon);
  color_ = kJournalBlack;
}

void TProtocol::DataBaseError(const std::string& Str) {
  // The journal entry is made first and does not depend on a listener; the warning box below,
  // which also says that the link to the database will not be saved, needs OnWarning to be set.
  Paste(JournalStamp() + " ВНИМАНИЕ! При создании сеанса произошла ошибка. " + Str);
  // The box's line breaks are LF CR, as the message always had them.
  const std::string br = "\n\r";
  if (OnWarning)
    OnWarning("ВНИМАНИЕ! При создании сеанса произошла ошибка. " + br + br + Str + br + br +
              "Привязка данных к БД не будет сохранена!" + br + "Сообщите разработчикам программы об ошибке.");
}

}  // namespace orb
