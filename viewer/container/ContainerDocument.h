// The container's document: embedded objects in their order, kept in one compound file with
// one storage per object ("Obj1", "Obj2"...), each holding the object's "Contents" stream (the
// document archive as its server last saved it) and its "Picture" stream (the PNG shown while
// the object is not active).
#pragma once

#include "viewer/container/EmbeddedObject.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class ContainerDocument {
public:
    explicit ContainerDocument(QString server) : m_server(std::move(server)) {}

    const std::vector<std::unique_ptr<EmbeddedObject>>& Objects() const { return m_objects; }
    EmbeddedObject* Add(std::string bytes, QImage picture = {});
    // Ends every server and empties the document.
    void Clear();
    // Ends the last object's server and takes the object out.
    void RemoveLast();

    // Takes every running object's bytes from its server (one that fails keeps its last saved
    // bytes, said in *warning), then writes the file beside the old one and renames it over.
    bool Save(const std::string& path, std::string* error, std::string* warning);
    // Reads `path` whole; the document changes only when the whole file could be read.
    bool Open(const std::string& path, std::string* error);

    // The bytes of a Kalvex document file to embed: a compound file's "Contents" stream or a
    // plain archive file as it is.
    static bool ReadDocumentFile(const std::string& path, std::string* bytes, std::string* error);

    static constexpr size_t kMaxPictureBytes = 64u << 20;

private:
    QString m_server;
    std::vector<std::unique_ptr<EmbeddedObject>> m_objects;
};
