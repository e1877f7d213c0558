/*
 * Runs machine files through the bridge that turns a kinematic tree into a post machine
 * definition, and through the one that writes a definition back into the tree. The input tests ask
 * a bridge for the definition and then for the names its walk met. The output tests overwrite a
 * file in a fresh folder and read it again, either as a definition or as the machine model where
 * the definition does not show enough. Errors are compared by code and text, and after a refused
 * write the file's bytes are compared too.
 */
#include "foundation/misc/qvException.h"
#include "post/kernel/qvXMLInput.h"
#include "post/kernel/qvXMLOutput.h"
#include "post/kernel/tests/machine_definition_checks.h"
#include "post/kernel/tests/machine_xml_text.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvVeskinMachDef.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_machine_bridges
{

namespace
{

namespace fs = std::filesystem;
using namespace machine_xml_text;
typedef std::vector<std::string> Names;
typedef post::qvMachDef::Point Point;
typedef std::array<double, 3> Vec;
typedef misc::qvAutoPointer<post::qvMachDef> Definition;
// This is a pointer to the set of moves, so it has two empty states: no set at all and a set
// without entries. GetParent answers differently for the two.
typedef qvXMLInput::ReparentingsPointer Reparentings;

const Point kZUp(0.0, 0.0, 1.0);
// A null matrix pointer, passed where a definition is built without workpiece or holder placement.
const post::qvMachDef::MatrixPointer kNoMatrix;

using machine_definition_checks::ExpectCode;
using machine_definition_checks::ExpectPoint;
using machine_definition_checks::SameDefinition;

// The test machines with their parts, copied into a fresh folder.
struct MachineCopies
{
    MachineCopies()
    {
        // Subfolders are skipped because copy_file reports an error for anything that is not a
        // regular file. The parts have to come along with the XML files, under their own names and
        // in the same folder.
        for (const auto& entry : fs::directory_iterator(QV_MACHINES_DIR))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), fs::path(folder.Path()) / entry.path().filename());
    }
    std::string File(const std::string& name) const { return folder.File(name); }

    // As a member it is built before the constructor's body runs, and that body already copies
    // into it.
    qvtest::TempFolder folder;
};

Definition Interpret(const std::string& path, const Names& names = Names())
{
    // The bridge looks at the spindle when it interprets, not when it is built, so the point has
    // to live as long as the bridge. The definition is handed out through a pointer that is still
    // good after the bridge is gone.
    const Point spindle = kZUp;
    qvXMLInput input(path, names, spindle, Reparentings(), "", false);
    return input.GetMachDef();
}

// The machine as the machine model reads it, for what the interpreter does not show.
misc::qvAutoPointer<veskan::qvVeskinMachDef> ReadModel(const std::string& path)
{
    // The reader is given the address of the stream, so the stream is declared first and is
    // destroyed after the reader.
    qvIMachineStream stream(path);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    return reader.Read(misc::qvAutoPointer<measures::qvUnitsFactory::Units>(), false, false);
}

const veskan::mkdAxis& AxisOf(const misc::qvAutoPointer<veskan::qvVeskinMachDef>& model,
                              const std::string& name)
{
    // The cast is to a reference, so a name that belongs to something other than an axis throws
    // std::bad_cast and fails the test. The result refers into the model, which the caller must
    // keep.
    return dynamic_cast<const veskan::mkdAxis&>(*model->GetObject(name));
}

const char* const kOutOfStep =
    "Synchronization betweem machine definition and xml passed to qvXMLOutputInterpreter failed!.";

} // namespace

// --- input bridge -------------------------------------------------------------

TEST(MachineInputBridge, TheFileIsReadOnceForAllRequests)
{
    MachineCopies copies;
    const std::string path = copies.File("mill5x_ht.xml");
    const Point spindle = kZUp;
    qvXMLInput input(path, Names(), spindle, Reparentings(), "", false);
    // Building the bridge reads nothing yet: the version is still 0 and there are no placements.
    // The first GetMachDef fills both in, together with the axis names.
    EXPECT_EQ(input.GetVersion(), 0.0f);
    EXPECT_TRUE(input.GetTransfMatrixVect().IsNull());
    const Definition first = input.GetMachDef();
    fs::remove(path);
    // Nothing is read again: the file is gone and the same definition comes back.
    EXPECT_EQ(input.GetMachDef().GetPointer(), first.GetPointer());
    // The names follow the order of the definition, translations first and then the C table before
    // the B head. That is not the order of the names found, which for this machine is B, C.
    EXPECT_EQ(input.GetAxisName(), (Names{"X", "Y", "Z", "C", "B"}));
    EXPECT_FLOAT_EQ(input.GetVersion(), 1.7f);
    EXPECT_FALSE(input.GetTransfMatrixVect().IsNull());

    // A fresh bridge does read, and the file is missing.
    qvXMLInput again(path, Names(), spindle, Reparentings(), "", false);
    ExpectCode([&] { again.GetMachDef(); }, 0, "mill5x_ht.xml: Xml file not found.: no such file");
}

