// The exported picture files: the BMP header byte for byte and its rows read back by Qt's
// reader, the JPEG decoded again by libjpeg.
#include "viewer/view/output/PictureFiles.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstring>
#include <vector>

namespace {

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

uint16_t Le16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A picture whose top half is red and bottom half blue, with one green pixel at (0, 0).
QImage TwoBands(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, y < height / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    image.setPixel(0, 0, qRgb(0, 255, 0));
    return image;
}

struct Decoded {
    int width = 0, height = 0, components = 0;
    std::vector<unsigned char> pixels;
    QRgb At(int x, int y) const {
        const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
        return qRgb(p[0], p[1], p[2]);
    }
};

Decoded DecodeJpeg(const std::string& file) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
    Decoded out;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return out;
    }
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.components = info.output_components;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * out.components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            &out.pixels[static_cast<size_t>(info.output_scanline) * out.width * out.components];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

TEST(BmpFileTest, HeaderRowsAndPaddingAt24And32Bits) {
    struct Case {
        int bits;
        uint32_t rowBytes, fileSize;
    } cases[] = {{24, 904, 180858}, {32, 1204, 240858}};
    const QImage picture = TwoBands(301, 200);
    for (const Case& c : cases) {
        const std::string file = BmpFile(picture, c.bits);
        ASSERT_EQ(file.size(), c.fileSize) << c.bits;
        EXPECT_EQ(BmpRowBytes(301, c.bits), c.rowBytes);
        std::string expected = "BM";
        const uint32_t image = c.rowBytes * 200;
        const uint32_t fields[] = {c.fileSize, 0, 58, 40, 301, 200};
        for (uint32_t f : fields) // the two reserved 16-bit zeros make one 32-bit zero
            for (int i = 0; i < 4; ++i)
                expected.push_back(static_cast<char>((f >> (8 * i)) & 0xff));
        expected += std::string("\x01\x00", 2);
        expected.push_back(static_cast<char>(c.bits));
        expected.push_back('\0');
        const uint32_t rest[] = {0, image, 0, 0, 0, 0, 0};
        for (uint32_t f : rest)
            for (int i = 0; i < 4; ++i)
                expected.push_back(static_cast<char>((f >> (8 * i)) & 0xff));
        ASSERT_EQ(expected.size(), 58u);
        EXPECT_EQ(file.substr(0, 58), expected) << c.bits;
        EXPECT_EQ(BmpHeader(301, 200, c.bits), expected);
        EXPECT_EQ(Le32(file, 34), image);
        EXPECT_EQ(Le16(file, 28), c.bits);
        // The bottom row comes first; the padding of each row is zero.
        const size_t last = 58 + static_cast<size_t>(c.rowBytes) * 199;
        EXPECT_EQ(static_cast<unsigned char>(file[58]), 255);       // blue of the bottom row
        EXPECT_EQ(static_cast<unsigned char>(file[last + 1]), 255); // green pixel at the top left
        for (size_t i = 58 + 301 * (c.bits / 8); i < 58 + c.rowBytes; ++i)
            EXPECT_EQ(file[i], '\0') << c.bits << " " << i;

        QImage read;
        ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar*>(file.data()),
                                      static_cast<int>(file.size()), "BMP"))
            << c.bits;
        ASSERT_EQ(read.size(), QSize(301, 200));
        EXPECT_EQ(read.pixel(0, 0) & 0xffffff, 0x00ff00u) << c.bits;
        EXPECT_EQ(read.pixel(300, 0) & 0xffffff, 0xff0000u);
        EXPECT_EQ(read.pixel(150, 199) & 0xffffff, 0x0000ffu);
    }
}

// Every pixel different, in a row of 7 (a group of four and three more), so that no pixel's bytes
// land in its neighbour's place; the 32-bit pixels end in a zero byte.
TEST(BmpFileTest, EachPixelKeepsItsOwnColour) {
    QImage image(7, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, qRgb(10 + x, 100 + 10 * y + x, 200 + x * y));
    for (int bits : {24, 32}) {
        const std::string file = BmpFile(image, bits);
        QImage read;
        ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar*>(file.data()),
                                      static_cast<int>(file.size()), "BMP"));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(read.pixel(x, y) & 0xffffff, image.pixel(x, y) & 0xffffff)
                    << bits << " bits at " << x << "," << y;
        if (bits == 32) {
            for (size_t i = 58 + 3; i < file.size(); i += 4)
                EXPECT_EQ(file[i], '\0') << i;
        }
    }
}

TEST(JpegFileTest, DecodesToThePictureSizeInThreeComponents) {
    std::string why;
    const std::string file = JpegFile(TwoBands(301, 200), kJpegQuality, &why);
    ASSERT_FALSE(file.empty()) << why;
    const Decoded decoded = DecodeJpeg(file);
    EXPECT_EQ(decoded.width, 301);
    EXPECT_EQ(decoded.height, 200);
    EXPECT_EQ(decoded.components, 3);
    EXPECT_TRUE(Near(decoded.At(150, 20), qRgb(255, 0, 0), 12));
    EXPECT_TRUE(Near(decoded.At(150, 180), qRgb(0, 0, 255), 12));
}

TEST(JpegFileTest, AnEmptyPictureIsRefusedWithLibjpegsReason) {
    std::string why;
    EXPECT_TRUE(JpegFile(QImage(), kJpegQuality, &why).empty());
    EXPECT_FALSE(why.empty());
}

} // namespace
