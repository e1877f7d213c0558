/*
 * Writes operations into a temporary simulation file with qvVeskanWriter, reads them back with
 * qvVeskOperationBuilder and compares the two sides. A test fills Operation structs, WriteAndRead
 * turns them into the file's text and the operations read, and the checks run on those. Tools of
 * different classes are flattened into lists of numbers by ToolValues, so one loop can compare
 * them within a tolerance. Tests of refused input call WriteFile and the reader separately,
 * because they need the exception itself. What the format loses or rounds is pinned as an expected
 * value too, so a change on either side shows up here.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvTaperMill.h"
#include "opbuilder/qvVeskOperationBuilder.h"
#include "opbuilder/qvVeskanWriter.h"
#include "opbuilder/tests/writer_tools.h"
#include "outside/veskan/model/qvVeskanToolPathFormatSyntaxException.h"
#include "post/machine/qvVeskanException.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

// What the simulation writer writes, the simulation reader reads back.
namespace test_sim_round_trip
{

using namespace cadcam;
using misc::qvAutoPointer;
// A null ToolPtr is a valid value here: it makes a tool entry that has a name and a number but no
// tool object.
typedef qvAutoPointer<qvTool> ToolPtr;
typedef qvVeskOperationBuilder::OperationList OperationList;

// Used for the fixtures and expected again on the tools read back, so fixtures in other units
// would fail the units check.
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;

// ------------------------------------------------------------ writing and reading

using writer_tools::Move;

// The arguments of one qvVeskanWriter call. The defaults are enough to write an operation, so a
// test sets only the members it is about.
struct Operation
{
    std::string axisNameText = "X Y Z";
    // Holds one name for each value of a move. These names, not axisNameText, are what the reader
    // is expected to return: EveryMoveFieldComesBack sets five names here, leaves the text at "X Y
    // Z" and gets the five back.
    std::vector<std::string> axisNames = {"X", "Y", "Z"};
    std::vector<qvEnrichedTool> tools;
    qvVeskanWriter::MountingList mountings;
    std::vector<Move> moves;
    qvVeskanWriter::TransformList transforms;
    std::string comment = "c";
    // Comes back only if the operation has a tool, because the number is carried along with the
    // tools.
    long number = 7;
};

using writer_tools::AddMoves;

// Sets the axis values alone; the other members keep the defaults of Move.
// SmallStepsComeBackAsTheModalValues relies on two of them, kind 7 and feed 1000.
Move At(const std::vector<float>& values)
{
    Move move;
    move.values = values;
    return move;
}

// The operations written one after the other into one file, and the file's text.
std::string WriteFile(const std::string& path, const std::vector<Operation>& ops)
{
    {
        // The inner block ends the stream's life before the file is read below. Without it, text
        // still in the stream's buffer could be missing from the result.
        misc::qvOFStream out(path.c_str(), std::ios_base::out | std::ios_base::trunc,
                             misc::qvOFStream::ENCODING_ASCII);
        for (const Operation& op : ops)
        {
            // The moves are built afresh for each operation, so those of one operation are not
            // carried into the next.
            qvEnrichedPostedTP moves;
            AddMoves(moves, op.moves);
            // Constructing the writer does the writing; the object itself is not kept. The
            // operations share one stream and so follow each other in the file in the order of the
            // list.
            qvVeskanWriter(op.axisNameText, op.axisNames, op.tools, op.mountings, moves,
                           op.transforms, op.comment, op.number, out);
        }
    }
    return qvtest::ReadFileBytes(path);
}

// Both results of one round trip. The text serves failure messages and checks on single tokens,
// the list serves the comparison of values.
struct RoundTrip
{
    std::string text;
    OperationList read;
};

// An exception of the reader becomes a test failure that shows the file's text, and the list
// returned is then empty. Callers therefore have to assert the number of operations before they
// take the first one. An exception of the writer is not caught here and leaves the function.
RoundTrip WriteAndRead(const std::vector<Operation>& ops)
{
    // Declared at function level so that the folder is still there when the reader opens the file
    // by its path.
    qvtest::TempFolder folder;
    const std::string path = folder.File("ops.sim");
    RoundTrip trip;
    trip.text = WriteFile(path, ops);
    try
    {
        trip.read = qvVeskOperationBuilder::GetOperationsFromSimFile(path, nullptr);
    }
    catch (const misc::qvException& e)
    {
        ADD_FAILURE() << e.GetCompleteErrorMessage() << "\n" << trip.text;
    }
    return trip;
}

// Reads from memory and lets exceptions through, for tests that alter the text or expect the
// reader to refuse it.
OperationList ReadText(const std::string& text)
{
    std::istringstream stream(text);
    return qvVeskOperationBuilder::GetOperationsFromSimStream(stream, nullptr);
}

// Changes the first occurrence only. A missing pattern is reported as a failure, since the
// unaltered text would otherwise be read and the test would check something else than it says.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// ------------------------------------------------------------ tool values

typedef std::vector<double> Values;

// The count goes in front of the coordinates, so lists of different length differ at once. The
// points (0, 0) and (5, 0) give 2, 0, 0, 5, 0.
void AddPoints(Values& values, const qv2dPolyLine<double>& polyline)
{
    values.push_back(double(polyline.GetPointCount()));
    for (const auto& point : polyline.GetPoints())
    {
        values.push_back(point->GetX());
        values.push_back(point->GetY());
    }
}

// Adds no count, unlike AddPoints; the caller puts a count or a mark in front where one is needed.
void AddPoint(Values& values, const qvAutoPointer<qv2dPoint<double>>& point)
{
    values.push_back(point->GetX());
    values.push_back(point->GetY());
}

// Element by element: a polyline by its points, an arc by its ends, centre and radius.
void AddContour(Values& values, const qv2dContour<double>& contour)
{
    values.push_back(double(contour.GetCount()));
    for (const auto& element : contour.GetElements())
    {
        if (const auto* arc = dynamic_cast<const qv2dArc<double>*>(&*element))
        {
            // A point count cannot be negative, so -1 tells an arc from a polyline. An arc takes
            // eight numbers: the mark, three points and the radius.
            values.push_back(-1);
            AddPoint(values, arc->GetStartPoint());
            AddPoint(values, arc->GetEndPoint());
            AddPoint(values, arc->GetCenter());
            values.push_back(arc->GetRadius());
        }
        else if (const auto* polyline = dynamic_cast<const qv2dPolyLine<double>*>(&*element))
        {
            AddPoints(values, *polyline);
        }
        else if (const auto* line = dynamic_cast<const qv2dLine<double>*>(&*element))
        {
            // A line is the polyline of its two points.
            values.push_back(2);
            // With the count 2 in front, these four coordinates look just like the output of
            // AddPoints. A contour written with a line thus equals one read with a two-point
            // polyline.
            AddPoint(values, line->GetStartPoint());
            AddPoint(values, line->GetEndPoint());
        }
        else
        {
            // Records a failure but goes on with the next element, so the list stays shorter than
            // it should be.
            ADD_FAILURE() << "unexpected element " << typeid(*element).name();
        }
    }
}

// Works for parts whose solid is a revolved one, as the holder and the arbor of a revolved tool.
// The parts of a lathe tool are extruded or mesh solids and go through AddSolid instead.
void AddRevolvedProfile(Values& values, const qvToolPartDefinition<double>& part)
{
    AddPoints(values, CastToRevolvedSolid(*part.GetSolidDefinition()).GetPolyLine());
}

// Flattens a solid by its class. The numbers carry no mark for the class, so two lists are
// comparable only when both sides are known to be built alike.
void AddSolid(Values& values, const qvSolidDefinition<double>& solid)
{
    if (const auto* extruded = dynamic_cast<const qvExtrudedSolidDefinition<double>*>(&solid))
    {
        // Base level and number of contours come before the points, the extrusion vector after
        // them, so a shifted level and a changed vector show up at different places of the list.
        values.push_back(extruded->GetContourSet().m_baseLevel);
        values.push_back(double(extruded->GetContourSet().m_contours.size()));
        for (const qv2dPolyLine<double>& contour : extruded->GetContourSet().m_contours)
            AddPoints(values, contour);
        const qv3dPoint<double>& vector = extruded->GetExtrusionVector();
        values.insert(values.end(), {vector.GetX(), vector.GetY(), vector.GetZ()});
    }
    else if (const auto* mesh = dynamic_cast<const qvMeshSolidDefinition<double>*>(&solid))
    {
        // A mesh is compared by the corners of its triangles and not by its point list, so the
        // numbering or sharing of points does not matter, while the order of triangles and corners
        // does. Two triangles give 1 + 2 * 3 * 3 = 19 numbers. The normals are not compared.
        const qvTMesh<double>& m = mesh->GetMesh();
        values.push_back(double(m.GetNumberOfTriangles()));
        for (unsigned int t = 0; t < m.GetNumberOfTriangles(); ++t)
            for (unsigned int c = 0; c < 3; ++c)
                for (int i = 0; i < 3; ++i)
                    values.push_back(m.GetTrianglePoint(t, c)[i]);
    }
    else if (const auto* revolved = dynamic_cast<const qvRevolvedSolidDefinition<double>*>(&solid))
    {
        // Takes the contour and not its polyline, so that an arc is compared as an arc.
        AddContour(values, revolved->GetContour());
    }
    else
    {
        ADD_FAILURE() << "unexpected solid " << typeid(solid).name();
    }
}

// The own parameters of a typed tool, by its class.
void AddOwnValues(Values& v, const qvTool& tool)
{
    // The first class that matches ends the chain, so a class derived from another one in this
    // list has to be tested before its base. A class without a branch adds nothing. The order
    // inside a branch matters as well: ToolCases changes a tap's value by its index.
    if (const auto* t = dynamic_cast<const qvCtrDrill*>(&tool))
        v.insert(v.end(), {t->GetTipAngle(), t->GetShoulderAngle()});
    else if (const auto* t = dynamic_cast<const qvSpotDrill*>(&tool))
        v.insert(v.end(), {t->GetTipAngle()});
    else if (const auto* t = dynamic_cast<const qvDrill*>(&tool))
        v.insert(v.end(), {t->GetTipAngle()});
    else if (const auto* t = dynamic_cast<const qvTap*>(&tool))
        v.insert(v.end(), {t->GetCornerRadius(), double(t->GetCornerRadiusType()), t->GetTipAngle(),
                           double(t->GetTapParameter())});
    else if (const auto* t = dynamic_cast<const qvBoreBar*>(&tool))
        v.insert(v.end(),
                 {t->GetCornerRadius(), t->GetTaperAngle(), double(t->GetCornerRadiusType())});
    else if (const auto* t = dynamic_cast<const qvCSink*>(&tool))
        v.insert(v.end(),
                 {t->GetCornerRadius(), double(t->GetCornerRadiusType()), t->GetTipAngle()});
    else if (const auto* t = dynamic_cast<const qvChamferMill*>(&tool))
        v.insert(v.end(), {t->GetCornerRadius(), t->GetTaperAngle(), t->GetOutsideDiameter(),
                           double(t->GetCornerRadiusType())});
    else if (const auto* t = dynamic_cast<const qvFaceMill*>(&tool))
        v.insert(v.end(), {t->GetCornerRadius(), t->GetOutsideDiameter(), t->GetTaperAngle(),
                           double(t->GetCornerRadiusType())});
    else if (const auto* t = dynamic_cast<const qvSlotMill*>(&tool))
        v.insert(v.end(), {t->GetCornerRadius(), double(t->GetCornerRadiusType())});
    else if (const auto* t = dynamic_cast<const qvRadMill*>(&tool))
        v.insert(v.end(), {t->GetCornerRadius()});
    else if (const auto* t = dynamic_cast<const qvDoveMill*>(&tool))
        v.insert(v.end(),
                 {t->GetCornerRadius(), t->GetTaperAngle(), double(t->GetCornerRadiusType())});
    else if (const auto* t = dynamic_cast<const qvTaperMill*>(&tool))
        v.insert(v.end(),
                 {t->GetCornerRadius(), t->GetTaperAngle(), double(t->GetCornerRadiusType())});
    else if (const auto* t = dynamic_cast<const qvLolMill*>(&tool))
        v.insert(v.end(), {t->GetOutsideDiameter()});
    else if (const auto* t = dynamic_cast<const qvBullMill*>(&tool))
        v.insert(v.end(), {t->GetCornerRadius()});
    else if (const auto* t = dynamic_cast<const qvBarrelMill*>(&tool))
        v.insert(v.end(), {t->GetUpperDiameter(), t->GetCornerRadius(), t->GetProfileRadius()});
    else if (const auto* t = dynamic_cast<const qvConvexTipMill*>(&tool))
        v.insert(v.end(), {t->GetCornerRadius(), t->GetConvexTipRadius(), t->GetFlatnessRadius()});
}

// Everything of a tool the format carries, as numbers.
Values ToolValues(const qvTool& tool)
{
    Values values;
    // A lathe tool is complete with insert and holder. It has to return here, because the end of
    // the function expects revolved profiles, which its parts do not have.
    if (const auto* lathe = dynamic_cast<const qvLatheTool*>(&tool))
    {
        AddSolid(values, *lathe->GetInsert().GetSolidDefinition());
        AddSolid(values, *lathe->GetHolder().GetSolidDefinition());
        return values;
    }
    if (const auto* generic = dynamic_cast<const qvGenericRevolvedTool*>(&tool))
    {
        // The parts go in by their order in the shaft, so parts that changed places would be
        // noticed.
        for (const auto& part : *generic->GetShaft())
        {
            // Marks a cutting part with 1 and another part with 0. Without the mark, a part that
            // came back as the wrong kind but with the same profile would pass.
            values.push_back(
                dynamic_cast<const qvCuttingPartDefinition<double>*>(&*part) != nullptr ? 1 : 0);
            AddSolid(values, *part->GetSolidDefinition());
        }
    }
    if (const auto* typed = dynamic_cast<const qvTypedRevolvedTool*>(&tool))
    {
        // These three take the indexes 0 to 2, and the class's own values start at index 3. The
        // loss set in ToolCases counts on that.
        values.insert(values.end(),
                      {typed->GetDiameter(), typed->GetFluteLength(), typed->GetShoulderLength()});
        AddOwnValues(values, tool);
    }
    // Added for typed and generic tools alike, after their own values, so the indexes before them
    // do not depend on the number of profile points.
    AddRevolvedProfile(values, tool.GetHolder());
    AddRevolvedProfile(values, tool.GetArbor());
    return values;
}

// ------------------------------------------------------------ tool fixtures

using writer_tools::Arbor;
using writer_tools::Holder;
using writer_tools::Profile;

// A line, a quarter arc about (5, 2), a line.
qv2dContour<double> ArcProfile()
{
    typedef qvAutoPointer<qv2dPoint<double>> Point;
    qv2dContour<double> contour;
    contour.PushBack(
        qvAutoPointer<qv2dGeometry<double>>(new qv2dPolyLine<double>(Profile({{0, 0}, {5, 0}}))));
    // The arc starts at 270 degrees and runs 90 further. With centre (5, 2) and radius 2 that
    // leads from (5, 0) to (7, 2), the end of the first line and the start of the last, so the
    // contour has no gap.
    contour.PushBack(qvAutoPointer<qv2dGeometry<double>>(
        new qv2dArc<double>(Point(new qv2dPoint<double>(5, 2)), 2, 270, 90)));
    contour.PushBack(
        qvAutoPointer<qv2dGeometry<double>>(new qv2dPolyLine<double>(Profile({{7, 2}, {7, 20}}))));
    return contour;
}

// A cutting part with an arc in its profile, followed by a plain shank as non-cutting part, so
// both kinds of part and both kinds of contour element are written. The caller takes over the tool
// returned.
qvTool* GenericTool()
{
    qvToolShaft::PartList parts;
    parts.push_back(qvAutoPointer<qvToolPartDefinition<double>>(new qvCuttingPartDefinition<double>(
        qvRevolvedSolidDefinition<double>(ArcProfile(), kMetric))));
    // Starts at (7, 20), where the cutting part's profile ends.
    qv2dContour<double> shank;
    shank.PushBack(
        qvAutoPointer<qv2dGeometry<double>>(new qv2dPolyLine<double>(Profile({{7, 20}, {7, 30}}))));
    parts.push_back(qvAutoPointer<qvToolPartDefinition<double>>(
        new qvNonCuttingPartDefinition<double>(qvRevolvedSolidDefinition<double>(shank, kMetric))));
    return new qvGenericRevolvedTool(Holder(), Arbor(), parts, kMetric);
}

// Builds the solid from contours that lie at height z and are extruded along the vector. The
// contours are passed on as given; an open one is not closed here.
qvExtrudedSolidDefinition<double> Extruded(const std::vector<qv2dPolyLine<double>>& contours,
                                           double z, const qv3dPoint<double>& vector)
{
    qvExtrudedContourSet<double> set;
    set.m_contours = contours;
    set.m_baseLevel = z;
    return qvExtrudedSolidDefinition<double>(set, vector, kMetric);
}

// Closed contours: the reader closes every contour it reads.
qvTool* LatheToolOfContours()
{
    // The second contour starts where the first ends.
    const qvExtrudedSolidDefinition<double> insert =
        Extruded({Profile({{-1, -1}, {4, 0}, {4, 3}, {-1, -1}}),
                  Profile({{-1, -1}, {-4, 0}, {-4, 3}, {-1, -1}})},
                 12, qv3dPoint<double>(0, 0, 1));
    // The second contour lies inside the first. A base level that is not whole and an extrusion
    // pointing down make it different from the insert, so swapped parts or a lost sign would be
    // seen.
    const qvExtrudedSolidDefinition<double> holder = Extruded(
        {Profile({{0, 3}, {4, 3}, {4, 40}, {0, 3}}), Profile({{1, 5}, {2, 5}, {2, 6}, {1, 5}})},
        0.5, qv3dPoint<double>(0, 0, -2.5));
    return new qvLatheTool(qvCuttingPartDefinition<double>(insert),
                           qvHolderDefinition<double>(holder), kMetric);
}

// Four points and two triangles that share an edge. The shift dz moves the whole mesh in z: with 5
// the points lie at z = 5, 5, 5 and 8.
qvTMesh<double> Triangles(double dz)
{
    typedef qvTMesh<double> Mesh;
    qvAutoPointer<Mesh::PointList> points(
        new Mesh::PointList{qvTPoint3d<double>(0, 0, dz), qvTPoint3d<double>(1.5, 0, dz),
                            qvTPoint3d<double>(0, 2.25, dz), qvTPoint3d<double>(0, 0, dz + 3)});
    qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList{
        qvMeshTriangle<qvTPoint3d<double>>(0, 1, 2, qvTPoint3d<double>(0, 0, 1)),
        qvMeshTriangle<qvTPoint3d<double>>(0, 3, 1, qvTPoint3d<double>(0, -1, 0))});
    return Mesh(points, triangles, kMetric);
}

// Insert and holder differ only by the shift of 5, which is enough to notice if the two were
// swapped.
qvTool* LatheToolOfMeshes()
{
    return new qvLatheTool(
        qvCuttingPartDefinition<double>(qvMeshSolidDefinition<double>(Triangles(0))),
        qvHolderDefinition<double>(qvMeshSolidDefinition<double>(Triangles(5))), kMetric);
}

// One entry of the tool test: how to make the tool and, where needed, how to turn the values
// written into those expected back.
struct ToolCase
{
    // Also the tool's name in the file, so it must not contain blanks: the reader would refuse the
    // entry.
    std::string name;
    std::function<qvTool*()> make; // null: an entry without tool object
    // What the format does not carry, applied to the values written.
    std::function<void(Values&)> loss;
};

// The typed tools shared with the writer tests' helpers, then the cases only needed here. An empty
// loss means that the values have to come back as written.
std::vector<ToolCase> ToolCases()
{
    std::vector<ToolCase> cases;
    for (const writer_tools::NamedTool& tool : writer_tools::TypedTools())
        cases.push_back({tool.name, tool.make, nullptr});
    // The tap parameter (after diameter, flute, shoulder, corner radius and
    // its type, tip angle) has no place in the tool block: it is read as 0.
    for (ToolCase& c : cases)
        if (c.name == "TapRH" || c.name == "TapLH")
            c.loss = [](Values& values) { values[6] = 0; };
    cases.push_back({"Generic", GenericTool, nullptr});
    cases.push_back({"LatheContours", LatheToolOfContours, nullptr});
    cases.push_back({"LatheMeshes", LatheToolOfMeshes, nullptr});
    // An empty make function leads to a null tool; only the entry's name, comment, numbers and
    // tolerance are then compared.
    cases.push_back({"NoTool", nullptr, nullptr});
    return cases;
}

TEST(SimRoundTrip, EveryToolComesBackAsItsClassWithItsValues)
{
    const std::vector<ToolCase> cases = ToolCases();
    // Guards against a list that has shrunk unnoticed. It has to be adapted when a tool is added,
    // be it here or in TypedTools.
    ASSERT_EQ(25u, cases.size());
    // One tool per operation, all in one file.
    std::vector<Operation> ops;
    // Keeps the tools written until the file has been read, since their classes and values are
    // what the result is compared with.
    std::vector<ToolPtr> written;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const ToolPtr tool = cases[i].make ? ToolPtr(cases[i].make()) : ToolPtr();
        written.push_back(tool);
        Operation op;
        // Tool number, tolerance and operation number depend on the index, so data that slipped
        // from one operation into another does not go unnoticed. The first case gets 100, 0.001
        // and 1, the last one 124, 0.025 and 25.
        op.tools = {qvEnrichedTool(tool, cases[i].name, "the " + cases[i].name + " tool",
                                   long(100 + i), 0.001 * double(i + 1))};
        op.number = long(i + 1);
        op.moves = {At({float(i), 0, 0})};
        ops.push_back(op);
    }
    const RoundTrip trip = WriteAndRead(ops);
    ASSERT_EQ(cases.size(), trip.read.size());
    // Moves along with the index i. The sizes were asserted equal before, so it stays inside the
    // list.
    auto read = trip.read.begin();
    for (size_t i = 0; i < cases.size(); ++i, ++read)
    {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(1u, read->GetTools().size());
        const qvEnrichedTool& back = read->GetTools().front();
        EXPECT_EQ(cases[i].name, back.GetName());
        EXPECT_EQ("the " + cases[i].name + " tool", back.GetComment());
        EXPECT_EQ(long(100 + i), back.GetNumber());
        EXPECT_DOUBLE_EQ(0.001 * double(i + 1), back.GetProfileTolerance());
        EXPECT_EQ(long(i + 1), read->GetNumber());
        // Without a tool there is neither class nor value to compare, and the code below would
        // dereference a null pointer.
        if (written[i].IsNull())
        {
            EXPECT_TRUE(back.GetTool().IsNull());
            continue;
        }
        ASSERT_FALSE(back.GetTool().IsNull());
        // Compares the exact classes. A cast would also accept a tool that came back as a class
        // derived from the one written.
        EXPECT_EQ(typeid(*written[i]), typeid(*back.GetTool()));
        EXPECT_EQ(kMetric, back.GetTool()->GetUnits());
        // Flattening both sides by the same function makes the numbers line up by index; the loss
        // is applied to the expected side only.
        Values expected = ToolValues(*written[i]);
        if (cases[i].loss)
            cases[i].loss(expected);
        const Values got = ToolValues(*back.GetTool());
        // Has to stop the test on a difference, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(expected.size(), got.size());
        // Profiles are written with six decimals, an arc by a point on it.
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR(expected[k], got[k], 2e-6) << "value " << k;
    }
}

TEST(SimRoundTrip, ToolValuesKeepSixSignificantDigits)
{
    // The tool block carries its numbers in the stream's own format.
    Operation op;
    // Diameter, tolerance and shoulder length have more digits than a stream prints by default,
    // the flute length has fewer. Six significant digits turn 12.3456789 into 12.3457, 40.0000123
    // into 40 and 0.0123456789 into 0.0123457, where the leading zeros do not count.
    op.tools = {qvEnrichedTool(
        ToolPtr(new qvEndMill(12.3456789, Holder(), 40.0000123, 25.5, Arbor(), kMetric)), "T1", "",
        1, 0.0123456789)};
    const RoundTrip trip = WriteAndRead({op});
    ASSERT_EQ(1u, trip.read.size());
    ASSERT_EQ(1u, trip.read.front().GetTools().size());
    const qvEnrichedTool& back = trip.read.front().GetTools().front();
    const auto* mill = dynamic_cast<const qvEndMill*>(&*back.GetTool());
    ASSERT_NE(nullptr, mill);
    // No wide tolerance is needed: the value read is the number nearest to the shortened text, the
    // same as the literal here.
    EXPECT_DOUBLE_EQ(12.3457, mill->GetDiameter());
    EXPECT_DOUBLE_EQ(40.0, mill->GetShoulderLength());
    EXPECT_DOUBLE_EQ(25.5, mill->GetFluteLength());
    EXPECT_DOUBLE_EQ(0.0123457, back.GetProfileTolerance());
}

TEST(SimRoundTrip, LatheContoursComeBackClosed)
{
    // Three points whose last is not the first again. The other lathe fixtures are closed already
    // and would not show what the reader adds.
    const qvExtrudedSolidDefinition<double> open =
        Extruded({Profile({{0, 0}, {4, 0}, {4, 3}})}, 0, qv3dPoint<double>(0, 0, 1));
    Operation op;
    // The same solid serves as insert and holder, so one set of expected values covers both parts.
    op.tools = {qvEnrichedTool(ToolPtr(new qvLatheTool(qvCuttingPartDefinition<double>(open),
                                                       qvHolderDefinition<double>(open), kMetric)),
                               "L", "", 1, 0.01)};
    const RoundTrip trip = WriteAndRead({op});
    ASSERT_EQ(1u, trip.read.size());
    const auto* lathe =
        dynamic_cast<const qvLatheTool*>(&*trip.read.front().GetTools().front().GetTool());
    ASSERT_NE(nullptr, lathe);
    // The reader closes every contour of a lathe part.
    for (const qvToolPartDefinition<double>* part :
         {static_cast<const qvToolPartDefinition<double>*>(&lathe->GetInsert()),
          static_cast<const qvToolPartDefinition<double>*>(&lathe->GetHolder())})
    {
        const auto* solid =
            dynamic_cast<const qvExtrudedSolidDefinition<double>*>(&*part->GetSolidDefinition());
        ASSERT_NE(nullptr, solid);
        ASSERT_EQ(1u, solid->GetContourSet().m_contours.size());
        Values points;
        AddPoints(points, solid->GetContourSet().m_contours.front());
        // The count has grown from 3 to 4, and the first point (0, 0) stands again at the end.
        EXPECT_EQ(Values({4, 0, 0, 4, 0, 4, 3, 0, 0}), points);
    }
}

TEST(SimRoundTrip, NamesWithBlanksAreRefusedByTheReader)
{
    // Names go out as they are; the reader splits its tokens at blanks.
    Operation named;
    // The name is followed by the tool type, so the second word "tool" falls into the place where
    // the reader expects the type.
    named.tools = {qvEnrichedTool(ToolPtr(), "my tool", "", 1, 0.01)};
    Operation unnamed;
    unnamed.tools = {qvEnrichedTool(ToolPtr(), "", "", 1, 0.01)};
    Operation mounted;
    // A mounting is a pair of names, so a blank in one of them shifts the tokens just as in a tool
    // entry, but is reported with a code of its own.
    mounted.mountings = {{"table", "my part"}};
    const struct
    {
        // Points to the operations above, which have to live as long as the table.
        const Operation* op;
        uint32_t code;
    } cases[] = {{&named, 625004}, {&unnamed, 625004}, {&mounted, 625009}};
    for (const auto& c : cases)
    {
        qvtest::TempFolder folder;
        // Writing has to succeed; it stands outside the try block, so that only the reader's
        // exception can satisfy the test.
        const std::string text = WriteFile(folder.File("named.sim"), {*c.op});
        try
        {
            ReadText(text);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const exceptions::qvVeskanToolPathFormatSyntaxException& e)
        {
            EXPECT_EQ(c.code, e.GetErrorCode());
            // The offending entry stands on the second line of the file in these cases, so the
            // line reported is checked as well as the code.
            EXPECT_EQ(2u, e.GetLine());
        }
    }
}

// ------------------------------------------------------------ altered tool blocks

std::string WrittenTool(qvTool* tool)
{
    // Takes over the tool and returns the text of a file with this single tool, named T1 with
    // number 3 and tolerance 0.01. The tests below search for parts of that text, so these values
    // cannot change on their own.
    qvtest::TempFolder folder;
    Operation op;
    op.tools = {qvEnrichedTool(ToolPtr(tool), "T1", "", 3, 0.01)};
    return WriteFile(folder.File("tool.sim"), {op});
}

TEST(SimRoundTrip, AlteredToolBlocksFailAsTheReaderSays)
{
    const std::string text = WrittenTool(new qvEndMill(10, Holder(), 40, 25, Arbor(), kMetric));
    // The end mill is written as type 10, but its diameter is 10 too. Keyword and name in the
    // pattern make sure that the type is what gets replaced, and the closing blank that the whole
    // token is.
    const std::string type = "#TOOLCHANGE T1 10 ";
    const struct
    {
        const char* to;
        // The second part of the message: the type as the reader took it, followed by the rest of
        // the sentence.
        const char* number;
    } types[] = {{"#TOOLCHANGE T1 22 ", "22) "},
                 {"#TOOLCHANGE T1 -1 ", "-1) "},
                 {"#TOOLCHANGE T1 50 ", "50) "}};
    for (const auto& c : types)
    {
        SCOPED_TRACE(c.to);
        try
        {
            ReadText(Replace(text, type, c.to));
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const exceptions::qvVeskanException& e)
        {
            EXPECT_EQ(38u, e.GetErrorCode());
            // The message comes in two parts, the fixed text with the number 38 and the type with
            // the number 0. The count has to be right before the parts are indexed.
            ASSERT_EQ(2u, e.GetParts().size());
            EXPECT_EQ(38, e.GetParts()[0].number);
            EXPECT_EQ("Could not initialize tool (Nr. ", e.GetParts()[0].text);
            EXPECT_EQ(0, e.GetParts()[1].number);
            EXPECT_EQ(c.number, e.GetParts()[1].text);
        }
    }
    // The end mill is written with corner radius type 0. A value above the known ones, a negative
    // one and a fraction have to be refused; 0.5 must not be cut down to 0 and accepted.
    for (const char* params : {"#TOOLPARAMS 3 ", "#TOOLPARAMS -1 ", "#TOOLPARAMS 0.5 "})
    {
        SCOPED_TRACE(params);
        qvtest::ExpectError<exceptions::qvVeskanException>(
            [&] { ReadText(Replace(text, "#TOOLPARAMS 0 ", params)); }, 0,
            "Undefined CornerRadiusType");
    }
}

TEST(SimRoundTrip, AGenericToolWithoutPartsIsRefusedByTheReader)
{
    // Without a part the block reads as a typed tool of type 50.
    const std::string text =
        WrittenTool(new qvGenericRevolvedTool(Holder(), Arbor(), qvToolShaft::PartList(), kMetric));
    try
    {
        ReadText(text);
        ADD_FAILURE() << "nothing thrown";
    }
    catch (const exceptions::qvVeskanException& e)
    {
        // The same error as for the altered type 50 in the test before, here reached with a file
        // just as the writer made it.
        EXPECT_EQ(38u, e.GetErrorCode());
        ASSERT_EQ(2u, e.GetParts().size());
        EXPECT_EQ("50) ", e.GetParts()[1].text);
    }
}

TEST(SimRoundTrip, GenericToolPartsOtherThanProfilesAreRefusedByTheWriter)
{
    // The reader takes part blocks as profiles only: a mesh part would be lost.
    const std::vector<qvToolPartDefinition<double>*> parts = {
        new qvCuttingPartDefinition<double>(qvMeshSolidDefinition<double>(Triangles(0))),
        new qvNonCuttingPartDefinition<double>(
            Extruded({Profile({{0, 0}, {1, 0}, {1, 1}, {0, 0}})}, 0, qv3dPoint<double>(0, 0, 1)))};
    for (qvToolPartDefinition<double>* part : parts)
    {
        qvToolShaft::PartList list;
        // The list takes over the raw pointer, so each part is used for one tool only.
        list.push_back(qvAutoPointer<qvToolPartDefinition<double>>(part));
        Operation op;
        op.tools = {qvEnrichedTool(
            ToolPtr(new qvGenericRevolvedTool(Holder(), Arbor(), list, kMetric)), "G", "", 1, 0)};
        qvtest::TempFolder folder;
        // The exception passes through WriteFile, which closes the stream on its way out.
        qvtest::ExpectError<misc::qvException>([&] { WriteFile(folder.File("g.sim"), {op}); }, 0,
                                               "Not implemented yet");
        // The writer has to refuse before it puts out anything of the operation, so that no
        // half-written block is left in the file.
        EXPECT_EQ("", qvtest::ReadFileBytes(folder.File("g.sim")));
    }
}

TEST(SimRoundTrip, TheLollipopTakesItsOwnValueFromC5ThenC4)
{
    // The 6 is the tool's own outside diameter. In the text it appears as the second of the two
    // values "0. 6", which the cases below replace.
    const std::string text = WrittenTool(new qvLolMill(10, Holder(), 40, 10, Arbor(), 6, kMetric));
    const std::string values = "#TOOLCHANGE T1 18 0.01 10 5 0. 6 10 40";
    // Checked with its own message, so that a change in the number format is told apart from a
    // change in how the reader picks the value.
    ASSERT_NE(std::string::npos, text.find(values)) << text;
    // Made without an outside diameter, so it shows the value the class chooses itself. The cases
    // compare with that instead of a fixed number.
    const qvLolMill plain(10, Holder(), 40, 10, Arbor(), kMetric);
    const struct
    {
        // The two neighbouring values as text. The second one counts if it is not zero, then the
        // first, and if both are zero the tool keeps its default: "7 6" gives 6, "7 0." gives 7.
        // Values as small as 1e-13 count as zero, whatever their sign.
        const char* c4c5;
        double outside;
    } cases[] = {{"0. 6", 6},
                 {"0. 0.", plain.GetOutsideDiameter()},
                 {"7 0.", 7},
                 {"7 6", 6},
                 {"1e-13 -1e-13", plain.GetOutsideDiameter()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.c4c5);
        const OperationList ops = ReadText(
            Replace(text, values, std::string("#TOOLCHANGE T1 18 0.01 10 5 ") + c.c4c5 + " 10 40"));
        const auto* mill =
            dynamic_cast<const qvLolMill*>(&*ops.front().GetTools().front().GetTool());
        ASSERT_NE(nullptr, mill);
        EXPECT_DOUBLE_EQ(c.outside, mill->GetOutsideDiameter());
    }
    // The plain mill comes back as a mill of its own outside diameter.
    Operation op;
    qvtest::TempFolder folder;
    // A copy, because the pointer takes over its tool while plain is still needed for the
    // comparison.
    op.tools = {qvEnrichedTool(ToolPtr(new qvLolMill(plain)), "T1", "", 3, 0.01)};
    const OperationList ops = ReadText(WriteFile(folder.File("plain.sim"), {op}));
    const auto* mill = dynamic_cast<const qvLolMill*>(&*ops.front().GetTools().front().GetTool());
    ASSERT_NE(nullptr, mill);
    EXPECT_DOUBLE_EQ(plain.GetOutsideDiameter(), mill->GetOutsideDiameter());
}

// ------------------------------------------------------------ moves

void ExpectMove(const Move& expected, const qvEnrichedPostedMove& got, double axisTolerance)
{
    // Returns from this helper only, not from the test that called it; it keeps the loop from
    // asking for an axis that is not there.
    ASSERT_EQ(expected.values.size(), got.GetAxisCount());
    for (size_t i = 0; i < expected.values.size(); ++i)
        EXPECT_NEAR(expected.values[i], got.GetAxisValue(i), axisTolerance) << "axis " << i;
    // Half a unit of the fifth decimal, plus a share that grows with the value, because a float
    // holds only about seven digits. For a feed of 99999.5 the bound is about 0.01.
    EXPECT_NEAR(expected.feed, got.GetFeedRate(), 5e-6 + 1e-7 * std::fabs(expected.feed));
    EXPECT_NEAR(expected.speed, got.GetSpindleSpeed(), 5e-6 + 1e-7 * std::fabs(expected.speed));
    // The time is written with six decimals, so its fixed share is ten times smaller than that of
    // feed and speed.
    EXPECT_NEAR(expected.time, got.GetTime(), 5e-7 + 1e-7 * std::fabs(expected.time));
    EXPECT_EQ(expected.rapid, got.GetRapid());
    EXPECT_EQ(expected.aph, got.GetSecondFlag());
    EXPECT_EQ(expected.kind, got.GetKind());
    EXPECT_EQ(expected.label, got.GetName());
}

// Copies the moves into a vector, so that tests can compare them by index with those written.
std::vector<qvEnrichedPostedMove> ReadMoves(const qvVeskanCADCAMInputOperation& op)
{
    std::vector<qvEnrichedPostedMove> moves;
    for (const qvEnrichedPostedMove& move : *op.GetEnrichedPostedTP())
        moves.push_back(move);
    return moves;
}

TEST(SimRoundTrip, EveryMoveFieldComesBack)
{
    Operation op;
    op.axisNames = {"X", "Y", "Z", "A", "C"};
    // Several rows repeat the position of the row before and change only feed, flags, kind or
    // label, which must come through although no axis moves. The step from 100 to 99.99999 and the
    // value 0.00001 are at the last decimal written. The labels "x=1 y=2" and "CCA" look like
    // parts of a move line; the last one equals the token of kind 4, yet its kind has to stay 3.
    op.moves = {
        {{0, 0, 0, 0, 0}, 1000, 0, 0.5f, false, false, 7, ""},
        {{1.23456f, -2.5f, 100, 90, -180}, 250.125f, 12000, 0.000125f, true, true, 1, "start"},
        {{1.23456f, -2.5f, 99.99999f, 90, 45.5f}, 250.125f, 12000, 1.5f, true, false, 2, "p 2"},
        {{-1000.5f, 3, 4, 5, 6}, 0.00001f, 8000.5f, 2.25f, false, false, 3, ""},
        {{-1000.5f, 3, 4, 5, 6}, 99999.5f, 8000.5f, 2.25f, false, true, 4, "same place"},
        {{7, 8, 9, 10, 11}, 5, 0, 0, true, true, 5, ""},
        {{7, 8, 9, 10, 11}, 5, 0, 0, true, true, 6, "x=1 y=2"},
        {{0.00001f, -0.00001f, 0, 0, 0}, 5, 0, 0, false, false, 7, ""},
        {{0.00001f, -0.00001f, 0, 0, 0}, 5, 0, 0, false, false, 3, "CCA"},
    };
    const RoundTrip trip = WriteAndRead({op});
    ASSERT_EQ(1u, trip.read.size());
    // The names come from axisNames; axisNameText still says "X Y Z" in this operation.
    EXPECT_EQ(op.axisNames, trip.read.front().GetAxisNames());
    const std::vector<qvEnrichedPostedMove> moves = ReadMoves(trip.read.front());
    ASSERT_EQ(op.moves.size(), moves.size());
    for (size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Five decimals, then the float nearest to them.
        ExpectMove(op.moves[i], moves[i], 5e-6 + 1e-7 * 1000);
    }
    // Kinds 3 and 4 keep their tokens both ways.
    EXPECT_NE(std::string::npos, trip.text.find(" AT=2.250000 CNCA\n")) << trip.text;
    // Comparing the moves would not notice if writer and reader both changed to another token, so
    // the text itself is checked as well.
    EXPECT_NE(std::string::npos, trip.text.find(" APH1 CCA\n")) << trip.text;
}

TEST(SimRoundTrip, SmallStepsComeBackAsTheModalValues)
{
    Operation op;
    op.axisNames = {"X", "Y"};
    const int steps = 20;
    // Each step is 5e-6, half of the last decimal written, with X rising and Y falling so that
    // both directions are covered. Near 10 a float still tells such steps apart.
    for (int i = 0; i < steps; ++i)
        op.moves.push_back(At({10.0f + 5e-6f * float(i), -3.0f - 5e-6f * float(i)}));
    const RoundTrip trip = WriteAndRead({op});
    ASSERT_EQ(1u, trip.read.size());
    const std::vector<qvEnrichedPostedMove> moves = ReadMoves(trip.read.front());
    ASSERT_EQ(size_t(steps), moves.size());
    // Counts how often X changes between neighbouring moves as read, which stands for the number
    // of moves that carried a new X.
    size_t written = 0;
    for (size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(i);
        // A move whose axis was not written shows the value before it, so it may lag behind by
        // more than rounding alone explains.
        for (size_t a = 0; a < 2; ++a)
            EXPECT_NEAR(op.moves[i].values[a], moves[i].GetAxisValue(a), 1e-5);
        // A move that did not write an axis keeps the value read before.
        if (i > 0 && moves[i].GetAxisValue(0) != moves[i - 1].GetAxisValue(0))
            ++written;
        EXPECT_EQ(7, moves[i].GetKind());
        EXPECT_FLOAT_EQ(1000.0f, moves[i].GetFeedRate());
    }
    // Every second move carries the axes: the steps add up to 1e-5.
    EXPECT_GE(written, size_t(steps / 2 - 1));
    // The 20 moves have 19 neighbouring pairs. The lower bound of 9 demands that the steps are not
    // lost for good, and this upper one that some moves kept the value before.
    EXPECT_LT(written, size_t(steps - 1));
}

TEST(SimRoundTrip, MoveTextsTheFormatDoesNotKeep)
{
    Operation op;
    op.axisNames = {"X"};
    op.moves = {{{1}, 10, 0, 0, false, false, 3, "  lead"},
                {{2}, 10, 0, 0, false, false, 0, "NCI_12"},
                {{3}, 10, 0, 0, false, false, 9, "tail  "}};
    const RoundTrip trip = WriteAndRead({op});
    ASSERT_EQ(1u, trip.read.size());
    const std::vector<qvEnrichedPostedMove> moves = ReadMoves(trip.read.front());
    ASSERT_EQ(3u, moves.size());
    // The reader drops a label's leading blanks and every label of "NCI_".
    EXPECT_EQ("lead", moves[0].GetName());
    // The whole label is gone here, not just the beginning "NCI_".
    EXPECT_EQ("", moves[1].GetName());
    EXPECT_EQ("tail  ", moves[2].GetName());
    // Kinds without a token are not written: the kind read before stays.
    EXPECT_EQ(3, moves[1].GetKind());
    // Kind 9 was given, yet 3 is still in force from the first move; the move between, of kind 0,
    // did not change it either.
    EXPECT_EQ(3, moves[2].GetKind());
}

// The writer writes what it is given; a value that is not finite does not
// come back as a value to cut with: the reader refuses its line.
TEST(SimRoundTrip, AxisValuesThatAreNotFiniteAreRefusedWhenRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Both infinities are tried, since a check on one sign alone would let the other pass.
    for (const float bad : {nan, inf, -inf})
    {
        SCOPED_TRACE(bad);
        Operation op;
        op.axisNames = {"X", "Y"};
        // The bad value stands between two finite ones, so the reader has to accept the first move
        // and name the line of the second.
        for (float value : {1.0f, bad, 3.0f})
            op.moves.push_back(At({value, 5}));
        qvtest::TempFolder folder;
        const std::string path = folder.File("ops.sim");
        const std::string text = WriteFile(path, {op});
        // The line of the second move.
        const size_t second = text.find("#M", text.find("#M") + 1);
        ASSERT_NE(std::string::npos, second);
        // Lines count from 1, so the number is one more than the line breaks in front of the
        // second move.
        const long line = 1 + std::count(text.begin(), text.begin() + second, '\n');
        try
        {
            // Reads by path and not through ReadText, because the message has to begin with the
            // file's name.
            qvVeskOperationBuilder::GetOperationsFromSimFile(path, nullptr);
            ADD_FAILURE() << "read\n" << text;
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(625010u, e.GetErrorCode());
            // Searching backwards from position 0 finds the text only at the very beginning, which
            // makes this a test of the message's start. The line's own content follows and is left
            // open.
            EXPECT_EQ(0u, e.GetErrorMessage().rfind("ops.sim, line " + std::to_string(line) +
                                                        ": Move (625010): the value of X is not "
                                                        "a finite number: ",
                                                    0))
                << e.GetErrorMessage();
        }
    }
}

// ------------------------------------------------------------ operations

cadcam::qvMatrix<double, 4, 4> Matrix(double first)
{
    // The sixteen values differ from each other, so swapped rows and columns would be found. With
    // first = 1, element (0, 1) is 1.125, (1, 0) is 1.5 and (0, 0) is 1 - 1000.5 = -999.5, which
    // adds large negative numbers.
    cadcam::qvMatrix<double, 4, 4> m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m(i, j) = first + 0.125 * (4 * i + j) - (i == j ? 1000.5 : 0.0);
    return m;
}

TEST(SimRoundTrip, TwoOperationsKeepTheirOwnParts)
{
    Operation first;
    // Four axes here and two with other names in the second operation, so names left over from the
    // first would be noticed.
    first.axisNameText = "X Y Z B";
    first.axisNames = {"X", "Y", "Z", "B"};
    first.tools = {
        qvEnrichedTool(ToolPtr(new qvEndMill(10, Holder(), 40, 25, Arbor(), kMetric)), "T1",
                       "roughing", 1, 0.01),
        qvEnrichedTool(ToolPtr(new qvDrill(6, Holder(), 50, 30, Arbor(), 118, kMetric)), "T2", "",
                       2, 0.02),
    };
    first.mountings = {{"table", "fixture1"}, {"fixture1", "part"}};
    first.transforms = {{"part", Matrix(1)}, {"tool", Matrix(-0.333333)}};
    // The double blank inside and the blank at the end have to survive; only leading blanks get
    // lost.
    first.comment = "rough pass  2 ";
    first.number = 41;
    first.moves = {{{1, 2, 3, 4}, 1000, 0, 0.5f, false, false, 3, "a"},
                   {{5, 6, 7, 8}, 2000, 100, 1, true, true, 3, ""}};

    // Has no mountings, no transforms and an empty comment. The comparison below therefore fails
    // if any of these stays behind from the first operation.
    Operation second;
    second.axisNameText = "U V";
    second.axisNames = {"U", "V"};
    second.tools = {qvEnrichedTool(ToolPtr(), "probe", "touch", 9, 0.5)};
    second.comment = "";
    second.number = 42;
    second.moves = {{{-1, -2}, 10, 0, 0, false, false, 0, "b"},
                    {{-3, -4}, 10, 0, 0, false, false, 1, ""}};

    const RoundTrip trip = WriteAndRead({first, second});
    ASSERT_EQ(2u, trip.read.size());
    const Operation* written[] = {&first, &second};
    auto read = trip.read.begin();
    for (const Operation* op : written)
    {
        SCOPED_TRACE(op->number);
        // The iterator moves on at once, but the reference still points to the operation it left.
        const qvVeskanCADCAMInputOperation& back = *read++;
        EXPECT_EQ(op->axisNames, back.GetAxisNames());
        EXPECT_EQ(op->comment, back.GetComment());
        EXPECT_EQ(op->number, back.GetNumber());
        EXPECT_EQ(op->mountings, back.GetMountings());
        ASSERT_EQ(op->transforms.size(), back.GetTransforms().size());
        for (size_t t = 0; t < op->transforms.size(); ++t)
        {
            EXPECT_EQ(op->transforms[t].first, back.GetTransforms()[t].first);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    // "%f": six decimals.
                    EXPECT_NEAR(op->transforms[t].second(i, j),
                                back.GetTransforms()[t].second(i, j), 5e-7);
        }
        ASSERT_EQ(op->tools.size(), back.GetTools().size());
        for (size_t t = 0; t < op->tools.size(); ++t)
        {
            EXPECT_EQ(op->tools[t].GetName(), back.GetTools()[t].GetName());
            EXPECT_EQ(op->tools[t].GetComment(), back.GetTools()[t].GetComment());
            EXPECT_EQ(op->tools[t].GetNumber(), back.GetTools()[t].GetNumber());
            // Only whether there is a tool object is compared;
            // EveryToolComesBackAsItsClassWithItsValues covers the values.
            EXPECT_EQ(op->tools[t].GetTool().IsNull(), back.GetTools()[t].GetTool().IsNull());
        }
        const std::vector<qvEnrichedPostedMove> moves = ReadMoves(back);
        ASSERT_EQ(op->moves.size(), moves.size());
        for (size_t m = 0; m < moves.size(); ++m)
        {
            SCOPED_TRACE(m);
            // A copy, so that the kind expected can be changed without touching the operation
            // written. The first operation ends with kind 3 and the second starts with kind 0,
            // which has no token, so 3 is expected there.
            Move expected = op->moves[m];
            // A kind without a token keeps the kind of the operation before.
            if (op == &second && m == 0)
                expected.kind = 3;
            ExpectMove(expected, moves[m], 1e-5);
        }
    }
}

TEST(SimRoundTrip, OperationTextsTheFormatDoesNotKeep)
{
    Operation first;
    first.number = 5;
    // The first operation needs a tool, even an empty entry, so that its number 5 reaches the file
    // and can stay in force for the second.
    first.tools = {qvEnrichedTool(ToolPtr(), "T", "", 1, 0)};
    Operation second;
    second.number = 6;
    // Leading blanks and quotes are combined in one text; the single blank between the words has
    // to remain.
    second.comment = "  say \"hello\"";
    const RoundTrip trip = WriteAndRead({first, second});
    ASSERT_EQ(2u, trip.read.size());
    // The number goes with the tools: without one, the number read before stays.
    EXPECT_EQ(5, trip.read.back().GetNumber());
    // Leading blanks and double quotes of a comment are dropped.
    EXPECT_EQ("say hello", trip.read.back().GetComment());
    EXPECT_TRUE(trip.read.back().GetTools().empty());
    // The operation had the default names X, Y and Z but no moves, and nothing of the names comes
    // back.
    EXPECT_TRUE(trip.read.back().GetAxisNames().empty());
}

} // namespace test_sim_round_trip
