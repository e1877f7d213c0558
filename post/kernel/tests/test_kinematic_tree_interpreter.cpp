/*
 * Checks how a machine description in XML becomes a kinematic definition: which translation fills
 * X, Y and Z, in what order the rotations come, and which transforms reach the holder and the
 * workpiece. Most tests compose XML text from nested snippets, load it through a temporary file
 * and compare the result of GetMachDef with hand-worked numbers. A parameterized pair loads stored
 * machine files instead, once with discovered axes and once with given names, and expects one and
 * the same definition. Two tests skip the XML and drive the interpreter directly over hand-built
 * objects, to make it meet the same object twice.
 */
#include "foundation/misc/qvException.h"
#include "post/kernel/qvXMLInput.h"
#include "post/kernel/qvXMLInputInterpreter.h"
#include "post/kernel/tests/machine_definition_checks.h"
#include "post/kernel/tests/machine_xml_text.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/qvVeskinMachDef.h"
#include "post/tests/machine_model_oracle.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace test_kinematic_tree_interpreter
{

namespace
{

using namespace machine_xml_text;
typedef std::vector<std::string> Names;
typedef post::qvMachDef::Point Point;
typedef std::array<double, 3> Vec;
typedef misc::qvAutoPointer<post::qvMachDef> Definition;

const Point kZUp(0.0, 0.0, 1.0);

using machine_definition_checks::ExpectCode;
using machine_definition_checks::ExpectPoint;

// Reads and interprets a document written into a fresh folder.
struct Interpreted
{
    // An empty name list makes the reader discover the axes from the tree, while a filled one
    // fixes both the axes and their order. The constructor has to succeed even for faulty
    // machines, because the error tests build this object first and expect the exception only from
    // GetMachDef.
    Interpreted(const std::string& body, const Names& names = Names(),
                const std::string& version = "1.7", const std::string& generic = "")
        : path(WriteMachine(folder, "m.xml", body, version)),
          input(path, names, spindle, qvXMLInput::ReparentingsPointer(), generic, false)
    {
    }

    // Members are initialized in declaration order, whatever the initializer list says. The folder
    // must exist before the path is written into it, and path and spindle must be ready before
    // input takes them, so these four lines can't be reordered. Destruction runs backwards, so
    // input goes before the folder that holds its file.
    qvtest::TempFolder folder;
    Point spindle = kZUp;
    std::string path;
    qvXMLInput input;
};

// A head X > Y > Z carrying the tool, the given table side under a bed.
std::string Machine(const std::string& head, const std::string& table)
{
    // The head text sits innermost, inside Z, so whatever it holds is carried by all three
    // translations. The bed is a sibling of X rather than a child, which leaves the table side
    // unmoved by them. The tool side comes first in the document; tests that need the workpiece
    // first build their text by hand.
    return Linear("X", 1, 0, 0, 0, 100,
                  Linear("Y", 0, 1, 0, 0, 200, Linear("Z", 0, 0, 1, -300, 0, head))) +
           Base("bed", table);
}

// --- the five test machines, with the numbers of their README ---------------

struct ReadmeMachine
{
    const char* file;
    post::qvMachDef::NumbersOfAxes kind;
    // Compared only for four-axis and five-axis machines, so the 0 in the three-axis row is a
    // filler.
    int configuration;
    Vec minimum;
    Vec maximum;
    Names names;
    // First and second rotation: direction, point, minimum, maximum.
    Vec firstDirection;
    // For a five-axis machine of configuration 1 the definition keeps this point relative to the
    // second one, so (3, -5, 150) of mill5x_hh is an offset and not a position.
    // RotationOrderAndConfiguration works through the subtraction.
    Vec firstPoint;
    double firstMin;
    double firstMax;
    // Rows with fewer than two rotations leave the unused vectors as {}, which gives zeros. They
    // are not compared, since the checks depend on kind.
    Vec secondDirection;
    Vec secondPoint;
    double secondMin;
    double secondMax;
    // Expected in row 2, column 3 of the holder matrix, the Z part of its translation.
    double spindleShift;
    // Workpiece transform rows 0 to 2.
    std::array<double, 12> workpiece;
};

// The rows are filled by position, so a new field must go into every row at the same place; many
// neighbours are plain doubles, and a shifted value could still compile. Only mill5x_tt has a
// turned workpiece, a quarter turn about Z, so it is the row that would expose a transposed
// rotation part.
const ReadmeMachine kReadme[] = {
    {"mill3x.xml",
     post::qvMachDef::AXES_3,
     0,
     {0, 0, -508},
     {762, 406, 0},
     {"X", "Y", "Z"},
     {},
     {},
     0,
     0,
     {},
     {},
     0,
     0,
     -150,
     {1, 0, 0, 381, 0, 1, 0, 203, 0, 0, 1, -650}},
    {"mill4x.xml",
     post::qvMachDef::AXES_4,
     1,
     {0, 0, -635},
     {1016, 508, 0},
     {"X", "Y", "Z", "A"},
     {1, 0, 0},
     {100, 254, -520},
     -360,
     360,
     {},
     {},
     0,
     0,
     -180,
     {1, 0, 0, 300, 0, 1, 0, 254, 0, 0, 1, -520}},
    {"mill5x_hh.xml",
     post::qvMachDef::AXES_5,
     1,
     {0, 0, -700},
     {2000, 1200, 0},
     {"X", "Y", "Z", "C", "A"},
     {0, 0, 1},
     {3, -5, 150},
     -360,
     360,
     {1, 0, 0},
     {0, 3, -300},
     -110,
     110,
     -450,
     {1, 0, 0, 1000, 0, 1, 0, 600, 0, 0, 1, -950}},
    {"mill5x_tt.xml",
     post::qvMachDef::AXES_5,
     3,
     {0, 0, -550},
     {800, 800, 0},
     {"X", "Y", "Z", "C", "A"},
     {0, 0, 1},
     {402, 398, -750},
     -360,
     360,
     {1, 0, 0},
     {150, 400, -700},
     -135,
     115,
     -160,
     {0, -1, 0, 402, 1, 0, 0, 398, 0, 0, 1, -720}},
    {"mill5x_ht.xml",
     post::qvMachDef::AXES_5,
     2,
     {0, 0, -560},
     {735, 650, 0},
     {"X", "Y", "Z", "C", "B"},
     {0, 0, 1},
     {367.5, 325, -650},
     -360,
     360,
     {0, 1, 0},
     {2, 0, -180},
     -110,
     110,
     -380,
     {1, 0, 0, 367.5, 0, 1, 0, 325, 0, 0, 1, -640}},
};

// Shared by both parameterized tests, so discovery and given names are held to identical numbers.
// It returns void because the ASSERT macros leave the function by a plain return; they end this
// helper, not the test that called it.
void ExpectReadmeDefinition(const ReadmeMachine& m, qvXMLInput& input)
{
    const Definition definition = input.GetMachDef();
    ASSERT_FALSE(definition.IsNull());
    EXPECT_EQ(input.GetAxisName(), m.names);
    EXPECT_EQ(definition->GetNumberOfAxes(), m.kind);
    EXPECT_EQ(definition->GetUnits(), measures::qvUnitsFactory::METRIC);
    ExpectPoint(definition->GetSpindleDirection(), {0, 0, 1}, "spindle");
    ExpectPoint(definition->GetMinimum(), m.minimum, "minimum");
    ExpectPoint(definition->GetMaximum(), m.maximum, "maximum");
    ExpectPoint(definition->GetXAxisDirection(), {1, 0, 0}, "X");
    ExpectPoint(definition->GetYAxisDirection(), {0, 1, 0}, "Y");
    ExpectPoint(definition->GetZAxisDirection(), {0, 0, 1}, "Z");
    EXPECT_EQ(input.GetFirstTrAxis(), post::TRANSLATION_ON_HEAD);
    EXPECT_EQ(input.GetSecondTrAxis(), post::TRANSLATION_ON_HEAD);
    EXPECT_EQ(input.GetThirdTrAxis(), post::TRANSLATION_ON_HEAD);
    EXPECT_EQ(input.GetToolName(), "tool");
    EXPECT_EQ(input.GetWorkpieceName(), "workpiece");

    // The cast has to match the kind of the definition, hence the two guarded blocks. A three-axis
    // machine passes through neither.
    if (m.kind == post::qvMachDef::AXES_4)
    {
        const post::qv4axMachDef four = post::qvMachDefUtils::Cast4axMachDef(*definition);
        EXPECT_EQ(four.GetConfiguration(), m.configuration);
        ExpectPoint(four.GetRotaryAxisDirection(), m.firstDirection, "rotary direction");
        ExpectPoint(four.GetRotaryAxisPoint(), m.firstPoint, "rotary point");
        EXPECT_EQ(four.GetMinAngle(), m.firstMin);
        EXPECT_EQ(four.GetMaxAngle(), m.firstMax);
    }
    if (m.kind == post::qvMachDef::AXES_5)
    {
        const post::qv5axMachDef five = post::qvMachDefUtils::Cast5axMachDef(*definition);
        EXPECT_EQ(five.GetConfiguration(), m.configuration);
        ExpectPoint(five.GetFirstRotaryDirection(), m.firstDirection, "first direction");
        ExpectPoint(five.GetFirstRotaryPoint(), m.firstPoint, "first point");
        ExpectPoint(five.GetSecondRotaryDirection(), m.secondDirection, "second direction");
        ExpectPoint(five.GetSecondRotaryPoint(), m.secondPoint, "second point");
        EXPECT_EQ(five.GetFirstMinAngle(), m.firstMin);
        EXPECT_EQ(five.GetFirstMaxAngle(), m.firstMax);
        EXPECT_EQ(five.GetSecondMinAngle(), m.secondMin);
        EXPECT_EQ(five.GetSecondMaxAngle(), m.secondMax);
    }

    // The holder transform is the spindle's shift, the workpiece transform
    // the workpiece_transform matrix.
    ASSERT_FALSE(definition->GetHolderTransform().IsNull());
    // Both null checks are ASSERTs because the lines below dereference the pointers.
    ASSERT_FALSE(definition->GetWorkpieceTransform().IsNull());
    const post::qvMachDef::Matrix& holder = *definition->GetHolderTransform();
    const post::qvMachDef::Matrix& workpiece = *definition->GetWorkpieceTransform();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            SCOPED_TRACE(testing::Message() << "element " << row << "," << column);
            const double identity = row == column ? 1.0 : 0.0;
            // The holder must be an identity apart from one element: for mill3x, element (2, 3) is
            // -150, the other diagonal elements are 1 and the rest 0.
            EXPECT_EQ(holder(row, column), row == 2 && column == 3 ? m.spindleShift : identity);
            // The table stores rows 0 to 2 one after the other, so row 2, column 3 reads index 2 *
            // 4 + 3 = 11, which is -650 for mill3x. Row 3 is not stored and has to be 0 0 0 1.
            EXPECT_EQ(workpiece(row, column), row < 3 ? m.workpiece[row * 4 + column] : identity);
        }
}

} // namespace

