// The picture exports at 4096 x 4096 on an X server (run it under xvfb-run): the 1-million-
// triangle sphere exported as JPEG and as BMP through the view's commands, beside the drawing of
// the same frame alone into a framebuffer of that size, libjpeg-turbo alone compressing the same
// pixels, and a plain write of the BMP's bytes. What an export spends beyond drawing the frame
// (reading it back, converting, encoding, writing) must stay within 3 x libjpeg-turbo alone for
// the JPEG and within 2 x the plain write for the BMP; exit code 1 when it does not. Each figure
// is the best of several runs taken in turns, since the machine may be busy with other work.
#include "viewer/bench/BenchScenes.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "platform/com/ComHolder.h"
#include "platform/files/FileReplace.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/output/OffscreenRenderer.h"
#include "viewer/view/output/PictureFiles.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QApplication>
#include <QOpenGLFramebufferObject>
#include <QScreen>

#include <GL/gl.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::Seconds;

constexpr int kSide = 4096;
constexpr int kRuns = 9;

class ExportHost : public StandInViewHost {
public:
    std::optional<std::string> AskExportPath(const std::string&, const std::string&,
                                             const std::string&) override {
        return path;
    }
    std::string path;
};

double Time(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return Seconds(std::chrono::steady_clock::now() - start);
}

// libjpeg-turbo alone: the RGB rows compressed at quality 75 into memory.
size_t CompressAlone(const QImage& rgb) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return size;
}

// The bytes written to a new file in one write and flushed to disk, as every file the program
// writes is.
bool PlainWrite(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (!bench::HasDisplay(argv[0]))
        return 2;
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    char folder[] = "/tmp/kx-exportbench-XXXXXX";
    kx::ComHolder<ISceneGraph> graph(bench::BindBenchSceneGraph(folder));
    ISceneGraph* sg = graph.get();
    if (!sg)
        return 2;
    const std::string out = std::string(folder) + "/out";
    std::filesystem::create_directory(out);
    CMyKalvexDoc doc;
    bench::kBenchScenes[0].build(sg);
    CMyKalvexView view(&doc);
    if (!bench::ShowBenchView(view, kSide, kSide))
        return 2;
    view.ZoomFit(0);
    if (view.Camera().m_dViewportWidth != kSide || view.Camera().m_dViewportHeight != kSide) {
        std::fprintf(stderr, "the pane is %.0f x %.0f, not %d x %d\n",
                     view.Camera().m_dViewportWidth, view.Camera().m_dViewportHeight, kSide, kSide);
        return 2;
    }
    ExportHost host;
    InstallViewHost(&host);
    // Errors are counted, not shown.
    int errors = 0;
    kx::SetMessageBoxHook([&errors](const std::string& text, const std::string&, UINT) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        ++errors;
        return kx::IDOK;
    });

    // The export's GL drawing: the frame at the picture's size on the user's background.
    auto drawGl = [&] {
        glViewport(0, 0, kSide, kSide);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2], 1);
        g_bRenderingForExport = 1;
        view.DrawScene(1, 0);
        g_bRenderingForExport = 0;
    };
    // The frame alone, drawn as an export draws it: the renderer's context made current, its
    // framebuffer of the picture's size, the drawing finished. Also times the read-back that
    // follows (up to the picture in memory, before anything paints over it).
    double drawn = 0, read = 0;
    auto drawFrame = [&] {
        QString why;
        const auto start = std::chrono::steady_clock::now();
        OffscreenRenderer::Instance().Render(
            view.context(), kSide, kSide,
            [&] {
                drawGl();
                glFinish();
                drawn = Seconds(std::chrono::steady_clock::now() - start);
            },
            [&](QImage&) { read = Seconds(std::chrono::steady_clock::now() - start) - drawn; },
            &why);
    };
    // The picture as an export reads it back, for the pieces timed alone.
    QString error;
    const QImage picture = OffscreenRenderer::Instance().Render(
        view.context(), kSide, kSide, drawGl, [](QImage&) {}, &error);
    if (picture.isNull()) {
        std::fprintf(stderr, "no picture: %s\n", error.toStdString().c_str());
        return 2;
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int bits = view.screen() && view.screen()->depth() >= 32 ? 32 : 24;
    const std::string bmp = BmpFile(picture, bits);

    struct Best {
        double value = 1e30;
        void Take(double v) { value = std::min(value, v); }
    } draw, jpegExport, bmpExport, jpegAlone, plainWrite, readBack, bmpEncode, jpegEncode, replace;
    for (int run = 0; run < kRuns; ++run) {
        drawFrame();
        draw.Take(drawn);
        readBack.Take(read);
        host.path = out + "/view.jpg";
        jpegExport.Take(Time([&] { view.ExecuteCommand(ID_EXPORT_JPEG); }));
        jpegAlone.Take(Time([&] { CompressAlone(rgb); }));
        host.path = out + "/view.bmp";
        bmpExport.Take(Time([&] { view.ExecuteCommand(ID_EXPORT_BMP); }));
        plainWrite.Take(Time([&] { PlainWrite(out + "/plain.bmp", bmp); }));
        // The pieces of an export, for the profile.
        bmpEncode.Take(Time([&] { BmpFile(picture, bits); }));
        jpegEncode.Take(Time([&] {
            std::string why;
            JpegFile(picture, kJpegQuality, &why);
        }));
        std::string why;
        replace.Take(Time([&] { kx::ReplaceFile(out + "/replaced.bmp", bmp, &why); }));
    }
    InstallViewHost(nullptr);

    const double jpegBeyond = jpegExport.value - draw.value;
    const double bmpBeyond = bmpExport.value - draw.value;
    const double jpegRatio = jpegBeyond / jpegAlone.value;
    const double bmpRatio = bmpBeyond / plainWrite.value;
    std::printf("export of a %d x %d picture of the %s (%d-bit BMP); best of %d runs taken in "
                "turns, ms\n",
                kSide, kSide, bench::kBenchScenes[0].name, bits, kRuns);
    std::printf("  drawing the frame alone                 %9.1f\n", 1000 * draw.value);
    std::printf("  JPEG export                             %9.1f  beyond the frame %9.1f\n",
                1000 * jpegExport.value, 1000 * jpegBeyond);
    std::printf("  libjpeg-turbo alone, same pixels        %9.1f\n", 1000 * jpegAlone.value);
    std::printf("  BMP export (%zu bytes)            %9.1f  beyond the frame %9.1f\n", bmp.size(),
                1000 * bmpExport.value, 1000 * bmpBeyond);
    std::printf("  plain write of the same bytes, flushed  %9.1f\n", 1000 * plainWrite.value);
    std::printf("  pieces: read-back %.1f, BMP encoding %.1f, JPEG encoding %.1f, replacing the "
                "BMP file %.1f\n",
                1000 * readBack.value, 1000 * bmpEncode.value, 1000 * jpegEncode.value,
                1000 * replace.value);
    std::printf("JPEG beyond the frame / libjpeg-turbo alone = %.2f (target 3)\n", jpegRatio);
    std::printf("BMP beyond the frame / plain write          = %.2f (target 2)\n", bmpRatio);
    sg->ResetSceneGraph();
    graph.reset();
    std::filesystem::remove_all(folder);
    if (errors)
        return 2;
    return jpegRatio <= 3 && bmpRatio <= 2 ? 0 : 1;
}
