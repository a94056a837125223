// The saved scene and the volume at about 1 million triangles. Save and Load of one sphere and
// of 2,000 closed cylinders of 512 triangles each, into and out of a memory archive, beside
// implode and explode alone over the same geometry bytes (targets: our implode at least 8 times
// as fast as the library's with this process held to one core, 12 times with it held to two, its
// output at most 2 % larger; Save within 1.5 times our implode on every core, which Save
// implodes on too; Load within 1.5 times explode). Load
// of a sphere of about 5 million triangles against the one of 1 million (target: within 5.5 times).
// GetVolume at the default precision on closed spheres of about 100 thousand and 1 million
// triangles (target: the larger within 12 times the smaller), and the result against every triangle
// tried at every slice (bit for bit, at 100 thousand). Each time is the best of a few runs, a step
// and the one it is compared with taken in turns. "--implode" times the implodes alone.
#include "testsupport/SoupShapes.h"
#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/nodes/ImplodeEncoder.h"
#include "scenegraph/nodes/ImplodeEncoderFloor.h"
#include "scenegraph/nodes/ZelGeometryBlock.h"
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/server/SceneGraph.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include <sched.h>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

class BenchSceneGraph : public SceneGraph {
public:
    ZelAssembly* Root() { return m_root; }
    ZelPart* Part(LONG id) { return m_index.FindPart(id); }

    // One part per soup, each with its instance below the root; the last part's id.
    LONG Build(const std::vector<Soup>& soups) {
        LONG part = 0, instance = 0, err = 0;
        for (const Soup& soup : soups) {
            CreatePart(&part);
            CreatePartInstance(&instance);
            SetPart(instance, part, &err);
            SetParent(instance, RootNodeID, &err);
            BeginTriMesh(part, &err);
            for (const auto& t : soup) {
                AddTriangle3P(part, const_cast<float*>(t.data()), &err);
            }
            EndTriMesh(part, &err);
        }
        if (err != 1) {
            std::fprintf(stderr, "the scene did not build (errCode %d)\n", static_cast<int>(err));
            std::exit(2);
        }
        return part;
    }

    // The geometry block's raw bytes, as Save lays them out.
    std::vector<uint8_t> RawGeometry() {
        m_root->ResetMarks();
        std::vector<uint8_t> raw(static_cast<size_t>(m_root->GeometrySize()));
        m_root->ResetMarks();
        ZelGeometryBuffer buffer{raw.data(), raw.size()};
        size_t offset = 0;
        m_root->WriteGeometry(buffer, offset);
        m_root->ResetMarks();
        return raw;
    }

    // The node tree alone, as Save writes it before the geometry block.
    void WriteTree() {
        CMemoryStream stream;
        CArchive ar(&stream, CArchive::store);
        ar.WriteObject(m_root);
    }

    // The geometry block's raw bytes alone, made as Save makes them for the encoder (through a
    // window handed on each time it is full), but handed nowhere.
    void MakeGeometry() {
        struct Nowhere final : ZelGeometrySpill {
            void Spill(const uint8_t*, size_t) override {}
        } nowhere;
        std::vector<uint8_t> window(size_t{1} << 20);
        ZelGeometryBuffer buffer{window.data(), window.size()};
        buffer.spill = &nowhere;
        size_t offset = 0;
        m_root->ResetMarks();
        m_root->WriteGeometry(buffer, offset);
        m_root->ResetMarks();
    }
};

double Seconds(const std::function<void()>& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of this thread: on a shared machine a pinned core is not the process's
// alone, and waiting for it is not the encoder's time.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Best(int runs, const std::function<void()>& f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        best = std::min(best, Seconds(f));
    }
    return best;
}

size_t Triangles(const std::vector<Soup>& soups) {
    size_t n = 0;
    for (const Soup& s : soups) {
        n += s.size();
    }
    return n;
}

// The best of `runs` timings each of two steps taken in turns, so that a busy spell of the
// machine weighs on both alike.
std::pair<double, double> BestInTurns(int runs, const std::function<double()>& first,
                                      const std::function<double()>& second) {
    double a = 1e9, b = 1e9;
    for (int i = 0; i < runs; ++i) {
        a = std::min(a, first());
        b = std::min(b, second());
    }
    return {a, b};
}

