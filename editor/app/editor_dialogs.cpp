/*
 * Provides the Qt side of the editor's small forms, with the decisions left to model objects and
 * key filter functions. The first part sets up dialogs and installs event filters that inspect a
 * key before a line edit receives it. The file dialogs turn a bar-separated filter string into
 * Qt's form and return a path or nothing. The wait window shows loading progress and reports Esc
 * through a callback. The path, divisions and search forms follow one pattern: widgets are filled
 * from the model, signals call the model, and the lists are rebuilt from it.
 */
#include "editor/app/editor_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/core/help_pages.h"
#include "editor/core/key_events.h"
#include "editor/core/param_editor.h"
#include "platform/user_messages.h"
#include "platform/string_list.h"
#include "widgets/help_window.h"
#include "widgets/qt_text.h"

namespace orb {

// Gives a dialog its object name, help page and window title in one call, made first in the
// constructors that use it. The wait window sets only an object name, having no frame to show a
// title.
void NameDialog(QDialog* Dialog, const char* Name, int HelpContext, const QString& Title) {
  Dialog->setObjectName(Name);
  FillHelpContext(Dialog, HelpContext);  // F1: this dialog's page of the manual
  Dialog->setWindowTitle(Title);
}

namespace {


// Puts a plain filter function between the keyboard and a line edit. The function gets the text,
// the caret and the key, and answers with the character to enter: the same key, a replacement, or
// 0 to refuse it.
class KeyFilter : public QObject {
 public:
  KeyFilter(QLineEdit* edit, TKeyPressFilter filter, bool decimalComma)
      : QObject(edit), edit_(edit), filter_(filter), decimalComma_(decimalComma) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Alt combinations such as copy and paste are commands, not typed characters, so they
    // pass through unfiltered.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    QString typedText = key->text();
    if (typedText.isEmpty()) return false;
    // Decoding to UCS-4 yields one whole character even where UTF-16 needs two units for it.
    char32_t typed = typedText.toUcs4().value(0);
    // Control characters such as Enter and Tab keep their usual effect. Backspace alone is still
    // offered to the filter.
    if (typed < 32 && typed != kBackspaceKey) return false;
    // The text as it will be when the key lands: a selection goes.
    QString text = edit_->text();
    int caret = edit_->cursorPosition();
    if (edit_->hasSelectedText() && typed != kBackspaceKey) {
      // With "2," selected in "12,5", typing 7 asks the filter about position 1 of "15". Only this
      // copy is changed; the selection in the edit stays until a character is really entered.
      caret = edit_->selectionStart();
      text.remove(caret, edit_->selectedText().size());
    }
    // The filter function works with a point as the decimal sign. The swap is one character for
    // one, so the caret position stays valid.
    if (decimalComma_) text.replace(',', '.');
    char32_t result = filter_(S(text), caret, typed);
    // The answer goes back to the comma. A typed point that is accepted thus differs from the key
    // and is inserted as a comma, while a typed comma answered with a point equals the key again
    // and passes as usual.
    if (decimalComma_ && result == U'.') result = U',';
    // An unchanged key is left to the line edit, which enters it or, for Backspace, deletes in its
    // normal way.
    if (result == typed) return false;
    // insert replaces any selected text, in line with the text the filter was shown. On 0 nothing
    // is inserted, and returning true swallows the key.
    if (result != 0) edit_->insert(QString::fromUcs4(&result, 1));
    return true;
  }

 private:
  QLineEdit* edit_;
  TKeyPressFilter filter_;
  bool decimalComma_;
};

}  // namespace

void InstallKeyFilter(QLineEdit* edit, TKeyPressFilter filter, bool DecimalComma) {
  // The edit is the parent of the filter object and deletes it, so nobody else has to keep the
  // pointer.
  edit->installEventFilter(new KeyFilter(edit, filter, DecimalComma));
}

namespace {

// Wraps the digit filter to let a blank through as well; other keys get the digit filter's answer.
char32_t DigitsAndBlank(std::string_view text, int caret, char32_t key) {
  return key == U' ' ? key : DigitKeyPress(text, caret, key);
}

// Moves the caret of an ordinate text to its next field on a separator key.
class OrdinateKeys : public QObject {
 public:
  OrdinateKeys(QLineEdit* edit, bool kmpm) : QObject(edit), edit_(edit), kmpm_(kmpm) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
    QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.isEmpty()) return false;
    char32_t key = text.toUcs4().value(0);
    // Keys that are not separators go on to the line edit untouched; this filter does not check
    // them.
    if (!IsOrdinEditKey(key)) return false;
    int caret = edit_->cursorPosition();
    // The separator itself is never entered: the key is consumed and only the caret moves, to the
    // position computed for the chosen ordinate layout.
    edit_->setCursorPosition(kmpm_ ? OrdinEditKeyPressKMPM(caret, key) : OrdinEditKeyPressKMM(caret, key));
    return true;
  }

 private:
  QLineEdit* edit_;
  bool kmpm_;
};

}  // namespace

