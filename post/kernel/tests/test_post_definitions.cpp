/*
 * Checks how a machine moves between three forms: XML file, generic definition holding a list of
 * axes, and concrete definition for 3, 4, 5 or 6 axes. Helpers build generic definitions in
 * memory: axes are added first, then named, then converted through Reader. qvMachDefWriter turns
 * the concrete form back into XML, and qvMachDefXMLReader reads that again, so a change of axis
 * order or sign on one side must be matched on the other. The last two tests send the test machine
 * files along the same path, using one shared table for the file names and expected values.
 */
#include "foundation/misc/qvException.h"
#include "post/kernel/qvGenericMachDef.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/kernel/qvMachDefWriter.h"
#include "post/kernel/qvMachDefXMLReader.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace test_post_definitions
{

namespace
{

typedef cadcam::qvTPoint3d<double> Point;
typedef qvGenericMachDef::AxisPointer AxisPointer;
typedef misc::qvAutoPointer<post::qvMachDef> MachDefPointer;
typedef std::array<double, 3> Triple;

// QV_MACHINES_DIR has to come from the build as a string. The trailing slash matters, because file
// names are appended directly.
const std::string kPostFolder = std::string(QV_MACHINES_DIR) + "/post/";

// Opens the conversion steps of the reader to the tests.
class Reader : public qvMachDefReader
{
public:
    // With validate true, GetRealMachDef refuses parallel rotations with error 5002; with false
    // the same definition converts. The using declarations below make the inherited steps public
    // without changing them.
    explicit Reader(bool validate) : qvMachDefReader("", true, validate) {}
    using qvMachDefReader::ExtractTranslationMountPos;
    using qvMachDefReader::GetFixedAngle;
    using qvMachDefReader::GetRealAxisNames;
    using qvMachDefReader::GetRealMachDef;
};

// Compares exactly, without tolerance, because the expected values are passed through or at most
// change sign. A zero component that becomes -0.0 by negation still equals 0. Failures are
// reported at the lines in here, so callers that loop over cases need a SCOPED_TRACE to show which
// case failed.
void ExpectPoint(const Point& actual, const Triple& expected)
{
    EXPECT_EQ(actual.x, expected[0]);
    EXPECT_EQ(actual.y, expected[1]);
    EXPECT_EQ(actual.z, expected[2]);
}

// Returns the code of a qvPostException, or 0 when the action finishes, so comparing with 0u
// asserts success. An exception of another type is not caught here and fails the calling test.
uint32_t PostErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
        return 0;
    }
    catch (const post::qvPostException& e)
    {
        return e.GetErrorCode();
    }
}

// The range follows from the order, ±10 × (order + 1): FIRST gets -10 to 10, SECOND -20 to 20,
// THIRD -30 to 30. Different ranges let a test notice when two translations are exchanged.
AxisPointer Translation(const char* name, GenericAxis::AxisOrder order,
                        GenericAxis::AxisPos position, const Point& direction)
{
    return AxisPointer(new TranslationAxis(direction, -10.0 * (order + 1), 10.0 * (order + 1), name,
                                           position, order));
}

// Takes name, order and position first, as Translation does, while the RotationAxis constructor
// wants the geometry and limits before them. Keep the reordering in mind when changing either
// list.
AxisPointer Rotation(const char* name, GenericAxis::AxisOrder order, GenericAxis::AxisPos position,
                     const Point& direction, const Point& point, double minimum, double maximum)
{
    return AxisPointer(new RotationAxis(direction, point, minimum, maximum, name, position, order));
}

// X, Y, Z on the head with axis names set as the XML reader sets them.
qvGenericMachDef WithTranslations()
{
    qvGenericMachDef d;
    d.AddAxis(Translation("X", GenericAxis::FIRST, GenericAxis::HEAD, Point(1, 0, 0)));
    d.AddAxis(Translation("Y", GenericAxis::SECOND, GenericAxis::HEAD, Point(0, 1, 0)));
    d.AddAxis(Translation("Z", GenericAxis::THIRD, GenericAxis::HEAD, Point(0, 0, 1)));
    return d;
}

// Takes the names in the order GetAxis gives the axes, so names and axes correspond by index. Call
// it after the last AddAxis; an axis added later would be absent from the names.
void Name(qvGenericMachDef& d)
{
    std::vector<std::string> names;
    for (const AxisPointer& axis : d.GetAxis())
        names.push_back(axis->GetAxisName());
    d.SetAxisNames(names);
}

} // namespace

