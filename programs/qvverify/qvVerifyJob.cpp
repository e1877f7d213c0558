#include "programs/qvverify/qvVerifyJob.h"

#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "foundation/tools/qvTypedRevolvedTool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef qvPocketDesign Design;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
constexpr double kPi = 3.14159265358979323846;
// Samples per quarter circle of the mesh: the chord error on the largest
// radius (corner plus ball) stays near a thousandth of a millimetre.
constexpr int kArcSamples = 64;
constexpr int kFilletSamples = 32;

// A rounded rectangle around the pocket's centre.
struct RoundedRect
{
    double halfX, halfY, radius;

    // Half the chord at height y above the centre (|y| <= halfY).
    double HalfChord(double y) const
    {
        const double straight = halfY - radius;
        const double dy = std::fabs(y) - straight;
        if (dy <= 0.0)
            return halfX;
        return halfX - radius + std::sqrt(std::max(0.0, radius * radius - dy * dy));
    }

    // Boundary points and outward normals, counter-clockwise from the
    // corner of positive x and y, four quarter circles of samples+1 points.
    void Boundary(int samples, std::vector<double>& xs, std::vector<double>& ys,
                  std::vector<double>& nxs, std::vector<double>& nys) const
    {
        const double sx[4] = {1, -1, -1, 1};
        const double sy[4] = {1, 1, -1, -1};
        for (int corner = 0; corner < 4; ++corner)
            for (int k = 0; k <= samples; ++k)
            {
                const double a = (corner + double(k) / samples) * kPi / 2.0;
                const double nx = std::cos(a), ny = std::sin(a);
                xs.push_back(sx[corner] * (halfX - radius) + radius * nx);
                ys.push_back(sy[corner] * (halfY - radius) + radius * ny);
                nxs.push_back(nx);
                nys.push_back(ny);
            }
    }
};

RoundedRect FloorRegion()
{
    return {Design::kFloorLength / 2.0, Design::kFloorWidth / 2.0, Design::kFloorCornerRadius};
}

cadcam::qvConstToolPtr FlatMill(double diameter)
{
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(diameter, cadcam::qvHolderDefinition<double>(40, 30, kMetric), 45, 25,
                              cadcam::qvArborDefinition<double>(16, 15, kMetric), kMetric)));
}

cadcam::qvConstToolPtr BallMill(double diameter)
{
    return cadcam::qvConstToolPtr(misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvSpherMill(
        diameter, cadcam::qvHolderDefinition<double>(40, 30, kMetric), 45, 25,
        cadcam::qvArborDefinition<double>(16, 15, kMetric),
        cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, 25, kMetric),
        kMetric)));
}

// Appends moves to a job, splitting feed moves into short pieces as a
// controller's interpolation would.
class PathBuilder
{
public:
    explicit PathBuilder(qvVerifyJob& job) : m_job(job) {}

    void SetTool(int32_t index) { m_tool = index; }
    void StartAt(const P3& point) { m_at = point; }
    const P3& At() const { return m_at; }

    void Rapid(const P3& to) { Append(to, true); }

    void Feed(const P3& to)
    {
        const float dx = to.x - m_at.x, dy = to.y - m_at.y, dz = to.z - m_at.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const int pieces = std::max(1, int(std::ceil(length / Design::kSegmentLength - 1e-4f)));
        const P3 from = m_at;
        for (int k = 1; k <= pieces; ++k)
        {
            const float t = float(k) / pieces;
            Append(k == pieces ? to : P3(from.x + t * dx, from.y + t * dy, from.z + t * dz), false);
        }
    }

    // Down onto a level from above the stock, from wherever the tool is.
    void PlungeAt(float x, float y, float z)
    {
        const float above = Design::kStockZ + 1.0f;
        // Out of the material at feed; rapids only above the stock.
        if (m_at.z < above)
            Feed(P3(m_at.x, m_at.y, above));
        Rapid(P3(m_at.x, m_at.y, Design::kStockZ + Design::kSafeHeight));
        Rapid(P3(x, y, Design::kStockZ + Design::kSafeHeight));
        Rapid(P3(x, y, above));
        Feed(P3(x, y, z));
    }

    void Retract()
    {
        Feed(P3(m_at.x, m_at.y, Design::kStockZ + 1.0f));
        Rapid(P3(m_at.x, m_at.y, Design::kStockZ + Design::kSafeHeight));
    }

