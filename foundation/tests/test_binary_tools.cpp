/*
 * Tests the binary form of tools in both directions. Tools built in memory go through the writer
 * to a byte string, are read back and written again, and the two byte strings must agree. Records
 * of older versions are put together field by field from nested helpers that add or drop fields by
 * version number, then read so that the values, the unread byte count and the notes about changed
 * data can be checked. Other tests feed cut, unknown or non-finite input and expect a given error,
 * with no tool returned or no byte written.
 */
#include "foundation/tests/test_binary_helpers.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBITools.h"
#include "foundation/tools/qvBOTools.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvWireTool.h"
#include "testing/qvAddressSpaceCap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace test_binary_tools
{

namespace
{

using namespace binary_test;
using cadcam::qvTool;
using misc::qvAutoPointer;
typedef measures::qvUnitsFactory Units;
typedef qvAutoPointer<qvTool> ToolPtr;

// In the records these units are stored as 1 for metric and 2 for inch; the hand-built records
// below use the bare numbers.
const auto kMetric = measures::qvUnitsFactory::METRIC;
const auto kInch = measures::qvUnitsFactory::INCH;

// The writer takes no version, so there is one current form; the tests read it back as version
// 380. The compact flag has to be the same for writing and reading, because the stream itself is
// not asked for it.
std::string WriteTool(const qvTool& tool, bool compact = false)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOTools writer(out, compact);
    writer.WriteTool(tool);
    return out.Bytes();
}

// What one read leaves behind. A test that expects zero in left proves that the reader took
// exactly the fields of that version: a field too few leaves bytes over, and a field too many runs
// into the end of the stream.
struct ReadResult
{
    ToolPtr tool;
    // Filled by the reader when it changes stored data to make an old record usable. The order
    // counts, since tests look at entries by index.
    cadcam::LostDataList notes;
    size_t left = 0;
};

// Lets every exception through, so it is the form to use inside ExpectError. When it throws, the
// tool and the notes are lost with the local result; tests that need them after a failure set up
// the reader themselves.
ReadResult ReadToolOrThrow(const std::string& bytes, uint32_t version, int32_t defaultUnits,
                           bool compact)
{
    ReadResult result;
    qvtest::MemoryInput in(bytes);
    cadcam::qvBICadcamTypes2 reader(in, version, compact, result.notes, false, false);
    reader.ReadTool(result.tool, defaultUnits);
    result.left = in.Left();
    return result;
}

// Expected failures are tested with ExpectError; any other one is reported
// with its full text.
ReadResult ReadTool(const std::string& bytes, uint32_t version, int32_t defaultUnits = 1,
                    bool compact = false)
{
    try
    {
        return ReadToolOrThrow(bytes, version, defaultUnits, compact);
    }
    catch (const misc::qvException& error)
    {
        // ADD_FAILURE only records the failure and does not leave the function. The rethrow below
        // is still needed, because there is no result to return and the caller would go on to use
        // a tool that was never read.
        ADD_FAILURE() << "read failed: " << error.GetErrorCode() << " "
                      << error.GetCompleteErrorMessage();
        throw;
    }
}

// Profiles as lines between the points (x = radius, y = height).
cadcam::qv2dPolyLine<double> Profile(std::initializer_list<std::array<double, 2>> points)
{
    // The points are joined in the order given and the outline is not closed, so n points give n -
    // 1 lines. A caller that wants a closed outline repeats the first point at the end.
    cadcam::qv2dPolyLine<double> polyline;
    for (const auto& p : points)
        polyline.AddPoint(cadcam::qv2dPoint<double>(p[0], p[1]));
    return polyline;
}

// The profile is 30 high with a greatest radius of 25. The points must stay equal to
// kHolderPoints, because tests compare holders read from hand-built records with this one.
cadcam::qvHolderDefinition<double> Holder(Units::Units units = kMetric)
{
    return cadcam::qvHolderDefinition<double>(
        cadcam::qvRevolvedSolidDefinition<double>(Profile({{6, 0}, {23, 0}, {25, 30}}), units));
}

// Radius 3 at the bottom, 4 at the top, height 10. Several expected values rest on these numbers,
// such as the outside diameter 6 a lollipop mill takes from twice the first radius; keep them
// equal to kArborPoints.
cadcam::qvArborDefinition<double> Arbor(Units::Units units = kMetric)
{
    return cadcam::qvArborDefinition<double>(
        cadcam::qvRevolvedSolidDefinition<double>(Profile({{3, 0}, {4, 10}}), units));
}

// The units are metric whatever the units of the tool it is given to.
cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender Shoulder(double d, double l)
{
    return cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(d, l, kMetric);
}

// One cutting and one non-cutting part. The cutting profile is 20 high and the other 15, so a
// flute length taken from the wrong part would show.
cadcam::qvToolShaft::PartList Parts()
{
    cadcam::qvToolShaft::PartList parts;
    parts.push_back(qvAutoPointer<cadcam::qvToolPartDefinition<double>>(
        new cadcam::qvCuttingPartDefinition<double>(cadcam::qvRevolvedSolidDefinition<double>(
            Profile({{0, 0}, {5, 0}, {5, 20}}), kMetric))));
    parts.push_back(qvAutoPointer<cadcam::qvToolPartDefinition<double>>(
        new cadcam::qvNonCuttingPartDefinition<double>(cadcam::qvRevolvedSolidDefinition<double>(
            Profile({{0, 0}, {4, 0}, {4, 15}}), kMetric))));
    return parts;
}

// One tool of every tag.
struct ToolCase
{
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores. The layout test also finds its tool by this name.
    const char* name;
    // The number expected at the head of the record, in four bytes in the normal stream and in two
    // in the compact one.
    uint32_t tag;
    // Makes a new tool at each call. The table holds only these functions, so no tool is built
    // while the tests are being registered, and a constructor that throws fails the tests that use
    // it.
    std::function<ToolPtr()> make;
};

// For classes whose default constructor already gives a tool that can be written and read back.
template <class T> std::function<ToolPtr()> Default()
{
    return [] { return ToolPtr(new T()); };
}

// The small holder and arbor of the drill-like tools.
cadcam::qvHolderDefinition<double> SmallHolder()
{
    return cadcam::qvHolderDefinition<double>(0.0, 0.0, kMetric);
}

cadcam::qvArborDefinition<double> SmallArbor()
{
    return cadcam::qvArborDefinition<double>(1.0, 0.5, kMetric);
}

// The tags run from 0 to 23 without a gap, and the refused records further down use 24 as the
// first unknown one. A new tool class needs a row here and a new value there.
std::vector<ToolCase> ToolCases()
{
    using namespace cadcam;
    return {
        {"BoreBar", 0,
         []
         {
             return ToolPtr(new qvBoreBar(1.0, SmallHolder(), 1.5, 1.0, SmallArbor(), 0.1, 10, 1,
                                          Shoulder(1.0, 1.0), kMetric));
         }},
        {"BullMill", 1,
         [] {
             // An inch tool with metric holder, arbor and shoulder. It reads back to the same
             // bytes only if each part keeps its own units instead of taking those of the tool.
             return ToolPtr(
                 new qvBullMill(10, Holder(), 40, 20, Arbor(), 2, Shoulder(10, 20), kInch));
         }},
        {"ChamferMill", 2, Default<qvChamferMill>()},
        {"CntrBore", 3, Default<qvCntrBore>()},
        {"CSink", 4,
         []
         {
             return ToolPtr(new qvCSink(8, SmallHolder(), 10.0, 1.0, SmallArbor(), 0, 0, 90,
                                        Shoulder(8, 1.0), kMetric));
         }},
        {"CtrDrill", 5,
         []
         {
             return ToolPtr(new qvCtrDrill(1.0, SmallHolder(), 1.5, 1.0, SmallArbor(), 118, 60,
                                           Shoulder(1.0, 1.0), kMetric));
         }},
        {"DoveMill", 6, Default<qvDoveMill>()},
        {"Drill", 7, Default<qvDrill>()},
        {"EndMill", 8, Default<qvEndMill>()},
        {"FaceMill", 9,
         []
         {
             return ToolPtr(new qvFaceMill(10, Holder(), 40, 20, Arbor(), 1, 12, 45, 1,
                                           Shoulder(10, 20), kMetric));
         }},
        {"LolMill", 10, Default<qvLolMill>()},
        {"RadMill", 11, Default<qvRadMill>()},
        {"Reamer", 12, Default<qvReamer>()},
        {"SlotMill", 13, Default<qvSlotMill>()},
        {"SpherMill", 14, Default<qvSpherMill>()},
        {"SpotDrill", 15,
         []
         {
             return ToolPtr(new qvSpotDrill(1.0, SmallHolder(), 1.5, 1.0, SmallArbor(), 118,
                                            Shoulder(1.0, 1.0), kMetric));
         }},
        {"TaperMill", 16, Default<qvTaperMill>()},
        {"TapLH", 17,
         []
         {
             return ToolPtr(new qvTapLH(2.0, SmallHolder(), 2.0, 1.0, SmallArbor(), 0.3, 0, 118, 7,
                                        Shoulder(2.0, 1.0), kMetric));
         }},
        {"TapRH", 18,
         []
         {
             // The last parameter is negative here and positive in the left-hand tap, so both
             // signs pass through the four-byte field and through the two-byte field of the
             // compact stream.
             return ToolPtr(new qvTapRH(2.0, SmallHolder(), 2.0, 1.0, SmallArbor(), 0.3, 0, 118, -7,
                                        Shoulder(2.0, 1.0), kMetric));
         }},
        {"LatheTool", 19,
         []
         {
             return ToolPtr(
                 new qvLatheTool(qvCuttingPartDefinition<double>(qvRevolvedSolidDefinition<double>(
                                     Profile({{0, 0}, {3, 1}, {0, 2}}), kMetric)),
                                 Holder(), kMetric));
         }},
        {"BarrelMill", 20, Default<qvBarrelMill>()},
        {"ConvexTipMill", 21, Default<qvConvexTipMill>()},
        {"GenericRevolvedTool", 22,
         [] { return ToolPtr(new qvGenericRevolvedTool(Holder(), Arbor(), Parts(), kMetric)); }},
        {"WireTool", 23, [] { return ToolPtr(new qvWireTool(1.5f, 2.25f, kInch)); }},
    };
}

// Holds no state; it only binds the tests to the rows of the tool table.
class BinaryToolRoundTrip : public ::testing::TestWithParam<ToolCase>
{
};

TEST_P(BinaryToolRoundTrip, ReadsBackAsTheSameClassWithTheSameRecord)
{
    const ToolPtr original = GetParam().make();
    const std::string bytes = WriteTool(*original);
    ASSERT_GE(bytes.size(), 8u);
    // The head is the tag and then the units, four bytes each, which makes the eight bytes
    // compared here.
    EXPECT_EQ(Bytes().U32(GetParam().tag).U32(original->GetUnits()).Str(), bytes.substr(0, 8));
    const ReadResult read = ReadTool(bytes, 380);
    ASSERT_FALSE(read.tool.IsNull());
    EXPECT_EQ(0u, read.left);
    EXPECT_TRUE(read.notes.empty());
    // Applied to a reference of a polymorphic class, typeid gives the class of the object itself.
    // The check therefore fails if a tool comes back as a base class or as a sibling with the same
    // fields.
    const qvTool& originalTool = *original;
    const qvTool& readTool = *read.tool;
    EXPECT_EQ(typeid(originalTool), typeid(readTool));
    EXPECT_EQ(original->GetUnits(), read.tool->GetUnits());
    EXPECT_EQ(original->GetFluteLength(), read.tool->GetFluteLength());
    EXPECT_EQ(original->GetShoulderLength(), read.tool->GetShoulderLength());
    // Writing the tool again compares every stored field at once, including those that the getters
    // above do not reach.
    EXPECT_EQ(bytes, WriteTool(*read.tool));
}

// Reads every proper prefix of the record, from no bytes to all but the last one. Each must end in
// the same end-of-stream error: no shorter prefix may pass as a whole tool, and none may fail with
// another code because a half-read value was used.
TEST_P(BinaryToolRoundTrip, EveryCutEndsTheStreamError)
{
    const std::string bytes = WriteTool(*GetParam().make());
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        // The throwing form is needed here, since ReadTool would report each expected error as a
        // test failure.
        ExpectError<qvmiscException>([&] { ReadToolOrThrow(bytes.substr(0, cut), 380, 1, false); },
                                     2018, kEndOfStream);
    }
}

