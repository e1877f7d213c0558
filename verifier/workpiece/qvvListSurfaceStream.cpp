#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/workpiece/qvvListSurface.h"
#include "verifier/workpiece/qvvWorkpieceTolerances.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace Verifier
{
namespace
{

// A count in the stream is trusted for an allocation only this far; larger
// nails grow as their elements actually arrive.
constexpr uint32_t kLargestReserve = 4096;
// Boundaries a loaded surface may hold in all (8 GiB of records): a corrupt
// stream long enough to pass the end-of-data checks still cannot exhaust
// memory.
constexpr uint64_t kMaxLoadedElements = uint64_t(1) << 28;
constexpr uint32_t kCompactCountLimit = std::numeric_limits<uint16_t>::max();

void WriteByte(misc::qvBinOutputStream& stream, uint8_t value)
{
    uint64_t count = 1;
    stream.Write(&value, count);
}

} // namespace

void qvvListSurface::Serialize(misc::qvBinOutputStream& stream, bool compact) const
{
    QVV_DEBUG_LOG("void qvvListSurface::Serialize(VerifierUtil::qvvBinOutputStream&)");
    // A compact stream keeps 2 bytes of a count: refuse before writing rather
    // than leave a stream that reads back out of step.
    const uint64_t limit = compact ? kCompactCountLimit : std::numeric_limits<uint32_t>::max();
    const bool fits =
        size() <= limit && std::all_of(begin(), end(),
                                       [limit](const qvvSurfaceElementList* nail)
                                       { return nail == nullptr || nail->size() <= limit; });
    if (!fits)
        throw misc::qvException(0, "Cannot serialize ListSurface: count too large for the stream.",
                                nullptr);

    misc::qvBOBasicTypes writer(stream, compact);
    writer << static_cast<uint32_t>(size());
    for (const qvvSurfaceElementList* nail : *this)
    {
        const uint32_t count = nail == nullptr ? 0 : static_cast<uint32_t>(nail->size());
        writer << count;
        if (count == 0)
            continue;
        for (const qvvSurfaceElement& element : *nail)
        {
            writer << element.m_height;
            writer << element.m_data.m_normalX;
            writer << element.m_data.m_normalY;
            writer << element.m_data.m_normalZ;
            writer << element.m_data.m_value;
            WriteByte(stream, element.m_data.m_flag);
            writer << element.m_data.m_marker;
        }
    }
}

void qvvListSurface::Deserialize(misc::qvBIBasicTypes& reader)
{
    const uint32_t cellCount = reader.ReadSize();
    QVV_DEBUG_LOG("nSurfaceSize: " + std::to_string(cellCount));
    if (cellCount == 0)
        return;
    if (cellCount != size())
        throw misc::qvException(0, "Cannot deserialize ListSurface: Different nailcount.", nullptr);

    // Everything is read into fresh nails first; the surface changes only
    // once the whole record has arrived.
    std::vector<std::unique_ptr<qvvSurfaceElementList>> loaded(cellCount);
    uint64_t total = 0;
    for (uint32_t i = 0; i < cellCount; ++i)
    {
        const uint32_t count = reader.ReadSize();
        if (count == 0)
            continue;
        total += count;
        if (total > kMaxLoadedElements)
            throw misc::qvException(0, "Cannot deserialize ListSurface: Too many elements.",
                                    nullptr);
        std::unique_ptr<qvvSurfaceElementList> nail(new qvvSurfaceElementList());
        nail->reserve(std::min(count, kLargestReserve));
        for (uint32_t k = 0; k < count; ++k)
        {
            qvvSurfaceElement element;
            reader >> element.m_height;
            reader >> element.m_data.m_normalX;
            reader >> element.m_data.m_normalY;
            reader >> element.m_data.m_normalZ;
            reader >> element.m_data.m_value;
            reader >> element.m_data.m_flag;
            reader >> element.m_data.m_marker;
            element.m_data.m_pending = 0;
            element.m_id = -1;
            nail->push_back(element);
        }
        nail->UpdateTopHeight();
        loaded[i] = std::move(nail);
    }

    DestroyField();
    for (uint32_t i = 0; i < cellCount; ++i)
    {
        // A nail without boundaries is the empty nail: a loaded surface costs
        // no more than the one that was saved.
        (*this)[i] = loaded[i] ? loaded[i].release() : &m_emptyNail;
    }
}

void qvvListSurface::Serialize(VerifierUtil::qvvBinOutputStream& stream)
{
    Serialize(stream.GetBinStream(), false);
}

void qvvListSurface::Deserialize(VerifierUtil::qvvBinInputStream& stream)
{
    Deserialize(stream.GetBasicReader());
}

} // namespace Verifier
