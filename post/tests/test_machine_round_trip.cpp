#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvV2XMLWriter.h"
#include "post/machine/qvVeskinMachDef.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_machine_round_trip
{
namespace
{

namespace fs = std::filesystem;
using measures::qvUnitsFactory;
using veskan::qvVeskinMachDef;

typedef misc::qvAutoPointer<qvVeskinMachDef> MachinePointer;

const char* const kMachines[] = {"mill3x", "mill4x", "mill5x_hh", "mill5x_tt", "mill5x_ht"};

MachinePointer ReadMachine(const std::string& xmlPath)
{
    qvIMachineStream stream(xmlPath);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    const misc::qvAutoPointer<qvUnitsFactory::Units> metric(
        new qvUnitsFactory::Units(qvUnitsFactory::METRIC));
    return reader.Read(metric, true, true);
}

void WriteMachine(const std::string& xmlPath, qvVeskinMachDef& machine)
{
    veskan::qvV2XMLWriter writer(xmlPath, &machine);
    writer.Write();
}

// Name -> kind code and, for meshes, triangle count, of every map of a machine.
std::map<std::string, std::pair<int, size_t>> Contents(const qvVeskinMachDef& machine,
                                                       const std::string& magazine)
{
    std::map<std::string, std::pair<int, size_t>> contents;
    for (const auto& entry : machine.GetObjectMap(magazine))
    {
        size_t triangles = 0;
        const auto object = machine.GetObject(entry.first, magazine);
        if (const auto* mesh =
                dynamic_cast<const veskan::mkdPolygonalGeometry*>(object.GetPointer()))
        {
            if (!mesh->GetMesh().IsNull())
                triangles = mesh->GetMesh()->GetNumberOfTriangles();
        }
        contents[entry.first] = {entry.second.m_kind, triangles};
    }
    return contents;
}

std::map<std::string, std::string> FolderBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = qvtest::ReadFileBytes(entry.path().string());
    return files;
}

class MachineRoundTrip : public ::testing::TestWithParam<const char*>
{
};

// Read, write, read gives the same machine; writing that again gives the
// same bytes, and every written STL holds whole triangles.
TEST_P(MachineRoundTrip, ReadWriteReadKeepsTheMachineAndASecondWriteTheBytes)
{
    const std::string name = GetParam();
    qvtest::TempFolder folder;
    const std::string first = folder.File("first");
    const std::string second = folder.File("second");
    fs::create_directory(first);
    fs::create_directory(second);

    const MachinePointer original = ReadMachine(std::string(QV_MACHINES_DIR) + "/" + name + ".xml");
    {
        // The first write goes through a file set named in another case; the
        // set names its document in lower case.
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        qvIMachineStream fileSet(first + "/" + upper + ".Mdf");
        veskan::qvV2XMLWriter writer(&fileSet, original.GetPointer());
        writer.Write();
    }
    const MachinePointer reread = ReadMachine(first + "/" + name + ".xml");
    WriteMachine(second + "/" + name + ".xml", *reread);

    // The machine came in whole, meshes included.
    const auto contents = Contents(*original, "");
    ASSERT_TRUE(contents.count("tool") == 1 && contents.count("workpiece") == 1);
    EXPECT_GT(contents.at("workpiece").second, 0u);
    EXPECT_EQ(contents, Contents(*reread, ""));
    EXPECT_EQ(original->GetName(), reread->GetName());
    EXPECT_EQ(original->GetCollisionChecks().size(), reread->GetCollisionChecks().size());
    EXPECT_EQ(FolderBytes(first), FolderBytes(second));

    for (const auto& file : FolderBytes(first))
    {
        SCOPED_TRACE(file.first);
        if (fs::path(file.first).extension() == ".stl" && file.second.compare(0, 5, "solid") != 0)
        {
            ASSERT_GE(file.second.size(), 84u);
            uint32_t count = 0;
            for (int i = 3; i >= 0; --i)
                count = count * 256u + static_cast<unsigned char>(file.second[80 + i]);
            EXPECT_EQ(file.second.size(), 84u + 50u * count);
        }
    }
    if (qvtest::RunProgram({"xmllint", "--version"}) == 0)
    {
        EXPECT_EQ(qvtest::RunProgram({"xmllint", "--noout", first + "/" + name + ".xml"}), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(TestMachines, MachineRoundTrip, ::testing::ValuesIn(kMachines),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });

} // namespace
} // namespace test_machine_round_trip