// The last argument names each instance after its tool, so a failure shows the class instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Tags, BinaryToolRoundTrip, ::testing::ValuesIn(ToolCases()),
                         [](const ::testing::TestParamInfo<ToolCase>& info)
                         { return info.param.name; });

// Hand-built records of a bull mill at the old versions.
Bytes ContourOfLines(std::initializer_list<std::array<double, 2>> points)
{
    Bytes b;
    // The count is that of the lines, one less than the points: three points give 2. The list must
    // not be empty, because size() - 1 would then wrap round and be stored as 0xFFFFFFFF.
    b.I32(4).U32(static_cast<uint32_t>(points.size() - 1));
    const std::array<double, 2>* previous = nullptr;
    for (const auto& p : points)
    {
        // The first point only serves as a start. Each line is stored as kind 1 with both of its
        // ends, so an inner point appears twice: as the end of one line and as the start of the
        // next.
        if (previous != nullptr)
            b.I32(1).Point2d((*previous)[0], (*previous)[1]).Point2d(p[0], p[1]);
        previous = &p;
    }
    return b;
}

// A holder or arbor record of the version: units, then the profile form.
Bytes PartRecord(uint32_t version, int32_t units, std::initializer_list<std::array<double, 2>> pts)
{
    // There are three forms. Up to 48 the units are followed by a point count and the points; from
    // 49 to 60 by a contour of lines; from 61 on a solid kind stands before that contour.
    Bytes b;
    b.I32(units);
    if (version <= 48)
    {
        b.U32(static_cast<uint32_t>(pts.size()));
        for (const auto& p : pts)
            b.P2(p[0], p[1]);
        return b;
    }
    // Kind 0 is the revolved solid. Kinds 1 and 2 are the extruded and the mesh solid, as the
    // solid test below shows.
    if (version >= 61)
        b.I32(0);
    return b.Add(ContourOfLines(pts));
}

// The same points as in Holder() and Arbor(), so those functions can supply the expected heights
// for the hand-built records. The arrays behind these lists live as long as the constants, since
// both have namespace scope.
const std::initializer_list<std::array<double, 2>> kHolderPoints = {{6, 0}, {23, 0}, {25, 30}};
const std::initializer_list<std::array<double, 2>> kArborPoints = {{3, 0}, {4, 10}};

// diameter, flute, shoulder length, then arbor, holder and shoulder.
Bytes Block(uint32_t version, int32_t units = 1, double shoulderDiameter = 12, double diameter = 10,
            double flute = 20, double shoulderLength = 40)
{
    // Each test below relies on this order: the three lengths, arbor, holder, then the shoulder if
    // the version has one. The arbor and holder gates are one version apart, so at 22 a profile
    // holder follows an arbor given by two numbers.
    Bytes b;
    b.F64(diameter).F64(flute).F64(shoulderLength);
    // In the old form the arbor reaches to 50. Less the default shoulder length of 40 this leaves
    // an arbor 10 high, the height the version test expects.
    if (version >= 23)
        b.Add(PartRecord(version, units, kArborPoints));
    else
        b.F64(8).F64(50); // arbor diameter, height above the shoulder length
    if (version >= 22)
        b.Add(PartRecord(version, units, kHolderPoints));
    else
        b.F64(30).F64(60);
    // The stored shoulder is 12 by 25 by default, unlike the tool's own diameter 10 and flute
    // length 20. A test can thus tell a shoulder that was read from one that was derived.
    if (version >= 130)
    {
        // At 130 the shoulder has no units of its own, so this version is the only one where the
        // default units decide them.
        if (version >= 131)
            b.I32(units);
        b.F64(shoulderDiameter).F64(25);
    }
    return b;
}

// The tag, the units from 25 on, one parameter of its own with the value 2, and then the block.
// Before 25 the units still reach the holder and arbor records inside the block.
Bytes BullMill(uint32_t version, int32_t units = 1)
{
    Bytes b;
    b.U32(1);
    if (version >= 25)
        b.I32(units);
    return b.F64(2).Add(Block(version, units));
}