// The cores this process may run on when it starts.
cpu_set_t StartingCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "cannot read the cores this process may run on\n");
        std::exit(2);
    }
    return set;
}

// Holds this process to the first `count` of `allowed` (all of them for 0); false when it has
// fewer. The encoder takes as many threads as the cores it may run on.
bool HoldToCores(const cpu_set_t& allowed, int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && (count == 0 || taken < count); ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &set);
            ++taken;
        }
    }
    return (count == 0 || taken == count) && sched_setaffinity(0, sizeof set, &set) == 0;
}

// Our implode against the library's on one core and on two (the first one or two of the cores
// this process was started on: run under `taskset -c 0` it measures one core, under
// `taskset -c 0,1` both), each round timing the library's, ours and the floor pass in turns,
// the best of five rounds each (the library's on one core, as it uses no more); true when the
// ratios measured and the size are met. The floor is what any encoder of about our output must
// spend (every position read and put into a hash table, our tokens written again): a floor
// under the library's time over 8 (or 12) says the target is reachable in principle and that
// what stands in the way is the search.
bool ImplodeAgainstLibrary(const std::vector<uint8_t>& raw) {
    constexpr double kOneCore = 8.0, kTwoCores = 12.0, kLarger = 0.02;
    constexpr int kRounds = 5;
    const cpu_set_t allowed = StartingCores();
    const bool twoCores = CPU_COUNT(&allowed) >= 2;
    ImplodeFloor floorPass(raw.data(), raw.size(), ImplodeEncoder::kMaxDictionary, 2);
    std::vector<uint8_t> ours, reference;
    double library = 1e9, one = 1e9, two = 1e9, floorOne = 1e9, floorTwo = 1e9;
    size_t floorBytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        HoldToCores(allowed, 1);
        library =
            std::min(library, Seconds([&] {
                         if (!GeometryBlockImplodeReference(raw.data(), raw.size(), reference)) {
                             std::fprintf(stderr, "the library's implode failed\n");
                             std::exit(2);
                         }
                     }));
        one = std::min(one, Seconds([&] { GeometryBlockImplode(raw.data(), raw.size(), ours); }));
        floorOne = std::min(floorOne, Seconds([&] { floorBytes = floorPass.Run(1); }));
        if (twoCores && HoldToCores(allowed, 2)) {
            two =
                std::min(two, Seconds([&] { GeometryBlockImplode(raw.data(), raw.size(), ours); }));
            floorTwo = std::min(floorTwo, Seconds([&] { floorBytes = floorPass.Run(2); }));
        }
    }
    HoldToCores(allowed, 0);
    const double larger = static_cast<double>(ours.size()) / reference.size() - 1.0;
    std::printf("  implode on one core %.3f s; the library's %.3f s: %.1f times as fast (at least "
                "%.0f), %+.2f %% larger (at most %.0f)\n",
                one, library, library / one, kOneCore, 100.0 * larger, 100.0 * kLarger);
    // The floor's stream is ours but for the two leading bytes and the end mark.
    std::printf("  floor on one core %.3f s (%.2f MB written, ours %.2f MB): %.0f %% of ours; "
                "the library's over %.0f is %.3f s: %s\n",
                floorOne, floorBytes / 1e6, ours.size() / 1e6, 100.0 * floorOne / one, kOneCore,
                library / kOneCore,
                floorOne < library / kOneCore ? "reachable above the floor"
                                              : "NOT reachable, the floor alone is slower");
    if (twoCores) {
        std::printf("  implode on two cores %.3f s: %.1f times the library's (at least %.0f)\n",
                    two, library / two, kTwoCores);
        std::printf("  floor on two cores %.3f s (%.2f times its one core): %.0f %% of ours; the "
                    "library's over %.0f is %.3f s: %s\n",
                    floorTwo, floorOne / floorTwo, 100.0 * floorTwo / two, kTwoCores,
                    library / kTwoCores,
                    floorTwo < library / kTwoCores ? "reachable above the floor"
                                                   : "NOT reachable, the floor alone is slower");
    } else {
        std::printf("  (started on one core: the two-core figure needs `taskset -c 0,1`)\n");
    }
    return library >= kOneCore * one && (!twoCores || library >= kTwoCores * two) &&
           larger <= kLarger;
}

struct StreamResult {
    bool met;    // every target of the scene
    double load; // the best Load, in seconds
};

