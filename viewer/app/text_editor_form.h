// The popup value editor: a borderless frame placed over a field of another
// form, with a text box and apply / cancel buttons. Behaviour in
// TTextEditorModel.
#pragma once

#include <QFrame>

#include "viewer/core/popup_editor.h"

class QPlainTextEdit;
class QToolButton;

namespace orb {

class TfrmTextEditor : public QFrame {
  Q_OBJECT
 public:
  explicit TfrmTextEditor(QWidget* parent = nullptr);

  TTextEditorModel& Model() { return fModel; }
  // Shows the editor in Parent at Geometry with the field's text.
  void ShowOver(QWidget* Parent, const QRect& Geometry, const std::string& Text);
  QPlainTextEdit* Memo() const { return fMemo; }
  QToolButton* ApplyButton() const { return fApply; }
  QToolButton* CancelButton() const { return fCancel; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Finish(bool apply);
  void LayOut();

  TTextEditorModel fModel;
  QPlainTextEdit* fMemo;
  QToolButton* fApply;
  QToolButton* fCancel;
};

}  // namespace orb
