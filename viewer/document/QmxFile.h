// The .qmx container. Saved from the user interface, the document's archive is the "Contents"
// stream of an OLE compound file; the batch conversion writes the same archive as a plain file.
// Opening accepts both: a compound file is recognised by its signature, anything else is read
// as the archive itself.
#pragma once

#include <string>

class CMyKalvexDoc;

// Writes the document into `path` as a compound file or a plain archive. The archive is made
// in memory first, so a document that cannot be written leaves the file on disk as it was.
// False with the reason in *error.
bool SaveQmxCompoundFile(CMyKalvexDoc& doc, const std::string& path, std::string* error);
bool SaveQmxPlainFile(CMyKalvexDoc& doc, const std::string& path, std::string* error);

// Reads `path` into the document (replacing or merging as doc.m_bMerge says). False with the
// reason in *error when the file cannot be opened or its content is damaged; the document is
// then as CMyKalvexDoc::Serialize leaves it after a failed read.
bool OpenQmxFile(CMyKalvexDoc& doc, const std::string& path, std::string* error);