TEST(MachineInputBridge, FoundNamesSurviveAFailureAndTheNextRequestTriesAgain)
{
    qvtest::TempFolder folder;
    const std::string twoTranslations =
        Linear("X", 1, 0, 0, 0, 1,
               Linear("Y", 0, 1, 0, 0, 1, Rotary("B", 0, 1, 0, 0, 0, 0, -1, 1, Tool()))) +
        Base("bed", Rotary("C", 0, 0, 1, 0, 0, 0, -1, 1, Workpiece()));
    const std::string path = WriteMachine(folder, "m.xml", twoTranslations);
    const Point spindle = kZUp;
    qvXMLInput input(path, Names(), spindle, Reparentings(), "", false);
    qvXMLInputSurround surround(path, Names(), kZUp, false);
    // Two rounds show that a failure is not kept as a result and that the names found start
    // afresh. Names that piled up would read B, C, B, C in the second round. The wrapper class is
    // held to the same behaviour as the bridge.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        ExpectCode([&] { input.GetMachDef(); }, 5037,
                   "A translation axis missing in xml.: the file gives the translation axes X Y, "
                   "the machine needs three");
        EXPECT_EQ(input.GetRotAxisFound(), (Names{"B", "C"}));
        EXPECT_EQ(input.GetTranAxisFound(), (Names{"X", "Y"}));
        ExpectCode([&] { surround.GetMachDef(); }, 5037,
                   "A translation axis missing in xml.: the file gives the translation axes X Y, "
                   "the machine needs three");
        EXPECT_EQ(surround.GetRotAxisFound(), (Names{"B", "C"}));
        EXPECT_EQ(surround.GetTranAxisFound(), (Names{"X", "Y"}));
    }

    // With the missing axis in place the same objects succeed.
    WriteMachine(
        folder, "m.xml",
        Linear("X", 1, 0, 0, 0, 1,
               Linear("Y", 0, 1, 0, 0, 1,
                      Linear("Z", 0, 0, 1, 0, 1, Rotary("B", 0, 1, 0, 0, 0, 0, -1, 1, Tool())))) +
            Base("bed", Rotary("C", 0, 0, 1, 0, 0, 0, -1, 1, Workpiece())));
    EXPECT_EQ(input.GetMachDef()->GetNumberOfAxes(), post::qvMachDef::AXES_5);
    EXPECT_EQ(input.GetTranAxisFound(), (Names{"X", "Y", "Z"}));
    EXPECT_EQ(input.GetAxisName(), (Names{"X", "Y", "Z", "C", "B"}));
    EXPECT_EQ(surround.GetMachDef()->GetNumberOfAxes(), post::qvMachDef::AXES_5);
    EXPECT_EQ(surround.GetAxisName(), (Names{"X", "Y", "Z", "C", "B"}));
    EXPECT_EQ(surround.GetToolName(), "tool");
    EXPECT_EQ(surround.GetWorkpieceName(), "workpiece");
    EXPECT_FLOAT_EQ(surround.GetVersion(), 1.7f);

    // The wrapper keeps its results, in copies too, without reading again.
    fs::remove(path);
    // The file is gone at this point, so what the copy answers must have come over from the object
    // it was made from.
    qvXMLInputSurround copy(surround);
    EXPECT_EQ(copy.GetMachDef()->GetNumberOfAxes(), post::qvMachDef::AXES_5);
    EXPECT_EQ(copy.GetRotAxisFound(), (Names{"B", "C"}));
}