// The reference points into the tool held by r, so r must outlive it. A tool of another class
// makes the cast throw std::bad_cast, which fails the test.
const cadcam::qvTypedRevolvedTool& Typed(const ReadResult& r)
{
    return dynamic_cast<const cadcam::qvTypedRevolvedTool&>(*r.tool);
}

// The default units are 2 in both reads while the records are written with 1. The result is inch
// at 24, where the default counts, and metric at 25, where the stored value wins. Default units of
// 0 are refused when the record has none of its own.
TEST(BinaryToolVersions, UnitsComeFromTheRecordFromVersion25)
{
    const ReadResult v24 = ReadTool(BullMill(24), 24, 2);
    EXPECT_EQ(0u, v24.left);
    EXPECT_EQ(kInch, v24.tool->GetUnits());
    const ReadResult v25 = ReadTool(BullMill(25, 1), 25, 2);
    EXPECT_EQ(0u, v25.left);
    EXPECT_EQ(kMetric, v25.tool->GetUnits());
    ExpectError<qvcadcamException>([] { ReadToolOrThrow(BullMill(24), 24, 0, false); }, 2139,
                                   "Default units should be defined");
}

TEST(BinaryToolVersions, OldArborAndHolderFormsBecomeCylinders)
{
    // Up to 21 the holder is a diameter and a height; up to 22 the arbor is
    // a diameter and a height above the tool's shoulder length.
    for (uint32_t version : {21u, 22u, 23u, 24u})
    {
        SCOPED_TRACE(version);
        const ReadResult r = ReadTool(BullMill(version), version, 1);
        EXPECT_EQ(0u, r.left);
        const double arborHeight = r.tool->GetArbor().GetHeight();
        const double holderHeight = r.tool->GetHolder().GetHeight();
        if (version <= 22)
            EXPECT_DOUBLE_EQ(10.0, arborHeight);
        else
            EXPECT_DOUBLE_EQ(Arbor().GetHeight(), arborHeight);
        // The old holder height is taken as stored, 60, with nothing subtracted, unlike that of
        // the arbor.
        if (version <= 21)
            EXPECT_DOUBLE_EQ(60.0, holderHeight);
        else
            EXPECT_DOUBLE_EQ(Holder().GetHeight(), holderHeight);
    }
}

// The versions stand on both sides of each change of form: 48 is the last with a plain point list,
// 49 and 60 hold a bare contour, and 61 is the first with a solid kind. All of them must give the
// same holder, 30 high and 25 in radius.
TEST(BinaryToolVersions, ProfileFormsOfHoldersAndArbors)
{
    for (uint32_t version : {48u, 49u, 60u, 61u})
    {
        SCOPED_TRACE(version);
        const ReadResult r = ReadTool(BullMill(version), version);
        EXPECT_EQ(0u, r.left);
        EXPECT_DOUBLE_EQ(Holder().GetHeight(), r.tool->GetHolder().GetHeight());
        EXPECT_DOUBLE_EQ(
            25.0,
            cadcam::CastToRevolvedSolid(*r.tool->GetHolder().GetSolidDefinition()).GetMaxRadius());
    }
}

// The default units passed at 130 and 131 are inch while the records are built as metric, so the
// units of the shoulder show which of the two the reader took.
TEST(BinaryToolVersions, ShoulderRecordAndItsUnits)
{
    // 129: no record, the shoulder is the diameter over the flute length.
    const ReadResult v129 = ReadTool(BullMill(129), 129);
    EXPECT_EQ(0u, v129.left);
    EXPECT_EQ(10.0, Typed(v129).GetShoulderDefinition().GetShoulderDiameter());
    EXPECT_EQ(20.0, Typed(v129).GetShoulderDefinition().GetShoulderBaseLength());
    // 130: the record without units takes the default units.
    const ReadResult v130 = ReadTool(BullMill(130), 130, 2);
    EXPECT_EQ(0u, v130.left);
    EXPECT_EQ(12.0, Typed(v130).GetShoulderDefinition().GetShoulderDiameter());
    EXPECT_EQ(kInch, Typed(v130).GetShoulderDefinition().GetUnits());
    // 131: stored units.
    const ReadResult v131 = ReadTool(BullMill(131), 131, 2);
    EXPECT_EQ(0u, v131.left);
    EXPECT_EQ(kMetric, Typed(v131).GetShoulderDefinition().GetUnits());
}

TEST(BinaryToolVersions, ConvexTipFlatnessFrom287)
{
    const auto record = [](uint32_t version)
    {
        Bytes b;
        b.U32(21).I32(1).F64(1).F64(6);
        // The field stands between the tool's own parameters and the block. A reader with the
        // wrong limit would shift every later value by eight bytes, and the check for unread bytes
        // would not hold either.
        if (version >= 287)
            b.F64(0.5);
        return b.Add(Block(version));
    };
    const ReadResult v286 = ReadTool(record(286), 286);
    EXPECT_EQ(0u, v286.left);
    EXPECT_EQ(0.0, dynamic_cast<const cadcam::qvConvexTipMill&>(*v286.tool).GetFlatnessRadius());
    const ReadResult v287 = ReadTool(record(287), 287);
    EXPECT_EQ(0u, v287.left);
    EXPECT_EQ(0.5, dynamic_cast<const cadcam::qvConvexTipMill&>(*v287.tool).GetFlatnessRadius());
}

TEST(BinaryToolVersions, LollipopWithoutOutsideDiameterBefore302)
{
    // Outside diameter 0: at 301 it takes the shoulder diameter (note 21).
    const auto record = [](uint32_t version, double outside)
    { return Bytes().U32(10).I32(1).F64(outside).Add(Block(version, 1, 8)); };
    // The block is built with a shoulder diameter of 8, and that is the value that must replace
    // the stored 0.
    const ReadResult v301 = ReadTool(record(301, 0), 301);
    EXPECT_EQ(0u, v301.left);
    EXPECT_EQ(8.0, dynamic_cast<const cadcam::qvLolMill&>(*v301.tool).GetOutsideDiameter());
    ASSERT_EQ(1u, v301.notes.size());
    EXPECT_EQ(21, v301.notes[0].m_code);
    EXPECT_EQ("BinLostData", v301.notes[0].m_text);
    // At 302 a consistent record is taken as stored, without notes.
    const ReadResult v302 = ReadTool(record(302, 8), 302);
    EXPECT_EQ(8.0, dynamic_cast<const cadcam::qvLolMill&>(*v302.tool).GetOutsideDiameter());
    EXPECT_TRUE(v302.notes.empty());
}

TEST(BinaryToolVersions, TaperMillDiameterBelowTwiceTheCornerRadiusBefore33)
{
    // Corner radius 6 on diameter 10: at 32 the diameter becomes 12 (note 4).
    const auto record = [](uint32_t version)
    { return Bytes().U32(16).I32(1).F64(6).F64(10).I32(0).Add(Block(version)); };
    // Twice the corner radius 6 is 12, more than the stored diameter 10, so the diameter is raised
    // to 12 and noted. From 33 on the same numbers are kept as they stand.
    const ReadResult v32 = ReadTool(record(32), 32);
    EXPECT_EQ(12.0, Typed(v32).GetDiameter());
    ASSERT_EQ(1u, v32.notes.size());
    EXPECT_EQ(4, v32.notes[0].m_code);
    const ReadResult v33 = ReadTool(record(33), 33);
    EXPECT_EQ(10.0, Typed(v33).GetDiameter());
    EXPECT_TRUE(v33.notes.empty());
}

// A holder whose closing line to the axis crosses its own profile.
const std::initializer_list<std::array<double, 2>> kCrossingHolder = {
    {5, 0}, {10, 0}, {10, 10}, {2, 10}, {2, -5}};

