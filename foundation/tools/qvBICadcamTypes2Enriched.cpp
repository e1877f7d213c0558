#include "foundation/tools/qvBICadcamTypes2.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvEnrichedPostedTP.h"

#include <string>
#include <vector>

namespace cadcam
{
namespace
{

// Versions at which the enriched move record changed.
constexpr uint32_t kEnrichedValuesAsFloats = 133;
constexpr uint32_t kEnrichedMoveKind = 204;
constexpr uint32_t kEnrichedMoveAttributes = 366;

// Records of up to this many axes are gathered without the heap.
constexpr uint32_t kInlineAxisCount = 16;

// Moves of streams that carry no kind.
constexpr int32_t kDefaultEnrichedMoveKind = 8;

} // namespace

misc::qvBinInputStream& qvBICadcamTypes2::operator>>(qvEnrichedPostedMove& move)
{
    const uint32_t count = m_basicReader.ReadSize();
    // Refused before anything is read, as the record's constructor would.
    if (count > qvEnrichedPostedMove::MaxAxisCount)
        throw qvcadcamException(qvcadcamException::INVALID_NUMBER_OF_AXES);
    // Everything is read before the record changes: the values grow as the
    // stream delivers them, so a count the stream cannot back ends at the
    // stream's end, and a short record leaves the caller's record as it was.
    // The usual few axes need no heap at all.
    float fewValues[kInlineAxisCount];
    std::vector<float> manyValues;
    for (uint32_t i = 0; i < count; ++i)
    {
        float value = 0.0f;
        if (m_version < kEnrichedValuesAsFloats)
        {
            double stored = 0.0;
            m_basicReader >> stored;
            value = static_cast<float>(stored);
        }
        else
            m_basicReader >> value;
        if (count <= kInlineAxisCount)
            fewValues[i] = value;
        else
            manyValues.push_back(value);
    }
    const float* values = count <= kInlineAxisCount ? fewValues : manyValues.data();
    qvEnrichedPostedMove read(count);
    for (uint32_t i = 0; i < count; ++i)
        read.SetAxisValue(i, values[i]);
    std::string name;
    m_basicReader >> name;
    read.SetOptionalString(name);
    bool rapid = false;
    m_basicReader >> rapid;
    read.SetRapid(rapid);
    float feedRate = 0.0f;
    float spindleSpeed = 0.0f;
    float time = 0.0f;
    m_basicReader >> feedRate;
    m_basicReader >> spindleSpeed;
    m_basicReader >> time;
    read.SetFeedRate(feedRate);
    read.SetSpindleSpeed(spindleSpeed);
    read.SetTime(time);
    int32_t kind = kDefaultEnrichedMoveKind;
    if (m_version >= kEnrichedMoveKind)
        ReadAxisValuesKind(kind);
    read.SetKind(kind);
    if (m_version >= kEnrichedMoveAttributes)
    {
        const uint32_t attributeCount = m_basicReader.ReadSize();
        qvEnrichedPostedMove::AttributeList& attributes = read.GetAttributes();
        for (uint32_t i = 0; i < attributeCount; ++i)
        {
            misc::qvAutoPointer<qvExtendedMoveAttribute> attribute;
            ReadMoveAttribute(attribute);
            attributes.push_back(attribute);
        }
    }
    // The stream holds no second flag: it ends clear, as on a new record.
    move = read;
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::operator>>(qvEnrichedPostedTP& path)
{
    const uint32_t count = m_basicReader.ReadSize();
    // No reservation from the count: each move is read before it is
    // appended, so a count the stream cannot back ends at the stream's end.
    for (uint32_t i = 0; i < count; ++i)
    {
        qvEnrichedPostedMove move(0);
        *this >> move;
        path.AddMove(move);
    }
    return m_stream;
}

} // namespace cadcam
