// The one notice sink of the process.
#include "viewer/core/Notices.h"

#include "platform/ui/MessageBox.h"

#include <utility>

namespace {

NoticeSink& Sink() {
    static NoticeSink sink;
    return sink;
}

} // namespace

NoticeSink SetNoticeSink(NoticeSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

void PostNotice(const std::string& text, UINT type, const std::string& caption) {
    if (Sink()) {
        Sink()(text);
        return;
    }
    // Only the icon is kept: a notice never asks, so it has no other button than OK.
    kx::MessageBox(text, caption, (type & 0xF0) | kx::MB_OK);
}
