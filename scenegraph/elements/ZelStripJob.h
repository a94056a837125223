// The strip build of a large mesh on a thread of its own, run while the mesh is drawn without
// its strips. It only reads the mesh (the triangle list, each triangle's corners, links and
// normals, the vertex array) and writes results of its own, which the mesh takes over on its
// own thread once the build is done; every change of the mesh stops it first.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class ZelTriMesh;

struct ZelStripJob {
    // Starts the build of mesh's strips; throws std::system_error when no thread can start.
    explicit ZelStripJob(const ZelTriMesh& mesh);
    // Stops the build where it is and waits for the thread.
    ~ZelStripJob();
    ZelStripJob(const ZelStripJob&) = delete;
    ZelStripJob& operator=(const ZelStripJob&) = delete;

    // The build has ended (results below may be read once Wait has returned).
    bool Done() const { return done.load(std::memory_order_acquire); }
    void Wait();

    // The strip buffer, when `built`. Not built: the build needs the mesh's own walk (links that
    // are not answered by a link back, or that lead out of the list) or it failed.
    std::vector<float> buffer;
    bool built = false;
    // A strip came out without its start triangle: the buffer holds every triangle alone.
    bool failed = false;

private:
    void Run(const ZelTriMesh& mesh);

    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread thread;
};
