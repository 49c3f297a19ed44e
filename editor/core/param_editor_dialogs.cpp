// The ellipsis buttons of the editor's rows: the group editor of signal
// points, translations and tonal circuits, and the station picker.
#include <optional>
#include <string>

#include "branches/branch_lines_catalogue.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/editor_texts.h"
#include "editor/core/param_editor.h"
#include "editor/core/param_editor_detail.h"
#include "editor/core/small_dialogs.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "editor/core/db_connection.h"

namespace orb {

using param_editor_detail::PreviousLastJTC;

// ---- ellipsis dialogs ----

void TParamEditor::RefuseTyped() const { prompts_.ShowWarning("Ошибка", "В поле введено недопустимое значение!"); }

// Rows answer the button only while the form is being edited. The four tonal lists share one
// dialog because their values belong together circuit by circuit.
void TParamEditor::EllipsisClick(int row) {
  if (!Editing || row < 0 || row >= Count()) return;
  switch (rows_[row].Kind) {
    case roptOrdinList: SignalOrdinatesDialog(row); break;
    case roptTranslOrdinList: TranslOrdinatesDialog(row); break;
    case roptJTCNames:
    case roptJTCOrdins:
    case roptJTCFreqs:
    case roptJTCMods: TonalDialog(row); break;
    case roptStations: PickStation(row); break;
    default: break;
  }
}

void TParamEditor::SignalOrdinatesDialog(int) {
  // The senior number decides how many ordinates are asked for and how they are labelled, so it
  // has to be valid before the dialog can open.
  const std::string senior = Value("Номер старшего сигнала");
  int listRow = RowOf("Ординаты сигн. точек, км");
  if (Trim(senior).empty()) {
    prompts_.ShowWarning("Ввод ординат", "Сначала введите номер старшего сигнала!");
    return;
  }
  int n = -1;
  if (!TryStrToInt(Trim(senior), n) || n < 0) {
    // Not a number (or a negative one): no parity can match.
    prompts_.ShowWarning("Ввод ординат", "Номер старшего сигнала не соответствует четности / нечетности пути!");
    return;
  }
  // Number 0 stands for a way without signal points. The list gets "--" and both rows are locked;
  // NewBlocksGroup skips the list for signal 0, so the dashes are not parsed as ordinates.
  if (n == 0) {
    int seniorRow = RowOf("Номер старшего сигнала");
    SetRowValue(listRow, "--");
    for (int r : {seniorRow, listRow}) {
      if (r < 0) continue;
      rows_[r].ReadOnly = true;
      rows_[r].Style = esSimple;
    }
    Changed();
    return;
  }
  auto* way = dynamic_cast<THaulWay*>(branches_.CurrentWay());
  int even = way ? way->Params().Even : 0;
  // Even numbers belong to even ways: 8 passes on an even way, 7 on an odd one. Without a current
  // way the direction counts as odd.
  if ((n % 2 == 0) != (even == 1)) {
    prompts_.ShowWarning("Ввод ординат", "Номер старшего сигнала не соответствует четности / нечетности пути!");
    return;
  }
  std::optional<TOrdinateBounds> bounds;
  if (way) {
    float odd = way->Params().OddOrdinate, ev = way->Params().EvenOrdinate;
    // The left bound is where the way begins in its own direction: an even way runs from the odd
    // ordinate to the even one, an odd way the other way round.
    bounds = even == 1 ? TOrdinateBounds{odd, ev} : TOrdinateBounds{ev, odd};
  }
  // Numbers go down in twos, so the count is half the number rounded up: 7 gives 4 points (7 5 3
  // 1), 8 also gives 4 (8 6 4 2). NewBlocksGroup checks the list against the same formula.
  OrdinatesDialog("Ординаты сигнальных точек", "Ординаты сигн. точек, км", (n + 1) / 2, NumbersDown(n, 2),
                  "Номер сигнала", "Ордината сигнала, км", bounds);
}

// Builds the labels from the senior number down to 1 or 2, so from 7 by 2 comes "7 5 3 1". A start
// below 1 gives an empty text; the step must be positive or the loop would not end.
std::string TParamEditor::NumbersDown(int from, int step) {
  std::string r;
  for (int k = from; k >= 1; k -= step) r += (r.empty() ? "" : " ") + std::to_string(k);
  return r;
}

void TParamEditor::OrdinatesDialog(const char* caption, const char* listCaption, int count, const std::string& fixed,
                                   const char* fixedCaption, const char* columnCaption,
                                   const std::optional<TOrdinateBounds>& bounds) {
  // The setup carries values both ways: the row's present list goes in, and the edited list is
  // taken out of the same field once the user accepts.
  TGroupEditorSetup s;
  s.Mode = TGroupEditorMode::Ordins;
  s.Caption = caption;
  s.FloatItemCount = count;
  s.FloatListText = Value(listCaption);
  s.FixedListText = fixed;
  s.FixedCaption = fixedCaption;
  s.OrdinsColumnCaption = columnCaption;
  if (RunGroupEditor(s, bounds)) {
    SetRowValue(RowOf(listCaption), s.FloatListText);
    Changed();
  }
}

// Adds what all group dialogs share, the ordinate notation and the bounds as text, then runs the
// dialog. It is a callback set from outside; when none is set the result is the same as a cancel.
bool TParamEditor::RunGroupEditor(TGroupEditorSetup& s, const std::optional<TOrdinateBounds>& bounds) {
  s.OrdinType = texts_.OrdinNotation();
  if (bounds) {
    s.LeftOrdinate = UserDecimalText(texts_.StringFromOrdinate(bounds->Left));
    s.RightOrdinate = UserDecimalText(texts_.StringFromOrdinate(bounds->Right));
  }
  if (texts_.OrdinNotation() == ordntpSCB) s.RightOrdinate += " км";
  return OpenGroupEditor && OpenGroupEditor(s);
}

void TParamEditor::TranslOrdinatesDialog(int) {
  const std::string senior = Value("Номер старшей трансляции");
  if (Trim(senior).empty()) {
    prompts_.ShowWarning("Ввод ординат", "Сначала введите номер старшей трансляции!");
    return;
  }
  // Text that is not a number becomes 0 and so gets the same warning as a number below 1.
  int n = StrToIntDef(Trim(senior), 0);
  if (n < 1) {
    prompts_.ShowWarning("Ввод ординат", "Номер старшей трансляции должен быть больше 0!");
    return;
  }
  std::optional<TOrdinateBounds> bounds;
  if (TBlock* b = branches_.CurrentBlock()) bounds = TOrdinateBounds{b->Params().BeginOrdinate, b->Params().EndOrdinate};
  // Translations are numbered without gaps, so the senior number is also the count: 3 gives three
  // rows labelled 3 2 1.
  OrdinatesDialog("Ординаты трансляций", "Ординаты трансляций, км", n, NumbersDown(n, 1), "Номер трансл.",
                  "Ордината , км", bounds);
}

void TParamEditor::TonalDialog(int) {
  const std::string count = Value("Количество ТРЦ");
  const std::string first = Value("Нач. РЦ заканч. генер.");
  if (Trim(count).empty() || Trim(first).empty()) {
    prompts_.ShowWarning("Ввод параметров ТРЦ",
                         "Сначала заполните поля \"Нач. РЦ заканч. генер.\" и  \"Количество ТРЦ\"!");
    return;
  }
  // The count sets the number of grid rows, and the type of the first circuit fixes the type of
  // all the others, so both must be filled in first.
  int n = StrToIntDef(Trim(count), 0);
  if (n < 1) {
    prompts_.ShowWarning("Ввод параметров ТРЦ", "Количество ТРЦ должно быть больше 0!");
    return;
  }
  TORBPrmPatterns& pp = ORBPrmPatterns();
  TGroupEditorSetup s;
  s.Mode = TGroupEditorMode::TonalParams;
  s.Caption = "Параметры ТРЦ";
  s.FloatItemCount = n;
  s.TonalFreqColumnCaption = "Fнес., Гц";
  s.TonalFreqList = pp.TonalFreqList();
  s.TonalModList = pp.TonalModList();
  s.TonalModColumnCaption = "Fм., Гц";
  s.TonalNameColumnCaption = "Название";
  s.TonalNameListText = Value("Названия");
  s.FloatListText = Value("Конечные ординаты ТРЦ, км");
  s.TonalFreqListText = Value("Несущие частоты ТРЦ, Гц");
  s.TonalModListText = Value("Частоты модуляции ТРЦ, Гц");
  TBlock* block = branches_.CurrentBlock();
  // The last circuit of the preceding section is passed along so that the dialog can continue from
  // it. Without one the setup keeps its defaults.
  if (block && branches_.CurrentWay()) {
    s.Block = block;
    if (const TJTC* last = PreviousLastJTC(block)) {
      s.LastJTCName = last->Params().Name;
      s.LastJTCFrequency = last->Params().Frequency;
      s.LastJTCModulation = last->Params().Modulation;
      s.LastJTCGenerator = last->Params().JTCGenerator;
    }
  }
  s.FirstGen = first == pp.GetFalseTrueCaption(1);
  std::string fixed;
  for (int k = 0; k < n; ++k) {
    // Generators and receivers alternate. For three circuits with the first ending in a generator
    // the labels are ГЕНЕРАТОР ПРИЕМНИК ГЕНЕРАТОР; otherwise each is swapped.
    bool gen = (k % 2 == 0) == s.FirstGen;
    fixed += (k ? " " : "") + std::string(gen ? "ГЕНЕРАТОР" : "ПРИЕМНИК");
  }
  s.FixedListText = fixed;
  s.FixedCaption = "Вид ТРЦ";
  s.OrdinsColumnCaption = "Ордината, км";
  std::optional<TOrdinateBounds> bounds;
  // The right bound is computed for tonal circuits by TonalRightOrdinate and is not simply the
  // section's end ordinate.
  if (block) bounds = TOrdinateBounds{block->Params().BeginOrdinate, TonalRightOrdinate(block->Params())};
  if (RunGroupEditor(s, bounds)) {
    SetRowValue(RowOf("Названия"), s.TonalNameListText);
    SetRowValue(RowOf("Конечные ординаты ТРЦ, км"), s.FloatListText);
    SetRowValue(RowOf("Несущие частоты ТРЦ, Гц"), s.TonalFreqListText);
    SetRowValue(RowOf("Частоты модуляции ТРЦ, Гц"), s.TonalModListText);
    Changed();
  }
}

void TParamEditor::PickStation(int row) {
  if (!dm_) return;
  // The search below changes the data module's filter name, which is shared, so it is kept here
  // and put back on every way out, including the error handler.
  std::string keptFilter = dm_->FindFltrName();
  TBranchLine* line = branches_.CurrentBranch();
  // A new branch may start from any station; in the other forms the stations of the current branch
  // are left out of the search.
  bool without = NewObjType != rocBranch;
  int branchKey = line ? LineKey(*line) : -1;
  try {
    // Asked before the picker opens, so that the user gets a message instead of an empty list.
    if (dm_->FindStnOrHaul(true, false, "", without, branchKey, -1).empty()) {
      prompts_.ShowInfo("Поиск", "Нет ни одной станции!");
      dm_->SetFindFltrName(keptFilter);
      return;
    }
    TFindModel find(*dm_, branches_);
    find.UseBranchKey = false;
    find.OnlyStn = true;
    find.FindName.clear();
    find.WithoutCurrentBranch = without;
    find.SelectButton = true;
    find.FindWithSelect = false;
    find.WithoutStation = -1;
    dm_->SetRailStructFiltr(false);
    bool ok = OpenStationPicker && OpenStationPicker(find);
    dm_->SetFindFltrName(keptFilter);
    if (!ok || find.SelectedNodeKey() <= 0) return;
    TStationParams chosen;
    dm_->GetStnParams(find.SelectedNodeKey(), chosen);
    // The row above the name tells which station of the form is being picked. Forms with one new
    // station have no "Станция 1" there and use PickedStation2, which AddEndStation reads.
    bool first = row > 0 && rows_[row - 1].Value == "Станция 1";
    TStationParams& mine = first ? PickedStation1 : PickedStation2;
    const TStationParams& other = first ? PickedStation2 : PickedStation1;
    // Compared by key, so a station typed by hand is not part of this check. The return comes
    // before the assignment and keeps the earlier choice.
    if (other.StnKey > 0 && other.StnKey == chosen.StnKey) {
      prompts_.ShowWarning("Выбор станции",
                           "В качестве начальной и конечной станций перегона выбрана одна и та же станция!");
      return;
    }
    mine = chosen;
    SetRowValue(row, TrimRight(chosen.Name));
    rows_[row].ReadOnly = true;
    rows_[row].Style = esSimple;
    // Rows are found by distance from the name: 2 and 3 below are the coordinates, 4 below the
    // auto correction. The row directly below stays open because ReadStation takes the axis
    // ordinate from the form even for a picked station.
    auto lock = [&](int r, const std::string& v) {
      if (r >= Count()) return;
      rows_[r].Value = v;
      rows_[r].ReadOnly = true;
      rows_[r].Style = esSimple;
    };
    lock(row + 2, texts_.StringFromLatitude(chosen.AxisLatitude));
    lock(row + 3, texts_.StringFromLongitude(chosen.AxisLongitude));
    if (row + 4 < Count()) {
      auto items = rows_[row + 4].PickItems();
      // The stored value is an index into the row's choices; one outside the list leaves the shown
      // text alone. The choices are cleared afterwards, when the value has been looked up.
      bool known = chosen.AutoCorrection >= 0 && chosen.AutoCorrection < static_cast<int>(items.size());
      lock(row + 4, known ? items[chosen.AutoCorrection] : rows_[row + 4].Value);
      rows_[row + 4].PickList.clear();
    }
    Changed();
  } catch (const std::exception& e) {
    dm_->SetFindFltrName(keptFilter);
    ShowErrorBox(prompts_, FailureTitle(e, "Выбор станции"), e);
  }
}

}  // namespace orb