TEST(BinaryToolVersions, SelfCrossingHolderIsReplacedBefore365)
{
    const auto record = [](uint32_t version)
    {
        // Written out by hand because Block always puts in the plain holder points. The fields are
        // those of a bull mill from 131 on, ending with the shoulder's units, diameter and length.
        Bytes b;
        b.U32(1).I32(1).F64(2).F64(10).F64(20).F64(40);
        b.Add(PartRecord(version, 1, kArborPoints));
        b.Add(PartRecord(version, 1, kCrossingHolder));
        return b.I32(1).F64(12).F64(25);
    };
    // The profile really is refused by today's holder rule.
    ExpectError<qvcadcamException>(
        []
        {
            cadcam::qvRevolvedTool::HolderValidator validator;
            cadcam::qvRevolvedSolidDefinition<double>(
                Profile({{5, 0}, {10, 0}, {10, 10}, {2, 10}, {2, -5}}), kMetric)
                .AcceptVisitor(validator);
        },
        2243, qvcadcamException(2243).GetErrorMessage());
    const ReadResult v364 = ReadTool(record(364), 364);
    EXPECT_EQ(0u, v364.left);
    ASSERT_EQ(1u, v364.notes.size());
    EXPECT_EQ(29, v364.notes[0].m_code);
    EXPECT_EQ("BinLostData", v364.notes[0].m_text);
    // The replacement is a holder with an empty contour, not a null one, so code that asks the
    // tool for its holder still gets an object.
    EXPECT_TRUE(cadcam::CastToRevolvedSolid(*v364.tool->GetHolder().GetSolidDefinition())
                    .GetContour()
                    .IsEmpty());
    // From 365 the holder is taken as read; the tool's own check then
    // refuses the crossing profile.
    cadcam::LostDataList notes;
    // The reader is set up here and not through ReadToolOrThrow, because the tool and the notes
    // have to be looked at after the exception.
    qvtest::MemoryInput in(record(365));
    cadcam::qvBICadcamTypes2 reader(in, 365, false, notes, false, false);
    ToolPtr tool;
    try
    {
        reader.ReadTool(tool, 1);
        // Recorded without throwing, so it does not end up in the handler below, and the checks
        // after it still run.
        ADD_FAILURE() << "the crossing holder was accepted";
    }
    catch (const qvcadcamException& error)
    {
        EXPECT_EQ(2106u, error.GetErrorCode());
        // ASSERT leaves the test on failure, which keeps front() from being called on an empty
        // stack. The outer code 2106 says that the tool could not be built; the first entry under
        // it carries the cause, 2243.
        ASSERT_FALSE(error.GetExceptionStack().empty());
        EXPECT_EQ(2243u, error.GetExceptionStack().front().first);
    }
    // No note may be left, as nothing was replaced, and the caller's pointer must still be null
    // after the failed read.
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(tool.IsNull());
}

TEST(BinaryToolVersions, OldProfilesLoseTheirHorizontalEnds)
{
    // An open profile starting with a line running toward the axis and
    // ending with one running away from it; below 365 both are cut off.
    cadcam::qv2dContour<double> contour;
    // Each line gets two new points of its own, held by the line through owning pointers, so
    // neighbouring lines share no point object even where the coordinates agree.
    const auto line = [](double x0, double y0, double x1, double y1)
    {
        return qvAutoPointer<cadcam::qv2dGeometry<double>>(new cadcam::qv2dLine<double>(
            qvAutoPointer<cadcam::qv2dPoint<double>>(new cadcam::qv2dPoint<double>(x0, y0)),
            qvAutoPointer<cadcam::qv2dPoint<double>>(new cadcam::qv2dPoint<double>(x1, y1))));
    };
    contour.PushBack(line(8, 0, 4, 0));
    contour.PushBack(line(4, 0, 4, 10));
    contour.PushBack(line(4, 10, 9, 10));
    cadcam::CleanOldProfileEnds(contour);
    // Of the three lines only the middle one stays, from (4, 0) to (4, 10). The first ran inward
    // from radius 8 to 4 and the last outward from 4 to 9.
    ASSERT_EQ(1u, contour.GetCount());
    EXPECT_EQ(4.0, contour.GetStartPoint()->GetX());
    EXPECT_EQ(10.0, contour.GetEndPoint()->GetY());
    // A profile that starts and ends on the axis is left alone.
    cadcam::qv2dContour<double> onAxis;
    onAxis.PushBack(line(0, 0, 4, 0));
    onAxis.PushBack(line(4, 0, 0, 0));
    cadcam::CleanOldProfileEnds(onAxis);
    EXPECT_EQ(2u, onAxis.GetCount());
}

TEST(BinaryToolVersions, GenericToolPartsBeforeAndFrom260)
{
    // A part body is its units, solid kind 0 and the contour. The kind of the part is not in it,
    // since only versions from 260 on store one in front.
    const Bytes cutting = Bytes().I32(1).I32(0).Add(ContourOfLines({{0, 0}, {5, 0}, {5, 20}}));
    const Bytes nonCutting = Bytes().I32(1).I32(0).Add(ContourOfLines({{0, 0}, {4, 0}, {4, 15}}));
    // Built as for 380 although it is read at 259 and 260, which works because the form of these
    // records last changes at 61. Arbor and holder follow the parts at once; a generic tool stores
    // no lengths, as they come from the parts.
    const Bytes tail =
        Bytes().Add(PartRecord(380, 1, kArborPoints)).Add(PartRecord(380, 1, kHolderPoints));
    // At 259 the position alone tells the parts apart: the first is the cutting part, the second
    // the non-cutting one, with neither a count nor a kind stored.
    const ReadResult v259 =
        ReadTool(Bytes().U32(22).I32(1).Add(cutting).Add(nonCutting).Add(tail), 259);
    EXPECT_EQ(0u, v259.left);
    const auto& g259 = dynamic_cast<const cadcam::qvGenericRevolvedTool&>(*v259.tool);
    EXPECT_EQ(1u, g259.GetCuttingParts().size());
    EXPECT_EQ(1u, g259.GetNonCuttingParts().size());
    // From 260: a counted list of kinds; a non-cutting part of kind 1.
    const ReadResult v260 = ReadTool(
        Bytes().U32(22).I32(1).U32(2).I32(0).Add(cutting).I32(1).Add(nonCutting).Add(tail), 260);
    EXPECT_EQ(0u, v260.left);
    const auto& g260 = dynamic_cast<const cadcam::qvGenericRevolvedTool&>(*v260.tool);
    EXPECT_EQ(1u, g260.GetNonCuttingParts().size());
    // The flute length is the height of the cutting profile, 20, and not the 15 of the other part.
    EXPECT_EQ(20.0, g260.GetFluteLength());
}

TEST(BinaryToolVersions, WireToolIsUnitsAndTwoFloatsAlsoInCompactStreams)
{
    // The values 0.25 and 3.5 have exact binary forms, so they can be compared for equality after
    // passing through a float.
    const ReadResult normal = ReadTool(Bytes().U32(23).I32(2).F32(0.25f).F32(3.5f), 380);
    EXPECT_EQ(0u, normal.left);
    const auto& wire = dynamic_cast<const cadcam::qvWireTool&>(*normal.tool);
    EXPECT_EQ(0.25f, wire.GetFirstValue());
    EXPECT_EQ(3.5f, wire.GetSecondValue());
    EXPECT_EQ(kInch, wire.GetUnits());
    // Only the tag and the units shrink to two bytes in the compact form. The two values stay
    // four-byte floats, which makes twelve bytes against sixteen.
    const std::string compact = Bytes().U16(23).U16(1).F32(0.25f).F32(3.5f);
    EXPECT_EQ(compact, WriteTool(cadcam::qvWireTool(0.25f, 3.5f, kMetric), true));
    const ReadResult read = ReadTool(compact, 380, 1, true);
    EXPECT_EQ(0u, read.left);
    // For a wire tool the flute length is its second value.
    EXPECT_EQ(3.5, read.tool->GetFluteLength());
}

// Records the reader refuses.
struct BadToolCase
{
    const char* name;
    std::string bytes;
    // The code and the text must both match, so an error raised for another reason does not pass.
    uint32_t code;
    std::string text;
};

class BinaryBadTool : public ::testing::TestWithParam<BadToolCase>
{
};

TEST_P(BinaryBadTool, IsRefusedWithItsCode)
{
    ToolPtr tool;
    cadcam::LostDataList notes;
    qvtest::MemoryInput in(GetParam().bytes);
    cadcam::qvBICadcamTypes2 reader(in, 380, false, notes, false, false);
    ExpectError<qvcadcamException>([&] { reader.ReadTool(tool, 1); }, GetParam().code,
                                   GetParam().text);
    // The caller's pointer may be set only after the whole tool was read, so it must still be null
    // here.
    EXPECT_TRUE(tool.IsNull());
}