// Builds each layout from the same three translations plus zero, one or two rotations. The number
// of rotations decides the concrete kind, and their mounts decide the configuration.
TEST(PostDefinitions, TheAxisCountAndMountsGiveTheKindAndConfiguration)
{
    const Point a(1, 0, 0);
    const Point b(0, 1, 0);
    // For five axes the configuration is 1 with both rotations on the head, 3 with both on the
    // table and 2 for one on each, whichever was added first. The configuration is compared for
    // four and five axes only, so the 0 of the 3-axis row is not used.
    const struct
    {
        const char* label;
        std::vector<GenericAxis::AxisPos> positions;
        int axes;
        int32_t configuration;
    } cases[] = {
        {"3 axes", {}, 3, 0},
        {"4 axes, head", {GenericAxis::HEAD}, 4, post::qv4axMachDef::ROTARY_HEAD},
        {"4 axes, table", {GenericAxis::TABLE}, 4, post::qv4axMachDef::ROTARY_TABLE},
        {"head head", {GenericAxis::HEAD, GenericAxis::HEAD}, 5, 1},
        {"table head", {GenericAxis::TABLE, GenericAxis::HEAD}, 5, 2},
        {"head table", {GenericAxis::HEAD, GenericAxis::TABLE}, 5, 2},
        {"table table", {GenericAxis::TABLE, GenericAxis::TABLE}, 5, 3},
    };
    // Neither along the spindle, so that either may come second.
    const Point directions[] = {b, a};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.label);
        qvGenericMachDef d = WithTranslations();
        const char* names[] = {"R1", "R2"};
        // Point and limits depend on i so that the rotations can be told apart after conversion:
        // R1 goes through (1, 2, 3) with -11 to 12, R2 through (2, 2, 3) with -12 to 13.
        for (size_t i = 0; i < k.positions.size(); ++i)
            d.AddAxis(Rotation(names[i], static_cast<GenericAxis::AxisOrder>(i), k.positions[i],
                               directions[i], Point(i + 1.0, 2, 3), -11.0 - i, 12.0 + i));
        Name(d);
        const MachDefPointer m = Reader(true).GetRealMachDef(d);
        EXPECT_EQ(post::qvMachDefUtils::GetMachDefAxisCount(m), k.axes);
        EXPECT_TRUE(m->GetWorkpieceTransform().IsNull());
        EXPECT_TRUE(m->GetHolderTransform().IsNull());
        if (k.axes == 4)
        {
            const post::qv4axMachDef four = post::qvMachDefUtils::Cast4axMachDef(*m);
            EXPECT_EQ(four.GetConfiguration(), k.configuration);
            ExpectPoint(four.GetRotaryAxisPoint(), {1, 2, 3});
            EXPECT_EQ(four.GetMinAngle(), -11.0);
        }
        if (k.axes == 5)
        {
            const post::qv5axMachDef five = post::qvMachDefUtils::Cast5axMachDef(*m);
            EXPECT_EQ(five.GetConfiguration(), k.configuration);
            // With one rotation on each side, the first is the table's.
            const bool swapped = k.positions[0] == GenericAxis::HEAD && k.configuration == 2;
            // In the head table case R2 is on the table and becomes the first rotation, so x is 2
            // and the maximum 13. R1 becomes the second, with direction (0, 1, 0) and minimum -11.
            // In the other five-axis cases R1 stays first.
            ExpectPoint(five.GetFirstRotaryPoint(), {swapped ? 2.0 : 1.0, 2, 3});
            ExpectPoint(five.GetSecondRotaryDirection(),
                        swapped ? Triple{0, 1, 0} : Triple{1, 0, 0});
            EXPECT_EQ(five.GetFirstMaxAngle(), swapped ? 13.0 : 12.0);
            EXPECT_EQ(five.GetSecondMinAngle(), swapped ? -11.0 : -12.0);
            // The names have to follow the same reordering as the rotations. Otherwise R1 would
            // label the data of R2 when both are passed to the writer.
            EXPECT_EQ(Reader::GetRealAxisNames(d),
                      swapped ? (std::vector<std::string>{"X", "Y", "Z", "R2", "R1"})
                              : (std::vector<std::string>{"X", "Y", "Z", "R1", "R2"}));
            if (swapped)
            {
                // Written back, the table rotation is the first one.
                qvtest::TempFolder folder;
                const std::string path = folder.File("swapped.xml");
                // Constructing the temporary does the writing, so the file can be read in the next
                // statement. The names come from GetRealAxisNames because m already holds its
                // rotations in the changed order.
                qvMachDefWriter(path, m, post::qvMachDefBuilder::MANUAL,
                                Reader::GetRealAxisNames(d), post::qvMachDynamics(), "tool",
                                "workpiece", post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD,
                                post::TRANSLATION_ON_HEAD, qvMachDefWriter::SpindleDirections(),
                                "");
                const qvGenericMachDef back = qvMachDefXMLReader::Read(path, "", true);
                // Index 3 is the first entry after the three translations. R2 was added as the
                // second rotation and now returns as FIRST, so the round trip keeps the
                // table-first order and not the order of the original definition.
                EXPECT_EQ(back.GetAxis()[3]->GetAxisName(), "R2");
                EXPECT_EQ(back.GetAxis()[3]->GetAxisPos(), GenericAxis::TABLE);
                EXPECT_EQ(back.GetAxis()[3]->GetAxisOrder(), GenericAxis::FIRST);
                EXPECT_EQ(back.GetAxis()[4]->GetAxisName(), "R1");
                EXPECT_EQ(back.GetAxis()[4]->GetAxisPos(), GenericAxis::HEAD);
            }
        }
    }
}

