#pragma once

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/misc/qvAutoPointer.h"

#include <string>

namespace Verifier
{

// Saves the meshes the host hands to the engine as numbered ASCII STL files
// in the folder "LogMeshLocation", when the debug settings ask for it. A
// failure to write is a debug line, never an error of the engine operation
// that logged.
class qvvEngineLog
{
public:
    typedef cadcam::qvContainerMesh<float> Mesh;

    // Kinds, their file-name roots and the settings that switch them on:
    // "Mesh" (always), "Workpiece" ("LogMeshWorkpiece"), "Target"
    // ("LogMeshTarget"), "Sweep" ("LogMeshSweeps").
    enum MeshKind : unsigned
    {
        MESH = 0,
        WORKPIECE = 1,
        TARGET = 2,
        SWEEP = 3
    };

    // Logs every mesh of the kind, as <kind><prefix>_<nnnnn>.stl in lower
    // case; each kind counts its files from 00000 for the whole process. A
    // kind above 3 throws misc::qvException 0 "qvvEngineLog::
    // PrivateLogMeshInternal:  Mesh Type undefined, please revisit code ".
    static void LogMesh(const misc::qvAutoPointer<Mesh>& mesh, unsigned kind,
                        const std::string& prefix);
    // Logs only the first mesh of the kind in the process.
    static void LogMeshOnce(const misc::qvAutoPointer<Mesh>& mesh, unsigned kind,
                            const std::string& prefix);

private:
    static void PrivateLogMeshInternal(const misc::qvAutoPointer<Mesh>& mesh, unsigned kind,
                                       bool onlyFirst, const std::string& prefix);
};

} // namespace Verifier
