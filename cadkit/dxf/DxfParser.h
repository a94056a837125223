// The DXF reader's working state: the tag stream with one tag of look-ahead, the text decoder,
// the database being filled. Sections, tables and blocks are read in DxfReader.cpp, entities
// in DxfEntityReader.cpp (the annotation kinds in DxfAnnotationReader.cpp), the ACDSDATA
// section in DxfAcdsReader.cpp.
#pragma once

#include "cadkit/db/Database.h"
#include "cadkit/dxf/DxfTokenizer.h"
#include "cadkit/io/CodePageDecoder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cadkit {

class DxfParser {
public:
    DxfParser(std::string_view data, Database& db);
    void run();

private:
    // Tag stream with one tag of look-ahead; comments (999) are dropped here.
    bool next();
    void pushBack() { pushedBack_ = true; }
    // The next group of the current record; false, with the tag put back, at the next record.
    bool nextInRecord();
    bool atRecordStart() const { return tag_.code == 0; }
    std::string_view name() const; // trimmed text of the current tag
    [[noreturn]] void endsInside(std::string_view section) const;

    void readHeader();
    void readTables();
    void readLayer();
    void readTextStyle();
    void readBlocks();
    void skipSection(std::string_view section);
    // The ACDSDATA section's binary model data of solids, by their entity's handle
    // (DxfAcdsReader.cpp); once the file is read, given to the solids that name it.
    void readAcdsData();
    void readAcdsRecord();
    void attachAcisData();
    // A handle's hex digits as a number; 0 (no handle) when they are not one.
    static std::uint64_t parseHandle(std::string_view hex);

    // Reads one entity whose (0, type) tag is current, with the VERTEX or ATTRIB records that
    // follow it, into block; paper space entities of the ENTITIES section go to paper space.
    void readEntity(int block, bool entitiesSection);
    void readEntityGroups(Entity& e, std::string_view type);
    // A group of a HELIX's own subclass (its axis, start point, radius, turns, handedness).
    void readHelixGroup(Entity& e, int code);
    // The current group when every entity has it (layer, colour, visibility, space,
    // extrusion): read into e, true; else false.
    bool readCommonGroup(Entity& e);
    // A TEXT, MTEXT or ATTRIB group into the entity's text fields; false when it is none of
    // them.
    bool readTextGroup(Entity& e, int code, bool attrib);
    // The annotation and frame kinds (DxfAnnotationReader.cpp): a group of LEADER, IMAGE,
    // WIPEOUT, TOLERANCE or ACAD_TABLE read into e, true; the whole of an MLINE, MESH or
    // MULTILEADER.
    bool readAnnotationGroup(Entity& e, int code);
    void readMLineGroups(Entity& e);
    void readMeshGroups(Entity& e);
    void readMLeaderGroups(Entity& e);
    // A HATCH's groups (DxfHatchReader.cpp).
    void readHatchGroups(Entity& e);
    // An ATTRIB record into the INSERT that owns it.
    void readAttrib(Entity& insert);
    void readVertex(Entity& owner);
    void skipRecord();
    int layerIndex(std::string_view rawName);
    void resolveInserts();

    DxfTokenizer tokens_;
    Database& db_;
    CodePageDecoder decoder_;
    DxfTag tag_;
    bool pushedBack_ = false;
    Entity scratch_; // entities outside any block are read into this and dropped
    std::string lastLayerRaw_;
    int lastLayer_ = -1;
    std::unordered_map<std::uint64_t, std::string> acisData_;         // by the solid's handle
    std::unordered_map<std::uint64_t, std::string> blockRecordNames_; // by the record's handle
};

} // namespace cadkit
