// The import driver: reading, layer scan, property text, the block passes and the flat retry.
#include "translators/drafton/ImportDriver.h"

#include "cadkit/db/Database.h"
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dwg/DwgReader.h"
#include "cadkit/dxf/DxfReader.h"
#include "cadkit/sat/SatFile.h"
#include "platform/com/Bstr.h"
#include "platform/text/AsciiCase.h"
#include "platform/files/PathParts.h"
#include "platform/ui/MessageBox.h"
#include "translators/drafton/DwgSummaryInfo.h"
#include "translators/drafton/FixedViewport.h"
#include "translators/drafton/VectorRecording.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char kMessageCaption[] = "Drafton";
const char kRule[] = "====================================";
// Drawing modes of the vectoriser: 4 for model space and blocks, 2 for paper space and the flat
// retry.
constexpr int kModeModel = 4;
constexpr int kModePaper = 2;
// The flat-drawing limit, the float 0.8 compared as a double.
constexpr double kFlatLimit = static_cast<double>(0.8f);

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

void ReaderMessage(const char* text) {
    kx::MessageBox(text, kMessageCaption, kx::MB_OK);
}

// The kind's failure message with the reader's reason after it. The reader names the file
// first ("cannot read PATH: ..."); the viewer's message and the batch log name it already, so
// only the cause follows.
void ReadFailure(const char* failure, const std::string& path, const std::string& reason) {
    std::string cause = reason;
    const std::string lead = "cannot read " + path;
    if (cause.rfind(lead + ": ", 0) == 0)
        cause.erase(0, lead.size() + 2);
    const std::string text = cause.empty() ? std::string(failure) : failure + (": " + cause);
    ReaderMessage(text.c_str());
}

// The drawing's database by kind; false after the kind's message, which gives the reader's
// reason, when it cannot be read.
bool ReadDrawing(DrawingKind kind, const std::string& path, cadkit::Database& db) {
    cadkit::ReadResult read;
    const char* failure = "";
    switch (kind) {
    case DrawingKind::dxf:
        read = cadkit::DxfReader::readFile(path, db);
        failure = "Error loading DXF";
        break;
    case DrawingKind::dwg:
        read = cadkit::DwgReader::readFile(path, db);
        failure = "Error loading DWG";
        break;
    case DrawingKind::sat:
        // Each body of the file becomes an entity of model space.
        read = cadkit::SatFile::readFile(path, db);
        failure = "Error loading Acis File";
        break;
    }
    if (read)
        return true;
    ReadFailure(failure, path, read.error);
    return false;
}

// Whether the drawing an external reference names is there to be had: its path as given when
// absolute, else beside the drawing that refers to it, by the path or by its file name alone
// (a path written on another machine, C:\plans\site.dwg, is found as site.dwg beside it).
bool ExternalDrawingFound(const std::string& drawingPath, std::string path) {
    if (path.empty())
        return false;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const std::string beside = kx::FolderToOpen(drawingPath) + "/";
    std::vector<std::string> candidates;
    if (path.front() == '/')
        candidates.push_back(path);
    else
        candidates.push_back(beside + path);
    candidates.push_back(beside + kx::FileNameOf(path));
    for (const std::string& candidate : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec))
            return true;
    }
    return false;
}

