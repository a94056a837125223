// Reading and vectorising speed of the DXF reader, beside python3-ezdxf reading and iterating
// the same files in the same run: the largest fixture of the corpus and a generated drawing of
// about 50 MB (or the size given in MB as the first argument), in ASCII and in binary form.
// Prints MB/s and entities/s; not run by the tests. Usage: cadkit_read_bench [MB [KEEP_DIR]].
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dxf/DxfReader.h"
#include "cadkit/dxf/DxfTokenizer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace cadkit;
namespace fs = std::filesystem;

namespace {

// Writes tags as ASCII or as binary DXF with 2-byte codes; values typed by their code.
class DxfWriter {
public:
    explicit DxfWriter(bool binary) : binary_(binary) {
        if (binary_) {
            out_.append(DxfTokenizer::kBinarySentinel);
        }
    }
    void text(int code, const char* value) {
        if (binary_) {
            code2(code);
            out_ += value;
            out_ += '\0';
        } else {
            line(code, value);
        }
    }
    void real(int code, double v) {
        if (binary_) {
            code2(code);
            char bytes[8];
            std::memcpy(bytes, &v, 8);
            out_.append(bytes, 8);
        } else {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.6f", v);
            line(code, buffer);
        }
    }
    void int16(int code, int v) {
        if (binary_) {
            code2(code);
            out_ += static_cast<char>(v & 0xFF);
            out_ += static_cast<char>((v >> 8) & 0xFF);
        } else {
            line(code, std::to_string(v).c_str());
        }
    }
    void point(int code, double x, double y, double z) {
        real(code, x);
        real(code + 10, y);
        real(code + 20, z);
    }
    std::string& data() { return out_; }

private:
    void code2(int code) {
        out_ += static_cast<char>(code & 0xFF);
        out_ += static_cast<char>((code >> 8) & 0xFF);
    }
    void line(int code, const char* value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%3d\r\n", code);
        out_ += buffer;
        out_ += value;
        out_ += "\r\n";
    }
    bool binary_;
    std::string out_;
};

// The same drawing in either form: an R2000 drawing (no handles or objects, which readers do
// not need): layers, one block, and groups of LINE, CIRCLE, ARC, LWPOLYLINE with a
// bulge, 3DFACE, 3D POLYLINE and INSERT, in groups until the size is reached, or as many groups
// as given. Returns the number of groups.
long generate(bool binary, std::size_t bytes, long groups, const std::string& path) {
    DxfWriter w(binary);
    w.text(0, "SECTION");
    w.text(2, "HEADER");
    w.text(9, "$ACADVER");
    w.text(1, "AC1015");
    w.text(0, "ENDSEC");
    w.text(0, "SECTION");
    w.text(2, "TABLES");
    w.text(0, "TABLE");
    w.text(2, "LAYER");
    w.int16(70, 4);
    const char* layers[] = {"0", "WALLS", "DOORS", "PIPES"};
    for (int i = 0; i < 4; ++i) {
        w.text(0, "LAYER");
        w.text(2, layers[i]);
        w.int16(70, 0);
        w.int16(62, i + 1);
        w.text(6, "CONTINUOUS");
    }
    w.text(0, "ENDTAB");
    w.text(0, "ENDSEC");
    w.text(0, "SECTION");
    w.text(2, "BLOCKS");
    w.text(0, "BLOCK");
    w.text(8, "0");
    w.text(2, "BOLT");
    w.int16(70, 0);
    w.point(10, 0, 0, 0);
    w.text(3, "BOLT");
    w.text(0, "CIRCLE");
    w.text(8, "0");
    w.point(10, 0, 0, 0);
    w.real(40, 0.5);
    w.text(0, "ENDBLK");
    w.text(8, "0");
    w.text(0, "ENDSEC");
    w.text(0, "SECTION");
    w.text(2, "ENTITIES");
    long i = 0;
    for (; groups > 0 ? i < groups : w.data().size() < bytes; ++i) {
        double x = static_cast<double>(i % 1000);
        double y = static_cast<double>(i / 1000);
        const char* layer = layers[i % 4];
        w.text(0, "LINE");
        w.text(8, layer);
        w.point(10, x, y, 0);
        w.point(11, x + 0.8, y + 0.3, 0);
        w.text(0, "CIRCLE");
        w.text(8, layer);
        w.point(10, x, y, 0);
        w.real(40, 0.25);
        w.text(0, "ARC");
        w.text(8, layer);
        w.int16(62, 5);
        w.point(10, x, y, 0);
        w.real(40, 0.4);
        w.real(50, 15.0);
        w.real(51, 160.0);
        w.text(0, "3DFACE");
        w.text(8, layer);
        w.point(10, x, y, 1);
        w.point(11, x + 1, y, 1);
        w.point(12, x + 1, y + 1, 1.5);
        w.point(13, x, y + 1, 1.5);
        w.text(0, "POLYLINE");
        w.text(8, layer);
        w.int16(66, 1);
        w.int16(70, 1);
        for (int k = 0; k < 4; ++k) {
            w.text(0, "VERTEX");
            w.text(8, layer);
            w.point(10, x + (k == 1 || k == 2), y + (k >= 2), 0);
            w.real(42, k == 0 ? 0.4 : 0.0);
        }
        w.text(0, "SEQEND");
        w.text(8, layer);
        w.text(0, "INSERT");
        w.text(8, layer);
        w.text(2, "BOLT");
        w.point(10, x + 0.5, y + 0.5, 0);
    }
    w.text(0, "ENDSEC");
    w.text(0, "EOF");
    std::ofstream(path, std::ios::binary) << w.data();
    return i;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct CountingTaker : VectorTaker {
    void entityBegins(const EntityNotice&) override {}
    void colorChanges(int) override {}
    void polyline(const PolylineRecord& r) override { points += r.count; }
    void face(const FaceRecord& r) override { points += r.count; }
    long points = 0;
};

struct Figures {
    double readSeconds = 0;
    double drawSeconds = 0;
    long entities = 0;
    bool ok = false;
};

// The best of three runs of read, and of read then vectorise every block record.
Figures ours(const std::string& path) {
    Figures best;
    for (int run = 0; run < 3; ++run) {
        Database db;
        auto start = std::chrono::steady_clock::now();
        ReadResult r = DxfReader::readFile(path, db);
        double read = seconds(start);
        if (!r) {
            std::printf("  read failed: %s\n", r.error.c_str());
            return best;
        }
        CountingTaker taker;
        Viewport viewport;
        Vectorizer v(db);
        std::int16_t id = v.addViewport(viewport, taker, 5);
        for (std::size_t b = 0; b < db.blockRecords().size(); ++b) {
            v.draw(static_cast<int>(b), {id});
        }
        double draw = seconds(start);
        long entities = 0;
        for (const BlockRecord& b : db.blockRecords()) {
            entities += static_cast<long>(b.entities.size());
        }
        if (!best.ok || draw < best.drawSeconds) {
            best = {read, draw, entities, true};
        }
    }
    return best;
}

std::string python() {
    return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// ezdxf reading the file and iterating every entity of every layout and block; its own timing.
Figures ezdxf(const std::string& path) {
    std::string script =
        fs::temp_directory_path() / ("cadkit-bench-" + std::to_string(getpid()) + ".py");
    std::ofstream(script) << "import sys, time, ezdxf\n"
                             "t = time.perf_counter()\n"
                             "doc = ezdxf.readfile(sys.argv[1])\n"
                             "n = 0\n"
                             "for block in doc.blocks:\n"
                             "    for e in block:\n"
                             "        n += 1\n"
                             "print(time.perf_counter() - t, n)\n";
    std::string command = python() + " " + script + " '" + path + "' 2>/dev/null";
    Figures f;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        double s = 0;
        long n = 0;
        f.ok = std::fscanf(pipe, "%lf %ld", &s, &n) == 2;
        f.readSeconds = f.drawSeconds = s;
        f.entities = n;
        f.ok = pclose(pipe) == 0 && f.ok;
    }
    fs::remove(script);
    return f;
}

void report(const char* name, const std::string& path) {
    double mb = static_cast<double>(fs::file_size(path)) / 1e6;
    Figures k = ours(path);
    Figures e = ezdxf(path);
    std::printf("%s (%.1f MB)\n", name, mb);
    if (k.ok) {
        std::printf("  kit read:           %7.3f s  %8.1f MB/s  %11.0f entities/s\n", k.readSeconds,
                    mb / k.readSeconds, k.entities / k.readSeconds);
        std::printf("  kit read+vectorise: %7.3f s  %8.1f MB/s  %11.0f entities/s\n", k.drawSeconds,
                    mb / k.drawSeconds, k.entities / k.drawSeconds);
    }
    if (e.ok) {
        std::printf("  ezdxf read+iterate: %7.3f s  %8.1f MB/s  %11.0f entities/s\n", e.readSeconds,
                    mb / e.readSeconds, e.entities / e.readSeconds);
        if (k.ok) {
            std::printf("  kit read+vectorise is %.1f times as fast as ezdxf\n",
                        e.readSeconds / k.drawSeconds);
        }
    } else {
        std::printf("  ezdxf: not run (python3-ezdxf missing or failed)\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
    std::string largest = std::string(KX_CAD_FIXTURES) + "/dxf/AC1015_libredwg_example_2000.dxf";
    if (fs::exists(largest)) {
        report("largest fixture, AC1015_libredwg_example_2000.dxf", largest);
    }
    // A second argument names a folder to keep the generated files in.
    char pattern[] = "/tmp/cadkit-bench-XXXXXX";
    if (argc <= 2 && !mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string dir = argc > 2 ? argv[2] : pattern;
    auto bytes = static_cast<std::size_t>(megabytes * 1e6);
    std::string ascii = dir + "/generated.dxf";
    std::string binary = dir + "/generated-binary.dxf";
    long groups = generate(false, bytes, 0, ascii);
    generate(true, 0, groups, binary);
    std::printf("generated: one drawing of %ld entities (and %ld vertices) in both forms\n",
                groups * 6, groups * 4);
    report("generated, ASCII", ascii);
    report("generated, binary", binary);
    if (argc <= 2) {
        fs::remove_all(dir);
    }
    return 0;
}