// A generic definition stores the direction of the axis itself, while the concrete one stores it
// reversed for an axis that moves the table. X on the table with (1, 0, 0) therefore becomes (-1,
// 0, 0), and Y on the head is unchanged.
TEST(PostDefinitions, TableTranslationsAreNegatedAndWrittenBackAsTheyWere)
{
    qvGenericMachDef d;
    d.AddAxis(Translation("X", GenericAxis::FIRST, GenericAxis::TABLE, Point(1, 0, 0)));
    d.AddAxis(Translation("Y", GenericAxis::SECOND, GenericAxis::HEAD, Point(0, 1, 0)));
    d.AddAxis(Translation("Z", GenericAxis::THIRD, GenericAxis::TABLE, Point(0, 0, 1)));
    Name(d);
    const MachDefPointer m = Reader(true).GetRealMachDef(d);
    ExpectPoint(m->GetXAxisDirection(), {-1, 0, 0});
    ExpectPoint(m->GetYAxisDirection(), {0, 1, 0});
    ExpectPoint(m->GetZAxisDirection(), {0, 0, -1});
    ExpectPoint(m->GetMinimum(), {-10, -20, -30});
    ExpectPoint(m->GetMaximum(), {10, 20, 30});
    EXPECT_EQ(Reader::ExtractTranslationMountPos(d, 0), post::TRANSLATION_ON_TABLE);
    EXPECT_EQ(Reader::ExtractTranslationMountPos(d, 1), post::TRANSLATION_ON_HEAD);
    EXPECT_EQ(Reader::ExtractTranslationMountPos(d, 2), post::TRANSLATION_ON_TABLE);
    // Only indices of existing translations are accepted. Index 3 is past X, Y and Z, and in an
    // empty definition even index 0 is out of range; both give the same error.
    EXPECT_EQ(PostErrorOf([&] { Reader::ExtractTranslationMountPos(d, 3); }), 5065u);
    EXPECT_EQ(PostErrorOf([&] { Reader::ExtractTranslationMountPos(qvGenericMachDef(), 0); }),
              5065u);

    qvtest::TempFolder folder;
    const std::string path = folder.File("table.xml");
    // The mounts are handed over separately and must agree with those used in the conversion. With
    // X and Z given as table translations, the writer turns their directions round again and the
    // file holds (1, 0, 0) and (0, 0, 1).
    qvMachDefWriter(path, m, post::qvMachDefBuilder::MANUAL, d.GetAxisNames(),
                    post::qvMachDynamics(), "tool", "workpiece", post::TRANSLATION_ON_TABLE,
                    post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_TABLE,
                    qvMachDefWriter::SpindleDirections(), "");
    const qvGenericMachDef back = qvMachDefXMLReader::Read(path, "", true);
    ExpectPoint(back.GetAxis()[0]->GetDirection(), {1, 0, 0});
    EXPECT_EQ(back.GetAxis()[0]->GetAxisPos(), GenericAxis::TABLE);
    ExpectPoint(back.GetAxis()[2]->GetDirection(), {0, 0, 1});
    // Read again, the post definition is the same: nothing flips on the way.
    EXPECT_TRUE(*Reader(true).GetRealMachDef(back) == *m);
}

