#pragma once

// Independent matrix arithmetic for the machine-model tests: long double
// matrices, products and rotations about a line by Rodrigues' formula, to
// check the float matrices of the kinematic tree against.

#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "post/machine/mkdKinematicObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace machine_model_oracle
{

typedef cadcam::qvMatrix<float, 4, 4> FloatMatrix;
typedef std::array<long double, 16> Exact;

inline Exact ExactIdentity()
{
    Exact m{};
    for (int i = 0; i < 4; ++i)
        m[i * 4 + i] = 1.0L;
    return m;
}

inline Exact ExactProduct(const Exact& a, const Exact& b)
{
    Exact p{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            long double sum = 0.0L;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            p[r * 4 + c] = sum;
        }
    return p;
}

inline Exact ExactTranslation(long double x, long double y, long double z)
{
    Exact m = ExactIdentity();
    m[3] = x;
    m[7] = y;
    m[11] = z;
    return m;
}

// Rotation by the angle in degrees about the line through the point along the
// direction (normalised here), right-hand rule:
// R = cos I + sin [d]x + (1 - cos) d d^T, translation p - R p.
inline Exact ExactRotationAboutLine(std::array<long double, 3> d, std::array<long double, 3> p,
                                    long double degrees)
{
    const long double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (long double& v : d)
        v /= length;
    const long double a = degrees * 3.14159265358979323846264338327950288L / 180.0L;
    const long double c = std::cos(a);
    const long double s = std::sin(a);
    const long double cross[3][3] = {{0, -d[2], d[1]}, {d[2], 0, -d[0]}, {-d[1], d[0], 0}};
    Exact m = ExactIdentity();
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m[r * 4 + k] = (r == k ? c : 0.0L) + s * cross[r][k] + (1.0L - c) * d[r] * d[k];
    for (int r = 0; r < 3; ++r)
    {
        long double rp = 0.0L;
        for (int k = 0; k < 3; ++k)
            rp += m[r * 4 + k] * p[k];
        m[r * 4 + 3] = p[r] - rp;
    }
    return m;
}

inline Exact ToExact(const FloatMatrix& m)
{
    Exact e{};
    for (int i = 0; i < 16; ++i)
        e[i] = m.m_values[i];
    return e;
}

inline FloatMatrix ToFloat(const Exact& e)
{
    FloatMatrix m;
    for (int i = 0; i < 16; ++i)
        m.m_values[i] = static_cast<float>(e[i]);
    return m;
}

inline std::array<long double, 3> ExactApply(const Exact& m, const std::array<long double, 3>& p)
{
    std::array<long double, 3> q{};
    for (int r = 0; r < 3; ++r)
        q[r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
    return q;
}

// Float agreement: the rotation part within rotationTolerance, the
// translation within translationTolerance times (1 + the largest expected
// translation component).
inline void ExpectMatrixNear(const FloatMatrix& actual, const Exact& expected,
                             long double rotationTolerance = 1e-5L,
                             long double translationTolerance = 1e-5L)
{
    long double scale = 1.0L;
    for (int r = 0; r < 3; ++r)
        scale = std::max(scale, std::fabs(expected[r * 4 + 3]));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            const long double tolerance =
                (c == 3 && r < 3) ? translationTolerance * (1.0L + scale) : rotationTolerance;
            EXPECT_NEAR(static_cast<double>(actual(r, c)), static_cast<double>(expected[r * 4 + c]),
                        static_cast<double>(tolerance))
                << "element (" << r << ", " << c << ")";
        }
}

inline void ExpectMatrixEqual(const FloatMatrix& actual, const FloatMatrix& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(actual.m_values[i], expected.m_values[i]) << "element " << i;
}

inline bool SameMatrix(const FloatMatrix& a, const FloatMatrix& b)
{
    return std::equal(std::begin(a.m_values), std::end(a.m_values), std::begin(b.m_values));
}

// A float matrix of sixteen distinct values, none of them zero or one.
inline FloatMatrix DistinctMatrix(float offset)
{
    FloatMatrix m;
    for (int i = 0; i < 16; ++i)
        m.m_values[i] = offset + 0.25f * static_cast<float>(i) + 0.125f;
    return m;
}

// A small float mesh: one triangle over the given three points.
inline misc::qvAutoPointer<cadcam::qvTMesh<float>>
TriangleMesh(const std::vector<cadcam::qvTPoint3d<float>>& points)
{
    typedef cadcam::qvTMesh<float> Mesh;
    misc::qvAutoPointer<Mesh::PointList> pointList(new Mesh::PointList(points));
    misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList());
    triangles->push_back(cadcam::qvMeshTriangle<cadcam::qvTPoint3d<float>>(
        0, 1, 2, cadcam::qvTPoint3d<float>(0, 0, 1)));
    return misc::qvAutoPointer<Mesh>(
        new Mesh(pointList, triangles, measures::qvUnitsFactory::METRIC));
}

// The error a call throws; a failure when it throws nothing.
inline misc::qvException CaughtError(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const misc::qvException& error)
    {
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    return misc::qvException(0xFFFFFFFFu, "nothing was thrown", nullptr);
}

inline void ExpectError(const std::function<void()>& call, uint32_t code, const std::string& text)
{
    const misc::qvException error = CaughtError(call);
    EXPECT_EQ(error.GetErrorCode(), code);
    EXPECT_EQ(error.GetErrorMessage(), text);
}

// What an observer was told, with the placement the object held meanwhile.
struct Notice
{
    bool world;
    const veskan::mkdKinematicObject* object;
    FloatMatrix first;
    FloatMatrix second;
    FloatMatrix storedPlacement;
};

class RecordingObserver : public veskan::mkdKinematicTreeInterface
{
public:
    void OnWorldMatrixChanged(veskan::mkdKinematicObject* object, const FloatMatrix& world) override
    {
        m_notices.push_back(Notice{true, object, world, world, object->GetMatrix()});
    }
    void OnMatrixChanged(veskan::mkdKinematicObject* object, const FloatMatrix& oldPlacement,
                         const FloatMatrix& newPlacement) override
    {
        m_notices.push_back(Notice{false, object, oldPlacement, newPlacement, object->GetMatrix()});
    }

    std::vector<Notice> m_notices;
};

} // namespace machine_model_oracle
