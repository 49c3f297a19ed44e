// The parameter clipboard: the rows of the form as text for another form of
// the same kind, the current object's rows as a new object's, and pasting them
// back (in the reverse order of a way's direction on demand).
#include <string>

#include "branches/branch_lines_catalogue.h"
#include "editor/core/editor_texts.h"
#include "editor/core/param_editor.h"
#include "editor/core/param_editor_detail.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "platform/string_list.h"

namespace orb {

// ---- clipboard ----

namespace {

// The mode comes from the shared table of edit forms. A kind without a form gives CLIPBOARD_NIL,
// which Paste refuses, so such an object can be copied as text but not pasted back.
TClipBoardParamsType EditModeOf(const TRailObject& obj, const TBranchLine* line) {
  const param_editor_detail::TEditForm* form = param_editor_detail::EditFormOf(obj, line);
  return form ? form->Mode : CLIPBOARD_NIL;
}

// A station maps to the form that adds a station after another, since no form creates a station
// alone. Kinds not listed give CLIPBOARD_NIL.
TClipBoardParamsType NewModeOf(const TRailObject& obj) {
  switch (obj.ObjType()) {
    case rocStation: return CLIPBOARD_ADD_STATION_AFTER_PARAMS;
    case rocHaulWay: return CLIPBOARD_NEW_HAUL_WAY_PARAMS;
    case rocBlock: return CLIPBOARD_NEW_BLOCK_PARAMS;
    case rocJTC: return CLIPBOARD_NEW_JTC_PARAMS;
    case rocTranslation: return CLIPBOARD_NEW_TRANSLATION_PARAMS;
    case rocSAUT: return CLIPBOARD_NEW_SAUT_PARAMS;
    default: return CLIPBOARD_NIL;
  }
}

// Overwrites the n-th row of that caption, counted from 1. A missing row is left missing, so
// callers may name captions the pattern did not produce.
void SetNamed(TStringList& l, std::string_view caption, const std::string& value, int n = 1) {
  int i = IndexOfNthName(l, caption, n);
  if (i >= 0) l.SetStrings(i, std::string(caption) + "=" + value);
}

}  // namespace

// Outside editing this also sets EditingObject, the mode Paste later compares with; while a form
// is open its own mode is kept.
std::string TParamEditor::CopyText(bool forAdding) {
  TRailObject* obj = branches_.CurrentObject();
  TStringList source;
  for (const auto& r : rows_) source.Add(r.Caption + "=" + r.Value);
  // The editing mode, then the rows.
  auto text = [&](const TStringList& rows) {
    TStringList items;
    // This header is the item Paste looks for first, so its name must stay the same in both
    // methods. It also makes the text one item longer than the rows.
    items.Add("RailObjectParamsType=" + std::to_string(static_cast<int>(EditingObject)));
    for (int i = 0; i < rows.Count(); ++i) items.Add(rows.Strings(i));
    return items.CommaText();
  };
  // Other objects use the same rows for editing and creating (EditOtherObj handles both), so their
  // rows go out unconverted even when copied for adding.
  if (!forAdding || (obj && obj->ObjType() == rocOtherObject)) {
    if (!Editing) EditingObject = obj ? EditModeOf(*obj, branches_.CurrentBranch()) : CLIPBOARD_NIL;
    return text(source);
  }
  if (!Editing) EditingObject = obj ? NewModeOf(*obj) : CLIPBOARD_NIL;
  // The rows of the current object as the new-object editor of its kind shows them.
  TORBPrmPatterns& pp = ORBPrmPatterns();
  TStringList dest;
  auto common = [&] { TEditorTexts::ConvertEditPrmsToNew(*pp.CommonPatterns(), source, dest); };
  // The common rows, the new editor's caption of the kind (when it has its
  // own; of the n-th object of the rows), and the kind's rows.
  auto kindRows = [&](const TParamPatterns& kind, const std::string& caption = {}, int n = 1) {
    common();
    if (!caption.empty()) SetNamed(dest, "Тип объекта", caption, n);
    TEditorTexts::ConvertEditPrmsToNew(kind, source, dest);
  };
  if (obj) switch (obj->ObjType()) {
      case rocStation: {
        auto* st = static_cast<TStation*>(obj);
        // The form has three parts: the station to start from, the haul and the new station. Each
        // pass of the common rows brings another "Тип объекта", hence the numbers 1, 2 and 3. The
        // start station's name stays empty, and the copied station's own rows fill the third part.
        common();
        SetNamed(dest, "Тип объекта", pp.GetObjTypeCaption(rocStation), 1);
        dest.Add("Название=");
        kindRows(*pp.HaulPrmPatterns(), pp.GetObjTypeCaption(rocHaul), 2);
        TBranchLine* line = branches_.CurrentBranch();
        // Items of a line alternate between stations and hauls, so the item before the station is
        // the haul leading to it. The first station has none, and its traction is left blank.
        THaul* before = line && st->Number() > 0 ? dynamic_cast<THaul*>(line->GetBranchItem(st->Number() - 1)) : nullptr;
        if (before) {
          SetNamed(dest, "Род тяги", pp.GetHaulTractionCaption(before->Params().Traction));
          SetNamed(dest, "Однопутный", pp.GetFalseTrueCaption(before->Params().SingleWay));
        } else {
          SetNamed(dest, "Род тяги", "");
        }
        kindRows(*pp.StationPrmPatterns(), pp.GetObjTypeCaption(rocStation), 3);
        break;
      }
      case rocHaulWay:
        kindRows(*pp.HaulWayPrmPatterns());
        break;
      case rocBlock:
        kindRows(*pp.BlockPrmPatterns(), "Блок-участки");
        // The group form wants one list for the whole group, so the single object's ordinate row
        // is replaced by a list built from it.
        SetNamed(dest, "Ординаты сигн. точек, км", TEditorTexts::GetBlocksOrdins(*static_cast<TBlock*>(obj)));
        break;
      case rocTranslation:
        kindRows(*pp.TranslPrmPatterns(), "Трансляции");
        SetNamed(dest, "Ординаты трансляций, км", TEditorTexts::GetTranslOrdins(*static_cast<TTranslation*>(obj)));
        break;
      case rocJTC: {
        auto* j = static_cast<TJTC*>(obj);
        kindRows(*pp.JTCPrmPatterns());
        // Circuits are numbered from 0: a number of 3 gives a count of 4. NewJTCGroup subtracts
        // the 1 again.
        SetNamed(dest, "Количество ТРЦ", std::to_string(j->Params().JTCNumber + 1));
        SetNamed(dest, "Названия", TEditorTexts::GetJTCNames(*j));
        SetNamed(dest, "Конечные ординаты ТРЦ, км", TEditorTexts::GetJTCOrdins(*j));
        SetNamed(dest, "Частоты модуляции ТРЦ, Гц", TEditorTexts::GetJTCModulations(*j));
        SetNamed(dest, "Несущие частоты ТРЦ, Гц", TEditorTexts::GetJTCFrequencies(*j));
        break;
      }
      case rocSAUT:
        kindRows(*pp.SautPrmPatterns());
        break;
      default: break;
    }
  return text(dest);
}

bool TParamEditor::Paste(const std::string& text, bool reverse) {
  TStringList items;
  items.SetCommaText(text);
  if (items.Count() < 1 || items.Names(0) != "RailObjectParamsType") return false;
  int mode = StrToInt(items.ValueFromIndex(0));  // a non-number raises (the error box shows it)
  // All refusals come before the first row is touched, so a rejected text leaves the form as it
  // was. The 1 is the header item.
  if (mode != EditingObject || mode == CLIPBOARD_NIL || items.Count() != Count() + 1) return false;
  for (int i = 0; i < Count(); ++i) {
    TParamRow& r = rows_[i];
    std::string caption = items.Names(i + 1);
    std::string v = items.ValueFromIndex(i + 1);
    if (!reverse) {
      // Kinds are compared by their order in the enumeration, so moving its members changes which
      // rows a paste fills.
      if (r.Kind < roptNumber) continue;
    } else {
      // Turning the direction round does not change where a point lies, so coordinates and these
      // ordinate rows keep their present values.
      if (r.Kind == roptGeoLatitude || r.Kind == roptGeoLongitude || r.Kind == roptPOrdinKMPM ||
          r.Kind == roptPOrdinKMM)
        continue;
      // Lists run along the way, so the opposite direction needs them backwards: "12.1 12.5 13.0"
      // becomes "13.0 12.5 12.1".
      if (r.Kind >= roptOrdinList && r.Kind <= roptJTCMods && r.Kind != roptStations) {
        TStringList words;
        words.Delimiter = ' ';
        words.SetDelimitedText(v);
        TStringList back;
        back.Delimiter = ' ';
        for (int k = words.Count() - 1; k >= 0; --k) back.Add(words.Strings(k));
        v = back.DelimitedText();
      }
    }
    if (!caption.empty()) r.Caption = caption;
    r.Value = v;
  }
  Changed();
  return true;
}

}  // namespace orb