// Three rotations give a 6-axis definition, in which the third does not move: its minimum and
// maximum are both 30, and that value becomes the third angle.
TEST(PostDefinitions, SixAxesTakeTheThirdAngleAsFixedAngle)
{
    qvGenericMachDef d = WithTranslations();
    d.AddAxis(Rotation("C", GenericAxis::FIRST, GenericAxis::TABLE, Point(0, 0, 1), Point(1, 1, 1),
                       -360, 360));
    d.AddAxis(Rotation("B", GenericAxis::SECOND, GenericAxis::HEAD, Point(0, 1, 0), Point(2, 2, 2),
                       -90, 90));
    d.AddAxis(Rotation("A", GenericAxis::THIRD, GenericAxis::HEAD, Point(1, 0, 0), Point(3, 3, 3),
                       30, 30));
    Name(d);
    EXPECT_EQ(Reader::GetFixedAngle(d), 30.0);
    const MachDefPointer m = Reader(true).GetRealMachDef(d);
    const post::qv6axMachDef six = post::qvMachDefUtils::Cast6axMachDef(*m);
    EXPECT_EQ(six.GetThirdAngle(), 30.0);
    // Sides are numbers here: 1 for the table, where C is mounted, and 0 for the head, where B and
    // A are.
    EXPECT_EQ(six.GetFirstSide(), 1);
    EXPECT_EQ(six.GetSecondSide(), 0);
    EXPECT_EQ(six.GetThirdSide(), 0);
    ExpectPoint(six.GetThirdRotaryPoint(), {3, 3, 3});
    // The 6-axis order is kept as it is: only five axes are reordered.
    EXPECT_EQ(Reader::GetRealAxisNames(d), d.GetAxisNames());

    // Without a third rotation there is no fixed angle to take, and GetFixedAngle returns 0
    // instead of raising an error.
    qvGenericMachDef five = WithTranslations();
    five.AddAxis(
        Rotation("C", GenericAxis::FIRST, GenericAxis::TABLE, Point(0, 0, 1), Point(), -1, 1));
    five.AddAxis(
        Rotation("B", GenericAxis::SECOND, GenericAxis::HEAD, Point(0, 1, 0), Point(), -1, 1));
    EXPECT_EQ(Reader::GetFixedAngle(five), 0.0);
}

TEST(PostDefinitions, ConversionErrorsPassThrough)
{
    // The only rotation has order SECOND and no FIRST exists. Four axes would otherwise be a valid
    // count, so the error comes from the gap in the orders.
    qvGenericMachDef gap = WithTranslations();
    gap.AddAxis(
        Rotation("B", GenericAxis::SECOND, GenericAxis::HEAD, Point(0, 1, 0), Point(), -1, 1));
    EXPECT_EQ(PostErrorOf([&] { Reader(true).GetRealMachDef(gap); }), 5066u);
    // Parallel rotations are the post definition's own check, made only when asked.
    qvGenericMachDef parallel = WithTranslations();
    parallel.AddAxis(
        Rotation("C", GenericAxis::FIRST, GenericAxis::HEAD, Point(0, 0, 1), Point(), -1, 1));
    // The directions (0, 0, 1) and (0, 0, 2) differ in length but not in orientation, so the check
    // has to recognise parallel vectors and not merely equal ones.
    parallel.AddAxis(
        Rotation("D", GenericAxis::SECOND, GenericAxis::HEAD, Point(0, 0, 2), Point(), -1, 1));
    EXPECT_EQ(PostErrorOf([&] { Reader(true).GetRealMachDef(parallel); }), 5002u);
    EXPECT_EQ(PostErrorOf([&] { Reader(false).GetRealMachDef(parallel); }), 0u);
}

