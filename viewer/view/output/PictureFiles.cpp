// BMP and JPEG encoding of an exported picture.
#include "viewer/view/output/PictureFiles.h"

#include <QSysInfo>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

void Put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

void Put32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// libjpeg reports errors through a longjmp back into JpegFile.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

// One row of 0xAARRGGBB pixels as BMP pixels: blue, green, red and, at 32 bits, a zero byte.
void PackRow32(const QRgb* pixels, int width, unsigned char* out) {
    for (int x = 0; x < width; ++x, out += 4) {
        const uint32_t bgr0 = qToLittleEndian(static_cast<uint32_t>(pixels[x] & 0x00ffffffu));
        std::memcpy(out, &bgr0, 4);
    }
}

void PackRow24(const QRgb* pixels, int width, unsigned char* out) {
    int x = 0;
    // Four pixels at a time as three little-endian words: the large pictures' hot loop.
    for (; x + 4 <= width; x += 4, out += 12) {
        const uint32_t p0 = pixels[x] & 0x00ffffffu, p1 = pixels[x + 1] & 0x00ffffffu,
                       p2 = pixels[x + 2] & 0x00ffffffu, p3 = pixels[x + 3] & 0x00ffffffu;
        const uint32_t words[3] = {qToLittleEndian(p0 | p1 << 24),
                                   qToLittleEndian(p1 >> 8 | p2 << 16),
                                   qToLittleEndian(p2 >> 16 | p3 << 8)};
        std::memcpy(out, words, 12);
    }
    for (; x < width; ++x, out += 3) {
        out[0] = static_cast<unsigned char>(qBlue(pixels[x]));
        out[1] = static_cast<unsigned char>(qGreen(pixels[x]));
        out[2] = static_cast<unsigned char>(qRed(pixels[x]));
    }
}

} // namespace

uint32_t BmpRowBytes(int width, int bitsPerPixel) {
    return ((static_cast<uint32_t>(bitsPerPixel) * static_cast<uint32_t>(width) + 31) / 32) * 4;
}

std::string BmpHeader(int width, int height, int bitsPerPixel) {
    const uint32_t imageSize = BmpRowBytes(width, bitsPerPixel) * static_cast<uint32_t>(height);
    std::string header;
    header += "BM";
    Put32(header, kBmpPixelOffset + imageSize);
    Put16(header, 0);
    Put16(header, 0);
    Put32(header, kBmpPixelOffset);
    Put32(header, 40);
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    Put16(header, 1);
    Put16(header, static_cast<uint16_t>(bitsPerPixel));
    Put32(header, 0); // BI_RGB
    Put32(header, imageSize);
    for (int i = 0; i < 4; ++i)
        Put32(header, 0); // resolutions, colours used, important colours
    Put32(header, 0);     // the colour entry
    return header;
}

std::string BmpFile(const QImage& picture, int bitsPerPixel) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int width = image.width(), height = image.height();
    const size_t rowBytes = BmpRowBytes(width, bitsPerPixel);
    std::string file = BmpHeader(width, height, bitsPerPixel);
    const size_t headerBytes = file.size();
    const size_t fileBytes = headerBytes + rowBytes * static_cast<size_t>(height);
    // Zero-filled, so the padding at each row's end is already written.
    file.resize(fileBytes);
    auto* out = reinterpret_cast<unsigned char*>(file.data()) + headerBytes;
    for (int y = height - 1; y >= 0; --y, out += rowBytes) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (bitsPerPixel == 32)
            PackRow32(pixels, width, out);
        else
            PackRow24(pixels, width, out);
    }
    return file;
}

std::string JpegFile(const QImage& picture, int quality, std::string* why) {
#ifdef JCS_EXTENSIONS
    // libjpeg-turbo reads the 32-bit pixels itself: no converted copy of a large picture.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const J_COLOR_SPACE pixelLayout =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    const int pixelBytes = 4;
#else
    const QImage image = picture.convertToFormat(QImage::Format_RGB888);
    const J_COLOR_SPACE pixelLayout = JCS_RGB;
    const int pixelBytes = 3;
#endif
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Nothing with a destructor lives between here and the longjmp target.
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        *why = error.message;
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = pixelBytes;
    info.in_color_space = pixelLayout;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string file(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return file;
}
