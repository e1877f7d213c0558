#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "post/machine/qvIMachineStream.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace test_machine_file_sets
{

namespace
{

struct NamingCase
{
    const char* path;
    const char* name;
    const char* fileName;
    const char* directory;
    const char* xml;
    const char* gif;
};

TEST(MachineFileSet, NamesEveryMemberFromTheMachinePathInLowerCase)
{
    const NamingCase cases[] = {
        {"C:\\Machines\\Mill5X.Mdf", "mill5x", "mill5x.mdf", "c:\\machines\\",
         "c:\\machines\\mill5x.xml", "c:\\machines\\mill5x.gif"},
        // The machine file's own extension plays no part.
        {"C:\\Machines\\Mill5X", "mill5x", "mill5x", "c:\\machines\\", "c:\\machines\\mill5x.xml",
         "c:\\machines\\mill5x.gif"},
        // No directory: the current one.
        {"Mill5X.xml", "mill5x", "mill5x.xml", "", "mill5x.xml", "mill5x.gif"},
        // Only the last dot starts the extension.
        {"/Cells/Mill.5X.MDF", "mill.5x", "mill.5x.mdf", "/cells/", "/cells/mill.5x.xml",
         "/cells/mill.5x.gif"},
        // A path ending with a separator is all directory.
        {"C:\\Machines\\", "", "", "c:\\machines\\", "c:\\machines\\.xml", "c:\\machines\\.gif"},
    };
    for (const NamingCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        qvIMachineStream stream(c.path);
        EXPECT_EQ(c.name, stream.GetName());
        EXPECT_EQ(c.fileName, stream.GetFileName());
        EXPECT_EQ(c.directory, stream.GetDirectory());
        const qvIMachineStream::FileNameStreamPointer xml = stream.GetXMLStream();
        EXPECT_EQ(c.xml, xml->GetFileName());
        EXPECT_FALSE(xml->GetFlag());
        EXPECT_EQ(c.gif, stream.GetGIFStream()->GetFileName());
        EXPECT_FALSE(stream.ReadSTLToEnd());
    }
}

TEST(MachineFileSet, PicturesTakeOnlyTheNamePartOfTheGivenName)
{
    qvIMachineStream stream("C:\\Machines\\Mill5X.Mdf");
    for (const char* name : {"Rails.Bmp", "pictures\\rails.bmp", "D:/Other/RAILS", "rails.gif"})
    {
        SCOPED_TRACE(name);
        const qvIMachineStream::FileNameStreamPointer bmp = stream.GetBMPStream(name);
        EXPECT_EQ("c:\\machines\\rails.bmp", bmp->GetFileName());
        EXPECT_FALSE(bmp->GetFlag());
    }
}

// A derived set that keeps its files elsewhere: the naming goes through the
// virtual directory and file name.
class RedirectedStream : public qvIMachineStream
{
public:
    RedirectedStream() : qvIMachineStream("C:\\Machines\\Mill5X.Mdf") {}
    std::string GetDirectory() override { return "d:\\copies\\"; }
    std::string GetFileName() override { return "lathe.mdf"; }
};

TEST(MachineFileSet, NamingAsksTheVirtualDirectoryAndFileName)
{
    RedirectedStream stream;
    EXPECT_EQ("d:\\copies\\lathe.xml", stream.GetXMLStream()->GetFileName());
    EXPECT_EQ("d:\\copies\\lathe.gif", stream.GetGIFStream()->GetFileName());
    EXPECT_EQ("d:\\copies\\rails.bmp", stream.GetBMPStream("Rails.bmp")->GetFileName());
    EXPECT_EQ("mill5x", stream.GetName());
}

std::string BinarySTLWithOneFacet()
{
    std::string bytes(80, ' ');
    bytes.replace(0, 6, "binary");
    bytes += std::string("\x01\x00\x00\x00", 4);
    bytes += std::string(50, '\0');
    return bytes;
}

const char kAsciiSTL[] = "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                         "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n";

// A machine kept on disk with names in capitals, and a set built from a path
// in yet another case: every member is found under its real name.
class MachineOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_folder.File("Cells/Mill"));
        qvtest::WriteFileBytes(m_folder.File("Cells/Mill/Mill5X.XML"), "<machine_definition/>");
        qvtest::WriteFileBytes(m_folder.File("Cells/Mill/Head.STL"), BinarySTLWithOneFacet());
        qvtest::WriteFileBytes(m_folder.File("Cells/Mill/Table.stl"), kAsciiSTL);
        fs::create_directories(m_folder.File("Cells/Mill/Folder.stl"));
    }

    // The set's own (lower-case) name of a member.
    std::string Member(const std::string& name) const
    {
        std::string directory = m_folder.File("cells/mill/");
        misc::ToLower(directory);
        return directory + name;
    }

    qvtest::TempFolder m_folder;
};

TEST_F(MachineOnDisk, FindsFilesWhoseNamesDifferInCase)
{
    qvIMachineStream stream(m_folder.File("CELLS/MILL/mill5x.mdf"));
    EXPECT_EQ(Member("mill5x.xml"), stream.GetXMLStream()->GetFileName());
    EXPECT_TRUE(stream.IsDefinitionAvailable());
    EXPECT_FALSE(stream.IsGIFAvailable());
    EXPECT_TRUE(stream.FileExists(Member("head.stl")));
    EXPECT_TRUE(stream.CheckFileExists(Member("head.stl")));
    // Separators as Windows writes them.
    std::string backslashed = Member("table.stl");
    for (char& c : backslashed)
        c = c == '/' ? '\\' : c;
    EXPECT_TRUE(stream.FileExists(backslashed));
    EXPECT_FALSE(stream.FileExists(Member("folder.stl")));
    EXPECT_FALSE(stream.FileExists(Member("missing.stl")));
    EXPECT_FALSE(stream.FileExists(""));
}

TEST_F(MachineOnDisk, OpensABinarySTLFromItsStartAndLeavesAsciiToTheCaller)
{
    qvIMachineStream stream(m_folder.File("cells/mill/Mill5X.mdf"));
    const misc::qvAutoPointer<misc::qvBinInputStream> binary =
        stream.OpenSTLStream(Member("head.stl"));
    ASSERT_FALSE(binary.IsNull());
    std::string header(84, '\0');
    uint64_t count = header.size();
    binary->Read(&header[0], count);
    EXPECT_EQ(BinarySTLWithOneFacet().substr(0, 84), header);

    EXPECT_TRUE(stream.OpenSTLStream(Member("table.stl")).IsNull());
    EXPECT_TRUE(stream.OpenSTLStream(Member("missing.stl")).IsNull());
    // The kind is that of the set's STL of the name part; the stream is on
    // the path as given, which here names nothing: its first read fails.
    const misc::qvAutoPointer<misc::qvBinInputStream> elsewhere =
        stream.OpenSTLStream(m_folder.File("elsewhere/HEAD.stl"));
    ASSERT_FALSE(elsewhere.IsNull());
    count = 1;
    try
    {
        elsewhere->Read(&header[0], count);
        ADD_FAILURE() << "read from a missing file";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(2148u, e.GetErrorCode());
    }
}

} // namespace

} // namespace test_machine_file_sets
