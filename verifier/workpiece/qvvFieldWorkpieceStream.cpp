#include "foundation/misc/qvException.h"
#include "foundation/misc/qvmiscException.h"
#include "verifier/util/qvvBinStreams.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvFail.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Verifier
{
namespace
{

const char* const kStaticHeader = "Verifier field-workpiece ";
// Height, normal, value, flag, marker.
constexpr size_t kRecordBytes = 25;
// Records moved per read or write call.
constexpr size_t kRecordsPerChunk = 16384;
// A loaded field may hold this many nodes (8 GiB in memory): a stream whose
// size and precision claim more is refused before anything is read.
constexpr uint64_t kMaxLoadedNodes = uint64_t(1) << 28;
// The basic reader's code for a stream that ends too early.
constexpr uint32_t kEndOfStreamCode = 2018;

void StoreFloat(unsigned char* target, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        target[i] = static_cast<unsigned char>(bits >> (8 * i));
}

float LoadFloat(const unsigned char* source)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(source[i]) << (8 * i);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void StoreRecord(unsigned char* target, const qvvSurfaceElement& node)
{
    StoreFloat(target, node.m_height);
    StoreFloat(target + 4, node.m_data.m_normalX);
    StoreFloat(target + 8, node.m_data.m_normalY);
    StoreFloat(target + 12, node.m_data.m_normalZ);
    StoreFloat(target + 16, node.m_data.m_value);
    // The flag comes before the marker.
    target[20] = node.m_data.m_flag;
    StoreFloat(target + 21, node.m_data.m_marker);
}

// Pending flag and id are not saved: they take the grid defaults.
qvvSurfaceElement LoadRecord(const unsigned char* source)
{
    qvvSurfaceElement node = qvvHeightFieldGrid::DefaultElement();
    node.m_height = LoadFloat(source);
    node.m_data.m_normalX = LoadFloat(source + 4);
    node.m_data.m_normalY = LoadFloat(source + 8);
    node.m_data.m_normalZ = LoadFloat(source + 12);
    node.m_data.m_value = LoadFloat(source + 16);
    node.m_data.m_flag = source[20];
    node.m_data.m_marker = LoadFloat(source + 21);
    return node;
}

} // namespace

void qvvFieldWorkpiece::Serialize(VerifierUtil::qvvBinOutputStream& stream)
{
    QVV_DEBUG_LOG("void qvvFieldWorkpiece::Serialize(VerifierUtil::qvvBinOutputStream&)");
    const qvvNailVector& nodes = m_grid.GetElements();
    if (nodes.size() > std::numeric_limits<uint32_t>::max())
        Fail("Cannot serialize FieldWorkpiece: Too many nodes.");

    misc::qvBOBasicTypes& writer = stream.GetBasicWriter();
    writer << std::string(kStaticHeader);
    for (int i = 0; i < 3; ++i)
        writer << m_origin[i];
    for (int i = 0; i < 3; ++i)
        writer << m_origin[i] + m_size[i];
    writer << m_precision;
    for (int i = 0; i < 3; ++i)
        writer << m_size[i];
    for (int i = 0; i < 3; ++i)
        writer << m_origin[i];
    writer << static_cast<uint32_t>(nodes.size());

    std::vector<unsigned char> buffer(std::min(nodes.size(), kRecordsPerChunk) * kRecordBytes);
    misc::qvBinOutputStream& bytes = stream.GetBinStream();
    for (size_t first = 0; first < nodes.size(); first += kRecordsPerChunk)
    {
        const size_t count = std::min(kRecordsPerChunk, nodes.size() - first);
        for (size_t i = 0; i < count; ++i)
            StoreRecord(&buffer[i * kRecordBytes], nodes[first + i]);
        uint64_t length = count * kRecordBytes;
        bytes.Write(buffer.data(), length);
    }
}

void qvvFieldWorkpiece::Deserialize(VerifierUtil::qvvBinInputStream& stream)
{
    QVV_DEBUG_LOG("void qvvFieldWorkpiece::Deserialize(VerifierUtil::qvvBinInputStream& )");
    misc::qvBIBasicTypes& reader = stream.GetBasicReader();
    std::string header;
    reader >> header;
    QVV_DEBUG_LOG("Header: " + header);
    if (header != kStaticHeader)
        Fail("qvvFieldWorkpiece::Deserialize found wrong static header");

    // Everything is read and checked into temporaries; the workpiece changes
    // only once the whole record has arrived.
    float corners[6];
    for (float& corner : corners)
        reader >> corner;
    float precision = 0.0f;
    float size[3];
    float origin[3];
    reader >> precision;
    for (float& value : size)
        reader >> value;
    for (float& value : origin)
        reader >> value;
    // Refuses a precision that is not positive and finite, and sizes that are
    // negative, not finite or too fine for the grid.
    const qvVeskanVerifier::FieldCoordinateScaling x = FromLength(origin[0], size[0], precision);
    const qvVeskanVerifier::FieldCoordinateScaling y = FromLength(origin[1], size[1], precision);
    if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]) ||
        !std::isfinite(size[2]))
        Fail("Cannot deserialize FieldWorkpiece: Invalid field box.");
    const uint64_t nodeCount = static_cast<uint64_t>(x.m_count) * static_cast<uint64_t>(y.m_count);

    const uint32_t count = reader.ReadSize();
    QVV_DEBUG_LOG("nSurfaceSize: " + std::to_string(count));
    if (count == 0)
        Fail("Load File corrupt.");
    if (count != nodeCount)
        Fail("Cannot deserialize FieldWorkpiece: Different nailcount.");
    if (nodeCount > kMaxLoadedNodes)
        Fail("Cannot deserialize FieldWorkpiece: Too many nodes.");

    // The vector grows only as the records arrive: a short stream cannot
    // make it allocate what it claims.
    qvvNailVector loaded;
    std::vector<unsigned char> buffer(std::min<size_t>(count, kRecordsPerChunk) * kRecordBytes);
    misc::qvBinInputStream& bytes = stream.GetBinStream();
    for (size_t first = 0; first < count; first += kRecordsPerChunk)
    {
        const size_t chunk = std::min<size_t>(kRecordsPerChunk, count - first);
        uint64_t length = chunk * kRecordBytes;
        const uint64_t wanted = length;
        bytes.Read(buffer.data(), length);
        if (length != wanted)
            throw qvmiscException(kEndOfStreamCode);
        if (loaded.capacity() < loaded.size() + chunk)
            loaded.reserve(
                std::min<size_t>(count, std::max(2 * loaded.capacity(), loaded.size() + chunk)));
        for (size_t i = 0; i < chunk; ++i)
            loaded.push_back(LoadRecord(&buffer[i * kRecordBytes]));
    }

    m_precision = precision;
    std::copy(size, size + 3, m_size);
    std::copy(origin, origin + 3, m_origin);
    SetUpGrid();
    m_grid.GetElements().swap(loaded);
    for (qvvOpenGLRenderSubVolume& block : *m_subVolumes)
    {
        block.m_changed = 1;
        block.m_untouched = 0;
    }
    // The volume follows the loaded nodes; left uninitialised, the next
    // volume query would rebuild the stock and lose the loaded cuts.
    InitializeVolume();
}

} // namespace Verifier
