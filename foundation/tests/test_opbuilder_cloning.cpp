/*
 * Tests the visitor-driven copying of tools and CNC moves, and the check that a tool may be cast
 * to a revolved tool. Fixture functions build tools, holders, arbors and moves from fixed numbers,
 * and each test sends a visitor through AcceptVisitor and then inspects what the visitor produced
 * or recorded. Tool copies are compared by the bytes the tool writer emits, while moves are
 * compared field by field. Reference counts of the auto pointers serve as evidence of ownership:
 * who still holds a copy, and whether a target let go of its old one. Failure cases check the
 * error and also the state left behind.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/opbuilder/qvMoveCopy.h"
#include "foundation/opbuilder/qvToolCloner.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolCaster.h"
#include "foundation/tools/qvWireTool.h"
#include "testing/qvExpectError.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_opbuilder_cloning
{

using namespace cadcam;
using misc::qvAutoPointer;
typedef qvAutoPointer<qvTool> ToolPtr;
typedef qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder;

namespace
{

const auto kMetric = measures::qvUnitsFactory::METRIC;
const auto kInch = measures::qvUnitsFactory::INCH;
// Expected text of the error raised when a null auto pointer is dereferenced; the failed copy test
// matches against it.
const std::string kNull = "Accessing QV_NULL pointer";

// Writes the tool to a memory stream and returns the bytes, so two tools can be compared without a
// list of getters. A field that the writer does not emit would go unnoticed by this comparison.
std::string Record(const qvTool& tool)
{
    qvtest::MemoryOutput out;
    qvBOCadcamTypes(out, false).WriteTool(tool);
    return out.Bytes();
}

// Points are {x, y} pairs and are added in the order given; no closing point is added, so the
// callers' profiles stay as listed.
qv2dPolyLine<double> Profile(std::initializer_list<std::array<double, 2>> points)
{
    qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AddPoint(qv2dPoint<double>(p[0], p[1]));
    return polyline;
}

// Builds new solids on every call, so two tools made from separate calls start with nothing in
// common. The units only label the numbers: the same coordinates are used for metric and inch.
qvHolderDefinition<double> Holder(measures::qvUnitsFactory::Units units = kMetric)
{
    return qvHolderDefinition<double>(
        qvRevolvedSolidDefinition<double>(Profile({{6, 0}, {23, 0}, {25, 30}}), units));
}

qvArborDefinition<double> Arbor(measures::qvUnitsFactory::Units units = kMetric)
{
    return qvArborDefinition<double>(
        qvRevolvedSolidDefinition<double>(Profile({{3, 0}, {4, 10}}), units));
}

qvHolderDefinition<double> SmallHolder()
{
    return qvHolderDefinition<double>(0.0, 0.0, kMetric);
}

qvArborDefinition<double> SmallArbor()
{
    return qvArborDefinition<double>(1.0, 0.5, kMetric);
}

// A cutting part followed by a non-cutting one. Each new object goes straight into an auto
// pointer, which owns it from then on, and the list holds those pointers.
qvToolShaft::PartList Parts()
{
    qvToolShaft::PartList parts;
    parts.push_back(qvAutoPointer<qvToolPartDefinition<double>>(new qvCuttingPartDefinition<double>(
        qvRevolvedSolidDefinition<double>(Profile({{0, 0}, {5, 0}, {5, 20}}), kMetric))));
    parts.push_back(
        qvAutoPointer<qvToolPartDefinition<double>>(new qvNonCuttingPartDefinition<double>(
            qvRevolvedSolidDefinition<double>(Profile({{0, 0}, {4, 0}, {4, 15}}), kMetric))));
    return parts;
}

// The insert is a small triangle, and its solid is separate from the holder's.
// LatheCopySharesNoSolid relies on this when it rescales the insert alone.
qvLatheTool MakeLatheTool()
{
    return qvLatheTool(qvCuttingPartDefinition<double>(qvRevolvedSolidDefinition<double>(
                           Profile({{0, 0}, {3, 1}, {0, 2}}), kMetric)),
                       Holder(), kMetric);
}

// A revolved tool of no concrete type.
class PlainRevolvedTool : public qvRevolvedTool
{
public:
    // Overrides neither AcceptVisitor, so visitors reach it through whatever qvRevolvedTool itself
    // does. This makes it count as revolved for the cast check yet unknown to the cloner.
    PlainRevolvedTool() : qvRevolvedTool(Holder(), Arbor(), kMetric) {}
    // The cast check expects exactly this 7.0 as the last entry of its diameters table, so the two
    // must change together.
    double GetDiameter() const override { return 7.0; }
    double GetShoulderLength() const override { return 1.0; }
    double GetShoulderAndArborHeight() const override { return 2.0; }
    double GetFluteLength() const override { return 1.0; }
};

// A tool of no branch: its branch accept calls the base visit.
class BranchlessTool : public qvTool
{
public:
    BranchlessTool() : qvTool(kMetric), m_holder(kMetric), m_arbor(kMetric) {}
    const qvHolderDefinition<double>& GetHolder() const override { return m_holder; }
    const qvArborDefinition<double>& GetArbor() const override { return m_arbor; }
    double GetShoulderLength() const override { return 0.0; }
    double GetShoulderAndArborHeight() const override { return 0.0; }
    double GetFluteLength() const override { return 0.0; }
    void AcceptVisitor(qvToolBranchVisitor& visitor) const override
    {
        // The cast selects the visit overload for the base class, which is neither the revolved,
        // the lathe nor the wire one.
        visitor.Visit(static_cast<const qvTool&>(*this));
    }
    // Does nothing, so a visitor by concrete type would never learn of this tool; it is meant for
    // the branch visitor only.
    void AcceptVisitor(qvToolVisitor&) const override {}

protected:
    void Scale(measures::qvUnitsFactory::Units, const double&) override {}

private:
    qvHolderDefinition<double> m_holder;
    qvArborDefinition<double> m_arbor;
};

// Holds a factory and not a tool, so every test gets a fresh object that it may change without
// affecting another test. The name is used in the failure trace.
struct ToolCase
{
    const char* name;
    std::function<ToolPtr()> make;
};

template <class T> std::function<ToolPtr()> Default()
{
    return [] { return ToolPtr(new T()); };
}

// One tool of every concrete type, some with values other than the defaults.
std::vector<ToolCase> AllTools()
{
    // A new entry also needs the count in EveryConcreteTypeCopiesToAnEqualRecord raised. The wire
    // tool and the bull mill are made in inches and others in metric, so the tests that go over
    // this list meet both units.
    return {
        {"WireTool", [] { return ToolPtr(new qvWireTool(0.1f, 2.3f, kInch)); }},
        {"LatheTool", [] { return ToolPtr(new qvLatheTool(MakeLatheTool())); }},
        {"GenericRevolvedTool",
         [] { return ToolPtr(new qvGenericRevolvedTool(Holder(), Arbor(), Parts(), kMetric)); }},
        {"ConvexTipMill", Default<qvConvexTipMill>()},
        {"BarrelMill", Default<qvBarrelMill>()},
        {"TapRH",
         []
         {
             // Differs from the TapLH entry only in the class and in the sign of the ninth
             // argument, -7 here and 7 there, so a copy that mixed up the two would show in the
             // type or in the record.
             return ToolPtr(new qvTapRH(2.0, SmallHolder(), 2.0, 1.0, SmallArbor(), 0.3, 1, 118, -7,
                                        Shoulder(2.0, 1.0, kMetric), kMetric));
         }},
        {"TapLH",
         []
         {
             return ToolPtr(new qvTapLH(2.0, SmallHolder(), 2.0, 1.0, SmallArbor(), 0.3, 1, 118, 7,
                                        Shoulder(2.0, 1.0, kMetric), kMetric));
         }},
        {"TaperMill", Default<qvTaperMill>()},
        {"SpotDrill",
         []
         {
             return ToolPtr(new qvSpotDrill(1.0, SmallHolder(), 1.5, 1.0, SmallArbor(), 118,
                                            Shoulder(1.0, 1.0, kMetric), kMetric));
         }},
        {"SpherMill", Default<qvSpherMill>()},
        {"SlotMill", Default<qvSlotMill>()},
        {"Reamer", Default<qvReamer>()},
        {"RadMill",
         [] { return ToolPtr(new qvRadMill(10, Holder(), 40, 20, Arbor(), 1.5, kMetric)); }},
        {"LolMill", Default<qvLolMill>()},
        {"FaceMill",
         []
         {
             return ToolPtr(new qvFaceMill(10, Holder(), 40, 20, Arbor(), 1, 12, 45, 1,
                                           Shoulder(10, 20, kMetric), kMetric));
         }},
        {"EndMill", [] { return ToolPtr(new qvEndMill(6, Holder(), 30, 12, Arbor(), kMetric)); }},
        {"Drill", Default<qvDrill>()},
        {"DoveMill", Default<qvDoveMill>()},
        {"CtrDrill",
         []
         {
             return ToolPtr(new qvCtrDrill(1.0, SmallHolder(), 1.5, 1.0, SmallArbor(), 118, 60,
                                           Shoulder(1.0, 1.0, kMetric), kMetric));
         }},
        {"CSink",
         []
         {
             return ToolPtr(new qvCSink(8, SmallHolder(), 10.0, 1.0, SmallArbor(), 0.5, 1, 90,
                                        Shoulder(8, 1.0, kMetric), kMetric));
         }},
        {"CntrBore", Default<qvCntrBore>()},
        {"ChamferMill", Default<qvChamferMill>()},
        {"BullMill",
         [] { return ToolPtr(new qvBullMill(10, Holder(kInch), 40, 20, Arbor(kInch), 2, kInch)); }},
        {"BoreBar",
         []
         {
             return ToolPtr(new qvBoreBar(1.0, SmallHolder(), 1.5, 1.0, SmallArbor(), 0.1, 10, 1,
                                          Shoulder(1.0, 1.0, kMetric), kMetric));
         }},
    };
}

// The cloner writes through the address of the by-value parameter, and the pointer is then
// returned. The source may be a temporary, as in CloneOf(qvDrill()), because the result is an
// object of its own.
ToolPtr CloneOf(const qvTool& tool, ToolPtr target = ToolPtr())
{
    qvToolCloner cloner(&target);
    // A tool has two AcceptVisitor overloads, one for the branch visitor and one for the visitor
    // by concrete type; the cast states that the second is wanted.
    tool.AcceptVisitor(static_cast<qvToolVisitor&>(cloner));
    return target;
}

TEST(ToolCloner, EveryConcreteTypeCopiesToAnEqualRecord)
{
    const std::vector<ToolCase> cases = AllTools();
    // Guards against an entry being dropped from the list, which would otherwise just shrink the
    // loop and still pass.
    ASSERT_EQ(24u, cases.size());
    for (const ToolCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ToolPtr source = c.make();
        // Taken ahead of the cloning, so that the later comparison with the source also shows that
        // copying did not alter it.
        const std::string before = Record(*source);
        const ToolPtr clone = CloneOf(*source);
        ASSERT_FALSE(clone.IsNull());
        EXPECT_NE(source.GetPointer(), clone.GetPointer());
        // The returned pointer is the sole holder: neither the cloner nor the parameter inside
        // CloneOf keeps a reference.
        EXPECT_EQ(1, clone.GetCount());
        // typeid applied to a reference to a polymorphic class yields the type of the actual
        // object, so this compares the concrete classes and not qvTool with itself.
        const qvTool& sourceTool = *source;
        const qvTool& cloneTool = *clone;
        EXPECT_EQ(typeid(sourceTool), typeid(cloneTool));
        EXPECT_EQ(before, Record(*clone));
        EXPECT_EQ(before, Record(*source));
        // Revolved and lathe tools keep solids of their own.
        if (!IsWireTool(*source))
        {
            EXPECT_NE(source->GetHolder().GetSolidDefinition().GetPointer(),
                      clone->GetHolder().GetSolidDefinition().GetPointer());
            EXPECT_NE(source->GetArbor().GetSolidDefinition().GetPointer(),
                      clone->GetArbor().GetSolidDefinition().GetPointer());
        }
    }
}

TEST(ToolCloner, ChangingTheSourceLeavesTheClone)
{
    for (const ToolCase& c : AllTools())
    {
        SCOPED_TRACE(c.name);
        const ToolPtr source = c.make();
        const ToolPtr clone = CloneOf(*source);
        const std::string before = Record(*clone);
        // Switches to whichever unit the tool does not have, since setting the same unit again
        // would change nothing.
        source->SetUnits(source->GetUnits() == kMetric ? kInch : kMetric);
        // Proves that the change took effect; without it the next check could pass simply because
        // nothing had happened.
        EXPECT_NE(before, Record(*source));
        EXPECT_EQ(before, Record(*clone));
    }
}

TEST(ToolCloner, RevolvedToolOfNoTypeIsUnknownAndTheTargetKeepsItsTool)
{
    const qvEndMill endMill;
    ToolPtr target = CloneOf(endMill);
    // A second holder of the same tool. It keeps the object alive, so the pointer comparison after
    // the error cannot be fooled by a freed and reused address.
    const ToolPtr kept = target;
    qvToolCloner cloner(&target);
    qvtest::ExpectError<qvcadcamException>(
        [&] { PlainRevolvedTool().AcceptVisitor(static_cast<qvToolVisitor&>(cloner)); }, 2108,
        "Unknown tool type");
    EXPECT_EQ(kept.GetPointer(), target.GetPointer());
    // The two holders are target and kept. A count of 1 would mean that the target had been
    // cleared or replaced before the error was raised.
    EXPECT_EQ(2, kept.GetCount());
}

TEST(ToolCloner, FailedCopyPropagatesAndTheTargetKeepsItsTool)
{
    // A generic tool made without a shaft cannot be copied.
    const qvGenericRevolvedTool noShaft;
    // Gives the target a tool beforehand, so the test can tell "left alone" from "reset to null"
    // after the failure.
    ToolPtr target = CloneOf(qvDrill());
    const ToolPtr kept = target;
    qvToolCloner cloner(&target);
    qvtest::ExpectError<misc::qvException>(
        [&] { noShaft.AcceptVisitor(static_cast<qvToolVisitor&>(cloner)); }, 0, kNull);
    EXPECT_EQ(kept.GetPointer(), target.GetPointer());
}

TEST(ToolCloner, SecondCloneReplacesTheFirst)
{
    ToolPtr target;
    qvToolCloner cloner(&target);
    qvWireTool(1.0f, 2.0f, kMetric).AcceptVisitor(static_cast<qvToolVisitor&>(cloner));
    ToolPtr first = target;
    // The count is 1 after the visit and 2 once first is assigned. The second visit then
    // overwrites target, which brings the old copy back to 1 and gives the new one its own count
    // of 1.
    EXPECT_EQ(2, first.GetCount());
    qvDrill().AcceptVisitor(static_cast<qvToolVisitor&>(cloner));
    // The target let go of the first copy: its last holder is the test.
    EXPECT_EQ(1, first.GetCount());
    EXPECT_EQ(1, target.GetCount());
    EXPECT_NE(first.GetPointer(), target.GetPointer());
    const qvTool& second = *target;
    EXPECT_EQ(typeid(qvDrill), typeid(second));
}

TEST(ToolCloner, LatheCopySharesNoSolid)
{
    const qvLatheTool source = MakeLatheTool();
    const ToolPtr clone = CloneOf(source);
    const qvLatheTool& copy = dynamic_cast<const qvLatheTool&>(*clone);
    // Pairs each part of the source with the same part of the copy through their common base
    // class. The pointers refer into source and clone, which both outlive the loop.
    const std::array<
        std::pair<const qvToolPartDefinition<double>*, const qvToolPartDefinition<double>*>, 3>
        parts = {{{&source.GetInsert(), &copy.GetInsert()},
                  {&source.GetArbor(), &copy.GetArbor()},
                  {&source.GetHolder(), &copy.GetHolder()}}};
    for (const auto& part : parts)
    {
        EXPECT_NE(part.first->GetSolidDefinition().GetPointer(),
                  part.second->GetSolidDefinition().GetPointer());
        EXPECT_EQ(part.first->GetUnits(), part.second->GetUnits());
        EXPECT_EQ(part.first->GetHeight(), part.second->GetHeight());
    }
    // Scaling the source's solids leaves the copy's.
    const double insertHeight = copy.GetInsert().GetHeight();
    // The source is const, but the solid is reached through a pointer and can still be changed.
    // Only the insert's solid is converted, from millimetres to inches.
    source.GetInsert().GetSolidDefinition()->SetUnits(kInch);
    // Converting divides by 25.4, so a height of 2 would become about 0.0787. The tolerance allows
    // for rounding here, while the copy's height is compared exactly because nothing should have
    // touched it.
    EXPECT_NEAR(insertHeight / 25.4, source.GetInsert().GetHeight(), 1e-12);
    EXPECT_EQ(insertHeight, copy.GetInsert().GetHeight());
    EXPECT_EQ(kMetric, copy.GetInsert().GetSolidDefinition()->GetUnits());
}

TEST(ToolCloner, WireCopyKeepsUnitsAndBothSizesBitForBit)
{
    // The next float above 0.1f, a value that a detour through rounded text would be likely to
    // lose.
    const float first = std::nextafter(0.1f, 1.0f);
    // Negative zero equals positive zero under ==, so a lost sign would pass an ordinary
    // comparison. That is why the values are compared with memcmp.
    const float second = -0.0f;
    const qvWireTool source(first, second, kInch);
    // Uses the copy constructor directly, without the cloner.
    const qvWireTool copy(source);
    EXPECT_EQ(kInch, copy.GetUnits());
    const float values[2] = {copy.GetFirstValue(), copy.GetSecondValue()};
    const float expected[2] = {first, second};
    EXPECT_EQ(0, std::memcmp(values, expected, sizeof values));
}

// Revolved-tool cast check.

TEST(RevolvedCastCheck, RevolvedToolsPassAndCanBeUsedAsRevolved)
{
    const std::vector<std::pair<const char*, std::function<ToolPtr()>>> cases = {
        {"EndMill", [] { return ToolPtr(new qvEndMill(6, Holder(), 30, 12, Arbor(), kMetric)); }},
        {"Drill", [] { return ToolPtr(new qvDrill()); }},
        {"GenericRevolvedTool",
         [] { return ToolPtr(new qvGenericRevolvedTool(Holder(), Arbor(), Parts(), kMetric)); }},
        {"PlainRevolvedTool", [] { return ToolPtr(new PlainRevolvedTool()); }},
    };
    // Matches cases by index. The end mill is built with 6, the default drill gives 8, the generic
    // tool gives 10, twice the largest x of 5 in the cutting part from Parts(), and
    // PlainRevolvedTool returns 7.
    const double diameters[] = {6.0, 8.0, 10.0, 7.0};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].first);
        const ToolPtr tool = cases[i].second();
        for (bool throwOnFailure : {true, false})
        {
            // A new checker for each mode, because a failure once recorded stays recorded.
            qvToolCaster::qvCasting2RevolvedChecker checker(throwOnFailure);
            tool->AcceptVisitor(static_cast<qvToolBranchVisitor&>(checker));
            EXPECT_FALSE(checker.Failed());
        }
        // The static cast does no check of its own at run time; it is valid only because the
        // checker has just accepted the tool. The result shares the reference count, hence the 2
        // below.
        const qvAutoPointer<qvRevolvedTool> revolved =
            misc::StaticPointerCast<qvRevolvedTool>(tool);
        EXPECT_EQ(2, tool.GetCount());
        EXPECT_DOUBLE_EQ(diameters[i], revolved->GetDiameter());
    }
}

TEST(RevolvedCastCheck, WireAndLatheToolsFailAndThrowOnlyWhenAsked)
{
    const qvWireTool wire(1.0f, 2.0f, kMetric);
    const qvLatheTool lathe = MakeLatheTool();
    // Stores plain addresses of the two local tools, which therefore must be declared before the
    // list and outlive it.
    const std::vector<std::pair<const qvTool*, std::string>> cases = {
        {&wire, "Illegal casting of qvWireTool& to qvRevolvedTool& type object"},
        {&lathe, "Illegal casting of qvLatheTool& to qvRevolvedTool& type object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        qvToolCaster::qvCasting2RevolvedChecker throwing(true);
        qvtest::ExpectError<misc::qvException>(
            [&] { c.first->AcceptVisitor(static_cast<qvToolBranchVisitor&>(throwing)); }, 0,
            c.second);
        // The flag must be set before the error leaves the visit, so a caller that catches the
        // error can still ask the checker.
        EXPECT_TRUE(throwing.Failed());
        qvToolCaster::qvCasting2RevolvedChecker quiet(false);
        c.first->AcceptVisitor(static_cast<qvToolBranchVisitor&>(quiet));
        EXPECT_TRUE(quiet.Failed());
    }
}

// Here the constructor's flag makes no difference: a tool that reports itself only as qvTool
// raises the error even when the checker was told not to throw.
TEST(RevolvedCastCheck, ToolOfNoBranchAlwaysThrows)
{
    const BranchlessTool tool;
    for (bool throwOnFailure : {true, false})
    {
        SCOPED_TRACE(throwOnFailure);
        qvToolCaster::qvCasting2RevolvedChecker checker(throwOnFailure);
        qvtest::ExpectError<misc::qvException>(
            [&] { tool.AcceptVisitor(static_cast<qvToolBranchVisitor&>(checker)); }, 0,
            "Illegal casting of qvTool& to qvRevolvedTool& type object");
        EXPECT_TRUE(checker.Failed());
    }
}

// The order matters: the lathe tool fails first, then two revolved tools that would pass alone.
// The flag staying true means that one quiet checker run over several tools reports whether any of
// them failed.
TEST(RevolvedCastCheck, FailedIsNeverReset)
{
    qvToolCaster::qvCasting2RevolvedChecker checker(false);
    qvLatheTool lathe = MakeLatheTool();
    lathe.AcceptVisitor(static_cast<qvToolBranchVisitor&>(checker));
    ASSERT_TRUE(checker.Failed());
    qvEndMill().AcceptVisitor(static_cast<qvToolBranchVisitor&>(checker));
    qvDrill().AcceptVisitor(static_cast<qvToolBranchVisitor&>(checker));
    EXPECT_TRUE(checker.Failed());
}

// Move copying.

// Which visit a move reached.
class VisitRecorder : public qvCNCMoveVisitor
{
public:
    // The strings equal the labels used in EachClassCopiesToItsOwnClassWithEqualFields. Visits are
    // appended to a list, so a move that triggered two visits would be caught as well as one that
    // reached the wrong overload.
    void Visit(qv5axMove&) override { m_visits.push_back("5ax"); }
    void Visit(qv3axMove&) override { m_visits.push_back("3ax"); }
    void Visit(qvCNCMove&) override { m_visits.push_back("plain"); }
    std::vector<std::string> m_visits;
};

// Turns a point into an array, which has an exact == for EXPECT_EQ to use.
std::array<double, 3> Xyz(const qvTPoint3d<double>& p)
{
    return {p.x, p.y, p.z};
}

// Sets the fields shared by all move classes. The seed varies the position and the first value:
// 1.25 gives the position (1.25, -2.5, 3.5) and the value 12.5. The orientation is of unit length,
// as 0.36 + 0.64 = 1.
void FillCommon(qvCNCMove& move, double seed)
{
    move.SetPosition(qvTPoint3d<double>(seed, -2 * seed, 3.5));
    move.SetOrientation(qvTPoint3d<double>(0.6, 0.0, 0.8));
    move.SetValue1(seed * 10);
    move.SetValue2(1234.5);
    move.SetFlag(true);
    move.SetIntValue(-17);
    move.SetMoveType(3);
}

// Compares exactly, with no tolerance, because copying involves no arithmetic. The auxiliary
// fields of five-axis moves are not covered and need checks of their own.
void ExpectCommonEqual(const qvCNCMove& a, const qvCNCMove& b)
{
    EXPECT_EQ(Xyz(a.GetPosition()), Xyz(b.GetPosition()));
    EXPECT_EQ(Xyz(a.GetOrientation()), Xyz(b.GetOrientation()));
    EXPECT_EQ(a.GetValue1(), b.GetValue1());
    EXPECT_EQ(a.GetValue2(), b.GetValue2());
    EXPECT_EQ(a.GetFlag(), b.GetFlag());
    EXPECT_EQ(a.GetIntValue(), b.GetIntValue());
    EXPECT_EQ(a.GetMoveType(), b.GetMoveType());
}

// Returns the same values on every call, so a test can call it again to get a reference for what
// an unchanged source should look like.
qv5axMove Make5ax()
{
    qv5axMove move;
    FillCommon(move, 1.25);
    move.SetAuxVector1(qvTPoint3d<double>(1, 2, 3));
    move.SetAuxVector2(qvTPoint3d<double>(-4, 5, -6));
    move.SetAuxInteger(42);
    return move;
}

TEST(MoveCopy, EachClassCopiesToItsOwnClassWithEqualFields)
{
    qvCNCMove plain;
    FillCommon(plain, 2.0);
    qv3axMove three;
    FillCommon(three, 3.0);
    qv5axMove five = Make5ax();
    const std::vector<std::pair<qvCNCMove*, std::string>> cases = {
        {&plain, "plain"}, {&three, "3ax"}, {&five, "5ax"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        qvMoveCopy copier;
        // The result is null until the first visit, so a non-null result afterwards must come from
        // that visit.
        EXPECT_TRUE(copier.m_result.IsNull());
        c.first->AcceptVisitor(copier);
        ASSERT_FALSE(copier.m_result.IsNull());
        EXPECT_NE(c.first, copier.m_result.GetPointer());
        const qvCNCMove& source = *c.first;
        const qvCNCMove& copy = *copier.m_result;
        EXPECT_EQ(typeid(source), typeid(copy));
        ExpectCommonEqual(source, copy);
        // Sends a second visitor through the copy, to confirm that it also dispatches as its own
        // class and not just that its type matches.
        VisitRecorder recorder;
        copier.m_result->AcceptVisitor(recorder);
        EXPECT_EQ(std::vector<std::string>{c.second}, recorder.m_visits);
    }
}

TEST(MoveCopy, FiveAxisCopyKeepsTheExtras)
{
    qv5axMove source = Make5ax();
    // Cleared after the vectors were filled, so the copy has to carry the false flag and also the
    // vectors, even though they are marked as not present.
    source.SetAuxVectorsPresent(false);
    qvMoveCopy copier;
    source.AcceptVisitor(copier);
    const qv5axMove& copy = dynamic_cast<const qv5axMove&>(*copier.m_result);
    EXPECT_EQ(Xyz(source.GetAuxVector1()), Xyz(copy.GetAuxVector1()));
    EXPECT_EQ(Xyz(source.GetAuxVector2()), Xyz(copy.GetAuxVector2()));
    EXPECT_EQ(42, copy.GetAuxInteger());
    EXPECT_FALSE(copy.GetAuxVectorsPresent());
    // Copying the copy reaches the five-axis visit again.
    qvMoveCopy again;
    copier.m_result->AcceptVisitor(again);
    EXPECT_NE(nullptr, dynamic_cast<const qv5axMove*>(again.m_result.GetPointer()));
}

TEST(MoveCopy, PlainVisitOfAFiveAxisMoveGivesAPlainMove)
{
    qv5axMove source = Make5ax();
    qvMoveCopy copier;
    // Calls the visit directly, so the overload is chosen from the static type in the cast and not
    // by the move. The copy is then a plain qvCNCMove with the common fields, without the
    // five-axis extras.
    copier.Visit(static_cast<qvCNCMove&>(source));
    const qvCNCMove& copy = *copier.m_result;
    EXPECT_EQ(typeid(qvCNCMove), typeid(copy));
    ExpectCommonEqual(source, copy);
}

TEST(MoveCopy, ChangingTheCopyLeavesTheSource)
{
    qv5axMove source = Make5ax();
    qvMoveCopy copier;
    source.AcceptVisitor(copier);
    copier.m_result->SetPosition(qvTPoint3d<double>(9, 9, 9));
    copier.m_result->SetMoveType(0);
    // The cast to a reference throws std::bad_cast if the copy is not a five-axis move, so the
    // test cannot go on with the wrong class.
    dynamic_cast<qv5axMove&>(*copier.m_result).SetAuxVector2(qvTPoint3d<double>(7, 7, 7));
    const qv5axMove expected = Make5ax();
    ExpectCommonEqual(expected, source);
    EXPECT_EQ(Xyz(expected.GetAuxVector2()), Xyz(source.GetAuxVector2()));
}

TEST(MoveCopy, SecondVisitReplacesTheFirstCopy)
{
    qv3axMove first;
    FillCommon(first, 1.0);
    qvCNCMove second;
    FillCommon(second, 5.0);
    qvMoveCopy copier;
    first.AcceptVisitor(copier);
    // Shares the first copy before the second visit overwrites m_result. The count goes from 2 to
    // 1 at that point, and the copy with its old position lives on through this pointer alone.
    const qvAutoPointer<qvCNCMove> taken = copier.m_result;
    EXPECT_EQ(2, taken.GetCount());
    second.AcceptVisitor(copier);
    EXPECT_EQ(1, taken.GetCount());
    EXPECT_EQ(Xyz(first.GetPosition()), Xyz(taken->GetPosition()));
    EXPECT_EQ(Xyz(second.GetPosition()), Xyz(copier.m_result->GetPosition()));
}

TEST(MoveCopy, CopySurvivesTheVisitorWhenTaken)
{
    qvAutoPointer<qvCNCMove> taken;
    {
        qvCNCMove move;
        FillCommon(move, 4.0);
        qvMoveCopy copier;
        move.AcceptVisitor(copier);
        // Must happen inside the block: at its end both the move and the copier are destroyed,
        // which drops the count from 2 to 1 and leaves taken as the only owner.
        taken = copier.m_result;
    }
    ASSERT_FALSE(taken.IsNull());
    EXPECT_EQ(1, taken.GetCount());
    // FillCommon stored ten times the seed of 4. Reading it here shows that the copy does not
    // depend on the destroyed source.
    EXPECT_EQ(40.0, taken->GetValue1());
}

} // namespace

} // namespace test_opbuilder_cloning
