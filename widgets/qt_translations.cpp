#include "widgets/qt_translations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPushButton>
#include <QThread>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orb {

namespace {

// The locale whose dates and texts Qt reads from the environment.
constexpr const char* kRussian = "ru_RU.UTF-8";

void SetVariable(const char* Name, const char* Value) {
  const char* old = std::getenv(Name);
  if (!old || std::strcmp(old, Value) != 0) ::setenv(Name, Value, 1);
}

// Qt's catalogue with the file dialog's words where Qt asks for them under a
// name the catalogue does not have: the file icon provider names a folder, a
// drive or a file in a context of its own, and the catalogue holds the same
// words in the file dialog's.
class TQtRussianTranslator final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isNull() && context && std::strcmp(context, "QAbstractFileIconProvider") == 0)
      text = QTranslator::translate("QFileDialog", source, nullptr, n);
    return text;
  }
};

void PrintLine(const QString& Line) {
  const QByteArray bytes = (Line + '\n').toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

}  // namespace

void UseRussianLocale() {
  // LC_ALL would override the categories set below: its value goes to every
  // other category, so that the C library keeps what the session chose.
  if (const char* all = std::getenv("LC_ALL"); all && *all) {
    const std::string value = all;
    for (const char* category : {"LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY", "LC_PAPER", "LC_NAME",
                                 "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
      SetVariable(category, value.c_str());
    ::unsetenv("LC_ALL");
  }
  SetVariable("LC_TIME", kRussian);
  SetVariable("LC_MESSAGES", kRussian);
  if (std::getenv("LANGUAGE")) ::unsetenv("LANGUAGE");
}

std::string QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString(); }

bool LoadQtRussianTranslations(QCoreApplication& App) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  auto* translator = new TQtRussianTranslator(&App);
  if (!translator->load(russian, "qtbase", "_", QString::fromStdString(QtTranslationsFolder()))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

bool ReportQtLocaleIfAsked() {
  const char* folder = std::getenv("ORB_LOCALE_PROBE");
  if (!folder || !*folder) return false;
  QFileDialog dialog(nullptr, QString(), QString::fromLocal8Bit(folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.show();
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
    for (QAbstractButton* b : buttons->buttons()) PrintLine("button\t" + b->text());
  // The entries come from the model's own thread: each with its type, within
  // ten seconds.
  auto* model = dialog.findChild<QFileSystemModel*>();
  const QModelIndex root = model ? model->index(dialog.directory().absolutePath()) : QModelIndex();
  auto ready = [&] {
    if (!model || model->rowCount(root) == 0) return false;
    for (int r = 0; r < model->rowCount(root); ++r)
      if (model->index(r, 2, root).data().toString().isEmpty()) return false;
    return true;
  };
  QElapsedTimer waited;
  waited.start();
  while (!ready() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  for (int r = 0; model && r < model->rowCount(root); ++r)
    PrintLine("entry\t" + model->index(r, 0, root).data().toString() + '\t' +
              model->index(r, 2, root).data().toString() + '\t' + model->index(r, 3, root).data().toString());
  PrintLine("number\t" + QLocale().toString(1.5));
  std::fflush(stdout);
  return true;
}

}  // namespace orb
