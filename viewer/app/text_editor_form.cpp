/*
 * Builds and runs the small value editor laid over a field of another form. ShowOver moves the
 * frame into that form, hands the text to both the model and the box, and shows it; a button click
 * or Enter then ends in Finish, which hides the frame and reports to the model. LayOut reads the
 * model's Linear flag, so a caller sets it before ShowOver.
 */
#include "viewer/app/text_editor_form.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QToolButton>

#include "viewer/app/plain_widgets.h"

namespace orb {

TfrmTextEditor::TfrmTextEditor(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::NoFrame);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(212, 208, 200));
  setPalette(pal);
  resize(270, 338);
  fMemo = new QPlainTextEdit(this);
  QFont f = fMemo->font();
  f.setPixelSize(13);
  fMemo->setFont(f);
  fMemo->installEventFilter(this);
  fApply = HintedButton(this, "✓", "Применить");
  fCancel = HintedButton(this, "✗", "Отменить");
  for (QToolButton* b : {fApply, fCancel}) {
    b->setAutoRaise(true);
    b->setFixedSize(20, 20);
  }
  connect(fApply, &QToolButton::clicked, this, [this] { Finish(true); });
  connect(fCancel, &QToolButton::clicked, this, [this] { Finish(false); });
  hide();
}

void TfrmTextEditor::LayOut() {
  // Space kept for the buttons: side by side they take 42 pixels, so a frame 270 wide leaves 228
  // for the text; stacked they take 22.
  const int panel = fModel.Linear() ? 2 * 20 + 2 : 20 + 2;
  fMemo->setGeometry(0, 0, std::max(10, width() - panel), height());
  if (fModel.Linear()) {
    fApply->move(width() - 2 * 20, 0);
    fCancel->move(width() - 20, 0);
  } else {
    fApply->move(width() - 20, 0);
    fCancel->move(width() - 20, 20);
  }
}

void TfrmTextEditor::ShowOver(QWidget* Parent, const QRect& Geometry, const std::string& Text) {
  setParent(Parent);
  setGeometry(Geometry);
  fModel.Show(Text);
  fMemo->setPlainText(QString::fromStdString(Text));
  LayOut();
  // setParent hides a widget, so show must come after it on each use.
  show();
  raise();
  fMemo->setFocus();
}

bool TfrmTextEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fMemo && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter applies the value (no line break goes into it).
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      Finish(true);
      return true;
    }
    const QString text = key->text();
    // Typed characters only; editing keys (arrows, Delete) pass.
    if (!text.isEmpty() && text.at(0).isPrint()) {
      // Returning true drops a character the model refuses before the text box sees it.
      if (!fModel.AcceptsKey(text.at(0).unicode())) return true;
    } else if (key->key() == Qt::Key_Backspace) {
      return false;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TfrmTextEditor::Finish(bool apply) {
  hide();
  // The box's text goes into the model before PressApply or PressCancel, so an apply handler that
  // reads Model().Text finds what was typed.
  fModel.Text = fMemo->toPlainText().toStdString();
  if (apply) fModel.PressApply();
  else fModel.PressCancel();
}

}  // namespace orb