// What the vectoriser left out of the drawing, said once after the passes so that nothing is
// dropped without a word (in a batch conversion the message goes to its log). External
// references are named, and those whose drawings cannot be found are said to be missing.
void ReportOmissions(const cadkit::Vectorizer::Omissions& left, const std::string& drawingPath) {
    if (left.unreadableSolids > 0) {
        const bool one = left.unreadableSolids == 1;
        const std::string text =
            std::to_string(left.unreadableSolids) +
            (one ? " solid could not be read and is" : " solids could not be read and are") +
            " left out (the first: " + left.solidNote + ")";
        ReaderMessage(text.c_str());
    }
    if (left.tooDeepInserts > 0) {
        const bool one = left.tooDeepInserts == 1;
        const std::string text =
            std::to_string(left.tooDeepInserts) +
            (one ? " block insert nested deeper than " : " block inserts nested deeper than ") +
            std::to_string(cadkit::Vectorizer::kMaxInsertDepth) +
            (one ? " levels is left out" : " levels are left out") + " (the first, of block " +
            left.tooDeepBlock + ", lies in " + left.tooDeepPath + ")";
        ReaderMessage(text.c_str());
    }
    if (left.denseHatches > 0) {
        const std::string text =
            std::to_string(left.denseHatches) +
            (left.denseHatches == 1 ? " hatch pattern is" : " hatch patterns are") +
            " too dense to draw (more than " +
            std::to_string(static_cast<int>(cadkit::Vectorizer::kMaxHatchPieces)) +
            " lines) and shown by the boundary (the first: pattern " + left.denseHatchPattern + ")";
        ReaderMessage(text.c_str());
    }
    if (!left.undrawnKinds.empty()) {
        int count = 0;
        std::string kinds;
        for (const auto& [type, n] : left.undrawnKinds) {
            count += n;
            kinds += (kinds.empty() ? "" : ", ") + type + " " + std::to_string(n);
        }
        const std::string text = std::to_string(count) +
                                 (count == 1 ? " entity of a kind that cannot be drawn is"
                                             : " entities of kinds that cannot be drawn are") +
                                 " left out (" + kinds + ")";
        ReaderMessage(text.c_str());
    }
    if (!left.externalReferences.empty()) {
        const std::size_t count = left.externalReferences.size();
        std::string names;
        std::string missing;
        for (const auto& [name, path] : left.externalReferences) {
            const std::string named =
                name + " (" + (path.empty() ? std::string("no path given") : path) + ")";
            names += (names.empty() ? "" : ", ") + named;
            if (!ExternalDrawingFound(drawingPath, path))
                missing += "; external reference " + named + " not found";
        }
        const std::string text =
            std::to_string(count) +
            (count == 1 ? " external reference is left out, the drawing it names not loaded: "
                        : " external references are left out, the drawings they name not "
                          "loaded: ") +
            names + missing;
        ReaderMessage(text.c_str());
    }
    if (left.truncatedDraws > 0) {
        const std::string text =
            "The drawing's block copies draw more than " +
            std::to_string(cadkit::Vectorizer::kMaxExpansionOutput) +
            " entities, points and corners; the drawing is cut there and what its copies draw "
            "beyond is left out (the first cut in a copy of block " +
            left.truncatedBlock + ")";
        ReaderMessage(text.c_str());
    }
}

void SetFacetResolution(int precision, cadkit::Database& db) {
    static const double kFacetRes[3] = {0.01, 0.1, 0.7};
    if (precision >= 0 && precision <= 2)
        db.setFacetRes(kFacetRes[precision]);
}

// The viewport's taker during a pass: what the vectoriser draws goes to the recording of the
// block being drawn.
class RecordingSwitch final : public cadkit::VectorTaker {
public:
    void entityBegins(const cadkit::EntityNotice& notice) override { target->entityBegins(notice); }
    void colorChanges(int colorIndex) override { target->colorChanges(colorIndex); }
    void polyline(const cadkit::PolylineRecord& record) override { target->polyline(record); }
    void face(const cadkit::FaceRecord& record) override { target->face(record); }

    VectorRecording* target = nullptr;
};

// A block of a pass as the vectoriser drew it.
struct RecordedBlock {
    std::string name;
    bool hidden = false;
    // The taker hands the scene every point as a float and triangulates only faces of more
    // than four corners in double precision.
    VectorRecording calls{VectorRecording::Precision::single};
};

// One pass over the block table, in two steps: every block drawn into a recording (the other
// blocks first and hidden when all blocks are read, then model space), then the scene built
// from the recordings: a new top assembly named by the file, an assembly per block and what
// was drawn into it. Only the first step needs the database.
class BlockPasses {
public:
    BlockPasses(ISceneGraph* sceneGraph, SceneVectorTaker& taker, RecordingSwitch& recorder,
                std::int16_t viewportId, bool readAllBlock, const std::string& fileTitle)
        : m_sceneGraph(sceneGraph), m_taker(taker), m_recorder(recorder), m_viewports{viewportId},
          m_readAllBlock(readAllBlock), m_fileTitle(fileTitle) {}

    std::vector<RecordedBlock> Record(const cadkit::Database& db, cadkit::Vectorizer& vectorizer,
                                      bool flatRetry) {
        std::vector<RecordedBlock> recorded;
        const auto& blocks = db.blockRecords();
        if (m_readAllBlock)
            for (size_t i = 0; i < blocks.size(); ++i)
                if (!Contains(blocks[i].name, "MODEL_SPACE"))
                    recorded.push_back(Draw(db, vectorizer, static_cast<int>(i), true, flatRetry));
        for (size_t i = 0; i < blocks.size(); ++i)
            if (Contains(blocks[i].name, "MODEL_SPACE"))
                recorded.push_back(Draw(db, vectorizer, static_cast<int>(i), false, flatRetry));
        m_recorder.target = nullptr;
        return recorded;
    }

