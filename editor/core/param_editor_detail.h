// What the parameter editor's units share and nobody else uses: the error of
// a typed value, quoting a caption, the edit form of each object kind, the
// tonal circuit a new one follows.
#pragma once
#include <string>
#include <string_view>

#include "editor/core/editor_start.h"
#include "model/prm_patterns.h"
#include "model/rail_objects_block.h"
#include "platform/exception.h"

namespace orb::param_editor_detail {

// A typed value that cannot be stored; the message names the parameter.
class EParamValue : public Exception {
 public:
  using Exception::Exception;
};

inline std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// How "Редактировать" shows an object of one kind (for a branch line: of one
// role), and what the parameter clipboard calls that form.
struct TEditForm {
  TRailObjConst Kind;
  TBranchType Line;  // branch lines only
  TParamPatterns* (TORBPrmPatterns::*Patterns)() const;  // nullptr: the common rows only
  const char* Hint;
  TClipBoardParamsType Mode;
  const char* OwnCaption;  // a row that takes another kind than its pattern's
  TRailObjParmType OwnKind;
};
// The form of the object; nullptr for a kind that is not edited.
const TEditForm* EditFormOf(const TRailObject& obj, const TBranchLine* line);

// The last tonal circuit of the block section before this one on its way.
const TJTC* PreviousLastJTC(const TBlock* block);

}  // namespace orb::param_editor_detail
