// The drawing database: header values, the layer table, the block records with their entities,
// and the type names that the entities' counts are kept by.
//
// A new database is the default drawing: layer "0" (colour 7, on, thawed) and the block records
// "*MODEL_SPACE" and "*PAPER_SPACE", in that order. Readers add layers in file order and block
// records after these two in the order the file first names them (its BLOCK_RECORD table, else
// its BLOCKS section). The layout blocks get these exact names whatever their case in the file
// ("*Model_Space" and "$MODEL_SPACE" become "*MODEL_SPACE", "*Paper_Space3" becomes
// "*PAPER_SPACE3"), so a caller can compare them case-sensitively. Other names keep their
// spelling; layer and block look-ups ignore ASCII case, as the file format does.
//
// Every text is UTF-8: readers convert the file's 8-bit text from its code page.
#pragma once

#include "cadkit/db/Entity.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cadkit {

struct Layer {
    std::string name;
    int id = 0;              // its index in Database::layers(): file order, "0" first
    bool on = true;          // a negative colour in the file switches the layer off
    bool frozen = false;     // group 70 bit 1
    int color = kColorWhite; // 1 to 255
    // Group 370: a weight in hundredths of a millimetre, or DEFAULT (BYLAYER and BYBLOCK
    // make no sense on a layer and count as DEFAULT).
    int lineWeight = kLineWeightDefault;
};

// A text style (STYLE table record): its name and the font file it names ("arial.ttf",
// "txt.shx"; a TrueType style of a newer file may also give the font's family name).
struct TextStyle {
    std::string name;
    std::string fontFile;
    std::string family;
};

// BLOCK flags (group 70): the block is an external reference, attached or overlaid.
inline constexpr int kBlockXref = 4;
inline constexpr int kBlockXrefOverlay = 8;

struct BlockRecord {
    std::string name;
    Point3 base; // block base point (BLOCK group 10), subtracted by every insert
    std::vector<Entity> entities;
    // An external reference: its entities are another drawing's, at xrefPath (group 1, as the
    // file gives it), which the kit does not load.
    bool xref = false;
    std::string xrefPath;
};

class Database {
public:
    static constexpr int kModelSpace = 0;
    static constexpr int kPaperSpace = 1;
    // Facet resolution bounds and default (the range and value of the common drawing variable).
    static constexpr double kMinFacetRes = 0.01;
    static constexpr double kMaxFacetRes = 10.0;
    static constexpr double kDefaultFacetRes = 0.5;

    Database();

    // Back to the default drawing.
    void reset();

    const std::vector<Layer>& layers() const { return layers_; }
    std::vector<Layer>& layers() { return layers_; }
    const std::vector<BlockRecord>& blockRecords() const { return blocks_; }
    std::vector<BlockRecord>& blockRecords() { return blocks_; }

    const std::vector<TextStyle>& textStyles() const { return textStyles_; }
    // The style of that name (ASCII case ignored) added, or replaced when there is one;
    // returns its index.
    int addTextStyle(TextStyle style);

    // Index of the layer, block or text style of that name (ASCII case ignored), or -1.
    int findLayer(std::string_view name) const;
    int findBlock(std::string_view name) const;
    int findTextStyle(std::string_view name) const;
    // The layer of that name, added (colour 7, on) when missing.
    int layerFor(std::string_view name);
    // The block record of that name, added at the end when missing; layout names are made
    // canonical first.
    int blockFor(std::string_view name);

    // "*MODEL_SPACE", "*PAPER_SPACE" or "*PAPER_SPACEn" for a layout block name in any case
    // (with '*' or the '$' of old files); any other name unchanged.
    static std::string canonicalBlockName(std::string_view name);

    // Entity type names ("LINE", "HATCH", ...), indexed by Entity::typeIndex.
    const std::vector<std::string>& typeNames() const { return typeNames_; }
    std::uint16_t typeIndexFor(std::string_view typeName);

    // Header values. version is $ACADVER ("AC1009" ...), empty when the file has none.
    std::string version;
    std::string projectName; // $PROJECTNAME
    std::string codePage;    // $DWGCODEPAGE as written
    bool fillMode = true;    // $FILLMODE: SOLID and TRACE are filled
    // $LWDEFAULT: the weight DEFAULT stands for, hundredths of a millimetre; -1 when the file
    // gives none (the lines then carry no weight).
    int lineWeightDefault = -1;
    // The drawing's unit as it declares it: $INSUNITS (0 unitless, 1 inch, 2 foot, 4 mm,
    // 5 cm, 6 m, ...), and $MEASUREMENT (0 imperial, 1 metric); -1 when the file has none.
    int insUnits = -1;
    int measurement = -1;
    // Millimetres per unit as a SAT file's header gives it; 0 when it gives none (and for the
    // other kinds of file).
    double satUnitInMm = 0;
    // Millimetres per drawing unit as the drawing declares it: by a SAT header, by $INSUNITS,
    // or when that is 0 or missing by $MEASUREMENT (inches or millimetres); 0 when it declares
    // none (or a unit with no length, such as an unknown $INSUNITS), so the reader's own
    // setting holds.
    double declaredUnitInMm() const;
    // A DWG file's drawing summary record as the file keeps it: its bytes from the text
    // "DWGPROPS COOKIE" on (item codes and bodies follow, little-endian); empty when the file
    // holds none, and for DXF files.
    std::string summaryRecord;
    // The number of objects read (entities, table records, objects), at least 1.
    int approxNumObjects() const { return objectCount_ > 0 ? objectCount_ : 1; }
    void countObject() { ++objectCount_; }

    double facetRes() const { return facetRes_; }
    // Clamped to [kMinFacetRes, kMaxFacetRes]; a value that is not a number is ignored.
    void setFacetRes(double value);

private:
    std::vector<Layer> layers_;
    std::vector<BlockRecord> blocks_;
    std::unordered_map<std::string, int> layerIndex_; // upper-case name -> index
    std::unordered_map<std::string, int> blockIndex_;
    std::vector<TextStyle> textStyles_;
    std::unordered_map<std::string, int> textStyleIndex_;
    std::vector<std::string> typeNames_;
    std::unordered_map<std::string, std::uint16_t> typeIndex_;
    int objectCount_ = 0;
    double facetRes_ = kDefaultFacetRes;
};

} // namespace cadkit
