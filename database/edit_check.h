// Writing an edited object without undoing another user's change. The editor
// holds the values it read; when the user applies, the object's row is read
// again under a row lock (the lock waits a few seconds at the most) and
//   - a value the user did not change is not written: what another user
//     stored meanwhile stays;
//   - a value the user changed is written unless another user stored a
//     different value of it meanwhile: then nothing is written and
//     EEditConflict carries the stored values (the read record is brought up
//     to them, so that applying again writes on top of what the user has now
//     been shown);
//   - a row another user deleted raises EObjectDeleted; a row another user
//     is writing right now (its lock held past the wait) EObjectLocked.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "database/record_columns.h"
#include "database/udtmdlorb.h"
#include "model/rail_objects_types.h"

namespace orb {

// The object was changed by another user since the editor read it.
class EEditConflict : public ERailObjError {
 public:
  // `stored`: the stored values as the user reads them ("caption: value"
  // lines), when they are not those of the one object the editor shows (an
  // update over several rows names each row it found changed).
  EEditConflict(const std::string& object, std::vector<std::string> columns, std::string stored = {});
  const std::string& Object() const { return object_; }
  // The columns both users changed, in capitals.
  const std::vector<std::string>& Columns() const { return columns_; }
  const std::string& StoredText() const { return stored_; }

 private:
  std::string object_;
  std::vector<std::string> columns_;
  std::string stored_;
};

// The object's row is gone: another user deleted it.
class EObjectDeleted : public ERailObjError {
 public:
  explicit EObjectDeleted(const std::string& object);
};

// Another user holds the object's row in a transaction that did not end
// within the lock wait.
class EObjectLocked : public ERailObjError {
 public:
  explicit EObjectLocked(const std::string& object);
};

// True for the database's answers to a row another transaction holds or
// changed (lock conflict, update conflict, deadlock).
bool IsLockConflict(const std::exception& e);

namespace edit_check {

// The values of an update statement's SET part compared as the database
// keeps them: texts without trailing blanks, numbers within what a stored
// single-precision value can tell apart.
bool SameValue(const SqlParam& a, const SqlParam& b);

// The statement of the stored row for an update text: its SET columns from
// its table, under its own where clause, with a row lock.
struct TLockedSelect {
  SqlCommand Select;
  std::size_t SetCount = 0;  // the update's values before its where clause
  std::vector<std::string> Columns;
};
TLockedSelect LockedSelectOf(const char* table, const SqlCommand& update, std::string_view updateText);

// Compares the update's values of the stored row with those the editor read
// and those the user typed: raises EEditConflict naming the columns both
// changed; else the indices of the SET values the user changed.
std::vector<std::size_t> ChangedValues(const std::string& object, const TLockedSelect& select, const SqlCommand& read,
                                       const SqlCommand& edited, const SqlCommand& stored);

// Runs `select` in the running operation: EObjectDeleted without a row,
// EObjectLocked when another transaction holds it past the lock wait.
void SelectLocked(TdtmdlORB& dm, const std::string& object, const TLockedSelect& select);

}  // namespace edit_check

// The edited record written over the object's row with the named update text
// (its where clause names the row): only the values the user changed, each
// checked against the stored one (see the file comment). `read` is what the
// editor showed; on EEditConflict it holds the stored values afterwards.
// `write` stores the merged record (the stored row with the user's changes),
// always, since the record may hold more than the checked columns; without
// it the update text itself is run, when anything changed. The checked
// columns written.
template <class P>
std::vector<std::string> StoreEditedRecord(TdtmdlORB& dm, const char* updateText, const records::TRecordTable<P>& table,
                                           P& read, const P& edited, const std::string& object,
                                           const std::function<void(const P& merged)>& write = {}) {
  SqlCommand readCmd = records::RecordStatement(updateText, table, read);
  SqlCommand editedCmd = records::RecordStatement(updateText, table, edited);
  edit_check::TLockedSelect select = edit_check::LockedSelectOf(table.Table, editedCmd, updateText);
  P stored = read;
  std::vector<std::string> written;
  try {
    dm.RunOperation([&] {
      edit_check::SelectLocked(dm, object, select);
      for (std::size_t i = 0; i < select.SetCount; ++i) {
        const records::TColumn<P>& c = records::ColumnNamed(table, select.Columns[i]);
        std::visit(records::detail::TReadMember<P>{stored, dm.FastFieldByName(c.Name), c.Capacity}, c.Field);
      }
      dm.ResetFastFields();
      std::vector<std::size_t> changed = edit_check::ChangedValues(
          object, select, readCmd, editedCmd, records::RecordStatement(updateText, table, stored));
      if (changed.empty() && !write) return;
      P merged = stored;
      for (std::size_t i : changed) {
        std::visit(records::detail::TCopyMember<P>{merged, edited},
                   records::ColumnNamed(table, select.Columns[i]).Field);
        written.push_back(select.Columns[i]);
      }
      if (write)
        write(merged);
      else
        dm.SendFastSQL(records::RecordStatement(updateText, table, merged));
    });
  } catch (const EEditConflict&) {
    read = stored;
    throw;
  }
  return written;
}

// The values an update text writes, read from the object's stored row into
// `stored` in the running operation, under a row lock (EObjectDeleted
// without a row, EObjectLocked past the lock wait); true when any of them
// differs from `read` (another user changed the object since it was read).
template <class P>
bool StoredValuesDiffer(TdtmdlORB& dm, const char* updateText, const records::TRecordTable<P>& table, const P& read,
                        P& stored, const std::string& object) {
  SqlCommand readCmd = records::RecordStatement(updateText, table, read);
  edit_check::TLockedSelect select = edit_check::LockedSelectOf(table.Table, readCmd, updateText);
  stored = read;
  edit_check::SelectLocked(dm, object, select);
  for (std::size_t i = 0; i < select.SetCount; ++i)
    for (const records::TColumn<P>& c : table.Columns)
      if (c.Name == select.Columns[i])
        std::visit(records::detail::TReadMember<P>{stored, dm.FastFieldByName(c.Name), c.Capacity}, c.Field);
  dm.ResetFastFields();
  SqlCommand storedCmd = records::RecordStatement(updateText, table, stored);
  for (std::size_t i = 0; i < select.SetCount; ++i)
    if (!edit_check::SameValue(readCmd.Params()[i], storedCmd.Params()[i])) return true;
  return false;
}

// The values an update text writes, read from the object's stored row into
// the record (another user's latest change); false when the row is gone.
template <class P>
bool ReadStoredValues(TdtmdlORB& dm, const char* updateText, const records::TRecordTable<P>& table, P& record) {
  edit_check::TLockedSelect select =
      edit_check::LockedSelectOf(table.Table, records::RecordStatement(updateText, table, record), updateText);
  std::string text = select.Select.Text();
  text.erase(text.rfind(" with lock"));
  bool found = false;
  dm.RunOperation([&] {
    dm.SendFastSQL(SqlCommand(text, select.Select.Params()));
    if (dm.EofFast()) return;
    found = true;
    for (std::size_t i = 0; i < select.SetCount; ++i)
      for (const records::TColumn<P>& c : table.Columns)
        if (c.Name == select.Columns[i])
          std::visit(records::detail::TReadMember<P>{record, dm.FastFieldByName(c.Name), c.Capacity}, c.Field);
    dm.ResetFastFields();
  });
  return found;
}

}  // namespace orb
