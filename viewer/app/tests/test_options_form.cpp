// The options dialog offscreen: typed keys through the field filters, a
// failing "Ввод" showing its page, and the dialog rendered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "testing/scripted_prompts.h"
#include "testing/temp_dir.h"
#include "viewer/app/options_dialog.h"
#include "viewer/app/tests/form_test_support.h"
#include "widgets/tests/layout_check.h"
#include "widgets/tests/typing.h"

namespace orb {
namespace {

using testing::TypeKeys;

TEST(OptionsForm, TypingTheFailingEnterAndTheImmediateStepper) {
  TViewerSettings settings;
  settings.DMP_Threshold = 4.0;  // as reading the settings leaves it
  TOptionsDialogModel model(settings, nullptr);
  TOptionsFrm dialog(model);
  dialog.Activate();
  dialog.show();
  EXPECT_EQ(dialog.Edit(ofMinCurr0)->text(), QStringLiteral("6,00"));
  dialog.Edit(ofMinCurr0)->clear();
  TypeKeys(dialog.Edit(ofMinCurr0), QStringLiteral("1б5x"));
  EXPECT_EQ(dialog.Edit(ofMinCurr0)->text(), QStringLiteral("1,5"));
  dialog.Edit(ofSNR)->clear();
  TypeKeys(dialog.Edit(ofSNR), QStringLiteral("4a2,"));
  EXPECT_EQ(dialog.Edit(ofSNR)->text(), QStringLiteral("42"));

  dialog.Edit(ofCurrMaxConst)->setText(QStringLiteral("1,0"));
  std::string message;
  dialog.ShowMessage = [&](const std::string& m) { message = m; };
  dialog.EnterButton()->click();
  EXPECT_EQ(message, "Минимальное значение тока больше максимального!");
  EXPECT_EQ(dialog.Pages()->tabText(dialog.Pages()->currentIndex()), QStringLiteral("АЛСН"));
  EXPECT_EQ(dialog.ALSNPages()->tabText(dialog.ALSNPages()->currentIndex()), QStringLiteral("Постоянная"));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(dialog, "options_dialog")));
  // Every page, and every traction's page of the ALSN limits, shows its
  // texts whole.
  const int alsnPage = dialog.Pages()->currentIndex();
  QStringList clipped = testing::ClippedOnPages(dialog, *dialog.Pages(), "options_dialog");
  dialog.Pages()->setCurrentIndex(alsnPage);
  clipped += testing::ClippedOnPages(dialog, *dialog.ALSNPages(), "options_dialog_alsn");
  EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();

  // The SAUT page: the loops' length caption stands clear of its slider.
  for (int i = 0; i < dialog.Pages()->count(); ++i)
    if (dialog.Pages()->tabText(i) == QStringLiteral("САУТ")) dialog.Pages()->setCurrentIndex(i);
  QApplication::processEvents();
  auto* caption = dialog.findChild<QLabel*>("lblSautTrackingLength");
  ASSERT_NE(caption, nullptr);
  QSlider* length = nullptr;
  for (QSlider* sl : dialog.Pages()->currentWidget()->findChildren<QSlider*>()) length = sl;
  ASSERT_NE(length, nullptr);
  const QRect c(caption->mapTo(&dialog, QPoint()), caption->size()), l(length->mapTo(&dialog, QPoint()), length->size());
  EXPECT_FALSE(c.intersects(l));
  EXPECT_GE(caption->width(), caption->sizeHint().width());
  dialog.Pages()->setCurrentIndex(alsnPage);

  dialog.Edit(ofCurrMaxConst)->setText(QStringLiteral("25"));
  dialog.EnterButton()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_DOUBLE_EQ(settings.MinCurr_0, 1.5);
  EXPECT_EQ(settings.Level_SNR_ALSN, 42);

