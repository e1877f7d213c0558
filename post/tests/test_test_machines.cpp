/*
 * Checks a set of machine definition files against number tables held in the code. A file is
 * loaded into maps of objects by key, with parent keys and pointers into the parsed document, so
 * the document has to outlive the maps. Matrices are then multiplied down the parent chain to
 * place the tool and the workpiece at chosen axis values. The same poses are worked out a second
 * way from the table rows by direct rotations, and a third way by the post library's 4-axis and
 * 5-axis functions, and the results must agree. A separate test follows the geometry references to
 * the STL files on disk.
 */
#include "foundation/geometry/qvMatrix.h"
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axKinematics.h"
#include "post/library/qv5axMachDef.h"
#include "post/machine/qvParserSTL.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The machines of testing/data/machines checked against the numbers their
// README gives, without the machine-file reader: the files are walked with
// TinyXML and the kinematics composed here in long double.
namespace test_test_machines
{

namespace
{

namespace fs = std::filesystem;
using LD = long double;
using qvUnitsFactory = measures::qvUnitsFactory;

constexpr LD kPi = 3.141592653589793238462643383279502884L;
constexpr double kNumberTolerance = 1e-9;
// Applies where both sides were computed in long double. Comparisons with the post library, which
// takes and returns doubles here, widen it by 1e3 to 1e-4.
constexpr LD kPositionTolerance = 1e-7L;

// Serves for points and directions alike. A value-initialised {} is the origin, which Turn, Local
// and the rows of linear axes rely on.
struct V
{
    LD x, y, z;
};

V Add(const V& a, const V& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V Sub(const V& a, const V& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V Scaled(const V& a, LD s)
{
    return {a.x * s, a.y * s, a.z * s};
}
LD Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The order of the operands sets the sign: x cross y is +z. Rotate needs n cross v, since swapping
// them would turn the other way.
V Cross(const V& a, const V& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Right-handed turn of p by degrees about the line through c along d (Rodrigues).
V Rotate(const V& p, const V& d, const V& c, LD degrees)
{
    // The axis need not have unit length, but it must not be zero, because its length is divided
    // by below.
    const LD length = std::sqrt(Dot(d, d));
    const V n = Scaled(d, 1.0L / length);
    // The turn is done relative to c, which is added back at the end, so points on the axis line
    // stay where they are.
    const V v = Sub(p, c);
    const LD a = degrees * kPi / 180.0L;
    // With n = (0,0,1), v = (1,0,0) and 90 degrees, the cosine term vanishes, the cross product
    // gives (0,1,0) and the last term is zero, so v turns into (0,1,0).
    const V turned = Add(Add(Scaled(v, std::cos(a)), Scaled(Cross(n, v), std::sin(a))),
                         Scaled(n, Dot(n, v) * (1.0L - std::cos(a))));
    return Add(c, turned);
}

// Directions turn about a line through the origin, because the position of the axis must not shift
// them. Their length is kept.
V Turn(const V& direction, const V& axis, LD degrees)
{
    return Rotate(direction, axis, {}, degrees);
}

// README numbers of one axis; parent is the object that carries it.
struct AxisRow
{
    // Doubles as the object key in the file's tree and as the key of the axis value maps.
    std::string id;
    bool rotary;
    V direction;
    // A point on the axis of rotation, in machine coordinates with every axis at 0. Linear axes
    // leave it at zero and it is not compared for them.
    V point;
    double minimum;
    double maximum;
    // Empty for an axis at the top of the tree, matching what Collect stores there.
    std::string parent;
};

// README numbers of one machine. For 5-axis machines, first and second name
// the axes of the post definition and firstPostPoint is its stored first point.
struct MachineRow
{
    std::string file;
    // The order matters to the random samples: values are drawn in this order from one seeded
    // generator.
    std::vector<AxisRow> axes;
    LD spindleLength;
    // Row by row, for column vectors: the translation sits in entries 3, 7 and 11.
    std::array<LD, 16> workpieceTransform;
    // Tells which side the two rotary axes move: 1 turns the tool with both, 3 turns the part with
    // both, 2 turns the part with the first and the tool with the second. Machines with fewer than
    // five axes hold -1.
    int configuration;
    // Which names are filled selects the kinematics in the tool tip test: neither for three axes,
    // the first alone for four, both for five.
    std::string first;
    std::string second;
    // Not necessarily the point in the axis row. For mill5x_hh it is the C point minus the A
    // point: (3,-2,-150) - (0,3,-300) = (3,-5,150). For the other two 5-axis machines it equals
    // the point of the first axis.
    V firstPostPoint;
};

// Failure messages name the machine, not the bytes of its row.
void PrintTo(const MachineRow& row, std::ostream* stream)
{
    *stream << row.file;
}

std::array<LD, 16> Translation(LD x, LD y, LD z)
{
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// X carries Y and Y carries Z. X and Y travel upwards from 0 and Z downwards from 0, so 0 lies
// within each range, as the axis test demands.
std::vector<AxisRow> Linear(double xMax, double yMax, double zMin)
{
    return {{"X", false, {1, 0, 0}, {}, 0.0, xMax, ""},
            {"Y", false, {0, 1, 0}, {}, 0.0, yMax, "X"},
            {"Z", false, {0, 0, 1}, {}, zMin, 0.0, "Y"}};
}

// The first list is taken by value and extended, so the linear axes stay in front of the rotary
// ones.
std::vector<AxisRow> With(std::vector<AxisRow> axes, const std::vector<AxisRow>& more)
{
    axes.insert(axes.end(), more.begin(), more.end());
    return axes;
}

std::vector<MachineRow> Machines()
{
    // First and second follow the post definition, not the nesting. In mill5x_tt the first axis is
    // C although A carries it, because the part turns about C before it turns about A. That
    // machine's workpiece transform also holds a quarter turn about Z, so its rotation part
    // matters as well as its offset.
    return {
        {"mill3x.xml", Linear(762, 406, -508), 150, Translation(381, 203, -650), -1, "", "", {}},
        {"mill4x.xml",
         With(Linear(1016, 508, -635),
              {{"A", true, {1, 0, 0}, {100, 254, -520}, -360, 360, "bed"}}),
         180,
         Translation(300, 254, -520),
         -1,
         "A",
         "",
         {}},
        {"mill5x_hh.xml",
         With(Linear(2000, 1200, -700), {{"C", true, {0, 0, 1}, {3, -2, -150}, -360, 360, "Z"},
                                         {"A", true, {1, 0, 0}, {0, 3, -300}, -110, 110, "C"}}),
         450,
         Translation(1000, 600, -950),
         1,
         "C",
         "A",
         {3, -5, 150}},
        {"mill5x_tt.xml",
         With(Linear(800, 800, -550), {{"A", true, {1, 0, 0}, {150, 400, -700}, -135, 115, "bed"},
                                       {"C", true, {0, 0, 1}, {402, 398, -750}, -360, 360, "A"}}),
         160,
         {0, -1, 0, 402, 1, 0, 0, 398, 0, 0, 1, -720, 0, 0, 0, 1},
         3,
         "C",
         "A",
         {402, 398, -750}},
        {"mill5x_ht.xml",
         With(Linear(735, 650, -560),
              {{"B", true, {0, 1, 0}, {2, 0, -180}, -110, 110, "Z"},
               {"C", true, {0, 0, 1}, {367.5, 325, -650}, -360, 360, "bed"}}),
         380,
         Translation(367.5, 325, -640),
         2,
         "C",
         "B",
         {367.5, 325, -650}},
    };
}

// Compared as a set, so the order is free. A referenced STL that is not listed here has to be
// recognised as binary.
const char* const kAsciiParts[] = {
    "vise.stl",           "mill3x_column.stl",    "mill4x_faceplate.stl",
    "mill5x_hh_fork.stl", "mill5x_tt_cradle.stl", "mill5x_ht_b_head.stl"};

// QV_MACHINES_DIR has to be defined at compile time as the path of the folder.
fs::path Folder()
{
    return fs::path(QV_MACHINES_DIR);
}

// A missing attribute and an empty one both come back as an empty string. Number then reports it
// where a value is required.
std::string Attribute(const TiXmlElement& element, const char* name)
{
    const char* value = element.Attribute(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Text that does not start with a number records a failure and yields 0, so the caller carries on.
// An ASSERT macro could not be used here, since it needs a function returning void.
LD Number(const std::string& text)
{
    long double value = 0;
    EXPECT_EQ(1, std::sscanf(text.c_str(), "%Lf", &value)) << "not a number: '" << text << "'";
    return value;
}

// One object element of a tree, with what the walk found around it.
struct Object
{
    std::string element;
    std::string key;
    // Key of the enclosing object, empty at the top of the tree. World stops climbing there.
    std::string parent;
    std::string head;
    // Points into Machine::document, which owns the element, so it is valid only as long as that
    // document lives unchanged.
    const TiXmlElement* node;
    // Keys in document order, which the sibling order test depends on.
    std::vector<std::string> children;
};

// Decides what Collect enters. An element with another name is skipped together with all it
// contains, which keeps the magazine heads out of the main tree.
bool IsObjectElement(const std::string& value)
{
    return value == "axis" || value == "transform" || value == "geometry" || value == "base";
}

// Axes and transforms are known by id, geometries and bases by name. Both kinds share one map, so
// an id must not equal a name in the same tree.
std::string KeyOf(const TiXmlElement& element)
{
    const std::string value = element.Value();
    return Attribute(element, (value == "axis" || value == "transform") ? "id" : "name");
}

// Holds the document along with the pointers into it. Load fills it in place, so those pointers
// refer to the document stored here.
struct Machine
{
    TiXmlDocument document;
    std::map<std::string, Object> objects;  // main tree
    std::map<std::string, Object> magazine; // every head
    std::vector<std::string> topLevel;
    std::vector<std::string> heads;
    std::vector<const TiXmlElement*> collchecks;
    const TiXmlElement* machineData = nullptr;
};

// Goes depth first, storing an object before its children so that they can name it as parent. Keys
// of the objects directly below parentElement are appended to siblings, which for a nested call is
// the parent's own children list.
void Collect(const TiXmlElement& parentElement, const std::string& parent, const std::string& head,
             std::map<std::string, Object>& objects, std::vector<std::string>& siblings)
{
    for (const TiXmlElement* e = parentElement.FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement())
    {
        if (!IsObjectElement(e->Value()))
            continue;
        Object object{e->Value(), KeyOf(*e), parent, head, e, {}};
        // A repeated key is reported, then the later object replaces the earlier one in the map.
        EXPECT_TRUE(objects.find(object.key) == objects.end()) << "twice: " << object.key;
        siblings.push_back(object.key);
        // The reference is used while the recursion inserts more objects into the same map.
        // std::map keeps references valid across insertions; a vector or a hash map with values
        // stored in place would not.
        auto& stored = objects[object.key] = object;
        Collect(*e, stored.key, head, objects, stored.children);
    }
}

// Returns void because ASSERT macros leave the function by a plain return. That does not stop the
// caller, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
void Load(const std::string& file, Machine& machine)
{
    const std::string path = (Folder() / file).string();
    ASSERT_TRUE(machine.document.LoadFile(path.c_str()))
        << path << ": " << machine.document.ErrorDesc();
    const TiXmlElement* root = machine.document.RootElement();
    ASSERT_NE(nullptr, root);
    ASSERT_STREQ("machine_definition", root->Value());
    // First pass: the main tree. The loop below picks up the remaining top-level elements by name.
    Collect(*root, "", "", machine.objects, machine.topLevel);
    for (const TiXmlElement* e = root->FirstChildElement(); e != nullptr;
         e = e->NextSiblingElement())
    {
        const std::string value = e->Value();
        if (value == "machine_data")
            machine.machineData = e;
        else if (value == "collcheck")
            machine.collchecks.push_back(e);
        else if (value == "magazine")
            for (const TiXmlElement* h = e->FirstChildElement("head"); h != nullptr;
                 h = h->NextSiblingElement("head"))
            {
                machine.heads.push_back(Attribute(*h, "name"));
                std::vector<std::string> top;
                // All heads go into one map, so a key used in two heads counts as a duplicate. The
                // list of top objects is needed for the call but not kept.
                Collect(*h, "", machine.heads.back(), machine.magazine, top);
            }
    }
}

using M4 = std::array<LD, 16>;

// With column vectors the right factor acts first: Multiply(a, b) applied to p is a applied to b
// applied to p.
M4 Multiply(const M4& a, const M4& b)
{
    // Has to start at zero, as the loops add into it.
    M4 c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                c[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return c;
}

// Takes the bottom row to be 0, 0, 0, 1 and does not read it.
V Apply(const M4& m, const V& p)
{
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
            m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// Leaves out the translation, since a direction has no position.
V ApplyRotation(const M4& m, const V& d)
{
    return {m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
            m[8] * d.x + m[9] * d.y + m[10] * d.z};
}

// The inverse of a rigid motion: transposed rotation, translation turned back.
M4 InvertRigid(const M4& m)
{
    // From q = R p + t follows p = R' q - R' t, with R' the transpose of R. This holds only
    // without scaling or shear. For a shift of (0,0,-150) the result is a shift of (0,0,150).
    M4 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 4 + j] = m[j * 4 + i];
    const V t = ApplyRotation(r, {m[3], m[7], m[11]});
    r[3] = -t.x;
    r[7] = -t.y;
    r[11] = -t.z;
    r[15] = 1;
    return r;
}

// Reads comma-separated numbers row by row. If the text ends early, the remaining entries stay 0.
M4 ParseMatrix(const std::string& text)
{
    M4 m{};
    size_t start = 0;
    for (int i = 0; i < 16; ++i)
    {
        const size_t end = text.find(',', start);
        m[i] =
            Number(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
        {
            // The last item has no comma after it, so the text should run out at index 15. A text
            // of 15 items runs out at 14 and fails here.
            EXPECT_EQ(15, i) << "items in '" << text << "'";
            break;
        }
        start = end + 1;
    }
    return m;
}

V Direction(const TiXmlElement& e)
{
    return {Number(Attribute(e, "x")), Number(Attribute(e, "y")), Number(Attribute(e, "z"))};
}

// The local matrix of an object at the given axis values (missing ones are 0).
M4 Local(const Object& object, const std::map<std::string, LD>& values)
{
    const auto found = values.find(object.key);
    const LD value = found == values.end() ? 0.0L : found->second;
    // A transform is fixed: its matrix comes from the file whatever the axis values are.
    if (object.element == "transform")
        return ParseMatrix(Attribute(*object.node, "initialvalue"));
    // Geometries and bases add no motion of their own, so they pass on their parent's frame.
    M4 m = Translation(0, 0, 0);
    if (object.element != "axis")
        return m;
    const V d = Direction(*object.node);
    if (Attribute(*object.node, "type") != "rotation")
    {
        // Dividing by the length of d makes the value a distance along the axis, whatever the
        // length of the direction in the file.
        const V n = Scaled(d, value / std::sqrt(Dot(d, d)));
        return Translation(n.x, n.y, n.z);
    }
    const V c = {Number(Attribute(*object.node, "rzx")), Number(Attribute(*object.node, "rzy")),
                 Number(Attribute(*object.node, "rzz"))};
    // The columns of a rotation matrix are the images of the three unit vectors, so turning each
    // of them gives the matrix.
    const V e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int j = 0; j < 3; ++j)
    {
        const V column = Turn(e[j], d, value);
        m[0 * 4 + j] = column.x;
        m[1 * 4 + j] = column.y;
        m[2 * 4 + j] = column.z;
    }
    // The translation is where the origin lands when turned about the line through c. For c =
    // (367.5, 325, -650), direction z and 180 degrees, it lands at (735, 650, 0).
    const V moved = Rotate({}, d, c, value);
    m[3] = moved.x;
    m[7] = moved.y;
    m[11] = moved.z;
    return m;
}

// Climbs to the top of the tree, so the outermost object ends up as the leftmost factor and the
// object's own matrix acts first. Looks in the main tree only; an unknown key makes at() throw,
// which fails the test.
M4 World(const Machine& machine, const std::string& key, const std::map<std::string, LD>& values)
{
    const Object& object = machine.objects.at(key);
    const M4 local = Local(object, values);
    return object.parent.empty() ? local : Multiply(World(machine, object.parent, values), local);
}

// EXPECT_NEAR works on doubles, so the long double results are narrowed here, after the
// computation.
void ExpectNear(const V& expected, const V& actual, LD tolerance)
{
    EXPECT_NEAR(static_cast<double>(expected.x), static_cast<double>(actual.x),
                static_cast<double>(tolerance));
    EXPECT_NEAR(static_cast<double>(expected.y), static_cast<double>(actual.y),
                static_cast<double>(tolerance));
    EXPECT_NEAR(static_cast<double>(expected.z), static_cast<double>(actual.z),
                static_cast<double>(tolerance));
}

post::qvMachDef::Point P(const V& v)
{
    return post::qvMachDef::Point(static_cast<double>(v.x), static_cast<double>(v.y),
                                  static_cast<double>(v.z));
}

post::qvMachDef::MatrixPointer PostMatrix(const M4& m)
{
    // Entry i goes to row i / 4 and column i % 4: entry 7, the y shift, lands at (1, 3).
    post::qvMachDef::MatrixPointer pointer(new post::qvMachDef::Matrix());
    for (int i = 0; i < 16; ++i)
        (*pointer)(i / 4, i % 4) = static_cast<double>(m[i]);
    return pointer;
}

// The reference points into row and lives no longer than it. An unknown id throws, which the test
// framework reports as a failure.
const AxisRow& AxisOf(const MachineRow& row, const std::string& id)
{
    for (const AxisRow& axis : row.axes)
        if (axis.id == id)
            return axis;
    throw std::runtime_error("no axis " + id);
}

// The post definition the README gives for a 5-axis machine.
post::qv5axMachDef Definition(const MachineRow& row)
{
    const AxisRow& first = AxisOf(row, row.first);
    const AxisRow& second = AxisOf(row, row.second);
    const AxisRow& x = AxisOf(row, "X");
    const AxisRow& y = AxisOf(row, "Y");
    const AxisRow& z = AxisOf(row, "Z");
    // Mind the order of the arguments: both minima come before both maxima, with the first axis
    // ahead of the second in each pair. The first point is the stored post point, the second comes
    // from the axis row.
    return post::qv5axMachDef(row.configuration, qvUnitsFactory::METRIC, P({0, 0, 1}),
                              P(first.direction), P(second.direction), P(row.firstPostPoint),
                              P(second.point), first.minimum, second.minimum, first.maximum,
                              second.maximum, P({x.minimum, y.minimum, z.minimum}),
                              P({x.maximum, y.maximum, z.maximum}), P({1, 0, 0}), P({0, 1, 0}),
                              P({0, 0, 1}), PostMatrix(row.workpieceTransform),
                              PostMatrix(Translation(0, 0, -row.spindleLength)), true);
}

class TestMachine : public ::testing::TestWithParam<MachineRow>
{
protected:
    // Runs before each test, so each one reads its file afresh. A fatal failure here keeps the
    // test body from running.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Load(GetParam().file, m_machine)); }

    Machine m_machine;
};

// Test names may hold only letters, digits and underscores, so the extension with its dot is
// dropped: mill3x.xml gives mill3x.
std::string MachineName(const ::testing::TestParamInfo<MachineRow>& info)
{
    return fs::path(info.param.file).stem().string();
}

// Directions, points, limits and nesting of every axis are the README's, and
// no axis is missing or extra.
TEST_P(TestMachine, AxesAreTheReadmeAxes)
{
    const MachineRow& row = GetParam();
    ASSERT_NE(nullptr, m_machine.machineData);
    EXPECT_EQ("1.7", Attribute(*m_machine.machineData, "version"));
    EXPECT_EQ("metric", Attribute(*m_machine.machineData, "units"));
    EXPECT_EQ(fs::path(row.file).stem().string(), Attribute(*m_machine.machineData, "name"));

    // The count catches extra axes, which the lookups below would not notice.
    size_t axisCount = 0;
    for (const auto& entry : m_machine.objects)
        axisCount += entry.second.element == "axis" ? 1 : 0;
    EXPECT_EQ(row.axes.size(), axisCount);

    for (const AxisRow& axis : row.axes)
    {
        SCOPED_TRACE(axis.id);
        const auto found = m_machine.objects.find(axis.id);
        // Fatal, because found is dereferenced next.
        ASSERT_TRUE(found != m_machine.objects.end());
        const Object& object = found->second;
        ASSERT_EQ("axis", object.element);
        const TiXmlElement& e = *object.node;
        EXPECT_EQ(axis.parent, object.parent);
        EXPECT_EQ(axis.rotary ? "rotation" : "translation", Attribute(e, "type"));
        const V d = Direction(e);
        // Exact comparison works because the table's directions and points are whole numbers or
        // halves, which binary floating point holds without rounding.
        EXPECT_EQ(axis.direction.x, d.x);
        EXPECT_EQ(axis.direction.y, d.y);
        EXPECT_EQ(axis.direction.z, d.z);
        if (axis.rotary)
        {
            EXPECT_EQ(axis.point.x, Number(Attribute(e, "rzx")));
            EXPECT_EQ(axis.point.y, Number(Attribute(e, "rzy")));
            EXPECT_EQ(axis.point.z, Number(Attribute(e, "rzz")));
        }
        EXPECT_NEAR(axis.minimum, static_cast<double>(Number(Attribute(e, "minvalue"))),
                    kNumberTolerance);
        EXPECT_NEAR(axis.maximum, static_cast<double>(Number(Attribute(e, "maxvalue"))),
                    kNumberTolerance);
        EXPECT_EQ("cont", Attribute(e, "valuetype"));
        // The README says every axis starts at 0.
        EXPECT_LE(axis.minimum, 0.0);
        EXPECT_GE(axis.maximum, 0.0);
    }
}

// The names the kinematic interpretation looks for, where the README puts them.
TEST_P(TestMachine, ToolWorkpieceMagazineAndCheck)
{
    const MachineRow& row = GetParam();
    const Object& tool = m_machine.objects.at("tool");
    EXPECT_EQ("tool", Attribute(*tool.node, "objtype"));
    EXPECT_EQ("spindle", tool.parent);
    const Object& spindle = m_machine.objects.at("spindle");
    EXPECT_EQ("transform", spindle.element);
    // Compares all 16 entries exactly, so the spindle may hold nothing but the shift down by the
    // spindle length.
    EXPECT_EQ(Translation(0, 0, -row.spindleLength),
              ParseMatrix(Attribute(*spindle.node, "initialvalue")));
    // The head chain: the spindle lies below Z.
    std::string up = spindle.parent;
    // Steps over any objects in between. If Z is not among the ancestors, the climb ends with an
    // empty key and the check below fails.
    while (!up.empty() && up != "Z")
        up = m_machine.objects.at(up).parent;
    EXPECT_EQ("Z", up);

    const Object& workpiece = m_machine.objects.at("workpiece");
    EXPECT_EQ("workpiece", Attribute(*workpiece.node, "objtype"));
    EXPECT_EQ("workpiece_transform", workpiece.parent);
    const Object& transform = m_machine.objects.at("workpiece_transform");
    EXPECT_EQ(row.workpieceTransform, ParseMatrix(Attribute(*transform.node, "initialvalue")));
    up = transform.parent;
    // On table machines rotary axes may lie between the transform and the bed, so the bed need not
    // be the direct parent.
    while (!up.empty() && up != "bed")
        up = m_machine.objects.at(up).parent;
    EXPECT_EQ("bed", up);
    EXPECT_EQ("base", m_machine.objects.at("bed").element);

    // Siblings in ascending name order, the head chain first.
    EXPECT_EQ((std::vector<std::string>{"X", "bed"}), m_machine.topLevel);
    // Strings are ordered by character code, so capitals come before small letters and "X"
    // precedes "bed".
    for (const auto& entry : m_machine.objects)
    {
        SCOPED_TRACE(entry.first);
        const std::vector<std::string>& children = entry.second.children;
        EXPECT_TRUE(std::is_sorted(children.begin(), children.end()));
    }

    // Fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(1u, m_machine.collchecks.size());
    const TiXmlElement& check = *m_machine.collchecks.front();
    EXPECT_EQ("head_table", Attribute(check, "id"));
    EXPECT_EQ("true", Attribute(check, "dynamic1"));
    for (const char* group : {"group1", "group2"})
    {
        const std::string names = Attribute(check, group);
        ASSERT_FALSE(names.empty());
        size_t start = 0;
        // Splits at the commas. min turns "not found" into the end of the text. The <= lets a
        // trailing comma through as one more, empty name, which the lookup then rejects: for "a,"
        // the names are "a" and "".
        while (start <= names.size())
        {
            const size_t end = std::min(names.find(',', start), names.size());
            const std::string name = names.substr(start, end - start);
            EXPECT_TRUE(m_machine.objects.count(name) == 1) << group << ": " << name;
            start = end + 1;
        }
    }
    EXPECT_TRUE(Attribute(check, "group1").find("tool") != std::string::npos);

    EXPECT_EQ(std::vector<std::string>{"head2"}, m_machine.heads);
    // Fatal, so that the lookup of tool2 below cannot throw.
    ASSERT_EQ(1u, m_machine.magazine.count("tool2"));
    const Object& tool2 = m_machine.magazine.at("tool2");
    EXPECT_EQ("tool", Attribute(*tool2.node, "objtype"));
    EXPECT_EQ("spindle2", tool2.parent);
    EXPECT_EQ("head2_body", m_machine.magazine.at("spindle2").parent);
    EXPECT_EQ("base", m_machine.magazine.at("head2_body").element);
}

// At random axis values the tool tip and tool axis of the file's tree agree
// with the README's forward kinematics, and for five axes with the post
// definition the README gives.
TEST_P(TestMachine, ToolTipFollowsTheReadmeKinematics)
{
    const MachineRow& row = GetParam();
    // A fixed seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937 random(53);
    // Offset from the spindle reference to the tool tip with the rotary axes at 0.
    const V t = {0, 0, -row.spindleLength};
    for (int sample = 0; sample < 25; ++sample)
    {
        SCOPED_TRACE(sample);
        std::map<std::string, LD> values;
        for (const AxisRow& axis : row.axes)
            values[axis.id] =
                std::uniform_real_distribution<double>(axis.minimum, axis.maximum)(random);
        const M4 toolFrame = World(m_machine, "tool", values);
        const V tip = Apply(toolFrame, {0, 0, 0});
        const V toolAxis = ApplyRotation(toolFrame, {0, 0, 1});
        // The table's motion away from its pose at zero.
        const M4 tableMotion = Multiply(World(m_machine, "workpiece_transform", values),
                                        InvertRigid(World(m_machine, "workpiece_transform", {})));
        // Undoes the table's motion, which takes the tip back to the part as it lies at zero. The
        // coordinates stay those of the machine, not those of the workpiece transform. With a
        // table that does not move, part equals tip.
        const M4 back = InvertRigid(tableMotion);
        const V part = Apply(back, tip);
        const V partAxis = ApplyRotation(back, toolAxis);
        const V machine = {values["X"], values["Y"], values["Z"]};

        // The axis positions that should bring the tip to part. They are rebuilt from the part
        // point and the rotary angles, then compared with the drawn values.
        V expected{};
        V expectedAxis{0, 0, 1};
        if (row.first.empty())
            expected = Sub(part, t);
        else if (row.second.empty())
        {
            // The table turns the part point by A to where the tip really is, and taking off t
            // leaves the linear axes. Seen from the part the tool leans the other way, hence the
            // minus sign: at A = 90 its axis is (0,1,0).
            const AxisRow& a = AxisOf(row, "A");
            expected = Sub(Rotate(part, a.direction, a.point, values["A"]), t);
            expectedAxis = Turn({0, 0, 1}, a.direction, -values["A"]);

            const AxisRow& x = AxisOf(row, "X");
            const AxisRow& y = AxisOf(row, "Y");
            const AxisRow& z = AxisOf(row, "Z");
            const post::qv4axMachDef definition(
                post::qv4axMachDef::ROTARY_TABLE, qvUnitsFactory::METRIC, P({0, 0, 1}),
                P(a.direction), P(a.point), a.minimum, a.maximum,
                P({x.minimum, y.minimum, z.minimum}), P({x.maximum, y.maximum, z.maximum}),
                P({1, 0, 0}), P({0, 1, 0}), P({0, 0, 1}), PostMatrix(row.workpieceTransform),
                PostMatrix(Translation(0, 0, -row.spindleLength)), true);
            // Runs in the opposite direction to the 5-axis check below: from axis values to the
            // part point.
            const post::qvMachDef::Point back4 =
                post::Compute4axPartPoint(definition, post::qvMachDef::Point(), 0.0, P(machine),
                                          static_cast<double>(values["A"]));
            ExpectNear(part, {back4.x, back4.y, back4.z}, kPositionTolerance * 1e3L);
        }
        else
        {
            const AxisRow& first = AxisOf(row, row.first);
            const AxisRow& second = AxisOf(row, row.second);
            const LD a1 = values[first.id];
            const LD a2 = values[second.id];
            if (row.configuration == 1)
            {
                // The first axis carries the second, so the tool offset turns about the second
                // axis before the first. For mill5x_hh at A = 90 and C = 0, t moves from
                // (0,0,-450) to (0,153,-303).
                expected = Sub(part, Rotate(Rotate(t, second.direction, second.point, a2),
                                            first.direction, first.point, a1));
                expectedAxis = Turn(Turn({0, 0, 1}, second.direction, a2), first.direction, a1);
            }
            else if (row.configuration == 3)
            {
                // Here the part sits on the first axis and that on the second, so the part turns
                // about the first axis before the second. The tool axis needs the inverse, so both
                // the signs and the order are reversed.
                expected = Sub(Rotate(Rotate(part, first.direction, first.point, a1),
                                      second.direction, second.point, a2),
                               t);
                expectedAxis = Turn(Turn({0, 0, 1}, second.direction, -a2), first.direction, -a1);
            }
            else
            {
                // One axis on each side: the first turns the part, the second the tool offset. The
                // tool axis therefore takes the second angle as it is and the first one negated.
                expected = Sub(Rotate(part, first.direction, first.point, a1),
                               Rotate(t, second.direction, second.point, a2));
                expectedAxis = Turn(Turn({0, 0, 1}, second.direction, a2), first.direction, -a1);
            }

            const post::qv5axMachDef definition = Definition(row);
            const post::qvMachDef::Point position =
                post::Compute5axMachinePosition(definition, post::qvMachDef::Point(), 0.0, P(part),
                                                static_cast<double>(a1), static_cast<double>(a2));
            ExpectNear(machine, {position.x, position.y, position.z}, kPositionTolerance * 1e3L);
            // This call is given radians, while the position call above is given the same angles
            // in degrees.
            const post::qvMachDef::Point orientation =
                post::Compute5axToolOrientation(definition, static_cast<double>(a1 * kPi / 180.0L),
                                                static_cast<double>(a2 * kPi / 180.0L));
            ExpectNear(partAxis, {orientation.x, orientation.y, orientation.z}, 1e-12L);
        }
        // Shared by all the branches, so a new kind of machine has to set both expected values
        // above.
        ExpectNear(machine, expected, kPositionTolerance);
        ExpectNear(partAxis, expectedAxis, kPositionTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, TestMachine, ::testing::ValuesIn(Machines()), MachineName);

// Every referenced STL is there under its lower-case name and reads: binary
// ones have 84 + 50 n bytes, ASCII ones parse. The ASCII ones are those the
// README lists.
TEST(TestMachineParts, EveryGeometryFileReads)
{
    // Both sets span all the machines, because a part may be referenced by more than one of them.
    std::set<std::string> ascii;
    std::set<std::string> seen;
    for (const MachineRow& row : Machines())
    {
        Machine machine;
        ASSERT_NO_FATAL_FAILURE(Load(row.file, machine));
        // Points into the maps of machine, which live until the end of this pass of the outer
        // loop.
        std::vector<const Object*> objects;
        for (const auto& entry : machine.objects)
            objects.push_back(&entry.second);
        for (const auto& entry : machine.magazine)
            objects.push_back(&entry.second);
        for (const Object* object : objects)
        {
            const std::string geo = Attribute(*object->node, "geo");
            if (object->element == "axis" || object->element == "transform")
                continue;
            SCOPED_TRACE(row.file + ": " + object->key + " " + geo);
            if (Attribute(*object->node, "objtype") == "tool")
            {
                // Tool objects carry no geometry file, while the bases and other geometries must
                // name one.
                EXPECT_TRUE(geo.empty());
                continue;
            }
            ASSERT_FALSE(geo.empty());
            for (char c : geo)
                EXPECT_FALSE(c >= 'A' && c <= 'Z');
            const fs::path path = Folder() / geo;
            ASSERT_TRUE(fs::is_regular_file(path));
            // The name and the existence are checked at each reference, but the contents only the
            // first time a file turns up.
            if (!seen.insert(geo).second)
                continue;
            if (cadcam::IsBinarySTLFile(misc::qvFileName(path.string(), false)))
            {
                std::ifstream stream(path, std::ios::binary);
                char header[84];
                ASSERT_TRUE(stream.read(header, sizeof header));
                uint32_t count = 0;
                // The triangle count follows the 80-byte header. It is copied out in the byte
                // order of the host, while STL stores it little-endian, so the check relies on a
                // little-endian host.
                std::memcpy(&count, header + 80, sizeof count);
                EXPECT_GT(count, 1u);
                // A triangle takes 50 bytes: twelve 4-byte floats and a 2-byte attribute. 12
                // triangles make 684 bytes.
                EXPECT_EQ(84u + 50u * count, fs::file_size(path));
                // compare returns 0 for equal text. ASCII STL files open with "solid", so a binary
                // header must not.
                EXPECT_NE(0, std::string(header, 5).compare("solid"));
            }
            else
            {
                ascii.insert(geo);
                std::ifstream stream(path);
                cadcam::qvTMesh<float> mesh(qvUnitsFactory::METRIC);
                try
                {
                    // An exception is turned into a failure with its message, and the loop goes on
                    // to the remaining files.
                    cadcam::ReadASCIISTL(stream, mesh);
                }
                catch (const misc::qvException& e)
                {
                    ADD_FAILURE() << e.GetErrorMessage();
                }
                EXPECT_GE(mesh.GetNumberOfTriangles(), 12u);
            }
            // For a binary file this limit allows at most 162 triangles: 84 + 50 * 162 = 8184
            // bytes.
            EXPECT_LT(fs::file_size(path), 8192u);
        }
    }
    // Fails both ways: for a listed part that is not referenced or not ASCII, and for an ASCII
    // part that is not listed.
    EXPECT_EQ(std::set<std::string>(std::begin(kAsciiParts), std::end(kAsciiParts)), ascii);
}

} // namespace

} // namespace test_test_machines
