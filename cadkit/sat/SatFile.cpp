// Reading a SAT file into BODY entities.
#include "cadkit/sat/SatFile.h"

#include <fstream>
#include <iterator>

namespace cadkit {

ReadResult SatFile::acisIn(const std::string& path, Database& db, std::vector<Entity>& entities,
                           SatHeader* header) {
    ReadResult result;
    // Opened at its end so that tellg gives the size, and the size is checked before the buffer is
    // allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        result.error = "cannot open " + path;
        return result;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::size_t>(size) > kMaxFileSize) {
        result.error = "the file is too large to be a SAT file read here";
        return result;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(text.data(), size)) {
        result.error = "cannot read " + path;
        return result;
    }
    SatModel model;
    result = SatReader::read(text, model);
    // On failure the function returns before any entity is made, so entities is left as it was.
    if (!result) {
        return result;
    }
    if (header) {
        *header = model.header;
    }
    // With no bodies but loose edges or faces, the loop starts at -1 and makes one entity that
    // stands for them all. Otherwise it makes one entity per body; three bodies give three
    // entities, each carrying the whole text.
    int count = static_cast<int>(model.bodies.size());
    const bool loose = count == 0 && (!model.edges.empty() || !model.faces.empty());
    for (int body = loose ? -1 : 0; body < count; ++body) {
        Entity e;
        e.kind = EntityKind::AcisSolid;
        e.typeIndex = db.typeIndexFor("BODY");
        e.layer = db.layerFor("0");
        EntityExtra& extra = e.ensureExtra();
        extra.satText = text;
        extra.satBody = body;
        db.countObject();
        entities.push_back(std::move(e));
    }
    return result;
}

ReadResult SatFile::readFile(const std::string& path, Database& db, SatHeader* header) {
    std::vector<Entity> entities;
    SatHeader read;
    ReadResult result = acisIn(path, db, entities, &read);
    if (header) {
        *header = read;
    }
    // The drawing's unit is the one its header gives.
    db.satUnitInMm = read.unitsInMm > 0.0 ? read.unitsInMm : 0.0;
    auto& modelSpace = db.blockRecords()[Database::kModelSpace].entities;
    for (Entity& e : entities) {
        modelSpace.push_back(std::move(e));
    }
    return result;
}

} // namespace cadkit
