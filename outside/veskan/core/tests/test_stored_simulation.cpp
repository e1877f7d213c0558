#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "outside/veskan/core/qvVeskanOperationCollection.h"
#include "outside/veskan/core/qvVeskanSerializationServices.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "outside/veskan/model/qvVeskanSimulation.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

namespace test_stored_simulation
{

using namespace core_fixtures;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian byte fixtures.
struct Bytes
{
    std::string text;
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& I64(int64_t v) { return Raw(&v, 8); }
    Bytes& Str(const std::string& s) { return U32(uint32_t(s.size())).Raw(s.data(), s.size()); }
    Bytes& Raw(const void* data, size_t size)
    {
        text.append(static_cast<const char*>(data), size);
        return *this;
    }
};

// The mark, version 1 and one operation up to its posted-path flag.
Bytes OneOperationHead()
{
    Bytes b;
    b.Raw("QVSIMOBJ", 8).U32(1).U32(1);
    b.Str("").U32(0).I64(7).Str("op");    // header, axis names, number, comment
    b.U32(0).U32(0).U32(0).U32(0).U32(0); // tools, transforms, mountings, jobs, stops
    return b;
}

TEST(StoredSimulation, KeepsOperationsToolsAndMoves)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("part.bin");
    OperationList list = ThreeOperations();
    cadcam::qvMatrix<double, 4, 4> matrix;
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
    auto written = list.begin();
    for (const qvVeskanCADCAMInputOperation& op : read->GetOperations())
    {
        SCOPED_TRACE(op.GetNumber());
        EXPECT_EQ(written->GetNumber(), op.GetNumber());
        EXPECT_EQ(written->GetComment(), op.GetComment());
        EXPECT_EQ(written->GetAxisNames(), op.GetAxisNames());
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

TEST(StoredSimulation, RefusesBadFilesWithTheirTexts)
{
    qvtest::TempFolder folder;
    const std::string path = folder.File("bad.bin");
    const std::string prefix = "The stored simulation " + path;
    const std::string huge = "\xff\xff\xff\x7f";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty", "", "The file " + path + " is not a stored simulation."},
        {"a CL file", "QV_OP_START\n", "The file " + path + " is not a stored simulation."},
        {"no version", Bytes().Raw("QVSIMOBJ", 8).U8(1).text, prefix + " ends too early."},
        {"version 2", Bytes().Raw("QVSIMOBJ", 8).U32(2).U32(0).text,
         prefix + " has version 2; this core reads version 1."},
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
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::WriteFileBytes(path, c.bytes);
        qvtest::ExpectError<misc::qvException>(
            [&path] { qvVeskanSerializationServices::RetrieveSimulationObject(path); }, 0, c.text);
    }
    // The smallest file: no operations.
    qvtest::WriteFileBytes(path, Bytes().Raw("QVSIMOBJ", 8).U32(1).U32(0).text);
    EXPECT_TRUE(
        qvVeskanSerializationServices::RetrieveSimulationObject(path)->GetOperations().empty());
    qvtest::ExpectError<misc::qvException>(
        [&folder]
        { qvVeskanSerializationServices::RetrieveSimulationObject(folder.File("none.bin")); },
        0, "The stored simulation " + folder.File("none.bin") + " cannot be opened.");
}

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
    for (size_t size = 8; size < bytes.size(); ++size)
    {
        SCOPED_TRACE(size);
        qvtest::WriteFileBytes(path, bytes.substr(0, size));
        try
        {
            qvVeskanSerializationServices::RetrieveSimulationObject(path);
            ADD_FAILURE() << "read";
        }
        catch (const misc::qvException& e)
        {
            const std::string text = e.GetErrorMessage();
            const bool known = text == prefix + " ends too early." ||
                               text == prefix + " is corrupt: a count exceeds the bytes left." ||
                               text.rfind(prefix + " holds a tool that cannot be read: ", 0) == 0;
            EXPECT_TRUE(known) << text;
        }
    }
}

} // namespace test_stored_simulation
