#include "foundation/tests/test_sectionio_helpers.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvBOTools.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvWireTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <typeinfo>

namespace test_sectionio_records
{

namespace
{

using namespace sectionio_test;
using binary_test::ExpectError;
using misc::qvAutoPointer;

const std::string kUnknownMove = "Unknown move type.";
const std::string kInvalidAxes = "Invalid number of axes";
const auto kMetric = measures::qvUnitsFactory::METRIC;
const auto kInch = measures::qvUnitsFactory::INCH;

// ---------------------------------------------------------------------------
// Extended move attributes.

TEST(SectionioMoveAttribute, KeepPartsAreFloatTriplesAlsoInCompactStreams)
{
    for (bool compact : {false, true})
    {
        SCOPED_TRACE(compact);
        Reader r(Record(380, compact).Int(0).Size(2).Flt(1).Flt(2).Flt(3).Flt(4).Flt(5).Flt(6.5f),
                 380, compact);
        qvAutoPointer<qvExtendedMoveAttribute> attribute;
        r.m_reader.ReadMoveAttribute(attribute);
        const auto* keep = dynamic_cast<const qvKeepPartsAttribute*>(attribute.GetPointer());
        ASSERT_NE(nullptr, keep);
        ASSERT_EQ(2u, keep->GetPoints().size());
        EXPECT_EQ(2.0f, keep->GetPoints()[0].y);
        EXPECT_EQ(6.5f, keep->GetPoints()[1].z);
        EXPECT_EQ(0u, r.m_in.Left());
    }
}

TEST(SectionioMoveAttribute, ThreadCarriesItsSecondFlagFrom370)
{
    struct Case
    {
        uint32_t version;
        bool secondFlag;
        size_t left;
    };
    for (const Case& c : {Case{369, false, 1}, Case{370, true, 0}})
    {
        SCOPED_TRACE(c.version);
        Reader r(Record(c.version).Int(1).Dbl(1.5).Dbl(2.5).Byte(1).Byte(1), c.version);
        qvAutoPointer<qvExtendedMoveAttribute> attribute;
        r.m_reader.ReadMoveAttribute(attribute);
        const auto* thread = dynamic_cast<const qvThreadAttribute*>(attribute.GetPointer());
        ASSERT_NE(nullptr, thread);
        EXPECT_EQ(1.5, thread->GetFirstValue());
        EXPECT_EQ(2.5, thread->GetSecondValue());
        EXPECT_TRUE(thread->GetFirstFlag());
        EXPECT_EQ(c.secondFlag, thread->GetSecondFlag());
        EXPECT_EQ(c.left, r.m_in.Left());
    }
}

TEST(SectionioMoveAttribute, AdditionalInfoKeepsRowsOfAnyLength)
{
    Reader r(Record(380).Int(2).Size(3).Size(2).Text("Tool").Text("T1").Size(0).Size(1).Text("x"),
             380);
    qvAutoPointer<qvExtendedMoveAttribute> attribute;
    r.m_reader.ReadMoveAttribute(attribute);
    const auto* info = dynamic_cast<const qvAdditionalInfoAttribute*>(attribute.GetPointer());
    ASSERT_NE(nullptr, info);
    const qvAdditionalInfoAttribute::Table table(info->GetTableBegin(), info->GetTableEnd());
    EXPECT_EQ((qvAdditionalInfoAttribute::Table{{"Tool", "T1"}, {}, {"x"}}), table);
    EXPECT_EQ(0u, r.m_in.Left());
}

TEST(SectionioMoveAttribute, UnknownKindIsRefused)
{
    for (int32_t kind : {3, -1})
    {
        SCOPED_TRACE(kind);
        Reader r(Record(380).Int(kind), 380);
        qvAutoPointer<qvExtendedMoveAttribute> attribute;
        ExpectError<qvcadcamException>([&] { r.m_reader.ReadMoveAttribute(attribute); }, 2637,
                                       kUnknownMove);
        EXPECT_TRUE(attribute.IsNull());
    }
}

// ---------------------------------------------------------------------------
// Sets of axis values.

struct AxisValuesCase
{
    const char* name;
    uint32_t version;
    std::string bytes;
    std::vector<float> values;
    std::string text;
    int32_t kind;
    size_t attributes;
};

class SectionioAxisValues : public ::testing::TestWithParam<AxisValuesCase>
{
};

TEST_P(SectionioAxisValues, ReadTheFieldsOfTheirVersion)
{
    const AxisValuesCase& c = GetParam();
    Reader r(c.bytes, c.version);
    // A set that held something else before: reading resets it.
    cadcam::qvAxisValues values(5);
    values.SetKind(99);
    values.SetOptionalString("old");
    values.GetAttributes().push_back(
        qvAutoPointer<qvExtendedMoveAttribute>(new qvThreadAttribute(0, 0)));
    r.m_reader.ReadAxisValues(values);
    ASSERT_EQ(c.values.size(), values.GetAxisCount());
    for (size_t i = 0; i < c.values.size(); ++i)
        EXPECT_EQ(c.values[i], values.GetAxisValue(i)) << i;
    EXPECT_EQ(c.text, values.GetName());
    EXPECT_TRUE(values.GetRapid());
    EXPECT_EQ(10.0f, values.GetFeedRate());
    EXPECT_EQ(20.0f, values.GetSpindleSpeed());
    EXPECT_EQ(30.0f, values.GetTime());
    EXPECT_EQ(c.kind, values.GetKind());
    EXPECT_EQ(c.attributes, values.GetAttributes().size());
    EXPECT_EQ(0u, r.m_in.Left());
}

// The fields after the values: name, rapid flag and three floats.
Record Tail(Record r, const std::string& name)
{
    return r.Text(name).Byte(1).Flt(10).Flt(20).Flt(30);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SectionioAxisValues,
    ::testing::Values(
        // Doubles before 133, stored as floats.
        AxisValuesCase{"Doubles132",
                       132,
                       Tail(Record(132).Size(2).Dbl(1.5).Dbl(0.1), ""),
                       {1.5f, 0.1f},
                       "",
                       8,
                       0},
        AxisValuesCase{"Floats133",
                       133,
                       Tail(Record(133).Size(2).Flt(1.5f).Flt(-2), "A"),
                       {1.5f, -2.0f},
                       "A",
                       8,
                       0},
        // The kind is 8 before 204.
        AxisValuesCase{"NoKind203", 203, Tail(Record(203).Size(1).Flt(3), "B"), {3.0f}, "B", 8, 0},
        AxisValuesCase{
            "Kind204", 204, Tail(Record(204).Size(1).Flt(3), "").Int(5), {3.0f}, "", 5, 0},
        AxisValuesCase{"NoAttributes365", 365, Tail(Record(365).Size(0), "").Int(2), {}, "", 2, 0},
        AxisValuesCase{"Attributes366",
                       366,
                       Tail(Record(366).Size(1).Flt(4), "")
                           .Int(2)
                           .Size(2)
                           .Int(1)
                           .Dbl(1)
                           .Dbl(2)
                           .Byte(0)
                           .Int(0)
                           .Size(0),
                       {4.0f},
                       "",
                       2,
                       2}),
    [](const ::testing::TestParamInfo<AxisValuesCase>& info) { return info.param.name; });

TEST(SectionioAxisValues, HugeAxisCountsFailBeforeTheyAllocate)
{
    {
        // More axes than a set can hold.
        Reader r(Record(380).Size(70000), 380);
        cadcam::qvAxisValues values(0);
        ExpectError<qvcadcamException>([&] { r.m_reader.ReadAxisValues(values); }, 2156,
                                       kInvalidAxes);
    }
    {
        // As many as a set can hold, but the stream ends.
        Reader r(Record(380).Size(65535).Flt(1), 380);
        cadcam::qvAxisValues values(0);
        ExpectError<qvmiscException>([&] { r.m_reader.ReadAxisValues(values); }, 2018,
                                     binary_test::kEndOfStream);
    }
}

TEST(SectionioAxisValues, ListRefusesASetOfAnotherAxisCount)
{
    Record bytes(380);
    bytes.Size(3);
    bytes = Tail(bytes.Size(2).Flt(1).Flt(2), "").Int(0).Size(0);
    bytes = Tail(bytes.Size(2).Flt(3).Flt(4), "").Int(0).Size(0);
    bytes = Tail(bytes.Size(3).Flt(5).Flt(6).Flt(7), "").Int(0).Size(0);
    Reader r(bytes, 380);
    cadcam::qvAxisValuesList list;
    ExpectError<qvcadcamException>([&] { r.m_reader.ReadAxisValuesList(list); }, 2156,
                                   kInvalidAxes);
    ASSERT_EQ(2u, list.GetMoveCount());
    EXPECT_EQ(4.0f, std::next(list.begin())->GetAxisValue(1));
}

// ---------------------------------------------------------------------------
// Four one-byte values.

TEST(SectionioFourFlags, StoredOrderIsThirdFirstFourthSecond)
{
    const size_t member[] = {2, 0, 3, 1};
    for (size_t stored = 0; stored < 4; ++stored)
    {
        SCOPED_TRACE(stored);
        Record bytes(380);
        for (size_t i = 0; i < 4; ++i)
            bytes.Byte(i == stored ? 1 : 0);
        Reader r(bytes, 380);
        std::array<bool, 4> flags = {true, true, true, true};
        r.m_reader.ReadFourFlags(flags);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(i == member[stored], flags[i]) << i;
    }
}

// ---------------------------------------------------------------------------
// Tool mesh records.

// A wire tool record: tag 23, units, two floats.
Record Wire(Record r)
{
    return r.Count(23).Int(1).Flt(0.25f).Flt(3.5f);
}

// A one-triangle mesh record of the current form whose first point has this x.
Record Triangle(Record r, int32_t units, double x)
{
    r.Int(units).Count(3).P3(x, 0, 0).P3(1, 0, 0).P3(0, 1, 0);
    return r.Count(1).Count(0).Count(1).Count(2).P3(0, 0, 1);
}

// The fields after the tool: first name, integer, double, second name.
Record Names(Record r)
{
    return r.Text("first").Int(7).Dbl(2.5).Text("second");
}

TEST(SectionioToolMeshRecord, FieldsOfEachVersion)
{
    struct Case
    {
        const char* name;
        uint32_t version;
        std::string bytes;
        std::string firstName;
        size_t meshes;
    };
    // Three meshes: key 4, key 9 in inch, key 4 again, which replaces the first.
    Record meshes = Names(Wire(Record(266))).Size(3).Int(4).Int(1);
    meshes = Triangle(meshes, 1, 5.0).Int(9).Int(2);
    meshes = Triangle(meshes, 2, 6.0).Int(4).Int(1);
    meshes = Triangle(meshes, 1, 8.0);
    const Case cases[] = {
        {"NoFirstName150", 150, Wire(Record(150)).Int(7).Dbl(2.5).Text("second"), "", 0},
        {"FirstName151", 151, Names(Wire(Record(151))), "first", 0},
        {"NoMeshes265", 265, Names(Wire(Record(265))), "first", 0},
        {"Meshes266", 266, meshes, "first", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes, c.version);
        cadcam::qvNamedMeshRecord record;
        r.m_reader.ReadToolMeshRecord(record);
        EXPECT_EQ(0u, r.m_in.Left());
        const auto* wire = dynamic_cast<const cadcam::qvWireTool*>(record.GetTool().GetPointer());
        ASSERT_NE(nullptr, wire);
        EXPECT_EQ(3.5f, wire->GetSecondValue());
        EXPECT_TRUE(record.GetMesh().IsNull());
        EXPECT_EQ(c.firstName, record.GetFirstName());
        EXPECT_EQ("second", record.GetSecondName());
        EXPECT_EQ(7, record.GetIntegerValue());
        EXPECT_EQ(2.5, record.GetRealValue());
        ASSERT_EQ(c.meshes, record.GetMeshesById().size());
        if (c.meshes == 0)
            continue;
        const cadcam::qvTMesh<float>& four = *record.GetMeshesById().at(4);
        EXPECT_EQ(kMetric, four.GetUnits());
        EXPECT_EQ(8.0f, four.GetPointList()->front().x);
        const cadcam::qvTMesh<float>& nine = *record.GetMeshesById().at(9);
        EXPECT_EQ(kInch, nine.GetUnits());
        EXPECT_EQ(6.0f, nine.GetPointList()->front().x);
        EXPECT_EQ(1u, nine.GetNumberOfTriangles());
    }
}

TEST(SectionioToolMeshRecord, HugeMeshCountEndsAtTheStreamEnd)
{
    Reader r(Names(Wire(Record(380))).Size(0xFFFFFFFFu).Int(1), 380);
    cadcam::qvNamedMeshRecord record;
    ExpectError<qvmiscException>([&] { r.m_reader.ReadToolMeshRecord(record); }, 2018,
                                 binary_test::kEndOfStream);
    EXPECT_TRUE(record.GetTool().IsNull());
}

// ---------------------------------------------------------------------------
// Counts that the stream cannot back fail at its end, whatever they claim.

TEST(SectionioHugeCounts, FailCleanlyAtTheStreamEnd)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool sizes64;
        std::function<void(cadcam::qvBICadcamTypes2&)> read;
    };
    const Case cases[] = {
        {"Passes", Record(380).Int(1).Count(0xFFFFFFFFu).Count(0), false,
         [](cadcam::qvBICadcamTypes2& r)
         {
             TestToolPath path;
             r.ReadToolPath(path, path, path.m_markers);
         }},
        {"FitMoves", Record(380).Count(0xFFFFFFFFu).Move3(1), false,
         [](cadcam::qvBICadcamTypes2& r)
         {
             cadcam::qvTPPolyLineFit fit;
             r.ReadPolyLineFit(fit);
         }},
        {"HelixMoves", Record(380).Int(1).Count(0xFFFFFFFFu), false,
         [](cadcam::qvBICadcamTypes2& r)
         {
             qvAutoPointer<cadcam::qvTPSectionFit> fit;
             r.ReadFit(fit);
         }},
        {"Matrix64", Record(380, false, true).Size(0x7FFFFFFF).Size(0x7FFFFFFF).Dbl(1), true,
         [](cadcam::qvBICadcamTypes2& r)
         {
             cadcam::qvMatrixOfDoubles matrix;
             r.ReadDoubleMatrix(matrix);
         }},
        {"KeepParts", Record(380).Int(0).Size(0xFFFFFFFFu).Flt(1), false,
         [](cadcam::qvBICadcamTypes2& r)
         {
             qvAutoPointer<qvExtendedMoveAttribute> attribute;
             r.ReadMoveAttribute(attribute);
         }},
        {"InfoCells", Record(380).Int(2).Size(1).Size(0xFFFFFFFFu), false,
         [](cadcam::qvBICadcamTypes2& r)
         {
             qvAutoPointer<qvExtendedMoveAttribute> attribute;
             r.ReadMoveAttribute(attribute);
         }},
        {"AttributeRecords", Record(380).Size(0xFFFFFFFFu).Int(1).Size(1).Byte(1), false,
         [](cadcam::qvBICadcamTypes2& r)
         {
             cadcam::qvTPAttributes attributes;
             r.ReadAttributes(attributes);
         }},
        {"MarkerGroups", Record(380).Size(0xFFFFFFFFu), false,
         [](cadcam::qvBICadcamTypes2& r)
         {
             TestToolPath path;
             path.PushBack(MakeMove(1));
             r.ReadMarkers(path, path.m_markers);
         }},
        {"AxisSets", Record(380).Size(0xFFFFFFFFu), false,
         [](cadcam::qvBICadcamTypes2& r)
         {
             cadcam::qvAxisValuesList list;
             r.ReadAxisValuesList(list);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes, 380, false, c.sizes64);
        ExpectError<qvmiscException>([&] { c.read(r.m_reader); }, 2018, binary_test::kEndOfStream);
    }
}

// ---------------------------------------------------------------------------
// The writer front and the readers agree.

struct Written
{
    explicit Written(bool compact) : m_writer(m_out, compact) {}
    qvtest::MemoryOutput m_out;
    cadcam::qvBOCadcamTypes m_writer;
};

TEST(SectionioWriterFront, UnitsAndPointsTakeTheWidthsOfTheirMode)
{
    struct Case
    {
        bool compact;
        std::string units;
        std::string point;
    };
    const Case cases[] = {
        {false, binary_test::Bytes().U32(2), binary_test::Bytes().F64(1.5).F64(-2)},
        {true, binary_test::Bytes().U16(2), binary_test::Bytes().F32(1.5f).F32(-2.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.compact);
        Written units(c.compact);
        units.m_writer << kInch;
        EXPECT_EQ(c.units, units.m_out.Bytes());
        Written point(c.compact);
        point.m_writer << cadcam::qvTPoint2d<double>(1.5, -2.0);
        EXPECT_EQ(c.point, point.m_out.Bytes());

        Reader r(units.m_out.Bytes() + point.m_out.Bytes(), 380, c.compact);
        int32_t readUnits = 0;
        cadcam::qvTPoint2d<double> readPoint;
        r.m_reader.ReadUnits(readUnits);
        r.m_reader.ReadPoint2d(readPoint);
        EXPECT_EQ(2, readUnits);
        EXPECT_EQ(1.5, readPoint.x);
        EXPECT_EQ(-2.0, readPoint.y);
        EXPECT_EQ(0u, r.m_in.Left());
    }
}

TEST(SectionioWriterFront, MeshReadsBackWithUnitsPointsAndTriangles)
{
    typedef cadcam::qvTMesh<double> Mesh;
    typedef cadcam::qvMeshTriangle<cadcam::qvTPoint3d<double>> Tri;
    typedef cadcam::qvTPoint3d<double> P;
    qvAutoPointer<Mesh::PointList> points(
        new Mesh::PointList{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0.25, 0.5, 2)});
    qvAutoPointer<Mesh::TriangleList> triangles(
        new Mesh::TriangleList{Tri(0, 1, 2, P(0, 0, 1)), Tri(1, 3, 2, P(0.5, 0, 0.75))});
    const Mesh mesh(points, triangles, kInch);
    for (bool compact : {false, true})
    {
        SCOPED_TRACE(compact);
        Written out(compact);
        out.m_writer << mesh;
        Reader r(out.m_out.Bytes(), 380, compact);
        Mesh read(kMetric);
        r.m_reader.ReadMesh(read);
        EXPECT_EQ(0u, r.m_in.Left());
        EXPECT_EQ(kInch, read.GetUnits());
        ASSERT_EQ(4u, read.GetNumberOfPoints());
        EXPECT_EQ(0.25, read.GetPointList()->back().x);
        EXPECT_EQ(2.0, read.GetPointList()->back().z);
        ASSERT_EQ(2u, read.GetNumberOfTriangles());
        const Tri& second = read.GetTriangleList()->back();
        EXPECT_EQ(3u, second.m_vertexIndex[1]);
        EXPECT_EQ(0.75, second.m_normal.z);
    }
}

TEST(SectionioWriterFront, ToolIsWrittenAsTheToolWriterWritesIt)
{
    const cadcam::qvEndMill endMill;
    const cadcam::qvWireTool wire(0.25f, 3.5f, kInch);
    for (bool compact : {false, true})
        for (const cadcam::qvTool* tool : {static_cast<const cadcam::qvTool*>(&endMill),
                                           static_cast<const cadcam::qvTool*>(&wire)})
        {
            SCOPED_TRACE(compact);
            Written front(compact);
            front.m_writer << *tool;
            qvtest::MemoryOutput direct;
            cadcam::qvBOTools(direct, compact).WriteTool(*tool);
            EXPECT_EQ(direct.Bytes(), front.m_out.Bytes());

            Reader r(front.m_out.Bytes(), 380, compact);
            qvAutoPointer<cadcam::qvTool> read;
            r.m_reader.ReadTool(read, 1);
            EXPECT_EQ(0u, r.m_in.Left());
            ASSERT_FALSE(read.IsNull());
            EXPECT_EQ(typeid(*tool), typeid(*read));
            EXPECT_EQ(tool->GetUnits(), read->GetUnits());
            EXPECT_EQ(tool->GetFluteLength(), read->GetFluteLength());
        }
}

TEST(SectionioWriterFront, WritesChainOnTheStream)
{
    Written out(false);
    misc::qvBinOutputStream& stream = out.m_writer << kMetric;
    EXPECT_EQ(&out.m_out, &stream);
}

} // namespace

} // namespace test_sectionio_records
