// The entries of the nineteen page modules, in pipeline order. Every entry
// has the same shape: start module timing; ask the module's enable check;
// find the current image (and side) bag; load the module's settings; read
// "Image" of the current image bag; run the algorithm (a new image is put
// back under "Image"); write results and the per-image done flag; stop
// module timing with the module's id ("<module>.rql", page detection
// "CEdgeDet.rql").
#pragma once

#include <cstdint>

#include "pageprep/DumpImage.h"

namespace CDPICorr { int32_t Rql_ProcessProc(int32_t bag); }
namespace CHealth { int32_t Rql_ProcessProc(int32_t bag); }
namespace CColorCorr { int32_t Rql_ProcessProc(int32_t bag); }
namespace CSkwDet { int32_t Rql_ProcessProc(int32_t bag); }
namespace CHoleDet { int32_t Rql_ProcessProc(int32_t bag); }
namespace CHoleFil { int32_t Rql_ProcessProc(int32_t bag); }
namespace CBlkPage { int32_t Rql_ProcessProc(int32_t bag); }
namespace CColrDet { int32_t Rql_ProcessProc(int32_t bag); }
namespace CSkwCorr { int32_t Rql_ProcessProc(int32_t bag); }
namespace CSBkgDet { int32_t Rql_ProcessProc(int32_t bag); }
namespace CBinarize { int32_t Rql_ProcessProc(int32_t bag); }
namespace CSBkgFil { int32_t Rql_ProcessProc(int32_t bag); }
namespace CAOrient { int32_t Rql_ProcessProc(int32_t bag); }
namespace CRotate { int32_t Rql_ProcessProc(int32_t bag); }
namespace CDespeck { int32_t Rql_ProcessProc(int32_t bag); }
namespace CBrdCrop { int32_t Rql_ProcessProc(int32_t bag); }
namespace CBleach { int32_t Rql_ProcessProc(int32_t bag); }
namespace CMergeFB { int32_t Rql_ProcessProc(int32_t bag); }