// Chooses the filter from the parameter's type, passed as an int and cast back to the enumeration.
// DecimalComma matters only for the three kinds of decimal numbers; the others ignore it. The two
// ordinate kinds need their own event filter because they move the caret instead of judging
// characters.
void InstallParamKeyFilter(QLineEdit* edit, int kind, bool DecimalComma) {
  switch (KeyFilterOf(static_cast<TRailObjParmType>(kind))) {
    case TParamKeyFilter::Digits: InstallKeyFilter(edit, DigitKeyPress); break;
    case TParamKeyFilter::Float: InstallKeyFilter(edit, FloatKeyPress, DecimalComma); break;
    case TParamKeyFilter::SignedFloat: InstallKeyFilter(edit, SignedFloatKeyPress, DecimalComma); break;
    case TParamKeyFilter::Latitude: InstallKeyFilter(edit, LatitudeKeyPress); break;
    case TParamKeyFilter::Longitude: InstallKeyFilter(edit, LongitudeKeyPress); break;
    case TParamKeyFilter::FloatList: InstallKeyFilter(edit, FloatListKeyPress, DecimalComma); break;
    case TParamKeyFilter::DigitsAndBlank: InstallKeyFilter(edit, DigitsAndBlank); break;
    case TParamKeyFilter::OrdinKMPM: edit->installEventFilter(new OrdinateKeys(edit, true)); break;
    case TParamKeyFilter::OrdinKMM: edit->installEventFilter(new OrdinateKeys(edit, false)); break;
    case TParamKeyFilter::None: break;
  }
}

// ---- file dialogs ----

QString TQtFileDialogs::QtFilter(const std::string& filter) {
  TStringList parts;
  parts.Delimiter = '|';
  // Captions contain blanks, so the string must be split at the bars only.
  parts.StrictDelimiter = true;
  parts.SetDelimitedText(filter);
  QStringList out;
  // Entries come in pairs of caption and mask, and a last caption without a mask is dropped. For
  // "Текстовые файлы (*.txt)|*.txt|Все файлы|*.*" the result is "Текстовые файлы (*.txt);;Все
  // файлы (*.*)".
  for (int i = 0; i + 1 < parts.Count(); i += 2) {
    QString caption = Q(parts.Strings(i));
    // Qt separates the masks inside the brackets with blanks, where the incoming string uses
    // semicolons.
    QString mask = Q(parts.Strings(i + 1)).replace(';', ' ');
    // A caption that already has a bracket is taken as complete, since adding the mask would show
    // it twice.
    out << (caption.contains('(') ? caption : caption + " (" + mask + ")");
  }
  return out.join(";;");
}

std::optional<std::string> TQtFileDialogs::SaveFile(const std::string& title, const std::string& defaultExt,
                                                    const std::string& filter, const std::string& initialDir,
                                                    const std::string& initialName) {
  QFileDialog d(parent_, Q(title), Q(initialDir), QtFilter(filter));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptSave);
  // Qt appends this suffix when the user types a name without one.
  d.setDefaultSuffix(Q(defaultExt));
  if (!initialName.empty()) d.selectFile(Q(initialName));
  // Cancelling gives an empty optional, so callers can tell it from a chosen path.
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  return S(d.selectedFiles().first());
}

std::optional<std::string> TQtFileDialogs::OpenFile(const std::string& title, const std::string& defaultExt,
                                                    const std::string& filter, const std::string& initialDir) {
  QFileDialog d(parent_, Q(title), Q(initialDir), QtFilter(filter));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  // Only the name of one existing file is accepted, so a mistyped name keeps the dialog open.
  d.setFileMode(QFileDialog::ExistingFile);
  d.setDefaultSuffix(Q(defaultExt));
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  return S(d.selectedFiles().first());
}

// ---- wait window ----

TWaitDialog::TWaitDialog(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("frmWait");
  auto* layout = new QVBoxLayout(this);
  waitText_ = new QLabel("Пожалуйста подождите, идет загрузка данных из БД ...", this);
  escText_ = new QLabel("(для отмены нажмите Esc)", this);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  layout->addWidget(waitText_);
  layout->addWidget(escText_);
  layout->addWidget(bar_);
  // The window must not block the rest of the program, so it is shown without modality.
  setModal(false);
}

