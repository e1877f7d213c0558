/*
 * Builds machine definitions with 3 to 6 axes from one shared set of constants, writes them with
 * qvMachDef2XML and compares what qvXMLInputInterpreter makes of the file with the definition that
 * went in. Export cuts the axis names to the machine's axis count and returns the file's path.
 * Read parses that path, walks the kinematic tree into the interpreter and then collects its
 * results, in that order, for ExpectSame to compare. Points are compared with a float tolerance,
 * angle limits exactly. The last test reads the rotation axes straight from the file's objects,
 * without the interpreter, so an error that writer and interpreter share cannot cancel out there.
 */
#include "foundation/misc/qvException.h"
#include "post/kernel/qvMachDef2XML.h"
#include "post/kernel/qvXMLInputInterpreter.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvVeskinMachDef.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A post definition exported as a machine-simulation file and read back
// through the kinematic tree gives the definition that was exported.
namespace test_export_round_trip
{

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef misc::qvAutoPointer<post::qvMachDef> Definition;
typedef post::qvMachDef::MatrixPointer MatrixPointer;
typedef std::vector<std::string> Names;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const measures::qvUnitsFactory::Units kInch = measures::qvUnitsFactory::INCH;

// Limits and points of distinct values, exact in the file's float fields.
const Point kSpindle(0, 0, 1);
const Point kMinimum(-412.5, -233.25, -618.75);
const Point kMaximum(387.5, 255.125, 12.5);
// The three axis directions have lengths 1, 2 and 0.5 on purpose: the tree gives back unit
// vectors, so kY is expected as (0, 1, 0) and kZ as (0, 0, 1).
const Point kX(1, 0, 0);
const Point kY(0, 2, 0);
const Point kZ(0, 0, 0.5);
const Point kFirstDirection(0, 0, 2);
// An oblique direction of length 1. Neither 0.6 nor 0.8 is exact in binary, so it comes back from
// floats slightly changed and needs the tolerance of ExpectNear.
const Point kSecondDirection(0.6, 0, 0.8);
const Point kThirdDirection(0, -1, 0);
const Point kFirstPoint(12.5, -37.25, 140.75);
const Point kSecondPoint(-8.5, 22.125, -305.5);
const Point kThirdPoint(3.5, 4.25, -50.5);
// ExpectSame compares angle limits with EXPECT_EQ, so these four must be exactly representable as
// floats: halves and quarters are, a limit such as 0.1 would fail. The ranges are asymmetric, so a
// swapped or negated limit shows.
const double kFirstMin = -355.0;
const double kFirstMax = 347.5;
const double kSecondMin = -112.5;
const double kSecondMax = 97.25;

// The two null matrices mean no workpiece and no holder transform; the other Make functions pass
// the same.
Definition Make3(measures::qvUnitsFactory::Units units)
{
    return Definition(new post::qv3axMachDef(units, kSpindle, kMinimum, kMaximum, kX, kY, kZ,
                                             MatrixPointer(), MatrixPointer(), true));
}

// Takes the second direction but the first point, and the range -112.5 to 347.5 made of the second
// minimum and the first maximum.
Definition Make4(int32_t configuration, measures::qvUnitsFactory::Units units)
{
    return Definition(new post::qv4axMachDef(configuration, units, kSpindle, kSecondDirection,
                                             kFirstPoint, kSecondMin, kFirstMax, kMinimum, kMaximum,
                                             kX, kY, kZ, MatrixPointer(), MatrixPointer(), true));
}

// The constructor takes both minima before both maxima, not one axis's range after the other. As
// the rows below label them, configuration 1 is head-head, 2 head-table and 3 table-table.
Definition Make5(int32_t configuration)
{
    return Definition(new post::qv5axMachDef(configuration, kMetric, kSpindle, kFirstDirection,
                                             kSecondDirection, kFirstPoint, kSecondPoint, kFirstMin,
                                             kSecondMin, kFirstMax, kSecondMax, kMinimum, kMaximum,
                                             kX, kY, kZ, MatrixPointer(), MatrixPointer(), true));
}

// Each argument places one rotation: 0 on the head, 1 on the table, so (0, 1, 0) has the first and
// third on the head. The 0.0 after the angle limits is the fixed third angle.
Definition Make6(int32_t first, int32_t second, int32_t third)
{
    return Definition(new post::qv6axMachDef(
        first, second, third, kInch, kSpindle, kFirstDirection, kSecondDirection, kThirdDirection,
        kFirstPoint, kSecondPoint, kThirdPoint, kFirstMin, kSecondMin, kFirstMax, kSecondMax, 0.0,
        kMinimum, kMaximum, kX, kY, kZ, MatrixPointer(), MatrixPointer(), true));
}

// The file holds floats: a relative tolerance of a few float steps.
void ExpectNear(double actual, double expected, const char* what)
{
    // The floor of 1.0 keeps the tolerance at 1e-6 for expected values near zero, where a purely
    // relative one would shrink to nothing. For -618.75 it is about 0.0006, some ten float steps
    // at that size.
    EXPECT_NEAR(actual, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << what;
}

// The trace adds the name of the point to a failure, since ExpectNear reports just the coordinate.
void ExpectPoint(const Point& actual, const Point& expected, const char* what)
{
    SCOPED_TRACE(what);
    ExpectNear(actual.x, expected.x, "x");
    ExpectNear(actual.y, expected.y, "y");
    ExpectNear(actual.z, expected.z, "z");
}

// The model keeps axis directions as unit vectors: a direction's length
// tells nothing, so the exported one is compared normalised.
Point Unit(const Point& direction)
{
    // Precondition: the direction is not zero. A zero vector would give NaN coordinates, and the
    // comparison with them fails.
    const long double length =
        std::sqrt((long double)direction.x * direction.x + (long double)direction.y * direction.y +
                  (long double)direction.z * direction.z);
    return Point(double(direction.x / length), double(direction.y / length),
                 double(direction.z / length));
}

// Only the exported side is normalised. The actual direction is taken as it is, so one that comes
// back with a length other than 1 fails.
void ExpectDirection(const Point& actual, const Point& exported, const char* what)
{
    ExpectPoint(actual, Unit(exported), what);
}

// Compares with the exported definition; configuration is the one expected back.
void ExpectSame(const post::qvMachDef& actual, const post::qvMachDef& exported,
                int32_t configuration)
{
    // The casts below need both definitions to be of the same kind, so a different axis count ends
    // the comparison here. The assertion returns from this function only; the calling test goes on
    // with its next reading.
    ASSERT_EQ(actual.GetNumberOfAxes(), exported.GetNumberOfAxes());
    EXPECT_EQ(actual.GetUnits(), exported.GetUnits());
    ExpectDirection(actual.GetSpindleDirection(), exported.GetSpindleDirection(), "spindle");
    ExpectPoint(actual.GetMinimum(), exported.GetMinimum(), "minimum");
    ExpectPoint(actual.GetMaximum(), exported.GetMaximum(), "maximum");
    ExpectDirection(actual.GetXAxisDirection(), exported.GetXAxisDirection(), "X direction");
    ExpectDirection(actual.GetYAxisDirection(), exported.GetYAxisDirection(), "Y direction");
    ExpectDirection(actual.GetZAxisDirection(), exported.GetZAxisDirection(), "Z direction");
    switch (exported.GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_4:
    {
        const post::qv4axMachDef a = post::qvMachDefUtils::Cast4axMachDef(actual);
        const post::qv4axMachDef e = post::qvMachDefUtils::Cast4axMachDef(exported);
        // Compared with the parameter and not with the exported value, because the two may differ:
        // a 5-axis definition exported with configuration 0 comes back as 3.
        EXPECT_EQ(a.GetConfiguration(), configuration);
        ExpectDirection(a.GetRotaryAxisDirection(), e.GetRotaryAxisDirection(), "rotary direction");
        ExpectPoint(a.GetRotaryAxisPoint(), e.GetRotaryAxisPoint(), "rotary point");
        EXPECT_EQ(a.GetMinAngle(), e.GetMinAngle());
        EXPECT_EQ(a.GetMaxAngle(), e.GetMaxAngle());
        break;
    }
    case post::qvMachDef::AXES_5:
    {
        const post::qv5axMachDef a = post::qvMachDefUtils::Cast5axMachDef(actual);
        const post::qv5axMachDef e = post::qvMachDefUtils::Cast5axMachDef(exported);
        EXPECT_EQ(a.GetConfiguration(), configuration);
        ExpectDirection(a.GetFirstRotaryDirection(), e.GetFirstRotaryDirection(),
                        "first direction");
        ExpectDirection(a.GetSecondRotaryDirection(), e.GetSecondRotaryDirection(),
                        "second direction");
        ExpectPoint(a.GetFirstRotaryPoint(), e.GetFirstRotaryPoint(), "first point");
        ExpectPoint(a.GetSecondRotaryPoint(), e.GetSecondRotaryPoint(), "second point");
        EXPECT_EQ(a.GetFirstMinAngle(), e.GetFirstMinAngle());
        EXPECT_EQ(a.GetFirstMaxAngle(), e.GetFirstMaxAngle());
        EXPECT_EQ(a.GetSecondMinAngle(), e.GetSecondMinAngle());
        EXPECT_EQ(a.GetSecondMaxAngle(), e.GetSecondMaxAngle());
        break;
    }
    case post::qvMachDef::AXES_6:
    {
        const post::qv6axMachDef a = post::qvMachDefUtils::Cast6axMachDef(actual);
        const post::qv6axMachDef e = post::qvMachDefUtils::Cast6axMachDef(exported);
        // A 6-axis definition is described by its three sides, so the configuration parameter
        // plays no part here and the rows pass 0 for it.
        EXPECT_EQ(a.GetFirstSide(), e.GetFirstSide());
        EXPECT_EQ(a.GetSecondSide(), e.GetSecondSide());
        EXPECT_EQ(a.GetThirdSide(), e.GetThirdSide());
        ExpectDirection(a.GetFirstRotaryDirection(), e.GetFirstRotaryDirection(),
                        "first direction");
        ExpectDirection(a.GetSecondRotaryDirection(), e.GetSecondRotaryDirection(),
                        "second direction");
        ExpectDirection(a.GetThirdRotaryDirection(), e.GetThirdRotaryDirection(),
                        "third direction");
        ExpectPoint(a.GetFirstRotaryPoint(), e.GetFirstRotaryPoint(), "first point");
        ExpectPoint(a.GetSecondRotaryPoint(), e.GetSecondRotaryPoint(), "second point");
        ExpectPoint(a.GetThirdRotaryPoint(), e.GetThirdRotaryPoint(), "third point");
        EXPECT_EQ(a.GetFirstMinAngle(), e.GetFirstMinAngle());
        EXPECT_EQ(a.GetFirstMaxAngle(), e.GetFirstMaxAngle());
        EXPECT_EQ(a.GetSecondMinAngle(), e.GetSecondMinAngle());
        EXPECT_EQ(a.GetSecondMaxAngle(), e.GetSecondMaxAngle());
        EXPECT_EQ(a.GetThirdAngle(), e.GetThirdAngle());
        break;
    }
    default:
        // Three axes have no rotation, so the checks before the switch are all there is to
        // compare.
        break;
    }
}

// What the tree gives back: reader without geometry, pre-order walk.
struct ReadBack
{
    Definition definition;
    Names axisNames;
    post::qvTranslationPos positions[3];
};

// Visits a parent before its children, so the visitor meets the axes in the order in which they
// carry each other. The node passed in is not visited itself, which leaves out the tree's root.
void Walk(const veskan::mkdKinematicTree::Node& node, veskan::mkdKOConstVisitor& visitor)
{
    for (const veskan::mkdKinematicTree::Node* child : node.GetChildren())
    {
        child->GetValue()->Accept(visitor);
        Walk(*child, visitor);
    }
}

// An empty list of names makes the interpreter find the axes by itself; otherwise it looks for the
// given ones. Errors of the interpreter pass through to the caller, which the 6-axis case relies
// on.
ReadBack Read(const std::string& path, const Names& names)
{
    qvIMachineStream stream(path);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    const veskan::qvV2XMLReader::MachinePointer machine =
        reader.Read(misc::qvAutoPointer<measures::qvUnitsFactory::Units>(), false, false);
    // A non-fatal check, as googletest's fatal assertions return without a value and cannot be
    // used in a function that returns one.
    EXPECT_FLOAT_EQ(machine->GetVersion(), 1.7f);
    Names rotations;
    Names translations;
    qvXMLInputInterpreter interpreter(machine->GetObjectMap(""), names, kSpindle, rotations,
                                      translations, machine->GetVersion(), "", true);
    // The walk fills the interpreter, so it has to come before the getters below.
    Walk(machine->GetTree("").GetRoot(), interpreter);
    ReadBack result;
    result.axisNames = interpreter.GetAxisName();
    result.definition = interpreter.GetMachDef();
    result.positions[0] = interpreter.GetFirstTrAxis();
    result.positions[1] = interpreter.GetSecondTrAxis();
    result.positions[2] = interpreter.GetThirdTrAxis();
    return result;
}

// Linear axes first, then the rotations in chain order. A machine uses the leading entries: 4 axes
// take X, Y, Z, C and 5 axes add B. An axis count above 6 would run past the end.
const Names kNames = {"X", "Y", "Z", "C", "B", "A"};

struct Row
{
    const char* label;
    Definition definition;
    // Expected back: 0 (table-table without tool-length terms) is written as
    // both rotations on the table, which every reader calls 3.
    int32_t configuration;
};

class ExportRoundTrip : public ::testing::Test
{
protected:
    qvtest::TempFolder folder;

    // The writer puts the file in a subfolder of its own name, so "m0" is found at m0/m0.xml under
    // the temporary folder. Names must differ within a test, or a later export would land on an
    // earlier one.
    std::string Export(const std::string& name, const Definition& definition)
    {
        const size_t count = post::qvMachDefUtils::GetMachDefAxisCount(definition);
        qvMachDef2XML::Write(folder.Path(), name, definition,
                             Names(kNames.begin(), kNames.begin() + count), post::qvMachDynamics(),
                             "tool", "workpiece");
        return folder.Path() + "/" + name + "/" + name + ".xml";
    }
};

} // namespace

TEST_F(ExportRoundTrip, EveryChainGivesBackTheExportedDefinition)
{
    const Row rows[] = {
        {"3 axes, metric", Make3(kMetric), 0},
        {"3 axes, inch", Make3(kInch), 0},
        {"4 axes, head", Make4(post::qv4axMachDef::ROTARY_HEAD, kInch),
         post::qv4axMachDef::ROTARY_HEAD},
        {"4 axes, table", Make4(post::qv4axMachDef::ROTARY_TABLE, kMetric),
         post::qv4axMachDef::ROTARY_TABLE},
        {"5 axes, head head", Make5(1), 1},
        {"5 axes, head table", Make5(2), 2},
        {"5 axes, table table", Make5(3), 3},
        {"5 axes, configuration 0", Make5(0), 3},
        // The tree gives a fixed third angle of 0; another angle goes into
        // the file's post definition, which the tree does not read.
        {"6 axes, all on the head", Make6(0, 0, 0), 0},
        {"6 axes, all on the table", Make6(1, 1, 1), 0},
        {"6 axes, first and third on the head", Make6(0, 1, 0), 0},
        {"6 axes, first on the table", Make6(1, 0, 0), 0},
        {"6 axes, third on the table", Make6(0, 0, 1), 0},
    };
    int index = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        const std::string path = Export("m" + std::to_string(index++), row.definition);
        const size_t count = post::qvMachDefUtils::GetMachDefAxisCount(row.definition);
        const Names names(kNames.begin(), kNames.begin() + count);
        // The file is written once and read twice, with the axis names given and without them;
        // both readings must give the same definition and the same names.
        for (const bool discovery : {false, true})
        {
            SCOPED_TRACE(discovery ? "discovered" : "named");
            // Without names at most two rotations are taken.
            if (discovery && count == 6)
            {
                // A return without an exception counts as a failure, and an exception of another
                // type leaves the test and fails it too. The continue then skips the comparison,
                // as there is no definition to compare.
                try
                {
                    Read(path, Names());
                    ADD_FAILURE() << "nothing was thrown";
                }
                catch (const post::qvPostException& error)
                {
                    EXPECT_EQ(error.GetErrorCode(), 5040u);
                    EXPECT_EQ(error.GetErrorMessage(), "Too many rotation axes was found in xml.");
                }
                continue;
            }
            const ReadBack back = Read(path, discovery ? Names() : names);
            // Fatal, because the pointer is dereferenced below.
            ASSERT_FALSE(back.definition.IsNull());
            EXPECT_EQ(back.axisNames, names);
            // Holds for the table machines too: the export places all three translations on the
            // head side, whatever carries the rotations.
            for (const post::qvTranslationPos position : back.positions)
                EXPECT_EQ(position, post::TRANSLATION_ON_HEAD);
            ExpectSame(*back.definition, *row.definition, row.configuration);
        }
    }
}