// Starts from a concrete definition instead of a generic one, so what is read back shows what the
// writer itself derives: axis types, orders, mounts and limits, along with the dynamics and names
// passed beside the definition.
TEST(PostDefinitions, TheWriterBuildsTranslationsThenRotationsFromThePostDefinition)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("four.xml");
    const MachDefPointer four(new post::qv4axMachDef(
        post::qv4axMachDef::ROTARY_TABLE, measures::qvUnitsFactory::INCH, Point(0, 0, 1),
        Point(0, 0, 1), Point(1, 2, 3), -90, 90, Point(-1, -2, -3), Point(1, 2, 3), Point(1, 0, 0),
        Point(0, 1, 0), Point(0, 0, 1), post::qvMachDef::MatrixPointer(),
        post::qvMachDef::MatrixPointer(), true));
    qvMachDefWriter::SpindleDirections spindles;
    spindles["tool"] = Point(0, 0, 1);
    // The names must be in the order translations, then rotation: C is the fourth name and
    // therefore belongs to the table rotation. The last argument is the ID under which the
    // definition is read again below.
    qvMachDefWriter(path, four, post::qvMachDefBuilder::SEMI_AUTOMATIC, {"X", "Y", "Z", "C"},
                    post::qvMachDynamics(measures::qvUnitsFactory::INCH, 100, 200, 3), "tool",
                    "part", post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD,
                    post::TRANSLATION_ON_HEAD, spindles, "inch");
    const qvGenericMachDef d = qvMachDefXMLReader::Read(path, "inch", true);
    EXPECT_EQ(d.GetUnits(), measures::qvUnitsFactory::INCH);
    EXPECT_EQ(d.GetDetectionMode(), qvGenericMachDef::AUTODETECT_SEMIAUTOMATIC);
    EXPECT_EQ(d.GetAxisNames(), (std::vector<std::string>{"X", "Y", "Z", "C"}));
    const GenericAxis& c = *d.GetAxis()[3];
    EXPECT_EQ(c.GetAxisType(), GenericAxis::ROTATION);
    EXPECT_EQ(c.GetAxisOrder(), GenericAxis::FIRST);
    EXPECT_EQ(c.GetAxisPos(), GenericAxis::TABLE);
    // Each translation takes its limits from one component of the minimum and maximum points. Y is
    // at index 1, so its lower limit is the -2 of (-1, -2, -3).
    EXPECT_EQ(d.GetAxis()[1]->GetMinLimit(), -2.0);
    EXPECT_EQ(d.GetFeedRate(), 100.0);
    EXPECT_EQ(d.GetToolChangeTime(), 3.0);
    EXPECT_EQ(d.GetWorkpieceName(), "part");

    // Too few names, a null definition, names the generic model refuses.
    EXPECT_EQ(PostErrorOf(
                  [&]
                  {
                      // Three names for four axes: the rotation would have none.
                      qvMachDefWriter(path, four, post::qvMachDefBuilder::MANUAL, {"X", "Y", "Z"},
                                      post::qvMachDynamics(), "tool", "part",
                                      post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD,
                                      post::TRANSLATION_ON_HEAD, spindles, "");
                  }),
              5003u);
    EXPECT_EQ(PostErrorOf(
                  [&]
                  {
                      // The count is right this time, but X occurs twice, and axis names must be
                      // unique.
                      qvMachDefWriter(path, four, post::qvMachDefBuilder::MANUAL,
                                      {"X", "Y", "X", "C"}, post::qvMachDynamics(), "tool", "part",
                                      post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD,
                                      post::TRANSLATION_ON_HEAD, spindles, "");
                  }),
              5004u);
    // The null definition is recognised by its message and not by a post error code, so
    // PostErrorOf is not used. ADD_FAILURE is reached only if the writer accepts the null pointer.
    try
    {
        qvMachDefWriter(path, MachDefPointer(), post::qvMachDefBuilder::MANUAL, {"X", "Y", "Z"},
                        post::qvMachDynamics(), "tool", "part", post::TRANSLATION_ON_HEAD,
                        post::TRANSLATION_ON_HEAD, post::TRANSLATION_ON_HEAD, spindles, "");
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(e.GetErrorMessage(), "Accessing QV_NULL pointer");
    }
    // None of the failures touched the file.
    EXPECT_EQ(qvMachDefXMLReader::GetAvailablePostDefinitionsIDs(path),
              (std::vector<std::string>{"inch"}));
}