    // The top assembly. Each recording is freed as it is built; `afterChunk` runs after every
    // chunk of them.
    LONG Build(std::vector<RecordedBlock>& recorded, const std::function<void()>& afterChunk) {
        LONG errCode = 0, top = -1, root = -1;
        m_sceneGraph->CreateAssembly(&top);
        m_sceneGraph->GetIdRoot(&root);
        m_sceneGraph->SetParent(top, root, &errCode);
        SetName(top, m_fileTitle);
        for (RecordedBlock& block : recorded)
            BuildBlock(block, top, afterChunk);
        recorded.clear();
        return top;
    }

private:
    void SetName(LONG node, const std::string& name) {
        LONG errCode = 0;
        kx::BstrHolder text(kx::BstrFromUtf8(name));
        m_sceneGraph->SetNodeName(node, text.get(), &errCode);
    }

    RecordedBlock Draw(const cadkit::Database& db, cadkit::Vectorizer& vectorizer, int block,
                       bool hidden, bool flatRetry) {
        RecordedBlock recorded;
        recorded.name = db.blockRecords()[static_cast<size_t>(block)].name;
        recorded.hidden = hidden;
        m_recorder.target = &recorded.calls;
        if (!flatRetry && Contains(recorded.name, "PAPER_SPACE")) {
            vectorizer.setDrawingMode(kModePaper);
            vectorizer.draw(block, m_viewports);
            vectorizer.setDrawingMode(kModeModel);
        } else {
            vectorizer.draw(block, m_viewports);
        }
        m_recorder.target = nullptr;
        return recorded;
    }

    void BuildBlock(RecordedBlock& block, LONG top, const std::function<void()>& afterChunk) {
        LONG errCode = 0, assembly = -1;
        m_sceneGraph->CreateAssembly(&assembly);
        m_taker.SetBlockAssembly(assembly);
        m_sceneGraph->SetParent(assembly, top, &errCode);
        SetName(assembly, block.name);
        if (block.hidden)
            m_sceneGraph->EnableDrawing(assembly, 0, &errCode);
        block.calls.ReplayInto(m_taker, afterChunk);
        m_taker.EndCurrentElement();
        m_taker.ResetLayerParts();
    }

    ISceneGraph* m_sceneGraph;
    SceneVectorTaker& m_taker;
    RecordingSwitch& m_recorder;
    std::vector<std::int16_t> m_viewports;
    bool m_readAllBlock;
    const std::string& m_fileTitle;
};

// The extents only grow: once they hold a point and spread by the flat limit, the drawing
// cannot turn out flat any more.
bool KnownNotFlat(const ZExtents& extents) {
    return extents.maxZ >= extents.minZ && !IsFlatDrawing(extents);
}

} // namespace

std::optional<DrawingKind> DrawingKindOf(const std::string& path) {
    const std::string ending = kx::AsciiUpper(kx::ExtensionOf(path));
    if (ending == ".DWG")
        return DrawingKind::dwg;
    if (ending == ".DXF")
        return DrawingKind::dxf;
    if (ending == ".SAT")
        return DrawingKind::sat;
    return std::nullopt;
}

std::string BuildPropertyText(DrawingKind kind, const std::string& fileTitle, int layerCount,
                              const std::string& projectName, const DwgSummaryInfo* summary) {
    static const char* const kTypes[] = {"File Type = DWG", "File Type = DXF", "File Type = ACIS"};
    std::string text = kTypes[static_cast<int>(kind)];
    text += "\r\n\r\nFile Name = " + fileTitle + "\r\n\r\n" + kRule + "\r\n\r\n";
    text += "Number of Layers: " + std::to_string(layerCount) + "\r\n\r\n";
    text += "Project Name: " + projectName + "\r\n\r\n" + kRule + "\r\n";
    if (summary == nullptr)
        return text;
    auto line = [&text](const char* label, const std::string& value) {
        if (value.size() > 1)
            text += label + value + "\r\n";
    };
    auto textOf = [](const std::optional<std::string>& value) { return value.value_or(""); };
    line("Title: ", textOf(summary->title));
    line("Subject: ", textOf(summary->subject));
    line("Author: ", textOf(summary->author));
    line("Comments: ", textOf(summary->comments));
    line("Keywords: ", textOf(summary->keywords));
    line("Last saved by: ", textOf(summary->lastSavedBy));
    line("Revision Num.: ", textOf(summary->revisionNumber));
    line("Creation date: ", FormatJulianDate(summary->creationDate));
    line("Last Updated: ", FormatJulianDate(summary->lastUpdateDate));
    std::string custom;
    for (const auto& value : summary->custom)
        if (value)
            custom += *value + "\r\n";
    if (custom.size() > 1)
        text += custom;
    return text;
}

bool IsFlatDrawing(const ZExtents& extents) {
    return std::fabs(static_cast<double>(extents.maxZ - extents.minZ)) < kFlatLimit;
}

float DrawingUnitFactor(const cadkit::Database& db, int unitMeasure) {
    const double declared = db.declaredUnitInMm();
    return declared > 0.0 ? static_cast<float>(declared)
                          : SceneVectorTaker::UnitFactor(unitMeasure);
}