TEST(MachineInputBridge, ReparentingsChangeTheMachineBeforeTheWalk)
{
    MachineCopies copies;
    const Point spindle = kZUp;
    // The workpiece taken off the C table: only the B head is left to carry anything.
    const Reparentings moves(new qvXMLInput::Reparentings{{"workpiece_transform", "bed"}});
    qvXMLInput input(copies.File("mill5x_ht.xml"), Names(), spindle, moves, "", false);
    const Definition definition = input.GetMachDef();
    ASSERT_EQ(definition->GetNumberOfAxes(), post::qvMachDef::AXES_4);
    EXPECT_EQ(post::qvMachDefUtils::Cast4axMachDef(*definition).GetConfiguration(),
              post::qv4axMachDef::ROTARY_HEAD);
    EXPECT_EQ(input.GetAxisName(), (Names{"X", "Y", "Z", "B"}));
    // The names found cover the rotations met in the file, whether the definition uses them or
    // not. C is still listed here, although the 4-axis definition and its axis names leave it out.
    EXPECT_EQ(input.GetRotAxisFound(), (Names{"B", "C"}));
}

TEST(MachineInputBridge, TheSpindleIsReadWhenTheInterpretationRuns)
{
    MachineCopies copies;
    Point spindle(1.0, 0.0, 0.0);
    const Names names{"X", "Y", "Z"};
    qvXMLInput input(copies.File("mill3x.xml"), names, spindle, Reparentings(), "", false);
    // The bridge was given (1, 0, 0) and the point changes before the first request. The result is
    // (0, 1, 0), so the bridge keeps a reference to the caller's point instead of a copy. A
    // temporary must not be passed there when the request comes in a later statement.
    spindle = Point(0.0, 1.0, 0.0);
    ExpectPoint(input.GetMachDef()->GetSpindleDirection(), {0, 1, 0}, "spindle");
}

// --- parents ------------------------------------------------------------------

TEST(MachineInputBridge, TheParentIsTheNearestAxisOrTransformAbove)
{
    qvtest::TempFolder folder;
    // There are two branches and a lone base. X, Y, Z, spindle and tool hang below one another,
    // and bed carries C, table, wp_adapter and workpiece in that order. The base loose has neither
    // an axis nor a transform above it.
    const std::string path = WriteMachine(
        folder, "m.xml",
        Linear("X", 1, 0, 0, 0, 1,
               Linear("Y", 0, 1, 0, 0, 1,
                      Linear("Z", 0, 0, 1, 0, 1, Shift("spindle", 0, 0, -10, Tool())))) +
            Base("bed",
                 Rotary("C", 0, 0, 1, 0, 0, 0, -1, 1,
                        Shift("table", 0, 0, 0, Shift("wp_adapter", 0, 0, 0, Workpiece())))) +
            Base("loose", ""));
    // The three differ in effect. Without a set the tree is taken as it stands, so the workpiece's
    // transform is wp_adapter. With a set, even an empty one, the adapter is left out and table is
    // next. The third also moves the workpiece below spindle.
    const Reparentings none;
    const Reparentings empty(new qvXMLInput::Reparentings());
    const Reparentings moved(new qvXMLInput::Reparentings{{"workpiece", "spindle"}});
    const struct
    {
        const char* name;
        std::string object;
        int kinds;
        Reparentings reparentings;
        std::string parent;
    } cases[] = {
        {"transforms", "workpiece", qvXMLInput::TRANSFORMS, none, "wp_adapter"},
        {"transforms, adapters dropped", "workpiece", qvXMLInput::TRANSFORMS, empty, "table"},
        {"axes", "workpiece", qvXMLInput::AXES, none, "C"},
        {"both", "workpiece", qvXMLInput::AXES_AND_TRANSFORMS, none, "wp_adapter"},
        {"both, adapters dropped", "workpiece", qvXMLInput::AXES_AND_TRANSFORMS, empty, "table"},
        {"the tool's axis", "tool", qvXMLInput::AXES, none, "Z"},
        {"after a move", "workpiece", qvXMLInput::TRANSFORMS, moved, "spindle"},
        {"an axis above an axis", "Z", qvXMLInput::AXES_AND_TRANSFORMS, none, "Y"},
    };
    // The search goes upwards and stops at the first element of a wanted kind. For the workpiece
    // and AXES it passes wp_adapter and table and ends at C; for the tool it passes spindle and
    // ends at Z.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qvXMLInput::GetParent(path, c.object, c.kinds, c.reparentings), c.parent);
    }

    const std::string noParent =
        "An error occurred while trying to extract a parent from a xml file.";
    // The four ways to find nothing end in the same code and text. With kinds 0 no element can
    // match, and above Y there is just the axis X, which TRANSFORMS does not accept.
    const struct
    {
        const char* name;
        std::string object;
        int kinds;
    } failures[] = {
        {"nothing above", "loose", qvXMLInput::AXES_AND_TRANSFORMS},
        {"no kinds", "workpiece", 0},
        {"the top of the tree", "X", qvXMLInput::AXES_AND_TRANSFORMS},
        {"no transform above", "Y", qvXMLInput::TRANSFORMS},
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE(c.name);
        ExpectCode([&] { qvXMLInput::GetParent(path, c.object, c.kinds, none); }, 5086, noParent);
    }
}