// Checks absolute positions in the file. The first point is stored relative to the second, so the
// expected base point of C is the sum (3, -5, 150) + (0, 3, -300) = (3, -2, -150), while the
// second rotation keeps its own point.
TEST_F(ExportRoundTrip, HeadHeadAxesSitWhereTheMachineHasThem)
{
    // The head-head test machine: C at (3, -2, -150) carrying A at
    // (0, 3, -300); its definition keeps C's point relative to A's.
    const Definition definition(new post::qv5axMachDef(
        1, kMetric, kSpindle, Point(0, 0, 1), Point(1, 0, 0), Point(3, -5, 150), Point(0, 3, -300),
        -360, -110, 360, 110, Point(0, 0, -700), Point(2000, 1200, 0), kX, Point(0, 1, 0),
        Point(0, 0, 1), MatrixPointer(), MatrixPointer(), true));
    const std::string path = Export("hh", definition);
    qvIMachineStream stream(path);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    const veskan::qvV2XMLReader::MachinePointer machine =
        reader.Read(misc::qvAutoPointer<measures::qvUnitsFactory::Units>(), false, false);
    const struct
    {
        const char* name;
        // The second rotation is looked up as "B", since Export names the axes from kNames and B
        // is its fifth entry.
        Point point;
    } axes[] = {{"C", Point(3, -2, -150)}, {"B", Point(0, 3, -300)}};
    for (const auto& axis : axes)
    {
        SCOPED_TRACE(axis.name);
        // The cast to a reference throws if the object is not a rotational axis, so a wrong axis
        // type fails the test instead of being read as one.
        const veskan::mkdRotationalAxis& rotation =
            dynamic_cast<const veskan::mkdRotationalAxis&>(*machine->GetObject(axis.name));
        ExpectPoint(qvXMLInputInterpreter::ConvertFToD(rotation.GetBasePoint()), axis.point,
                    "base point");
    }
}

} // namespace test_export_round_trip