  dialog.Activate();
  // "По умолчанию" fills the fields with the dialog's defaults only.
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("По умолчанию")) b->click();
  EXPECT_EQ(dialog.Edit(ofMinCurr0)->text(), QStringLiteral("4,00"));
  EXPECT_DOUBLE_EQ(settings.MinCurr_0, 1.5);
  dialog.Activate();
  dialog.SNRUp()->click();
  EXPECT_EQ(settings.Level_SNR_ALSN, 43);
  EXPECT_EQ(dialog.Edit(ofSNR)->text(), QStringLiteral(" 43"));

  // The sound page: the volume goes to the settings as the slider moves.
  int page = -1;
  for (int i = 0; i < dialog.Pages()->count(); ++i)
    if (dialog.Pages()->tabText(i) == QStringLiteral("Звук")) page = i;
  ASSERT_GE(page, 0);
  EXPECT_EQ(dialog.OutputLevel()->value(), settings.OutputLevel);
  dialog.OutputLevel()->setValue(35);
  EXPECT_EQ(settings.OutputLevel, 35);
}

// Typing on after "180" in the digits-only interval field: "Ввод" refuses
// the value with its range, on the АЛСН page, and the settings file keeps
// what it held.
TEST(OptionsForm, AnIntervalOutOfItsRangeIsRefused) {
  testing::TempDir dir{"options-interval"};
  ScriptedPrompts prompts;
  TViewerSettings settings;
  settings.DMP_Threshold = 4.0;  // as reading the settings leaves it
  TViewerSettingsFile file{dir / "orbview.ini", prompts, dir.Str("orbview.log")};
  TOptionsDialogModel model(settings, &file);
  TOptionsFrm dialog(model);
  dialog.Activate();
  dialog.show();
  for (const auto field : {ofMaxInt, ofMinInt}) {
    QLineEdit* edit = dialog.Edit(field);
    edit->setText(QStringLiteral("180"));
    edit->end(false);
    TypeKeys(edit, QStringLiteral("100"));
    ASSERT_EQ(edit->text(), QStringLiteral("180100"));
    std::string message;
    dialog.ShowMessage = [&](const std::string& m) { message = m; };
    dialog.EnterButton()->click();
    EXPECT_EQ(message, "Длительность первого интервала выходит за допустимые пределы (от 1 до 999 мс)!");
    EXPECT_EQ(dialog.Pages()->tabText(dialog.Pages()->currentIndex()), QStringLiteral("АЛСН"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(settings.MinInterval_1, 120);
    EXPECT_EQ(settings.MaxInterval_1, 180);
    EXPECT_FALSE(std::filesystem::exists(dir / "orbview.ini"));
    edit->setText(field == ofMaxInt ? QStringLiteral("180") : QStringLiteral("0"));
  }
  dialog.Edit(ofMinInt)->setText(QStringLiteral("120"));
  dialog.Edit(ofMaxInt)->setText(QStringLiteral("999"));
  dialog.EnterButton()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(settings.MaxInterval_1, 999);
}

// "Наибольший ток" of the autonomous 25 Hz traction typed as 2150: the box
// that refuses it is a warning naming the range, the traction's page is
// shown, the settings and the file keep what they held.
TEST(OptionsForm, ACurrentOutOfItsRangeIsRefusedWithAWarning) {
  testing::TempDir dir{"options-current"};
  ScriptedPrompts prompts;
  TViewerSettings settings;
  TViewerSettingsFile file{dir / "orbview.ini", prompts, dir.Str("orbview.log")};
  file.LoadProgramSettings(settings);
  file.WriteViewerSettings(settings);
  const std::string before = testing::ReadFileBytes(dir / "orbview.ini");
  TOptionsDialogModel model(settings, &file);
  TOptionsFrm dialog(model);
  dialog.Activate();
  dialog.show();
  QLineEdit* edit = dialog.Edit(ofCurrMaxAuto25);
  edit->clear();
  TypeKeys(edit, QStringLiteral("2150"));
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString text;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      icon = box->icon();
      text = box->text();
      box->accept();
    }
  });
  dialog.EnterButton()->click();
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(text.toStdString(), "Значение \"2150\" выходит за допустимые пределы (больше 0 и меньше 100 А)!");
  EXPECT_EQ(dialog.Pages()->tabText(dialog.Pages()->currentIndex()), QStringLiteral("АЛСН"));
  EXPECT_EQ(dialog.ALSNPages()->tabText(dialog.ALSNPages()->currentIndex()), QStringLiteral("Авт. АЛСН 25 Гц"));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FLOAT_EQ(settings.MaxLimitCurrentALSN[0], 25.f);
  EXPECT_EQ(testing::ReadFileBytes(dir / "orbview.ini"), before);
}

}  // namespace
}  // namespace orb
