// Which drawing each output of the batch conversion was made from. Two drawings of one folder
// can make the same NAME.qmx; a rerun must know which of them the output on disk holds, or it
// would skip the one that never made it as up to date and refuse the one that did.
//
// The record of an output is the file ".kalvex-sources/NAME.qmx" beside it (in the current
// folder), holding the drawing's full path as its bytes; it is written after the output is in
// place and replaced whole. An output without a record (written before records were kept, or
// by a run killed between the two) is credited to no drawing in particular. The .qmx files
// themselves are unchanged.
#pragma once

#include <string>

// The folder of the records, in the current folder.
extern const char* const kBatchSourcesFolder; // ".kalvex-sources"

// The drawing `outputName` was last made from; empty when no record says.
std::string RecordedSource(const std::string& outputName);

// Records that `outputName` was made from `source`. False with the reason in `why`.
bool RecordSource(const std::string& outputName, const std::string& source, std::string* why);

// Whether `recorded` and `source` name the same drawing: the same path, or two paths of one
// file (a run from another folder, or through a link).
bool SameDrawing(const std::string& recorded, const std::string& source);
