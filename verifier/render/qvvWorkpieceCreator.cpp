/*
 * Builds dexel workpieces and the triangulators and renderers that go with them, and holds the
 * call log's form of buffered cut results. A representation is looked up once in a table of three
 * creator functions, so workpiece, triangulator and renderer come from the same row. Each creator
 * fills the pointer it is given and answers it, which lets CreateWorkpiece nest the calls and hand
 * over the finished workpiece as its last step. The result reader and writer must keep the same
 * field order and widths, as no tag in the stream tells the fields apart.
 */
#include "verifier/render/qvvWorkpieceCreator.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvRangeException.h"
#include "verifier/render/qvv3OrthoWorkpieceRenderer.h"
#include "verifier/render/qvv3OrthoWorkpieceRendererDebug.h"
#include "verifier/render/qvv3OrthoWorkpieceRendererKR.h"
#include "verifier/render/qvv3OrthoWorkpieceTriangulator.h"
#include "verifier/render/qvvExtTriangulatorMarchingSegments.h"
#include "verifier/render/qvvExtWorkpieceRenderer.h"
#include "verifier/render/qvvROAMTriangulator.h"
#include "verifier/render/qvvSimpleTriangulator.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <cstdint>
#include <limits>

namespace Verifier
{
namespace
{

// The values of "OrthoUseTriangulatorToRender" that pick a renderer of their
// own; every other value picks the debug renderer.
constexpr int32_t kOrthoRendererMarchingCubes = 0;
constexpr int32_t kOrthoRendererCubeTopology = 1;

// The largest count or mask a compact stream holds.
constexpr double kCompactLargest = std::numeric_limits<uint16_t>::max();

// The object is made before the caller's pointer is touched, so a throwing
// constructor leaves it as it was.
template <class TBase, class TObject>
misc::qvAutoPointer<TBase>& Install(misc::qvAutoPointer<TBase>& result, TObject* object)
{
    result = misc::qvAutoPointer<TBase>(object);
    return result;
}

// The flag is set while the workpiece is still held by the local pointer, so the caller's pointer
// receives it fully set up. When the local goes out of scope the caller's pointer is left as the
// owner.
misc::qvAutoPointer<qvvWorkpiece>& InstallExtField(misc::qvAutoPointer<qvvWorkpiece>& result,
                                                   bool threeViews)
{
    misc::qvAutoPointer<qvvExtFieldWorkpiece> workpiece(new qvvExtFieldWorkpiece());
    workpiece->SetThreeViews(threeViews);
    result = workpiece;
    return result;
}

// The creators of one representation.
struct FieldModelCreators
{
    misc::qvAutoPointer<qvvWorkpiece>& (*workpiece)(misc::qvAutoPointer<qvvWorkpiece>&);
    misc::qvAutoPointer<qvvTriangulator>& (*triangulator)(misc::qvAutoPointer<qvvTriangulator>&);
    misc::qvAutoPointer<qvvWorkpieceRenderer>& (*renderer)(
        misc::qvAutoPointer<qvvWorkpieceRenderer>&);
};

// Maps a representation to its row of creators without building anything, so an unknown value
// throws before any object exists. A new representation needs its own row and its own case here.
const FieldModelCreators& CreatorsOf(int representation)
{
    static const FieldModelCreators kField = {CreateFieldWorkpiece, CreateFieldTriangulator,
                                              CreateFieldRenderer};
    static const FieldModelCreators kExtField = {
        CreateExtFieldWorkpiece, CreateExtFieldTriangulator, CreateExtFieldRenderer};
    static const FieldModelCreators kDexelBlock = {
        CreateDexelBlockWorkpiece, CreateDexelBlockTriangulator, CreateDexelBlockRenderer};
    switch (representation)
    {
    case qvVeskanVerifier::QVV_FM_FIELD:
        return kField;
    case qvVeskanVerifier::QVV_FM_EXTFIELD:
        return kExtField;
    case qvVeskanVerifier::QVV_FM_DEXELBLOCK:
        return kDexelBlock;
    default:
        throw misc::qvException(0, "NOT_IMPLEMENTED", nullptr);
    }
}

// Both ends are accepted: 0 and 65535 pass, -1 and 65536 throw. The value comes in as a double so
// that a size and a signed mask go through the same test without wrapping first.
void CheckCompactValue(double value)
{
    if (value < 0.0 || value > kCompactLargest)
        throw misc::qvRangeException<double>(0.0, kCompactLargest, value, 0);
}

} // namespace

misc::qvAutoPointer<qvvWorkpiece>& CreateFieldWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& result)
{
    return Install(result, new qvvFieldWorkpiece());
}

