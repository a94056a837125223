// The ISceneGraph methods that read node settings, names, dates, boxes and counts, and walk
// the user names of a subtree.
#include "scenegraph/server/SceneGraphLookups.h"

#include "platform/com/Bstr.h"

#include <cstdlib>
#include <ctime>

// --- node readings ---------------------------------------------------------------------------

namespace {
// Checks the single output pointer and only then runs the lookup, returning the lookup's HRESULT.
// It is used for flags, counts, floats and shade codes alike.
template <class T, class G> HRESULT ReadFlag(T* status, G get) {
    if (status == nullptr) {
        return E_POINTER;
    }
    return get();
}

// Converts through code page 1252. A null BSTR from the conversion is reported as E_OUTOFMEMORY,
// and *out is still written with that null.
HRESULT GiveText(BSTR* out, const std::string& text) {
    *out = kx::BstrFromCp1252(text);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}
} // namespace

HRESULT SceneGraph::IsSelected(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        // The lambda runs through OnNode for nodeID, which also receives errCode; status is
        // written only if the lambda runs.
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->IsSelected(); });
    });
}

HRESULT SceneGraph::IsDrawingEnable(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        // Reads the same field that EnableDrawing in the settings methods writes directly.
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->drawingEnabled; });
    });
}

HRESULT SceneGraph::GetNodeCrossSectionStatus(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->sectionFlag; });
    });
}

HRESULT SceneGraph::GetNodeWireFrameVisibility(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->wireFrameFlag; });
    });
}

HRESULT SceneGraph::GetNodeSurfaceVisibility(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->surfaceFlag; });
    });
}

HRESULT SceneGraph::GetVertexVisibility(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->vertexFlag; });
    });
}

HRESULT SceneGraph::GetNumberOfPartInstance(LONG nodeID, LONG* num, LONG* errCode) {
    return ReadFlag(num, [&] {
        // The count comes from the node's own CountPartInstances, the same count GetFirstUsername
        // uses to size its name list.
        return OnNode(nodeID, errCode,
                      [&](ZelAssemblyEntity* n) { *num = n->CountPartInstances(); });
    });
}

HRESULT SceneGraph::GetNodeName(LONG nodeID, BSTR* name, LONG* errCode) {
    if (name == nullptr) {
        return E_POINTER;
    }
    // given carries the BSTR conversion's result out of the lambda. It stays S_OK if the lambda
    // never runs, so hr decides the outcome first.
    HRESULT given = S_OK;
    const HRESULT hr =
        OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { given = GiveText(name, n->name); });
    // A failed node lookup wins over the text result; otherwise a failed conversion surfaces as
    // E_OUTOFMEMORY.
    return FAILED(hr) ? hr : given;
}

HRESULT SceneGraph::GetNodeUserName(LONG nodeID, BSTR* name, LONG* errCode) {
    if (name == nullptr) {
        return E_POINTER;
    }
    HRESULT given = S_OK;
    const HRESULT hr =
        OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { given = GiveText(name, n->userName); });
    return FAILED(hr) ? hr : given;
}

HRESULT SceneGraph::GetPropertyString(LONG nodeID, BSTR* text, LONG* errCode) {
    if (text == nullptr) {
        return E_POINTER;
    }
    HRESULT given = S_OK;
    const HRESULT hr = OnNode(
        nodeID, errCode, [&](ZelAssemblyEntity* n) { given = GiveText(text, n->propertyString); });
    return FAILED(hr) ? hr : given;
}

HRESULT SceneGraph::GetLastModifiedDate(LONG nodeID, LONG* sec, LONG* min, LONG* hour, LONG* day,
                                        LONG* month, LONG* year, LONG* errCode) {
    // Only the six date outputs are checked here; errCode is left to OnNode.
    if (!sec || !min || !hour || !day || !month || !year) {
        return E_POINTER;
    }
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) {
        // lastModified is taken as a time_t count of seconds and broken down in local time, not
        // UTC.
        const std::time_t t = static_cast<std::time_t>(n->lastModified);
        // Zero-initialised so every field has a value even before localtime_r fills it.
        std::tm local{};
        // tm_mon runs 0 to 11 and tm_year counts from 1900, so the writes below add 1 and 1900. A
        // tm_mon of 0 gives month 1.
        localtime_r(&t, &local);
        *sec = local.tm_sec;
        *min = local.tm_min;
        *hour = local.tm_hour;
        *day = local.tm_mday;
        *month = local.tm_mon + 1;
        *year = local.tm_year + 1900;
    });
}

HRESULT SceneGraph::GetBoundBox(LONG nodeID, FLOAT* minPoint, FLOAT* maxPoint, LONG* errCode) {
    if (minPoint == nullptr || maxPoint == nullptr) {
        return E_POINTER;
    }
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) {
        // The box is asked for with an identity starting transform, the same starting point the
        // picks give the root.
        const ZelBoundBox b = n->GetBoundBox(ZelTransform());
        minPoint[0] = b.xmin;
        minPoint[1] = b.ymin;
        minPoint[2] = b.zmin;
        maxPoint[0] = b.xmax;
        maxPoint[1] = b.ymax;
        maxPoint[2] = b.zmax;
    });
}

