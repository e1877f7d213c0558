/*
 * Loads an STL file into an indexed triangle mesh. The whole file is read into memory, and its
 * length decides between the binary and the text branch. Both branches pass corners, three at a
 * time, to one MeshCollector, which merges equal points and computes the normals itself, so
 * normals stored in the file are not used. Take then builds the mesh in metric units, and bad
 * input leaves through Fail as an exception.
 */
#include "programs/qvverify/qvStlReader.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

namespace
{

typedef cadcam::qvTPoint3d<float> P3;
typedef cadcam::qvTMesh<float> Mesh;
constexpr size_t kBinaryHeader = 84;
constexpr size_t kBinaryFacet = 50;

[[noreturn]] void Fail(const std::string& path, const std::string& why)
{
    throw misc::qvException(0, "cannot read target " + path + ": " + why, nullptr);
}

// Gathers facets through Add and hands them over through Take, which belongs after the last Add.
// The path arguments serve only the error texts.
class MeshCollector
{
public:
    void Add(const std::array<P3, 3>& corners, const std::string& path)
    {
        std::array<uint32_t, 3> index{};
        for (int k = 0; k < 3; ++k)
        {
            const P3& p = corners[k];
            // A NaN would also break the ordering that the map of points depends on.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                Fail(path, "a corner is not a number");
            const auto key = std::make_tuple(p.x, p.y, p.z);
            auto found = m_index.find(key);
            if (found == m_index.end())
            {
                // The index of a new point is the size of the list before it is appended, so map
                // and list must grow together. Points match only when their coordinates compare
                // equal, without tolerance; 0 and -0 count as equal and the first one seen is
                // kept.
                found = m_index.emplace(key, static_cast<uint32_t>(m_points.size())).first;
                m_points.push_back(p);
            }
            index[k] = found->second;
        }
        // A facet with a repeated corner has no area.
        if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2])
            return;
        const P3& a = corners[0];
        const P3& b = corners[1];
        const P3& c = corners[2];
        // In double: the float cross product of a sliver underflows, and
        // that of far corners overflows, to a normal of no unit length.
        const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
        const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        P3 n(0.0f, 0.0f, 0.0f);
        // Three different corners on one line can give length 0; such a facet is kept with a zero
        // normal, which avoids a division by zero.
        if (length > 0.0)
            n = P3(float(nx / length), float(ny / length), float(nz / length));
        m_triangles.push_back(cadcam::qvMeshTriangle<P3>(index[0], index[1], index[2], n));
    }

    misc::qvAutoPointer<Mesh> Take(const std::string& path)
    {
        // Reached also by a binary file with count 0 and by a file whose facets were all dropped
        // for repeated corners.
        if (m_triangles.empty())
            Fail(path, "it holds no facet");
        misc::qvAutoPointer<Mesh::PointList> points(new Mesh::PointList(m_points));
        misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList(m_triangles));
        return misc::qvAutoPointer<Mesh>(
            new Mesh(points, triangles, measures::qvUnitsFactory::METRIC));
    }

private:
    std::map<std::tuple<float, float, float>, uint32_t> m_index;
    std::vector<P3> m_points;
    std::vector<cadcam::qvMeshTriangle<P3>> m_triangles;
};

} // namespace

misc::qvAutoPointer<cadcam::qvTMesh<float>> ReadStlMesh(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(path, "cannot open it");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MeshCollector collector;
    uint32_t count = 0;
    // The count sits in the last four of the 84 leading bytes. A count of 2 asks for 84 + 2 * 50 =
    // 184 bytes in total; with any other length the file is tried as text.
    if (bytes.size() >= kBinaryHeader)
        std::memcpy(&count, bytes.data() + 80, 4);
    // Binary when the size matches its count; text files may also start
    // with "solid", so the size decides.
    if (bytes.size() >= kBinaryHeader && bytes.size() == kBinaryHeader + kBinaryFacet * count)
    {
        for (uint32_t f = 0; f < count; ++f)
        {
            const char* facet = bytes.data() + kBinaryHeader + kBinaryFacet * f;
            float v[9];
            // Skips the 12 bytes of the stored normal; copying avoids reading floats from an
            // address that may be unaligned.
            std::memcpy(v, facet + 12, sizeof v);
            collector.Add({P3(v[0], v[1], v[2]), P3(v[3], v[4], v[5]), P3(v[6], v[7], v[8])}, path);
        }
        return collector.Take(path);
    }
    // An empty file also ends here, as too short, since comparing from position 0 is valid on an
    // empty string.
    if (bytes.compare(0, 5, "solid") != 0)
        Fail(path, bytes.size() < kBinaryHeader ? "the file is too short"
                                                : "it is neither binary nor text STL");
    std::istringstream text(bytes);
    std::string line;
    size_t lineNumber = 0;
    std::array<P3, 3> corners;
    int corner = 0;
    // Only "vertex" and "endloop" drive the parser; other words, such as those of a "facet normal"
    // line, are passed over. The corner count outlives the line, so a loop may spread over several
    // lines.
    while (std::getline(text, line))
    {
        ++lineNumber;
        std::istringstream words(line);
        std::string word;
        while (words >> word)
        {
            if (word == "vertex")
            {
                // Checked before the store, as a fourth corner would land outside the array.
                if (corner == 3)
                    Fail(path, "a facet has more than three corners");
                // Each coordinate wholly one finite number: "1.2.3" is no
                // two coordinates, nor "3mm" a three.
                const std::string place = "line " + std::to_string(lineNumber) + ": ";
                float xyz[3];
                for (int k = 0; k < 3; ++k)
                {
                    std::string value;
                    if (!(words >> value))
                        Fail(path, "a vertex line is short");
                    const std::string what = std::string("the ") + "xyz"[k] + " of a vertex";
                    if (!misc::ReadNumber(value, xyz[k]))
                        Fail(path, place + misc::NumberRefusal(value, what, value));
                }
                std::string extra;
                if (words >> extra)
                    Fail(path, place + "a vertex has more than three coordinates: " + extra);
                corners[corner++] = P3(xyz[0], xyz[1], xyz[2]);
            }
            else if (word == "endloop")
            {
                // An "endloop" with no vertex before it fails here too, because corner is reset to
                // 0 after each facet.
                if (corner != 3)
                    Fail(path, "a facet has fewer than three corners");
                collector.Add(corners, path);
                corner = 0;
            }
        }
    }
    // Catches a file cut off after a vertex but before its "endloop".
    if (corner != 0)
        Fail(path, "the file ends inside a facet");
    return collector.Take(path);
}