// The fixture holds no state; it only hands one row of kReadme to each test.
class ReadmeMachineTest : public ::testing::TestWithParam<ReadmeMachine>
{
};

TEST_P(ReadmeMachineTest, DiscoveryGivesTheReadmeDefinition)
{
    const Point spindle = kZUp;
    qvXMLInput input(std::string(QV_MACHINES_DIR) + "/" + GetParam().file, Names(), spindle,
                     qvXMLInput::ReparentingsPointer(), "", true);
    ExpectReadmeDefinition(GetParam(), input);
    EXPECT_FLOAT_EQ(input.GetVersion(), 1.7f);
}

TEST_P(ReadmeMachineTest, NamesGiveTheSameDefinition)
{
    const Point spindle = kZUp;
    // The given names are the very list that discovery is expected to produce, in slot order: X,
    // Y, Z, then the first and second rotation.
    qvXMLInput input(std::string(QV_MACHINES_DIR) + "/" + GetParam().file, GetParam().names,
                     spindle, qvXMLInput::ReparentingsPointer(), "", true);
    ExpectReadmeDefinition(GetParam(), input);
}

INSTANTIATE_TEST_SUITE_P(Machines, ReadmeMachineTest, ::testing::ValuesIn(kReadme),
                         [](const ::testing::TestParamInfo<ReadmeMachine>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so the extension is cut off: "mill5x_hh.xml"
                             // becomes "mill5x_hh". The part before the dot must also stay unique
                             // among the rows.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// --- discovery of the translations -------------------------------------------

TEST(KinematicTreeInterpreter, TranslationsAreAssignedByDirection)
{
    // Lin1, Lin2, Lin3 along Z, X and -Y carry the tool in this order.
    Interpreted m(Linear("Lin1", 0, 0, 1, -1, 1,
                         Linear("Lin2", 1, 0, 0, -2, 2, Linear("Lin3", 0, -1, 0, -3, 3, Tool()))) +
                  Base("bed", Workpiece()));
    const Definition definition = m.input.GetMachDef();
    // The names come out in X, Y, Z order, not in the order of nesting. Lin3 runs along -Y and
    // still fills the Y slot, so the match ignores the sign of the direction.
    EXPECT_EQ(m.input.GetAxisName(), (Names{"Lin2", "Lin3", "Lin1"}));
    EXPECT_EQ(definition->GetNumberOfAxes(), post::qvMachDef::AXES_3);
    // Limits follow the axis into its slot: X takes -2 from Lin2, Y takes -3 from Lin3 and Z takes
    // -1 from Lin1.
    ExpectPoint(definition->GetMinimum(), {-2, -3, -1}, "minimum");
    ExpectPoint(definition->GetMaximum(), {2, 3, 1}, "maximum");
    ExpectPoint(definition->GetYAxisDirection(), {0, -1, 0}, "Y keeps its sign");
    // The found translation names become X, Y, Z.
    EXPECT_EQ(m.input.GetTranAxisFound(), (Names{"Lin2", "Lin3", "Lin1"}));
}

TEST(KinematicTreeInterpreter, TranslationAssignmentRules)
{
    // Each body defeats the stronger rules to show the next one. In the first, Z runs along X, X
    // along Y and Y along Z, yet the names decide. In the second, every direction is diagonal,
    // such as (1, 1, 0) for zed, so the initial letters decide. In the third, P and Q are settled
    // by direction, and R, with direction (1, 1, 1) and no telling letter, gets the free Z slot.
    const struct
    {
        const char* name;
        std::string body;
        Names expected;
    } cases[] = {
        // Exact names win over directions.
        {"exact names",
         Linear("Z", 1, 0, 0, 0, 1, Linear("X", 0, 1, 0, 0, 1, Linear("Y", 0, 0, 1, 0, 1, Tool()))),
         {"X", "Y", "Z"}},
        // First letters, in either case, when the directions do not tell.
        {"first letters",
         Linear("zed", 1, 1, 0, 0, 1,
                Linear("Xa", 0, 1, 1, 0, 1, Linear("yb", 1, 0, 1, 0, 1, Tool()))),
         {"Xa", "yb", "zed"}},
        // Two decided, the third takes the record that is left.
        {"the last takes what is left",
         Linear("P", 1, 0, 0, 0, 1, Linear("Q", 0, 1, 0, 0, 1, Linear("R", 1, 1, 1, 0, 1, Tool()))),
         {"P", "Q", "R"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Interpreted m(c.body + Base("bed", Workpiece()));
        // The names are asked for without a GetMachDef call before, so GetAxisName has to deliver
        // them by itself.
        EXPECT_EQ(m.input.GetAxisName(), c.expected);
    }
}

TEST(KinematicTreeInterpreter, TranslationErrors)
{
    // Code 5037 shares this opening among several causes, and the text after the colon tells them
    // apart. The full text is therefore part of what each case expects.
    const std::string missing = "A translation axis missing in xml.";
    const std::string tooMany = "Too many translation axis was found in xml.";
    const struct
    {
        const char* name;
        std::string body;
        // Left empty for the cases that fail during discovery. Of the filled lists, X Y W has a
        // valid length but names an axis the file lacks and gives 5037. Lists of one, two or seven
        // names give 5038, the code for too many translations, even where the list is too short;
        // lists of three to six names are accepted elsewhere in these tests.
        Names names;
        uint32_t code;
        std::string text;
    } cases[] = {
        {"two translations", Linear("X", 1, 0, 0, 0, 1, Linear("Y", 0, 1, 0, 0, 1, Tool())),
         Names(), 5037,
         missing + ": the file gives the translation axes X Y, the machine needs three"},
        // Two along X both beginning with X, the third without a telling
        // letter: only Y is assigned.
        {"two left unassigned",
         Linear("Xa", 1, 0, 0, 0, 1,
                Linear("Xb", 1, 0, 0, 0, 1, Linear("Q", 0, 1, 0, 0, 1, Tool()))),
         Names(), 5037, missing + ": the translation axes Xa Xb Q do not run along X, Y and Z"},
        // Three names found, but one translation carries nothing: its record
        // was never filled.
        {"a translation carrying nothing",
         Linear("X", 1, 0, 0, 0, 1, Linear("Y", 0, 1, 0, 0, 1, Tool())) +
             Linear("Z", 0, 0, 1, 0, 1),
         Names(), 5037,
         missing + ": fewer than three translation axes carry the tool or the workpiece "
                   "(geometry of objtype tool or workpiece)"},
        {"four carrying translations",
         Linear("X", 1, 0, 0, 0, 1,
                Linear("Y", 0, 1, 0, 0, 1,
                       Linear("Z", 0, 0, 1, 0, 1, Linear("W", 0, 0, 1, 0, 1, Tool())))),
         Names(), 5038, tooMany},
        {"a given name missing",
         Linear("X", 1, 0, 0, 0, 1, Linear("Y", 0, 1, 0, 0, 1, Linear("Z", 0, 0, 1, 0, 1, Tool()))),
         Names{"X", "Y", "W"}, 5037,
         missing + ": a translation axis named for the post is not in the file"},
        {"one name", Linear("X", 1, 0, 0, 0, 1), Names{"X"}, 5038, tooMany},
        {"two names", Linear("X", 1, 0, 0, 0, 1), Names{"X", "Y"}, 5038, tooMany},
        {"seven names", Linear("X", 1, 0, 0, 0, 1), Names{"X", "Y", "Z", "A", "B", "C", "D"}, 5038,
         tooMany},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Interpreted m(c.body + Base("bed", Workpiece()), c.names);
        // Only GetMachDef runs inside the lambda, so an exception thrown while the document is
        // loaded would not count as the expected one.
        ExpectCode([&] { m.input.GetMachDef(); }, c.code, c.text);
    }
}

TEST(KinematicTreeInterpreter, ATranslationFoundTwiceIsADuplicate)
{
    // A walk that meets one axis twice, as a caller's walk over a shared object could.
    veskan::qvVeskinMachDef machine(measures::qvUnitsFactory::METRIC, false);
    const veskan::mkdKinematicObjectPointer x(new veskan::mkdTranslationalAxis(
        "X", cadcam::qvTPoint3d<float>(1, 0, 0), measures::qvUnitsFactory::METRIC));
    // The null parent makes X a root. It has to be added before GetObjectMap is called for the
    // interpreter below.
    machine.AddObject(x, veskan::mkdKinematicObjectPointer(), "");
    Names rotations;
    Names translations;
    const Names names{"X", "Y", "Z"};
    qvXMLInputInterpreter interpreter(machine.GetObjectMap(""), names, kZUp, rotations,
                                      translations, 1.7f, "", false);
    const veskan::mkdKinematicObject& object = *x;
    // The first visit stands outside ExpectCode because it must succeed; it records X, and only
    // the second visit finds the slot taken.
    object.Accept(interpreter);
    ExpectCode([&] { object.Accept(interpreter); }, 5036,
               "A duplicate axis has been found in xml.");
}

TEST(KinematicTreeInterpreter, ATableTranslationIsNegatedFromVersion1_4)
{
    // Y moves the table; X and Z the head.
    const std::string body = Linear("X", 1, 0, 0, 0, 100, Linear("Z", 0, 0, 1, -300, 0, Tool())) +
                             Base("bed", Linear("Y", 0, 1, 0, -50, 50, Workpiece()));
    // When the table moves towards +Y, the tool moves towards -Y as seen from the workpiece, which
    // is why 1.7 turns (0, 1, 0) into (0, -1, 0) and reports the axis on the table. For 1.3 the
    // direction stays as written and the axis is reported on the head, although the tree is the
    // same.
    const struct
    {
        const char* version;
        Vec y;
        post::qvTranslationPos position;
    } cases[] = {
        {"1.7", {0, -1, 0}, post::TRANSLATION_ON_TABLE},
        {"1.3", {0, 1, 0}, post::TRANSLATION_ON_HEAD},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Discovery and given names must agree on the sign and on the side. The trace below shows
        // 0 or 3, the length of the list, to tell which of them failed.
        for (const Names& names : {Names(), Names{"X", "Y", "Z"}})
        {
            SCOPED_TRACE(names.size());
            Interpreted m(body, names, c.version);
            const Definition definition = m.input.GetMachDef();
            ExpectPoint(definition->GetYAxisDirection(), c.y, "Y");
            ExpectPoint(definition->GetXAxisDirection(), {1, 0, 0}, "X");
            EXPECT_EQ(m.input.GetFirstTrAxis(), post::TRANSLATION_ON_HEAD);
            EXPECT_EQ(m.input.GetSecondTrAxis(), c.position);
            EXPECT_EQ(m.input.GetThirdTrAxis(), post::TRANSLATION_ON_HEAD);
        }
    }
}

// --- rotations ----------------------------------------------------------------

TEST(KinematicTreeInterpreter, RotationOrderAndConfiguration)
{
    // Each rotation has its own point and its own limits, so a value that ends up in the wrong
    // slot shows at once. The @ marks where the carried content goes.
    const std::string headC = Rotary("C", 0, 0, 1, 1, 2, 3, -10, 10, "@");
    const std::string headA = Rotary("A", 1, 0, 0, 4, 5, 6, -20, 20, "@");
    const std::string tableB = Rotary("B", 0, 1, 0, 7, 8, 9, -30, 30, "@");
    const std::string tableD = Rotary("D", 0, 0, 1, 10, 11, 12, -40, 40, "@");
    // Replaces only the first @, so nested calls must fill the inner text before the outer one, as
    // the cases do. The outer text is taken by value because replace changes it in place. Text
    // without an @ would make replace throw std::out_of_range.
    const auto nest = [](std::string outer, const std::string& inner)
    { return outer.replace(outer.find('@'), 1, inner); };
    const std::string head =
        Linear("X", 1, 0, 0, 0, 1, Linear("Y", 0, 1, 0, 0, 1, Linear("Z", 0, 0, 1, 0, 1, "@")));
    const struct
    {
        const char* name;
        std::string body;
        // 1 stands for both rotations on the head, 2 for one on each side and 3 for both on the
        // table. The order of tool and workpiece in the document must not change it, so every
        // arrangement appears in both orders.
        int configuration;
        Names names;
        // For the head-head cases the expected value is C's point minus A's: (1, 2, 3) - (4, 5, 6)
        // = (-3, -3, -3). The other arrangements keep the point as the file gives it.
        Vec firstPoint;
        Vec secondPoint;
    } cases[] = {
        // Tool first, one rotation each side: the table rotation comes first.
        {"head-table, tool first",
         nest(head, nest(headA, Tool())) + Base("bed", nest(tableB, Workpiece())),
         2,
         {"X", "Y", "Z", "B", "A"},
         {7, 8, 9},
         {4, 5, 6}},
        // Workpiece first: the table rotation is already first.
        {"head-table, workpiece first",
         Base("bed", nest(tableB, Workpiece())) + nest(head, nest(headA, Tool())),
         2,
         {"X", "Y", "Z", "B", "A"},
         {7, 8, 9},
         {4, 5, 6}},
        // Both on the table: the one nearest the workpiece first.
        {"table-table, tool first",
         nest(head, Tool()) + Base("bed", nest(tableB, nest(tableD, Workpiece()))),
         3,
         {"X", "Y", "Z", "D", "B"},
         {10, 11, 12},
         {7, 8, 9}},
        {"table-table, workpiece first",
         Base("bed", nest(tableB, nest(tableD, Workpiece()))) + nest(head, Tool()),
         3,
         {"X", "Y", "Z", "D", "B"},
         {10, 11, 12},
         {7, 8, 9}},
        // Both on the head: the one nearest the base first, its point kept
        // relative to the second's.
        {"head-head, tool first",
         nest(head, nest(headC, nest(headA, Tool()))) + Base("bed", Workpiece()),
         1,
         {"X", "Y", "Z", "C", "A"},
         {-3, -3, -3},
         {4, 5, 6}},
        {"head-head, workpiece first",
         Base("bed", Workpiece()) + nest(head, nest(headC, nest(headA, Tool()))),
         1,
         {"X", "Y", "Z", "C", "A"},
         {-3, -3, -3},
         {4, 5, 6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Interpreted m(c.body);
        const Definition definition = m.input.GetMachDef();
        EXPECT_EQ(m.input.GetAxisName(), c.names);
        ASSERT_EQ(definition->GetNumberOfAxes(), post::qvMachDef::AXES_5);
        const post::qv5axMachDef five = post::qvMachDefUtils::Cast5axMachDef(*definition);
        EXPECT_EQ(five.GetConfiguration(), c.configuration);
        ExpectPoint(five.GetFirstRotaryPoint(), c.firstPoint, "first point");
        ExpectPoint(five.GetSecondRotaryPoint(), c.secondPoint, "second point");
        // Limits travel with their rotation.
        const double firstMax = c.names[3] == "B" ? 30 : (c.names[3] == "D" ? 40 : 10);
        // Entry 3 of the names is the first rotation, so for X Y Z D B the limits must be those of
        // D, -40 to 40. C is the remaining case, with 10.
        EXPECT_EQ(five.GetFirstMaxAngle(), firstMax);
        EXPECT_EQ(five.GetFirstMinAngle(), -firstMax);
    }
}

TEST(KinematicTreeInterpreter, RotationsCarryingNothingAreOnlyRecorded)
{
    // Q carries nothing at all and R hangs under a base without tool or workpiece. Both show up in
    // the list of found rotations, in document order, but neither becomes an axis, so the machine
    // keeps three.
    Interpreted m(Machine(Tool(), Workpiece()) + Rotary("Q", 0, 0, 1, 0, 0, 0, -1, 1) +
                  Base("rack", Rotary("R", 1, 0, 0, 0, 0, 0, -1, 1)));
    EXPECT_EQ(m.input.GetMachDef()->GetNumberOfAxes(), post::qvMachDef::AXES_3);
    EXPECT_EQ(m.input.GetRotAxisFound(), (Names{"Q", "R"}));
    EXPECT_EQ(m.input.GetAxisName(), (Names{"X", "Y", "Z"}));
}

TEST(KinematicTreeInterpreter, OneRotationGivesAHeadOrTableFourAxisMachine)
{
    // The limits are deliberately unequal in size, so swapped or negated values would be noticed.
    const std::string rotary = Rotary("A", 1, 0, 0, 1, 2, 3, -90, 45, "@");
    const auto with = [&](const std::string& inner)
    {
        // Works on a copy, because replace edits the string in place and the template is needed
        // again for the next case.
        std::string text = rotary;
        return text.replace(text.find('@'), 1, inner);
    };
    const struct
    {
        const char* name;
        std::string body;
        int configuration;
    } cases[] = {
        {"head", Machine(with(Tool()), Workpiece()), post::qv4axMachDef::ROTARY_HEAD},
        {"table", Machine(Tool(), with(Workpiece())), post::qv4axMachDef::ROTARY_TABLE},
        {"table, workpiece first",
         Base("bed", with(Workpiece())) +
             Linear("X", 1, 0, 0, 0, 1,
                    Linear("Y", 0, 1, 0, 0, 1, Linear("Z", 0, 0, 1, 0, 1, Tool()))),
         post::qv4axMachDef::ROTARY_TABLE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Interpreted m(c.body);
        // The result is held as an object, so the checks below don't rely on the pointer from
        // GetMachDef outliving this statement.
        const post::qv4axMachDef four = post::qvMachDefUtils::Cast4axMachDef(*m.input.GetMachDef());
        EXPECT_EQ(four.GetConfiguration(), c.configuration);
        ExpectPoint(four.GetRotaryAxisPoint(), {1, 2, 3}, "point");
        EXPECT_EQ(four.GetMinAngle(), -90);
        EXPECT_EQ(four.GetMaxAngle(), 45);
        EXPECT_EQ(m.input.GetAxisName(), (Names{"X", "Y", "Z", "A"}));
    }
}

TEST(KinematicTreeInterpreter, AThirdCarryingRotationWithoutNames)
{
    // The same number of rotations is accepted when names are given, as in the six-axis test
    // below; discovery stops at two carrying rotations.
    Interpreted m(Machine(
        Rotary("A", 1, 0, 0, 0, 0, 0, -1, 1,
               Rotary("B", 0, 1, 0, 0, 0, 0, -1, 1, Rotary("C", 0, 0, 1, 0, 0, 0, -1, 1, Tool()))),
        Workpiece()));
    ExpectCode([&] { m.input.GetMachDef(); }, 5040, "Too many rotation axes was found in xml.");
    // The list of found rotations stays readable after the exception and includes the one that was
    // too many, ordered from the base towards the tool.
    EXPECT_EQ(m.input.GetRotAxisFound(), (Names{"A", "B", "C"}));
}

TEST(KinematicTreeInterpreter, NamedRotationsMakeASixAxisMachine)
{
    // The slots follow the given names C, B, A and not the tree, where A carries B. Axis A uses 1
    // for its point and limits, B uses 2 and C uses 3, so each expected number shows which axis
    // landed in a slot.
    Interpreted m(
        Machine(Rotary("A", 1, 0, 0, 1, 1, 1, -1, 1, Rotary("B", 0, 1, 0, 2, 2, 2, -2, 2, Tool())),
                Rotary("C", 0, 0, 1, 3, 3, 3, -3, 3, Workpiece())),
        Names{"X", "Y", "Z", "C", "B", "A"});
    const post::qv6axMachDef six = post::qvMachDefUtils::Cast6axMachDef(*m.input.GetMachDef());
    // The points stay as written, even for A and B, which share the head; the subtraction made for
    // two discovered head rotations doesn't appear here.
    ExpectPoint(six.GetFirstRotaryPoint(), {3, 3, 3}, "first");
    ExpectPoint(six.GetSecondRotaryPoint(), {2, 2, 2}, "second");
    ExpectPoint(six.GetThirdRotaryPoint(), {1, 1, 1}, "third");
    ExpectPoint(six.GetThirdRotaryDirection(), {1, 0, 0}, "third direction");
    // Side 1 is the workpiece side, where C sits, and side 0 the tool side.
    EXPECT_EQ(six.GetFirstSide(), 1);
    EXPECT_EQ(six.GetSecondSide(), 0);
    EXPECT_EQ(six.GetThirdSide(), 0);
    EXPECT_EQ(six.GetFirstMaxAngle(), 3);
    EXPECT_EQ(six.GetSecondMinAngle(), -2);
    EXPECT_EQ(six.GetThirdAngle(), 0.0);
    EXPECT_EQ(m.input.GetAxisName(), (Names{"X", "Y", "Z", "C", "B", "A"}));
}

TEST(KinematicTreeInterpreter, AGivenRotationTheFileLacksIsMissing)
{
    // Without the check, B would land in the second slot of a 4-axis machine.
    Interpreted m(Machine(Rotary("B", 0, 1, 0, 0, 0, 0, -1, 1, Tool()), Workpiece()),
                  Names{"X", "Y", "Z", "C", "B"});
    ExpectCode([&] { m.input.GetMachDef(); }, 5066, "A rotation axis is missing.");
}

// --- transforms of tools and workpieces ---------------------------------------

TEST(KinematicTreeInterpreter, TransformsByVersion)
{
    const std::string body = Machine(Shift("spindle", 0, 0, -50, Tool()),
                                     Shift("fixture", 1, 2, 3, Workpiece() + Workpiece("other")));
    const struct
    {
        const char* version;
        // Whether tool and holder transforms are recorded at all; of the versions listed, only 1.4
        // has none.
        bool transforms;
        // Versions 1.5 and 1.6 record the workpiece but with an identity matrix, so the fixture's
        // (1, 2, 3) counts only for 1.7. For 1.4 the value is not used, as the loop moves on
        // before reading it.
        bool workpieceIdentity;
    } cases[] = {
        {"1.7", true, false}, {"1.6", true, true}, {"1.5", true, true}, {"1.4", false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        Interpreted m(body, Names(), c.version);
        const Definition definition = m.input.GetMachDef();
        // Declared inside the loop so that nothing remains from the previous version. The tool
        // lookup fills it first and the workpiece lookup then overwrites it, so the -50 has to be
        // checked in between.
        qvTransfMatrix::Matrix matrix;
        EXPECT_EQ(m.input.GetTransfMatrixVect()->FindToolMatrix("tool", matrix), c.transforms);
        EXPECT_EQ(definition->GetHolderTransform().IsNull(), !c.transforms);
        if (!c.transforms)
            continue;
        EXPECT_EQ(matrix(2, 3), -50);
        // The first workpiece below the transform is the one it records.
        ASSERT_TRUE(m.input.GetTransfMatrixVect()->FindWorkpieceMatrix("workpiece", matrix));
        EXPECT_EQ(matrix(0, 3), c.workpieceIdentity ? 0.0 : 1.0);
        EXPECT_EQ(matrix(2, 3), c.workpieceIdentity ? 0.0 : 3.0);
        EXPECT_FALSE(m.input.GetTransfMatrixVect()->FindWorkpieceMatrix("other", matrix));
    }
}

TEST(KinematicTreeInterpreter, AnAdapterGivesItsParentsMatrixToASubstitutedWorkpiece)
{
    // The generic workpiece "fixture" is a transform: the workpiece found
    // below it is "part", under the adapter.
    const std::string body = Machine(
        Tool(), Shift("fixture", 10, 20, 30, Shift("wp_adapter", 1, 1, 1, Workpiece("part"))));
    // Naming "fixture" as the generic workpiece makes the search go down from that transform, and
    // the workpiece it finds takes over the role.
    Interpreted m(body, Names(), "1.7", "fixture");
    const Definition definition = m.input.GetMachDef();
    EXPECT_EQ(m.input.GetWorkpieceName(), "part");
    qvTransfMatrix::Matrix matrix;
    ASSERT_TRUE(m.input.GetTransfMatrixVect()->FindWorkpieceMatrix("part", matrix));
    // The result is the fixture's own shift of 10, 20, 30. The adapter's (1, 1, 1) is neither used
    // instead nor added, which would give 11, 21, 31.
    EXPECT_EQ(matrix(0, 3), 10);
    EXPECT_EQ(matrix(1, 3), 20);
    EXPECT_EQ(matrix(2, 3), 30);
    ASSERT_FALSE(definition->GetWorkpieceTransform().IsNull());
    EXPECT_EQ((*definition->GetWorkpieceTransform())(2, 3), 30);

    // Without the generic name the adapter's own matrix is the workpiece's.
    Interpreted plain(body);
    ASSERT_TRUE(plain.input.GetMachDef()->GetWorkpieceTransform().IsNull() == false);
    // Here the nearest transform wins and the fixture above it is not added: 1, not 30 or 31. This
    // is the second GetMachDef call on the same input, so the call has to be repeatable.
    EXPECT_EQ((*plain.input.GetMachDef()->GetWorkpieceTransform())(2, 3), 1);
}

TEST(KinematicTreeInterpreter, AGenericWorkpieceWithoutWorkpieceIsAnError)
{
    // The workpiece is a sibling of the empty fixture, not its child. The search covers only what
    // lies below the generic object, so a workpiece elsewhere on the bed doesn't help.
    Interpreted m(Machine(Tool(), Shift("fixture", 0, 0, 0) + Workpiece()), Names(), "1.7",
                  "fixture");
    // This error carries code 0, so the text with the object's name is what identifies it.
    ExpectCode([&] { m.input.GetMachDef(); }, 0,
               "No workpice or descendant found for object:fixture");
}

TEST(KinematicTreeInterpreter, ATransformVisitedTwiceIsADuplicate)
{
    veskan::qvVeskinMachDef machine(measures::qvUnitsFactory::METRIC, false);
    // Despite its name this transform carries the workpiece added below. It needs one, because
    // visiting a transform records the matrix under the name of the workpiece beneath it.
    const veskan::mkdKinematicObjectPointer holder(
        new veskan::mkdCoordinateTransform("holder", measures::qvUnitsFactory::METRIC));
    machine.AddObject(holder, veskan::mkdKinematicObjectPointer(), "");
    machine.AddObject(
        veskan::mkdKinematicObjectPointer(new veskan::mkdWorkPiece(
            "workpiece", machine_model_oracle::TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
            "w.stl", measures::qvUnitsFactory::METRIC)),
        holder, "");
    Names rotations;
    Names translations;
    // Version 1.7 matters here, since TransformsByVersion shows that 1.4 records no transforms,
    // and then there would be no name to collide.
    qvXMLInputInterpreter interpreter(machine.GetObjectMap(""), Names(), kZUp, rotations,
                                      translations, 1.7f, "", false);
    const veskan::mkdKinematicObject& object = *holder;
    object.Accept(interpreter);
    // Only the transform is visited again, not the workpiece itself, and recording "workpiece" a
    // second time is what raises 5073.
    ExpectCode([&] { object.Accept(interpreter); }, 5073,
               "Error reading xml file: A duplicate workpiece name was found.");
}

} // namespace test_kinematic_tree_interpreter