HRESULT SceneGraph::GetNodeIDFromName(LONG nodeIDIN, BSTR nodeName, LONG* nodeID, LONG* errCode) {
    if (nodeID == nullptr) {
        return E_POINTER;
    }
    // The name is converted before the lookup. The search runs from nodeIDIN, and whatever
    // FindIdByName returns, including its value for no match, goes out unchanged.
    const std::string name = kx::BstrToCp1252(nodeName);
    return OnNode(nodeIDIN, errCode,
                  [&](ZelAssemblyEntity* n) { *nodeID = n->FindIdByName(name); });
}

// --- part-instance readings ------------------------------------------------------------------

HRESULT SceneGraph::GetExternalColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                                     LONG* errCode) {
    // These colour reads go through OnPartInstance rather than OnNode. The three channel pointers
    // are checked before the lookup, while errCode is left to the helper.
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetExternalColor(red, green, blu); });
}

HRESULT SceneGraph::GetInternalColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                                     LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetInternalColor(red, green, blu); });
}

HRESULT SceneGraph::GetBackgroundColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                                       LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetBackgroundColor(red, green, blu); });
}

HRESULT SceneGraph::GetBorderColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                                   LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetBorderColor(red, green, blu); });
}

HRESULT SceneGraph::GetEdgeColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu, LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetEdgeColor(red, green, blu); });
}

HRESULT SceneGraph::GetPointTolerance(LONG nodeID, FLOAT* pt, LONG* errCode) {
    // ReadFlag guards the float output the same way it guards the LONG flags above.
    return ReadFlag(pt, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *pt = n->GetPointTolerance(); });
    });
}

HRESULT SceneGraph::GetThresholdAngle(LONG nodeID, FLOAT* pt, LONG* errCode) {
    return ReadFlag(pt, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *pt = n->GetThresholdAngle(); });
    });
}

HRESULT SceneGraph::GetTransparency(LONG nodeID, FLOAT* tl, LONG* errCode) {
    return ReadFlag(tl, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *tl = n->GetTransparency(); });
    });
}

HRESULT SceneGraph::GetShadeMode(LONG nodeID, SHORT* zelcode, LONG* errCode) {
    return ReadFlag(zelcode, [&] {
        // The shade mode goes out as a SHORT code, and the options shade mode below goes out as a
        // LONG.
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *zelcode = n->GetShadeMode(); });
    });
}

HRESULT SceneGraph::GetOptionsShadeMode(LONG nodeID, LONG* mode, LONG* errCode) {
    return ReadFlag(mode, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *mode = n->GetOptionsShadeMode(); });
    });
}

// --- user names ------------------------------------------------------------------------------

void SceneGraph::FreeUserNames() {
    // The list is a null-terminated array of separately allocated strings, so each string is freed
    // before the array itself.
    if (m_userNames != nullptr) {
        for (char** p = m_userNames; *p != nullptr; ++p) {
            std::free(*p);
        }
        std::free(m_userNames);
    }
    // Clearing the pointer and cursor makes GetNextUsername report the end until a new walk
    // starts.
    m_userNames = nullptr;
    m_userNameCursor = 0;
}

HRESULT SceneGraph::GetFirstUsername(LONG nodeID, BSTR* username, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (username == nullptr || errCode == nullptr) {
            return E_POINTER;
        }
        // Any earlier walk is dropped before the node is looked up, so even a failed call here
        // ends the previous walk.
        FreeUserNames();
        ZelAssemblyEntity* node = FindNode(nodeID);
        // An unknown node sets errCode 0 and returns E_FAIL, whereas a node without part instances
        // sets -1 and returns S_OK.
        if (node == nullptr) {
            *errCode = 0;
            return E_FAIL;
        }
        const int n = node->CountPartInstances();
        if (n <= 0) {
            *errCode = -1;
            return S_OK;
        }
        // calloc zeroes all n + 1 slots, so the slot after the last collected name stays null as
        // the terminator. For n = 3 there are 4 slots, and slot 3 stays null.
        m_userNames = static_cast<char**>(std::calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
        if (m_userNames == nullptr) {
            return E_OUTOFMEMORY;
        }
        int count = 0;
        node->CollectUserNames(m_userNames, count);
        // If nothing was collected, the walk is reported as empty even though the array stays
        // allocated for later freeing.
        if (m_userNames[0] == nullptr) {
            *errCode = -1;
            return S_OK;
        }
        *username = kx::BstrFromCp1252(m_userNames[0]);
        // The cursor starts at 1 because the first name has already been handed out.
        m_userNameCursor = 1;
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::GetNextUsername(BSTR* username, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (username == nullptr || errCode == nullptr) {
            return E_POINTER;
        }
        // Both a walk that was never started and one that has passed its last name report errCode
        // -1 with S_OK, leaving username untouched.
        if (m_userNames == nullptr || m_userNames[m_userNameCursor] == nullptr) {
            *errCode = -1;
            return S_OK;
        }
        *username = kx::BstrFromCp1252(m_userNames[m_userNameCursor]);
        // Each call advances by one. Once the cursor reaches the null terminator, every further
        // call reports the end.
        ++m_userNameCursor;
        *errCode = 1;
        return S_OK;
    });
}
