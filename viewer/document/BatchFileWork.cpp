// One drawing converted where the caller runs: a worker process or the batch run itself.
#include "viewer/document/BatchFileWork.h"

#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/QmxFile.h"
#include "viewer/core/RegularFile.h"
#include "platform/ui/MessageBox.h"

#include <utility>

BatchFileResult ConvertDrawing(CMyKalvexDoc& doc, const std::string& source,
                               const std::string& outputName, BatchSceneAfter after) {
    BatchFileResult outcome;
    kx::MessageBoxHook previous =
        kx::SetMessageBoxHook([&outcome](const std::string& text, const std::string&, UINT) {
            outcome.messages.push_back(text);
            return kx::IDOK;
        });
    // Opened without blocking: a FIFO put in the drawing's place fails here instead of holding
    // the process.
    outcome.result = ProbeRegularFile(source) == RegularFileStatus::kOk
                         ? doc.ImportFileQuiet(source)
                         : kImportFailed;
    kx::SetMessageBoxHook(std::move(previous));
    if (outcome.result == kImportDone && !SaveQmxPlainFile(doc, outputName, &outcome.error))
        outcome.result = kBatchCannotWrite;
    // What a failed import built must not reach the next file's output.
    if (after == BatchSceneAfter::reset)
        doc.ResetSceneGraph();
    return outcome;
}

std::string OutcomeEntry(const BatchFileResult& outcome, const std::string& outputName) {
    std::string entry;
    switch (outcome.result) {
    case kImportDone:
        entry = "Succesfully Converted to  " + outputName + ".\n";
        break;
    case kBatchCannotWrite:
        entry = "Cannot write " + outputName + ".\n";
        break;
    case kImportUnknownExtension:
        entry = "File Extension not known.\n";
        break;
    case kImportNoTranslator:
        entry = "Cannot find translator.\n";
        break;
    default:
        entry = "Error in reading the file.\n";
        break;
    }
    for (const std::string& message : outcome.messages)
        entry += message + "\n";
    return entry;
}
