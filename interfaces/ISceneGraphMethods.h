// The methods of ISceneGraph in dispatch-id order (1 to 131), each parameter as
// (direction, type, name). This one list makes the C++ declaration and the dispatch table.
//
// Through IDispatch, SetNoteFont (a record by value), GetNoteData (a record out) and PickArc
// (a pointer to the arc's task-memory block) answer DISP_E_BADVARTYPE; callers reach them
// through the vtable.
#pragma once

// clang-format off
#define KX_ISCENEGRAPH_METHODS(M) \
    M(1, CreateAssembly, (OUT, LONG*, newID)) \
    M(2, CreatePart, (OUT, LONG*, newID)) \
    M(3, CreatePartInstance, (OUT, LONG*, newID)) \
    M(4, SetPart, (IN, LONG, partInstanceID), (IN, LONG, partID), (OUT, LONG*, errCode)) \
    M(5, SetParent, (IN, LONG, sonID), (IN, LONG, parentID), (OUT, LONG*, errCode)) \
    M(6, Remove, (IN, LONG, nodeID), (OUT, LONG*, errCode)) \
    M(7, GetIdRoot, (RETVAL, LONG*, idroot)) \
    M(8, GetParent, (IN, LONG, idNode), (RETVAL, LONG*, parentID)) \
    M(9, GetFirstChild, (IN, LONG, nodeID), (OUT, LONG*, childID), (OUT, LONG*, errCode)) \
    M(10, GetNextChild, (IN, LONG, nodeID), (OUT, LONG*, childID), (OUT, LONG*, errCode)) \
    M(11, BeginTriMesh, (IN, LONG, partID), (OUT, LONG*, errCode)) \
    M(12, AddTriangle3P, (IN, LONG, partID), (IN, FLOAT*, p), (RETVAL, LONG*, errCode)) \
    M(13, EndTriMesh, (IN, LONG, partID), (RETVAL, LONG*, errCode)) \
    M(14, Draw, (IN, LONG, nodeID), (IN, LONG, mode), (OUT, LONG*, errCode)) \
    M(15, AddTriangle3P3N, (IN, LONG, partID), (IN, FLOAT*, points), (IN, FLOAT*, normals), \
      (OUT, LONG*, errCode)) \
    M(16, AddTriangle3P4N, (IN, LONG, partID), (IN, FLOAT*, points), (IN, FLOAT*, normals), \
      (IN, FLOAT*, triNorm), (OUT, LONG*, errCode)) \
    M(17, BeginPolyLine, (IN, LONG, partID), (OUT, LONG*, errCode)) \
    M(18, AddPolyLinePoint, (IN, LONG, partID), (IN, FLOAT*, point), (OUT, LONG*, errCode)) \
    M(19, EndPolyLine, (IN, LONG, partID), (OUT, LONG*, errCode)) \
    M(20, SetExternalColor, (IN, LONG, nodeID), (IN, FLOAT, r), (IN, FLOAT, g), (IN, FLOAT, b), \
      (OUT, LONG*, errCode)) \
    M(21, SetInternalColor, (IN, LONG, nodeID), (IN, FLOAT, r), (IN, FLOAT, g), (IN, FLOAT, b), \
      (OUT, LONG*, errCode)) \
    M(22, SetBackgroundColor, (IN, LONG, nodeID), (IN, FLOAT, r), (IN, FLOAT, g), \
      (IN, FLOAT, b), (OUT, LONG*, errCode)) \
    M(23, SetBorderColor, (IN, LONG, nodeID), (IN, FLOAT, r), (IN, FLOAT, g), (IN, FLOAT, b), \
      (OUT, LONG*, errCode)) \
    M(24, SetEdgeColor, (IN, LONG, nodeID), (IN, FLOAT, r), (IN, FLOAT, g), (IN, FLOAT, b), \
      (OUT, LONG*, errCode)) \
    M(25, SetPointTolerance, (IN, LONG, nodeID), (IN, FLOAT, tolerance), (OUT, LONG*, errCode)) \
    M(26, SetThresholdAngle, (IN, LONG, nodeID), (IN, FLOAT, tolerance), (OUT, LONG*, errCode)) \
    M(27, SetShadeMode, (IN, LONG, nodeID), (IN, SHORT, zelcode), (OUT, LONG*, errCode)) \
    M(28, SetOptionsShadeMode, (IN, LONG, nodeID), (IN, SHORT, zelcode), (OUT, LONG*, errCode)) \
    M(29, SetViewingType, (IN, LONG, nodeID), (IN, SHORT, zelcode), (OUT, LONG*, errCode)) \
    M(30, SetCamera, (IN, FLOAT*, camPoint), (IN, FLOAT*, targetPoint), (OUT, LONG*, errCode)) \
    M(31, GetVolume, (IN, LONG, nodeID), (OUT, DOUBLE*, volume), (OUT, LONG*, errCode)) \
    M(32, GetSurfaceArea, (IN, LONG, nodeID), (OUT, DOUBLE*, area), (OUT, LONG*, errCode)) \
    M(33, RotateX, (IN, LONG, nodeID), (IN, FLOAT, val), (OUT, LONG*, errCode)) \
    M(34, RotateY, (IN, LONG, nodeID), (IN, FLOAT, val), (OUT, LONG*, errCode)) \
    M(35, RotateZ, (IN, LONG, nodeID), (IN, FLOAT, val), (OUT, LONG*, errCode)) \
    M(36, Scale, (IN, LONG, nodeID), (IN, FLOAT, sx), (IN, FLOAT, sy), (IN, FLOAT, sz), \
      (OUT, LONG*, errCode)) \
    M(37, Translate, (IN, LONG, nodeID), (IN, FLOAT, tx), (IN, FLOAT, ty), (IN, FLOAT, tz), \
      (OUT, LONG*, errCode)) \
    M(38, DrawExplode, (IN, LONG, nodeID), (OUT, LONG*, errCode)) \
    M(39, Save, (IN, IUnknown*, arch)) \
    M(40, Load, (IN, IUnknown*, arch)) \
    M(41, IsEmpty, (OUT, LONG*, retVal)) \
    M(42, GetBoundBox, (IN, LONG, nodeID), (OUT, FLOAT*, minPoint), (OUT, FLOAT*, maxPoint), \
      (OUT, LONG*, errCode)) \
    M(43, SetCrossSectionPlane, (IN, LONG, nodeID), (IN, FLOAT*, point), (IN, FLOAT*, normal), \
      (OUT, LONG*, errCode)) \
    M(44, EnableCrossSection, (IN, LONG, nodeID), (IN, LONG, status), (OUT, LONG*, errCode)) \
    M(45, EnableDrawBoundBox, (IN, LONG, nodeID), (IN, LONG, status), (OUT, LONG*, errCode)) \
    M(46, SetNodeName, (IN, LONG, nodeID), (IN, BSTR, name), (OUT, LONG*, errCode)) \
    M(47, GetNodeName, (IN, LONG, nodeID), (OUT, BSTR*, name), (OUT, LONG*, errCode)) \
    M(48, Import, (IN, IUnknown*, arch)) \
    M(49, GetNodeType, (IN, LONG, nodeID), (OUT, LONG*, nodeType), (OUT, LONG*, errCode)) \
    M(50, PickPoint, (IN, FLOAT*, pOfView), (IN, DOUBLE*, trans2Screen), (IN, FLOAT, xScreen), \
      (IN, FLOAT, yScreen), (IN, FLOAT, diagonal), (OUT, LONG*, picked), (OUT, FLOAT*, pPicked), \
      (OUT, LONG*, nodePicked), (OUT, LONG*, errCode)) \
    M(51, DrawSimple, (IN, LONG, nodeID), (OUT, LONG*, errCode)) \
    M(52, SetSimpleShadeMode, (IN, LONG, nodeID), (IN, SHORT, zelcode), (OUT, LONG*, errCode)) \
    M(53, GetShadeMode, (IN, LONG, nodeID), (OUT, SHORT*, zelcode), (OUT, LONG*, errCode)) \
    M(54, SetLineStipple, (IN, LONG, partID), (IN, LONG, code), (OUT, LONG*, errCode)) \
    M(55, SetTransparency, (IN, LONG, nodeID), (IN, FLOAT, level), (OUT, LONG*, errCode)) \
    M(56, GetExternalColor, (IN, LONG, nodeID), (OUT, FLOAT*, red), (OUT, FLOAT*, green), \
      (OUT, FLOAT*, blu), (OUT, LONG*, errCode)) \
    M(57, GetInternalColor, (IN, LONG, nodeID), (OUT, FLOAT*, red), (OUT, FLOAT*, green), \
      (OUT, FLOAT*, blu), (OUT, LONG*, errCode)) \
    M(58, GetBackgroundColor, (IN, LONG, nodeID), (OUT, FLOAT*, red), (OUT, FLOAT*, green), \
      (OUT, FLOAT*, blu), (OUT, LONG*, errCode)) \
    M(59, GetBorderColor, (IN, LONG, nodeID), (OUT, FLOAT*, red), (OUT, FLOAT*, green), \
      (OUT, FLOAT*, blu), (OUT, LONG*, errCode)) \
    M(60, GetEdgeColor, (IN, LONG, nodeID), (OUT, FLOAT*, red), (OUT, FLOAT*, green), \
      (OUT, FLOAT*, blu), (OUT, LONG*, errCode)) \
    M(61, GetPointTolerance, (IN, LONG, nodeID), (OUT, FLOAT*, pt), (OUT, LONG*, errCode)) \
    M(62, GetThresholdAngle, (IN, LONG, nodeID), (OUT, FLOAT*, pt), (OUT, LONG*, errCode)) \
    M(63, GetTransparency, (IN, LONG, nodeID), (OUT, FLOAT*, tl), (OUT, LONG*, errCode)) \
    M(64, PickEdge, (IN, FLOAT*, pOfView), (IN, FLOAT*, vectView), (IN, DOUBLE*, trans2Screen), \
      (IN, FLOAT, xScreen), (IN, FLOAT, yScreen), (IN, FLOAT, diagonal), (OUT, LONG*, picked), \
      (OUT, FLOAT*, pPicked), (OUT, LONG*, nodePicked), (OUT, LONG*, errCode)) \
    M(65, PickPartInstance, (IN, FLOAT*, pOfView), (IN, FLOAT*, vectView), \
      (IN, DOUBLE*, trans2Screen), (IN, FLOAT, xScreen), (IN, FLOAT, yScreen), \
      (IN, FLOAT, diagonal), (OUT, LONG*, picked), (OUT, FLOAT*, pPicked), \
      (OUT, LONG*, nodePicked), (OUT, LONG*, errCode)) \
    M(66, EnableDrawing, (IN, LONG, nodeID), (IN, LONG, status), (OUT, LONG*, errCode)) \
    M(67, IsDrawingEnable, (IN, LONG, nodeID), (OUT, LONG*, status), (OUT, LONG*, errCode)) \
    M(68, SetVolumePrecision, (IN, LONG, nodeID), (IN, FLOAT, precision), (OUT, LONG*, errCode)) \
    M(69, GetVolumePrecision, (IN, LONG, nodeID), (OUT, FLOAT*, precision), \
      (OUT, LONG*, errCode)) \
    M(70, PickCrossSectionPoint, (IN, FLOAT*, pOfView), (IN, FLOAT*, vectView), \
      (IN, DOUBLE*, trans2Screen), (IN, FLOAT, xScreen), (IN, FLOAT, yScreen), \
      (IN, FLOAT, diagonal), (OUT, LONG*, picked), (OUT, FLOAT*, pPicked), \
      (OUT, LONG*, nodePicked), (OUT, LONG*, errCode)) \
    M(71, PickCrossSectionEdge, (IN, FLOAT*, pOfView), (IN, FLOAT*, vectView), \
      (IN, DOUBLE*, trans2Screen), (IN, FLOAT, xScreen), (IN, FLOAT, yScreen), \
      (IN, FLOAT, diagonal), (OUT, LONG*, picked), (OUT, FLOAT*, pPicked), \
      (OUT, LONG*, nodePicked), (OUT, LONG*, errCode)) \
    M(72, WritePoVRay, (IN, BSTR, fname)) \
    M(73, SetTriMeshExternalColor, (IN, LONG, partID), (IN, FLOAT, red), (IN, FLOAT, green), \
      (IN, FLOAT, blue), (OUT, LONG*, errCode)) \
    M(74, SetTriMeshInternalColor, (IN, LONG, partID), (IN, FLOAT, red), (IN, FLOAT, green), \
      (IN, FLOAT, blue), (OUT, LONG*, errCode)) \
    M(75, SetTriMeshEdgeColor, (IN, LONG, partID), (IN, FLOAT, red), (IN, FLOAT, green), \
      (IN, FLOAT, blue), (OUT, LONG*, errCode)) \
    M(76, SetTriMeshBorderColor, (IN, LONG, partID), (IN, FLOAT, red), (IN, FLOAT, green), \
      (IN, FLOAT, blue), (OUT, LONG*, errCode)) \
    M(77, SetSelected, (IN, LONG, nodeID), (IN, LONG, status), (OUT, LONG*, errCode)) \
    M(78, IsSelected, (IN, LONG, nodeID), (OUT, LONG*, status), (OUT, LONG*, errCode)) \
    M(79, MirrorXY, (IN, LONG, nodeID), (OUT, LONG*, errCode)) \
    M(80, MirrorXZ, (IN, LONG, nodeID), (OUT, LONG*, errCode)) \
    M(81, MirrorYZ, (IN, LONG, nodeID), (OUT, LONG*, errCode)) \
    M(82, SetZoomFactor, (IN, FLOAT, zoomFactor), (OUT, LONG*, errCode)) \
    M(83, SetPickTolerance, (IN, FLOAT, pickTol), (OUT, LONG*, errCode)) \
    M(84, SetUserName, (IN, LONG, nodeID), (IN, BSTR, name), (OUT, LONG*, errCode)) \
    M(85, GetNodeUserName, (IN, LONG, nodeID), (OUT, BSTR*, name), (OUT, LONG*, errCode)) \
    M(86, SetDateAsNow, (IN, LONG, nodeID), (OUT, LONG*, errCode)) \
    M(87, GetLastModifiedDate, (IN, LONG, nodeID), (OUT, LONG*, sec), (OUT, LONG*, min), \
      (OUT, LONG*, hour), (OUT, LONG*, day), (OUT, LONG*, month), (OUT, LONG*, year), \
      (OUT, LONG*, errCode)) \
    M(88, GetNodeIDFromName, (IN, LONG, nodeIDIN), (IN, BSTR, nodeName), (OUT, LONG*, nodeID), \
      (OUT, LONG*, errCode)) \
    M(89, GetFirstUsername, (IN, LONG, nodeID), (OUT, BSTR*, username), (OUT, LONG*, errCode)) \
    M(90, GetNextUsername, (OUT, BSTR*, username), (OUT, LONG*, errCode)) \
    M(91, GetNumberOfPartInstance, (IN, LONG, nodeID), (OUT, LONG*, num), (OUT, LONG*, errCode)) \
    M(92, PickSegment, (IN, FLOAT*, pOfView), (IN, FLOAT*, vectView), \
      (IN, DOUBLE*, trans2Screen), (IN, FLOAT, xScreen), (IN, FLOAT, yScreen), \
      (IN, FLOAT, diagonal), (OUT, LONG*, picked), (OUT, FLOAT*, pPicked), (OUT, FLOAT*, pStart), \
      (OUT, FLOAT*, pEnd), (OUT, LONG*, nodePicked), (OUT, LONG*, errCode)) \
    M(93, PickArc, (IN, FLOAT*, pOfView), (IN, FLOAT*, vectView), (IN, DOUBLE*, trans2Screen), \
      (IN, FLOAT, xScreen), (IN, FLOAT, yScreen), (IN, FLOAT, diagonal), (OUT, LONG*, picked), \
      (OUT, FLOAT*, pPicked), (OUT, FLOAT*, center), (OUT, FLOAT**, pointsOfArc), \
      (OUT, LONG*, nodePicked), (OUT, LONG*, errCode)) \
    M(94, DrawClipPlane, (IN, LONG, nodeID), (IN, FLOAT*, ptOfPlane), (IN, FLOAT*, vectOfPlane), \
      (OUT, LONG*, errCode)) \
    M(95, SwitchCrossSectionPlane, (IN, LONG, nodeID), (IN, LONG, status), \
      (OUT, LONG*, errCode)) \
    M(96, AddNote, (IN, FLOAT*, arrow), (IN, FLOAT*, textPos), (IN, BSTR, message), \
      (IN, BSTR, Note), (IN, BSTR, URL), (IN, BSTR, username), (OUT, LONG*, noteID)) \
    M(97, GetNoteData, (IN, LONG, noteID), (OUT, FLOAT*, arrow), (OUT, FLOAT*, txtPos), \
      (OUT, BSTR*, msg), (OUT, BSTR*, Note), (OUT, BSTR*, URL), (OUT, ULONG*, color), \
      (OUT, tagZELLOGFONT*, font), (OUT, BSTR*, username), (OUT, BSTR*, lastModDate), \
      (OUT, LONG*, XSectStatus), (OUT, LONG*, visibility), (OUT, LONG*, isSectioned), \
      (OUT, LONG*, errCode)) \
    M(98, SetNoteVisibility, (IN, LONG, noteID), (IN, LONG, status), (OUT, LONG*, errCode)) \
    M(99, GetFirstNoteID, (OUT, LONG*, noteID), (OUT, LONG*, errCode)) \
    M(100, GetNextNoteID, (OUT, LONG*, noteID), (OUT, LONG*, errCode)) \
    M(101, DeleteNote, (IN, LONG, noteID), (OUT, LONG*, errCode)) \
    M(102, PickNote, (IN, FLOAT*, pOfView), (IN, DOUBLE*, trans2Screen), (IN, FLOAT, xScreen), \
      (IN, FLOAT, yScreen), (IN, FLOAT, diagonal), (IN, LONG, resY), (IN, LONG, intXScreen), \
      (IN, LONG, intYScreen), (OUT, LONG*, picked), (OUT, FLOAT*, pPicked), \
      (OUT, LONG*, notePicked), (OUT, LONG*, pickedCode), (OUT, LONG*, errCode)) \
    M(103, SwitchWireFrameVisibility, (IN, LONG, nodeID), (IN, LONG, status), \
      (OUT, LONG*, errCode)) \
    M(104, SetNoteMessage, (IN, LONG, noteID), (IN, BSTR, msg), (OUT, LONG*, errCode)) \
    M(105, SetNoteText, (IN, LONG, noteID), (IN, BSTR, text), (OUT, LONG*, errCode)) \
    M(106, SetNoteURL, (IN, LONG, noteID), (IN, BSTR, URL), (OUT, LONG*, errCode)) \
    M(107, SetNoteArrowPosition, (IN, LONG, noteID), (IN, FLOAT*, arrowCoord), \
      (OUT, LONG*, errCode)) \
    M(108, SetNoteTextPosition, (IN, LONG, noteID), (IN, FLOAT*, txtCoord), \
      (OUT, LONG*, errCode)) \
    M(109, SetNoteTextColor, (IN, LONG, noteID), (IN, ULONG, color), (OUT, LONG*, errCode)) \
    M(110, SetNoteFont, (IN, LONG, noteID), (IN, tagZELLOGFONT, font), (OUT, LONG*, errCode)) \
    M(111, SwitchTriMeshVisibility, (IN, LONG, nodeID), (IN, LONG, status), \
      (OUT, LONG*, errCode)) \
    M(112, ResetSceneGraph) \
    M(113, WriteVRML, (IN, BSTR, fname)) \
    M(114, GetVersion, (OUT, LONG*, versionNum)) \
    M(115, SetNoteUsername, (IN, LONG, noteID), (IN, BSTR, usrName), (OUT, LONG*, errCode)) \
    M(116, SetNoteLastModifiedToNow, (IN, LONG, noteID), (OUT, LONG*, errCode)) \
    M(117, SetNoteDimXDimY, (IN, LONG, noteID), (IN, LONG, dimX), (IN, LONG, dimY), \
      (OUT, LONG*, errCode)) \
    M(118, EnableNoteCrossSection, (IN, LONG, noteID), (IN, LONG, status), \
      (OUT, LONG*, errCode)) \
    M(119, GetNodeCrossSectionStatus, (IN, LONG, nodeID), (OUT, LONG*, status), \
      (OUT, LONG*, errCode)) \
    M(120, GetNodeWireFrameVisibility, (IN, LONG, nodeID), (OUT, LONG*, status), \
      (OUT, LONG*, errCode)) \
    M(121, GetNodeSurfaceVisibility, (IN, LONG, nodeID), (OUT, LONG*, status), \
      (OUT, LONG*, errCode)) \
    M(122, EnableTransparentXSection, (IN, LONG, nodeID), (IN, LONG, status), \
      (OUT, LONG*, errCode)) \
    M(123, SetPolyLineColor, (IN, LONG, partID), (IN, FLOAT, red), (IN, FLOAT, green), \
      (IN, FLOAT, blue), (OUT, LONG*, errCode)) \
    M(124, GetOptionsShadeMode, (IN, LONG, nodeID), (OUT, LONG*, mode), (OUT, LONG*, errCode)) \
    M(125, SetVertexVisible, (IN, LONG, nodeID), (IN, LONG, status), (OUT, LONG*, errCode)) \
    M(126, GetVertexVisibility, (IN, LONG, nodeID), (OUT, LONG*, status), (OUT, LONG*, errCode)) \
    M(127, SetPropertyString, (IN, LONG, nodeID), (IN, BSTR, text), (OUT, LONG*, errCode)) \
    M(128, GetPropertyString, (IN, LONG, nodeID), (OUT, BSTR*, text), (OUT, LONG*, errCode)) \
    M(129, BeginPointSet, (IN, LONG, partID), (OUT, LONG*, errCode)) \
    M(130, AddPointSetPoint, (IN, LONG, partID), (IN, FLOAT*, point), (OUT, LONG*, errCode)) \
    M(131, EndPointSet, (IN, LONG, partID), (OUT, LONG*, errCode))
// clang-format on