std::string AssumedUnitsText(const cadkit::Database& db, int unitMeasure,
                             const std::string& fileTitle) {
    // The names of the translator's unit setting, in its order; anything else counts as
    // millimetres (SceneVectorTaker::UnitFactor).
    static const char* const kSettingUnits[] = {"millimetres", "inches", "centimetres", "metres",
                                                "feet"};
    const std::string setting =
        kSettingUnits[unitMeasure >= 0 && unitMeasure < 5 ? unitMeasure : 0];
    const std::string lead = fileTitle + ": ";
    if (db.satUnitInMm > 0.0)
        return {};
    if (db.insUnits > 0)
        return db.declaredUnitInMm() > 0.0
                   ? std::string()
                   : lead + "the file's unit (code " + std::to_string(db.insUnits) +
                         ") has no length to take; " + setting + " assumed";
    // $MEASUREMENT says which system the drawing was made in, not what its numbers measure.
    if (db.measurement == 0)
        return lead + "no units in the file; inches assumed from its imperial measurement";
    if (db.measurement == 1)
        return lead + "no units in the file; millimetres assumed from its metric measurement";
    return lead + "no units in the file; " + setting + " assumed";
}

HRESULT ImportDrawing(const std::string& path, const ImportSettings& settings, ZExtents& extents,
                      ISceneGraph* sceneGraph, ImportProgress* progress, LONG* rootNode) {
    const std::optional<DrawingKind> kind = DrawingKindOf(path);
    if (!kind || sceneGraph == nullptr)
        return E_FAIL;
    static const char* const kCaptions[] = {"DWG Import", "DXF Import", "SAT Import"};
    static const char* const kStatus[] = {"Reading DWG File...", "Reading DXF File...",
                                          "Reading Acis File..."};
    if (progress != nullptr) {
        progress->SetCaption(kCaptions[static_cast<int>(*kind)]);
        progress->SetStatus(kStatus[static_cast<int>(*kind)]);
    }
    DwgSummaryInfo summary;
    if (*kind == DrawingKind::dwg)
        summary.ReadFromFile(path);
    auto db = std::make_unique<cadkit::Database>();
    if (!ReadDrawing(*kind, path, *db))
        return E_FAIL;
    SetFacetResolution(settings.precision, *db);
    const std::string title = kx::FileNameOf(path);
    // Said once the drawing is in: the database may be let go before then.
    const std::string assumedUnits = AssumedUnitsText(*db, settings.unitMeasure, title);

    SceneVectorTaker taker(sceneGraph, DrawingUnitFactor(*db, settings.unitMeasure), &extents,
                           progress);
    int layerCount = 0;
    for (const cadkit::Layer& layer : db->layers()) {
        if (!layer.on)
            continue;
        ++layerCount;
        taker.AddLayer(layer.name, layer.id);
    }
    taker.SetPropertyText(BuildPropertyText(*kind, title, layerCount, db->projectName,
                                            *kind == DrawingKind::dwg ? &summary : nullptr));
    taker.SetProgressTotal(db->approxNumObjects());

    FixedViewport viewport;
    RecordingSwitch recorder;
    auto vectorizer = std::make_unique<cadkit::Vectorizer>(*db);
    vectorizer->setDrawingMode(kModeModel);
    vectorizer->setOption(1);
    const std::int16_t viewportId =
        vectorizer->addViewport(viewport, recorder, FixedViewport::kViewportId);
    BlockPasses passes(sceneGraph, taker, recorder, viewportId, settings.readAllBlock, title);
    std::vector<RecordedBlock> recorded = passes.Record(*db, *vectorizer, false);
    cadkit::Vectorizer::Omissions omissions = vectorizer->omissions();
    // Only a flat drawing is drawn again: as soon as the scene being built shows that it is not
    // one, the drawing is let go, so it and the whole scene are never held together.
    auto releaseWhenNotFlat = [&] {
        if (db && KnownNotFlat(extents)) {
            vectorizer.reset();
            db.reset();
        }
    };
    *rootNode = passes.Build(recorded, releaseWhenNotFlat);
    if (db && IsFlatDrawing(extents)) {
        LONG errCode = 0;
        sceneGraph->Remove(*rootNode, &errCode);
        if (progress != nullptr)
            progress->SetPosition(0);
        taker.ResetProgress();
        taker.SetFlatRetry();
        vectorizer->setDrawingMode(kModePaper);
        vectorizer->clearOmissions(); // the second pass draws the same again
        recorded = passes.Record(*db, *vectorizer, true);
        omissions = vectorizer->omissions();
        vectorizer.reset();
        db.reset();
        *rootNode = passes.Build(recorded, {});
    }
    if (!assumedUnits.empty())
        ReaderMessage(assumedUnits.c_str());
    ReportOmissions(omissions, path);
    return S_OK;
}