// --- output bridge -------------------------------------------------------------

TEST(MachineOutputBridge, AFiveAxisDefinitionRewritesLimitsAndRotations)
{
    MachineCopies copies;
    const std::string path = copies.File("mill5x_hh.xml");
    // Configuration 1: the first (C) point is relative to the second (A).
    const Definition definition(new post::qv5axMachDef(
        1, measures::qvUnitsFactory::METRIC, kZUp, Point(0, 1, 0), Point(1, 0, 0),
        Point(10, 20, 30), Point(1, 2, 3), -45, -50, 45, 50, Point(-1, -2, -3), Point(4, 5, 6),
        Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), kNoMatrix, kNoMatrix, false));
    // The names pair up with the definition by position: C is the first rotation and A the second.
    // Their order therefore decides which axis gets which limits, direction and point.
    qvXMLOverwrite(path, definition, Names{"X", "Y", "Z", "C", "A"}).Overwrite();

    const auto model = ReadModel(path);
    const struct
    {
        const char* axis;
        double minimum;
        double maximum;
        Vec direction;
    } axes[] = {
        // Translations take the limits only; their directions stay.
        {"X", -1, 4, {1, 0, 0}},   {"Y", -2, 5, {0, 1, 0}},   {"Z", -3, 6, {0, 0, 1}},
        {"C", -45, 45, {0, 1, 0}}, {"A", -50, 50, {1, 0, 0}},
    };
    for (const auto& a : axes)
    {
        SCOPED_TRACE(a.axis);
        const veskan::mkdAxis& axis = AxisOf(model, a.axis);
        EXPECT_EQ(axis.GetMinValue(), a.minimum);
        EXPECT_EQ(axis.GetMaxValue(), a.maximum);
        const auto& direction = axis.GetLocalDirection();
        ExpectPoint(Point(direction.x, direction.y, direction.z), a.direction, "direction");
    }
    const auto point = [&](const char* name)
    {
        const auto& p =
            dynamic_cast<const veskan::mkdRotationalAxis&>(*model->GetObject(name)).GetBasePoint();
        return Point(p.x, p.y, p.z);
    };
    // The definition holds C's point relative to A's, while the file holds it in the machine's
    // frame. The bridge adds the two, (10, 20, 30) + (1, 2, 3) = (11, 22, 33), and writes A's
    // point as it is. Reading takes the sum apart again, which the checks further down confirm.
    ExpectPoint(point("C"), {11, 22, 33}, "C in its own frame");
    ExpectPoint(point("A"), {1, 2, 3}, "A");

    // Read back, the file gives the definition that was written.
    const post::qv5axMachDef back = post::qvMachDefUtils::Cast5axMachDef(*Interpret(path));
    EXPECT_EQ(back.GetConfiguration(), 1);
    ExpectPoint(back.GetFirstRotaryPoint(), {10, 20, 30}, "first point");
    ExpectPoint(back.GetSecondRotaryPoint(), {1, 2, 3}, "second point");
    ExpectPoint(back.GetFirstRotaryDirection(), {0, 1, 0}, "first direction");
    ExpectPoint(back.GetMinimum(), {-1, -2, -3}, "minimum");
}

