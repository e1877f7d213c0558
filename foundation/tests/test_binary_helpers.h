#pragma once

#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvmeasuresException.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvLostDataList.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace binary_test
{

const std::string kEndOfStream = "Unexpected end of binary log stream!";
const std::string kNull = "Accessing QV_NULL pointer";

// Builds a byte fixture field by field, little-endian.
class Bytes
{
public:
    Bytes& U8(uint8_t v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U16(uint16_t v) { return Raw(&v, 2); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& U64(uint64_t v) { return Raw(&v, 8); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    Bytes& P2(double x, double y) { return F64(x).F64(y); }
    Bytes& P3(double x, double y, double z) { return F64(x).F64(y).F64(z); }
    Bytes& Add(const std::string& more)
    {
        m_bytes += more;
        return *this;
    }
    // A tagged 2d point record.
    Bytes& Point2d(double x, double y) { return I32(0).P2(x, y); }
    const std::string& Str() const { return m_bytes; }
    operator std::string() const { return m_bytes; }

private:
    Bytes& Raw(const void* v, size_t n)
    {
        // The build machine is little-endian, as the format is.
        m_bytes.append(static_cast<const char*>(v), n);
        return *this;
    }
    std::string m_bytes;
};

// The call must throw exactly E with this code and text.
template <class E>
void ExpectError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected " << code << " \"" << text << "\"";
    }
    catch (const misc::qvException& error)
    {
        EXPECT_NE(nullptr, dynamic_cast<const E*>(&error)) << "other exception class";
        EXPECT_EQ(code, error.GetErrorCode());
        EXPECT_EQ(text, error.GetErrorMessage());
    }
}

// Code-0 errors of the base class.
inline void ExpectPlainError(const std::function<void()>& call, const std::string& text)
{
    ExpectError<misc::qvException>(call, 0, text);
}

// A reader over a fixture with the stream it reads.
struct Reader
{
    Reader(const std::string& bytes, uint32_t version, bool compact = false, bool sizes64 = false)
        : m_in(bytes), m_reader(m_in, version, compact, m_lost, false, sizes64)
    {
    }
    qvtest::MemoryInput m_in;
    cadcam::LostDataList m_lost;
    cadcam::qvBICadcamTypes2 m_reader;
};

} // namespace binary_test
