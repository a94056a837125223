// What an emptied scene gives back: a scene of 1 million nodes (1,000 assemblies under the root,
// each holding 999 instances of one of 100 parts) built through ISceneGraph and emptied with
// ResetSceneGraph, ten times over in one scene graph. The resident memory after each emptying
// is printed; the target is the tenth within 5 % of the first, so nothing (the node index, the
// lists' node blocks, the heap's free pages) accumulates from one scene to the next. Exit code 1
// on a miss.
#include "scenegraph/server/SceneGraph.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int kAssemblies = 1000;
constexpr int kInstancesEach = 999;
constexpr int kParts = 100;
constexpr int kRounds = 10;
constexpr double kAllowedGrowth = 0.05;

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void Build(ISceneGraph* sg) {
    LONG err = 0;
    std::vector<LONG> parts(kParts);
    for (LONG& part : parts)
        sg->CreatePart(&part);
    for (int a = 0; a < kAssemblies; ++a) {
        LONG assembly = 0;
        sg->CreateAssembly(&assembly);
        sg->SetParent(assembly, RootNodeID, &err);
        for (int i = 0; i < kInstancesEach; ++i) {
            LONG instance = 0;
            sg->CreatePartInstance(&instance);
            sg->SetPart(instance, parts[static_cast<size_t>((a + i) % kParts)], &err);
            sg->SetParent(instance, assembly, &err);
        }
    }
}

} // namespace

int main() {
    auto scene = std::make_unique<SceneGraph>();
    ISceneGraph* sg = scene.get();
    std::vector<long> after;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        Build(sg);
        const long built = ResidentBytes();
        sg->ResetSceneGraph();
        after.push_back(ResidentBytes());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("round %2d: %.2f s, built %.1f MiB, emptied %.1f MiB\n", round + 1, seconds,
                    static_cast<double>(built) / (1 << 20),
                    static_cast<double>(after.back()) / (1 << 20));
    }
    const double growth =
        static_cast<double>(after.back() - after.front()) / static_cast<double>(after.front());
    std::printf("resident after the tenth emptying against the first: %+.1f %% (limit %+.0f %%)\n",
                100.0 * growth, 100.0 * kAllowedGrowth);
    return growth <= kAllowedGrowth ? 0 : 1;
}
