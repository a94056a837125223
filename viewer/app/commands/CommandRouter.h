// Routing a command to its target: the active view, the document, the frame, the application,
// looked up at the moment of the call. A command runs in the first target that handles it.
// Its state comes from the first target with an update handler; with none, a command that
// some target handles is enabled and one that nothing handles is disabled.
#pragma once

#include "viewer/core/CommandTarget.h"

#include <functional>
#include <vector>

class CommandRouter {
public:
    // Returns the target of one link of the chain now, or null when there is none.
    using TargetLookup = std::function<CommandTarget*()>;

    // Appends a link; routing asks the links in the order they were added.
    void AddLink(TargetLookup lookup) { m_links.push_back(std::move(lookup)); }

    // Runs the command; false when no target handles it.
    bool Route(int id) const;
    // Fills `ui` with the command's state.
    void Update(CmdUI& ui) const;
    // The state of one command, as Update leaves it.
    CmdUI StateOf(int id) const;

private:
    std::vector<CommandTarget*> Targets() const;
    std::vector<TargetLookup> m_links;
};