// The README of the test machines gives these post definitions.
struct MachineCase
{
    // Rotations are listed in the order of the concrete definition, so for one on each side the
    // table rotation comes first. The three vectors run in parallel, one entry per rotation, and
    // angles holds minimum, then maximum. The configuration is compared for four and five axes
    // only.
    const char* file;
    int axes;
    int32_t configuration;
    Triple minimum;
    Triple maximum;
    Triple yDirection;
    std::vector<Triple> rotaryDirections;
    std::vector<Triple> rotaryPoints;
    std::vector<std::array<double, 2>> angles;
};

// The table is built on the first call and then shared by reference. A machine added here is
// covered by both the value test and the byte comparison.
const std::vector<MachineCase>& MachineCases()
{
    static const std::vector<MachineCase> cases = {
        {"mill3x.xml", 3, 0, {0, 0, -508}, {762, 406, 0}, {0, 1, 0}, {}, {}, {}},
        {"mill4x.xml",
         4,
         post::qv4axMachDef::ROTARY_TABLE,
         {0, 0, -635},
         {1016, 508, 0},
         {0, 1, 0},
         {{1, 0, 0}},
         {{100, 254, -520}},
         {{-360, 360}}},
        {"mill5x_hh.xml",
         5,
         1,
         {0, 0, -700},
         {2000, 1200, 0},
         {0, 1, 0},
         {{0, 0, 1}, {1, 0, 0}},
         {{3, -5, 150}, {0, 3, -300}},
         {{-360, 360}, {-110, 110}}},
        {"mill5x_tt.xml",
         5,
         3,
         {0, 0, -550},
         {800, 800, 0},
         {0, 1, 0},
         {{0, 0, 1}, {1, 0, 0}},
         {{402, 398, -750}, {150, 400, -700}},
         {{-360, 360}, {-135, 115}}},
        {"mill5x_ht.xml",
         5,
         2,
         {0, 0, -560},
         {735, 650, 0},
         {0, 1, 0},
         {{0, 0, 1}, {0, 1, 0}},
         {{367.5, 325, -650}, {2, 0, -180}},
         {{-360, 360}, {-110, 110}}},
        // Head-table with six axes: C on the table, B and a fixed A on the
        // head, Y moving the table.
        {"mill6x_ht.xml",
         6,
         0,
         {0, 0, -600},
         {1200, 900, 0},
         {0, -1, 0},
         {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
         {{600, 450, -700}, {0, 0, -200}, {0, 0, -260}},
         {{-360, 360}, {-120, 120}, {15, 15}}},
    };
    return cases;
}

// The expected values are those after conversion. For mill6x_ht.xml, Y moves the table, so its
// direction is (0, -1, 0), while its limits remain 0 to 900.
TEST(PostDefinitions, TheShortFilesOfTheTestMachinesGiveTheirPostDefinitions)
{
    for (const MachineCase& c : MachineCases())
    {
        SCOPED_TRACE(c.file);
        const qvGenericMachDef d = qvMachDefXMLReader::Read(kPostFolder + c.file, "", true);
        EXPECT_EQ(d.GetDetectionMode(), qvGenericMachDef::MANUAL_MODE);
        EXPECT_EQ(d.GetToolName(), "tool");
        EXPECT_EQ(d.GetWorkpieceName(), "workpiece");
        const MachDefPointer m = Reader(true).GetRealMachDef(d);
        EXPECT_EQ(post::qvMachDefUtils::GetMachDefAxisCount(m), c.axes);
        EXPECT_EQ(m->GetUnits(), measures::qvUnitsFactory::METRIC);
        ExpectPoint(m->GetSpindleDirection(), {0, 0, 1});
        ExpectPoint(m->GetMinimum(), c.minimum);
        ExpectPoint(m->GetMaximum(), c.maximum);
        ExpectPoint(m->GetXAxisDirection(), {1, 0, 0});
        ExpectPoint(m->GetYAxisDirection(), c.yDirection);
        ExpectPoint(m->GetZAxisDirection(), {0, 0, 1});
        // The rotation data is reached through the cast for the matching axis count, so each kind
        // needs its own block. A 3-axis machine has none and is finished with the checks above.
        if (c.axes == 4)
        {
            const post::qv4axMachDef four = post::qvMachDefUtils::Cast4axMachDef(*m);
            EXPECT_EQ(four.GetConfiguration(), c.configuration);
            ExpectPoint(four.GetRotaryAxisDirection(), c.rotaryDirections[0]);
            ExpectPoint(four.GetRotaryAxisPoint(), c.rotaryPoints[0]);
            EXPECT_EQ(four.GetMinAngle(), c.angles[0][0]);
            EXPECT_EQ(four.GetMaxAngle(), c.angles[0][1]);
        }
        if (c.axes == 5)
        {
            const post::qv5axMachDef five = post::qvMachDefUtils::Cast5axMachDef(*m);
            EXPECT_EQ(five.GetConfiguration(), c.configuration);
            ExpectPoint(five.GetFirstRotaryDirection(), c.rotaryDirections[0]);
            ExpectPoint(five.GetSecondRotaryDirection(), c.rotaryDirections[1]);
            ExpectPoint(five.GetFirstRotaryPoint(), c.rotaryPoints[0]);
            ExpectPoint(five.GetSecondRotaryPoint(), c.rotaryPoints[1]);
            EXPECT_EQ(five.GetFirstMinAngle(), c.angles[0][0]);
            EXPECT_EQ(five.GetFirstMaxAngle(), c.angles[0][1]);
            EXPECT_EQ(five.GetSecondMinAngle(), c.angles[1][0]);
            EXPECT_EQ(five.GetSecondMaxAngle(), c.angles[1][1]);
        }
        if (c.axes == 6)
        {
            const post::qv6axMachDef six = post::qvMachDefUtils::Cast6axMachDef(*m);
            EXPECT_EQ(six.GetFirstSide(), 1);
            EXPECT_EQ(six.GetSecondSide(), 0);
            EXPECT_EQ(six.GetThirdSide(), 0);
            ExpectPoint(six.GetFirstRotaryDirection(), c.rotaryDirections[0]);
            ExpectPoint(six.GetSecondRotaryDirection(), c.rotaryDirections[1]);
            ExpectPoint(six.GetThirdRotaryDirection(), c.rotaryDirections[2]);
            ExpectPoint(six.GetFirstRotaryPoint(), c.rotaryPoints[0]);
            ExpectPoint(six.GetSecondRotaryPoint(), c.rotaryPoints[1]);
            ExpectPoint(six.GetThirdRotaryPoint(), c.rotaryPoints[2]);
            EXPECT_EQ(six.GetFirstMinAngle(), c.angles[0][0]);
            EXPECT_EQ(six.GetSecondMaxAngle(), c.angles[1][1]);
            // The fixed A has 15 as both minimum and maximum in the table, so either entry would
            // serve as the expected third angle.
            EXPECT_EQ(six.GetThirdAngle(), c.angles[2][0]);
        }
    }
}

// Stricter than comparing values: formatting, order of elements and number notation must survive
// as well. A deliberate change to the writer's output therefore means the test machine files have
// to change with it.
TEST(PostDefinitions, XMLThroughThePostDefinitionAndBackIsByteIdentical)
{
    qvtest::TempFolder folder;
    for (const MachineCase& c : MachineCases())
    {
        SCOPED_TRACE(c.file);
        const std::string source = kPostFolder + c.file;
        const qvGenericMachDef d = qvMachDefXMLReader::Read(source, "", true);
        const MachDefPointer m = Reader(true).GetRealMachDef(d);
        const std::string target = folder.File(c.file);
        // Whatever the concrete definition does not carry is passed on from d: detection mode,
        // names, dynamics, mounts, spindle directions and ID. The cast works only while both enums
        // number the detection modes alike. Names again come from GetRealAxisNames to match the
        // order of the rotations in m, and the mounts let the writer undo the reversal of table
        // translations.
        qvMachDefWriter(
            target, m, static_cast<post::qvMachDefBuilder::MachDefFactory>(d.GetDetectionMode()),
            Reader::GetRealAxisNames(d),
            post::qvMachDynamics(d.GetUnits(), d.GetFeedRate(), d.GetRapidRate(),
                                 d.GetToolChangeTime()),
            d.GetToolName(), d.GetWorkpieceName(), Reader::ExtractTranslationMountPos(d, 0),
            Reader::ExtractTranslationMountPos(d, 1), Reader::ExtractTranslationMountPos(d, 2),
            d.GetSpindlesDir(), d.GetOriginalPostSettingsID());
        EXPECT_EQ(qvtest::ReadFileBytes(target), qvtest::ReadFileBytes(source));
    }
}

} // namespace test_post_definitions