    // Zigzag lines along x over the region at height z, then once around
    // its boundary.
    void ClearRegion(const RoundedRect& region, float z, float stepOver, bool plunge)
    {
        const double cx = Design::kCentreX, cy = Design::kCentreY;
        const int lines = std::max(1, int(std::ceil(2.0 * region.halfY / stepOver - 1e-9)));
        for (int k = 0; k <= lines; ++k)
        {
            const double y = -region.halfY + 2.0 * region.halfY * k / lines;
            const double half = region.HalfChord(y);
            const double x0 = (k % 2 == 0) ? -half : half;
            const P3 start(float(cx + x0), float(cy + y), z);
            if (k == 0 && plunge)
                PlungeAt(start.x, start.y, z);
            else
                Feed(start);
            Feed(P3(float(cx - x0), float(cy + y), z));
        }
        std::vector<double> xs, ys, nxs, nys;
        region.Boundary(kArcSamples / 4, xs, ys, nxs, nys);
        size_t nearest = 0;
        double best = std::numeric_limits<double>::max();
        for (size_t i = 0; i < xs.size(); ++i)
        {
            const double d = std::hypot(cx + xs[i] - m_at.x, cy + ys[i] - m_at.y);
            if (d < best)
            {
                best = d;
                nearest = i;
            }
        }
        for (size_t k = 0; k <= xs.size(); ++k)
        {
            const size_t i = (nearest + k) % xs.size();
            Feed(P3(float(cx + xs[i]), float(cy + ys[i]), z));
        }
    }

private:
    void Append(const P3& to, bool rapid)
    {
        qvVerifyMove move;
        move.m_from = m_at;
        move.m_to = to;
        move.m_toolIndex = m_tool;
        move.m_rapid = rapid;
        move.m_moveId = kFirstMoveId + static_cast<uint32_t>(m_job.m_moves.size());
        m_job.m_moves.push_back(move);
        m_at = to;
    }

    qvVerifyJob& m_job;
    int32_t m_tool = 0;
    P3 m_at;
};

} // namespace

double qvPocketDesign::PocketVolume()
{
    const double length = kFloorLength, width = kFloorWidth, rho = kFloorCornerRadius;
    const double r = kBallRadius, depth = kDepth;
    const double area = length * width - (4.0 - kPi) * rho * rho;
    const double perimeter = 2.0 * (length + width) - (8.0 - 2.0 * kPi) * rho;
    // The straight part above the ball centres, then the lower half of the
    // floor region's offset by the ball (slab, half cylinders, half ball).
    const double upper = (depth - r) * (area + perimeter * r + kPi * r * r);
    const double lower = area * r + perimeter * kPi * r * r / 4.0 + 2.0 / 3.0 * kPi * r * r * r;
    return upper + lower;
}

qvVerifyJob MakeBuiltInJob()
{
    qvVerifyJob job;
    job.m_stock = {0.0f, 0.0f, 0.0f, Design::kStockX, Design::kStockY, Design::kStockZ};
    job.m_tools.push_back(
        {FlatMill(2.0 * Design::kFlatRadius), Design::kFlatToolId, "flat end mill D10"});
    job.m_tools.push_back(
        {BallMill(2.0 * Design::kBallRadius), Design::kBallToolId, "ball mill D6"});
    job.m_target = MakePocketedBlock();

    PathBuilder path(job);
    path.StartAt(P3(Design::kCentreX, Design::kCentreY, Design::kStockZ + Design::kSafeHeight));

    // Roughing: the flat mill's footprint reaches one millimetre past the
    // floor region, which the pocket exceeds at every rough level.
    const RoundedRect floor = FloorRegion();
    const double inset = Design::kFlatRadius - 1.0;
    const RoundedRect rough{floor.halfX - inset, floor.halfY - inset, floor.radius - inset};
    const float bottom = Design::kStockZ - Design::kDepth;
    const float lastLevel = bottom + Design::kFloorAllowance;
    path.SetTool(0);
    for (float z = Design::kStockZ - Design::kRoughStepDown;; z -= Design::kRoughStepDown)
    {
        const float level = std::max(z, lastLevel);
        path.ClearRegion(rough, level, Design::kRoughStepOver, true);
        if (level == lastLevel)
            break;
    }
    path.Retract();

    // Finishing: the ball centres sweep the floor region once.
    path.SetTool(1);
    path.ClearRegion(floor, bottom, Design::kFinishStepOver, true);
    path.Retract();
    return job;
}

