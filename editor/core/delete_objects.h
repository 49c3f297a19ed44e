// "Удалить": the current line or railway object removed from the database
// after a question that names what goes with it (a station takes its hauls,
// a block section all block sections of its way, a tonal circuit or a
// translation all of its block section's), then the catalogue reloaded with
// the line's neighbour or the object's parent selected.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace orb {

class TORBBranches;
class TdtmdlORB;
class TCatalogueController;

// The questions for the current selection, in the order they are asked
// (two for a branch when quickDelete is set); empty when nothing of it can
// be deleted here.
std::vector<std::string> DeleteQuestions(const TORBBranches& branches, bool quickDelete);

class TObjectDeleter {
 public:
  TObjectDeleter(TdtmdlORB& dm, TORBBranches& branches, TCatalogueController& catalogue, IUserPrompts& prompts)
      : dm_(dm), branches_(branches), catalogue_(catalogue), prompts_(prompts) {}
  // True when something was deleted (and the catalogue reloaded).
  bool Execute(bool quickDelete);

 private:
  void Remember();
  // The display read again from the database (errors told).
  void Refresh();
  TdtmdlORB& dm_;
  TORBBranches& branches_;
  TCatalogueController& catalogue_;
  IUserPrompts& prompts_;
};

}  // namespace orb
