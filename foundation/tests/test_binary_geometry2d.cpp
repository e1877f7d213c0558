/*
 * Checks the tagged binary records of 2d geometry in both directions. Write and Read run the
 * writer and reader over memory streams, while byte fixtures pin the layout independently of the
 * writer. Parameterized suites cover round trips, records the reader refuses and elements the
 * writer refuses; single tests add truncated input, huge counts and the nesting limit. The last
 * tests go through the helper classes, where the stream version and the compact flag decide which
 * layout is expected.
 */
#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dClosedContour.h"
#include "foundation/geometry/qv2dCurve.h"
#include "foundation/geometry/qv2dEllipse.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dParabola.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qv2dSpline.h"
#include "foundation/tests/test_binary_helpers.h"
#include "foundation/tools/qvBI2dGeometry.h"
#include "foundation/tools/qvBIHelper.h"
#include "foundation/tools/qvBO2dGeometry.h"
#include "foundation/tools/qvBOHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace test_binary_geometry2d
{

namespace
{

using namespace binary_test;
using cadcam::qv2dArc;
using cadcam::qv2dClosedContour;
using cadcam::qv2dContour;
using cadcam::qv2dGeometry;
using cadcam::qv2dLine;
using cadcam::qv2dParabola;
using cadcam::qv2dPoint;
using cadcam::qv2dPolyLine;
using misc::qvAutoPointer;

typedef qvAutoPointer<qv2dGeometry<double>> ElementPtr;
typedef qvAutoPointer<qv2dPoint<double>> PointPtr;

PointPtr Pt(double x, double y)
{
    return PointPtr(new qv2dPoint<double>(x, y));
}

ElementPtr Line(double x0, double y0, double x1, double y1)
{
    return ElementPtr(new qv2dLine<double>(Pt(x0, y0), Pt(x1, y1)));
}

ElementPtr Arc(double cx, double cy, double r, double start, double sweep)
{
    return ElementPtr(new qv2dArc<double>(Pt(cx, cy), r, start, sweep));
}

std::string Write(const qv2dGeometry<double>& geometry)
{
    qvtest::MemoryOutput out;
    cadcam::qvBO2dGeometry<double> writer(out);
    writer.Write(geometry);
    return out.Bytes();
}

// Reads one element with 4-byte counts at version 380. The optional left receives the number of
// unread bytes, so a caller can demand that the record was consumed exactly; if the reader throws,
// left keeps its old value.
ElementPtr Read(const std::string& bytes, size_t* left = nullptr)
{
    qvtest::MemoryInput in(bytes);
    cadcam::qvBI2dGeometry<double> reader(in, false, 380);
    ElementPtr element;
    reader.ReadElement(element);
    if (left != nullptr)
        *left = in.Left();
    return element;
}

// Byte fixture of a line from (1, 2) to (3, 4): tag 1, two tagged points.
std::string LineFixture()
{
    return Bytes().I32(1).Point2d(1, 2).Point2d(3, 4);
}

// The size is 4 bytes for the line tag plus two points of 20 bytes each, a 4-byte tag and two
// doubles: 4 + 2 * 20 = 44. The count of unread bytes starts at 1 so that a 0 can only come from
// Read.
TEST(Binary2dGeometry, LineRecordIsFortyFourBytesAndReadsBack)
{
    const std::string bytes = LineFixture();
    ASSERT_EQ(44u, bytes.size());
    EXPECT_EQ(bytes, Write(*Line(1, 2, 3, 4)));
    size_t left = 1;
    ElementPtr element = Read(bytes, &left);
    EXPECT_EQ(0u, left);
    auto line = misc::DynamicPointerCast<qv2dLine<double>>(element);
    ASSERT_FALSE(line.IsNull());
    EXPECT_EQ(1.0, line->GetStartPoint()->GetX());
    EXPECT_EQ(2.0, line->GetStartPoint()->GetY());
    EXPECT_EQ(3.0, line->GetEndPoint()->GetX());
    EXPECT_EQ(4.0, line->GetEndPoint()->GetY());
}

TEST(Binary2dGeometry, ArcFixtureSetsCentreRadiusAndAngles)
{
    // Tag 2, centre (5, 6), radius 2, start 30, sweep -90.
    const std::string bytes = Bytes().I32(2).Point2d(5, 6).F64(2).F64(30).F64(-90);
    auto arc = misc::DynamicPointerCast<qv2dArc<double>>(Read(bytes));
    ASSERT_FALSE(arc.IsNull());
    EXPECT_EQ(5.0, arc->GetCenter()->GetX());
    EXPECT_EQ(6.0, arc->GetCenter()->GetY());
    EXPECT_EQ(2.0, arc->GetRadius());
    EXPECT_EQ(30.0, arc->GetStartAngle());
    EXPECT_EQ(-90.0, arc->GetSweepAngle());
    // Writing the arc again must give the same bytes, so the negative sweep has to be kept as -90
    // and not turned into an equivalent positive angle.
    EXPECT_EQ(bytes, Write(*arc));
}

TEST(Binary2dGeometry, PolylineOfThreePointsIsCountTwoAndThreePoints)
{
    qv2dPolyLine<double> polyline;
    polyline.AddPoint(Pt(0, 0));
    polyline.AddPoint(Pt(1, 0));
    polyline.AddPoint(Pt(1, 1));
    // The stored count is the number of segments, one less than the number of points that follow.
    // Three points give a count of 2 and a record of 4 + 4 + 3 * 20 = 68 bytes.
    const std::string expected = Bytes().I32(5).U32(2).Point2d(0, 0).Point2d(1, 0).Point2d(1, 1);
    EXPECT_EQ(expected, Write(polyline));
    auto read = misc::DynamicPointerCast<qv2dPolyLine<double>>(Read(expected));
    ASSERT_FALSE(read.IsNull());
    ASSERT_EQ(3u, read->GetPointCount());
    EXPECT_EQ(1.0, read->GetPoints().back()->GetY());
    EXPECT_EQ(2u, read->GetCount());
}

// Every element kind the writer accepts reads back into the same bytes, with
// the class it was written from.
struct RoundTripCase
{
    const char* name;
    std::function<ElementPtr()> make;
    std::function<bool(const ElementPtr&)> isExpectedClass;
};

// The check is a dynamic cast, so subclasses of C pass too: a closed contour also satisfies IsA
// for qv2dContour.
template <class C> std::function<bool(const ElementPtr&)> IsA()
{
    return [](const ElementPtr& e) { return !misc::DynamicPointerCast<C>(e).IsNull(); };
}

class Binary2dRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// Elements are compared through their bytes, so one test body serves all kinds without an equality
// operator. The class check is separate because the bytes alone do not show which C++ type the
// reader created.
TEST_P(Binary2dRoundTrip, ReadsBackWithTheSameBytes)
{
    const ElementPtr original = GetParam().make();
    const std::string bytes = Write(*original);
    size_t left = 1;
    const ElementPtr read = Read(bytes, &left);
    EXPECT_EQ(0u, left);
    EXPECT_TRUE(GetParam().isExpectedClass(read));
    EXPECT_EQ(bytes, Write(*read));
}

// The pieces join: the line ends at (10, 0), which is the arc's start at 270 degrees around (10,
// 5) with radius 5. The sweep of 180 then ends at (10, 10), where NestedContour starts its own
// line.
ElementPtr LineAndArcContour()
{
    qvAutoPointer<qv2dContour<double>> contour(new qv2dContour<double>());
    contour->PushBack(Line(0, 0, 10, 0));
    contour->PushBack(Arc(10, 5, 5, 270, 180));
    return contour;
}

// The third line returns to (0, 0), the start of the first, so the contour really is closed.
ElementPtr ClosedTriangle()
{
    qvAutoPointer<qv2dClosedContour<double>> contour(new qv2dClosedContour<double>());
    contour->PushBack(Line(0, 0, 1, 0));
    contour->PushBack(Line(1, 0, 0, 1));
    contour->PushBack(Line(0, 1, 0, 0));
    return contour;
}

// The inner contour is an element like any other and is followed by a line, so the reader has to
// come back to the outer level after finishing the inner one.
ElementPtr NestedContour()
{
    qvAutoPointer<qv2dContour<double>> outer(new qv2dContour<double>());
    outer->PushBack(LineAndArcContour());
    outer->PushBack(Line(10, 10, 0, 10));
    return outer;
}

// The smallest polyline that can be written: its stored count is 0 and one point still follows.
ElementPtr OnePointPolyline()
{
    qvAutoPointer<qv2dPolyLine<double>> polyline(new qv2dPolyLine<double>());
    polyline->AddPoint(Pt(4, 4));
    return polyline;
}

// Hands over (1, 1) twice in a row, so the round trip also covers a polyline given a repeated
// point.
ElementPtr PolylineWithCoincidentPoints()
{
    qvAutoPointer<qv2dPolyLine<double>> polyline(new qv2dPolyLine<double>());
    polyline->AppendPoint(Pt(1, 1));
    polyline->AppendPoint(Pt(1, 1));
    polyline->AppendPoint(Pt(2, 1));
    return polyline;
}

// The makers run inside the test, not while the cases are registered. The case name becomes part
// of the test name, so it has to be unique and made of letters, digits or underscores. The arc
// uses a full sweep of 360; a sweep of 400 is refused in ArcRangeErrorsReachTheCaller.
INSTANTIATE_TEST_SUITE_P(
    Elements, Binary2dRoundTrip,
    ::testing::Values(
        RoundTripCase{"Point", [] { return ElementPtr(Pt(-1.5, 2.25)); }, IsA<qv2dPoint<double>>()},
        RoundTripCase{"Line", [] { return Line(0, 0, 1, 1); }, IsA<qv2dLine<double>>()},
        RoundTripCase{"Arc", [] { return Arc(1, 1, 3, 0, 360); }, IsA<qv2dArc<double>>()},
        RoundTripCase{"Parabola",
                      [] { return ElementPtr(new qv2dParabola<double>(Pt(0, 0), Pt(4, 2))); },
                      IsA<qv2dParabola<double>>()},
        RoundTripCase{"LineAndArcContour", LineAndArcContour, IsA<qv2dContour<double>>()},
        RoundTripCase{"ClosedContour", ClosedTriangle, IsA<qv2dClosedContour<double>>()},
        RoundTripCase{"NestedContour", NestedContour, IsA<qv2dContour<double>>()},
        RoundTripCase{"OnePointPolyline", OnePointPolyline, IsA<qv2dPolyLine<double>>()},
        RoundTripCase{"CoincidentPoints", PolylineWithCoincidentPoints,
                      IsA<qv2dPolyLine<double>>()}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Equal bytes after a round trip would not reveal an order swapped on both sides, so the elements
// are looked at directly: line first, arc last.
TEST(Binary2dGeometry, ContourKeepsElementOrder)
{
    auto contour = misc::DynamicPointerCast<qv2dContour<double>>(Read(Write(*LineAndArcContour())));
    ASSERT_FALSE(contour.IsNull());
    ASSERT_EQ(2u, contour->GetCount());
    EXPECT_FALSE(
        misc::DynamicPointerCast<qv2dLine<double>>(contour->GetElements().front()).IsNull());
    auto arc = misc::DynamicPointerCast<qv2dArc<double>>(contour->GetElements().back());
    ASSERT_FALSE(arc.IsNull());
    EXPECT_EQ(5.0, arc->GetRadius());
    EXPECT_EQ(270.0, arc->GetStartAngle());
}

// Records the reader refuses, with the text of each refusal.
struct BadRecordCase
{
    const char* name;
    std::string bytes;
    std::string text;
};

class Binary2dBadRecord : public ::testing::TestWithParam<BadRecordCase>
{
};

TEST_P(Binary2dBadRecord, IsRefusedWithItsText)
{
    ExpectPlainError([] { Read(GetParam().bytes); }, GetParam().text);
}

// Several of these records hold nothing but the tag. The refusal therefore has to come from the
// tag itself, since trying to read a body would give the end-of-stream error instead. The records
// with NaN or infinity have their full length, so only the value can be the cause.
INSTANTIATE_TEST_SUITE_P(
    Tags, Binary2dBadRecord,
    ::testing::Values(
        BadRecordCase{"Spline", Bytes().I32(3), "Please define >> operator for spline."},
        BadRecordCase{"Ellipse", Bytes().I32(8).Point2d(0, 0),
                      "Please define >> operator for ellipse."},
        BadRecordCase{"Bezier", Bytes().I32(9), "Please setup a valid Bezier object."},
        BadRecordCase{"Unknown", Bytes().I32(99), "Unknown geometric type"},
        BadRecordCase{"Negative", Bytes().I32(-1), "Unknown geometric type"},
        BadRecordCase{"NanRadius", Bytes().I32(2).Point2d(0, 0).F64(std::nan("")).F64(0).F64(90),
                      "2d geometry record holds a value that is not finite"},
        BadRecordCase{"InfiniteSweep", Bytes().I32(2).Point2d(0, 0).F64(1).F64(0).F64(-HUGE_VAL),
                      "2d geometry record holds a value that is not finite"},
        BadRecordCase{"NanPoint", Bytes().I32(1).Point2d(0, std::nan("")).Point2d(1, 1),
                      "2d geometry record holds a value that is not finite"},
        // A line whose end point is itself a line: the point reader wants
        // a point element.
        BadRecordCase{"LineOfLines", Bytes().I32(1).Point2d(0, 0).Add(LineFixture()), kNull}),
    [](const ::testing::TestParamInfo<BadRecordCase>& info) { return info.param.name; });

TEST(Binary2dGeometry, ExpectedTagMismatchIsRefusedAndExpectationCleared)
{
    // Tag 5 with a segment count of 0 and its single point. Two copies stand back to back so that
    // the second can show the state of the reader after the first was refused.
    const std::string polyline = Bytes().I32(5).U32(0).Point2d(1, 1);
    qvtest::MemoryInput in(polyline + polyline);
    cadcam::qvBI2dGeometry<double> reader(in, false, 380);
    // Tag 4 is a contour, so the polyline tag 5 that comes next does not match.
    reader.SetExpectedTag(4);
    ElementPtr element;
    ExpectPlainError([&] { reader.ReadElement(element); },
                     "Geometry type is differs from expected geometry type");
    EXPECT_TRUE(element.IsNull());
    // The tag was consumed; the body is still there, so skip it and read the
    // second record without any expectation.
    cadcam::qv2dPolyLine<double> body;
    // Reads a body without its tag: the 4-byte count and one 20-byte point. This leaves the stream
    // exactly at the tag of the second record.
    reader >> body;
    // Succeeds only if the failed call dropped the expectation; if 4 were still expected, this
    // polyline would be refused as well.
    reader.ReadElement(element);
    EXPECT_FALSE(misc::DynamicPointerCast<qv2dPolyLine<double>>(element).IsNull());
}

// Both values are finite, so they get past the check for NaN and infinity and are refused for
// their range. The test accepts any qvException and pins neither code nor text, but the caller's
// pointer has to stay null.
TEST(Binary2dGeometry, ArcRangeErrorsReachTheCaller)
{
    const std::string sweep400 = Bytes().I32(2).Point2d(0, 0).F64(1).F64(0).F64(400);
    const std::string negativeRadius = Bytes().I32(2).Point2d(0, 0).F64(-1).F64(0).F64(10);
    for (const std::string& bytes : {sweep400, negativeRadius})
    {
        ElementPtr element;
        EXPECT_THROW(
            {
                qvtest::MemoryInput in(bytes);
                cadcam::qvBI2dGeometry<double> reader(in, false, 380);
                reader.ReadElement(element);
            },
            misc::qvException);
        EXPECT_TRUE(element.IsNull());
    }
}

// The record has 152 bytes: 8 for the outer tag and count, 100 for the inner contour and 44 for
// the last line. Cuts from 0 to 151 therefore end inside tags, counts and doubles at both levels,
// and each has to give the same error, the empty stream included.
TEST(Binary2dGeometry, EveryCutOfAValidRecordEndsTheStreamError)
{
    const std::string bytes = Write(*NestedContour());
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        ExpectError<qvmiscException>([&] { Read(bytes.substr(0, cut)); }, 2018, kEndOfStream);
    }
}

// A count is not proof that the data exists. The reader has to run into the end of the stream
// instead of failing on memory reserved for four billion elements. For the polyline, count plus
// one would wrap to 0 in 32 bits, and no point would be read at all.
TEST(Binary2dGeometry, HugeCountsFailAtTheEndOfTheStream)
{
    ExpectError<qvmiscException>([] { Read(Bytes().I32(4).U32(0xFFFFFFFFu).Add(LineFixture())); },
                                 2018, kEndOfStream);
    ExpectError<qvmiscException>([] { Read(Bytes().I32(5).U32(0xFFFFFFFFu).Point2d(0, 0)); }, 2018,
                                 kEndOfStream);
}

TEST(Binary2dGeometry, SixtyFourBitCountsAreTakenWhenAsked)
{
    // A contour of one line with an 8-byte count; a high half is refused.
    const std::string good = Bytes().I32(4).U64(1).Add(LineFixture());
    qvtest::MemoryInput in(good);
    cadcam::qvBI2dGeometry<double> reader(in, true, 380);
    ElementPtr element;
    reader.ReadElement(element);
    EXPECT_EQ(0u, in.Left());
    // The low half of 0x100000001 is 1 and one valid line follows, so a reader that merely cut the
    // count to 32 bits would accept this record.
    const std::string bad = Bytes().I32(4).U64(0x100000001ull).Add(LineFixture());
    qvtest::MemoryInput badIn(bad);
    cadcam::qvBI2dGeometry<double> badReader(badIn, true, 380);
    ExpectError<qvmiscException>([&] { badReader.ReadElement(element); }, 2157,
                                 "Conversion from 64 bytes data to 32 bytes data failed.");
}

// Each level is a contour tag and a count of 1, 8 bytes, and the line sits at the bottom. Levels
// have no end mark, so a depth of 256 gives 256 * 8 + 44 = 2092 bytes.
std::string DeepContourTags(int depth)
{
    Bytes bytes;
    for (int i = 0; i < depth; ++i)
        bytes.I32(4).U32(1);
    return bytes.Add(LineFixture());
}

TEST(Binary2dGeometry, NestingIsBoundedOnBothSides)
{
    // 256 nested contours are the deepest record.
    EXPECT_FALSE(Read(DeepContourTags(256)).IsNull());
    ExpectPlainError([] { Read(DeepContourTags(257)); },
                     "2d geometry records are nested too deeply");
    // At this depth the limit has to stop the descent itself; a check made only after reading the
    // inner records would recurse 100000 levels first.
    ExpectPlainError([] { Read(DeepContourTags(100000)); },
                     "2d geometry records are nested too deeply");

    // Builds the same structure as objects, from the line outwards, to show that the writer has
    // the same limit as the reader.
    ElementPtr deep = Line(1, 2, 3, 4);
    for (int i = 0; i < 256; ++i)
    {
        qvAutoPointer<qv2dContour<double>> outer(new qv2dContour<double>());
        outer->PushBack(deep);
        deep = outer;
    }
    // Compared with == inside EXPECT_TRUE, so a failure does not print two long binary strings.
    EXPECT_TRUE(DeepContourTags(256) == Write(*deep));
    qvAutoPointer<qv2dContour<double>> tooDeep(new qv2dContour<double>());
    tooDeep->PushBack(deep);
    deep = tooDeep;
    qvtest::MemoryOutput out;
    cadcam::qvBO2dGeometry<double> writer(out);
    ExpectPlainError([&] { writer.Write(*deep); }, "2d geometry records are nested too deeply");
    // The depth has to be known before output starts, because the tags of the outer contours would
    // otherwise already be in the stream.
    EXPECT_TRUE(out.Bytes().empty());
}

// What the reader refuses the writer must refuse before the first byte, or
// the rest of the stream becomes unreadable.
ElementPtr InContours(int depth, ElementPtr element)
{
    // Wraps from the inside out; a depth of 0 returns the element unchanged.
    for (int i = 0; i < depth; ++i)
    {
        qvAutoPointer<qv2dContour<double>> outer(new qv2dContour<double>());
        outer->PushBack(element);
        element = outer;
    }
    return element;
}

ElementPtr TwoPointPolyline(double x, double y)
{
    qvAutoPointer<qv2dPolyLine<double>> polyline(new qv2dPolyLine<double>());
    polyline->AddPoint(Pt(0, 0));
    polyline->AddPoint(Pt(x, y));
    return polyline;
}

// Each case pairs an element with the text the reader uses for the same fault in a record. The
// lambdas copy nan because they run later, in the loop.
TEST(Binary2dGeometry, WriterRefusesWhatTheReaderRefuses)
{
    const std::string kDeep = "2d geometry records are nested too deeply";
    const std::string kNotFinite = "2d geometry record holds a value that is not finite";
    const double nan = std::nan("");
    struct Case
    {
        const char* name;
        std::function<ElementPtr()> make;
        std::string text;
    };
    const Case cases[] = {
        // A polyline is a nesting level of its own for the reader.
        {"PolylineBelow256Contours", [] { return InContours(256, TwoPointPolyline(1, 1)); }, kDeep},
        {"NanPoint", [=] { return ElementPtr(Pt(nan, 0)); }, kNotFinite},
        {"InfiniteLineEnd", [] { return Line(0, 0, HUGE_VAL, 1); }, kNotFinite},
        {"NanPolylinePoint", [=] { return InContours(1, TwoPointPolyline(1, nan)); }, kNotFinite},
        {"NanArcCentre", [=] { return Arc(nan, 0, 1, 0, 90); }, kNotFinite},
        {"NanArcSweep", [=] { return Arc(0, 0, 1, 0, nan); }, kNotFinite},
        {"NanParabolaEnd",
         [=] { return ElementPtr(new qv2dParabola<double>(Pt(0, 0), Pt(1, nan))); }, kNotFinite},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ElementPtr element = c.make();
        qvtest::MemoryOutput out;
        cadcam::qvBO2dGeometry<double> writer(out);
        ExpectPlainError([&] { writer.Write(*element); }, c.text);
        // In NanPolylinePoint the bad value comes after the tags and counts of the contour and the
        // polyline, and after a valid point. Empty output shows that the whole tree is checked
        // before anything is written.
        EXPECT_TRUE(out.Bytes().empty());
    }
    // One level less is written and reads back.
    const ElementPtr shallower = InContours(255, TwoPointPolyline(1, 1));
    // 255 contours and the polyline make 256 levels, exactly the limit.
    EXPECT_FALSE(Read(Write(*shallower)).IsNull());
}

// The abstract kinds with the least that makes them elements.
template <class Base> class Stub : public Base
{
public:
    // The values play no part in the tests: the writer is expected to refuse a stub because of its
    // base class, before its geometry matters.
    PointPtr GetStartPoint() const override { return Pt(0, 0); }
    PointPtr GetEndPoint() const override { return Pt(0, 0); }
    bool IsContinuous(const double&) const override { return true; }
    double GetLength() const override { return 0.0; }
};

// Elements that cannot be written in a readable form are refused before the
// first byte.
struct UnwritableCase
{
    const char* name;
    std::function<ElementPtr()> make;
    std::string text;
};

class Binary2dUnwritable : public ::testing::TestWithParam<UnwritableCase>
{
};

// Checks both the text of the refusal and that the output stream is still empty afterwards.
TEST_P(Binary2dUnwritable, NothingIsWritten)
{
    const ElementPtr element = GetParam().make();
    qvtest::MemoryOutput out;
    cadcam::qvBO2dGeometry<double> writer(out);
    ExpectPlainError([&] { writer.Write(*element); }, GetParam().text);
    EXPECT_TRUE(out.Bytes().empty());
}

// Puts a valid line before the element under test. A writer that checked elements only on reaching
// them would by then have put out 52 bytes, 8 for the contour's tag and count and 44 for the line.
ElementPtr InContour(const ElementPtr& element)
{
    qvAutoPointer<qv2dContour<double>> contour(new qv2dContour<double>());
    contour->PushBack(Line(0, 0, 1, 0));
    contour->PushBack(element);
    return contour;
}

// Spline and curve are abstract and come in as stubs, while the ellipse can be built directly. A
// plain qv2dCurve gets the Bezier text. The last case puts a null pointer into the contour, which
// has to end in the null-pointer error and not in a crash.
INSTANTIATE_TEST_SUITE_P(
    Elements, Binary2dUnwritable,
    ::testing::Values(
        UnwritableCase{"Spline",
                       [] { return InContour(ElementPtr(new Stub<cadcam::qv2dSpline<double>>())); },
                       "Please define << operator for spline."},
        UnwritableCase{
            "Ellipse",
            [] { return InContour(ElementPtr(new cadcam::qv2dEllipse<double>(Pt(0, 0), 2, 1))); },
            "Please define << operator for ellipse."},
        UnwritableCase{"Bezier",
                       [] { return InContour(ElementPtr(new Stub<cadcam::qv2dCurve<double>>())); },
                       "Please setup a valid Bezier object."},
        UnwritableCase{"EmptyPolyline",
                       [] { return InContour(ElementPtr(new qv2dPolyLine<double>())); },
                       "A polyline without points cannot be written"},
        UnwritableCase{"MissingElement", [] { return InContour(ElementPtr()); }, kNull}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return info.param.name; });

TEST(Binary2dHelper, CompactStreamsKeepNormalContoursButFloatOldPolylines)
{
    // Inside a compact stream a contour record keeps 4-byte counts and
    // 8-byte doubles.
    const std::string contour = Bytes().I32(4).U32(1).Add(LineFixture());
    {
        qvtest::MemoryInput in(contour);
        cadcam::qvBIHelper helper(in, 380, true, false, false);
        qv2dContour<double> read;
        helper >> read;
        // One element and no bytes left over: with a compact count or float coordinates the reader
        // would have stopped at a different place.
        EXPECT_EQ(1u, read.GetCount());
        EXPECT_EQ(0u, in.Left());
    }
    // Up to version 48 a polyline is a compact uint32 count and float P2
    // points, without tags.
    const std::string old = Bytes().U16(2).F32(0.1f).F32(1).F32(2).F32(3);
    {
        qvtest::MemoryInput in(old);
        cadcam::qvBIHelper helper(in, 48, true, false, false);
        qv2dPolyLine<double> read;
        helper >> read;
        EXPECT_EQ(0u, in.Left());
        // The old count is the number of points, not of segments: 2 stands for the two points in
        // the 18-byte record, whereas the tagged form would store 1.
        ASSERT_EQ(2u, read.GetPointCount());
        // Widening 0.1f to double gives about 0.1000000015, so this exact comparison holds only if
        // the reader turns the float into the double nearest to its short decimal value.
        EXPECT_EQ(0.1, read.GetPoints().front()->GetX());
        EXPECT_EQ(3.0, read.GetPoints().back()->GetY());
    }
    // At version 49 the tagged record is expected.
    {
        qvtest::MemoryInput in(Bytes().I32(5).U32(0).Point2d(1, 1));
        cadcam::qvBIHelper helper(in, 49, true, false, false);
        qv2dPolyLine<double> read;
        helper >> read;
        // Same compact flag, one version later: the count is a segment count again, so 0 means one
        // point.
        EXPECT_EQ(1u, read.GetPointCount());
    }
}

// The stream holds a valid line with tag 1. Reading into a contour has to fail on the tag, with
// the same text as a mismatch after SetExpectedTag.
TEST(Binary2dHelper, ContourReaderWantsAContourTag)
{
    qvtest::MemoryInput in(LineFixture());
    cadcam::qvBIHelper helper(in, 380, false, false, false);
    qv2dContour<double> read;
    ExpectPlainError([&] { helper >> read; },
                     "Geometry type is differs from expected geometry type");
}

TEST(Binary2dHelper, ClosedContourWrittenAsContourReadsAsContour)
{
    qvtest::MemoryOutput out;
    cadcam::qvBOHelper helper(out, false);
    const ElementPtr closed = ClosedTriangle();
    // The object is a closed contour but is passed as its base class, and WriteContour has to
    // write the plain contour tag. Otherwise the contour reader below, which insists on that tag,
    // would refuse the record.
    helper.WriteContour(*misc::DynamicPointerCast<qv2dContour<double>>(closed));
    // The tag is little-endian, so its first byte holds the whole value 4. The cast through
    // unsigned char keeps bytes above 127 from showing up as negative numbers.
    EXPECT_EQ(4, static_cast<int>(static_cast<unsigned char>(out.Bytes()[0])));
    qvtest::MemoryInput in(out.Bytes());
    cadcam::qvBIHelper reader(in, 380, false, false, false);
    qv2dContour<double> read;
    reader >> read;
    // The three sides of the triangle survive; only the closed type is given up.
    EXPECT_EQ(3u, read.GetCount());
}

} // namespace

} // namespace test_binary_geometry2d
