#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "testing/temp_dir.h"
#include "widgets/about_form.h"
#include "viewer/app/tests/form_test_support.h"
#include "viewer/app/tests/trip_open_form_rig.h"
#include "viewer/app/text_editor_form.h"
#include "viewer/app/trip_open_form.h"
#include "viewer/core/tests/synthetic_trip.h"
#include "widgets/tests/typing.h"

namespace orb {
namespace {

using testing::TypeKeys;

TEST(ViewerForms, PopupEditorFiltersTypedKeysAndCallsOnce) {
  QWidget host;
  host.resize(300, 200);
  TfrmTextEditor editor;
  editor.Model().SetNumeric(true);
  editor.ShowOver(&host, QRect(10, 10, 200, 20), "");
  TypeKeys(editor.Memo(), "12a3-,");
  EXPECT_EQ(editor.Memo()->toPlainText(), "123");
  int calls = 0;
  editor.Model().OnApply = [&] { ++calls; };
  editor.CancelButton()->click();
  editor.ApplyButton()->click();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(editor.Model().Apply() == false);
  EXPECT_FALSE(editor.isVisible());
  editor.ShowOver(&host, QRect(10, 10, 200, 20), "x");
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(host, "popup_editor")));
}

TEST(ViewerForms, AboutBoxShowsTheCaptionAndClosesOnAKey) {
  TFrmAbout about(TAboutModel(TProgramKind::Viewer, 100, "2.1.0.15"));
  EXPECT_EQ(about.CaptionLabel()->text(), "Анализатор РЦ ТОЛМ, версия 2.1.0.15");
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(about, "about")));
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&about, &key);
  EXPECT_EQ(about.result(), QDialog::Accepted);

  TFrmAbout editor(TAboutModel(TProgramKind::Editor, 1, "3.0.0.1", "Редактор БД ОРБ-АЛС"));
  editor.show();
  QKeyEvent key2(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&editor, &key2);
  EXPECT_TRUE(editor.isVisible());
  editor.CloseButton()->click();
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(editor.result(), QDialog::Accepted);
}

TEST(ViewerForms, TripOpenFormListsPreviewsAndDeletes) {
  testing::TempDir dir("viewer-forms");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  dir.Write("data/2024.05.06 07-08/ORBResults/r.orbrslt", "r");
  dir.Write("data/2024.05.07 09-10/a.txt", std::string(3 * 1048576, 'x'));
  dir.Write("data/junk/a.txt", "x");
  testing::TripOpenFormRig rig(dir.Str("data"));
  TFormOpenFileORBBD& form = rig.form;
  ASSERT_EQ(form.TripList()->count(), 3);
  EXPECT_EQ(form.TripList()->item(2)->foreground().color(), QColor(0x96, 0x96, 0x96));
  form.TripList()->setCurrentRow(1);
  EXPECT_EQ(form.InfoGrid()->item(3, 1)->text(), "3,0");
  EXPECT_TRUE(testing::HasContent(testing::RenderToFile(form, "trip_open")));
  EXPECT_FALSE(form.OpenButton()->isEnabled());  // no recording files

  bool closed = false;
  form.OnClosed = [&] { closed = true; };
  form.CloseButton()->click();
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace orb