// The best of `runs` Loads of a saved scene, each into a scene of its own.
double BestLoad(int runs, const std::vector<uint8_t>& saved) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto loaded = std::make_unique<BenchSceneGraph>();
        CMemoryStream stream(saved);
        CArchive ar(&stream, CArchive::load);
        best = std::min(best, Seconds([&] { loaded->Load(ar.AsUnknown()); }));
    }
    return best;
}

// Save, Load, implode and explode of one scene.
StreamResult StreamFigures(const char* what, const std::vector<Soup>& soups) {
    BenchSceneGraph sg;
    sg.Build(soups);
    std::vector<uint8_t> saved;
    const std::vector<uint8_t> raw = sg.RawGeometry();
    std::vector<uint8_t> imploded, exploded;
    // Five turns: on a shared machine three leave the ratio to chance.
    const auto [save, implode] = BestInTurns(
        5,
        [&] {
            return Seconds([&] {
                CMemoryStream stream;
                {
                    CArchive ar(&stream, CArchive::store);
                    sg.Save(ar.AsUnknown());
                }
                saved = stream.Bytes();
            });
        },
        [&] { return Seconds([&] { GeometryBlockImplode(raw.data(), raw.size(), imploded); }); });
    // The block ends a few bytes before the end: only the empty note list follows it.
    bool stored = false;
    for (size_t tail = 0; tail <= 8 && !stored && imploded.size() + tail <= saved.size(); ++tail) {
        stored = std::equal(imploded.begin(), imploded.end(),
                            saved.end() - static_cast<long>(imploded.size() + tail));
    }
    if (!stored) {
        std::fprintf(stderr, "Save did not store what implode makes of its geometry\n");
        std::exit(2);
    }
    // Each load into a scene of its own, as a document opens into a new scene: freeing the scene
    // a load replaces is not reading, and explode alone frees nothing either.
    // The quick halves take the best of more runs, so that a busy moment weighs less.
    constexpr int kQuickRuns = 7;
    const auto [load, explode] = BestInTurns(
        kQuickRuns, [&] { return BestLoad(1, saved); },
        [&] {
            return Seconds([&] {
                GeometryBlockExplode(imploded.data(), imploded.size(), raw.size(), exploded);
            });
        });
    if (exploded != raw) {
        std::fprintf(stderr, "explode did not give the raw geometry back\n");
        std::exit(2);
    }
    std::printf("%-24s %9zu  raw %7.1f MB  imploded %6.1f MB\n", what, Triangles(soups),
                raw.size() / 1e6, imploded.size() / 1e6);
    const bool againstLibrary = ImplodeAgainstLibrary(raw);
    // Save implodes on as many threads as the implode alone.
    std::printf("  Save %.3f s  implode on every core %.3f s  ratio %.2f (limit 1.5)\n", save,
                implode, save / implode);
    // What Save does beside the encoder, each alone: the tree is written while the encoder
    // runs, and the geometry's bytes are made as it takes them.
    const auto [tree, geometry] = BestInTurns(
        3, [&] { return Seconds([&] { sg.WriteTree(); }); },
        [&] { return Seconds([&] { sg.MakeGeometry(); }); });
    std::printf("    beside the encoder: the node tree alone %.3f s, the geometry's bytes alone "
                "%.3f s\n",
                tree, geometry);
    std::printf("  Load %.3f s  explode %.3f s  ratio %.2f (limit 1.5)\n", load, explode,
                load / explode);
    return {againstLibrary && save <= 1.5 * implode && load <= 1.5 * explode, load};
}

// Our implode against the library's alone over one scene's geometry block.
bool ImplodeFigures(const char* what, const std::vector<Soup>& soups) {
    BenchSceneGraph sg;
    sg.Build(soups);
    const std::vector<uint8_t> raw = sg.RawGeometry();
    std::printf("%-24s %9zu  raw %7.1f MB\n", what, Triangles(soups), raw.size() / 1e6);
    return ImplodeAgainstLibrary(raw);
}

