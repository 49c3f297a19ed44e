// A picture of a report without any window library: 32-bit pixels (0xAARRGGBB,
// rows from the top) and the three file formats the reports write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orb {

struct TReportBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;  // Width × Height, 0xAARRGGBB

  TReportBitmap() = default;
  // A picture filled with one colour.
  TReportBitmap(int width, int height, std::uint32_t fill = 0xFFFFFFFFu);
  bool Empty() const { return Width <= 0 || Height <= 0; }
  std::uint32_t Pixel(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
  void SetPixel(int x, int y, std::uint32_t argb) { Pixels[static_cast<std::size_t>(y) * Width + x] = argb; }
};

// A picture kept in little memory: each row as runs of pixels of one colour
// (a chart is mostly its background and lines), a row that runs do not make
// smaller as its pixels. A report holds many pictures the size of a chart
// until they are written, and the pixels of each would otherwise stay in
// memory all that time.
class TPackedBitmap {
 public:
  TPackedBitmap() = default;
  explicit TPackedBitmap(const TReportBitmap& bitmap);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  // The picture, pixel for pixel as it was packed.
  TReportBitmap Unpacked() const;

 private:
  int width_ = 0;
  int height_ = 0;
  // Per row: where its words start in words_, and whether they are its
  // pixels (else pairs of a run's length and colour); one more start for
  // the end.
  std::vector<std::size_t> rowStart_;
  std::vector<bool> rawRow_;
  std::vector<std::uint32_t> words_;
};

enum class TBitmapFormat { Bmp, Jpeg, Png };

// The file format of a file name: ".bmp" bitmap, ".jpg" JPEG, ".png" PNG, any
// other extension bitmap. The extension is compared with its letter case, so
// ".JPG" is a bitmap.
TBitmapFormat BitmapFormatOfFile(const std::string& fileName);

// The picture encoded in the format (24-bit bitmap, JPEG of quality 90, PNG).
std::string EncodeBitmap(const TReportBitmap& bitmap, TBitmapFormat format);
// Writes the picture to the file in the format its name asks for. Raises
// Exception when the file cannot be written.
void SaveBitmapToFile(const TReportBitmap& bitmap, const std::string& fileName);
// Writes a picture EncodeBitmap made to the file, the same way.
void SaveEncodedBitmap(const std::string& bytes, const std::string& fileName);

}  // namespace orb
