// The import of one drawing: the file read into a database by its kind, the facet resolution,
// the layers that are on, the property text, then every block drawn through the vectoriser
// into the scene graph below a new top assembly (other blocks first and hidden when all blocks
// are read, then model space), and a second pass of a flat drawing with outlines for the
// unfilled faces. A pass draws every block into a recording before it builds the scene from
// them, and the database is let go as soon as the scene shows that no second pass can follow.
#pragma once

#include "cadkit/db/Database.h"
#include "interfaces/ISceneGraph.h"
#include "translators/drafton/ImportProgress.h"
#include "translators/drafton/SceneVectorTaker.h"

#include <optional>
#include <string>

class DwgSummaryInfo;

enum class DrawingKind { dwg = 0, dxf = 1, sat = 2 };

// The kind by the file name's extension (".DWG", ".DXF", ".SAT", case ignored); none for
// anything else, a dot only in a folder name included.
std::optional<DrawingKind> DrawingKindOf(const std::string& path);

// The text every part instance carries, lines ended by "\r\n". `summary` is null for DXF and
// SAT files.
std::string BuildPropertyText(DrawingKind kind, const std::string& fileTitle, int layerCount,
                              const std::string& projectName, const DwgSummaryInfo* summary);

struct ImportSettings {
    int precision = 1;
    int unitMeasure = 0;
    bool readAllBlock = false;
};

// The flat-drawing rule: Z extents spread by less than 0.8 drawing units.
bool IsFlatDrawing(const ZExtents& extents);

// Millimetres per drawing unit: the unit the drawing declares (a SAT header's, $INSUNITS, or
// $MEASUREMENT when that is unitless), which knows what its numbers mean; the translator's unit
// setting only for a drawing that declares none.
float DrawingUnitFactor(const cadkit::Database& db, int unitMeasure);
// What the import says when the file does not give the unit of its numbers (no unit in a SAT
// header; $INSUNITS missing, 0 "unitless", or a unit with no length here): "TITLE: no units in
// the file; millimetres assumed", the unit being the one the import then takes (from
// $MEASUREMENT, else the translator's setting). Empty when the file gives its unit.
std::string AssumedUnitsText(const cadkit::Database& db, int unitMeasure,
                             const std::string& fileTitle);

// S_OK with *rootNode the top assembly built below the scene-graph root (the second one when a
// flat drawing was drawn again); E_FAIL, with nothing added, when the kind is unknown or the
// file cannot be read, after the reader's message ("Error loading DWG: " and the reader's
// reason, the file's name left out). `progress` is null in quiet mode. The
// extents are updated, never reset.
HRESULT ImportDrawing(const std::string& path, const ImportSettings& settings, ZExtents& extents,
                      ISceneGraph* sceneGraph, ImportProgress* progress, LONG* rootNode);
