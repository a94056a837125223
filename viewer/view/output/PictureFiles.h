// The picture files the view exports: BMP by its own writer and JPEG through libjpeg. Both take
// the picture as Qt holds it (Format_RGB32 or anything convertible) and replace the target
// through kx::ReplaceFile, so a failed export leaves an existing file as it was.
//
// BMP as written (little-endian): a 14-byte file header ("BM", file size, two reserved zeros,
// pixel offset 58), the 40-byte info header (size 40, width, positive height, 1 plane, the bits
// per pixel, BI_RGB, the image size, four zeros), one zero colour entry of 4 bytes, then the rows
// from the bottom up, each padded with zero bytes to a multiple of 4. A 24-bit pixel is blue,
// green, red; a 32-bit one blue, green, red and a zero byte.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

inline constexpr uint32_t kBmpPixelOffset = 58;
inline constexpr int kJpegQuality = 75;

// Bytes of one row: ((bits x width + 31) / 32) x 4.
uint32_t BmpRowBytes(int width, int bitsPerPixel);
// The 58 bytes before the pixel rows.
std::string BmpHeader(int width, int height, int bitsPerPixel);
// The whole file; bitsPerPixel is 24 or 32.
std::string BmpFile(const QImage& picture, int bitsPerPixel);
// The picture as a baseline JPEG of three components at `quality`; empty with the reason in
// `why` when libjpeg refuses it.
std::string JpegFile(const QImage& picture, int quality, std::string* why);
