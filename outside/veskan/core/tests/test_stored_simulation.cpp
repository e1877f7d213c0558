/*
 * Round-trips simulations through qvVeskanSerializationServices and feeds its reader hand-built
 * byte strings, to pin down the stored format and the text of the refusals. Two tests fill a
 * simulation, store it, read it back, compare the values and then store the result again to
 * compare the bytes. The others build files with the chained Bytes writer, or cut a stored file
 * short, and check what RetrieveSimulationObject returns or throws. The files live in a temporary
 * folder that each test creates for itself, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "outside/veskan/core/qvVeskanSerializationServices.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "outside/veskan/model/qvToolPathGraphic.h"
#include "outside/veskan/model/qvVeskanSimulation.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_stored_simulation
{

using namespace core_fixtures;

// Binary mode keeps line-end translation from altering the bytes under comparison. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian byte fixtures.
struct Bytes
{
    // Grows by appending only, so the order of the calls is the order of the fields in the file.
    std::string text;
    // The numeric writers hand their value's memory to Raw without swapping bytes, so the fixtures
    // have their intended order on a little-endian machine.
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& I64(int64_t v) { return Raw(&v, 8); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& F64(double v) { return Raw(&v, 8); }
    // A text is its length in four bytes, then its characters with no terminator: Str("op")
    // appends 02 00 00 00 6f 70, and Str("") just four zero bytes.
    Bytes& Str(const std::string& s) { return U32(uint32_t(s.size())).Raw(s.data(), s.size()); }
    // Returns the object itself so that calls can be chained. On a temporary, the result must be
    // copied before the full expression ends, as the callers do by initialising a Bytes or taking
    // the text.
    Bytes& Raw(const void* data, size_t size)
    {
        text.append(static_cast<const char*>(data), size);
        return *this;
    }
};

// The mark, the version and one operation up to its posted-path flag.
Bytes OneOperationHead(uint32_t version = 1)
{
    Bytes b;
    // The mark is written with Raw because it has no length in front; the 1 after the version is
    // the operation count.
    b.Raw("QVSIMOBJ", 8).U32(version).U32(1);
    b.Str("").U32(0).I64(7).Str("op");    // header, axis names, number, comment
    // Each of the five lists is just a zero count, so the next byte a caller adds is the
    // posted-path flag.
    b.U32(0).U32(0).U32(0).U32(0).U32(0); // tools, transforms, mountings, jobs, stops
    return b;
}

// A version 2 file up to the attribute count of its one move of one axis.
Bytes OneMoveWithAttributes()
{
    // The added fields are the posted-path flag 1, one move, and one axis per move. The axis count
    // stands once, before the moves, and not in each move.
    Bytes b = OneOperationHead(2).U8(1).U32(1).U32(1);
    // A caller must go on with the attribute count, which version 2 has after the move's name.
    b.F32(5).U8(0).F32(0).F32(0).F32(0).I32(0).Str(
        ""); // value, flags, feed, speed, time, kind, name
    return b;
}

// Attributes compared by what they hold.
std::string Describe(const cadcam::qvEnrichedPostedMove::AttributeList& attributes)
{
    // Turns each attribute into text and joins the texts in list order, so a changed value, a lost
    // attribute and a swapped pair all show as a string difference. An empty list gives an empty
    // string.
    struct Describer : qvExtendedMoveAttributeVisitor
    {
        void Visit(qvThreadAttribute& a) override
        {
            // The cast selects the const overload. Without it the call would resolve to this same
            // function and recurse without end.
            Visit(static_cast<const qvThreadAttribute&>(a));
        }
        void Visit(const qvThreadAttribute& a) override
        {
            // std::to_string prints floating-point values with six decimals, so 1.5 and -2.25
            // become "1.500000 -2.250000"; the two flags follow as adjacent digits.
            text += "thread " + std::to_string(a.GetFirstValue()) + " " +
                    std::to_string(a.GetSecondValue()) + " " + std::to_string(a.GetFirstFlag()) +
                    std::to_string(a.GetSecondFlag()) + ";";
        }
        void Visit(const qvAdditionalInfoAttribute& a) override
        {
            text += "info";
            for (auto line = a.GetTableBegin(); line != a.GetTableEnd(); ++line)
            {
                // Brackets enclose a line and a bar ends each cell, so a line without cells, "[]",
                // differs from a line with one empty cell, "[|]". The lines {"Coolant", "on"},
                // {"one cell"} and {} give " [Coolant|on|] [one cell|] []".
                text += " [";
                for (const std::string& cell : *line)
                    text += cell + "|";
                text += "]";
            }
            text += ";";
        }
        void Visit(const qvKeepPartsAttribute& a) override
        {
            text += "keep";
            for (const auto& p : a.GetPoints())
                text += " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                        std::to_string(p.z);
            text += ";";
        }
        // Catches an attribute that arrives only as the base type, so that it still leaves a trace
        // in the text and cannot pass for an absent one.
        void Visit(const qvExtendedMoveAttribute&) override { text += "?;"; }
        std::string text;
    } describer;
    for (const auto& attribute : attributes)
        attribute->AcceptVisitor(describer);
    return describer.text;
}

// Plain float vectors let EXPECT_EQ compare the points exactly and print them when they differ.
std::vector<std::vector<float>> Coordinates(const std::vector<cadcam::qvTPoint3d<float>>& points)
{
    std::vector<std::vector<float>> coordinates;
    for (const cadcam::qvTPoint3d<float>& p : points)
        coordinates.push_back({p.x, p.y, p.z});
    return coordinates;
}

TEST(StoredSimulation, KeepsMoveAttributesAndTheGraphic)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("part.bin");
    OperationList list = ThreeOperations();
    cadcam::qvEnrichedPostedTP& posted = *list.front().GetEnrichedPostedTP();
    // Two moves are needed: the first gets the attributes, the second must come back with none.
    // Being fatal, the check also protects the std::next further down.
    ASSERT_GE(posted.GetMoveCount(), 2u);
    cadcam::qvEnrichedPostedMove::AttributeList attributes;
    qvThreadAttribute* thread = new qvThreadAttribute(1.5, -2.25);
    thread->SetSecondFlag(true);
    attributes.emplace_back(thread);
    qvAdditionalInfoAttribute* info = new qvAdditionalInfoAttribute;
    info->AddLine({"Coolant", "on"});
    info->AddLine({"one cell"});
    // A line without cells has to survive as a line of its own, not vanish from the table.
    info->AddLine({});
    attributes.emplace_back(info);
    attributes.emplace_back(new qvKeepPartsAttribute({{1, 2, 3}, {-4, 5.5f, 0}}));
    posted.begin()->SetAttributes(attributes);
    // Taken as text before storing, so the expectation no longer depends on the attribute objects.
    const std::string expected = Describe(attributes);

    typedef veskan::qvToolPathGraphic<float> Graphic;
    // The part has three points but colours only at keys 0 and 2, so the keys must be stored as
    // well: a reader that numbered the colours in sequence would put the second one at key 1.
    Graphic::qvToolPathGraphicPart part(true);
    *part.m_points = {{0, 0, 0}, {10, -2, 5}, {3, 4, -1}};
    (*part.m_colorMap)[0] = veskan::qvToolPathGraphicColor(1, 0, 0);
    (*part.m_colorMap)[2] = veskan::qvToolPathGraphicColor(0, 0.5f, 1);
    part.m_furtherPoints[1] = {{7, 8, 9}};
    part.m_thirdInt = 4;
    // A part without added points, and with the opposite flag, exercises the zero counts and shows
    // that the flag is kept per part.
    Graphic::qvToolPathGraphicPart empty(false);
    qvVeskanSimulation simulation;
    simulation.SetOperations(list);
    simulation.SetToolpathGraphic(misc::qvAutoPointer<Graphic>(
        new Graphic(measures::qvUnitsFactory::INCH, Graphic::PartList{part, empty}, true)));
    qvVeskanSerializationServices::StoreSimulationObject(simulation, path);

    const misc::qvAutoPointer<qvVeskanSimulation> read =
        qvVeskanSerializationServices::RetrieveSimulationObject(path);
    const cadcam::qvEnrichedPostedTP& back = *read->GetOperations().front().GetEnrichedPostedTP();
    EXPECT_EQ(expected, Describe(back.begin()->GetAttributes()));
    // Attributes belong to one move; those of the first must not spill over to the next.
    EXPECT_EQ("", Describe(std::next(back.begin())->GetAttributes()));

    const misc::qvAutoPointer<Graphic>& graphic = read->GetToolpathGraphic();
    ASSERT_FALSE(graphic.IsNull());
    EXPECT_EQ(measures::qvUnitsFactory::INCH, graphic->GetUnits());
    EXPECT_TRUE(graphic->GetFlag());
    // Only the three main points count. The further point {7, 8, 9} adds nothing here and does not
    // widen the box either: its z of 9 would otherwise exceed the expected maximum of 5.
    EXPECT_EQ(3, graphic->GetPointCount());
    // The smallest y among 0, -2 and 4.
    EXPECT_EQ(-2.0f, graphic->GetBox()->m_min.y);
    EXPECT_EQ(5.0f, graphic->GetBox()->m_max.z);
    // Fatal, because front() and back() below need the parts to exist.
    ASSERT_EQ(2u, graphic->GetParts()->size());
    const Graphic::qvToolPathGraphicPart& first = graphic->GetParts()->front();
    EXPECT_EQ(Coordinates(*part.m_points), Coordinates(*first.m_points));
    EXPECT_EQ(*part.m_colorMap, *first.m_colorMap);
    EXPECT_EQ(0.5f, first.m_colorMap->at(2).m_green);
    for (size_t i = 0; i < part.m_furtherPoints.size(); ++i)
        EXPECT_EQ(Coordinates(part.m_furtherPoints[i]), Coordinates(first.m_furtherPoints[i]));
    EXPECT_EQ(4, first.m_thirdInt);
    EXPECT_TRUE(first.m_flag);
    EXPECT_FALSE(graphic->GetParts()->back().m_flag);
    EXPECT_TRUE(graphic->GetParts()->back().m_points->empty());

    // Written again, the same bytes.
    const std::string again = folder.File("again.bin");
    qvVeskanSerializationServices::StoreSimulationObject(*read, again);
    // Reaches further than the comparisons above: whatever the writer puts out but the reader
    // loses or alters would change the second file.
    EXPECT_EQ(ReadBytes(path), ReadBytes(again));
}

// Files of the first version keep reading: no attributes, no graphic.
TEST(StoredSimulation, ReadsTheFirstVersion)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("old.bin");
    // The same posted-path fields as in version 2: flag 1, one move, one axis.
    Bytes b = OneOperationHead(1).U8(1).U32(1).U32(1);
    // The flags byte 1 marks the move as rapid, and 100 is its feed. The file ends right after the
    // name, where version 2 would go on with an attribute count and, after the operations, a
    // graphic flag.
    b.F32(5).U8(1).F32(100).F32(0).F32(0).I32(0).Str("N10");
    qvtest::WriteFileBytes(path, b.text);
    const misc::qvAutoPointer<qvVeskanSimulation> read =
        qvVeskanSerializationServices::RetrieveSimulationObject(path);
    ASSERT_EQ(1u, read->GetOperations().size());
    const cadcam::qvEnrichedPostedTP& posted = *read->GetOperations().front().GetEnrichedPostedTP();
    ASSERT_EQ(1u, posted.GetMoveCount());
    EXPECT_EQ(5.0f, posted.GetFirstMove().GetAxisValue(0));
    EXPECT_TRUE(posted.GetFirstMove().GetRapid());
    EXPECT_EQ("N10", posted.GetFirstMove().GetName());
    EXPECT_TRUE(posted.GetFirstMove().GetAttributes().empty());
    EXPECT_TRUE(read->GetToolpathGraphic().IsNull());
}

TEST(StoredSimulation, KeepsOperationsToolsAndMoves)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("part.bin");
    OperationList list = ThreeOperations();
    cadcam::qvMatrix<double, 4, 4> matrix;
    // Every element gets a different value, so swapped rows and columns would show: (1, 3) holds 1
    // * 4 + 3 = 7, while (3, 1) holds 13.
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            matrix(r, c) = double(r * 4 + c);
    list.front().SetTransforms({{"holder_transform", matrix}});
    list.front().SetMountings({{"vise", "table"}});
    list.front().SetToolJobs({qvVeskanOperationDefines::ToolJob("COOLNT", "ON")});
    list.front().SetStopPositions({2, 5});
    qvVeskanSimulation simulation;
    simulation.SetOperations(list);
    qvVeskanSerializationServices::StoreSimulationObject(simulation, path);

    const misc::qvAutoPointer<qvVeskanSimulation> read =
        qvVeskanSerializationServices::RetrieveSimulationObject(path);
    ASSERT_FALSE(read.IsNull());
    ASSERT_EQ(3u, read->GetOperations().size());
    // Walks the written list in step with the operations read, which is why their number is
    // asserted first.
    auto written = list.begin();
    for (const qvVeskanCADCAMInputOperation& op : read->GetOperations())
    {
        SCOPED_TRACE(op.GetNumber());
        EXPECT_EQ(written->GetNumber(), op.GetNumber());
        EXPECT_EQ(written->GetComment(), op.GetComment());
        EXPECT_EQ(written->GetAxisNames(), op.GetAxisNames());
        // Fatal, since the loop indexes both tool lists with the same t.
        ASSERT_EQ(written->GetTools().size(), op.GetTools().size());
        for (size_t t = 0; t < op.GetTools().size(); ++t)
        {
            const opCollection::qvVeskanTool before(written->GetTools()[t]);
            const opCollection::qvVeskanTool after(op.GetTools()[t]);
            EXPECT_EQ(before.GetNumber(), after.GetNumber());
            EXPECT_EQ(before.GetType(), after.GetType());
            EXPECT_DOUBLE_EQ(before.GetDiameter(), after.GetDiameter());
            EXPECT_EQ(before.GetComment(), after.GetComment());
        }
        const auto& a = *written->GetEnrichedPostedTP();
        const auto& b = *op.GetEnrichedPostedTP();
        ASSERT_EQ(a.GetMoveCount(), b.GetMoveCount());
        auto m = a.begin();
        for (const cadcam::qvEnrichedPostedMove& move : b)
        {
            // Exact comparison is right here: the values are stored as 32-bit floats and not as
            // rounded text. Axis 1 is not compared by value but still counts in the byte
            // comparison at the end.
            EXPECT_EQ(m->GetAxisValue(0), move.GetAxisValue(0));
            EXPECT_EQ(m->GetAxisValue(2), move.GetAxisValue(2));
            EXPECT_EQ(m->GetRapid(), move.GetRapid());
            EXPECT_EQ(m->GetTime(), move.GetTime());
            EXPECT_EQ(m->GetFeedRate(), move.GetFeedRate());
            EXPECT_EQ(m->GetName(), move.GetName());
            ++m;
        }
        ++written;
    }
    const qvVeskanCADCAMInputOperation& first = read->GetOperations().front();
    ASSERT_EQ(1u, first.GetTransforms().size());
    EXPECT_EQ("holder_transform", first.GetTransforms()[0].first);
    EXPECT_DOUBLE_EQ(7.0, first.GetTransforms()[0].second(1, 3));
    EXPECT_EQ((qvVeskanCADCAMInputOperation::MountingList{{"vise", "table"}}),
              first.GetMountings());
    ASSERT_EQ(1u, first.GetToolJobs().size());
    EXPECT_EQ("ON", first.GetToolJobs()[0].m_second);
    EXPECT_EQ((std::vector<unsigned>{2, 5}), first.GetStopPositions());
    // Written again, the same bytes.
    const std::string again = folder.File("again.bin");
    qvVeskanSerializationServices::StoreSimulationObject(*read, again);
    EXPECT_EQ(ReadBytes(path), ReadBytes(again));
}

// Each malformed file must raise qvException with its exact text, which separates four situations:
// no mark, an unreadable version, data that stops early and data that contradicts itself.
TEST(StoredSimulation, RefusesBadFilesWithTheirTexts)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("bad.bin");
    const std::string prefix = "The stored simulation " + path;
    // Read as a little-endian number this is 0x7FFFFFFF, or 2147483647: positive even in a signed
    // 32-bit field and far more than the bytes left in these files. The reader has to refuse such
    // a count before it reserves memory or loops over it.
    const std::string huge = "\xff\xff\xff\x7f";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Apart from the field under test the bytes are well formed up to that point, so the expected
    // text can come from that check alone. In "thread flags 4" the kind 1 and both doubles are
    // valid, and 4 is outside the 0 to 3 that two flag bits can express. In "a byte after the end"
    // the first zero is the posted-path flag and ends a complete version 1 file, so the second is
    // surplus.
    const std::vector<Case> cases = {
        {"empty", "", "The file " + path + " is not a stored simulation."},
        {"a CL file", "QV_OP_START\n", "The file " + path + " is not a stored simulation."},
        {"no version", Bytes().Raw("QVSIMOBJ", 8).U8(1).text, prefix + " ends too early."},
        {"version 3", Bytes().Raw("QVSIMOBJ", 8).U32(3).U32(0).text,
         prefix + " has version 3; this core reads versions 1 to 2."},
        {"version 0", Bytes().Raw("QVSIMOBJ", 8).U32(0).U32(0).text,
         prefix + " has version 0; this core reads versions 1 to 2."},
        {"huge operation count", Bytes().Raw("QVSIMOBJ", 8).U32(1).Raw(huge.data(), 4).text,
         prefix + " is corrupt: a count exceeds the bytes left."},
        {"huge text",
         Bytes().Raw("QVSIMOBJ", 8).U32(1).U32(1).Raw(huge.data(), 4).text + std::string(40, '\0'),
         prefix + " is corrupt: a count exceeds the bytes left."},
        {"posted flag 2", OneOperationHead().U8(2).text,
         prefix + " is corrupt: a posted-path flag is neither 0 nor 1."},
        {"huge move count", OneOperationHead().U8(1).Raw(huge.data(), 4).U32(3).text,
         prefix + " is corrupt: a count exceeds the bytes left."},
        {"huge axis count", OneOperationHead().U8(1).U32(1).Raw(huge.data(), 4).text,
         prefix + " is corrupt: an axis count is out of range."},
        {"moves without axes", OneOperationHead().U8(1).U32(1).U32(0).text,
         prefix + " is corrupt: an axis count is out of range."},
        {"a byte after the end", OneOperationHead().U8(0).U8(0).text,
         prefix + " is corrupt: bytes follow the last operation."},
        {"unknown attribute kind", OneMoveWithAttributes().U32(1).U8(4).U32(0).text,
         prefix + " is corrupt: a move attribute has the unknown kind 4."},
        {"thread flags 4", OneMoveWithAttributes().U32(1).U8(1).F64(1).F64(2).U8(4).U8(0).text,
         prefix + " is corrupt: a thread attribute has unknown flags."},
        {"huge attribute count", OneMoveWithAttributes().Raw(huge.data(), 4).text,
         prefix + " is corrupt: a count exceeds the bytes left."},
        {"huge info lines", OneMoveWithAttributes().U32(1).U8(2).Raw(huge.data(), 4).text,
         prefix + " is corrupt: a count exceeds the bytes left."},
        {"graphic flag 2", OneOperationHead(2).U8(0).U8(2).text,
         prefix + " is corrupt: a graphic flag is neither 0 nor 1."},
        {"graphic units 3", OneOperationHead(2).U8(0).U8(1).I32(3).U8(0).U32(0).text,
         prefix + " is corrupt: the graphic's units are neither 1 nor 2."},
        {"huge part count", OneOperationHead(2).U8(0).U8(1).I32(1).U8(0).Raw(huge.data(), 4).text,
         prefix + " is corrupt: a count exceeds the bytes left."},
        {"no graphic flag", OneOperationHead(2).U8(0).text, prefix + " ends too early."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same path is reused for all cases because the expected texts contain it.
        qvtest::WriteFileBytes(path, c.bytes);
        qvtest::ExpectError<misc::qvException>(
            [&path] { qvVeskanSerializationServices::RetrieveSimulationObject(path); }, 0, c.text);
    }
    // The smallest file: no operations.
    qvtest::WriteFileBytes(path, Bytes().Raw("QVSIMOBJ", 8).U32(1).U32(0).text);
    // The 16 bytes are complete only in version 1; version 2 needs a graphic flag after the
    // operations, as the case "no graphic flag" shows.
    EXPECT_TRUE(
        qvVeskanSerializationServices::RetrieveSimulationObject(path)->GetOperations().empty());
    // This file was never written, so the failure comes from opening it and has a text of its own.
    qvtest::ExpectError<misc::qvException>(
        [&folder]
        { qvVeskanSerializationServices::RetrieveSimulationObject(folder.File("none.bin")); },
        0, "The stored simulation " + folder.File("none.bin") + " cannot be opened.");
}

// Tries every prefix from the bare mark up to one byte short of the whole file. None may be read
// as a smaller valid simulation, and none may fail with anything but a known qvException text.
TEST(StoredSimulation, EveryCutOfAStoredFileIsRefused)
{
    qvtest::TempFolder folder;
    const std::string whole = folder.File("whole.bin");
    qvVeskanSimulation simulation;
    simulation.SetOperations(ThreeOperations());
    qvVeskanSerializationServices::StoreSimulationObject(simulation, whole);
    const std::string bytes = ReadBytes(whole);
    const std::string path = folder.File("cut.bin");
    const std::string prefix = "The stored simulation " + path;
    // Starts at 8, the length of the mark: a shorter file would be refused as no stored
    // simulation, which is not among the texts accepted below.
    for (size_t size = 8; size < bytes.size(); ++size)
    {
        SCOPED_TRACE(size);
        qvtest::WriteFileBytes(path, bytes.substr(0, size));
        try
        {
            qvVeskanSerializationServices::RetrieveSimulationObject(path);
            // Reached only if the cut file was read without an exception.
            ADD_FAILURE() << "read";
        }
        catch (const misc::qvException& e)
        {
            const std::string text = e.GetErrorMessage();
            // A cut inside a field ends too early, while one behind a count may leave fewer bytes
            // than the count demands. For a tool only the start of the text is compared, because
            // the rest varies with the reason; rfind with position 0 matches at the very beginning
            // or not at all.
            const bool known = text == prefix + " ends too early." ||
                               text == prefix + " is corrupt: a count exceeds the bytes left." ||
                               text.rfind(prefix + " holds a tool that cannot be read: ", 0) == 0;
            EXPECT_TRUE(known) << text;
        }
    }
}

} // namespace test_stored_simulation