misc::qvAutoPointer<qvvWorkpiece>&
CreateExtFieldWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& result)
{
    // This and the dexel block creator make the same class; the number of views is the difference
    // between them.
    return InstallExtField(result, false);
}

misc::qvAutoPointer<qvvWorkpiece>&
CreateDexelBlockWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& result)
{
    return InstallExtField(result, true);
}

misc::qvAutoPointer<qvvTriangulator>&
CreateFieldTriangulator(misc::qvAutoPointer<qvvTriangulator>& result)
{
    return Install(result, new qvvROAMTriangulator());
}

misc::qvAutoPointer<qvvTriangulator>&
CreateExtFieldTriangulator(misc::qvAutoPointer<qvvTriangulator>& result)
{
    return Install(result, new qvvExtTriangulatorMarchingSegments());
}

misc::qvAutoPointer<qvvTriangulator>&
CreateDexelBlockTriangulator(misc::qvAutoPointer<qvvTriangulator>& result)
{
    return Install(result, new qvv3OrthoWorkpieceTriangulator());
}

misc::qvAutoPointer<qvvWorkpieceRenderer>&
CreateFieldRenderer(misc::qvAutoPointer<qvvWorkpieceRenderer>& result)
{
    return Install(result, new qvvSimpleTriangulator());
}

misc::qvAutoPointer<qvvWorkpieceRenderer>&
CreateExtFieldRenderer(misc::qvAutoPointer<qvvWorkpieceRenderer>& result)
{
    return Install(result, new qvvExtWorkpieceRenderer());
}

// The setting is read at the moment of creation. Changing it later affects the renderers made
// afterwards, not one that a workpiece already has.
misc::qvAutoPointer<qvvWorkpieceRenderer>&
CreateDexelBlockRenderer(misc::qvAutoPointer<qvvWorkpieceRenderer>& result)
{
    switch (qvvEngineDebug::GetInstance()->OrthoUseTriangulatorToRender)
    {
    case kOrthoRendererMarchingCubes:
        return Install(result, new qvv3OrthoWorkpieceRenderer());
    case kOrthoRendererCubeTopology:
        return Install(result, new qvv3OrthoWorkpieceRendererKR());
    default:
        return Install(result, new qvv3OrthoWorkpieceRendererDebug());
    }
}

misc::qvAutoPointer<qvvTriangulator>&
CreateTriangulatorForFieldModel(misc::qvAutoPointer<qvvTriangulator>& triangulator,
                                int representation)
{
    return CreatorsOf(representation).triangulator(triangulator);
}

misc::qvAutoPointer<qvvWorkpieceRenderer>&
CreateRendererForFieldModel(misc::qvAutoPointer<qvvWorkpieceRenderer>& renderer, int representation)
{
    return CreatorsOf(representation).renderer(renderer);
}

