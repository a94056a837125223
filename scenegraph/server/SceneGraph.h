// The one scene graph of the process: the root assembly, the id counter, the pending nodes of
// the building calls, the user-name list and the notes, reached only through ISceneGraph.
#pragma once

#include "interfaces/ISceneGraph.h"
#include "interfaces/ISceneGraphBatch.h"
#include "interfaces/ISceneGraphLooks.h"
#include "interfaces/ISceneGraphMotion.h"
#include "interfaces/ISceneGraphReuse.h"
#include "platform/archive/ObList.h"
#include "platform/com/Dispatch.h"

#include "scenegraph/nodes/ZelAssembly.h"
#include "scenegraph/nodes/ZelNodeIndex.h"

class ZelPart;
class ZelPartInstance;

// Every method answers E_NOTIMPL until the scene graph builds it.
class SceneGraphMethodsNotBuilt : public kx::DispatchImpl<ISceneGraph> {
public:
    KX_DECLARE_NOTIMPL_METHODS(KX_ISCENEGRAPH_METHODS)

protected:
    // Protected and non-virtual: the object can only be destroyed as a SceneGraph, never through a
    // pointer to this base.
    ~SceneGraphMethodsNotBuilt() = default;
};

// The COM object for all five interfaces; each method overridden here replaces the E_NOTIMPL stub,
// and QueryInterface casts to the base that matches the request. Its single instance is a member
// of the class object.
class SceneGraph : public SceneGraphMethodsNotBuilt,
                   public ISceneGraphLooks,
                   public ISceneGraphMotion,
                   public ISceneGraphBatch,
                   public ISceneGraphReuse {
public:
    SceneGraph();
    virtual ~SceneGraph();
    // The class owns m_root, the pending nodes, the user names and the notes through raw pointers,
    // so a copy would delete them twice.
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // IUnknown: references only count module locks; the object lives as long as the library.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ISceneGraphLooks.
    HRESULT SetLineWeightsShown(LONG shown) override;
    HRESULT SetContrastingEdgeColors(LONG contrasting) override;
    HRESULT SetPixelsPerMillimetre(DOUBLE pixels) override;

    // ISceneGraphMotion (SceneGraphDrawing.cpp).
    HRESULT SetMotionDrawing(LONG state) override;
    HRESULT GetMotionDrawingState(LONG* pendingForms, LONG* lastDrawTriangles) override;

    // ISceneGraphBatch (SceneGraphBuilding.cpp).
    HRESULT AddTriangles(LONG partID, LONG count, const void* points, const void* normals,
                         LONG* errCode) override;

    // ISceneGraphReuse.
    HRESULT StartAfresh() override;

    // The tree.
    HRESULT CreateAssembly(LONG* newID) override;
    HRESULT CreatePart(LONG* newID) override;
    HRESULT CreatePartInstance(LONG* newID) override;
    // A pending part is taken out of its slot here; the instance may be pending or already in the
    // tree.
    HRESULT SetPart(LONG partInstanceID, LONG partID, LONG* errCode) override;
    // Both nodes may still be pending; a link that would make a cycle or exceed kMaxStoredLevels
    // is refused with errCode -3.
    HRESULT SetParent(LONG sonID, LONG parentID, LONG* errCode) override;
    // Given the root's id, it clears the tree but keeps the root; pending nodes are not found and
    // answer 0.
    HRESULT Remove(LONG nodeID, LONG* errCode) override;
    HRESULT GetIdRoot(LONG* idroot) override;
    HRESULT GetParent(LONG idNode, LONG* parentID) override;
    // The walk position lives in the node, so two walks over the same node's children move one
    // shared position.
    HRESULT GetFirstChild(LONG nodeID, LONG* childID, LONG* errCode) override;
    HRESULT GetNextChild(LONG nodeID, LONG* childID, LONG* errCode) override;
    HRESULT GetNodeType(LONG nodeID, LONG* nodeType, LONG* errCode) override;
    // Pending nodes do not count toward non-emptiness.
    HRESULT IsEmpty(LONG* retVal) override;
    HRESULT ResetSceneGraph() override;
    HRESULT GetVersion(LONG* versionNum) override;

    // Building, settings and queries.
    HRESULT BeginTriMesh(LONG partID, LONG* errCode) override;
    HRESULT AddTriangle3P(LONG partID, FLOAT* p, LONG* errCode) override;
    HRESULT EndTriMesh(LONG partID, LONG* errCode) override;
    HRESULT AddTriangle3P3N(LONG partID, FLOAT* points, FLOAT* normals, LONG* errCode) override;
    HRESULT AddTriangle3P4N(LONG partID, FLOAT* points, FLOAT* normals, FLOAT* triNorm,
                            LONG* errCode) override;
    HRESULT BeginPolyLine(LONG partID, LONG* errCode) override;
    HRESULT AddPolyLinePoint(LONG partID, FLOAT* point, LONG* errCode) override;
    HRESULT EndPolyLine(LONG partID, LONG* errCode) override;
    HRESULT SetExternalColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) override;
    HRESULT SetInternalColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) override;
    HRESULT SetBackgroundColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) override;
    HRESULT SetBorderColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) override;
    HRESULT SetEdgeColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) override;
    HRESULT SetPointTolerance(LONG nodeID, FLOAT tolerance, LONG* errCode) override;
    HRESULT SetThresholdAngle(LONG nodeID, FLOAT tolerance, LONG* errCode) override;
    HRESULT SetShadeMode(LONG nodeID, SHORT zelcode, LONG* errCode) override;
    HRESULT SetOptionsShadeMode(LONG nodeID, SHORT zelcode, LONG* errCode) override;
    HRESULT SetViewingType(LONG nodeID, SHORT zelcode, LONG* errCode) override;
    HRESULT SetCamera(FLOAT* camPoint, FLOAT* targetPoint, LONG* errCode) override;
    HRESULT RotateX(LONG nodeID, FLOAT val, LONG* errCode) override;
    HRESULT RotateY(LONG nodeID, FLOAT val, LONG* errCode) override;
    HRESULT RotateZ(LONG nodeID, FLOAT val, LONG* errCode) override;
    HRESULT Scale(LONG nodeID, FLOAT sx, FLOAT sy, FLOAT sz, LONG* errCode) override;
    HRESULT Translate(LONG nodeID, FLOAT tx, FLOAT ty, FLOAT tz, LONG* errCode) override;
    HRESULT GetBoundBox(LONG nodeID, FLOAT* minPoint, FLOAT* maxPoint, LONG* errCode) override;
    HRESULT SetCrossSectionPlane(LONG nodeID, FLOAT* point, FLOAT* normal, LONG* errCode) override;
    HRESULT EnableCrossSection(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT EnableDrawBoundBox(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT SetNodeName(LONG nodeID, BSTR name, LONG* errCode) override;
    HRESULT GetNodeName(LONG nodeID, BSTR* name, LONG* errCode) override;
    HRESULT SetSimpleShadeMode(LONG nodeID, SHORT zelcode, LONG* errCode) override;
    HRESULT GetShadeMode(LONG nodeID, SHORT* zelcode, LONG* errCode) override;
    HRESULT SetLineStipple(LONG partID, LONG code, LONG* errCode) override;
    HRESULT SetTransparency(LONG nodeID, FLOAT level, LONG* errCode) override;
    HRESULT GetExternalColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                             LONG* errCode) override;
    HRESULT GetInternalColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                             LONG* errCode) override;
    HRESULT GetBackgroundColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                               LONG* errCode) override;
    HRESULT GetBorderColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                           LONG* errCode) override;
    HRESULT GetEdgeColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu, LONG* errCode) override;
    HRESULT GetPointTolerance(LONG nodeID, FLOAT* pt, LONG* errCode) override;
    HRESULT GetThresholdAngle(LONG nodeID, FLOAT* pt, LONG* errCode) override;
    HRESULT GetTransparency(LONG nodeID, FLOAT* tl, LONG* errCode) override;
    HRESULT EnableDrawing(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT IsDrawingEnable(LONG nodeID, LONG* status, LONG* errCode) override;
    HRESULT SetTriMeshExternalColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                    LONG* errCode) override;
    HRESULT SetTriMeshInternalColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                    LONG* errCode) override;
    HRESULT SetTriMeshEdgeColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                LONG* errCode) override;
    HRESULT SetTriMeshBorderColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                  LONG* errCode) override;
    HRESULT SetSelected(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT IsSelected(LONG nodeID, LONG* status, LONG* errCode) override;
    HRESULT MirrorXY(LONG nodeID, LONG* errCode) override;
    HRESULT MirrorXZ(LONG nodeID, LONG* errCode) override;
    HRESULT MirrorYZ(LONG nodeID, LONG* errCode) override;
    HRESULT SetZoomFactor(FLOAT zoomFactor, LONG* errCode) override;
    HRESULT SetPickTolerance(FLOAT pickTol, LONG* errCode) override;
    HRESULT SetUserName(LONG nodeID, BSTR name, LONG* errCode) override;
    HRESULT GetNodeUserName(LONG nodeID, BSTR* name, LONG* errCode) override;
    HRESULT SetDateAsNow(LONG nodeID, LONG* errCode) override;
    HRESULT GetLastModifiedDate(LONG nodeID, LONG* sec, LONG* min, LONG* hour, LONG* day,
                                LONG* month, LONG* year, LONG* errCode) override;
    HRESULT GetNodeIDFromName(LONG nodeIDIN, BSTR nodeName, LONG* nodeID, LONG* errCode) override;
    HRESULT GetFirstUsername(LONG nodeID, BSTR* username, LONG* errCode) override;
    HRESULT GetNextUsername(BSTR* username, LONG* errCode) override;
    HRESULT GetNumberOfPartInstance(LONG nodeID, LONG* num, LONG* errCode) override;
    HRESULT SwitchCrossSectionPlane(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT SwitchWireFrameVisibility(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT SwitchTriMeshVisibility(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT GetNodeCrossSectionStatus(LONG nodeID, LONG* status, LONG* errCode) override;
    HRESULT GetNodeWireFrameVisibility(LONG nodeID, LONG* status, LONG* errCode) override;
    HRESULT GetNodeSurfaceVisibility(LONG nodeID, LONG* status, LONG* errCode) override;
    HRESULT EnableTransparentXSection(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT SetPolyLineColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                             LONG* errCode) override;
    HRESULT GetOptionsShadeMode(LONG nodeID, LONG* mode, LONG* errCode) override;
    HRESULT SetVertexVisible(LONG nodeID, LONG status, LONG* errCode) override;
    HRESULT GetVertexVisibility(LONG nodeID, LONG* status, LONG* errCode) override;
    HRESULT SetPropertyString(LONG nodeID, BSTR text, LONG* errCode) override;
    HRESULT GetPropertyString(LONG nodeID, BSTR* text, LONG* errCode) override;
    HRESULT BeginPointSet(LONG partID, LONG* errCode) override;
    HRESULT AddPointSetPoint(LONG partID, FLOAT* point, LONG* errCode) override;
    HRESULT EndPointSet(LONG partID, LONG* errCode) override;

    // Picking: what lies under the cursor. A miss leaves every output as the caller set it.
    HRESULT PickPoint(FLOAT* pOfView, DOUBLE* trans2Screen, FLOAT xScreen, FLOAT yScreen,
                      FLOAT diagonal, LONG* picked, FLOAT* pPicked, LONG* nodePicked,
                      LONG* errCode) override;
    HRESULT PickEdge(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen, FLOAT xScreen,
                     FLOAT yScreen, FLOAT diagonal, LONG* picked, FLOAT* pPicked, LONG* nodePicked,
                     LONG* errCode) override;
    HRESULT PickPartInstance(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen, FLOAT xScreen,
                             FLOAT yScreen, FLOAT diagonal, LONG* picked, FLOAT* pPicked,
                             LONG* nodePicked, LONG* errCode) override;
    HRESULT PickCrossSectionPoint(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen,
                                  FLOAT xScreen, FLOAT yScreen, FLOAT diagonal, LONG* picked,
                                  FLOAT* pPicked, LONG* nodePicked, LONG* errCode) override;
    HRESULT PickCrossSectionEdge(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen,
                                 FLOAT xScreen, FLOAT yScreen, FLOAT diagonal, LONG* picked,
                                 FLOAT* pPicked, LONG* nodePicked, LONG* errCode) override;
    HRESULT PickSegment(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen, FLOAT xScreen,
                        FLOAT yScreen, FLOAT diagonal, LONG* picked, FLOAT* pPicked, FLOAT* pStart,
                        FLOAT* pEnd, LONG* nodePicked, LONG* errCode) override;
    HRESULT PickArc(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen, FLOAT xScreen,
                    FLOAT yScreen, FLOAT diagonal, LONG* picked, FLOAT* pPicked, FLOAT* center,
                    FLOAT** pointsOfArc, LONG* nodePicked, LONG* errCode) override;

    // Drawing into the caller's current OpenGL context.
    HRESULT Draw(LONG nodeID, LONG mode, LONG* errCode) override;
    HRESULT DrawSimple(LONG nodeID, LONG* errCode) override;
    HRESULT DrawExplode(LONG nodeID, LONG* errCode) override;
    HRESULT DrawClipPlane(LONG nodeID, FLOAT* ptOfPlane, FLOAT* vectOfPlane,
                          LONG* errCode) override;

    // Notes.
    HRESULT AddNote(FLOAT* arrow, FLOAT* textPos, BSTR message, BSTR Note, BSTR URL, BSTR username,
                    LONG* noteID) override;
    HRESULT GetNoteData(LONG noteID, FLOAT* arrow, FLOAT* txtPos, BSTR* msg, BSTR* Note, BSTR* URL,
                        ULONG* color, tagZELLOGFONT* font, BSTR* username, BSTR* lastModDate,
                        LONG* XSectStatus, LONG* visibility, LONG* isSectioned,
                        LONG* errCode) override;
    HRESULT SetNoteVisibility(LONG noteID, LONG status, LONG* errCode) override;
    HRESULT GetFirstNoteID(LONG* noteID, LONG* errCode) override;
    HRESULT GetNextNoteID(LONG* noteID, LONG* errCode) override;
    HRESULT DeleteNote(LONG noteID, LONG* errCode) override;
    HRESULT PickNote(FLOAT* pOfView, DOUBLE* trans2Screen, FLOAT xScreen, FLOAT yScreen,
                     FLOAT diagonal, LONG resY, LONG intXScreen, LONG intYScreen, LONG* picked,
                     FLOAT* pPicked, LONG* notePicked, LONG* pickedCode, LONG* errCode) override;
    HRESULT SetNoteMessage(LONG noteID, BSTR msg, LONG* errCode) override;
    HRESULT SetNoteText(LONG noteID, BSTR text, LONG* errCode) override;
    HRESULT SetNoteURL(LONG noteID, BSTR URL, LONG* errCode) override;
    HRESULT SetNoteArrowPosition(LONG noteID, FLOAT* arrowCoord, LONG* errCode) override;
    HRESULT SetNoteTextPosition(LONG noteID, FLOAT* txtCoord, LONG* errCode) override;
    HRESULT SetNoteTextColor(LONG noteID, ULONG color, LONG* errCode) override;
    HRESULT SetNoteFont(LONG noteID, tagZELLOGFONT font, LONG* errCode) override;
    HRESULT SetNoteUsername(LONG noteID, BSTR usrName, LONG* errCode) override;
    HRESULT SetNoteLastModifiedToNow(LONG noteID, LONG* errCode) override;
    HRESULT SetNoteDimXDimY(LONG noteID, LONG dimX, LONG dimY, LONG* errCode) override;
    HRESULT EnableNoteCrossSection(LONG noteID, LONG status, LONG* errCode) override;

    // Volume and surface area of a node's parts, in their own coordinates.
    HRESULT GetVolume(LONG nodeID, DOUBLE* volume, LONG* errCode) override;
    HRESULT GetSurfaceArea(LONG nodeID, DOUBLE* area, LONG* errCode) override;
    HRESULT SetVolumePrecision(LONG nodeID, FLOAT precision, LONG* errCode) override;
    HRESULT GetVolumePrecision(LONG nodeID, FLOAT* precision, LONG* errCode) override;

    // The scene written as a VRML 1.0 file or a POV-Ray scene file.
    HRESULT WriteVRML(BSTR fname) override;
    HRESULT WritePoVRay(BSTR fname) override;

    // The saved scene: the caller's archive (a CArchive as IUnknown) written or read. The
    // archive's failures reach the caller as its exception, after the scene is consistent
    // again: empty after a failed Load, as it was after a failed Import. Any other failure
    // (E_OUTOFMEMORY for a failed allocation, else E_FAIL) leaves the scene as it was.
    HRESULT Save(IUnknown* arch) override;
    // The three archive calls take the archive as a plain IUnknown, and the rule above also fixes
    // which scene state each failure leaves behind.
    HRESULT Load(IUnknown* arch) override;
    HRESULT Import(IUnknown* arch) override;

protected:
    // The root for the root's id, else the node the tree holds with that id.
    ZelAssemblyEntity* FindNode(LONG nodeID);
    void DeleteAllNotes();
    // What a Load that met a damaged archive leaves: no tree, no notes, ids from the start.
    void EmptyAfterFailedLoad();
    // Deletes the pending nodes that nothing holds and forgets all three.
    void DropPending();

    // The lookups and answers shared by the building, settings and query methods.
    enum class Needs { Nothing, Mesh, PolyLine, PointSet };
    // Each helper gets the public call's id and errCode together with a callable that does the
    // work on what is found.
    template <class F> HRESULT OnPart(LONG partID, LONG* errCode, Needs state, F f);
    template <class F> HRESULT OnNode(LONG nodeID, LONG* errCode, F f);
    template <class F> HRESULT OnPartInstance(LONG nodeID, LONG* errCode, F f);
    template <class F> HRESULT OnTransform(LONG nodeID, LONG* errCode, F f);
    // Called by the destructor and by StartAfresh, not by ResetSceneGraph, so the user names
    // outlive a reset.
    void FreeUserNames();
    // Asks the root for a pick of the kind and answers picked and errCode; `give` writes the
    // outputs of a hit. The eye, view direction (null for the point pick) and matrix are read
    // from the caller's arrays.
    template <class Give>
    HRESULT PickFromRoot(ZelPickKind kind, const FLOAT* pOfView, const FLOAT* vectView,
                         const DOUBLE* trans2Screen, FLOAT xScreen, FLOAT yScreen, FLOAT diagonal,
                         LONG* picked, LONG* errCode, Give give);
    void SetNotesPlane(const ZelPoint& point, const ZelVector& normal);

    // Owned, and never null after construction; only StartAfresh replaces it, after the new root
    // has been made.
    ZelAssembly* m_root;
    // Every lookup by id goes through the index; every change of the tree is told to it.
    ZelNodeIndex m_index;
    // The last id handed out, shared by assemblies, instances and parts; it is 0 after
    // construction and after StartAfresh.
    LONG m_idCounter = 0;
    // Each slot holds only the last node made of its kind that nothing has linked yet; making
    // another replaces it.
    ZelAssembly* m_pendingAssembly = nullptr;
    ZelPartInstance* m_pendingInstance = nullptr;
    // Identified by partId, not id, and looked up by SetPart before the index.
    ZelPart* m_pendingPart = nullptr;
    // Null until names are stored; released by FreeUserNames.
    char** m_userNames = nullptr;
    int m_userNameCursor = 0;
    // The list owns its note objects: DeleteAllNotes deletes each one it removes.
    CObList m_notes{10};
    // A position in m_notes, nulled by DeleteAllNotes whenever the notes are freed.
    POSITION m_noteCursor = nullptr;
};