void TWaitDialog::SetWaitText(const std::string& text) { waitText_->setText(Q(text)); }
void TWaitDialog::SetEscText(const std::string& text) { escText_->setText(Q(text)); }
int TWaitDialog::LoadingPosition() const { return bar_->value(); }

void TWaitDialog::SetLoadingPosition(int position) {
  if (bar_->value() != position) bar_->setValue(position);
  // repaint draws at once instead of queuing a paint event, so progress is visible even while the
  // caller does not return to the event loop.
  repaint();
}

void TWaitDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // The callback is optional and receives the progress reached so far. Esc does not get to
    // QDialog, which would close the window.
    if (OnEscape) OnEscape(LoadingPosition());
    return;  // the main window decides what closes
  }
  QDialog::keyPressEvent(event);
}

// ---- server and file ----

TPathDialog::TPathDialog(QWidget* parent, TPathDialogModel& model) : QDialog(parent, Qt::Tool), model_(model) {
  NameDialog(this, "frmPath", kHelpDatabaseChoice, Q(model.Caption()));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // The server widgets exist only in this mode. Code that touches local_, server_, serverCaption_
  // or passwordNote_ has to check IsServerPath first.
  if (model.IsServerPath) {
    local_ = new QCheckBox("Локальная БД", this);
    local_->setChecked(model.Local);
    serverCaption_ = new QLabel("Сервер:", this);
    server_ = new QLineEdit(Q(model.Server), this);
    server_->setObjectName("edtServer");
    server_->setPlaceholderText(Q(TPathDialogModel::ServerHint()));
    server_->setToolTip(Q(TPathDialogModel::ServerHint()));
    passwordNote_ = new QLabel(Q(TPathDialogModel::PasswordNote()), this);
    passwordNote_->setObjectName("lblPasswordNote");
    grid->addWidget(local_, row++, 0, 1, 3);
    grid->addWidget(serverCaption_, row, 0);
    grid->addWidget(server_, row++, 1, 1, 2);
    grid->addWidget(passwordNote_, row++, 1, 1, 2);
    connect(local_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  }
  grid->addWidget(new QLabel(Q(model.PathCaption()), this), row, 0);
  path_ = new QLineEdit(Q(model.Path), this);
  path_->setObjectName("edtPath");
  path_->setMinimumWidth(360);
  browse_ = new QPushButton("...", this);
  grid->addWidget(path_, row, 1);
  grid->addWidget(browse_, row++, 2);
  auto* ok = new QPushButton("Применить", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Отмена", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, row, 0, 1, 3);
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The button does nothing if the matching callback is not set or the user cancels. A chosen file
  // only fills the box and reaches the model in Accept, whereas a chosen folder is given to the
  // model at once.
  connect(browse_, &QPushButton::clicked, this, [this] {
    if (model_.IsServerPath) {
      if (ChooseFile)
        if (auto f = ChooseFile(S(path_->text()))) path_->setText(Q(*f));
    } else if (ChooseFolder) {
      if (auto f = ChooseFolder(model_.PathValue)) {
        model_.FolderChosen(*f);
        path_->setText(Q(*f));
      }
    }
  });
  // The check box was set before its signal was connected, so the starting state has to be applied
  // by hand.
  UpdateEnabling();
}

void TPathDialog::UpdateEnabling() {
  if (!model_.IsServerPath) {
    path_->setReadOnly(true);  // only a folder chosen with the button counts
    browse_->setEnabled(true);
    return;
  }
  // A local database needs a file, so browsing is enabled and the server fields are greyed; for a
  // remote one it is the other way round.
  bool local = local_->isChecked();
  serverCaption_->setEnabled(!local);
  server_->setEnabled(!local);
  passwordNote_->setEnabled(!local);
  browse_->setEnabled(local);
  server_->setStyleSheet(local ? "background: palette(button);" : "background: white;");
}

void TPathDialog::Accept() {
  // In server mode the model is written only here, so cancelling leaves these fields as they were.
  // In folder mode the browse button has already told the model, and nothing is copied.
  if (model_.IsServerPath) {
    model_.Local = local_->isChecked();
    model_.Server = S(server_->text());
    model_.Path = S(path_->text());
  }
  accept();
}

// ---- divisions ----

TDivisionsDialog::TDivisionsDialog(QWidget* parent, TDivisionsModel& model) : QDialog(parent), model_(model) {
  NameDialog(this, "frmDivisions", kHelpDivisions, "Список ШЧ");
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  edit_ = new QLineEdit(this);
  // Together with the digit filter this limits typing to numbers of at most two digits.
  edit_->setMaxLength(2);
  InstallKeyFilter(edit_, DigitKeyPress);
  auto* add = new QPushButton("Добавить", this);
  auto* del = new QPushButton("Удалить", this);
  auto* close = new QPushButton("Закрыть", this);
  layout->addWidget(list_);
  auto* row = new QHBoxLayout;
  row->addWidget(edit_);
  row->addWidget(add);
  row->addWidget(del);
  layout->addLayout(row);
  layout->addWidget(close);
  connect(add, &QPushButton::clicked, this, [this] { Add(); });
  connect(del, &QPushButton::clicked, this, [this] { Delete(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  Fill();
}

void TDivisionsDialog::Fill() {
  list_->clear();
  for (const auto& item : model_.Items()) list_->addItem(Q(item));
}

void TDivisionsDialog::Add() {
  // The list is rebuilt only when the model reports success; a refused entry leaves it as it is.
  // Changes go to the model straight away, so closing the form has nothing left to store.
  if (model_.Add(S(edit_->text()))) Fill();
}

void TDivisionsDialog::Delete() {
  // With no current row there is nothing to delete. The model is given the row's text, not its
  // index.
  if (auto* item = list_->currentItem())
    if (model_.Delete(S(item->text()))) Fill();
}

// ---- station search ----

TFindDialog::TFindDialog(QWidget* parent, TFindModel& model) : QDialog(parent), model_(model) {
  NameDialog(this, "frmFind", kHelpFindStation, "Найти станцию (перегон)");
  auto* layout = new QVBoxLayout(this);
  kind_ = new QComboBox(this);
  kind_->addItems({"Станция", "Перегон"});
  name_ = new QLineEdit(this);
  results_ = new QListWidget(this);
  current_ = new QLabel(this);
  select_ = new QPushButton(this);
  layout->addWidget(kind_);
  layout->addWidget(new QLabel("Первые буквы названия:", this));
  layout->addWidget(name_);
  layout->addWidget(results_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(current_, 1);
  bottom->addWidget(select_);
  layout->addLayout(bottom);
  resize(420, 480);
}

// Loads the model's state into the widgets and connects the signals, without showing the dialog
// itself. Call it once per dialog object, since each call adds the connections again.
void TFindDialog::Run() {
  kind_->setEnabled(!model_.OnlyStn);
  select_->setText(model_.SelectButton ? "Выбрать" : "Закрыть");
  name_->setText(Q(model_.FindName));
  // The keys typed from the start go into the name: the start text is
  // selected, so that the first key begins a new search.
  name_->setFocus();
  name_->selectAll();
  model_.Show();
  // Values are set before the connections below are made, so filling the name and kind does not
  // start a search.
  kind_->setCurrentIndex(model_.StationsChosen() ? 0 : 1);
  Fill();
  // A change of the name or of the kind searches again with both current values, then rebuilds the
  // results. Index 0 stands for stations, 1 for the sections between them.
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) {
    model_.Search(S(t), kind_->currentIndex() == 0);
    Fill();
  });
  connect(kind_, &QComboBox::currentIndexChanged, this, [this](int i) {
    model_.Search(S(name_->text()), i == 0);
    Fill();
  });
  connect(results_, &QListWidget::currentRowChanged, this, [this](int row) {
    model_.Click(row);
    // The button and the label follow the selection only when the dialog is used to choose
    // something. Otherwise the button just closes it and stays enabled.
    if (model_.SelectButton) {
      select_->setEnabled(model_.SelectEnabled());
      current_->setText(Q(model_.CurrentText()));
    }
  });
  connect(select_, &QPushButton::clicked, this, [this] {
    if (model_.SelectButton)
      accept();
    else
      reject();
  });
}

void TFindDialog::Fill() {
  // Clearing the list would emit currentRowChanged and send a click for a row the user never
  // chose.
  QSignalBlocker block(results_);
  results_->clear();
  for (int i = 0; i < static_cast<int>(model_.Results().size()); ++i) results_->addItem(Q(model_.ResultText(i)));
  if (model_.SelectButton) {
    // The row handler is silenced during the refill, so the button and the label are brought up to
    // date here instead.
    select_->setEnabled(model_.SelectEnabled());
    current_->clear();
  }
}

void TFindDialog::done(int result) {
  // Choosing, cancelling and closing the window all pass through done, so the model is told of the
  // end in each case.
  model_.Close();
  QDialog::done(result);
}

}  // namespace orb
