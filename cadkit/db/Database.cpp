// The default drawing, name look-ups and the canonical layout block names.
#include "cadkit/db/Database.h"

#include "platform/text/AsciiCase.h"

#include <cmath>
#include <iterator>

namespace cadkit {

namespace {

// True when name, ignoring ASCII case, is '*' or '$' followed by stem and then only digits.
bool isLayoutName(std::string_view upper, std::string_view stem, std::string_view& digits) {
    if (upper.size() < stem.size() + 1 || (upper[0] != '*' && upper[0] != '$') ||
        upper.substr(1, stem.size()) != stem) {
        return false;
    }
    digits = upper.substr(1 + stem.size());
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

Database::Database() {
    reset();
}

void Database::reset() {
    layers_.clear();
    blocks_.clear();
    layerIndex_.clear();
    blockIndex_.clear();
    textStyles_.clear();
    textStyleIndex_.clear();
    typeNames_.clear();
    typeIndex_.clear();
    version.clear();
    projectName.clear();
    codePage.clear();
    fillMode = true;
    lineWeightDefault = -1;
    insUnits = -1;
    measurement = -1;
    summaryRecord.clear();
    objectCount_ = 0;
    facetRes_ = kDefaultFacetRes;
    layerFor("0");
    blockFor("*MODEL_SPACE");
    blockFor("*PAPER_SPACE");
}

int Database::findLayer(std::string_view name) const {
    auto it = layerIndex_.find(kx::AsciiUpper(name));
    return it == layerIndex_.end() ? -1 : it->second;
}

int Database::findBlock(std::string_view name) const {
    auto it = blockIndex_.find(kx::AsciiUpper(canonicalBlockName(name)));
    return it == blockIndex_.end() ? -1 : it->second;
}

int Database::findTextStyle(std::string_view name) const {
    auto it = textStyleIndex_.find(kx::AsciiUpper(name));
    return it == textStyleIndex_.end() ? -1 : it->second;
}

int Database::addTextStyle(TextStyle style) {
    auto [it, added] = textStyleIndex_.try_emplace(kx::AsciiUpper(style.name),
                                                   static_cast<int>(textStyles_.size()));
    if (added) {
        textStyles_.push_back(std::move(style));
    } else {
        textStyles_[it->second] = std::move(style);
    }
    return it->second;
}

int Database::layerFor(std::string_view name) {
    auto [it, added] =
        layerIndex_.try_emplace(kx::AsciiUpper(name), static_cast<int>(layers_.size()));
    if (added) {
        Layer layer;
        layer.name = std::string(name);
        layer.id = it->second;
        layers_.push_back(std::move(layer));
    }
    return it->second;
}

int Database::blockFor(std::string_view name) {
    std::string canonical = canonicalBlockName(name);
    auto [it, added] =
        blockIndex_.try_emplace(kx::AsciiUpper(canonical), static_cast<int>(blocks_.size()));
    if (added) {
        BlockRecord record;
        record.name = std::move(canonical);
        blocks_.push_back(std::move(record));
    }
    return it->second;
}

std::string Database::canonicalBlockName(std::string_view name) {
    std::string upper = kx::AsciiUpper(name);
    std::string_view digits;
    if (isLayoutName(upper, "MODEL_SPACE", digits) && digits.empty()) {
        return "*MODEL_SPACE";
    }
    if (isLayoutName(upper, "PAPER_SPACE", digits)) {
        return "*PAPER_SPACE" + std::string(digits);
    }
    return std::string(name);
}

std::uint16_t Database::typeIndexFor(std::string_view typeName) {
    auto it = typeIndex_.find(std::string(typeName));
    if (it != typeIndex_.end()) {
        return it->second;
    }
    // The table is bounded by the 16-bit index: a file with more distinct type names than that
    // shares the last slot, which only blurs its counts.
    if (typeNames_.size() >= 0xFFFF) {
        return 0xFFFE;
    }
    auto index = static_cast<std::uint16_t>(typeNames_.size());
    typeNames_.emplace_back(typeName);
    typeIndex_.emplace(std::string(typeName), index);
    return index;
}

double Database::declaredUnitInMm() const {
    // Millimetres per unit of $INSUNITS 0 to 20; 0 for unitless and for the astronomical
    // ones, where a scene in millimetres would only lose its precision.
    static constexpr double kInsUnitsInMm[] = {
        0.0,       // unitless
        25.4,      // inches
        304.8,     // feet
        1609344.0, // miles
        1.0,       // millimetres
        10.0,      // centimetres
        1000.0,    // metres
        1.0e6,     // kilometres
        25.4e-6,   // microinches
        0.0254,    // mils
        914.4,     // yards
        1.0e-7,    // angstroms
        1.0e-6,    // nanometres
        1.0e-3,    // microns
        100.0,     // decimetres
        1.0e4,     // decametres
        1.0e5,     // hectometres
        0.0,       // gigametres
        0.0,       // astronomical units
        0.0,       // light years
        0.0,       // parsecs
    };
    if (satUnitInMm > 0.0 && std::isfinite(satUnitInMm)) {
        return satUnitInMm;
    }
    if (insUnits > 0 && insUnits < static_cast<int>(std::size(kInsUnitsInMm))) {
        return kInsUnitsInMm[insUnits];
    }
    if (insUnits > 0) {
        return 0.0;
    }
    if (measurement == 0) {
        return 25.4;
    }
    if (measurement == 1) {
        return 1.0;
    }
    return 0.0;
}

void Database::setFacetRes(double value) {
    if (std::isnan(value)) {
        return;
    }
    facetRes_ = std::fmin(std::fmax(value, kMinFacetRes), kMaxFacetRes);
}

int lineWeightFromFile(long long value) {
    if (value == kLineWeightByBlock || value == kLineWeightDefault)
        return static_cast<int>(value);
    if (value >= 0 && value <= kMaxLineWeight)
        return static_cast<int>(value);
    return kLineWeightByLayer;
}

int lineWeightFromDwgIndex(int index) {
    static constexpr int kStandard[] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                        53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    if (index >= 0 && index < static_cast<int>(std::size(kStandard)))
        return kStandard[index];
    if (index == 30)
        return kLineWeightByBlock;
    if (index == 31)
        return kLineWeightDefault;
    return kLineWeightByLayer;
}

} // namespace cadkit