TEST(MachineOutputBridge, TheTestMachinesGoThroughUnchanged)
{
    for (const char* file :
         {"mill3x.xml", "mill4x.xml", "mill5x_hh.xml", "mill5x_tt.xml", "mill5x_ht.xml"})
    {
        SCOPED_TRACE(file);
        MachineCopies copies;
        const std::string path = copies.File(file);
        const Point spindle = kZUp;
        qvXMLInput input(path, Names(), spindle, Reparentings(), "", false);
        const Definition before = input.GetMachDef();
        // The names come from the same reading as the definition, so each rotation is written back
        // to the axis it was taken from. The default names would not fit mill5x_hh.xml, whose
        // rotations are C and A.
        const Names names = input.GetAxisName();
        qvXMLOutput(path, before, names).Overwrite();
        // A new bridge is needed here, as the first one would hand out the definition it already
        // holds.
        const Definition after = Interpret(path);
        // Apart from the transforms, which the bridge does not write, all agrees.
        EXPECT_TRUE(SameDefinition(*after, *before));
    }
}

TEST(MachineOutputBridge, DefaultNamesByAxisCount)
{
    const struct
    {
        Definition definition;
        Names names;
    } cases[] = {
        {Definition(new post::qv3axMachDef()), {"X", "Y", "Z"}},
        {Definition(new post::qv4axMachDef()), {"X", "Y", "Z", "C"}},
        {Definition(new post::qv5axMachDef()), {"X", "Y", "Z", "C", "B"}},
        {Definition(new post::qv6axMachDef()), {"X", "Y", "Z", "C", "B", "D"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.names.size());
        // No m.xml is made for this: the names are settled when the object is built, before
        // Overwrite touches a file.
        EXPECT_EQ(qvXMLOverwrite("m.xml", c.definition, Names()).GetAxisNames(), c.names);
    }
}

TEST(MachineOutputBridge, AFourAxisDefinitionWritesItsRotationWhateverItsName)
{
    MachineCopies copies;
    const std::string path = copies.File("mill4x.xml");
    const Definition definition(new post::qv4axMachDef(
        1, measures::qvUnitsFactory::METRIC, kZUp, Point(0, 1, 0), Point(7, 8, 9), -30, 60,
        Point(0, 0, -100), Point(100, 100, 0), Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1),
        kNoMatrix, kNoMatrix, false));
    // The default names call the rotation C; the file's is A.
    qvXMLOverwrite(path, definition, Names()).Overwrite();
    const auto model = ReadModel(path);
    const auto& a = dynamic_cast<const veskan::mkdRotationalAxis&>(*model->GetObject("A"));
    EXPECT_EQ(a.GetMinValue(), -30);
    EXPECT_EQ(a.GetMaxValue(), 60);
    ExpectPoint(Point(a.GetBasePoint().x, a.GetBasePoint().y, a.GetBasePoint().z), {7, 8, 9},
                "point");
    ExpectPoint(Point(a.GetLocalDirection().x, a.GetLocalDirection().y, a.GetLocalDirection().z),
                {0, 1, 0}, "direction");
    // The direction is checked twice, in the axis's own frame and in the machine's. The new value
    // has to reach both.
    ExpectPoint(Point(a.GetDirection().x, a.GetDirection().y, a.GetDirection().z), {0, 1, 0},
                "world direction");
}

TEST(MachineOutputBridge, TheSixAxisThirdRotationStandsAtItsFixedAngle)
{
    qvtest::TempFolder folder;
    fs::copy_file(fs::path(QV_MACHINES_DIR) / "workpiece.stl", folder.File("workpiece.stl"));
    fs::copy_file(fs::path(QV_MACHINES_DIR) / "stock.stl", folder.File("bed.stl"));
    const std::string path =
        WriteMachine(folder, "m.xml",
                     Linear("X", 1, 0, 0, 0, 1,
                            Linear("Y", 0, 1, 0, 0, 1,
                                   Linear("Z", 0, 0, 1, 0, 1,
                                          Rotary("B", 0, 1, 0, 0, 0, 0, -1, 1,
                                                 Rotary("D", 1, 0, 0, 0, 0, 0, -1, 1, Tool()))))) +
                         Base("bed", Rotary("C", 0, 0, 1, 0, 0, 0, -1, 1, Workpiece())));
    // The single 30.0 after the four angles is the fixed angle of the third rotation. The third
    // direction and the third point belong to the same axis, D.
    const Definition definition(new post::qv6axMachDef(
        1, 0, 0, measures::qvUnitsFactory::METRIC, kZUp, Point(0, 0, 1), Point(0, 1, 0),
        Point(1, 0, 0), Point(1, 1, 1), Point(2, 2, 2), Point(3, 3, 3), -10, -20, 10, 20, 30.0,
        Point(0, 0, 0), Point(1, 1, 1), Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1), kNoMatrix,
        kNoMatrix, false));
    qvXMLOverwrite(path, definition, Names{"X", "Y", "Z", "C", "B", "D"}).Overwrite();
    const auto model = ReadModel(path);
    const auto& d = AxisOf(model, "D");
    // A rotation that stands still is written as a range without width, 30 to 30. C and B keep the
    // ranges -10 to 10 and -20 to 20, of which one end each is checked.
    EXPECT_EQ(d.GetMinValue(), 30.0);
    EXPECT_EQ(d.GetMaxValue(), 30.0);
    EXPECT_EQ(AxisOf(model, "C").GetMaxValue(), 10);
    EXPECT_EQ(AxisOf(model, "B").GetMinValue(), -20);
    EXPECT_EQ(dynamic_cast<const veskan::mkdRotationalAxis&>(d).GetBasePoint().z, 3.0f);
}