// Load of about 5 million triangles against `load1M`, the Load of the same shape at 1 million.
bool LoadGrowth(double load1M) {
    std::vector<uint8_t> saved;
    {
        BenchSceneGraph sg;
        sg.Build({Sphere(0, 0, 0, 100.0, 1583, 1583)});
        CMemoryStream stream;
        {
            CArchive ar(&stream, CArchive::store);
            sg.Save(ar.AsUnknown());
        }
        saved = stream.Bytes();
    }
    const double load5M = BestLoad(3, saved);
    std::printf("sphere of 5 million triangles: Load %.3f s, %.2f times the Load of 1 million "
                "(limit 5.5)\n",
                load5M, load5M / load1M);
    return load5M <= 5.5 * load1M;
}

struct VolumeFigure {
    double seconds;
    double volume;
    size_t triangles;
};

VolumeFigure VolumeOfSphere(int rings, bool checkEverySlice) {
    BenchSceneGraph sg;
    const std::vector<Soup> soups{Sphere(0, 0, 0, 10.0, rings, rings)};
    const LONG partId = sg.Build(soups);
    ZelPart* part = sg.Part(partId);
    double volume = 0;
    const double seconds = Best(3, [&] {
        part->cachedVolume = 0.0;
        LONG err = 0;
        sg.GetVolume(RootNodeID, &volume, &err);
    });
    if (checkEverySlice) {
        std::vector<ZelBasicElement*> elements{
            static_cast<ZelBasicElement*>(part->Elements().GetHead())};
        const double every =
            ZelColumnVolume(elements, part->volumePrecision, part->pointTolerance, true);
        std::printf("  every triangle at every slice: %.17g, %s\n", every,
                    std::memcmp(&every, &volume, sizeof every) == 0 ? "the same bits"
                                                                    : "DIFFERENT");
        if (std::memcmp(&every, &volume, sizeof every) != 0) {
            std::exit(2);
        }
    }
    return {seconds, volume, Triangles(soups)};
}

} // namespace

int main(int argc, char** argv) {
    bool met = true;
    // "--volume" prints the volume figures alone, "--implode" the implodes alone,
    // "--implode-ours" ours alone on the sphere.
    const std::string only = argc > 1 ? argv[1] : "";
    std::vector<Soup> cylinders;
    for (int k = 0; k < 2000; ++k) {
        cylinders.push_back(ClosedCylinder(20.0f * static_cast<float>(k % 50),
                                           20.0f * static_cast<float>(k / 50), 0.0f, 5.0, 10.0, 16,
                                           15));
    }
    if (only == "--implode-ours") {
        // Ours alone on the sphere on the first core it may run on (one thread), for profiling
        // it: the best of nine by processor time.
        BenchSceneGraph sg;
        sg.Build({Sphere(0, 0, 0, 100.0, 708, 708)});
        const std::vector<uint8_t> raw = sg.RawGeometry();
        HoldToCores(StartingCores(), 1);
        std::vector<uint8_t> ours;
        double best = 1e9;
        for (int k = 0; k < 9; ++k) {
            const double start = ThreadSeconds();
            GeometryBlockImplode(raw.data(), raw.size(), ours);
            best = std::min(best, ThreadSeconds() - start);
        }
        std::printf("sphere: ours on one core %.3f s of processor time, %zu bytes\n", best,
                    ours.size());
        return 0;
    }
    if (only == "--implode") {
        met = ImplodeFigures("sphere", {Sphere(0, 0, 0, 100.0, 708, 708)}) && met;
        met = ImplodeFigures("2000 parts", cylinders) && met;
        return met ? 0 : 1;
    }
    if (only != "--volume") {
        const StreamResult sphere = StreamFigures("sphere", {Sphere(0, 0, 0, 100.0, 708, 708)});
        met = sphere.met && met;
        met = StreamFigures("2000 parts", cylinders).met && met;
        met = LoadGrowth(sphere.load) && met;
    }

    std::printf("GetVolume at precision 1 (sphere of radius 10: 4188.79 exactly)\n");
    const VolumeFigure small = VolumeOfSphere(224, true);
    std::printf("  %9zu triangles  %.3f s  volume %.4f\n", small.triangles, small.seconds,
                small.volume);
    const VolumeFigure large = VolumeOfSphere(708, false);
    std::printf("  %9zu triangles  %.3f s  volume %.4f\n", large.triangles, large.seconds,
                large.volume);
    const double growth = large.seconds / small.seconds;
    std::printf("  1M against 100k: %.2f (limit 12)\n", growth);
    return met && growth <= 12.0 ? 0 : 1;
}
