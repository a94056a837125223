// For the reader fuzz targets: a drawing that reads is vectorised (model and paper space) into
// a taker that only counts, so the drawing code sees the same damaged data. The insert budget
// is kept small so one input stays quick.
#pragma once

#include "cadkit/draw/Vectorizer.h"

#include <cstddef>
#include <cstdint>

namespace cadkit::fuzz {

struct CountingTaker : VectorTaker {
    void entityBegins(const EntityNotice&) override { ++n; }
    void colorChanges(int) override { ++n; }
    void polyline(const PolylineRecord& r) override { n += r.count; }
    void face(const FaceRecord& r) override { n += r.count; }
    std::size_t n = 0;
};

inline void drawLayouts(const Database& db) {
    CountingTaker taker;
    Viewport viewport;
    Vectorizer vectorizer(db);
    vectorizer.setMaxExpansionOutput(20000);
    std::int16_t id = vectorizer.addViewport(viewport, taker, 5);
    vectorizer.draw(Database::kModelSpace, {id});
    vectorizer.draw(Database::kPaperSpace, {id});
}

} // namespace cadkit::fuzz
