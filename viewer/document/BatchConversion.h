// The batch conversion of `kalvex /CONVERT`: every matching drawing imported quietly through its
// translator and saved as a plain .qmx archive in the current folder, with a log of what
// happened in "ConvertToQMX.log" there. No window is shown; the translators' messages go to the
// log and to standard error.
#pragma once

#include <map>
#include <string>
#include <vector>

class CMyKalvexDoc;

// The outputs one run wrote or found up to date, each with its drawing (the full path).
using BatchOutputs = std::map<std::string, std::string>;

// Converts the files that match `word`: a file name or a pattern with * and ? in its last
// part, matched ignoring case, directories skipped, in name order; relative words resolve
// against the current folder. A word without a match writes nothing. A drawing whose output
// another drawing of the run wrote or kept is not converted: that is logged as a conflict. Returns
// the number of files that failed (a skipped file is no failure).
int ConvertFiles(const std::string& word, CMyKalvexDoc& doc, BatchOutputs& outputs);
// The same as a run of its own.
int ConvertFiles(const std::string& word, CMyKalvexDoc& doc);

// The words of a batch command line: `arguments` are the program's arguments after its name, as
// the bytes they are; the first begins with "/CONVERT" (what follows it there is a word too), and
// every other argument is one word, whatever characters it holds.
std::vector<std::string> BatchWords(const std::vector<std::string>& arguments);

// The batch run: makes the document, converts each word and resets the scene after it. Returns
// the exit code: 0 when every file converted or was skipped, 1 when any failed or conflicted,
// the log could not be written or the scene graph cannot be had.
int RunBatchConversion(const std::vector<std::string>& arguments);
