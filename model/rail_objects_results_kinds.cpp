/*
 * Describes each kind of measurement by one static KindInfo table and lets the shared template
 * methods of TResultKind do the rest through it: reading and writing the parameter list, naming
 * the object and giving its begin and end distance. Values travel from the parameter list into
 * fParams, and from there into the name, the distances and the texts. The ParamStrings methods are
 * written out per kind, because captions, decimals and conditions differ; each starts with the
 * common heading, which shows the object's name. Anything that concerns the whole pass, such as
 * the extent of a code measurement or becoming current, is passed on to the parent block result.
 */
#include "model/rail_objects_results_kinds.h"

#include <vector>

#include "model/prm_patterns.h"
#include "model/rail_objects_kinds.h"
#include "model/rail_objects_results.h"
#include "model/rail_objects_results_fields.h"
#include "platform/format.h"

namespace orb {
// The table is a function-local static, built on the first call and shared by reference
// afterwards, so calling KindInfo again and again costs no rebuild. It holds pointers to members
// and no values, which is why one table serves all records of the kind. The other seven
// specialisations work the same way.
template <>
const TResultKindInfo<TALSNResultsParams>& KindInfo() {
  using P = TALSNResultsParams;
  // The initialisers are positional: prefix, key, number, distance, back, fields. Key and Number
  // have the same pointer type, as do Distance and Back, so swapping two of them still compiles
  // and silently mixes up names and keys or distances. Both distance pointers are null here:
  // alsn_distance is the place of decoding, which is only displayed, while the object itself
  // extends over the whole pass. In alsn_signal the fourth value is a text capacity; for the float
  // fields that position holds the decimals.
  static const TResultKindInfo<P> info{"Код АЛСН ",
                                       &P::ALSNCodeKey,
                                       &P::ALSNnumber,
                                       nullptr,
                                       nullptr,
                                       {{"alsn_code_key", &P::ALSNCodeKey, 0, 0, pfNoColumn},
                                        {"block_res_key", &P::BlockResKey},
                                        {"alsn_number", &P::ALSNnumber},
                                        {"alsn_signal", &P::ALSNSignal, 0, kALSNSignalCapacity, pfKeepBlanks},
                                        {"imp1", &P::Imp1},
                                        {"int1", &P::Int1},
                                        {"imp2", &P::Imp2},
                                        {"int2", &P::Int2},
                                        {"imp3", &P::Imp3},
                                        {"int3", &P::Int3},
                                        {"cikl", &P::Cikl},
                                        {"alsn_sample", &P::ALSNSample, -1},
                                        {"alsn_distance", &P::ALSNDistance, -1, 3},
                                        {"alsn_ordinate", &P::ALSNOrdinate, -1, 3},
                                        {"alsn_count", &P::ALSNCount, -1},
                                        {"alsn_i", &P::ALSNI, 0, 2},
                                        {"alsn_i_avg", &P::ALSNIavg, 0, 2}}};
  return info;
}

template <>
const TResultKindInfo<TALSENResultsParams>& KindInfo() {
  using P = TALSENResultsParams;
  // As with the ALSN code, no place is given, so begin and end come from the parent block result
  // although the record has an alsen_distance. The frequency is listed with 3 decimals and the
  // currents with 2.
  static const TResultKindInfo<P> info{"Код АЛС-ЕН ",
                                       &P::ALSENCodeKey,
                                       &P::ALSENnumber,
                                       nullptr,
                                       nullptr,
                                       {{"alsen_code_key", &P::ALSENCodeKey, 0, 0, pfNoColumn},
                                        {"block_res_key", &P::BlockResKey},
                                        {"alsen_number", &P::ALSENnumber},
                                        {"alsen_code", &P::ALSENCode},
                                        {"measure_freq", &P::MeasureFreq, 0, 3},
                                        {"alsen_sample", &P::ALSENSample, -1},
                                        {"alsen_distance", &P::ALSENDistance, -1, 3},
                                        {"alsen_ordinate", &P::ALSENOrdinate, -1, 3},
                                        {"alsen_count", &P::ALSENCount, -1},
                                        {"alsen_i", &P::ALSENI, 0, 2},
                                        {"alsen_i_avg", &P::ALSENIavg, 0, 2}}};
  return info;
}

template <>
const TResultKindInfo<TJTCResultsParams>& KindInfo() {
  using P = TJTCResultsParams;
  // The generator's distance is the place of this measurement, so begin and end coincide there.
  // The value after the member pointer is 0 for gen_sample and gen_distance but -1 for
  // gen_ordinate, whereas the other kinds have -1 for both sample and distance; keep this in mind
  // when copying a table. The record's member Curr is listed under the name "i".
  static const TResultKindInfo<P> info{"ТРЦ ",
                                       &P::JTCResKey,
                                       &P::JTCResNumber,
                                       &P::GenDistance,
                                       nullptr,
                                       {{"jtc_res_key", &P::JTCResKey, 0, 0, pfNoColumn},
                                        {"block_res_key", &P::BlockResKey},
                                        {"jtc_res_number", &P::JTCResNumber},
                                        {"gen_sample", &P::GenSample, 0},
                                        {"gen_distance", &P::GenDistance, 0, 3},
                                        {"gen_ordinate", &P::GenOrdinate, -1, 3},
                                        {"i", &P::Curr, 0, 2},
                                        {"f0", &P::F0},
                                        {"f0_meas", &P::F0meas, 0, 2},
                                        {"fmod", &P::Fmod},
                                        {"fmod_meas", &P::Fmodmeas, 0, 2}}};
  return info;
}

template <>
const TResultKindInfo<TSautResultsParams>& KindInfo() {
  using P = TSautResultsParams;
  // A point measurement placed at SautDistance. Nominal loop frequencies and measured ones are
  // separate fields: f_sl1 and f_sl2 have no decimals, while f_sl1_meas and f_sl2_meas are listed
  // with 3.
  static const TResultKindInfo<P> info{"САУТ ",
                                       &P::SautResKey,
                                       &P::SautResNumber,
                                       &P::SautDistance,
                                       nullptr,
                                       {{"saut_res_key", &P::SautResKey, 0, 0, pfNoColumn},
                                        {"block_res_key", &P::BlockResKey},
                                        {"saut_res_number", &P::SautResNumber},
                                        {"saut_sample", &P::SautSample, -1},
                                        {"saut_distance", &P::SautDistance, -1, 3},
                                        {"saut_ordinate", &P::SautOrdinate, -1, 3},
                                        {"f_sl1", &P::Fsl1},
                                        {"f_sl2", &P::Fsl2},
                                        {"f_sl1_meas", &P::Fsl1meas, 0, 3},
                                        {"f_sl2_meas", &P::Fsl2meas, 0, 3},
                                        {"l1", &P::L1, 0, 3},
                                        {"l2", &P::L2, 0, 3},
                                        {"li", &P::LI, 0, 3},
                                        {"i1", &P::I1, 0, 3},
                                        {"i2", &P::I2, 0, 3},
                                        {"saut_code1", &P::SautCode1},
                                        {"saut_code2", &P::SautCode2}}};
  return info;
}

template <>
const TResultKindInfo<TJointsParams>& KindInfo() {
  using P = TJointsParams;
  // A joint is a point at JointDistance. The field names in the table are the keys of the
  // parameter list, so renaming one would cut the link to values in texts already saved under the
  // old name.
  static const TResultKindInfo<P> info{"Рельсовый стык ",
                                       &P::JointKey,
                                       &P::JointNumber,
                                       &P::JointDistance,
                                       nullptr,
                                       {{"joint_key", &P::JointKey, 0, 0, pfNoColumn},
                                        {"block_res_key", &P::BlockResKey},
                                        {"joint_number", &P::JointNumber},
                                        {"joint_sample", &P::JointSample, -1},
                                        {"joint_distance", &P::JointDistance, -1, 3},
                                        {"joint_ordinate", &P::JointOrdinate, -1, 3},
                                        {"joint_resistance_r", &P::JointResistanceR, 0, 3},
                                        {"joint_resistance_l", &P::JointResistanceL, 0, 3},
                                        {"joint_type", &P::JointType}}};
  return info;
}

template <>
const TResultKindInfo<TKPTChangeParams>& KindInfo() {
  using P = TKPTChangeParams;
  // A point measurement at KPTDistance. old_value and new_value are kept as stored codes; they are
  // converted only for display, in TKPTChange::ParamStrings.
  static const TResultKindInfo<P> info{"Смена КПТ ",
                                       &P::KPTKey,
                                       &P::KPTNumber,
                                       &P::KPTDistance,
                                       nullptr,
                                       {{"kpt_key", &P::KPTKey, 0, 0, pfNoColumn},
                                        {"block_res_key", &P::BlockResKey},
                                        {"kpt_number", &P::KPTNumber},
                                        {"kpt_sample", &P::KPTSample, -1},
                                        {"kpt_distance", &P::KPTDistance, -1, 3},
                                        {"kpt_ordinate", &P::KPTOrdinate, -1, 3},
                                        {"old_value", &P::OldValue},
                                        {"new_value", &P::NewValue}}};
  return info;
}

template <>
const TResultKindInfo<TOrdinJumpParams>& KindInfo() {
  using P = TOrdinJumpParams;
  // The only kind with a Back member: JumpValue is taken off JumpDistance to get the begin, so the
  // jump covers a stretch and not a point. The values after the member pointers also differ from
  // the other kinds: -1 for jump_number and 0 for jump_ordinate.
  static const TResultKindInfo<P> info{"Скачок ординаты ",
                                       &P::JumpKey,
                                       &P::JumpNumber,
                                       &P::JumpDistance,
                                       &P::JumpValue,
                                       {{"jump_key", &P::JumpKey, 0, 0, pfNoColumn},
                                        {"block_res_key", &P::BlockResKey},
                                        {"jump_number", &P::JumpNumber, -1},
                                        {"jump_sample", &P::JumpSample, -1},
                                        {"jump_distance", &P::JumpDistance, -1, 3},
                                        {"jump_ordinate", &P::JumpOrdinate, 0, 3},
                                        {"jump_value", &P::JumpValue, 0, 3}}};
  return info;
}

template <>
const TResultKindInfo<TALSNFallParams>& KindInfo() {
  using P = TALSNFallParams;
  // A point measurement at ALSNFallDistance, with the size of the fall listed to 2 decimals like
  // the other ALSN currents.
  static const TResultKindInfo<P> info{"Пер. тока АЛСН ",
                                       &P::ALSNFallKey,
                                       &P::ALSNFallNumber,
                                       &P::ALSNFallDistance,
                                       nullptr,
                                       {{"alsn_fall_key", &P::ALSNFallKey, 0, 0, pfNoColumn},
                                        {"block_res_key", &P::BlockResKey},
                                        {"alsn_fall_number", &P::ALSNFallNumber},
                                        {"alsn_fall_sample", &P::ALSNFallSample, -1},
                                        {"alsn_fall_distance", &P::ALSNFallDistance, -1, 3},
                                        {"alsn_fall_ordinate", &P::ALSNFallOrdinate, -1, 3},
                                        {"alsn_fall_value", &P::ALSNFallValue, 0, 2}}};
  return info;
}

// --- the family ---

template <class P>
std::int32_t TResultKind<P>::ResultNumber() const {
  // The table's Number pointer picks the right member of the record, so callers can ask any kind
  // for its number without knowing the field's name.
  return fParams.*KindInfo<P>().Number;
}

template <class P>
void TResultKind<P>::ParamsListToParams() {
  // The record is filled before RailChanged is called, so whatever reacts to the change finds the
  // new values. If reading the list throws, RailChanged is not reached.
  ParamsListToRecord(*this, KindInfo<P>().Fields, fParams);
  RailChanged();
}

// Texts are written as stored, not trimmed.
template <class P>
void TResultKind<P>::ParamsToParamsList() { RecordToParamsList(*this, KindInfo<P>().Fields, fParams); }

template <class P>
void TResultKind<P>::SetObjNameAndKey() {
  // Either a name or a key of 1 or more is enough to leave both untouched, so an object that
  // already has an identity keeps it and repeated calls do no harm. The record must be filled
  // before the first call, since name and key are taken from it.
  if (!ObjName().empty() || ObjKey() >= 1) return;
  const TResultKindInfo<P>& info = KindInfo<P>();
  // The prefix ends in a blank, so the number can follow directly: ALSNnumber 3 with ALSNCodeKey
  // 12 gives the name "Код АЛСН 3" and the key 12. Changing a prefix affects only objects named
  // from then on, because of the early return above.
  SetObjName(info.NamePrefix + IntToStr(fParams.*info.Number));
  SetObjKey(fParams.*info.Key);
}

// Begin of the stretch the measurement covers, in one of three ways: the parent's begin when the
// kind has no place, the place itself, or the place less the Back member.
template <class P>
double TResultKind<P>::GetBeginDistance() const {
  const TResultKindInfo<P>& info = KindInfo<P>();
  // This test must come first, because reading the record through a null member pointer is
  // undefined behaviour. The result follows the parent, so it depends on RailParent being set.
  if (!info.Distance) return kinds::BeginOf(RailParent());
  double d = fParams.*info.Distance;
  // Applies to ordinate jumps only. A JumpDistance of 12.5 with a JumpValue of 0.25 gives a begin
  // of 12.25, while GetEndDistance stays at 12.5.
  if (info.Back) d -= fParams.*info.Back;
  return d;
}

// Back is deliberately left out here: the place is the end of the stretch. For a kind without Back
// the result therefore equals GetBeginDistance, and the measurement has no length.
template <class P>
double TResultKind<P>::GetEndDistance() const {
  const TResultKindInfo<P>& info = KindInfo<P>();
  if (!info.Distance) return kinds::EndOf(RailParent());
  return fParams.*info.Distance;
}

// The member templates are defined in this source and not in the header, so other sources can link
// against them only through these explicit instantiations. They have to stay below the
// definitions, and a new kind needs both a KindInfo specialisation and a line here.
template class TResultKind<TALSNResultsParams>;
template class TResultKind<TALSENResultsParams>;
template class TResultKind<TJTCResultsParams>;
template class TResultKind<TSautResultsParams>;
template class TResultKind<TJointsParams>;
template class TResultKind<TKPTChangeParams>;
template class TResultKind<TOrdinJumpParams>;
template class TResultKind<TALSNFallParams>;

// A measurement is never current by itself: the block result it belongs to takes over, with the
// same arguments. When the parent is null or of another class the cast gives null, nothing happens
// and PrevWayNumber keeps its value.
void TMeasureResult::BecomeCurrent(TBranchLine& Branch, int& PrevWayNumber, bool InWayListClick) {
  if (auto* results = dynamic_cast<TBlockResults*>(RailParent()))
    results->BecomeCurrent(Branch, PrevWayNumber, InWayListClick);
}

// Heading shared by the texts of all eight kinds: the caption for the object's type, the common
// patterns and the object's name. As the name normally carries the measurement's number, the
// ParamStrings methods do not list the number again; SetObjNameAndKey should have run before.
std::string TMeasureResult::DisplayHead() const {
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  return TRailObject::DisplayHead(patterns.GetResultObjCaption(ObjType()), patterns.CommonPatterns(), ObjName());
}

// Digits sets the decimals of the displayed text only. The decimals written to the parameter list
// come from the KindInfo tables, so the two can be changed independently.
void TMeasureResult::AddFloatString(std::string& Text, const std::string& Caption, double Value, int Digits) {
  AddParamString(Text, Caption, FloatToStrPoint(Value, Digits));
}

// Two digits are a minimum, not a limit: code 5 gives "05" and code 291 gives "123". The cast to
// unsigned makes the conversion of negative codes well defined; the lowest 32-bit value gives
// "80000000".
std::string ResultCodeHex(std::int32_t Code) {
  // A negative code shows its 32 bits.
  return Format(PointFormatSettings(), "%.2x", {static_cast<std::uint32_t>(Code)});
}

// --- display lists ---

std::string TALSNResults::ParamStrings() const {
  const TALSNResultsParams& p = fParams;
  std::string text = DisplayHead();
  AddParamString(text, "Сигнал светофора", p.ALSNSignal);
  AddParamString(text, "Длительность импульса 1, мс", IntToStr(p.Imp1));
  AddParamString(text, "Длительность интервала 1, мс", IntToStr(p.Int1));
  AddParamString(text, "Длительность импульса 2, мс", IntToStr(p.Imp2));
  AddParamString(text, "Длительность интервала 2, мс", IntToStr(p.Int2));
  AddParamString(text, "Длительность импульса 3, мс", IntToStr(p.Imp3));
  AddParamString(text, "Длительность интервала 3, мс", IntToStr(p.Int3));
  AddParamString(text, "Длительность цикла, мс", IntToStr(p.Cikl));
  // The decoding place and the currents are shown only if at least one point was counted. With a
  // count of 0 or -1 these six lines are dropped, even when the record holds a distance or a
  // current, and the text ends with the cycle length.
  if (p.ALSNCount > 0) {
    AddParamString(text, "Номер импульса ДП", IntToStr(p.ALSNSample));
    AddFloatString(text, "Расстояние до места декод., км", p.ALSNDistance, 3);
    AddOrdinateString(text, "Ордината места декод., км", p.ALSNOrdinate);
    AddParamString(text, "Количество точек АЛСН", IntToStr(p.ALSNCount));
    AddFloatString(text, "Ток последней точки, А", p.ALSNI, 2);
    AddFloatString(text, "Средний ток, А", p.ALSNIavg, 2);
  }
  return text;
}

std::string TALSENResults::ParamStrings() const {
  const TALSENResultsParams& p = fParams;
  std::string text = DisplayHead();
  // The code is shown in hexadecimal, unlike the counts and sample numbers, which are decimal.
  AddParamString(text, "Значение кода", ResultCodeHex(p.ALSENCode));
  AddFloatString(text, "Измеренная частота, Гц", p.MeasureFreq, 3);
  // Same condition as for the ALSN code: without counted points only the heading, the code and the
  // frequency appear.
  if (p.ALSENCount > 0) {
    AddParamString(text, "Номер импульса ДП", IntToStr(p.ALSENSample));
    AddFloatString(text, "Расстояние до места декод., км", p.ALSENDistance, 3);
    AddOrdinateString(text, "Ордината места декод., км", p.ALSENOrdinate);
    AddParamString(text, "Количество точек АЛС-ЕН", IntToStr(p.ALSENCount));
    AddFloatString(text, "Ток последней точки, А", p.ALSENI, 2);
    AddFloatString(text, "Средний ток, А", p.ALSENIavg, 2);
  }
  return text;
}

// Carrier and modulation frequency are each shown twice, first the nominal whole number and then
// the measured value with 2 decimals, so that they can be compared. No line depends on a
// condition, so a missing measurement appears with whatever the record holds.
std::string TJTCResults::ParamStrings() const {
  const TJTCResultsParams& p = fParams;
  std::string text = DisplayHead();
  AddParamString(text, "Номер импульса ДП", IntToStr(p.GenSample));
  AddFloatString(text, "Расст. до генератора, км", p.GenDistance, 3);
  AddOrdinateString(text, "Ордината генератора, км", p.GenOrdinate);
  AddFloatString(text, "Ток, А", p.Curr, 2);
  AddParamString(text, "Несущая частота, Гц", IntToStr(p.F0));
  AddFloatString(text, "Несущая частота изм., Гц", p.F0meas, 2);
  AddParamString(text, "Частота модуляции, Гц", IntToStr(p.Fmod));
  AddFloatString(text, "Частота модуляции изм., Гц", p.Fmodmeas, 2);
  return text;
}

// The loop currents are listed with 3 decimals but shown with 2.
std::string TSAUTResults::ParamStrings() const {
  const TSautResultsParams& p = fParams;
  std::string text = DisplayHead();
  AddParamString(text, "Номер импульса ДП", IntToStr(p.SautSample));
  AddFloatString(text, "Расстояние до т. САУТ, км", p.SautDistance, 3);
  AddOrdinateString(text, "Ордината т. САУТ, км", p.SautOrdinate);
  AddParamString(text, "Частота шлейфа 1, кГц", IntToStr(p.Fsl1));
  AddParamString(text, "Частота шлейфа 2, кГц", IntToStr(p.Fsl2));
  AddFloatString(text, "Частота шлейфа 1 изм., кГц", p.Fsl1meas, 3);
  AddFloatString(text, "Частота шлейфа 2 изм., кГц", p.Fsl2meas, 3);
  AddFloatString(text, "Длина шлейфа 1, м", p.L1, 3);
  AddFloatString(text, "Длина шлейфа 2, м", p.L2, 3);
  AddFloatString(text, "Расстояние между шлейфами, м", p.LI, 3);
  AddFloatString(text, "Ток шлейфа 1, А", p.I1, 2);
  AddFloatString(text, "Ток шлейфа 2, А", p.I2, 2);
  // Both codes use the same hexadecimal form as the ALS-EN code, so a change to ResultCodeHex
  // alters the texts of both kinds.
  AddParamString(text, "Код1", ResultCodeHex(p.SautCode1));
  AddParamString(text, "Код2", ResultCodeHex(p.SautCode2));
  return text;
}

std::string TJoint::ParamStrings() const {
  const TJointsParams& p = fParams;
  std::string text = DisplayHead();
  AddParamString(text, "Номер импульса ДП", IntToStr(p.JointSample));
  AddFloatString(text, "Расстояние до стыка, км", p.JointDistance, 3);
  AddOrdinateString(text, "Ордината стыка, км", p.JointOrdinate);
  AddFloatString(text, "Уровень правого стыка, %", p.JointResistanceR, 3);
  AddFloatString(text, "Уровень левого стыка, %", p.JointResistanceL, 3);
  // The record holds only the type's number; the wording comes from the patterns, so it can change
  // there without touching saved records.
  AddParamString(text, "Тип стыка", ORBPrmPatterns().GetJointTypeCaption(p.JointType));
  return text;
}

std::string TKPTChange::ParamStrings() const {
  const TKPTChangeParams& p = fParams;
  const TORBPrmPatterns& patterns = ORBPrmPatterns();
  std::string text = DisplayHead();
  AddParamString(text, "Номер импульса ДП", IntToStr(p.KPTSample));
  AddFloatString(text, "Расстояние до смены КПТ, км", p.KPTDistance, 3);
  AddOrdinateString(text, "Ордината смены КПТ, км", p.KPTOrdinate);
  // Stored KPT values are 0, 5 or 7, while GetKPTCaption is given the result of _057To012. Both
  // the old and the new value need this conversion; passing a stored code straight on would ask
  // for the caption of a different index.
  AddParamString(text, "Предыдущее значение КПТ", patterns.GetKPTCaption(TORBPrmPatterns::_057To012(p.OldValue)));
  AddParamString(text, "Текущее значение КПТ", patterns.GetKPTCaption(TORBPrmPatterns::_057To012(p.NewValue)));
  return text;
}

std::string TOrdinJump::ParamStrings() const {
  const TOrdinJumpParams& p = fParams;
  std::string text = DisplayHead();
  AddParamString(text, "Номер импульса ДП", IntToStr(p.JumpSample));
  // This is the place of the jump, which is also its end distance. The begin distance is not
  // listed, but follows by subtracting the jump value shown in the last line.
  AddFloatString(text, "Расстояние до скачка, км", p.JumpDistance, 3);
  AddOrdinateString(text, "Ордината скачка, км", p.JumpOrdinate);
  AddFloatString(text, "Величина скачка, км", p.JumpValue, 3);
  return text;
}

// The distance shown is the same value that both GetBeginDistance and GetEndDistance return for
// this kind, so the text and the object's position agree.
std::string TALSNFall::ParamStrings() const {
  const TALSNFallParams& p = fParams;
  std::string text = DisplayHead();
  AddParamString(text, "Номер импульса ДП", IntToStr(p.ALSNFallSample));
  AddFloatString(text, "Расстояние до перепада тока, км", p.ALSNFallDistance, 3);
  AddOrdinateString(text, "Ордината перепада тока, км", p.ALSNFallOrdinate);
  AddFloatString(text, "Величина перепада, А", p.ALSNFallValue, 2);
  return text;
}

}  // namespace orb
