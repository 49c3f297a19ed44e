/*
 * Deletes from the database whatever line or object is current in the catalogue, after the user
 * has agreed to one or two questions. DeleteQuestions turns the current selection into question
 * texts, and an empty list means there is nothing to delete. TObjectDeleter::Execute asks them,
 * then in one operation compares the stored rows with the shown ones and deletes. A difference is
 * thrown as a conflict, shown to the user and, if accepted, the operation is run again. Remember
 * picks what the catalogue selects afterwards, so it runs before the display is refreshed.
 */
#include "editor/core/delete_objects.h"

#include "branches/branch_lines_catalogue.h"
#include "database/edit_check.h"
#include "database/udtmdlorb.h"
#include "editor/core/catalogue_view.h"
#include "editor/core/param_editor.h"
#include "model/rail_objects.h"
#include "platform/format.h"
#include "platform/user_messages.h"
#include "editor/core/db_connection.h"

namespace orb {

namespace {

constexpr char kTitle[] = "Удаление из БД";

// A null object gives an empty name, so callers can pass a neighbour or parent without checking
// it.
std::string NameOf(const TRailObject* obj) { return obj ? TrimRight(obj->ObjName()) : std::string(); }

// The items beside a station in the line are its hauls, and the question names those that go with
// it. With 5 items, station 2 names items 1 and 3, station 0 only item 1, station 4 only item 3. A
// line of a single item has no haul to name.
std::string StationQuestion(const TBranchLine& line, const TRailObject& station) {
  const int n = station.Number();
  const int c = line.BranchItemsCount();
  std::string q = "Вы действительно хотите удалить станцию \"" + NameOf(&station) + "\" ";
  if (c > 1) {
    if (n == 0)
      q += "и перегон \"" + NameOf(line.GetBranchItem(n + 1)) + "\"";
    else if (n + 1 == c)
      q += "и перегон \"" + NameOf(line.GetBranchItem(n - 1)) + "\"";
    else
      q += "и перегоны \"" + NameOf(line.GetBranchItem(n - 1)) + "\", \"" + NameOf(line.GetBranchItem(n + 1)) + "\"";
  }
  q += " ?";
  // A joining haul is announced only when there is a further item two places away on both sides.
  // For station 2 of 5 it is named after items 0 and 4; an end station leaves nothing to join.
  if (n > 0 && n + 1 < c && n >= 2 && n + 2 < c)
    q += "\r\nПри этом будет автоматически создан перегон \"" + line.GetBranchItem(n - 2)->ObjName() + " - " +
         line.GetBranchItem(n + 2)->ObjName() + "\".";
  return q;
}

// The routes a deletion takes along, for its question: none when empty.
std::string RoutesLine(const std::vector<std::string>& routes) {
  // The text starts with a line break because it is appended to a finished question; two routes A
  // and B end it as "A", "B" and a full stop.
  if (routes.empty()) return {};
  std::string text = "\r\nБудут удалены и маршруты, проходящие по удаляемым перегонам:";
  for (std::size_t i = 0; i < routes.size(); ++i) text += (i ? ", \"" : " \"") + routes[i] + "\"";
  return text + ".";
}

}  // namespace

std::vector<std::string> DeleteQuestions(const TORBBranches& branches, bool quickDelete) {
  TBranchLine* line = branches.CurrentBranch();
  TRailObject* obj = branches.CurrentObject();
  if (!line || !obj) return {};
  // Tested before the object's type: on a route the whole route is deleted, whichever object in it
  // is selected.
  if (line->BranchType() == brtpRoute)
    return {"Вы действительно хотите удалить маршрут \"" + NameOf(line) + "\" ?"};
  if (line->BranchType() == brtpSession) return {};  // sessions go with their trip folders elsewhere
  switch (obj->ObjType()) {
    case rocBranch: {
      std::string first = "Вы действительно хотите удалить ветку \"" + NameOf(line) + "\" ?";
      // Only a quick deletion of a branch line gets a second, stronger warning.
      if (!quickDelete) return {first};
      return {first, Format("ВНИМАНИЕ! При удалении ветки %S будут уничтожены все её объекты.\r\nВсе равно продолжить?",
                            {NameOf(line)})};
    }
    case rocStation: return {StationQuestion(*line, *obj)};
    case rocHaulWay: return {"Вы действительно хотите удалить путь \"" + NameOf(obj) + "\" ?"};
    // Blocks are deleted together, so the question names their parent and not the selected block.
    case rocBlock:
      return {"Вы действительно хотите удалить все блок-участки пути \"" + NameOf(obj->RailParent()) + "\" ?"};
    case rocJTC: return {"Вы действительно хотите удалить все ТРЦ БУ \"" + NameOf(obj->RailParent()) + "\" ?"};
    case rocTranslation:
      // The question has always lacked its opening quote.
      return {"Вы действительно хотите удалить все трансляции БУ " + NameOf(obj->RailParent()) + "\" ?"};
    case rocSAUT: return {"Вы действительно хотите удалить точку САУТ \"" + NameOf(obj) + "\" ?"};
    case rocOtherObject: return {"Вы действительно хотите удалить ж.-д. объект \"" + NameOf(obj) + "\" ?"};
    default: return {};
  }
}

// Needs a current line and object, since neither is checked here; Execute has already returned if
// DeleteQuestions found none.
void TObjectDeleter::Remember() {
  TBranchLine* line = branches_.CurrentBranch();
  TRailObject* obj = branches_.CurrentObject();
  if (obj->ObjType() == rocBranch) {
    TBranchListKind kind = line->BranchType() == brtpRoute ? blkRoutes
                           : line->BranchType() == brtpSession ? blkSessions
                                                               : blkBranches;
    const auto& lines = branches_.Lines(kind);
    if (lines.Count() > 1) {
      TBranchLine* next = lines.IndexOfObject(line) == 0 ? lines.Objects(1) : lines.Objects(0);
      catalogue_.SaveObject(rocBranch, LineKey(*next), LineKey(*next));
    } else {
      // The deleted line was the last of its kind, so no object is left to select.
      catalogue_.SaveObject(rocNil, 0, 0);
    }
  } else if (TRailObject* parent = obj->RailParent()) {
    // The parent outlives its deleted child, so the selection moves up to it.
    catalogue_.SaveObject(parent->ObjType(), parent->ObjKey(), LineKey(*line));
  }
}

// A failed refresh is only shown as a warning, so the paths that have already reported a problem
// can still return false.
void TObjectDeleter::Refresh() {
  try {
    catalogue_.RefreshDisplay(true, false);
  } catch (const std::exception& e) {
    prompts_.ShowWarning(kTitle, e.what());
  }
}

bool TObjectDeleter::Execute(bool quickDelete) {
  // Only the database's own lines are deleted from it.
  if (!catalogue_.DatabaseLinesShown()) return false;
  TBranchLine* line = branches_.CurrentBranch();
  TRailObject* obj = branches_.CurrentObject();
  std::vector<std::string> questions = DeleteQuestions(branches_, quickDelete);
  if (questions.empty()) return false;
  // A route counts as rocBranch here, so the kind check below lets it through whatever object is
  // selected.
  const TRailObjConst kind = line->BranchType() == brtpRoute ? rocBranch : obj->ObjType();
  // A branch line's or a station's deletion takes its hauls and with them
  // the routes that run over them (a route is never left with a gap): the
  // question names them, and the deletion takes exactly those.
  const bool takesRoutes = line->BranchType() == brtpBranch && (kind == rocBranch || kind == rocStation);
  auto routesNow = [&] {
    auto* station = kind == rocStation ? dynamic_cast<TStation*>(obj) : nullptr;
    // Key 0 asks for the routes over the whole line; a station's key narrows them to that station.
    return dm_.RoutesThrough(LineKey(*line), station ? station->Params().StnKey : 0);
  };
  std::vector<std::string> seenRoutes;
  if (takesRoutes) {
    try {
      seenRoutes = routesNow();
    } catch (const std::exception& e) {
      ShowErrorBox(prompts_, FailureTitle(e, "Ошибка при удалении из БД"), e);
      return false;
    }
    // Added to the last question, so in a quick deletion the routes appear in the second warning.
    questions.back() += RoutesLine(seenRoutes);
  }
  for (const auto& q : questions)
    if (!AskOkCancel(prompts_, kTitle, q)) return false;
  switch (kind) {
    case rocBranch: case rocStation: case rocHaulWay: case rocBlock: case rocJTC: case rocTranslation: case rocSAUT:
    case rocOtherObject: break;
    default: return false;
  }
  const std::string title = ObjectTitleOf(line->BranchType() == brtpRoute || kind == rocBranch ? *line : *obj);
  // What is deleted is what the user saw: the rows as stored now are
  // compared with the shown ones in the deleting transaction; another user's
  // change since is shown and the question asked again.
  std::vector<std::int32_t> seenAdded;
  for (bool again = true; again;) {
    again = false;
    try {
      dm_.RunOperation([&] {
        std::string changed = StoredChangesBeforeDelete(dm_, branches_, seenAdded);
        if (takesRoutes) {
          // Another user's route over these hauls since the question.
          const std::vector<std::string> routes = routesNow();
          // The lists are compared in order. If the user saw A and now A and B are stored, the
          // conflict lists both; seenRoutes is updated before the throw, so the next pass finds
          // them equal and goes on.
          if (routes != seenRoutes) {
            changed += RoutesLine(routes).empty() ? std::string("\r\nМаршрутов по удаляемым перегонам нет.")
                                                  : RoutesLine(routes);
            seenRoutes = routes;
          }
        }
        // Thrown before any delete call, so a conflict leaves nothing half deleted.
        if (!changed.empty()) throw EEditConflict(title, {}, changed);
        if (line->BranchType() == brtpRoute) {
          dm_.DeleteRoute(branches_);
          // Leaves only the lambda; Execute goes on to Remember and the refresh.
          return;
        }
        switch (kind) {
          case rocBranch: dm_.DeleteBranch(branches_); break;
          case rocStation: dm_.DeleteStation(branches_); break;
          case rocHaulWay: dm_.DeleteHaulWay(branches_); break;
          case rocBlock: dm_.DeleteBlocks(branches_); break;
          case rocJTC: dm_.DeleteJTCs(branches_); break;
          case rocTranslation: dm_.DeleteTransls(branches_); break;
          case rocSAUT: dm_.DeleteSaut(branches_); break;
          case rocOtherObject: dm_.DeleteOtherObj(branches_); break;
          default: break;
        }
      });
    } catch (const EEditConflict& e) {
      // Rolled back before the box opens, so no transaction waits on the user's answer.
      dm_.Rollback();
      const std::string text = std::string(e.what()) + "\r\nСейчас в БД:" + e.StoredText() +
                               "\r\n\r\nВсё равно удалить?";
      if (prompts_.AskOkCancel(kConflictTitle, text, TPromptIcon::Warning)) {
        again = true;
        continue;
      }
      // Kept: shown again as stored now.
      if (kind == rocBranch) catalogue_.SaveObject(rocBranch, LineKey(*line), LineKey(*line));
      else catalogue_.SaveObject(obj->ObjType(), obj->ObjKey(), LineKey(*line));
      Refresh();
      return false;
    } catch (const EObjectDeleted& e) {
      dm_.Rollback();
      prompts_.ShowWarning(kTitle, e.what());
      // The object is already gone, so the selection moves on as after a deletion, though the
      // result is false.
      Remember();
      Refresh();
      return false;
    } catch (const std::exception& e) {
      dm_.Rollback();
      if (dynamic_cast<const EObjectLocked*>(&e) || IsLockConflict(e)) {
        // Another user's transaction held the rows past the lock wait.
        prompts_.ShowWarning(kTitle, title + ": объект сейчас изменяет другой пользователь.\r\n"
                                             "Повторите удаление через несколько секунд.");
        return false;
      }
      ShowErrorBox(prompts_, FailureTitle(e, "Ошибка при удалении из БД"), e);
      return false;
    }
  }
  // Reached only when the operation ended without an exception.
  Remember();
  catalogue_.RefreshDisplay(true, false);
  return true;
}

}  // namespace orb