// 24 is the first number after the known tags. The records with a bad solid kind stop right after
// it, so they reach error 2183 only if the kind is checked before more is read; otherwise the end
// of the stream would be reported. The last one is an end mill, which has no parameters of its
// own, with a sound arbor before a holder of kind -1. In PartKindArbor the part has a whole body,
// so only its kind 2 is at fault.
INSTANTIATE_TEST_SUITE_P(
    Records, BinaryBadTool,
    ::testing::Values(BadToolCase{"Tag24", Bytes().U32(24).I32(1), 2108, "Unknown tool type"},
                      BadToolCase{"HugeTag", Bytes().U32(0xFFFFFFFFu), 2108, "Unknown tool type"},
                      BadToolCase{"PartKindArbor",
                                  Bytes().U32(22).I32(1).U32(1).I32(2).I32(1).I32(0).Add(
                                      ContourOfLines({{0, 0}, {1, 1}})),
                                  2184, "Unknown tool part definition."},
                      BadToolCase{"SolidKind3", Bytes().U32(22).I32(1).U32(1).I32(0).I32(1).I32(3),
                                  2183, "Unknown solid definition."},
                      BadToolCase{"HolderSolidKind3",
                                  Bytes()
                                      .U32(8)
                                      .I32(1)
                                      .F64(10)
                                      .F64(20)
                                      .F64(40)
                                      .Add(PartRecord(380, 1, kArborPoints))
                                      .I32(1)
                                      .I32(-1),
                                  2183, "Unknown solid definition."}),
    [](const ::testing::TestParamInfo<BadToolCase>& info) { return info.param.name; });

TEST(BinaryToolWriter, GenericToolWithAHolderPartIsRefusedBeforeAnyByte)
{
    // The holder comes last, after two parts that can be written. A writer that looked at the
    // kinds while it wrote would have put out the tag and both parts before it failed, and the
    // check for an empty stream would catch that.
    auto parts = Parts();
    parts.push_back(qvAutoPointer<cadcam::qvToolPartDefinition<double>>(
        new cadcam::qvHolderDefinition<double>(Holder())));
    // The tool class itself may refuse such a list; a tool that holds one
    // must not reach the stream either way.
    qvtest::MemoryOutput out;
    try
    {
        cadcam::qvGenericRevolvedTool tool(Holder(), Arbor(), parts, kMetric);
        cadcam::qvBOTools writer(out, false);
        ExpectError<qvcadcamException>([&] { writer.WriteTool(tool); }, 2184,
                                       "Unknown tool part definition.");
    }
    catch (const qvcadcamException&)
    {
    }
    EXPECT_TRUE(out.Bytes().empty());
}

TEST(BinaryToolWriter, CompactEnumeratedValuesMustFitSixteenBits)
{
    // 70000 is above 65535 and so cannot be held in sixteen bits, signed or not. The field is the
    // last of the tap's own parameters, so the empty stream shows that nothing written before it
    // was passed on.
    cadcam::qvTapRH tap(2.0, SmallHolder(), 2.0, 1.0, SmallArbor(), 0.3, 0, 118, 70000,
                        Shoulder(2.0, 1.0), kMetric);
    qvtest::MemoryOutput out;
    cadcam::qvBOTools writer(out, true);
    ExpectPlainError([&] { writer.WriteTool(tap); }, "Value does not fit its binary field");
    EXPECT_TRUE(out.Bytes().empty());
    // The same tap goes through the normal stream, where the field has four bytes and keeps the
    // value.
    const std::string normal = WriteTool(tap);
    EXPECT_EQ(70000,
              dynamic_cast<const cadcam::qvTapRH&>(*ReadTool(normal, 380).tool).GetTapParameter());
}

} // namespace

