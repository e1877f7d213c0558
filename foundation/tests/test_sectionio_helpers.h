#pragma once

#include "foundation/misc/qvMeasurable.h"
#include "foundation/tests/test_binary_helpers.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "testing/qvTestToolPath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sectionio_test
{

// Builds a fixture field by field in the widths of one stream kind: the
// version decides which move fields exist, compact halves the integers and
// stores doubles as floats, 64-bit sizes widen the size fields.
class Record
{
public:
    explicit Record(uint32_t version, bool compact = false, bool sizes64 = false)
        : m_version(version), m_compact(compact), m_sizes64(sizes64)
    {
    }

    Record& Int(int32_t v)
    {
        if (m_compact)
            m_bytes.U16(static_cast<uint16_t>(static_cast<int16_t>(v)));
        else
            m_bytes.I32(v);
        return *this;
    }
    Record& Count(uint32_t v)
    {
        if (m_compact)
            m_bytes.U16(static_cast<uint16_t>(v));
        else
            m_bytes.U32(v);
        return *this;
    }
    Record& Size(uint64_t v)
    {
        if (m_sizes64)
            m_bytes.U64(v);
        else
            Count(static_cast<uint32_t>(v));
        return *this;
    }
    Record& Dbl(double v)
    {
        if (m_compact)
            m_bytes.F32(static_cast<float>(v));
        else
            m_bytes.F64(v);
        return *this;
    }
    Record& Flt(float v)
    {
        m_bytes.F32(v);
        return *this;
    }
    Record& Byte(uint8_t v)
    {
        m_bytes.U8(v);
        return *this;
    }
    Record& P3(double x, double y, double z) { return Dbl(x).Dbl(y).Dbl(z); }
    Record& Text(const std::string& text)
    {
        Size(text.size());
        m_bytes.Add(text);
        return *this;
    }
    Record& Raw(const std::string& bytes)
    {
        m_bytes.Add(bytes);
        return *this;
    }

    // The common move fields of the version: position, feed, rapid flag,
    // the dropped integer before 80, kind, orientation (0, 0, 1) and, from
    // 175, the key.
    Record& MoveFields(double x, double y, double z, double key, double feed = 100.0)
    {
        P3(x, y, z).Dbl(feed).Byte(0);
        if (m_version < 80)
            Int(0);
        Int(0).P3(0, 0, 1);
        if (m_version >= 175)
            Dbl(key);
        return *this;
    }
    // A tagged three-axis move.
    Record& Move3(double x, double y = 0.0, double z = 0.0, double key = 0.0)
    {
        return Int(2).MoveFields(x, y, z, key);
    }
    // A tagged five-axis move with its extras.
    Record& Move5(double x, double key, uint32_t extra)
    {
        Int(1).MoveFields(x, 0, 0, key).Byte(1).P3(1, 0, 0).P3(0, 1, 0);
        if (m_version >= 91)
            Size(extra);
        return *this;
    }

    uint32_t Version() const { return m_version; }
    const std::string& Str() const { return m_bytes.Str(); }
    operator std::string() const { return m_bytes.Str(); }

private:
    uint32_t m_version;
    bool m_compact;
    bool m_sizes64;
    binary_test::Bytes m_bytes;
};

using TestToolPath = qvtest::ToolPath;

using binary_test::Reader;

// A three-axis move at x pointing up the z axis.
inline cadcam::qvMovePointer MakeMove(double x)
{
    cadcam::qvMovePointer move(new cadcam::qv3axMove());
    move->SetPosition(cadcam::qvTPoint3d<double>(x, 0.0, 0.0));
    move->SetOrientation(cadcam::qvTPoint3d<double>(0.0, 0.0, 1.0));
    return move;
}

// The x coordinates of the moves a walk meets, in walk order.
template <class Collection> std::vector<double> WalkX(const Collection& collection)
{
    std::vector<double> xs;
    for (typename Collection::const_iterator it = collection.Begin(); it != collection.End(); ++it)
        xs.push_back((*it)->GetPosition().x);
    return xs;
}

} // namespace sectionio_test
