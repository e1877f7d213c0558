#include "foundation/tests/test_sectionio_helpers.h"
#include "foundation/tools/qvTPHelixFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

namespace test_sectionio_toolpaths
{

namespace
{

using namespace sectionio_test;
using binary_test::ExpectError;
using binary_test::ExpectPlainError;
using cadcam::qvTPSection;
using cadcam::qvTPSectionFit;
using misc::qvAutoPointer;

const std::string kUnknownSection = "Unknown toolpath section type.";
const std::string kUnknownMove = "Unknown move type.";
const std::string kMarkerNotFound = "Error in markers deserialization: marker not found!";
constexpr double kPi = 3.14159265358979323846;

// Containers per level of a tool path: passes, slices, sections, fits.
struct Shape
{
    size_t passes, slices, sections, fits;
    bool operator==(const Shape& o) const
    {
        return passes == o.passes && slices == o.slices && sections == o.sections && fits == o.fits;
    }
};

std::ostream& operator<<(std::ostream& out, const Shape& s)
{
    return out << "{" << s.passes << ", " << s.slices << ", " << s.sections << ", " << s.fits
               << "}";
}

Shape ShapeOf(const cadcam::qvTPPassCollection& path)
{
    Shape shape{path.GetContainers().size(), 0, 0, 0};
    for (const auto& pass : path.GetContainers())
    {
        shape.slices += pass->GetContainers().size();
        for (const auto& slice : pass->GetContainers())
        {
            shape.sections += slice->GetContainers().size();
            for (const auto& section : slice->GetContainers())
                shape.fits += section->GetContainers().size();
        }
    }
    return shape;
}

// Which kind a section is, and its link type.
class SectionKind : public cadcam::qvTPSVisitor
{
public:
    void Visit(const cadcam::qvTPLink& link) override
    {
        m_link = true;
        m_linkType = link.GetLinkType();
    }
    void Visit(const cadcam::qvTPContour&) override { m_link = false; }
    void Visit(const qvTPSection&) override { ADD_FAILURE() << "abstract section"; }
    bool m_link = false;
    int32_t m_linkType = 0;
};

bool IsPolyLine(const qvAutoPointer<qvTPSectionFit>& fit)
{
    return typeid(*fit) == typeid(cadcam::qvTPPolyLineFit);
}

// ---------------------------------------------------------------------------
// Version gates of the tool-path record.

struct ToolPathCase
{
    const char* name;
    uint32_t version;
    std::string bytes;
    bool sizes64;
    Shape shape;
    std::vector<double> xs;
    measures::qvUnitsFactory::Units units;
    // Bytes the record leaves unread.
    size_t left;
};

class SectionioToolPathGate : public ::testing::TestWithParam<ToolPathCase>
{
};

TEST_P(SectionioToolPathGate, ReadsTheFormOfItsVersion)
{
    const ToolPathCase& c = GetParam();
    Reader r(c.bytes, c.version, false, c.sizes64);
    TestToolPath path;
    r.m_reader.ReadToolPath(path, path, path.m_markers);
    EXPECT_EQ(c.shape, ShapeOf(path));
    EXPECT_EQ(c.xs, WalkX(path));
    EXPECT_EQ(c.units, path.GetUnits());
    EXPECT_EQ(0, path.m_scaled);
    EXPECT_EQ(c.left, r.m_in.Left());
}

const auto kMetric = measures::qvUnitsFactory::METRIC;
const auto kInch = measures::qvUnitsFactory::INCH;

// One pass of one slice of one contour section with the moves at these x in
// the form of versions 32 to 279 (no units field before 117).
std::string OnePassOldSection(uint32_t version, const std::vector<double>& xs)
{
    Record r(version);
    if (version >= 117)
        r.Int(1);
    r.Count(1).Count(1).Count(1).Int(0).Count(static_cast<uint32_t>(xs.size()));
    for (double x : xs)
        r.Move3(x);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SectionioToolPathGate,
    ::testing::Values(
        // A plain move list builds pass, slice, contour and polyline fit.
        ToolPathCase{"MoveList31",
                     31,
                     Record(31).Count(2).Move3(1).Move3(2),
                     false,
                     Shape{1, 1, 1, 1},
                     {1, 2},
                     kMetric,
                     0},
        ToolPathCase{
            "EmptyMoveList31", 31, Record(31).Count(0), false, Shape{0, 0, 0, 0}, {}, kMetric, 0},
        // Its count stays 32 bits with 64-bit sizes.
        ToolPathCase{"MoveList31Sizes64",
                     31,
                     Record(31, false, true).Count(1).Move3(4),
                     true,
                     Shape{1, 1, 1, 1},
                     {4},
                     kMetric,
                     0},
        ToolPathCase{"Passes32",
                     32,
                     OnePassOldSection(32, {1, 2}),
                     false,
                     Shape{1, 1, 1, 1},
                     {1, 2},
                     kMetric,
                     0},
        ToolPathCase{"NoUnits116",
                     116,
                     Record(116).Count(0).Int(2),
                     false,
                     Shape{0, 0, 0, 0},
                     {},
                     kMetric,
                     4},
        // Units are taken as stored, without scaling.
        ToolPathCase{
            "Units117", 117, Record(117).Int(2).Count(0), false, Shape{0, 0, 0, 0}, {}, kInch, 0},
        ToolPathCase{"NoMarkers282",
                     282,
                     Record(282).Int(1).Count(0).Size(0),
                     false,
                     Shape{0, 0, 0, 0},
                     {},
                     kMetric,
                     4},
        ToolPathCase{"Markers283",
                     283,
                     Record(283).Int(2).Count(0).Size(0),
                     false,
                     Shape{0, 0, 0, 0},
                     {},
                     kInch,
                     0},
        // The pass count is a 32-bit count, the marker count a 64-bit size.
        ToolPathCase{"Sizes64At380",
                     380,
                     Record(380, false, true).Int(1).Count(0).Size(0),
                     true,
                     Shape{0, 0, 0, 0},
                     {},
                     kMetric,
                     0}),
    [](const ::testing::TestParamInfo<ToolPathCase>& info) { return info.param.name; });

TEST(SectionioToolPath, UnitsAreRelabelledNotScaledAndUnknownUnitsRefused)
{
    {
        // Moves already in the path keep their coordinates.
        Reader r(Record(380).Int(2).Count(0).Size(0), 380);
        TestToolPath path;
        path.PushBack(MakeMove(7.0));
        r.m_reader.ReadToolPath(path, path, path.m_markers);
        EXPECT_EQ(kInch, path.GetUnits());
        EXPECT_EQ(0, path.m_scaled);
        EXPECT_EQ(std::vector<double>{7.0}, WalkX(path));
    }
    {
        Reader r(Record(380).Int(3).Count(0).Size(0), 380);
        TestToolPath path;
        ExpectError<qvmeasuresException>(
            [&] { r.m_reader.ReadToolPath(path, path, path.m_markers); }, 2141, "Unknown Units");
        EXPECT_EQ(kMetric, path.GetUnits());
    }
}

// ---------------------------------------------------------------------------
// Sections: link types, fits and attributes by version.

struct SectionCase
{
    const char* name;
    uint32_t version;
    std::string bytes;
    bool link;
    int32_t linkType;
    size_t fits;
    std::vector<double> xs;
    size_t left;
};

class SectionioSectionGate : public ::testing::TestWithParam<SectionCase>
{
};

TEST_P(SectionioSectionGate, ReadsTheFormOfItsVersion)
{
    const SectionCase& c = GetParam();
    Reader r(c.bytes, c.version);
    qvAutoPointer<qvTPSection> section;
    r.m_reader.ReadSection(section);
    ASSERT_FALSE(section.IsNull());
    SectionKind kind;
    section->AcceptVisitor(kind);
    EXPECT_EQ(c.link, kind.m_link);
    if (c.link)
    {
        EXPECT_EQ(c.linkType, kind.m_linkType);
    }
    EXPECT_EQ(c.fits, section->GetContainers().size());
    for (const auto& fit : section->GetContainers())
        EXPECT_TRUE(IsPolyLine(fit));
    EXPECT_EQ(c.xs, WalkX(*section));
    EXPECT_EQ(c.left, r.m_in.Left());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SectionioSectionGate,
    ::testing::Values(
        // Before 72 a link has type 2 and no type field.
        SectionCase{"Link71", 71, Record(71).Int(1).Count(1).Move3(1), true, 2, 1, {1}, 0},
        SectionCase{"Link72", 72, Record(72).Int(1).Count(1).Move3(1).Int(7), true, 7, 1, {1}, 0},
        // Before 280 there is no attribute block.
        SectionCase{
            "NoAttributes279", 279, Record(279).Int(0).Count(0).Size(0), false, 0, 1, {}, 4},
        // Before 359 all moves go to one polyline fit.
        SectionCase{"Contour358",
                    358,
                    Record(358).Int(0).Count(2).Move3(1).Move3(2).Size(0),
                    false,
                    0,
                    1,
                    {1, 2},
                    0},
        SectionCase{"Link358",
                    358,
                    Record(358).Int(1).Count(1).Move3(3).Int(4).Size(0),
                    true,
                    4,
                    1,
                    {3},
                    0},
        // From 359 the fits are written, possibly none.
        SectionCase{
            "ContourNoFits359", 359, Record(359).Int(0).Count(0).Size(0), false, 0, 0, {}, 0},
        SectionCase{"ContourTwoFits359",
                    359,
                    Record(359).Int(0).Count(2).Int(0).Count(1).Move3(1).Int(0).Count(0).Size(0),
                    false,
                    0,
                    2,
                    {1},
                    0},
        SectionCase{"Link359",
                    359,
                    Record(359).Int(1).Count(1).Int(0).Count(1).Move3(3).Int(5).Size(0),
                    true,
                    5,
                    1,
                    {3},
                    0}),
    [](const ::testing::TestParamInfo<SectionCase>& info) { return info.param.name; });

TEST(SectionioSection, AttributeBlockSetsKnownRecordsAndSkipsTheRestBySize)
{
    // Two sections one after the other: the second is read in step only if
    // every record of the first block was consumed exactly.
    Record bytes(380);
    bytes.Int(0).Count(0);
    bytes.Size(5);
    bytes.Int(3).Size(1).Byte(1);                  // bool 3 = true
    bytes.Int(5).Size(0);                          // known, too short: sets nothing
    bytes.Int(9).Size(4).Int(-7);                  // int 9 = -7
    bytes.Int(20).Size(3).Byte(9).Byte(9).Byte(9); // unknown above 17
    bytes.Int(25).Size(5).Int(99).Byte(1);         // unknown, 5 bytes
    bytes.Int(1).Count(0).Int(6).Size(0);          // the next section: a link of type 6
    Reader r(bytes, 380);
    qvAutoPointer<qvTPSection> first, second;
    r.m_reader.ReadSection(first);
    r.m_reader.ReadSection(second);
    EXPECT_EQ(0u, r.m_in.Left());

    EXPECT_EQ(2u, first->GetAttributes().size());
    bool flag = false;
    int value = 0;
    EXPECT_TRUE(first->GetBoolAttribute(3, flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(first->GetIntAttribute(9, value));
    EXPECT_EQ(-7, value);
    for (int32_t absent : {1, 2, 4, 5, 6, 7, 8})
        EXPECT_FALSE(first->HasAttribute(absent)) << absent;
    SectionKind kind;
    second->AcceptVisitor(kind);
    EXPECT_TRUE(kind.m_link);
    EXPECT_EQ(6, kind.m_linkType);
}

// ---------------------------------------------------------------------------
// Unknown tags.

struct TagCase
{
    const char* name;
    uint32_t version;
    std::string bytes;
    std::function<void(cadcam::qvBICadcamTypes2&)> read;
    uint32_t code;
    std::string text;
};

class SectionioBadTag : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(SectionioBadTag, IsRefusedWithItsError)
{
    const TagCase& c = GetParam();
    Reader r(c.bytes, c.version);
    ExpectError<qvcadcamException>([&] { c.read(r.m_reader); }, c.code, c.text);
}

void ReadOneSection(cadcam::qvBICadcamTypes2& reader)
{
    qvAutoPointer<qvTPSection> section;
    reader.ReadSection(section);
    EXPECT_TRUE(section.IsNull());
}

void ReadOneFit(cadcam::qvBICadcamTypes2& reader)
{
    qvAutoPointer<qvTPSectionFit> fit;
    reader.ReadFit(fit);
    EXPECT_TRUE(fit.IsNull());
}

INSTANTIATE_TEST_SUITE_P(
    Tags, SectionioBadTag,
    ::testing::Values(TagCase{"SectionTag2", 380, Record(380).Int(2).Count(0).Size(0),
                              ReadOneSection, 2639, kUnknownSection},
                      TagCase{"SectionTagMinus1", 380, Record(380).Int(-1), ReadOneSection, 2639,
                              kUnknownSection},
                      TagCase{"FitTag2", 380, Record(380).Int(2).Count(0), ReadOneFit, 2639,
                              kUnknownSection},
                      // Move tag 0 was a three-axis move before version 7.
                      TagCase{"MoveTag0At7", 7, Record(7).Int(0).Count(1).Int(0).P3(1, 2, 3),
                              ReadOneSection, 2637, kUnknownMove},
                      TagCase{"MoveTag0InFit", 380, Record(380).Int(0).Count(1).Int(0), ReadOneFit,
                              2637, kUnknownMove}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return info.param.name; });

TEST(SectionioFit, MovesBeforeABadMoveStayInTheFit)
{
    // Tags 2, 1, then 3: the first two moves are appended, the third refused.
    Reader r(Record(380).Count(3).Move3(1).Move5(2, 0, 9).Int(3), 380);
    cadcam::qvTPPolyLineFit fit;
    ExpectError<qvcadcamException>([&] { r.m_reader.ReadPolyLineFit(fit); }, 2637, kUnknownMove);
    ASSERT_EQ(2u, fit.size());
    EXPECT_NE(nullptr, dynamic_cast<const cadcam::qv3axMove*>(fit.front().GetPointer()));
    EXPECT_NE(nullptr, dynamic_cast<const cadcam::qv5axMove*>(fit.back().GetPointer()));
}

// ---------------------------------------------------------------------------
// Helix fits: the stored angle tolerance by version.

// A half turn about z from (1, 0, 0), rising 0.5 per radian.
std::string HalfTurn(Record r, double angle)
{
    r.Int(1).Count(1).Move3(-1, 0, 0.5 * kPi);
    r.Move3(1, 0, 0);
    r.P3(0, 0, 1).Dbl(1.0).Dbl(0.1).Dbl(angle);
    return r;
}

struct HelixCase
{
    const char* name;
    uint32_t version;
    double stored;
    double degrees;
};

class SectionioHelixAngle : public ::testing::TestWithParam<HelixCase>
{
};

TEST_P(SectionioHelixAngle, BecomesDegrees)
{
    const HelixCase& c = GetParam();
    Reader r(HalfTurn(Record(c.version), c.stored), c.version);
    qvAutoPointer<qvTPSectionFit> fit;
    r.m_reader.ReadFit(fit);
    const cadcam::qvTPHelixFit* helix = dynamic_cast<const cadcam::qvTPHelixFit*>(fit.GetPointer());
    ASSERT_NE(nullptr, helix);
    EXPECT_NEAR(c.degrees, helix->GetAngleTolerance(), 1e-9);
    EXPECT_EQ(0.1, helix->GetDistanceTolerance());
    EXPECT_EQ(1.0, helix->GetBulge());
    EXPECT_EQ(1.0, helix->GetStartMove()->GetPosition().x);
    EXPECT_EQ(1u, helix->size());
    EXPECT_EQ(0u, r.m_in.Left());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SectionioHelixAngle,
    ::testing::Values(HelixCase{"Cosine376", 376, 0.5, 60.0},
                      HelixCase{"Radians377", 377, 0.5, 28.64788975654116},
                      HelixCase{"Degrees378", 378, 0.5, 0.5},
                      // A cosine beyond +-1 is clamped rather than turned into NaN.
                      HelixCase{"CosineAboveOne376", 376, 1.5, 0.0},
                      HelixCase{"CosineBelowMinusOne376", 376, -1.5, 180.0}),
    [](const ::testing::TestParamInfo<HelixCase>& info) { return info.param.name; });

TEST(SectionioHelix, EmptyMoveListIsRefusedByTheFit)
{
    Record r(380);
    r.Int(1).Count(0).Move3(1, 0, 0).P3(0, 0, 1).Dbl(1.0).Dbl(0.1).Dbl(1.0);
    Reader reader(r, 380);
    qvAutoPointer<qvTPSectionFit> fit;
    ExpectPlainError([&] { reader.m_reader.ReadFit(fit); },
                     "Invalid helix fit parameters, empty list of points is not allowed");
    EXPECT_TRUE(fit.IsNull());
}

// ---------------------------------------------------------------------------
// Compact streams.

TEST(SectionioCompact, TwoBytesOfOnesAreACountOf65535AndAnIntegerOfMinusOne)
{
    {
        // A slice count FF FF: 65535 empty contours follow.
        Record r(279, true);
        r.Count(0xFFFF);
        for (int i = 0; i < 0xFFFF; ++i)
            r.Int(0).Count(0);
        Reader reader(r, 279, true);
        cadcam::qvTPSlice slice;
        reader.m_reader.ReadSlice(slice);
        EXPECT_EQ(65535u, slice.GetContainers().size());
        EXPECT_EQ(0u, reader.m_in.Left());
    }
    {
        // FF FF as a link type, and in a section tag.
        Reader reader(Record(380, true).Int(1).Count(0).Raw("\xFF\xFF").Size(0).Raw("\xFF\xFF"),
                      380, true);
        qvAutoPointer<qvTPSection> section;
        reader.m_reader.ReadSection(section);
        SectionKind kind;
        section->AcceptVisitor(kind);
        EXPECT_EQ(-1, kind.m_linkType);
        ExpectError<qvcadcamException>([&] { ReadOneSection(reader.m_reader); }, 2639,
                                       kUnknownSection);
    }
}

TEST(SectionioCompact, HelixTolerancesComeBackRoundedToSixDecimals)
{
    Reader r(HalfTurn(Record(380, true), 0.3), 380, true);
    qvAutoPointer<qvTPSectionFit> fit;
    r.m_reader.ReadFit(fit);
    const cadcam::qvTPHelixFit& helix = dynamic_cast<const cadcam::qvTPHelixFit&>(*fit);
    // The floats nearest to 0.1 and 0.3 are not 0.1 and 0.3.
    EXPECT_EQ(0.1, helix.GetDistanceTolerance());
    EXPECT_EQ(0.3, helix.GetAngleTolerance());
    EXPECT_EQ(0u, r.m_in.Left());
}

// ---------------------------------------------------------------------------
// Markers.

// A tool path of one contour whose moves have these keys (1, 2, 3 unless
// told) at x 10, 20, 30 ..., followed by the marker block.
std::string KeyedPath(const std::string& markers, bool sizes64 = false,
                      const std::vector<double>& keys = {1.0, 2.0, 3.0})
{
    Record r(380, false, sizes64);
    r.Int(1).Count(1).Count(1).Count(1);
    r.Int(0).Count(1).Int(0).Count(static_cast<uint32_t>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        r.Move3(10.0 * static_cast<double>(i + 1), 0, 0, keys[i]);
    r.Size(0);
    return r.Str() + markers;
}

// (identifier, kind) of the markers of the move at x.
std::vector<std::pair<int32_t, int32_t>> MarkersAt(const TestToolPath& path, double x)
{
    std::vector<std::pair<int32_t, int32_t>> found;
    for (const auto& entry : path.m_markers)
        if (entry.first->GetPosition().x == x)
            for (const auto& marker : entry.second)
                found.emplace_back(marker->GetNumber(), marker->GetKind());
    return found;
}

TEST(SectionioMarkers, GroupsAttachToTheMoveWithTheirKeyInWalkOrder)
{
    Record markers(380);
    markers.Size(3);
    markers.Size(1).Dbl(2.0).Size(5).Int(1);
    // The same key again: the search goes on after the previous group's
    // move, so the second move with key 2 gets this group.
    markers.Size(2).Dbl(2.0).Size(6).Int(3).Size(7).Int(4);
    markers.Size(1).Dbl(3.0).Size(8).Int(1);
    Reader r(KeyedPath(markers, false, {1.0, 2.0, 2.0, 3.0}), 380);
    TestToolPath path;
    r.m_reader.ReadToolPath(path, path, path.m_markers);
    EXPECT_EQ(0u, r.m_in.Left());
    typedef std::vector<std::pair<int32_t, int32_t>> Entries;
    EXPECT_EQ(Entries(), MarkersAt(path, 10));
    EXPECT_EQ((Entries{{5, 1}}), MarkersAt(path, 20));
    EXPECT_EQ((Entries{{6, 3}, {7, 4}}), MarkersAt(path, 30));
    EXPECT_EQ((Entries{{8, 1}}), MarkersAt(path, 40));
}

TEST(SectionioMarkers, KeysBehindTheWalkOrMissingFail)
{
    struct Case
    {
        const char* name;
        std::vector<double> keys;
    };
    for (const Case& c : {Case{"Missing", {9.0}}, Case{"BehindTheWalk", {2.0, 1.0}},
                          Case{"AfterTheLast", {3.0, 3.5}}, Case{"SameMoveTwice", {2.0, 2.0}}})
    {
        SCOPED_TRACE(c.name);
        Record markers(380);
        markers.Size(c.keys.size());
        for (double key : c.keys)
            markers.Size(1).Dbl(key).Size(1).Int(1);
        Reader r(KeyedPath(markers), 380);
        TestToolPath path;
        ExpectPlainError([&] { r.m_reader.ReadToolPath(path, path, path.m_markers); },
                         kMarkerNotFound);
        // The passes were read before the markers.
        EXPECT_EQ(3u, WalkX(path).size());
    }
}

// The walk goes on across fits, contours and passes and never turns back: a
// group whose key lies on a move before the previous group's move is
// refused, however the moves are held; the group before it keeps its marker.
TEST(SectionioMarkers, KeysBehindTheWalkFailAcrossFitsContoursAndPasses)
{
    // Each pass a list of contours, each contour the keys of its one fit;
    // a move's x is ten times its key.
    typedef std::vector<std::vector<std::vector<double>>> Layout;
    const struct
    {
        const char* name;
        Layout layout;
    } layouts[] = {
        {"two passes", {{{1, 2}}, {{3}}}},
        {"two contours", {{{1, 2}, {3}}}},
        {"three contours", {{{1}, {2}, {3}}}},
    };
    const std::vector<double> groups[] = {{3, 1}, {3, 2}, {2, 1}};
    for (const auto& l : layouts)
        for (const std::vector<double>& keys : groups)
        {
            SCOPED_TRACE(std::string(l.name) + ", keys " + std::to_string(keys[0]) + " then " +
                         std::to_string(keys[1]));
            Record r(380);
            r.Int(1).Count(static_cast<uint32_t>(l.layout.size()));
            for (const auto& pass : l.layout)
            {
                r.Count(1).Count(static_cast<uint32_t>(pass.size()));
                for (const auto& fit : pass)
                {
                    r.Int(0).Count(1).Int(0).Count(static_cast<uint32_t>(fit.size()));
                    for (double key : fit)
                        r.Move3(10 * key, 0, 0, key);
                    r.Size(0);
                }
            }
            Record markers(380);
            markers.Size(keys.size());
            for (size_t i = 0; i < keys.size(); ++i)
                markers.Size(1).Dbl(keys[i]).Size(static_cast<uint32_t>(i + 1)).Int(1);
            Reader reader(r.Str() + markers.Str(), 380);
            TestToolPath path;
            ExpectPlainError([&] { reader.m_reader.ReadToolPath(path, path, path.m_markers); },
                             kMarkerNotFound);
            typedef std::vector<std::pair<int32_t, int32_t>> Entries;
            EXPECT_EQ((Entries{{1, 1}}), MarkersAt(path, 10 * keys[0]));
            EXPECT_EQ(1u, path.m_markers.size());
        }
}

TEST(SectionioMarkers, SixtyFourBitSizesWidenIdentifiersButNotKinds)
{
    Record markers(380, false, true);
    markers.Size(1).Size(1).Dbl(1.0).Size(0x7FFFFFFF).Int(-2);
    Reader r(KeyedPath(markers, true), 380, false, true);
    TestToolPath path;
    r.m_reader.ReadToolPath(path, path, path.m_markers);
    EXPECT_EQ(0u, r.m_in.Left());
    typedef std::vector<std::pair<int32_t, int32_t>> Entries;
    EXPECT_EQ((Entries{{0x7FFFFFFF, -2}}), MarkersAt(path, 10));
}

// ---------------------------------------------------------------------------
// A whole pass of the current version.

TEST(SectionioPass, EveryLevelOfAPassIsRead)
{
    Record r(380);
    r.Count(2);
    // Slice 1: a contour of a polyline fit (a 3-axis and a 5-axis move) and a
    // helix fit, with attribute 1; then a link of type 4.
    r.Count(2);
    r.Int(0).Count(2);
    r.Int(0).Count(2).Move3(1, 0, 0, 11.0).Move5(2, 12.0, 77);
    r.Raw(HalfTurn(Record(380), 1.0));
    r.Size(1).Int(1).Size(1).Byte(1);
    r.Int(1).Count(1).Int(0).Count(1).Move3(3, 0, 0, 13.0).Int(4).Size(0);
    // Slice 2: empty.
    r.Count(0);
    Reader reader(r, 380);
    cadcam::qvTPPass pass;
    reader.m_reader.ReadPass(pass);
    EXPECT_EQ(0u, reader.m_in.Left());

    ASSERT_EQ(2u, pass.GetContainers().size());
    EXPECT_TRUE(pass.GetContainers().back()->GetContainers().empty());
    const cadcam::qvTPSlice& slice = *pass.GetContainers().front();
    ASSERT_EQ(2u, slice.GetContainers().size());
    const qvTPSection& contour = *slice.GetContainers().front();
    const qvTPSection& link = *slice.GetContainers().back();

    SectionKind kind;
    contour.AcceptVisitor(kind);
    EXPECT_FALSE(kind.m_link);
    bool flag = false;
    EXPECT_TRUE(contour.GetBoolAttribute(1, flag));
    EXPECT_TRUE(flag);
    ASSERT_EQ(2u, contour.GetContainers().size());
    EXPECT_TRUE(IsPolyLine(contour.GetContainers().front()));
    const cadcam::qvTPHelixFit* helix =
        dynamic_cast<const cadcam::qvTPHelixFit*>(contour.GetContainers().back().GetPointer());
    ASSERT_NE(nullptr, helix);
    EXPECT_NEAR(-1.0, helix->front()->GetPosition().x, 1e-12);

    link.AcceptVisitor(kind);
    EXPECT_TRUE(kind.m_link);
    EXPECT_EQ(4, kind.m_linkType);
    EXPECT_TRUE(link.GetAttributes().empty());

    // The walk meets the moves in stream order, the helix's start move not.
    const std::vector<double> xs = WalkX(pass);
    ASSERT_EQ(4u, xs.size());
    EXPECT_EQ(1.0, xs[0]);
    EXPECT_EQ(2.0, xs[1]);
    EXPECT_NEAR(-1.0, xs[2], 1e-12);
    EXPECT_EQ(3.0, xs[3]);

    const cadcam::qv5axMove& five =
        dynamic_cast<const cadcam::qv5axMove&>(*contour.GetContainers().front()->back());
    EXPECT_TRUE(five.GetAuxVectorsPresent());
    EXPECT_EQ(77, five.GetAuxInteger());
    EXPECT_EQ(1.0, five.GetAuxVector1().x);
    EXPECT_EQ(1.0, five.GetAuxVector2().y);
    EXPECT_EQ(12.0, five.GetValue1());
    EXPECT_EQ(100.0, five.GetValue2());
}

TEST(SectionioPass, ShortStreamsEndWithTheEndOfStreamErrorAtEveryCut)
{
    Record r(380);
    r.Count(1).Count(2).Int(0).Count(1).Int(0).Count(1).Move3(1, 0, 0, 1.0).Size(0);
    r.Int(1).Count(0).Int(3).Size(1).Int(9).Size(4).Int(5);
    const std::string whole = r;
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        Reader reader(whole.substr(0, cut), 380);
        cadcam::qvTPPass pass;
        ExpectError<qvmiscException>([&] { reader.m_reader.ReadPass(pass); }, 2018,
                                     binary_test::kEndOfStream);
    }
    Reader reader(whole, 380);
    cadcam::qvTPPass pass;
    reader.m_reader.ReadPass(pass);
    EXPECT_EQ(0u, reader.m_in.Left());
}

} // namespace

namespace
{

TEST(SectionioPass, DamagedBytesAreReadOrRefusedWithAnErrorOfTheSystem)
{
    // Every byte of a pass with a helix fit, a five-axis move, markers and
    // attributes, replaced in turn by values that make counts huge, tags
    // unknown and doubles odd.
    Record r(380);
    r.Int(1).Count(1).Count(1).Count(2);
    r.Int(0).Count(2).Int(0).Count(2).Move3(1, 0, 0, 1.0).Move5(2, 2.0, 5);
    r.Raw(HalfTurn(Record(380), 1.0));
    r.Size(2).Int(3).Size(1).Byte(1).Int(30).Size(2).Byte(0).Byte(0);
    r.Int(1).Count(1).Int(0).Count(1).Move3(3, 0, 0, 3.0).Int(4).Size(0);
    r.Size(1).Size(1).Dbl(2.0).Size(9).Int(1);
    const std::string whole = r;
    size_t refused = 0;
    for (size_t at = 0; at < whole.size(); ++at)
        for (unsigned char value : {0x00, 0x7F, 0x80, 0xFF})
        {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(value);
            Reader reader(damaged, 380);
            TestToolPath path;
            try
            {
                reader.m_reader.ReadToolPath(path, path, path.m_markers);
            }
            catch (const misc::qvException&)
            {
                ++refused;
            }
        }
    EXPECT_GT(refused, 0u);
}

} // namespace

} // namespace test_sectionio_toolpaths
