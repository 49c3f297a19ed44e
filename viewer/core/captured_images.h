// Captured images: a picture of part of the viewer's window (24-bit RGB) with
// its description lines, and the list of captures that the favourites fill
// and the screenshot document takes. Pictures are handed out (saved,
// printed, put into documents) with a white background when asked: light,
// grey pixels become white in the copy; the stored capture never changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <functional>

namespace orb {

struct TReportOutput;
using TProgressOperationProc = std::function<void(const std::string& Operation, int Progress, bool& Cancel)>;

// Hue, lightness and saturation, each 0..240 (the undefined hue is 160).
struct THLS {
  int H = 0, L = 0, S = 0;
  bool operator==(const THLS&) const = default;
};
THLS PixelToHLS(int R, int G, int B);
// The white-background rule: lightness above 150 and saturation below 100.
bool IsBackgroundPixel(int R, int G, int B);

enum class TImageFileFormat { Bmp, Jpeg, Png };
// By the extension exactly as written: ".bmp", ".jpg", ".png"; anything else
// (".JPG" too) a Windows bitmap.
TImageFileFormat SaveFormatForName(const std::string& FileName);
// The name a capture is saved under: a name that does not end in an image
// extension (".png", ".jpg", ".jpeg", ".bmp" in any letter case) gets
// DefaultExtension, so that the dots of a trip folder's name ("2025.01.15
// 10-00") are never taken for one.
std::string ImageFileNameWithExtension(const std::string& FileName, const std::string& DefaultExtension = ".png");

struct TPixelRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TPixelRect&) const = default;
};

// Where a picture goes on a printed page.
struct TPrintLayout {
  int ScaleX = 1, ScaleY = 1;  // printer dots per screen pixel
  TPixelRect Printable;        // inside the margins
  TPixelRect Target;           // the fitted picture, at the top, centred
};
// Picture size in screen pixels; printer and screen resolutions in dots per
// inch; page size in printer dots. Margins 20 mm and 5 mm: portrait left 20,
// landscape top 20, the other sides 5.
TPrintLayout PrintLayout(int PictureWidth, int PictureHeight, int PrinterDpiX, int PrinterDpiY, int ScreenDpi,
                         int PageWidth, int PageHeight, bool Landscape);

class TCustomBitmap {
 public:
  // Rgb: Width x Height pixels, 3 bytes each, rows without padding.
  TCustomBitmap(int Width, int Height, std::vector<std::uint8_t> Rgb, std::vector<std::string> Description);

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  const std::vector<std::uint8_t>& Pixels() const { return fRgb; }
  const std::vector<std::string>& Description() const { return fDescription; }
  // The description as comma text (items with blanks in double quotes).
  std::string DescriptionText() const;
  bool WhiteBack = false;
  // The picture as handed out: a copy, white-filtered when WhiteBack.
  std::vector<std::uint8_t> GetBitmap() const;
  static void WhiteBackFilter(std::vector<std::uint8_t>& Rgb);

 private:
  int fWidth, fHeight;
  std::vector<std::uint8_t> fRgb;
  std::vector<std::string> fDescription;
};

class TCustomBitmaps {
 public:
  void AddBitmap(std::unique_ptr<TCustomBitmap> Bitmap);
  int BitmapsCount() const { return static_cast<int>(fItems.size()); }
  // Null when the list is empty.
  TCustomBitmap* LastBitmap() const { return fItems.empty() ? nullptr : fItems.back().get(); }
  // Raises EListIndexError outside the list.
  TCustomBitmap& Item(int Index) const;
  void SetWhiteBack(bool Value);
  void Clear() { fItems.clear(); }

 private:
  std::vector<std::unique_ptr<TCustomBitmap>> fItems;
};

// The screenshot document of the captures, one captioned picture each (as
// they are handed out); the stored file's name. The list is emptied after the
// document was written and kept when writing fails.
std::string WriteCapturesDocument(TCustomBitmaps& List, const TReportOutput& Output, const std::string& TripFolder,
                                  const TProgressOperationProc& Step);

}  // namespace orb
