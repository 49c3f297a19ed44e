/*
 * Holds report pictures as 32-bit pixels, packs them row by row in memory and writes them as BMP,
 * JPEG or PNG. A pixel keeps red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the
 * encoders drop the top byte. SaveBitmapToFile takes the format from the file name, has
 * EncodeBitmap build the whole file in memory and passes the bytes to SaveEncodedBitmap. Failures
 * of the encoders and of the file reach the caller as Exception.
 */
#include "reports/report_bitmap.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/exception.h"

namespace orb {

// A width or height of 0 or less gives no pixels, though both members keep the numbers passed in.
// The product is taken in size_t, so a large picture does not overflow int.
TReportBitmap::TReportBitmap(int width, int height, std::uint32_t fill)
    : Width(width), Height(height), Pixels(static_cast<std::size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0), fill) {}

// Each row is stored either as pairs of run length and colour or as its plain pixels, with rawRow_
// telling which. At a width of 6, the row A A A A B B becomes the four words 4, A, 2, B. Six
// different colours would need twelve words, so that row is stored plain.
TPackedBitmap::TPackedBitmap(const TReportBitmap& bitmap) {
  if (bitmap.Empty()) return;
  width_ = bitmap.Width;
  height_ = bitmap.Height;
  rowStart_.reserve(static_cast<std::size_t>(height_) + 1);
  rawRow_.reserve(static_cast<std::size_t>(height_));
  const std::size_t w = static_cast<std::size_t>(width_);
  const std::uint32_t* row = bitmap.Pixels.data();
  for (int y = 0; y < height_; ++y, row += w) {
    const std::size_t start = words_.size();
    rowStart_.push_back(start);
    // Runs while they take fewer words than the pixels.
    bool runs = true;
    for (std::size_t x = 0; x < w;) {
      const std::uint32_t colour = row[x];
      std::size_t end = x + 1;
      // Sixteen pixels at a time while all are of the run (the compiler
      // compares them together), then one at a time.
      for (; end + 16 <= w; end += 16) {
        bool same = true;
        for (std::size_t k = 0; k < 16; ++k) same &= row[end + k] == colour;
        // A block that is not all of one colour ends the quick loop; the loop below then finds the
        // exact end of the run inside it.
        if (!same) break;
      }
      while (end < w && row[end] == colour) ++end;
      // Tested before the pair is added, so a packed row takes at most w words. With w = 6 a third
      // run still fits (4 + 2 = 6), while a fourth makes the row plain.
      if (words_.size() - start + 2 > w) {
        runs = false;
        break;
      }
      words_.push_back(static_cast<std::uint32_t>(end - x));
      words_.push_back(colour);
      x = end;
    }
    if (!runs) {
      // Drops the pairs already written for this row before its pixels go in; otherwise the row
      // would hold both.
      words_.resize(start);
      words_.insert(words_.end(), row, row + w);
    }
    rawRow_.push_back(!runs);
  }
  // One start more than there are rows, so the last row's end can be read as rowStart_[y + 1] like
  // the others.
  rowStart_.push_back(words_.size());
  words_.shrink_to_fit();
}

TReportBitmap TPackedBitmap::Unpacked() const {
  TReportBitmap b;
  if (Empty()) return b;
  b.Width = width_;
  b.Height = height_;
  b.Pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  // The vector has its full size before this pointer is taken and does not grow later, so the
  // pointer stays valid. The runs of a row add up to the width, which leaves it at the start of
  // the next row.
  std::uint32_t* out = b.Pixels.data();
  for (std::size_t y = 0; y < rawRow_.size(); ++y) {
    const std::uint32_t* from = words_.data() + rowStart_[y];
    const std::uint32_t* to = words_.data() + rowStart_[y + 1];
    if (rawRow_[y]) {
      out = std::copy(from, to, out);
    } else {
      for (; from != to; from += 2) out = std::fill_n(out, from[0], from[1]);
    }
  }
  return b;
}

TBitmapFormat BitmapFormatOfFile(const std::string& fileName) {
  const auto slash = fileName.find_last_of("/\\");
  const auto dot = fileName.rfind('.');
  // A dot before the last slash belongs to a folder, so "forms.v2/page" has no extension and gives
  // Bmp. The comparison below is exact: ".JPG" and ".jpeg" give Bmp as well.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return TBitmapFormat::Bmp;
  const std::string ext = fileName.substr(dot);
  if (ext == ".jpg") return TBitmapFormat::Jpeg;
  if (ext == ".png") return TBitmapFormat::Png;
  return TBitmapFormat::Bmp;
}