namespace
{

// Solid definitions of every kind through the tool reader's solid entry.
TEST(BinarySolidDefinitions, EveryKindReadsBack)
{
    using namespace cadcam;
    qvExtrudedSolidDefinition<double> extruded(kMetric);
    qvExtrudedContourSet<double> set;
    // The outline repeats its first point and is therefore closed. The base level is neither zero
    // nor positive, so a lost level or sign changes the bytes.
    set.m_contours.push_back(Profile({{0, 0}, {2, 0}, {2, 2}, {0, 0}}));
    set.m_baseLevel = -1.5;
    extruded.SetContourSet(set);
    extruded.SetExtrusionVector(qv3dPoint<double>(0, 0, 4));
    qvMeshSolidDefinition<double> meshSolid(kInch);
    qvTMesh<double> mesh(
        qvAutoPointer<qvTMesh<double>::PointList>(
            new qvTMesh<double>::PointList{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
        qvAutoPointer<qvTMesh<double>::TriangleList>(new qvTMesh<double>::TriangleList{
            qvMeshTriangle<qvTPoint3d<double>>(0, 1, 2, {0, 0, 1})}),
        kInch);
    // The mesh solid is in inches and the other two are metric, so the units written at the head
    // are checked with both values.
    meshSolid.SetMesh(mesh);
    const qvRevolvedSolidDefinition<double> revolved(Profile({{0, 0}, {5, 0}, {5, 9}}), kMetric);

    // The order matters: the index in this list is the kind number expected in the stream, 0 for
    // revolved, 1 for extruded and 2 for mesh. The pointers do not own the solids, which are
    // locals of this test.
    const std::vector<const qvSolidDefinition<double>*> solids = {&revolved, &extruded, &meshSolid};
    for (size_t kind = 0; kind < solids.size(); ++kind)
    {
        SCOPED_TRACE(kind);
        qvtest::MemoryOutput out;
        qvBOTools writer(out, false);
        writer.WriteSolidDefinition(*solids[kind]);
        // Units, kind, body.
        EXPECT_EQ(Bytes().U32(solids[kind]->GetUnits()).U32(static_cast<uint32_t>(kind)).Str(),
                  out.Bytes().substr(0, 8));
        // The first four bytes, the units, are cut off. ReadSolidDefinition starts at the kind and
        // is handed the units by its caller, while WriteSolidDefinition writes them itself.
        qvtest::MemoryInput in(out.Bytes().substr(4));
        LostDataList notes;
        qvBITools reader(in, 380, false, notes, false, false);
        qvAutoPointer<qvSolidDefinition<double>> read;
        reader.ReadSolidDefinition(read, solids[kind]->GetUnits());
        EXPECT_EQ(0u, in.Left());
        const qvSolidDefinition<double>& writtenSolid = *solids[kind];
        const qvSolidDefinition<double>& readSolid = *read;
        EXPECT_EQ(typeid(writtenSolid), typeid(readSolid));
        EXPECT_DOUBLE_EQ(solids[kind]->GetHeight(), read->GetHeight());
        qvtest::MemoryOutput again;
        qvBOTools(again, false).WriteSolidDefinition(*read);
        // Equal bytes also cover the contours, the extrusion vector and the triangles, which the
        // height alone would not tell apart.
        EXPECT_EQ(out.Bytes(), again.Bytes());
    }
}

TEST(BinaryToolVersions, SlotMillArborRebuiltBefore50WhenItFails)
{
    // Diameter 10, corner radius 1: the arbor of radius 3..4 is refused by
    // the slot mill's arbor rule at 49 and rebuilt (note 3).
    const auto record = [](uint32_t version)
    { return Bytes().U32(13).I32(1).F64(1).I32(0).Add(Block(version)); };
    bool arborRefused = false;
    // Puts the arbor to the slot mill's own rule first and lets the answer decide what is expected
    // at 49: one note with code 3 if it is refused, none if it is accepted. In the first case the
    // rebuilt arbor must keep its old height.
    try
    {
        cadcam::qvSlotMill::ArborSolidValidator validator(10, 1);
        Arbor().GetSolidDefinition()->AcceptVisitor(validator);
    }
    catch (const misc::qvException&)
    {
        arborRefused = true;
    }
    const ReadResult v49 = ReadTool(record(49), 49);
    EXPECT_EQ(0u, v49.left);
    if (arborRefused)
    {
        ASSERT_EQ(1u, v49.notes.size());
        EXPECT_EQ(3, v49.notes[0].m_code);
        EXPECT_DOUBLE_EQ(Arbor().GetHeight(), v49.tool->GetArbor().GetHeight());
    }
    else
        EXPECT_TRUE(v49.notes.empty());
    const ReadResult v50 = ReadTool(record(50), 50);
    EXPECT_TRUE(v50.notes.empty());
}

TEST(BinaryToolVersions, OldShoulderDataComesFromTheToolBefore154)
{
    // A dovetail mill of 153 takes the shoulder its constructor without a
    // shoulder definition makes, whatever the record holds.
    const auto record = [](uint32_t version)
    { return Bytes().U32(6).I32(1).F64(0).F64(45).I32(0).Add(Block(version, 1, 12, 20, 6, 40)); };
    // Has the same numbers as the record: diameter 20, flute 6, shoulder length 40 and own
    // parameters 0, 45 and 0. If one of them is changed, the other must follow, or the two
    // shoulders no longer describe the same tool.
    const cadcam::qvDoveMill reference(20, Holder(), 40, 6, Arbor(), 0, 45, 0, kMetric);
    const ReadResult v153 = ReadTool(record(153), 153);
    EXPECT_EQ(0u, v153.left);
    EXPECT_DOUBLE_EQ(reference.GetShoulderDefinition().GetShoulderDiameter(),
                     Typed(v153).GetShoulderDefinition().GetShoulderDiameter());
    EXPECT_DOUBLE_EQ(reference.GetShoulderDefinition().GetShoulderBaseLength(),
                     Typed(v153).GetShoulderDefinition().GetShoulderBaseLength());
    const ReadResult v154 = ReadTool(record(154), 154);
    // From 154 on the stored shoulder of 12 by 25 counts.
    EXPECT_EQ(12.0, Typed(v154).GetShoulderDefinition().GetShoulderDiameter());
    EXPECT_EQ(25.0, Typed(v154).GetShoulderDefinition().GetShoulderBaseLength());
}

} // namespace

namespace
{

TEST(BinaryToolVersions, NonFiniteLengthsAreRefused)
{
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
    {
        SCOPED_TRACE(bad);
        // The record ends after the three lengths. The bad diameter must be found before the arbor
        // is read, or the error would be that of a stream that ends too early.
        const std::string record = Bytes().U32(8).I32(1).F64(bad).F64(20).F64(40);
        ExpectPlainError([&] { ReadToolOrThrow(record, 380, 1, false); },
                         "Tool record holds a value that is not finite");
    }
}

} // namespace

namespace
{

// A metric tool record: tag, units (from 25 on), own parameters, block.
Bytes TypedRecord(uint32_t tag, uint32_t version, const Bytes& own, const Bytes& block)
{
    // Unlike BullMill, it takes the tool's own parameters ready-made, so it serves any tool that
    // ends in the common block. The units are fixed at 1, metric.
    Bytes b;
    b.U32(tag);
    if (version >= 25)
        b.I32(1);
    return b.Add(own).Add(block);
}

// An arbor of one full arc a million kilometres across: at the profile
// tolerance it would need about 700,000 points, hundreds of megabytes for a
// record of a few hundred bytes. The profile stays within its point budget,
// so the record is refused for what it is with no more memory than a sound
// one takes (under the cap the points would fail as an allocation).
TEST(BinaryToolVersions, AnArborOfAHugeArcIsRefusedWithinTheProfileBudget)
{
    // One version on each side of 365. Below it holders and arbors pass an extra check that may
    // replace them, and the huge arc must stay within the budget on that path as well.
    for (uint32_t version : {380u, 364u})
    {
        SCOPED_TRACE(version);
        // A generic tool with one sound cutting part comes first, so the arbor is the first thing
        // that can fail. The arbor's contour holds a single element of kind 2, an arc about (0, 0)
        // with the size 1e9, from 0 to 360 degrees.
        const std::string record = Bytes()
                                       .U32(22)
                                       .I32(1)
                                       .U32(1)
                                       .I32(0)
                                       .I32(1)
                                       .I32(0)
                                       .Add(ContourOfLines({{0, 0}, {5, 0}, {5, 20}}))
                                       .I32(1)
                                       .I32(0)
                                       .I32(4)
                                       .U32(1)
                                       .I32(2)
                                       .Point2d(0, 0)
                                       .F64(1e9)
                                       .F64(0)
                                       .F64(360)
                                       .Add(PartRecord(version, 1, kHolderPoints));
        // The limit is 128 times 1,048,576, or 134,217,728 bytes. It is set after the record is
        // built and checked before the read, since without it the test would say nothing about the
        // memory used.
        qvtest::AddressSpaceCap cap(128u << 20);
        ASSERT_TRUE(cap.IsSet());
        ExpectError<qvcadcamException>([&] { ReadToolOrThrow(record, version, 1, false); }, 2106,
                                       "Couldn't construct a qvRevolvedTool object");
    }
}

TEST(BinaryToolVersions, SelfCrossingArborIsReplacedBefore365)
{
    // The arbor is replaced by an empty one of its units (note 28); a
    // lathe tool carries no arbor of its own, so a generic tool is used.
    const auto record = [](uint32_t version)
    {
        return Bytes()
            .U32(22)
            .I32(1)
            .U32(1)
            .I32(0)
            .I32(1)
            .I32(0)
            .Add(ContourOfLines({{0, 0}, {5, 0}, {5, 20}}))
            .Add(PartRecord(version, 2, kCrossingHolder))
            .Add(PartRecord(version, 1, kHolderPoints));
    };
    // The arbor is stored with units 2 inside a metric tool. The inch units expected below can
    // therefore come only from the arbor's own record.
    const ReadResult v364 = ReadTool(record(364), 364);
    EXPECT_EQ(0u, v364.left);
    ASSERT_EQ(1u, v364.notes.size());
    EXPECT_EQ(28, v364.notes[0].m_code);
    EXPECT_EQ("BinLostData", v364.notes[0].m_text);
    const auto& arbor = v364.tool->GetArbor();
    EXPECT_EQ(kInch, arbor.GetUnits());
    EXPECT_TRUE(cadcam::CastToRevolvedSolid(*arbor.GetSolidDefinition()).GetContour().IsEmpty());
}

TEST(BinaryToolVersions, OtherHolderFailuresBefore365KeepThePart)
{
    // A holder profile reaching below the axis fails today's rule with
    // another code: the holder stays as read and no note is made. The
    // lathe tool does not check its holder itself.
    const auto record = [](uint32_t version)
    {
        return Bytes()
            .U32(19)
            .I32(1)
            .I32(1)
            .I32(0)
            .Add(ContourOfLines({{0, 0}, {3, 1}, {0, 2}}))
            .Add(PartRecord(version, 1, {{-2, 0}, {23, 0}, {25, 30}}));
    };
    // The first holder point has a radius of -2, on the far side of the axis. The height 30 and
    // the empty notes show that the profile was kept as read: a replaced holder would have an
    // empty contour and a note.
    const ReadResult v364 = ReadTool(record(364), 364);
    EXPECT_EQ(0u, v364.left);
    EXPECT_TRUE(v364.notes.empty());
    EXPECT_DOUBLE_EQ(30.0, v364.tool->GetHolder().GetHeight());
}

TEST(BinaryToolVersions, SlotMillArborRefusedBefore50IsRebuilt)
{
    // Diameter 10, corner radius 3: the arbor starting at radius 3 lies
    // outside 10 / 2 - 3. At 49 it becomes the cylinder of "diameter" 2
    // and the old height 10 (note 3); at 50 the slot mill refuses it.
    const auto record = [](uint32_t version)
    { return TypedRecord(13, version, Bytes().F64(3).I32(1), Block(version)); };
    const ReadResult v49 = ReadTool(record(49), 49);
    EXPECT_EQ(0u, v49.left);
    ASSERT_EQ(1u, v49.notes.size());
    EXPECT_EQ(3, v49.notes[0].m_code);
    EXPECT_EQ("BinLostData", v49.notes[0].m_text);
    const auto& arbor = cadcam::CastToRevolvedSolid(*v49.tool->GetArbor().GetSolidDefinition());
    EXPECT_DOUBLE_EQ(10.0, arbor.GetHeight());
    EXPECT_DOUBLE_EQ(1.0, arbor.GetMaxRadius());
    // The same record one version later goes unchanged to the constructor, which refuses the
    // arbor, so the read fails instead of leaving a note.
    ExpectError<qvcadcamException>([&] { ReadToolOrThrow(record(50), 50, 1, false); }, 2124,
                                   "Couldn't construct a qvSlotMill object.");
}

TEST(BinaryToolVersions, LollipopShoulderAndFluteRaisedBefore302)
{
    // Outside diameter 8 above a shoulder of 6 and a flute of 4 on a
    // diameter of 10: the shoulder becomes 8 (note 19), the flute 5 (20).
    const auto record = [](uint32_t version)
    { return TypedRecord(10, version, Bytes().F64(8), Block(version, 1, 6, 10, 4, 40)); };
    const ReadResult v301 = ReadTool(record(301), 301);
    EXPECT_EQ(0u, v301.left);
    // The notes come in the order of the changes, first the shoulder and then the flute. The new
    // shoulder equals the outside diameter 8, and the new flute length 5 is half the diameter of
    // 10.
    ASSERT_EQ(2u, v301.notes.size());
    EXPECT_EQ(19, v301.notes[0].m_code);
    EXPECT_EQ(20, v301.notes[1].m_code);
    EXPECT_EQ(8.0, Typed(v301).GetShoulderDefinition().GetShoulderDiameter());
    EXPECT_EQ(5.0, v301.tool->GetFluteLength());
    EXPECT_EQ(8.0, dynamic_cast<const cadcam::qvLolMill&>(*v301.tool).GetOutsideDiameter());
}

TEST(BinaryToolVersions, LollipopOutsideDiameterFromTheArborBefore155)
{
    // No outside diameter stored: twice the first arbor radius, 6.
    const auto record = [](uint32_t version)
    { return Bytes().U32(10).I32(1).Add(Block(version, 1, 12)); };
    // 154 is the one version that has no outside diameter yet but already keeps the stored
    // shoulder. The two limits can be told apart here: the outside diameter is 6 from the arbor,
    // while the shoulder is 12 from the record.
    const ReadResult v154 = ReadTool(record(154), 154);
    EXPECT_EQ(0u, v154.left);
    EXPECT_TRUE(v154.notes.empty());
    EXPECT_EQ(6.0, dynamic_cast<const cadcam::qvLolMill&>(*v154.tool).GetOutsideDiameter());
    EXPECT_EQ(12.0, Typed(v154).GetShoulderDefinition().GetShoulderDiameter());
    // Below 154 the shoulder is the one the mill makes from (6, flute).
    const ReadResult v153 = ReadTool(record(153), 153);
    EXPECT_EQ(0u, v153.left);
    EXPECT_EQ(6.0, Typed(v153).GetShoulderDefinition().GetShoulderDiameter());
    EXPECT_EQ(20.0, Typed(v153).GetShoulderDefinition().GetShoulderBaseLength());
}

// Tools whose old records carry shoulder data their class computes.
struct OldShoulderCase
{
    const char* name;
    uint32_t tag;
    // The fields between units and block, in stored order. They and the three lengths must
    // describe the same tool as reference builds.
    Bytes own;
    double diameter, flute, shoulderLength;
    // Builds the tool through the constructor that takes no shoulder. The caller owns the result.
    std::function<cadcam::qvTypedRevolvedTool*()> reference;
};

class BinaryOldShoulder : public ::testing::TestWithParam<OldShoulderCase>
{
};

TEST_P(BinaryOldShoulder, Before154TheClassShoulderReplacesTheStoredOne)
{
    const OldShoulderCase& c = GetParam();
    const auto record = [&](uint32_t version)
    {
        return TypedRecord(c.tag, version, c.own,
                           Block(version, 1, 12, c.diameter, c.flute, c.shoulderLength));
    };
    // Takes over the raw pointer from the case, so the reference tool is freed even when an
    // assertion leaves the test early.
    std::unique_ptr<cadcam::qvTypedRevolvedTool> reference(c.reference());
    const ReadResult v153 = ReadTool(record(153), 153);
    EXPECT_EQ(0u, v153.left);
    EXPECT_DOUBLE_EQ(reference->GetShoulderDefinition().GetShoulderDiameter(),
                     Typed(v153).GetShoulderDefinition().GetShoulderDiameter());
    EXPECT_DOUBLE_EQ(reference->GetShoulderDefinition().GetShoulderBaseLength(),
                     Typed(v153).GetShoulderDefinition().GetShoulderBaseLength());
    // Guards the comparison itself: were the computed shoulder also 12, the checks above would
    // pass even if the stored one had been used.
    EXPECT_NE(12.0, Typed(v153).GetShoulderDefinition().GetShoulderDiameter());
    const ReadResult v154 = ReadTool(record(154), 154);
    EXPECT_EQ(12.0, Typed(v154).GetShoulderDefinition().GetShoulderDiameter());
    EXPECT_EQ(25.0, Typed(v154).GetShoulderDefinition().GetShoulderBaseLength());
}

// The constructors do not take their arguments in stored order. The chamfer record holds 0, 0, 45
// and 20 where the constructor ends in 0, 45, 20 and 0, and the barrel mill's first stored
// parameter, 10, comes before the diameter 20 in its constructor. Compare both sides by meaning
// when a number is changed.
INSTANTIATE_TEST_SUITE_P(
    Tags, BinaryOldShoulder,
    ::testing::Values(OldShoulderCase{"Taper", 16, Bytes().F64(0).F64(8).I32(0), 10, 20, 40,
                                      [] {
                                          return new cadcam::qvTaperMill(10, Holder(), 40, 20,
                                                                         Arbor(), 0, 8, 0, kMetric);
                                      }},
                      OldShoulderCase{"Chamfer", 2, Bytes().F64(0).I32(0).F64(45).F64(20), 2, 20,
                                      25,
                                      [] {
                                          return new cadcam::qvChamferMill(
                                              2, Holder(), 25, 20, Arbor(), 0, 45, 20, 0, kMetric);
                                      }},
                      OldShoulderCase{"Barrel", 20, Bytes().F64(10).F64(0.1).F64(12), 20, 18, 30,
                                      [] {
                                          return new cadcam::qvBarrelMill(
                                              10, 20, Holder(), 30, 18, Arbor(), 0.1, 12, kMetric);
                                      }}),
    [](const ::testing::TestParamInfo<OldShoulderCase>& info) { return info.param.name; });

} // namespace

namespace
{

TEST(BinaryToolVersions, NonFiniteWireValuesAndExtrusionsAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The start of a generic tool with one cutting part whose solid is extruded: no contours and a
    // base level of 0. Each record adds the three numbers of the extrusion vector and stops there,
    // so the bad one must be found before anything after the vector is read.
    const Bytes extrudedHead = Bytes().U32(22).I32(1).U32(1).I32(0).I32(1).I32(1).U32(0).F64(0);
    const std::vector<std::pair<const char*, std::string>> records = {
        {"WireFirstNaN", Bytes().U32(23).I32(1).F32(std::nanf("")).F32(1)},
        {"WireSecondInf", Bytes().U32(23).I32(1).F32(1).F32(-inf)},
        {"ExtrusionNaN", Bytes().Add(extrudedHead).F64(0).F64(std::nan("")).F64(1)},
        {"ExtrusionInf", Bytes().Add(extrudedHead).F64(HUGE_VAL).F64(0).F64(1)},
    };
    for (const auto& record : records)
    {
        SCOPED_TRACE(record.first);
        ExpectPlainError([&] { ReadToolOrThrow(record.second, 380, 1, false); },
                         "Tool record holds a value that is not finite");
    }
}

// A revolved tool of no known class.
class PlainRevolvedTool : public cadcam::qvRevolvedTool
{
public:
    PlainRevolvedTool() : qvRevolvedTool(Holder(), Arbor(), kMetric) {}
    double GetDiameter() const override { return 1.0; }
    double GetShoulderLength() const override { return 1.0; }
    double GetShoulderAndArborHeight() const override { return 2.0; }
    double GetFluteLength() const override { return 1.0; }
};

TEST(BinaryToolWriter, PlainRevolvedToolIsAnUnknownType)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOTools writer(out, false);
    ExpectError<qvcadcamException>([&] { writer.WriteTool(PlainRevolvedTool()); }, 2108,
                                   "Unknown tool type");
    // The class has to be recognised before the tag goes out, so a refused tool leaves no part of
    // a record behind.
    EXPECT_TRUE(out.Bytes().empty());
}

} // namespace

namespace
{

TEST(BinaryToolCompact, EveryTagReadsBackFromACompactStream)
{
    for (const ToolCase& c : ToolCases())
    {
        SCOPED_TRACE(c.name);
        const ToolPtr original = c.make();
        const std::string bytes = WriteTool(*original, true);
        // Tag and units in two bytes each.
        EXPECT_EQ(Bytes().U16(static_cast<uint16_t>(c.tag)).U16(original->GetUnits()).Str(),
                  bytes.substr(0, 4));
        // The reader must be told that the stream is compact; the bytes carry no sign of it.
        const ReadResult read = ReadTool(bytes, 380, 1, true);
        ASSERT_FALSE(read.tool.IsNull());
        EXPECT_EQ(0u, read.left);
        const qvTool& originalTool = *original;
        const qvTool& readTool = *read.tool;
        EXPECT_EQ(typeid(originalTool), typeid(readTool));
        // Lengths may lose digits in a compact stream, hence the tolerance. The bytes written from
        // the tool read back must still be the same, so any loss happens at the first writing and
        // does not grow with further passes.
        EXPECT_NEAR(original->GetFluteLength(), read.tool->GetFluteLength(), 1e-5);
        EXPECT_EQ(bytes, WriteTool(*read.tool, true));
    }
}

} // namespace

namespace
{

TEST(BinaryToolWriter, StreamOperatorWritesTheWholeRecord)
{
    const cadcam::qvWireTool first(0.5f, 2.0f, kMetric);
    const cadcam::qvWireTool second(1.0f, 3.0f, kInch);
    qvtest::MemoryOutput out;
    cadcam::qvBOTools writer(out, false);
    // The operator returns the writer and can be chained. The records stand directly one after the
    // other, with nothing before, between or behind them.
    writer << first << second;
    EXPECT_EQ(WriteTool(first) + WriteTool(second), out.Bytes());
}

} // namespace

namespace
{

// The own parameters of each multi-parameter tag, in stored order, then
// the start of the block.
struct OwnLayoutCase
{
    // Must match a name in the tool table exactly, as the tool is looked up by it.
    const char* name;
    Bytes own;
};

TEST(BinaryToolWriter, OwnParametersPrecedeTheBlockInStoredOrder)
{
    // Where the table builds a tool with its default constructor, the numbers here are the
    // defaults of that class. A changed default has to be entered here too.
    const std::vector<OwnLayoutCase> cases = {
        {"BoreBar", Bytes().F64(0.1).F64(10).U32(1)},
        {"ChamferMill", Bytes().F64(0).U32(0).F64(45).F64(20)},
        {"CSink", Bytes().F64(0).U32(0).F64(90)},
        {"CtrDrill", Bytes().F64(118).F64(60)},
        {"DoveMill", Bytes().F64(0).F64(45).U32(0)},
        {"FaceMill", Bytes().F64(1).F64(12).F64(45).U32(1)},
        {"LolMill", Bytes().F64(6)},
        {"TaperMill", Bytes().F64(0).F64(8).U32(0)},
        {"TapLH", Bytes().F64(0).U32(0).F64(118).U32(7)},
        {"BarrelMill", Bytes().F64(10).F64(0.1).F64(12)},
        {"ConvexTipMill", Bytes().F64(1).F64(10).F64(0)},
    };
    const std::vector<ToolCase> tools = ToolCases();
    for (const OwnLayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The names in both tables are character pointers. Turning one into a std::string makes
        // this a comparison of the text and not of the addresses.
        const auto tool =
            std::find_if(tools.begin(), tools.end(),
                         [&](const ToolCase& t) { return std::string(t.name) == c.name; });
        // Stops the test if no tool has this name, before the end iterator is dereferenced below.
        ASSERT_NE(tools.end(), tool);
        const ToolPtr made = tool->make();
        const auto& typed = dynamic_cast<const cadcam::qvTypedRevolvedTool&>(*made);
        // After the own parameters come diameter, flute length and shoulder length, the first
        // three fields of the block. Only this much is compared; a field out of place before it
        // would shift these values and show up as well.
        const std::string expected = Bytes()
                                         .U32(tool->tag)
                                         .U32(made->GetUnits())
                                         .Add(c.own)
                                         .F64(typed.GetDiameter())
                                         .F64(typed.GetFluteLength())
                                         .F64(typed.GetShoulderLength());
        EXPECT_EQ(expected, WriteTool(*made).substr(0, expected.size()));
    }
}

} // namespace

namespace
{

TEST(BinaryToolWriter, PartDefinitionsCarryTheirKind)
{
    using namespace cadcam;
    // All four parts share this solid, so their records may differ only in the kind number at the
    // front.
    const qvRevolvedSolidDefinition<double> solid(Profile({{0, 0}, {5, 0}, {5, 20}}), kInch);
    const qvCuttingPartDefinition<double> cutting(solid);
    const qvNonCuttingPartDefinition<double> nonCutting(solid);
    const qvArborDefinition<double> arbor(solid);
    const qvHolderDefinition<double> holder(solid);
    // The index in this list is the expected kind: 0 cutting, 1 non-cutting, 2 arbor, 3 holder.
    const std::vector<const qvToolPartDefinition<double>*> parts = {&cutting, &nonCutting, &arbor,
                                                                    &holder};
    for (uint32_t kind = 0; kind < parts.size(); ++kind)
    {
        SCOPED_TRACE(kind);
        qvtest::MemoryOutput out;
        qvBOTools(out, false).WriteToolPartDefinition(*parts[kind]);
        qvtest::MemoryOutput solidOut;
        qvBOTools(solidOut, false).WriteSolidDefinition(solid);
        EXPECT_EQ(Bytes().U32(kind).Str() + solidOut.Bytes(), out.Bytes());
        qvtest::MemoryInput in(out.Bytes());
        LostDataList notes;
        qvBITools reader(in, 380, false, notes, false, false);
        qvAutoPointer<qvToolPartDefinition<double>> read;
        // An arbor or a holder can be written as a single part, but the reader refuses it by its
        // kind number, and there is nothing further to compare for it.
        if (kind >= 2)
        {
            // Only cutting and non-cutting parts are read back.
            ExpectError<qvcadcamException>([&] { reader.ReadToolPartDefinition(read); }, 2184,
                                           "Unknown tool part definition.");
            continue;
        }
        reader.ReadToolPartDefinition(read);
        EXPECT_EQ(0u, in.Left());
        const qvToolPartDefinition<double>& written = *parts[kind];
        const qvToolPartDefinition<double>& back = *read;
        EXPECT_EQ(typeid(written), typeid(back));
        EXPECT_EQ(kInch, read->GetUnits());
        EXPECT_DOUBLE_EQ(20.0, read->GetHeight());
    }
}

} // namespace

namespace
{

// A solid of no known kind.
class OddSolid : public cadcam::qvSolidDefinition<double>
{
public:
    OddSolid() : qvSolidDefinition<double>(kMetric) {}
    double GetHeight() const override { return 1.0; }
    cadcam::qv2dBoundingBox<double> GetBoundingRectangle() const override
    {
        return cadcam::qv2dBoundingBox<double>();
    }
    qvAutoPointer<cadcam::qv2dGeometry<double>> GetProfileGeometry() const override
    {
        return qvAutoPointer<cadcam::qv2dGeometry<double>>();
    }
    // The cast to the base class selects the visitor's overload for a solid in general, as a solid
    // class the visitor has no overload for would. This is the path on which the writer must
    // report the unknown kind.
    void AcceptVisitor(cadcam::qvSolidDefinitionVisitorGetter<double>& visitor) const override
    {
        visitor.Visit(static_cast<const cadcam::qvSolidDefinition<double>&>(*this));
    }
    // The object may be changed here, but it is passed on as const, so both forms end in the same
    // overload.
    void AcceptVisitor(cadcam::qvSolidDefinitionVisitorGetter<double>& visitor) override
    {
        visitor.Visit(static_cast<const cadcam::qvSolidDefinition<double>&>(*this));
    }

protected:
    void Scale(Units, const double&) override {}
};

TEST(BinaryToolWriter, SolidOfNoKnownKindIsRefusedBeforeAnyByte)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOTools writer(out, false);
    ExpectError<qvcadcamException>([&] { writer.WriteSolidDefinition(OddSolid()); }, 2183,
                                   "Unknown solid definition.");
    // The kind must be settled before the units are written, although the units come first in the
    // stream.
    EXPECT_TRUE(out.Bytes().empty());
}

} // namespace

} // namespace test_binary_tools
