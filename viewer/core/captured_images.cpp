/*
 * Prepares captured pictures for saving, printing and the screenshot document. A capture keeps its
 * RGB bytes unchanged; GetBitmap hands out a copy, and with WhiteBack set that copy passes through
 * the filter, which judges each pixel by its lightness and saturation. WriteCapturesDocument takes
 * pictures through GetBitmap as well, so the WhiteBack flags must be set before it is called.
 */
#include "viewer/core/captured_images.h"

#include <algorithm>
#include <cmath>

#include "platform/exception.h"
#include "platform/format.h"
#include "reports/trip_documents.h"
#include "platform/string_list.h"

namespace orb {

namespace {

int Round(double v) { return static_cast<int>(RoundHalfEven(v)); }

bool EndsWith(const std::string& s, const char* ext) {
  const std::string e(ext);
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

THLS PixelToHLS(int R, int G, int B) {
  const double mx = std::max({R, G, B}), mn = std::min({R, G, B});
  THLS o;
  o.L = Round(((mx + mn) * 240 + 255) / 510);
  // Grey is handled apart because the formulas below divide by mx - mn, and for black or white the
  // saturation divisor would be zero too.
  if (mx == mn) {
    o.S = 0;
    o.H = 160;
  } else {
    if (o.L <= 120)
      o.S = Round(((mx - mn) * 240 + (mx + mn) / 2) / (mx + mn));
    else
      o.S = Round(((mx - mn) * 240 + (510 - mx - mn) / 2) / (510 - mx - mn));
    const double d = mx - mn;
    const double rd = ((mx - R) * 40 + d / 2) / d, gd = ((mx - G) * 40 + d / 2) / d, bd = ((mx - B) * 40 + d / 2) / d;
    // The largest channel picks the base hue: red 0, green 80, blue 160. Red leaning to blue comes
    // out negative and is wrapped below: (255, 0, 128) gives about -20, hence 220.
    double h = R == mx ? bd - gd : G == mx ? 80 + rd - bd : 160 + gd - rd;
    o.H = Round(h);
    if (o.H < 0) o.H += 240;
    if (o.H > 240) o.H -= 240;
  }
  o.H = std::clamp(o.H, 0, 240);
  o.L = std::clamp(o.L, 0, 240);
  o.S = std::clamp(o.S, 0, 240);
  return o;
}

// Light grey (200, 200, 200) has lightness 189 and saturation 0, so it counts as background; pure
// yellow has lightness 120 and is kept.
bool IsBackgroundPixel(int R, int G, int B) {
  const THLS h = PixelToHLS(R, G, B);
  return h.L > 150 && h.S < 100;
}

TImageFileFormat SaveFormatForName(const std::string& FileName) {
  if (EndsWith(FileName, ".jpg")) return TImageFileFormat::Jpeg;
  if (EndsWith(FileName, ".png")) return TImageFileFormat::Png;
  return TImageFileFormat::Bmp;
}

std::string ImageFileNameWithExtension(const std::string& FileName, const std::string& DefaultExtension) {
  // An empty name stays empty instead of becoming a bare extension.
  if (FileName.empty()) return FileName;
  const std::string lower = LowerCase(FileName);
  for (const char* ext : {".png", ".jpg", ".jpeg", ".bmp"})
    if (EndsWith(lower, ext)) return FileName;
  return FileName + DefaultExtension;
}

TPrintLayout PrintLayout(int PictureWidth, int PictureHeight, int PrinterDpiX, int PrinterDpiY, int ScreenDpi,
                         int PageWidth, int PageHeight, bool Landscape) {
  TPrintLayout l;
  // Keeps a zero or negative screen resolution out of the divisions below.
  const int screen = std::max(ScreenDpi, 1);
  // Whole-number scale: 600 dpi on a 96 dpi screen gives 6. A printer coarser than the screen
  // still gets 1, never 0.
  l.ScaleX = std::max(1, PrinterDpiX / screen);
  l.ScaleY = std::max(1, PrinterDpiY / screen);
  // Millimetres to dots at 25.4 mm per inch: at 600 dpi the margins are 472 and 118 dots.
  const int m20 = Round(PrinterDpiY * 20 / 25.4), m5 = Round(PrinterDpiY * 5 / 25.4);
  const int left = Landscape ? m5 : m20, top = Landscape ? m20 : m5;
  const int width = Landscape ? PageWidth - 2 * m5 : PageWidth - m20 - m5;
  const int height = Landscape ? PageHeight - m20 - m5 : PageHeight - 2 * m5;
  l.Printable = {left, top, left + width, top + height};
  const double pw = static_cast<double>(PictureWidth) * l.ScaleX, ph = static_cast<double>(PictureHeight) * l.ScaleY;
  // An empty picture would divide by zero below, so it gets a zero-size target at the top left of
  // the printable area.
  if (pw <= 0 || ph <= 0) {
    l.Target = {left, top, left, top};
    return l;
  }
  // The smaller ratio makes the picture fit in both directions with its proportions kept; a small
  // picture is enlarged the same way.
  const double f = std::min(width / pw, height / ph);
  const int w = Round(pw * f), h = Round(ph * f);
  const int x = left + (width - w) / 2;
  l.Target = {x, top, x + w, top + h};
  return l;
}

TCustomBitmap::TCustomBitmap(int Width, int Height, std::vector<std::uint8_t> Rgb, std::vector<std::string> Description)
    : fWidth(std::max(Width, 0)), fHeight(std::max(Height, 0)), fRgb(std::move(Rgb)), fDescription(std::move(Description)) {
  // Forces the buffer to match the clamped size, cutting extra bytes or padding with zeros
  // (black), so pixel indexes computed from width and height stay in range.
  fRgb.resize(static_cast<std::size_t>(fWidth) * static_cast<std::size_t>(fHeight) * 3);
}

std::string TCustomBitmap::DescriptionText() const { return ComposeDelimitedText(fDescription, ',', '"', false); }

void TCustomBitmap::WhiteBackFilter(std::vector<std::uint8_t>& Rgb) {
  // The bound skips an incomplete pixel at the end of the buffer.
  for (std::size_t i = 0; i + 2 < Rgb.size(); i += 3)
    if (IsBackgroundPixel(Rgb[i], Rgb[i + 1], Rgb[i + 2])) Rgb[i] = Rgb[i + 1] = Rgb[i + 2] = 255;
}

std::vector<std::uint8_t> TCustomBitmap::GetBitmap() const {
  std::vector<std::uint8_t> copy = fRgb;
  if (WhiteBack) WhiteBackFilter(copy);
  return copy;
}

void TCustomBitmaps::AddBitmap(std::unique_ptr<TCustomBitmap> Bitmap) {
  // Null captures are dropped here, which lets Item and SetWhiteBack dereference entries without a
  // check.
  if (Bitmap) fItems.push_back(std::move(Bitmap));
}

TCustomBitmap& TCustomBitmaps::Item(int Index) const {
  if (Index < 0 || Index >= BitmapsCount())
    throw EListIndexError("Индекс списка вне границ (" + IntToStr(Index) + ")");
  return *fItems[static_cast<std::size_t>(Index)];
}

// Affects the captures now in the list; one added later keeps its own flag.
void TCustomBitmaps::SetWhiteBack(bool Value) {
  for (auto& b : fItems) b->WhiteBack = Value;
}

std::string WriteCapturesDocument(TCustomBitmaps& List, const TReportOutput& Output, const std::string& TripFolder,
                                  const TProgressOperationProc& Step) {
  std::vector<TCapturedImage> images;
  for (int i = 0; i < List.BitmapsCount(); ++i) {
    const TCustomBitmap& b = List.Item(i);
    const std::vector<std::uint8_t> rgb = b.GetBitmap();
    TReportBitmap pic(b.Width(), b.Height());
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const std::size_t k = (static_cast<std::size_t>(y) * b.Width() + x) * 3;
        // Packs the bytes as 0xFFRRGGBB: red 1, green 2, blue 3 become 0xFF010203.
        pic.SetPixel(x, y, 0xFF000000u | (std::uint32_t{rgb[k]} << 16) | (std::uint32_t{rgb[k + 1]} << 8) | rgb[k + 2]);
      }
    images.push_back({b.DescriptionText(), std::move(pic)});
  }
  const std::string file = WriteSnapshotsDocument(Output, images, TripFolder, Step);
  List.Clear();
  return file;
}

}  // namespace orb