TEST(MachineOutputBridge, AMismatchLeavesTheFileUntouched)
{
    MachineCopies copies;
    const std::string path = copies.File("mill5x_hh.xml");
    // Both the bytes and the write time are kept. A refused write that put the same content back
    // would pass the comparison of bytes but would still move the time.
    const std::string bytes = qvtest::ReadFileBytes(path);
    const auto fileTime = fs::last_write_time(path);
    const Definition four(new post::qv4axMachDef());
    const Definition five(new post::qv5axMachDef());
    const Definition three(new post::qv3axMachDef());
    const struct
    {
        const char* name;
        Definition definition;
        Names names;
        uint32_t code;
        std::string text;
    } cases[] = {
        {"a second rotation for a 4-axis machine", four, Names{"X", "Y", "Z", "C"}, 5042,
         kOutOfStep},
        {"a rotation for a 3-axis machine", three, Names{"X", "Y", "Z"}, 5042, kOutOfStep},
        {"a rotation of no given name", five, Names{"X", "Y", "Z", "C", "B"}, 5042, kOutOfStep},
        {"a translation of no given name", five, Names{"X", "Y", "W", "C", "A"}, 5037,
         "A translation axis missing in xml."},
        {"too few names", five, Names{"X", "Y", "Z", "C"}, 5003,
         "The number of axes names is invalid."},
    };
    // The file is shared by the cases, which works as long as none of them changes it. Its axes
    // are X, Y, Z, C and A: the names with B leave A without a partner, and the names with W leave
    // Z without one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectCode([&] { qvXMLOutput(path, c.definition, c.names).Overwrite(); }, c.code, c.text);
        EXPECT_EQ(qvtest::ReadFileBytes(path), bytes);
        EXPECT_EQ(fs::last_write_time(path), fileTime);
    }
    // Here the object is just built and Overwrite is not called, so the number of names is checked
    // in the constructor: three names for a 5-axis definition.
    ExpectCode(
        [&] {
            qvXMLOverwrite(path, five, Names{"X", "Y", "Z"});
        },
        5003, "The number of axes names is invalid.");
}

TEST(MachineOutputBridge, FourTranslationsAreTooMany)
{
    qvtest::TempFolder folder;
    fs::copy_file(fs::path(QV_MACHINES_DIR) / "workpiece.stl", folder.File("workpiece.stl"));
    // X2 is a fourth translation on the way to the tool. The definition and its names fit a 3-axis
    // machine, so the extra axis is the one thing that can be refused.
    const std::string path = WriteMachine(
        folder, "m.xml",
        Linear("X", 1, 0, 0, 0, 1,
               Linear("Y", 0, 1, 0, 0, 1,
                      Linear("Z", 0, 0, 1, 0, 1, Linear("X2", 1, 0, 0, 0, 1, Tool())))) +
            Workpiece());
    const std::string bytes = qvtest::ReadFileBytes(path);
    const Definition three(new post::qv3axMachDef());
    ExpectCode(
        [&] {
            qvXMLOutput(path, three, Names{"X", "Y", "Z"}).Overwrite();
        },
        5038, "Too many translation axis was found in xml.");
    EXPECT_EQ(qvtest::ReadFileBytes(path), bytes);
}

} // namespace test_machine_bridges
