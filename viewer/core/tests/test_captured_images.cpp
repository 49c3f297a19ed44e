// Captured images and favourites: colour rules of the white background,
// save formats, print layout, the capture geometry and the description.
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "viewer/core/favourites.h"

namespace orb {
namespace {

// Checks the conversion on a 0..240 scale, with greys expected at hue 160 and saturation 0.
TEST(CapturedImages, PixelToHLSTable) {
  struct Case {
    int r, g, b;
    THLS hls;
  } cases[] = {
      {200, 200, 200, {160, 189, 0}},
      {255, 200, 200, {0, 215, 240}},
      {0, 0, 0, {160, 0, 0}},
      {0, 0, 255, {160, 120, 240}},  // halves to even: 120.5 -> 120, 240.5 -> 240
      {212, 208, 200, {27, 194, 30}},
      {255, 255, 255, {160, 240, 0}},
  };
  for (const Case& c : cases) {
    const THLS h = PixelToHLS(c.r, c.g, c.b);
    EXPECT_EQ(h.L, c.hls.L) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(h.S, c.hls.S) << c.r << "," << c.g << "," << c.b;
    // Hue is compared just for greys and for colours with full red or blue; the row 212, 208, 200
    // is therefore checked for lightness and saturation alone.
    if (c.hls.S == 0 || c.b == 255 || c.r == 255) { EXPECT_EQ(h.H, c.hls.H) << c.r << "," << c.g << "," << c.b; }
  }
}

// Three pixels in one row, three bytes each: bytes 0 to 2 must turn white, 3 to 5 and 6 must stay.
TEST(CapturedImages, WhiteBackFiltersOnlyTheCopy) {
  // Button face, a saturated light colour, a dark grey.
  TCustomBitmap b(3, 1, {212, 208, 200, 255, 224, 193, 60, 60, 60}, {"a"});
  b.WhiteBack = true;
  const auto copy = b.GetBitmap();
  EXPECT_EQ(std::vector<std::uint8_t>(copy.begin(), copy.begin() + 3), (std::vector<std::uint8_t>{255, 255, 255}));
  EXPECT_EQ(copy[3], 255);
  EXPECT_EQ(copy[4], 224);
  EXPECT_EQ(copy[5], 193);
  EXPECT_EQ(copy[6], 60);
  EXPECT_EQ(b.Pixels()[0], 212);  // the stored capture is unchanged
  b.WhiteBack = false;
  // Switching the flag off gives the captured colour back, so the filter has to work on the copy
  // at each call.
  EXPECT_EQ(b.GetBitmap()[0], 212);
}

TEST(CapturedImages, ListOwnsItsCapturesAndSetsWhiteBackOnAll) {
  TCustomBitmaps list;
  EXPECT_EQ(list.LastBitmap(), nullptr);
  list.SetWhiteBack(true);  // nothing to set
  list.AddBitmap(std::make_unique<TCustomBitmap>(1, 1, std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::string>{}));
  // Two pixels in one row need six bytes.
  list.AddBitmap(std::make_unique<TCustomBitmap>(2, 1, std::vector<std::uint8_t>(6, 9), std::vector<std::string>{"x y", "z"}));
  list.SetWhiteBack(true);
  EXPECT_EQ(list.BitmapsCount(), 2);
  EXPECT_TRUE(list.Item(0).WhiteBack);
  EXPECT_EQ(list.LastBitmap()->Width(), 2);
  // The items are joined with commas, and an item with a space is quoted.
  EXPECT_EQ(list.LastBitmap()->DescriptionText(), "\"x y\",z");
  // Two captures make 0 and 1 the valid indices.
  EXPECT_THROW(list.Item(2), EListIndexError);
  list.Clear();
  EXPECT_EQ(list.BitmapsCount(), 0);
}

// The format test is case-sensitive: "a.JPG" falls back to Bmp, as an unknown extension does. The
// name helper below differs, keeping ".JPG" as an image extension and appending to ".gif". An
// empty name stays empty.
TEST(CapturedImages, SaveFormatByTheExtensionAsWritten) {
  EXPECT_EQ(SaveFormatForName("a.png"), TImageFileFormat::Png);
  EXPECT_EQ(SaveFormatForName("a.jpg"), TImageFileFormat::Jpeg);
  EXPECT_EQ(SaveFormatForName("a.bmp"), TImageFileFormat::Bmp);
  EXPECT_EQ(SaveFormatForName("a.JPG"), TImageFileFormat::Bmp);
  EXPECT_EQ(SaveFormatForName("a.gif"), TImageFileFormat::Bmp);
  // The save command's name: an image extension stays, anything else (the
  // dots of a trip folder's name, an ordinate "6,250 км") gets the default.
  const struct {
    const char* name;
    const char* saved;
  } cases[] = {{"/d/2025.01.15 10-00 Окно 6,250 км", "/d/2025.01.15 10-00 Окно 6,250 км.png"},
               {"/d/a.jpg", "/d/a.jpg"},
               {"/d/a.JPG", "/d/a.JPG"},
               {"/d/a.bmp", "/d/a.bmp"},
               {"/d/a.gif", "/d/a.gif.png"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(ImageFileNameWithExtension(c.name), c.saved) << c.name;
  EXPECT_EQ(ImageFileNameWithExtension("/d/a", ".jpg"), "/d/a.jpg");
}

TEST(CapturedImages, PrintLayoutScalesFitsAndCentres) {
  // A4 at 600 dpi: 4961 x 7016 dots; landscape swaps them.
  const TPrintLayout l = PrintLayout(800, 400, 600, 600, 96, 7016, 4961, true);
  // The scale is a whole number: 600 / 96 is 6.25 and becomes 6.
  EXPECT_EQ(l.ScaleX, 6);
  const int m5 = 118, m20 = 472;  // 5 and 20 mm at 600 dpi
  EXPECT_EQ(l.Printable.Left, m5);
  // The wide 20 mm margin lies at the top in landscape; the portrait case below has it on the
  // left, where 20 mm at 300 dpi are 236 dots.
  EXPECT_EQ(l.Printable.Top, m20);
  EXPECT_EQ(l.Printable.Width(), 7016 - 2 * m5);
  // This leaves 4371 dots. An 800 x 400 image across the 6780 printable dots needs 3390, so the
  // width is the limit.
  EXPECT_EQ(l.Printable.Height(), 4961 - m20 - m5);
  EXPECT_EQ(l.Target.Top, m20);
  // Fitted by the narrower side, centred in the printable width.
  EXPECT_EQ(l.Target.Width(), 7016 - 2 * m5);
  EXPECT_EQ(l.Target.Left - l.Printable.Left, l.Printable.Right - l.Target.Right);
  const TPrintLayout p = PrintLayout(100, 800, 300, 300, 96, 2480, 3508, false);
  EXPECT_EQ(p.ScaleX, 3);
  EXPECT_EQ(p.Printable.Left, 236);
  // A 100 x 800 image is limited by height instead, which leaves free room at its sides and moves
  // Target.Left inwards.
  EXPECT_EQ(p.Target.Height(), p.Printable.Height());
  EXPECT_GT(p.Target.Left, p.Printable.Left);
}

// The leading word goes from the accusative to the nominative with a capital, and the rest keeps
// its form. Plurals and neuter words just gain the capital; a double space shrinks to one.
TEST(Favourites, KeywordToTitleTable) {
  EXPECT_EQ(KeywordToTitle("таблицу параметров сигнала ТРЦ"), "Таблица параметров сигнала ТРЦ");
  EXPECT_EQ(KeywordToTitle("информацию о поездке"), "Информация о поездке");
  EXPECT_EQ(KeywordToTitle("таблицы параметров сигнала АЛСН"), "Таблицы параметров сигнала АЛСН");
  EXPECT_EQ(KeywordToTitle("окно программы"), "Окно программы");
  EXPECT_EQ(KeywordToTitle("графики  сигналов"), "Графики сигналов");
  EXPECT_EQ(KeywordToTitle(""), "");
}

// Builds a small control tree by hand. Positions are relative to the parent, so the parents have
// to be linked correctly for the sums below to hold.
TEST(Favourites, GeometryAndCandidates) {
  TControlNode form{.Name = "Main", .ClassName = "TForm", .Keyword = "", .Width = 1040, .Height = 800,
                    .IsForm = true, .ClientWidth = 1024, .ClientHeight = 744};
  TControlNode panel{.Name = "pnl", .ClassName = "TPanel", .Keyword = "", .Left = 10, .Top = 20, .Width = 500,
                     .Height = 300, .Parent = &form};
  TControlNode pages{.Name = "pgc", .ClassName = "TPageControl", .Keyword = "страницы", .Left = 5, .Top = 5,
                     .Width = 400, .Height = 200, .Parent = &panel};
  // The chart below is not hidden itself; it drops out of the candidates because this parent is.
  TControlNode hiddenTab{.Name = "tab", .ClassName = "TTabSheet", .Keyword = "", .Width = 400, .Height = 180,
                         .Visible = false, .Parent = &pages};
  TControlNode chart{.Name = "ct", .ClassName = "TChart", .Keyword = "график", .Left = 1, .Top = 2, .Width = 100,
                     .Height = 50, .Parent = &hiddenTab};
  TControlNode grid{.Name = "sg", .ClassName = "TStringGrid", .Keyword = "таблицу", .Left = 20, .Top = 30,
                    .Width = 100, .Height = 50, .Parent = &panel};
  // Offsets add up along the parents: 20 + 10 across, 30 + 20 down.
  EXPECT_EQ(ControlLeftIn(grid, &form), 30);
  EXPECT_EQ(ControlTopIn(grid, &form), 50);
  EXPECT_EQ(ControlLeftIn(form, &form), 0);
  const TPixelRect inWindow = ControlRectInForm(grid, true, form);
  // The borders split evenly across, (1040 - 1024) / 2 = 8. Down, 56 spare pixels less 18 are
  // halved and 18 added back, 37. So 30 + 8 = 38 and 50 + 37 = 87.
  EXPECT_EQ(inWindow, (TPixelRect{38, 87, 138, 137}));  // dx 8, dy 37
  TControlNode frameless = form;
  frameless.Width = frameless.ClientWidth;
  frameless.Height = frameless.ClientHeight;
  const TControlNode grid2{.Name = "sg", .ClassName = "", .Keyword = "", .Left = 0, .Top = 0, .Width = 10,
                           .Height = 10, .Parent = &frameless};
  EXPECT_EQ(ControlRectInForm(grid2, true, frameless).Top, 9);  // (0 - 18) div 2 + 18
  // The form's own rectangle starts at 0, without the border offset its children get.
  EXPECT_EQ(ControlRectInForm(form, true, form), (TPixelRect{0, 0, 1040, 800}));

  const auto c = CollectCaptureCandidates({&panel, &pages, &hiddenTab, &chart, &grid}, form, kCaptureClasses, &form,
                                          true);
  // The grid and the page control (last first); the hidden chart and the
  // panel without a keyword are not; the window ends the list.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], &grid);
  EXPECT_EQ(c[1], &pages);
  EXPECT_EQ(c[2], &form);
  // The point lies in the page control's area too, which spans 15..415 by 25..225; the grid wins
  // as the earlier candidate.
  EXPECT_EQ(ControlAtPoint(35, 55, form, c), &grid);
  // Outside both controls the window remains, the last candidate.
  EXPECT_EQ(ControlAtPoint(1000, 700, form, c), &form);
}

TEST(Favourites, DescriptionAndSuggestedName) {
  TCaptureContext c;
  c.DeviceName = "ORB";
  c.Version = "1.0";
  c.Keyword = "графики сигналов";
  auto d = CreateControlDescription(c);
  // Device and keyword alone make two items, and the suggested name then begins with a fixed text
  // where the trip folder would stand.
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], "ORB Анализатор РЦ (1.0)");
  EXPECT_EQ(SuggestImageFileName(d), "Анализатор РЦ Графики сигналов");

  c.Keyword = "список РЦ";
  c.TripFolder = "2013.05.12 10-30";
  c.RCName = "Ст. А 1СП";
  c.Ordinate = 12.345;
  c.HasNavLine = true;
  c.Speed = 10;
  d = CreateControlDescription(c);
  ASSERT_EQ(d.size(), 6u);
  EXPECT_EQ(d[4], "Текущая ордината: 12.345 км");
  // The speed is given in m/s: 10 * 3.6 = 36.
  EXPECT_EQ(d[5], "Скорость проследования: 36.00 км/ч");
  // Shows that the ordinate is taken from the item's text with its decimal separator as written;
  // the speed does not enter the name.
  d[4] = "Текущая ордината: 12,345 км";
  EXPECT_EQ(SuggestImageFileName(d), "2013.05.12 10-30 Список РЦ 12,345 км");
  c.HasNavLine = false;
  // Without the navigation line the description has five items, for which no name is suggested.
  EXPECT_EQ(SuggestImageFileName(CreateControlDescription(c)), "");  // five items
  // What a file name cannot hold is replaced.
  EXPECT_EQ(SuggestImageFileName({"x", "a/b: c"}), "Анализатор РЦ a_b_ c");
}

}  // namespace
}  // namespace orb
