// The protocol form without widgets: the district and rail-circuit check
// lists of the loaded trip, the protocol forms (standard and the user's) with
// their buttons' states, the option values edited by hand, and the start,
// progress and cancel of a protocol build. The Qt form (viewer/app) shows it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/resources_bd.h"
#include "reports/protocol_options.h"
#include "reports/report_data.h"

namespace orb {

inline constexpr const char* kProtocolFailedText = "Протокол не создан. ";
// kProtocolFailedText and the reason, which starts with a capital letter.
std::string ProtocolFailedText(const std::string& Reason);

struct TRCLine {
  std::string Text;    // the rail circuit's full name
  int NumObj = -1;     // the NumObj element it stands for
  bool Checked = false;
  bool Failure = false;  // drawn red
};

class TProtocolFormModel {
 public:
  TProtocolFormModel(analysis::TInfoDB& Trip, TProtocolOptions& Options);
  ~TProtocolFormModel();
  TProtocolFormModel(const TProtocolFormModel&) = delete;
  TProtocolFormModel& operator=(const TProtocolFormModel&) = delete;
  TProtocolOptions& Options() { return options_; }
  analysis::TInfoDB& Trip() { return trip_; }

  // --- districts and rail circuits ---
  // One ticked line per district of the trip, then the circuit list.
  void FillDistricts();
  const std::vector<std::string>& DistrictLines() const { return districtLines_; }
  bool DistrictChecked(int i) const { return districtChecked_.at(static_cast<std::size_t>(i)); }
  void SetDistrictChecked(int i, bool v);
  // Rebuilds the circuit lines from the ticked districts, all ticked; the
  // trip's AddToReport flags follow.
  void FillReportRCList();
  const std::vector<TRCLine>& Lines() const { return lines_; }
  void SetLineChecked(int i, bool v) { lines_.at(static_cast<std::size_t>(i)).Checked = v; }
  void CheckAll(bool v);
  // Ticks or unticks the lines given (the highlighted ones).
  void CheckLines(const std::vector<int>& Lines, bool v);
  // Ticks the lines of stations / of hauls (only adds ticks).
  void CheckStations();
  void CheckHauls();

  // --- protocol forms ---
  std::vector<std::string> PresetItems() const;
  int PresetIndex() const { return presetIndex_; }
  // Loads the form of the list's index (an index outside the list is
  // ignored). A user form that cannot be read leaves the first standard form
  // chosen and its error passes on.
  void ChoosePreset(int Index);
  // The working tree was changed (a tree click that changed a value, the
  // select/unselect all buttons, an applied value).
  void TreeChanged();
  void SelectAllParams();
  void UnSelectAllParams();
  bool UntitledPreset() const { return untitled_; }
  // What the combo box shows.
  std::string PresetText() const;
  bool SaveEnabled() const { return untitled_; }
  bool DeleteEnabled() const;
  // Value editing of number, float and text options.
  static bool Editable(const TOptionsNode* Node);
  std::string DefaultValue(const TOptionsNode& Node) const;
  // Stores the editor's text as the node's value as it stands.
  void ApplyValue(TOptionsNode& Node, const std::string& Text);
  // Saves the working tree as a user form file and makes it the chosen form.
  void SaveForm(const std::string& FileName);
  // Deletes the chosen user form's file and goes back to the first standard
  // form; raises "Не удалось удалить форму протокола!" when the file stays.
  void DeleteForm();
  // The folder of the user forms, created when missing (else "Не удалось
  // создать каталог для форм протокола!").
  std::string FormsFolder() const;

  // --- the build ---
  // What a build left: the stored document ("" when none) and whether the
  // desktop could show it.
  struct TBuilt {
    std::string File;
    bool Shown = true;
  };
  // Runs the protocol build with the progress procedure given (set by the
  // program). The status line then says where the document was stored, and
  // that no program showed it when none could, as does a box (ShowMessage).
  std::function<TBuilt(const TProgressOperationProc& Step)> RunBuild;
  // Shows a stored document with the desktop's opener (the program the
  // desktop associates with its type); false when nothing could. Set by the
  // program; empty: nothing is shown.
  std::function<bool(const std::string& File)> OpenDocument;
  // A message box of the program (no title, an OK button): that no program
  // showed the stored document, or why the protocol was not made.
  std::function<void(const std::string& Text)> ShowMessage;
  // Lets the window repaint and take a click (the program's event loop).
  std::function<void()> ProcessEvents;
  // The status line and progress bar of the main window.
  std::function<void(const std::string& Text)> ShowStatus;
  std::function<void(int Progress)> ShowProgress;
  // Called when the form closes.
  std::function<void()> OnClose;
  // Program log.
  std::function<void(const std::string& Line)> Log;

  // Writes the selection into the trip and runs the build; controls are
  // disabled meanwhile (Creating()). An error of the build ends it: the
  // status line and a box (ShowMessage) then read kProtocolFailedText and
  // what failed (the part of the document, see EReportWriteError), the log
  // the same with the suite's own text.
  void Create();
  // The desktop's opener failed after the build ended (its answer comes
  // late on a busy machine): the status line, the log and a box say so as
  // for an opener that failed at once.
  void DocumentNotShown(const std::string& File);
  // "Закрыть": while building a cancel request, else the form closes.
  void Close();
  void ReportStep(const std::string& Operation, int Progress, bool& Cancel);
  bool Creating() const { return creating_; }
  bool CancelRequested() const { return cancel_; }
  const std::string& Status() const { return status_; }

 private:
  void Reload();
  analysis::TInfoDB& trip_;
  TProtocolOptions& options_;
  std::vector<std::string> districtLines_;
  std::vector<bool> districtChecked_;
  std::vector<TRCLine> lines_;
  int presetIndex_ = 0;
  bool untitled_ = false;
  bool creating_ = false;
  bool cancel_ = false;
  std::string status_;
};

}  // namespace orb
