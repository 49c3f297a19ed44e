#include "viewer/core/popup_editor.h"

namespace orb {

void TTextEditorModel::Show(const std::string& text) {
  Text = text;
  fVisible = true;
}

void TTextEditorModel::Finish(bool apply) {
  fVisible = false;
  fApply = apply;
  // Forgotten before the call: the handler may bind the next use.
  std::function<void()> handler = std::move(OnApply);
  OnApply = nullptr;
  if (handler) handler();
}

}  // namespace orb
