/*
 * Builds a row-locking select out of an update statement, runs it, and compares three versions of
 * each SET value: as read by the editor, as edited, and as stored now. The select is derived from
 * the update's own text and parameters, so both address the same row. Callers lock first, read the
 * record that the fast statement is left on, then compare; the lock keeps the row unchanged
 * between that comparison and the write only while they share one transaction.
 */
#include "database/edit_check.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/format.h"

namespace orb {

EEditConflict::EEditConflict(const std::string& object, std::vector<std::string> columns, std::string stored)
    : ERailObjError(object + ": объект изменён другим пользователем после того, как вы его открыли!"),
      object_(object),
      columns_(std::move(columns)),
      stored_(std::move(stored)) {}

EObjectDeleted::EObjectDeleted(const std::string& object)
    : ERailObjError(object + ": объект удалён из БД другим пользователем!") {}

EObjectLocked::EObjectLocked(const std::string& object)
    : ERailObjError(object + ": объект сейчас изменяет другой пользователь.\r\n"
                             "Нажмите \"Применить\" ещё раз через несколько секунд.") {}

// Exceptions other than EDatabaseError give false, so SelectLocked passes them on unchanged. The
// SQLSTATE test also catches serialization failures reported under a different engine code.
bool IsLockConflict(const std::exception& e) {
  auto* db = dynamic_cast<const EDatabaseError*>(&e);
  if (!db) return false;
  const long c = db->GdsCode();
  return c == isc_deadlock || c == isc_lock_conflict || c == isc_update_conflict || c == isc_lock_timeout ||
         db->SqlState() == "40001";
}

namespace edit_check {

// The tolerance is relative: around 1000 it is about 0.00015, so 1000.0001 equals 1000 but
// 1000.001 does not. The added 1e-12 keeps values next to zero comparable. Values of different
// variant types are unequal.
bool SameValue(const SqlParam& a, const SqlParam& b) {
  if (auto* x = std::get_if<double>(&a)) {
    auto* y = std::get_if<double>(&b);
    if (!y) return false;
    // What a single-precision value read back from a content stream can
    // tell apart from the stored double.
    return std::fabs(*x - *y) <= std::max(std::fabs(*x), std::fabs(*y)) * 1.5e-7 + 1e-12;
  }
  if (auto* x = std::get_if<std::string>(&a)) {
    auto* y = std::get_if<std::string>(&b);
    return y && TrimRight(*x) == TrimRight(*y);
  }
  return a == b;
}

namespace {

// Where the where clause of an update text with '?' markers begins.
std::size_t WherePosition(const std::string& text) {
  const std::string upper = UpperCase(text);
  for (std::size_t p = upper.find("WHERE"); p != std::string::npos; p = upper.find("WHERE", p + 1)) {
    // Requires a whole word, so a column such as WHERE_ID is passed over.
    bool before = p == 0 || !(std::isalnum(static_cast<unsigned char>(upper[p - 1])) || upper[p - 1] == '_');
    std::size_t e = p + 5;
    bool after = e >= upper.size() || !(std::isalnum(static_cast<unsigned char>(upper[e])) || upper[e] == '_');
    if (before && after) return p;
  }
  throw ESqlFormatError("Нет условия where в тексте SQL: " + text);
}

}  // namespace

// For "update T set A = ?, B = ? where ID = ?" this gives "select A, B from T where ID = ? with
// lock", SetCount 2 and the ID value as sole parameter.
TLockedSelect LockedSelectOf(const char* table, const SqlCommand& update, std::string_view updateText) {
  TLockedSelect s;
  s.Columns = records::PlaceholderColumns(updateText);
  const std::string& text = update.Text();
  std::size_t where = WherePosition(text);
  s.SetCount = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(where), '?'));
  // Columns and parameters are paired by index later, so their counts must agree.
  if (s.SetCount > s.Columns.size() || s.Columns.size() != update.Params().size())
    throw ESqlFormatError("Не удалось разобрать текст SQL: " + text);
  std::string sel = "select ";
  for (std::size_t i = 0; i < s.SetCount; ++i) sel += (i ? ", " : "") + s.Columns[i];
  sel += std::string(" from ") + table + " " + text.substr(where) + " with lock";
  std::vector<SqlParam> whereParams(update.Params().begin() + static_cast<long>(s.SetCount), update.Params().end());
  s.Select = SqlCommand(sel, std::move(whereParams));
  return s;
}

void SelectLocked(TdtmdlORB& dm, const std::string& object, const TLockedSelect& select) {
  try {
    dm.SendFastSQL(select.Select);
  } catch (const std::exception& e) {
    if (IsLockConflict(e)) throw EObjectLocked(object);
    throw;
  }
  // On success the record stays open for the caller to read and reset.
  if (dm.EofFast()) {
    dm.ResetFastFields();
    throw EObjectDeleted(object);
  }
}

// Read 5, edited 7: stored 5 yields a change, stored 6 a conflict, stored 7 neither. All conflicts
// are collected before throwing.
std::vector<std::size_t> ChangedValues(const std::string& object, const TLockedSelect& select, const SqlCommand& read,
                                       const SqlCommand& edited, const SqlCommand& stored) {
  std::vector<std::size_t> changed;
  std::vector<std::string> conflicts;
  for (std::size_t i = 0; i < select.SetCount; ++i) {
    const SqlParam& r = read.Params()[i];
    const SqlParam& e = edited.Params()[i];
    const SqlParam& s = stored.Params()[i];
    if (SameValue(e, r)) continue;  // not changed here: the stored value stays
    if (!SameValue(s, r) && !SameValue(s, e)) conflicts.push_back(select.Columns[i]);
    if (!SameValue(s, e)) changed.push_back(i);
  }
  if (!conflicts.empty()) throw EEditConflict(object, conflicts);
  return changed;
}

}  // namespace edit_check

}  // namespace orb
