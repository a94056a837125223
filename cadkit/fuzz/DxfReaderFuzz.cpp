// Fuzz target: any bytes through the DXF tokenizer and reader; a drawing that reads is then
// vectorised (model and paper space) into a taker that only counts, so the drawing code sees
// the same damaged data. The insert budget is kept small so one input stays quick.
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dxf/DxfReader.h"

#include <cstddef>
#include <cstdint>

namespace {

struct CountingTaker : cadkit::VectorTaker {
    void entityBegins(const cadkit::EntityNotice&) override { ++n; }
    void colorChanges(int) override { ++n; }
    void polyline(const cadkit::PolylineRecord& r) override { n += r.count; }
    void face(const cadkit::FaceRecord& r) override { n += r.count; }
    std::size_t n = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cadkit::Database db;
    if (!cadkit::DxfReader::readBuffer({reinterpret_cast<const char*>(data), size}, db)) {
        return 0;
    }
    CountingTaker taker;
    cadkit::Viewport viewport;
    cadkit::Vectorizer vectorizer(db);
    vectorizer.setMaxBlockExpansions(2000);
    std::int16_t id = vectorizer.addViewport(viewport, taker, 5);
    vectorizer.draw(cadkit::Database::kModelSpace, {id});
    vectorizer.draw(cadkit::Database::kPaperSpace, {id});
    return 0;
}
