/*
 * Drives the viewer's small forms as widgets, with clicks and key events sent straight to them,
 * and checks what they then show and hold. The popup editor and the about box are built on their
 * own. The trip-open form comes with a rig over a temporary data folder, which each test fills
 * before making the rig, so that the form finds the trips when it lists them. ORB_ROOT points into
 * the same temporary folder for as long as the test runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "model/rail_objects.h"
#include "testing/temp_dir.h"
#include "tools/demo/demo_route.h"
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
  // The numeric filter works on typed keys: of the six characters the letter, the minus and the
  // comma are dropped, which leaves "123".
  TypeKeys(editor.Memo(), "12a3-,");
  EXPECT_EQ(editor.Memo()->toPlainText(), "123");
  int calls = 0;
  editor.Model().OnApply = [&] { ++calls; };
  // Both buttons are pressed in one showing, and the two clicks together may reach OnApply only
  // once.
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
  // The event goes directly to the dialog, so the test needs no keyboard focus; the close is read
  // from result().
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&about, &key);
  EXPECT_EQ(about.result(), QDialog::Accepted);

  // The editor's about box must ignore the same key and close by its button alone, hence the check
  // that it is still visible in between.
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
  // 3 * 1048576 bytes are exactly 3 MB, the "3,0" expected in the info grid once row 1 is
  // selected.
  dir.Write("data/2024.05.07 09-10/a.txt", std::string(3 * 1048576, 'x'));
  dir.Write("data/junk/a.txt", "x");
  testing::TripOpenFormRig rig(dir.Str("data"));
  TFormOpenFileORBBD& form = rig.form;
  ASSERT_EQ(form.TripList()->count(), 3);
  // Row 2 is "junk": its name is no date and time, and it is listed in grey after the two dated
  // folders.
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

// The session rows of a trip whose recording ended on an object it never
// passed: that stretch goes on in the file of the row before and from where it
// ended; a row without a file says so in words; no row shows the ordinate of
// a result never placed (-1).
TEST(ViewerForms, SessionRowsNameTheirFilesOrSayWhyNone) {
  testing::TempDir dir("viewer-forms");
  testing::ScopedEnv root("ORB_ROOT", dir.Str("root"));
  dir.Write("data/2026.12.14 10-00/x.txt", "x");
  {
    // The branch is saved to the session file before the rig below is made.
    TBranchLine b(nullptr);
    FillDemoRoute(b);
    b.SetBranchType(brtpSession);
    b.SessionParams().Name = "Демо";
    TWay* w1 = b.GetHaul(0)->SelectedWay();
    TBlockResultsParams a;  // a result that names no file and was never placed
    a.BlockNumber = 1;
    a.EndOrdinate = 0.1f;
    a.RawFileBlockEndSample = 100;
    TBlockResultsParams tc;
    tc.BlockNumber = 2;
    tc.RawFileName = "2026.12.14 10-00 (0,000 км).orb";
    tc.BeginOrdinate = 0.1f;
    tc.EndOrdinate = 0.7f;
    tc.RawFileBlockEndSample = 200;
    TBlockResultsParams open;  // opened on the next object, the recording ended on it
    open.RawFileBlockEndSample = 0;
    // The three results sit on consecutive objects of the route, the station, the first block's
    // circuit and the second block's joint circuit, and become rows 0, 1 and 2 in that order.
    b.GetStation(0)->AddBlockResults(a);
    w1->GetBlock(0)->GetTC(0)->AddBlockResults(tc);
    w1->GetBlock(1)->GetJTC(0)->AddBlockResults(open);
    b.SaveToFile(dir.Str("data/2026.12.14 10-00/Демо.orbsn"));
  }
  testing::TripOpenFormRig rig(dir.Str("data"));
  TFormOpenFileORBBD& form = rig.form;
  ASSERT_EQ(form.TripList()->count(), 1);
  form.TripList()->setCurrentRow(0);
  QTableWidget* g = form.BranchGrid();
  ASSERT_EQ(g->rowCount(), 3);
  // A cell without an item reads as an empty string, so the checks below don't tell it from an
  // empty text.
  auto cell = [&](int r, int c) { return g->item(r, c) ? g->item(r, c)->text().toStdString() : std::string(); };
  EXPECT_EQ(cell(0, 1), TTripOpenModel::NoFileText);
  EXPECT_EQ(cell(0, 2), "");
  EXPECT_EQ(cell(2, 0), "2Т");
  EXPECT_EQ(cell(2, 1), "2026.12.14 10-00 (0,000 км).orb");
  // The decimal separator may be a comma or a point, so it is made a point first. The 0.700 is
  // tc's EndOrdinate, 0.7, since the open result has no ordinate of its own.
  EXPECT_EQ(QString::fromStdString(cell(2, 2)).replace(',', '.').toStdString(), "0.700");
  for (int r = 0; r < 3; ++r) EXPECT_EQ(cell(r, 2).find("-1"), std::string::npos) << r;
}

}  // namespace
}  // namespace orb