// For QVV_FM_DEXELBLOCK the row gives an extended field with three views, a
// qvv3OrthoWorkpieceTriangulator and the renderer that the debug settings select.
misc::qvAutoPointer<qvvWorkpiece>& CreateWorkpiece(misc::qvAutoPointer<qvvWorkpiece>& workpiece,
                                                   int representation)
{
    const FieldModelCreators& creators = CreatorsOf(representation);
    // All three are made before the caller's pointer is touched: a failure
    // on the way leaves the caller's workpiece in place.
    misc::qvAutoPointer<qvvWorkpiece> created;
    creators.workpiece(created);
    misc::qvAutoPointer<qvvTriangulator> triangulator;
    created->SetTriangulator(creators.triangulator(triangulator));
    misc::qvAutoPointer<qvvWorkpieceRenderer> renderer;
    created->SetRenderer(creators.renderer(renderer));
    // Nothing after this assignment can fail, and a workpiece the caller held before is replaced
    // only here.
    workpiece = created;
    return workpiece;
}

void InitDebugDrawingDefaults(qvvEngineDebug& settings)
{
    // The defaults live in the one settings table; only its "Turning" rows
    // are taken here.
#define QVV_INIT_DebugEngine(member, value)
#define QVV_INIT_Turning(member, value) settings.member = value;
// Pastes the section name of a table row into a macro name: a Turning row becomes an assignment to
// the settings, a DebugEngine row becomes nothing. A row of a new section needs its own QVV_INIT_
// macro here, otherwise the expansion does not compile.
#define QVV_INIT_SETTING(section, kind, member, key, value) QVV_INIT_##section(member, value)
    QVV_ENGINE_DEBUG_SETTINGS(QVV_INIT_SETTING)
#undef QVV_INIT_SETTING
#undef QVV_INIT_Turning
#undef QVV_INIT_DebugEngine
}

void WriteVerificationResultVector(misc::qvBOBasicTypes& writer,
                                   const qvVeskanVerifier::VerificationResultVector& results)
{
    // Checked in full first: a refused value must not leave half a record in
    // the log.
    if (writer.IsCompact())
    {
        // The count and each mask are tested on their own, so 65535 results with masks up to 65535
        // still pass. Outside compact streams only the count can be too large, because a 32-bit
        // mask fits whatever its value.
        CheckCompactValue(static_cast<double>(results.size()));
        for (const qvVeskanVerifier::VerificationResult& result : results)
            CheckCompactValue(result.m_collisionMask);
    }
    else if (results.size() > std::numeric_limits<uint32_t>::max())
    {
        throw misc::qvRangeException<double>(0.0, std::numeric_limits<uint32_t>::max(),
                                             static_cast<double>(results.size()), 0);
    }
    writer << static_cast<uint32_t>(results.size());
    for (const qvVeskanVerifier::VerificationResult& result : results)
    {
        // In a stream that is not compact a negative mask survives the round trip: -1 is written
        // as 4294967295, and the reader's cast to int32_t turns it back into -1.
        writer << static_cast<uint32_t>(result.m_collisionMask);
        writer << result.m_cut;
    }
}

void ReadVerificationResultVector(misc::qvBIBasicTypes& reader,
                                  qvVeskanVerifier::VerificationResultVector& results)
{
    uint32_t count = 0;
    reader >> count;
    // No reserve by the count: it is not trusted before the data is read.
    qvVeskanVerifier::VerificationResultVector read;
    // Mask and cut flag must be read in the order the writer put them. A count of 0 skips the loop
    // and leaves the caller's vector unchanged.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t mask = 0;
        bool cut = false;
        reader >> mask;
        reader >> cut;
        qvVeskanVerifier::VerificationResult result;
        result.m_collisionMask = static_cast<int32_t>(mask);
        result.m_cut = cut;
        // Both ids are set explicitly so that a replayed result carries fixed markers instead of
        // whatever the struct starts with.
        result.m_moveId = -1.0f;
        result.m_toolId = std::numeric_limits<int32_t>::min();
        read.push_back(result);
    }
    // Reached once every record has been read. Entries the caller already had stay in front of the
    // new ones.
    results.insert(results.end(), read.begin(), read.end());
}

} // namespace Verifier
