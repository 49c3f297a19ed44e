// The prompts port of the Qt programs: modal message boxes with the system's
// Russian button texts, and the folder dialog.
//
//   orb::TQtPrompts prompts(&dispatcher);   // dispatcher: may be null
//   if (prompts.AskYesNo("Внимание", "Удалить поездку?")) ...
//
// A box is owned by the active window, which gets the focus back afterwards.
// Called from a worker thread, the box is shown on the main thread through
// the dispatcher (without a dispatcher that is an error).
#pragma once

#include <string>

#include "platform/dispatcher.h"
#include "platform/prompts.h"

class QMessageBox;

namespace orb {

// Makes a message box wide enough that the window manager shows its title
// whole beside the title bar's icon and buttons (Qt's own allowance leaves
// it too little room, and it then cuts the title); a box without a title is
// titled by the program's name.
void KeepTitleWhole(QMessageBox& box);

class TQtPrompts : public IUserPrompts {
 public:
  explicit TQtPrompts(IDispatcher* dispatcher = nullptr) : dispatcher_(dispatcher) {}

  TPromptResult MessageBox(const std::string& caption, const std::string& text, TPromptIcon icon,
                           TPromptButtons buttons, int defaultButton = 0) override;
  bool SelectFolder(const std::string& title, const std::string& initialFolder, std::string& folder) override;

  // The text of a button: "OK", "Отмена", "Да", "Нет", "Прервать",
  // "Повтор", "Пропустить" (the words the boxes tell the user to press).
  static const char* ButtonText(TPromptResult button);

 private:
  template <typename F>
  auto OnMainThread(F&& f) -> decltype(f());

  IDispatcher* dispatcher_;
};

}  // namespace orb
