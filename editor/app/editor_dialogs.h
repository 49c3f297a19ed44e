// The editor's small dialogs over their models in editor/core: the wait
// window, the server and file (or folder) choice, the division list and the
// station search; and the save and open dialogs of the maintenance commands.
#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editor/core/db_connection.h"
#include "editor/core/small_dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace orb {

class IUserPrompts;

// An editor dialog's name, the page of the manual F1 shows in it, and its
// title.
void NameDialog(QDialog* Dialog, const char* Name, int HelpContext, const QString& Title);

// Save and open dialogs (non-native, so that they behave the same everywhere).
class TQtFileDialogs : public IFileDialogs {
 public:
  explicit TQtFileDialogs(QWidget* parent) : parent_(parent) {}
  std::optional<std::string> SaveFile(const std::string& title, const std::string& defaultExt,
                                      const std::string& filter, const std::string& initialDir,
                                      const std::string& initialName) override;
  std::optional<std::string> OpenFile(const std::string& title, const std::string& defaultExt,
                                      const std::string& filter, const std::string& initialDir) override;
  // "caption|mask|caption|mask" → "caption (mask);;caption (mask)".
  static QString QtFilter(const std::string& filter);

 private:
  QWidget* parent_;
};

// A stay-on-top progress window; Esc reports the bar's position.
class TWaitDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TWaitDialog(QWidget* parent);
  void SetWaitText(const std::string& text);
  void SetEscText(const std::string& text);
  void SetLoadingPosition(int position);
  int LoadingPosition() const;
  std::function<void(int position)> OnEscape;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* waitText_;
  QLabel* escText_;
  QProgressBar* bar_;
};

// "Выбор сервера и файла БД" or the catalogue folder.
class TPathDialog : public QDialog {
  Q_OBJECT
 public:
  TPathDialog(QWidget* parent, TPathDialogModel& model);
  // OK: the model holds the fields (server mode) or the chosen folder.
  std::function<std::optional<std::string>(const std::string& start)> ChooseFile, ChooseFolder;

 private:
  void UpdateEnabling();
  void Accept();
  TPathDialogModel& model_;
  QCheckBox* local_ = nullptr;
  QLabel* serverCaption_ = nullptr;
  QLabel* passwordNote_ = nullptr;
  QLineEdit* server_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPushButton* browse_ = nullptr;
};

// "Список ШЧ".
class TDivisionsDialog : public QDialog {
  Q_OBJECT
 public:
  TDivisionsDialog(QWidget* parent, TDivisionsModel& model);
  QListWidget* List() const { return list_; }
  QLineEdit* NewDivision() const { return edit_; }
  void Fill();
  void Add();
  void Delete();

 private:
  TDivisionsModel& model_;
  QListWidget* list_;
  QLineEdit* edit_;
};

// "Найти станцию (перегон)".
class TFindDialog : public QDialog {
  Q_OBJECT
 public:
  TFindDialog(QWidget* parent, TFindModel& model);
  QLineEdit* NameEdit() const { return name_; }
  QListWidget* Results() const { return results_; }
  void Run();

 protected:
  void done(int result) override;

 private:
  void Fill();
  TFindModel& model_;
  QComboBox* kind_;
  QLineEdit* name_;
  QListWidget* results_;
  QLabel* current_;
  QPushButton* select_;
};

}  // namespace orb

namespace orb {

// Puts a key-press filter of editor/core/key_events.h on a line edit: a
// dropped key is swallowed, a replaced one is typed as its replacement. A
// selection is judged as replaced by the key. DecimalComma: the edit shows
// decimal numbers with the user's comma; the filter judges its text with
// points and a decimal point it gives is typed as a comma.
using TKeyPressFilter = char32_t (*)(std::string_view text, int caret, char32_t key);
void InstallKeyFilter(QLineEdit* edit, TKeyPressFilter filter, bool DecimalComma = false);
// The key filter of a parameter kind's typed values (digits, decimals,
// hemispheres, ordinate fields ...); none for the other kinds.
void InstallParamKeyFilter(QLineEdit* edit, int kind, bool DecimalComma = false);

}  // namespace orb
