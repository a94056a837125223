// The background build of a mesh's lighter form.
#include "scenegraph/elements/ZelLightFormJob.h"

#include "scenegraph/elements/ZelTriMesh.h"

#include <exception>
#include <system_error>

#include <sys/resource.h>

namespace {

constexpr int kMostBuilds = 2;
constexpr int kBuildNice = 10;
std::atomic<int> g_running{0};

} // namespace

std::unique_ptr<ZelLightFormJob> ZelLightFormJob::Start(const ZelTriMesh& mesh, size_t goal) {
    if (g_running.fetch_add(1) >= kMostBuilds) {
        g_running.fetch_sub(1);
        return nullptr;
    }
    std::unique_ptr<ZelLightFormJob> job(new ZelLightFormJob);
    ZelLightFormJob* self = job.get();
    try {
        job->m_thread = std::thread([self, &mesh, goal] {
            // Behind the threads that draw, as the strip build.
            setpriority(PRIO_PROCESS, 0, kBuildNice);
            try {
                self->Run(mesh, goal);
            } catch (const std::exception&) {
                self->m_form.reset(); // out of memory: the mesh is drawn whole
            }
            g_running.fetch_sub(1);
            self->m_done.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        g_running.fetch_sub(1);
        return nullptr;
    }
    return job;
}

ZelLightFormJob::~ZelLightFormJob() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<ZelLightForm> ZelLightFormJob::Take() {
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_form);
}

void ZelLightFormJob::Run(const ZelTriMesh& mesh, size_t goal) {
    const size_t vertices = mesh.vertexArray.size();
    std::vector<float> points(3 * vertices);
    for (size_t i = 0; i < vertices; ++i) {
        const ZelVertex& p = mesh.vertexArray[i];
        points[3 * i] = p.x;
        points[3 * i + 1] = p.y;
        points[3 * i + 2] = p.z;
    }
    std::vector<int32_t> corners;
    std::vector<float> normals;
    corners.reserve(3 * static_cast<size_t>(std::max(mesh.triangleCount, 0)));
    normals.reserve(corners.capacity());
    mesh.ForEachTriangle([&](const ZelTriangle* t) {
        corners.insert(corners.end(), {t->v[0], t->v[1], t->v[2]});
        normals.insert(normals.end(), {t->faceNormal.x, t->faceNormal.y, t->faceNormal.z});
    });
    if (m_stop.load(std::memory_order_relaxed))
        return;
    ZelLightSource source;
    source.vertices = points.data();
    source.vertexCount = vertices;
    source.corners = corners.data();
    source.faceNormals = normals.data();
    source.triangleCount = corners.size() / 3;
    auto form = std::make_unique<ZelLightForm>();
    if (ZelBuildLightForm(source, goal, mesh.thresholdAngle, m_stop, *form))
        m_form = std::move(form);
}
