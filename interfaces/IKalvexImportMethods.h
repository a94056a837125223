// The methods of IKalvexImport in vtable order after IUnknown's, each parameter as
// (direction, type, name). The ids are the order numbers 1 to 8; the interface is not dual.
#pragma once

// clang-format off
#define KX_IKALVEXIMPORT_METHODS(M) \
    M(1, Import, (IN, BSTR, path), (OUT, LONG*, rootNode), (OUT, LONG*, errCode)) \
    M(2, SetPointTolerance, (IN, FLOAT, ptol), (OUT, LONG*, errCode)) \
    M(3, SetPrecisionFactor, (IN, FLOAT, precision), (OUT, LONG*, errCode)) \
    M(4, GetVersion, (OUT, LONG*, version), (OUT, LONG*, errCode)) \
    M(5, Setup, (OUT, LONG*, errCode)) \
    M(6, GetDescription, (OUT, BSTR*, desc), (OUT, LONG*, errCode)) \
    M(7, SetQuietMode, (IN, LONG, status), (OUT, LONG*, errCode)) \
    M(8, SetLogDir, (IN, BSTR, logDir), (OUT, LONG*, errCode))
// clang-format on
