/*
 * Turns a mesh and a kind into a numbered STL file, or into nothing when the settings say so. Both
 * public entry points go through one private method, which checks the kind, the settings and the
 * mesh before it takes a number, builds the path and writes. The per-kind atomic counters are the
 * shared state, so calls from several threads get different numbers.
 */
#include "verifier/util/qvvEngineLog.h"

#include "foundation/geometry/qvMeshSTLWriter.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

namespace Verifier
{
namespace
{

constexpr unsigned kKindCount = 4;
// Indexed by MeshKind, so the order must match the enum's values.
const char* const kKindNames[kKindCount] = {"Mesh", "Workpiece", "Target", "Sweep"};

const char kUndefinedKindText[] =
    "qvvEngineLog::PrivateLogMeshInternal:  Mesh Type undefined, please revisit code ";

// Files written per kind, for the whole process.
std::atomic<unsigned> g_counters[kKindCount];

bool IsKindOn(const qvvEngineDebug& settings, unsigned kind)
{
    switch (kind)
    {
    case qvvEngineLog::WORKPIECE:
        return settings.LogMeshWorkpiece;
    case qvvEngineLog::TARGET:
        return settings.LogMeshTarget;
    case qvvEngineLog::SWEEP:
        return settings.LogMeshSweeps;
    // MESH has no switch of its own. Kinds out of range would land here too, but the caller has
    // already thrown for them.
    default:
        return true;
    }
}

// The folder keeps its case (file names are case-sensitive here); the name
// is lower case.
std::string MakePath(const std::string& folder, unsigned kind, const std::string& prefix,
                     unsigned number)
{
    // Five digits are a minimum: 7 gives "00007", 123456 keeps all six, and the longest 32-bit
    // number still fits.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05u", number);
    std::string name = std::string(kKindNames[kind]) + prefix + "_" + digits + ".stl";
    misc::ToLower(name);
    // back() needs a non-empty folder, which the caller ensures.
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

} // namespace

void qvvEngineLog::LogMesh(const misc::qvAutoPointer<Mesh>& mesh, unsigned kind,
                           const std::string& prefix)
{
    PrivateLogMeshInternal(mesh, kind, false, prefix);
}

void qvvEngineLog::LogMeshOnce(const misc::qvAutoPointer<Mesh>& mesh, unsigned kind,
                               const std::string& prefix)
{
    PrivateLogMeshInternal(mesh, kind, true, prefix);
}

void qvvEngineLog::PrivateLogMeshInternal(const misc::qvAutoPointer<Mesh>& mesh, unsigned kind,
                                          bool onlyFirst, const std::string& prefix)
{
    // Comes first because kind indexes the arrays below; it throws even when logging is off.
    if (kind >= kKindCount)
        throw misc::qvException(0, kUndefinedKindText, nullptr);

    // One snapshot: a reload cannot change the folder while it is read.
    const std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    if (!IsKindOn(*settings, kind))
        return;
    // Empty when unset or refused by the settings' folder check.
    const std::string folder = settings->LogMeshLocation;
    if (folder.empty())
        return;
    if (mesh.IsNull())
    {
        QVV_DEBUG_LOG("qvvEngineLog: no mesh to log");
        return;
    }

    unsigned number = 0;
    if (onlyFirst)
    {
        unsigned expected = 0;
        // Succeeds only while the counter is 0, so one thread wins and writes 00000. An earlier
        // LogMesh of this kind also makes it fail; a later one continues from 00001.
        if (!g_counters[kind].compare_exchange_strong(expected, 1))
            return;
    }
    else
        number = g_counters[kind].fetch_add(1);

    const std::string path = MakePath(folder, kind, prefix, number);
    try
    {
        cadcam::WriteMeshSTL(misc::qvFileName(path, false), *mesh, false);
    }
    catch (const misc::qvException& error)
    {
        QVV_DEBUG_LOG("qvvEngineLog: " + path + " not written: " + error.GetCompleteErrorMessage());
    }
    catch (const std::exception& error)
    {
        QVV_DEBUG_LOG("qvvEngineLog: " + path + " not written: " + error.what());
    }
    catch (...)
    {
        QVV_DEBUG_LOG("qvvEngineLog: " + path + " not written");
    }
}

} // namespace Verifier