misc::qvAutoPointer<cadcam::qvTMesh<float>> MakePocketedBlock()
{
    typedef cadcam::qvTMesh<float> Mesh;
    const double cx = Design::kCentreX, cy = Design::kCentreY;
    const double X = Design::kStockX, Y = Design::kStockY, T = Design::kStockZ;
    const double r = Design::kBallRadius;
    const double bottom = T - Design::kDepth;
    const double centres = bottom + r;

    std::vector<double> xs, ys, nxs, nys;
    FloorRegion().Boundary(kArcSamples, xs, ys, nxs, nys);
    const uint32_t n = static_cast<uint32_t>(xs.size());
    std::vector<P3> points;
    // Rings of the fillet from the floor's edge up to the ball centres, then
    // the rim at the top.
    for (int j = 0; j <= kFilletSamples; ++j)
    {
        const double phi = j * kPi / 2.0 / kFilletSamples;
        for (uint32_t i = 0; i < n; ++i)
            points.push_back(P3(float(cx + xs[i] + nxs[i] * r * std::sin(phi)),
                                float(cy + ys[i] + nys[i] * r * std::sin(phi)),
                                float(centres - r * std::cos(phi))));
    }
    const uint32_t rim = static_cast<uint32_t>(points.size());
    for (uint32_t i = 0; i < n; ++i)
        points.push_back(
            P3(float(cx + xs[i] + nxs[i] * r), float(cy + ys[i] + nys[i] * r), float(T)));
    const uint32_t floorCentre = static_cast<uint32_t>(points.size());
    points.push_back(P3(float(cx), float(cy), float(bottom)));

    // Where the ray from the centre through each rim point meets the block's
    // side: 0 at x = X, 1 at y = Y, 2 at x = 0, 3 at y = 0.
    const uint32_t outer = static_cast<uint32_t>(points.size());
    std::vector<int> sideOf(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        const double dx = xs[i] + nxs[i] * r, dy = ys[i] + nys[i] * r;
        const double tx = dx > 0 ? (X - cx) / dx : dx < 0 ? -cx / dx : 1e300;
        const double ty = dy > 0 ? (Y - cy) / dy : dy < 0 ? -cy / dy : 1e300;
        const double t = std::min(tx, ty);
        sideOf[i] = tx <= ty ? (dx > 0 ? 0 : 2) : (dy > 0 ? 1 : 3);
        double px = cx + dx * t, py = cy + dy * t;
        // On the side exactly.
        if (sideOf[i] == 0)
            px = X;
        else if (sideOf[i] == 2)
            px = 0;
        else if (sideOf[i] == 1)
            py = Y;
        else
            py = 0;
        points.push_back(P3(float(px), float(py), float(T)));
    }
    // The top corners after side s, counter-clockwise, then the bottom ones.
    const uint32_t topCorner = static_cast<uint32_t>(points.size());
    const double cornerX[4] = {X, 0, 0, X}, cornerY[4] = {Y, Y, 0, 0};
    for (int s = 0; s < 4; ++s)
        points.push_back(P3(float(cornerX[s]), float(cornerY[s]), float(T)));
    const uint32_t bottomCorner = static_cast<uint32_t>(points.size());
    for (int s = 0; s < 4; ++s)
        points.push_back(P3(float(cornerX[s]), float(cornerY[s]), 0.0f));

    std::vector<std::array<uint32_t, 3>> faces;
    // Pocket surface: its normals point into the pocket.
    for (int j = 0; j <= kFilletSamples; ++j)
    {
        const uint32_t low = j * n;
        const uint32_t high = j == kFilletSamples ? rim : (j + 1) * n;
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint32_t next = (i + 1) % n;
            faces.push_back({low + i, high + next, low + next});
            faces.push_back({low + i, high + i, high + next});
        }
    }
    for (uint32_t i = 0; i < n; ++i)
        faces.push_back({floorCentre, i, (i + 1) % n});
    // Top face between the rim and the block's edge.
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t next = (i + 1) % n;
        const uint32_t qi = rim + i, qn = rim + next, bi = outer + i, bn = outer + next;
        if (sideOf[i] == sideOf[next])
        {
            faces.push_back({qi, bi, bn});
            faces.push_back({qi, bn, qn});
        }
        else
        {
            const uint32_t corner = topCorner + static_cast<uint32_t>(sideOf[i]);
            faces.push_back({corner, bn, qn});
            faces.push_back({corner, qn, qi});
            faces.push_back({corner, qi, bi});
        }
    }
    // The four sides: the top edge holds the ray points of that side.
    for (int s = 0; s < 4; ++s)
    {
        // Seen from outside, left to right: from the corner before the side
        // to the corner after it.
        std::vector<std::pair<double, uint32_t>> top;
        const uint32_t before = topCorner + static_cast<uint32_t>((s + 3) % 4);
        const uint32_t after = topCorner + static_cast<uint32_t>(s);
        auto along = [&](uint32_t index)
        {
            const P3& p = points[index];
            return s == 0 ? p.y : s == 1 ? -p.x : s == 2 ? -p.y : p.x;
        };
        top.push_back({along(before), before});
        top.push_back({along(after), after});
        for (uint32_t i = 0; i < n; ++i)
            if (sideOf[i] == s)
                top.push_back({along(outer + i), outer + i});
        std::sort(top.begin(), top.end());
        const uint32_t leftBottom = bottomCorner + static_cast<uint32_t>((s + 3) % 4);
        const uint32_t rightBottom = bottomCorner + static_cast<uint32_t>(s);
        faces.push_back({leftBottom, rightBottom, top.back().second});
        for (size_t k = top.size() - 1; k > 0; --k)
            faces.push_back({leftBottom, top[k].second, top[k - 1].second});
    }
    faces.push_back({bottomCorner + 2, bottomCorner + 1, bottomCorner + 0});
    faces.push_back({bottomCorner + 2, bottomCorner + 0, bottomCorner + 3});

    misc::qvAutoPointer<Mesh::PointList> pointList(new Mesh::PointList(points));
    misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList());
    for (const std::array<uint32_t, 3>& f : faces)
    {
        const P3& a = points[f[0]];
        const P3& b = points[f[1]];
        const P3& c = points[f[2]];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0)
        {
            nx /= length;
            ny /= length;
            nz /= length;
        }
        triangles->push_back(
            cadcam::qvMeshTriangle<P3>(f[0], f[1], f[2], P3(float(nx), float(ny), float(nz))));
    }
    return misc::qvAutoPointer<Mesh>(new Mesh(pointList, triangles, kMetric));
}
