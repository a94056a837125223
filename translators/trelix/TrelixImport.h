// The import of one exchange file: the reader started on it with the options' arguments, its
// progress passed to the progress window, its stream checked and built into the scene graph,
// and every failure said in one message naming the file: a reader that crashed or ran past its
// time, an import cancelled during the read or the scene's build, a file the reader could not
// read, a stream that does not hold together. What the reader left out is said too. A failed
// import adds nothing to the scene: a build cancelled half way is taken back.
#pragma once

#include "interfaces/ISceneGraph.h"
#include "translators/trelix/TrelixOptions.h"

#include <string>

class TrelixProgress {
public:
    virtual ~TrelixProgress() = default;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetPosition(int percent) = 0;
    virtual bool Cancelled() = 0;
};

// Extensions the translator registers for (upper case, with the dot).
extern const char* const kTrelixExtensions[];
extern const int kTrelixExtensionCount;

// Starts the reader on `path` now, for the ImportExchangeFile of the same file and options that
// follows (see TrelixReadAhead.h); `owner` may stop it with trelix::DropReadAhead.
void ReadExchangeFileAhead(const std::string& path, const TrelixOptions& options,
                           const std::string& readerProgram, const void* owner);

// S_OK with *rootNode the new top assembly; E_FAIL with nothing added after the message.
// `progress` is null in quiet mode.
HRESULT ImportExchangeFile(const std::string& path, const TrelixOptions& options,
                           const std::string& readerProgram, ISceneGraph* scene,
                           TrelixProgress* progress, LONG* rootNode);