namespace {

// Up to 8 bytes (a shift of a 32-bit value by 32 or more is undefined).
void PutLE(std::string& s, std::uint64_t v, int bytes) {
  // The lowest byte goes first, as BMP needs on any machine: 54 in four bytes is 36 00 00 00 in
  // hex.
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string EncodeBmp(const TReportBitmap& b) {
  // BMP rows are padded to a multiple of 4 bytes. A width of 5 needs 15 bytes: (15 + 3) / 4 * 4 =
  // 16, so one zero byte follows each row.
  const int row = (b.Width * 3 + 3) / 4 * 4;
  const std::uint32_t size = static_cast<std::uint32_t>(row) * static_cast<std::uint32_t>(b.Height);
  std::string s = "BM";
  // The pixels start at byte 54, after the 14-byte file header and the 40-byte information header.
  // The fields have fixed places, so neither their order nor their sizes may change.
  PutLE(s, 54 + size, 4);
  PutLE(s, 0, 4);
  PutLE(s, 54, 4);
  PutLE(s, 40, 4);
  PutLE(s, static_cast<std::uint32_t>(b.Width), 4);
  PutLE(s, static_cast<std::uint32_t>(b.Height), 4);
  PutLE(s, 1, 2);
  PutLE(s, 24, 2);
  PutLE(s, 0, 4);
  PutLE(s, size, 4);
  PutLE(s, 2835, 4);
  PutLE(s, 2835, 4);
  PutLE(s, 0, 8);
  s.reserve(s.size() + size);
  for (int y = b.Height - 1; y >= 0; --y) {  // bottom-up rows
    for (int x = 0; x < b.Width; ++x) {
      const std::uint32_t p = b.Pixel(x, y);
      // BMP stores blue, green, red, the reverse of RgbRow.
      s += static_cast<char>(p & 0xFF);
      s += static_cast<char>((p >> 8) & 0xFF);
      s += static_cast<char>((p >> 16) & 0xFF);
    }
    s.append(static_cast<std::size_t>(row - b.Width * 3), '\0');
  }
  return s;
}

// Gives three bytes a pixel in the order red, green, blue, which both the JPEG and the PNG encoder
// are told to expect: 0x112233 becomes 11, 22, 33.
std::vector<unsigned char> RgbRow(const TReportBitmap& b, int y) {
  std::vector<unsigned char> row(static_cast<std::size_t>(b.Width) * 3);
  for (int x = 0; x < b.Width; ++x) {
    const std::uint32_t p = b.Pixel(x, y);
    row[3 * x] = static_cast<unsigned char>((p >> 16) & 0xFF);
    row[3 * x + 1] = static_cast<unsigned char>((p >> 8) & 0xFF);
    row[3 * x + 2] = static_cast<unsigned char>(p & 0xFF);
  }
  return row;
}

// mgr must stay the first member: the error handler gets a pointer to it and casts that back to
// JpegError to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

std::string EncodeJpeg(const TReportBitmap& b) {
  jpeg_compress_struct info{};
  JpegError error{};
  // The error manager has to be in place before jpeg_create_compress, which may already report an
  // error. The library's own error_exit ends the process, so it is replaced by a jump back into
  // this function.
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = [](j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); };
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    throw Exception("Не удалось записать рисунок в формате JPEG");
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(b.Width);
  info.image_height = static_cast<JDIMENSION>(b.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < b.Height; ++y) {
    std::vector<unsigned char> row = RgbRow(b, y);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Finishing flushes the last bytes and sets the final buffer and size, so both are read after
  // this call. The library allocated the buffer with malloc, and it is freed here once copied.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::string EncodePng(const TReportBitmap& b) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures: without a write structure no information structure is made, and
  // destroying a null one does nothing.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw Exception("Не удалось записать рисунок в формате PNG");
  }
  std::string out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw Exception("Не удалось записать рисунок в формате PNG");
  }
  // The output goes to the string instead of a file; png_get_io_ptr returns the address of out
  // given here, so out must outlive the writing.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(b.Width), static_cast<png_uint_32>(b.Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < b.Height; ++y) {
    std::vector<unsigned char> row = RgbRow(b, y);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::string EncodeBitmap(const TReportBitmap& bitmap, TBitmapFormat format) {
  if (bitmap.Empty()) throw Exception("Пустой рисунок");
  switch (format) {
    case TBitmapFormat::Jpeg:
      return EncodeJpeg(bitmap);
    case TBitmapFormat::Png:
      return EncodePng(bitmap);
    // Bmp leaves the switch for the shared return, which also catches a value outside the
    // enumeration.
    case TBitmapFormat::Bmp:
      break;
  }
  return EncodeBmp(bitmap);
}

void SaveBitmapToFile(const TReportBitmap& bitmap, const std::string& fileName) {
  // The picture is encoded in full before the file is opened and truncated, so a failed encoding
  // leaves an existing file as it was.
  SaveEncodedBitmap(EncodeBitmap(bitmap, BitmapFormatOfFile(fileName)), fileName);
}

void SaveEncodedBitmap(const std::string& bytes, const std::string& fileName) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  // The flush is part of the test because small writes may still sit in the stream's buffer. Left
  // to the destructor, a full disk would go unreported.
  if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
    throw Exception("Не удалось записать файл " + fileName);
}

}  // namespace orb
