/*
 * Tests the binary tool path writer byte by byte and by reading its output back. Small builders
 * assemble a path from moves, fits, sections, slices and passes; Written and WrittenPath capture
 * the bytes, and ReadBack feeds them to the reader at version 380. Expected streams are written
 * out field by field with Bytes, in a normal form with 32-bit integers and a compact form with
 * 16-bit ones. Moves are identified by their x coordinate, so moves that a test marks or looks up
 * need distinct x values. The later tests cover truncated streams, huge counts and paths the
 * writer must refuse.
 */
#include "foundation/misc/qvcadcamException.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tests/test_binary_helpers.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvTPHelixFit.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test_post_toolpath_writer
{
namespace
{

using binary_test::Bytes;
using binary_test::ExpectError;
using binary_test::ExpectPlainError;
using cadcam::qvCNCMove;
using cadcam::qvToolPath;
using cadcam::qvTPoint3d;

typedef misc::qvAutoPointer<qvCNCMove> Move;
typedef misc::qvAutoPointer<qvToolPath> Path;
typedef misc::qvAutoPointer<cadcam::qvMoveMarker> Marker;

const auto kMetric = measures::qvUnitsFactory::METRIC;
const auto kInch = measures::qvUnitsFactory::INCH;
const std::string kUnknownMove = "Unknown move type.";
const std::string kUnknownSection = "Unknown toolpath section type.";
const std::string kDoesNotFit = "Value does not fit its binary field";

qvTPoint3d<double> P3(double x, double y, double z)
{
    return qvTPoint3d<double>(x, y, z);
}

// Feed 250, kind 3, pointing up z.
Move Three(double x, double key, bool rapid = false)
{
    // The key is written as the last field of the move and again in front of the markers of that
    // move. Several moves may share a key.
    return Move(new cadcam::qv3axMove(P3(x, 0, 0), P3(0, 0, 1), 250.0, rapid, 3, key));
}

// Feed 125, kind 4, contact point (x, 1, 0), direction (0, 1, 0), integer 7.
Move Five(double x, double key, bool contact)
{
    // The contact point, direction and integer are set whatever the flag says, so the tests can
    // show that the flag alone decides whether they are written.
    return Move(new cadcam::qv5axMove(P3(x, 0, 0), P3(0, 0, 1), P3(x, 1, 0), P3(0, 1, 0), 7,
                                      contact, 125.0, false, 4, key));
}

// An empty list is allowed and gives a fit with no moves, which the writer stores as a type and a
// count of zero.
cadcam::qvTPSectionFitPointer PolyLine(const std::vector<Move>& moves)
{
    cadcam::qvTPSectionFitPointer fit(new cadcam::qvTPPolyLineFit());
    for (const Move& move : moves)
        fit->push_back(move);
    return fit;
}

// A half turn about z from (1, 0, 0) through (0, 1, 0) to (-1, 0, 0).
cadcam::qvTPSectionFitPointer HalfTurn()
{
    cadcam::qvMoveList moves = {Three(0, 0), Three(-1, 0)};
    // Three places its moves on the x axis, so the middle point of the arc has to be moved to (0,
    // 1, 0) afterwards.
    moves.front()->SetPosition(P3(0, 1, 0));
    // The start move is passed separately and is not part of the list, so the fit counts two
    // moves, not three. After it come the axis, the bulge, the distance tolerance and the angle
    // tolerance in degrees.
    return cadcam::qvTPSectionFitPointer(new cadcam::qvTPHelixFit(
        Three(1, 0), P3(0, 0, 1), 1.0, 0.0625, 1.5, moves.begin(), moves.end()));
}

template <class S>
cadcam::qvTPSectionPointer Section(S* section,
                                   const std::vector<cadcam::qvTPSectionFitPointer>& fits)
{
    // The raw section goes into its pointer first, so it already has an owner when the fits are
    // added.
    cadcam::qvTPSectionPointer pointer(section);
    for (const cadcam::qvTPSectionFitPointer& fit : fits)
        pointer->GetContainers().push_back(fit);
    return pointer;
}

cadcam::qvTPSectionPointer Contour(const std::vector<cadcam::qvTPSectionFitPointer>& fits)
{
    return Section(new cadcam::qvTPContour(cadcam::qvTPAttributes()), fits);
}

// The type is an arbitrary 32-bit number here. It is stored after the fits, and in a compact
// stream it must fit 16 bits.
cadcam::qvTPSectionPointer Link(int32_t type,
                                const std::vector<cadcam::qvTPSectionFitPointer>& fits)
{
    return Section(new cadcam::qvTPLink(type), fits);
}

// Nested lists mirror the tree: a pass is a list of slices and a slice a list of sections. In
// {{{a, b}, {c}}, {}} the first pass has two slices, with two sections and one, and the second
// pass has none.
typedef std::vector<cadcam::qvTPSectionPointer> Slice;
typedef std::vector<Slice> Pass;

Path PathOf(measures::qvUnitsFactory::Units units, const std::vector<Pass>& passes)
{
    Path path(new qvToolPath(units));
    for (const Pass& slices : passes)
    {
        cadcam::qvTPPassPointer pass(new cadcam::qvTPPass());
        for (const Slice& sections : slices)
        {
            cadcam::qvTPSlicePointer slice(new cadcam::qvTPSlice());
            for (const cadcam::qvTPSectionPointer& section : sections)
                slice->GetContainers().push_back(section);
            pass->GetContainers().push_back(slice);
        }
        path->GetContainers().push_back(pass);
    }
    return path;
}

// Adds the marker (number, kind) to the path's move at x.
void Mark(qvToolPath& path, double x, int32_t number, int32_t kind)
{
    // Comparing doubles with == works because the tests pass the same whole numbers that they
    // built the moves with. Only the first move at x gets the marker.
    for (qvToolPath::const_iterator it = path.Begin(); it != path.End(); ++it)
        if ((*it)->GetPosition().x == x)
        {
            Marker marker(new cadcam::qvMoveMarker(number));
            marker->SetKind(kind);
            path.AddGenericMarker(it, marker);
            return;
        }
    // A mistyped x fails the test here, where otherwise the marker would just be absent and a
    // later comparison would fail for no clear reason.
    ADD_FAILURE() << "no move at " << x;
}

// (number, kind) of the markers of the path's moves at x.
std::vector<std::pair<int32_t, int32_t>> MarkersAt(const qvToolPath& path, double x)
{
    // Markers are stored per move, so this collects all markers of a move in their stored order. A
    // move without markers gives an empty list.
    std::vector<std::pair<int32_t, int32_t>> found;
    for (const auto& entry : path.GetMarkers())
        if (entry.first->GetPosition().x == x)
            for (const Marker& marker : entry.second)
                found.emplace_back(marker->GetNumber(), marker->GetKind());
    return found;
}

// The bytes are taken while the writer still exists, so it must have passed everything on by the
// time the write call returns, not in its destructor.
std::string Written(const std::function<void(cadcam::qvBOCadcamTypes&)>& write,
                    bool compact = false)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOCadcamTypes writer(out, compact);
    write(writer);
    return out.Bytes();
}

std::string WrittenPath(const qvToolPath& path, bool compact = false)
{
    return Written([&](cadcam::qvBOCadcamTypes& w) { w.WriteToolPath(path); }, compact);
}

// The tool path read back at the version the writer writes.
Path ReadBack(const std::string& bytes, bool compact)
{
    binary_test::Reader r(bytes, 380, compact);
    // The path starts as metric, so reading an inch stream also shows that the units are taken
    // from the stream.
    Path path(new qvToolPath(kMetric));
    r.m_reader.ReadToolPath(*path, *path, path->GetMarkers());
    // Unread bytes would mean that writer and reader disagree about the length of some record,
    // even if the path looks right.
    EXPECT_EQ(0u, r.m_in.Left());
    return path;
}

// The move base of Three at (x, y, 0) in a normal stream, after its tag.
Bytes& ThreeBase(Bytes& b, double x, double y, double key, bool rapid = false)
{
    // The fields add up to 24 + 8 + 1 + 4 + 24 + 8 = 69 bytes. Returning b lets callers write the
    // move tag first and pass the result straight in, as in ThreeBase(expected.U32(2), ...).
    return b
        .P3(x, y, 0)       // position
        .F64(250.0)        // feed rate
        .U8(rapid ? 1 : 0) // rapid flag
        .U32(3)            // kind
        .P3(0, 0, 1)       // orientation
        .F64(key);         // leading value
}

TEST(ToolPathWriter, EmptyPathIsUnitsAndTwoZeroCounts)
{
    struct Case
    {
        const char* name;
        measures::qvUnitsFactory::Units units;
        bool compact;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // units, pass count, marker count
        {"normal", kMetric, false, Bytes().U32(1).U32(0).U32(0)},
        {"inch", kInch, false, Bytes().U32(2).U32(0).U32(0)},
        {"compact", kInch, true, Bytes().U16(2).U16(0).U16(0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes = WrittenPath(*PathOf(c.units, {}), c.compact);
        EXPECT_EQ(c.expected, bytes);
        EXPECT_EQ(c.units, ReadBack(bytes, c.compact)->GetUnits());
    }
    // Units, pass count and marker count take 4 bytes each.
    EXPECT_EQ(12u, WrittenPath(*PathOf(kMetric, {})).size());
}

TEST(ToolPathWriter, OneMoveContourIs113Bytes)
{
    const Path path = PathOf(kMetric, {{{Contour({PolyLine({Three(1.5, 0.25, true)})})}}});
    // The size adds up as 4 for the units, 12 for three counts, 8 for the section, 8 for the fit,
    // 4 for the move tag, 69 for the move, and 4 each for the attribute and marker counts: 113.
    Bytes expected;
    expected.U32(1);               // metric
    expected.U32(1).U32(1).U32(1); // one pass, one slice, one section
    expected.U32(0).U32(1);        // a contour of one fit
    expected.U32(0).U32(1);        // a polyline fit of one move
    expected.U32(2);               // a three-axis move
    ThreeBase(expected, 1.5, 0, 0.25, true);
    expected.U32(0); // no attributes
    expected.U32(0); // no markers
    // Checks the hand-written stream itself first, so that a slip in the expectation is not taken
    // for a writer error.
    ASSERT_EQ(113u, expected.Str().size());
    const std::string bytes = WrittenPath(*path);
    EXPECT_EQ(expected.Str(), bytes);

    const Path back = ReadBack(bytes, false);
    ASSERT_EQ(1u, back->GetMoveCount());
    const qvCNCMove& move = **back->Begin();
    EXPECT_NE(nullptr, dynamic_cast<const cadcam::qv3axMove*>(&move));
    EXPECT_TRUE(move.GetFlag());
    EXPECT_EQ(0.25, move.GetValue1());
}

TEST(ToolPathWriter, LinkTypeFollowsTheFitsAndPrecedesTheAttributes)
{
    // Two empty fits keep the stream short and still show on which side of the fits the type 7 is
    // written.
    const cadcam::qvTPSectionPointer link = Link(7, {PolyLine({}), PolyLine({})});
    const std::string bytes =
        Written([&](cadcam::qvBOCadcamTypes& w)
                { w.WriteLinkSection(dynamic_cast<const cadcam::qvTPLink&>(*link)); });
    Bytes expected;
    expected.U32(1);        // a link
    expected.U32(2);        // two fits
    expected.U32(0).U32(0); // an empty polyline fit
    expected.U32(0).U32(0); // another
    expected.U32(7);        // the link type
    expected.U32(0);        // no attributes
    EXPECT_EQ(expected.Str(), bytes);
}

TEST(ToolPathWriter, FiveAxisExtrasFollowOnlyWithContact)
{
    struct Case
    {
        const char* name;
        bool contact;
        std::string extras;
    };
    const std::vector<Case> cases = {
        {"no contact: one zero byte", false, Bytes().U8(0)},
        {"contact: flag, point, direction, integer", true,
         Bytes().U8(1).P3(2, 1, 0).P3(0, 1, 0).U32(7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both cases hold the same point, direction and integer and differ only in the flag.
        // Without contact a single zero byte stands in for them, so those values do not survive in
        // the stream.
        const cadcam::qvTPSectionFitPointer fit = PolyLine({Five(2, 0.5, c.contact)});
        const std::string bytes =
            Written([&](cadcam::qvBOCadcamTypes& w)
                    { w.WritePolyLineFit(dynamic_cast<const cadcam::qvTPPolyLineFit&>(*fit)); });
        Bytes expected;
        expected.U32(0).U32(1); // a polyline fit of one move
        expected.U32(1);        // a five-axis move
        expected.P3(2, 0, 0).F64(125.0).U8(0).U32(4).P3(0, 0, 1).F64(0.5); // its base
        expected.Add(c.extras);
        EXPECT_EQ(expected.Str(), bytes);
    }
}

TEST(ToolPathWriter, HelixFitWritesItsMovesThenStartMoveAxisAndParameters)
{
    const cadcam::qvTPSectionFitPointer fit = HalfTurn();
    const std::string bytes =
        Written([&](cadcam::qvBOCadcamTypes& w)
                { w.WriteHelixFit(dynamic_cast<const cadcam::qvTPHelixFit&>(*fit)); });
    Bytes expected;
    expected.U32(1).U32(2); // a helix fit of two moves
    // Each nested move carries its own tag, 2 for three-axis, before its fields. The start move
    // has a tag too but is not included in the count of two.
    ThreeBase(expected.U32(2), 0, 1, 0);
    ThreeBase(expected.U32(2), -1, 0, 0);
    ThreeBase(expected.U32(2), 1, 0, 0); // the start move
    expected.P3(0, 0, 1);                // axis
    expected.F64(1.0);                   // bulge
    expected.F64(0.0625);                // distance tolerance
    expected.F64(1.5);                   // angle tolerance, degrees
    EXPECT_EQ(expected.Str(), bytes);
}

TEST(ToolPathWriter, AttributesGoInIdOrderWithTheSizeOfTheBytesWritten)
{
    cadcam::qvTPSectionPointer contour = Contour({});
    // Set in the order 17, 9, 1 so that writing them in the order of setting would fail the
    // comparison.
    contour->SetAttribute17(false);
    contour->SetAttribute9(-3);
    contour->SetAttribute1(true);
    Bytes normal;
    normal.U32(0).U32(0);         // contour, no fits
    normal.U32(3);                // three attributes
    normal.U32(1).U32(1).U8(1);   // id 1, 1 byte, true
    normal.U32(9).U32(4).I32(-3); // id 9, 4 bytes, -3
    normal.U32(17).U32(1).U8(0);  // id 17, 1 byte, false
    Bytes compact;
    compact.U16(0).U16(0);
    compact.U16(3);
    compact.U16(1).U16(1).U8(1);
    // In a compact stream -3 takes 16 bits as 0xFFFD. The size in front must be the 2 bytes really
    // written, not the 4 bytes of the value in memory.
    compact.U16(9).U16(2).U16(0xFFFD); // 2 bytes, and the size says so
    compact.U16(17).U16(1).U8(0);
    struct Case
    {
        const char* name;
        bool compact;
        std::string expected;
    };
    const std::vector<Case> cases = {{"normal", false, normal}, {"compact", true, compact}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes =
            Written([&](cadcam::qvBOCadcamTypes& w)
                    { w.WriteContourSection(dynamic_cast<const cadcam::qvTPContour&>(*contour)); },
                    c.compact);
        EXPECT_EQ(c.expected, bytes);
        binary_test::Reader r(bytes, 380, c.compact);
        cadcam::qvTPSectionPointer back;
        r.m_reader.ReadSection(back);
        EXPECT_EQ(0u, r.m_in.Left());
        int value = 0;
        bool flag = false;
        EXPECT_TRUE(back->GetIntAttribute(9, value));
        EXPECT_EQ(-3, value);
        EXPECT_TRUE(back->GetBoolAttribute(1, flag) && flag);
        // The flag is still true from the line above, so a getter that reports success without
        // storing the value fails here.
        EXPECT_TRUE(back->GetBoolAttribute(17, flag) && !flag);
    }
    // Compact streams of the older form declare 4 bytes for the same 2.
    const std::string older = Bytes().U16(0).U16(0).U16(1).U16(9).U16(4).U16(0xFFFD);
    // The stream declares 4 bytes but holds 2, and the reader must accept that. Had it relied on
    // the declared size, it would have run past the end of the data.
    binary_test::Reader r(older, 380, true);
    cadcam::qvTPSectionPointer back;
    r.m_reader.ReadSection(back);
    EXPECT_EQ(0u, r.m_in.Left());
    int value = 0;
    EXPECT_TRUE(back->GetIntAttribute(9, value));
    EXPECT_EQ(-3, value);
}

TEST(ToolPathWriter, MarkersGoInMoveOrderAndKeepTheirMoveAmongEqualKeys)
{
    // The moves at x 1 and 3 both have key 2, the one between key 5.
    const Path path =
        PathOf(kMetric, {{{Contour({PolyLine({Three(1, 2.0), Three(2, 5.0), Three(3, 2.0)})})}}});
    // Added against the move order.
    Mark(*path, 3, 9, 1);
    // Two markers on one move check that they share one entry and keep the order in which they
    // were added.
    Mark(*path, 1, 5, 2);
    Mark(*path, 1, 6, 3);
    const std::string bytes = WrittenPath(*path);
    Bytes block;
    // The block starts with the number of marked moves, not of markers. For each move follow its
    // marker count and its key, then number and kind of each marker. The unmarked move at x 2 has
    // no entry.
    block.U32(2);          // two marked moves
    block.U32(2).F64(2.0); // the move at x 1: two markers, its key
    block.U32(5).U32(2);   // number, kind
    block.U32(6).U32(3);
    block.U32(1).F64(2.0); // the move at x 3: one marker
    block.U32(9).U32(1);
    // Guards the subtraction below, which would wrap around if the stream were shorter than the
    // block.
    ASSERT_GT(bytes.size(), block.Str().size());
    // The markers are the last part of the stream, so its tail is compared and the moves in front
    // need not be spelled out again.
    EXPECT_EQ(block.Str(), bytes.substr(bytes.size() - block.Str().size()));

    typedef std::vector<std::pair<int32_t, int32_t>> Entries;
    for (bool compact : {false, true})
    {
        SCOPED_TRACE(compact ? "compact" : "normal");
        const Path back = ReadBack(WrittenPath(*path, compact), compact);
        // The key 2.0 alone cannot tell the moves at x 1 and 3 apart. The reader has to use the
        // order of the entries, and must not attach the second entry to the first move again.
        EXPECT_EQ((Entries{{5, 2}, {6, 3}}), MarkersAt(*back, 1));
        EXPECT_EQ(Entries(), MarkersAt(*back, 2));
        EXPECT_EQ((Entries{{9, 1}}), MarkersAt(*back, 3));
    }
}

// Every kind of record: passes, slices, contours and links with attributes,
// polyline and helix fits, moves of both kinds with and without contact, and
// markers on moves that share a key. Values are exact in floats as well.
Path EveryRecord()
{
    cadcam::qvTPSectionPointer contour = Contour(
        {PolyLine({Three(1, 1.0, true), Five(2, 2.0, true), Five(3, 3.0, false)}), HalfTurn()});
    contour->SetAttribute1(true);
    contour->SetAttribute9(-3);
    contour->SetAttribute14(40);
    contour->SetAttribute17(false);
    // The key 2.0 is the same as that of the move at x 2 in the contour, so the shared key spans
    // two sections. Both moves get markers below.
    cadcam::qvTPSectionPointer link = Link(4, {PolyLine({Three(4, 2.0)})});
    link->SetAttribute5(true);
    // The empty contour in the second slice and the second pass without slices put zero counts in
    // the middle of the stream, where a wrong count would shift all that follows.
    const Path path = PathOf(kInch, {{{contour, link}, {Contour({})}}, {}});
    Mark(*path, 2, 5, 1);
    Mark(*path, 2, 6, 3);
    Mark(*path, 4, 8, 2);
    return path;
}

TEST(ToolPathWriter, EveryRecordRoundTripsThroughTheReaderInBothModes)
{
    const Path path = EveryRecord();
    for (bool compact : {false, true})
    {
        SCOPED_TRACE(compact ? "compact" : "normal");
        const std::string bytes = WrittenPath(*path, compact);
        const Path back = ReadBack(bytes, compact);
        // Writing what was read gives the same bytes: nothing was lost or
        // moved to another record.
        EXPECT_EQ(bytes, WrittenPath(*back, compact));
        // Equal bytes alone would not reveal something the writer leaves out both times, so units,
        // move count and markers are also compared with the original path.
        EXPECT_EQ(kInch, back->GetUnits());
        EXPECT_EQ(path->GetMoveCount(), back->GetMoveCount());
        typedef std::vector<std::pair<int32_t, int32_t>> Entries;
        EXPECT_EQ((Entries{{5, 1}, {6, 3}}), MarkersAt(*back, 2));
        EXPECT_EQ((Entries{{8, 2}}), MarkersAt(*back, 4));
    }
}

TEST(ToolPathWriter, ShortStreamsEndWithTheEndOfStreamErrorAtEveryCut)
{
    const Path path = EveryRecord();
    for (bool compact : {false, true})
    {
        SCOPED_TRACE(compact ? "compact" : "normal");
        const std::string whole = WrittenPath(*path, compact);
        // Stops one short of the full length, because the complete stream is valid and would raise
        // no error. Each shorter prefix, the empty one included, must end with the same error.
        for (size_t cut = 0; cut < whole.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            binary_test::Reader r(whole.substr(0, cut), 380, compact);
            // A new path for each cut, since a failed read may leave part of a path behind.
            qvToolPath back(kMetric);
            ExpectError<qvmiscException>(
                [&] { r.m_reader.ReadToolPath(back, back, back.GetMarkers()); }, 2018,
                binary_test::kEndOfStream);
        }
    }
}

// Each stream ends right after a count or size of 0xFFFFFFFF. The reader has to notice the missing
// data, so it may not first reserve memory for the announced number, which could fail with a
// different error.
TEST(ToolPathWriter, HugeCountsEndAtTheEndOfTheStream)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"passes", Bytes().U32(1).U32(0xFFFFFFFF)},
        {"slices", Bytes().U32(1).U32(1).U32(0xFFFFFFFF)},
        {"markers", Bytes().U32(1).U32(0).U32(0xFFFFFFFF)},
        {"fits", Bytes().U32(1).U32(1).U32(1).U32(1).U32(0).U32(0xFFFFFFFF)},
        {"attributes", Bytes().U32(1).U32(1).U32(1).U32(1).U32(0).U32(0).U32(0xFFFFFFFF)},
        {"attribute size",
         Bytes().U32(1).U32(1).U32(1).U32(1).U32(0).U32(0).U32(1).U32(30).U32(0xFFFFFFFF)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fields in front of the count are valid, so the reader gets as far as the level named
        // in the case. For the attribute size these are one pass, one slice, one contour without
        // fits and one attribute with id 30.
        binary_test::Reader r(c.bytes, 380);
        qvToolPath back(kMetric);
        ExpectError<qvmiscException>([&]
                                     { r.m_reader.ReadToolPath(back, back, back.GetMarkers()); },
                                     2018, binary_test::kEndOfStream);
    }
}

// Kinds the writer does not know.
class OtherSection : public cadcam::qvTPSection
{
public:
    // The cast to the base class picks the visitor's overload for general sections, not the one
    // for contours or links, so the writer sees a section of unknown kind.
    void AcceptVisitor(cadcam::qvTPSVisitor& visitor) const override
    {
        visitor.Visit(static_cast<const cadcam::qvTPSection&>(*this));
    }
};

// Works like OtherSection one level further down: it reports itself to the visitor as a plain fit,
// neither polyline nor helix.
class OtherFit : public cadcam::qvTPSectionFit
{
public:
    void AcceptVisitor(cadcam::qvTPSFitVisitor& visitor) const override
    {
        visitor.Visit(static_cast<const cadcam::qvTPSectionFit&>(*this));
    }
};

TEST(ToolPathWriter, RefusesUnknownKindsEmptyPointersAndValuesTooWideForCompactFields)
{
    struct Case
    {
        const char* name;
        // The path is built by a function inside the loop, so each case has its own path and a
        // failure while building it carries the name of the case.
        std::function<Path()> path;
        bool compact;
        // Receives the write call and checks the error, because the cases differ in exception
        // class and code and not just in text.
        std::function<void(const std::function<void()>&)> expect;
    };
    const auto unknownMove = [](const std::function<void()>& call)
    { ExpectError<qvcadcamException>(call, 2637, kUnknownMove); };
    // Unknown fits are reported with the same code and text as unknown sections, so this check
    // serves both cases.
    const auto unknownSection = [](const std::function<void()>& call)
    { ExpectError<qvcadcamException>(call, 2639, kUnknownSection); };
    const auto null = [](const std::function<void()>& call)
    { ExpectPlainError(call, binary_test::kNull); };
    const auto tooWide = [](const std::function<void()>& call)
    { ExpectPlainError(call, kDoesNotFit); };
    const auto oneMove = [](const Move& move)
    { return PathOf(kMetric, {{{Contour({PolyLine({move})})}}}); };
    const std::vector<Case> cases = {
        {"plain move", [&] { return oneMove(Move(new qvCNCMove())); }, false, unknownMove},
        {"other section",
         [] { return PathOf(kMetric, {{{cadcam::qvTPSectionPointer(new OtherSection())}}}); },
         false, unknownSection},
        {"other fit",
         [] {
             return PathOf(kMetric, {{{Contour({cadcam::qvTPSectionFitPointer(new OtherFit())})}}});
         },
         false, unknownSection},
        {"empty pass",
         []
         {
             // PathOf creates a real object for each pass, so the null pointer has to be pushed in
             // afterwards.
             Path path = PathOf(kMetric, {});
             path->GetContainers().push_back(cadcam::qvTPPassPointer());
             return path;
         },
         false, null},
        {"empty slice",
         []
         {
             // The extra braces make one pass without slices, which front() needs. The null slice
             // then becomes its first entry.
             Path path = PathOf(kMetric, {{}});
             path->GetContainers().front()->GetContainers().push_back(cadcam::qvTPSlicePointer());
             return path;
         },
         false, null},
        {"empty section", [] { return PathOf(kMetric, {{{cadcam::qvTPSectionPointer()}}}); }, false,
         null},
        {"empty fit",
         [] { return PathOf(kMetric, {{{Contour({cadcam::qvTPSectionFitPointer()})}}}); }, false,
         null},
        {"empty move", [&] { return oneMove(Move()); }, false, null},
        {"empty marker",
         [&]
         {
             // Mark creates a real marker, so the null one is attached directly to the first move.
             // The move itself is valid, which makes the marker the cause of the error.
             Path path = oneMove(Three(1, 0));
             path->AddGenericMarker(path->Begin(), Marker());
             return path;
         },
         false, null},
        {"compact integer attribute",
         []
         {
             // 40000 would fit an unsigned 16-bit field, but the attribute is signed, as the -3
             // above shows, and the limit is 32767. The link type and marker number use 70000,
             // which is beyond 65535 and fits neither.
             cadcam::qvTPSectionPointer contour = Contour({});
             contour->SetAttribute10(40000);
             return PathOf(kMetric, {{{contour}}});
         },
         true, tooWide},
        {"compact link type", [] { return PathOf(kMetric, {{{Link(70000, {})}}}); }, true, tooWide},
        {"compact marker number",
         [&]
         {
             Path path = oneMove(Three(1, 0));
             Mark(*path, 1, 70000, 1);
             return path;
         },
         true, tooWide},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built outside the checked call, so an error from the construction is not mistaken for a
        // refusal by the writer.
        const Path path = c.path();
        qvtest::MemoryOutput out;
        cadcam::qvBOCadcamTypes writer(out, c.compact);
        // What was written before the refusal is not examined: the test makes no promise that the
        // output stays empty after an error.
        c.expect([&] { writer.WriteToolPath(*path); });
    }
}

} // namespace
} // namespace test_post_toolpath_writer
