/*
 * Reads machine documents, writes them, reads the result and writes again, then checks that
 * nothing was lost on the way. RoundTrip does the whole sequence in its constructor and keeps both
 * machines and both folders, so a test can look at the first machine before Check compares the
 * rest. Contents reduces one tree of a machine to comparable summaries, and ExpectSameMachine
 * applies it to the main tree and the magazines. The same trip runs over a handful of small
 * machines and over a generated one of 2,000 objects, where the sharing of meshes is checked too.
 */
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/machine/mkdKOVisitors.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvV2XMLWriter.h"
#include "post/machine/qvVeskinMachDef.h"
#include "testing/qvLargeMachine.h"
#include "testing/qvRunProgram.h"
#include "testing/qvSTLBytes.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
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

// Each name is both the stem of a document and the suffix of a test name. GoogleTest takes only
// letters, digits and underscores there, and no name twice.
const char* const kMachines[] = {"mill3x", "mill4x", "mill5x_hh", "mill5x_tt", "mill5x_ht"};

// Both reads of a round trip come through here with the same metric units and flags, so a
// difference between the machines can't come from how they were read. The stream and the reader
// end with the call; only the machine leaves it.
MachinePointer ReadMachine(const std::string& xmlPath)
{
    qvIMachineStream stream(xmlPath);
    veskan::qvV2XMLReader reader(&stream, nullptr);
    const misc::qvAutoPointer<qvUnitsFactory::Units> metric(
        new qvUnitsFactory::Units(qvUnitsFactory::METRIC));
    return reader.Read(metric, true, true);
}

// Writes by path, while the first write of a round trip goes through a stream. Check expects equal
// bytes from both ways.
void WriteMachine(const std::string& xmlPath, qvVeskinMachDef& machine)
{
    veskan::qvV2XMLWriter writer(xmlPath, &machine);
    writer.Write();
}

// What the round trip compares of each object: its kind code, the triangles
// of its mesh and the name of its parent ("" at the top of the tree).
struct ObjectSummary
{
    int m_kind;
    size_t m_triangles;
    std::string m_parent;

    // Needed by EXPECT_EQ on the maps that Contents returns, which compares them entry by entry.
    bool operator==(const ObjectSummary& other) const
    {
        return m_kind == other.m_kind && m_triangles == other.m_triangles &&
               m_parent == other.m_parent;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ObjectSummary. Without it a failed comparison would print raw bytes instead of, say, {kind 8, 0
// triangles, parent "table"}.
void PrintTo(const ObjectSummary& summary, std::ostream* out)
{
    *out << "{kind " << summary.m_kind << ", " << summary.m_triangles << " triangles, parent \""
         << summary.m_parent << "\"}";
}

// Gives null for an object of another class, which callers use as the test for "has a mesh". The
// pointer owns nothing, so the machine must outlive its use.
const veskan::mkdPolygonalGeometry* MeshObject(const qvVeskinMachDef& machine,
                                               const std::string& name, const std::string& magazine)
{
    return dynamic_cast<const veskan::mkdPolygonalGeometry*>(
        machine.GetObject(name, magazine).GetPointer());
}

// Name -> summary of every object of one tree of a machine.
std::map<std::string, ObjectSummary> Contents(const qvVeskinMachDef& machine,
                                              const std::string& magazine)
{
    std::map<std::string, ObjectSummary> contents;
    for (const auto& entry : machine.GetObjectMap(magazine))
    {
        // The triangle count stays 0 for an object without a mesh, for a null mesh and for an
        // empty one; the summary doesn't tell these apart.
        ObjectSummary summary{entry.second.m_kind, 0, std::string()};
        if (const auto* mesh = MeshObject(machine, entry.first, magazine))
        {
            if (!mesh->GetMesh().IsNull())
                summary.m_triangles = mesh->GetMesh()->GetNumberOfTriangles();
        }
        const auto* parent = veskan::accessortreenode(*entry.second.m_node).GetParent();
        // The node above a top object holds no object, so its name must not be asked for.
        if (parent != nullptr && !parent->GetValue().IsNull())
            summary.m_parent = parent->GetValue()->GetName();
        contents[entry.first] = summary;
    }
    return contents;
}

// Keyed by bare file name, so that two folders compare equal whatever their paths. The map also
// sorts the files, as a directory is listed in no particular order.
std::map<std::string, std::string> FolderBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = qvtest::ReadFileBytes(entry.path().string());
    return files;
}

// Both machines hold the same objects in every tree, the same checks and
// the same slider flags.
void ExpectSameMachine(const qvVeskinMachDef& expected, const qvVeskinMachDef& actual)
{
    EXPECT_EQ(expected.GetName(), actual.GetName());
    EXPECT_EQ(expected.GetUnits(), actual.GetUnits());
    EXPECT_EQ(Contents(expected, ""), Contents(actual, ""));
    // Equal sizes, together with each expected name being found below, mean that both sides hold
    // the same names. The ASSERTs also stop this function before it asks for a tree or a check
    // that isn't there. They leave only this function, not the calling test.
    ASSERT_EQ(expected.GetMagazines().size(), actual.GetMagazines().size());
    for (const auto& magazine : expected.GetMagazines())
    {
        SCOPED_TRACE(magazine.first);
        ASSERT_EQ(actual.GetMagazines().count(magazine.first), 1u);
        EXPECT_EQ(Contents(expected, magazine.first), Contents(actual, magazine.first));
    }
    ASSERT_EQ(expected.GetCollisionChecks().size(), actual.GetCollisionChecks().size());
    for (const auto& entry : expected.GetCollisionChecks())
    {
        SCOPED_TRACE(entry.first);
        ASSERT_EQ(actual.GetCollisionChecks().count(entry.first), 1u);
        const veskan::qvCollisionCheck& a = entry.second;
        const veskan::qvCollisionCheck& b = actual.GetCollisionChecks().at(entry.first);
        EXPECT_EQ(a.m_name, b.m_name);
        EXPECT_EQ(a.m_first.m_names, b.m_first.m_names);
        EXPECT_EQ(a.m_second.m_names, b.m_second.m_names);
        EXPECT_EQ(a.m_first.m_flag, b.m_first.m_flag);
        EXPECT_EQ(a.m_second.m_flag, b.m_second.m_flag);
    }
    EXPECT_EQ(expected.GetSliderHiddenFlags(), actual.GetSliderHiddenFlags());
}

// Read, write, read and write again, each write into a folder of its own.
// The first write goes through a file set named in another case; the set
// names its document in lower case.
struct RoundTrip
{
    RoundTrip(const std::string& source, const std::string& name)
        : m_first(m_folder.File("first")), m_second(m_folder.File("second")),
          m_document(m_first + "/" + name + ".xml")
    {
        // The two writes use the same file names, so they need a folder each, made before a writer
        // opens anything in it.
        fs::create_directory(m_first);
        fs::create_directory(m_second);
        m_original = ReadMachine(source);
        {
            // For mill3x the set is named MILL3X.Mdf, yet the read below opens mill3x.xml. The
            // cast to unsigned char matters because toupper is undefined for negative values. The
            // braces end the writer and the file set before that read starts.
            std::string upper = name;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            qvIMachineStream fileSet(m_first + "/" + upper + ".Mdf");
            veskan::qvV2XMLWriter writer(&fileSet, m_original.GetPointer());
            writer.Write();
        }
        m_reread = ReadMachine(m_document);
        WriteMachine(m_second + "/" + name + ".xml", *m_reread);
    }

    // The machine came back the same, the second write gave the same bytes,
    // every written binary STL holds whole triangles and the document passes
    // xmllint where it is installed.
    void Check() const
    {
        // Equal machines alone could hide a writer whose output drifts from one write to the next,
        // which the byte comparison of the folders catches.
        ExpectSameMachine(*m_original, *m_reread);
        const auto written = FolderBytes(m_first);
        EXPECT_EQ(written, FolderBytes(m_second));
        for (const auto& file : written)
        {
            SCOPED_TRACE(file.first);
            // A file that starts with "solid" is taken for ASCII STL, which has no count to check.
            if (fs::path(file.first).extension() == ".stl" &&
                file.second.compare(0, 5, "solid") != 0)
            {
                // Guards the read of the count, four bytes right behind the header. In the
                // standard layout, 12 triangles give 80 + 4 + 50 * 12 = 684 bytes.
                ASSERT_GE(file.second.size(), qvtest::kSTLHeaderSize + 4);
                const uint32_t count = qvtest::Uint32At(file.second, qvtest::kSTLHeaderSize);
                EXPECT_EQ(file.second.size(),
                          qvtest::kSTLHeaderSize + 4 + qvtest::kSTLFacetSize * count);
            }
        }
        // The version call only finds out whether the program can be run. With --noout and no
        // schema, xmllint then checks that the XML is well formed and prints no document.
        if (qvtest::RunProgram({"xmllint", "--version"}) == 0)
        {
            EXPECT_EQ(qvtest::RunProgram({"xmllint", "--noout", m_document}), 0);
        }
    }

    // Must stay the first member: the paths below are built from it in the initializer list, and
    // members are initialized in the order of their declaration. It is also destroyed last, after
    // both machines.
    qvtest::TempFolder m_folder;
    std::string m_first;
    std::string m_second;
    std::string m_document;
    MachinePointer m_original;
    MachinePointer m_reread;
};

class MachineRoundTrip : public ::testing::TestWithParam<const char*>
{
};

TEST_P(MachineRoundTrip, ReadWriteReadKeepsTheMachineAndASecondWriteTheBytes)
{
    const std::string name = GetParam();
    const RoundTrip trip(std::string(QV_MACHINES_DIR) + "/" + name + ".xml", name);
    // The machine came in whole, meshes included.
    const auto contents = Contents(*trip.m_original, "");
    // Two machines that had both lost their meshes would compare equal, so the first one is
    // checked by itself. The ASSERT also keeps at() below from throwing.
    ASSERT_TRUE(contents.count("tool") == 1 && contents.count("workpiece") == 1);
    EXPECT_GT(contents.at("workpiece").m_triangles, 0u);
    trip.Check();
}

INSTANTIATE_TEST_SUITE_P(TestMachines, MachineRoundTrip, ::testing::ValuesIn(kMachines),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });

// A machine of 2,000 objects, generated: deep chains, a wide level, every
// kind of object, meshes shared by many objects, a magazine of heads.
TEST(LargeMachineRoundTrip, ReadWriteReadKeepsTheMachineAndASecondWriteTheBytes)
{
    // Declared before the trip, which reads from it, and still needed at the end for the
    // comparison of file names.
    qvtest::TempFolder source;
    const qvtest::LargeMachine generated = qvtest::WriteLargeMachine(source.Path());
    // The name has to match the generated document's, or the two sets of file names below would
    // differ.
    const RoundTrip trip(generated.m_document, "large2000");

    // Every object came in, in its tree, and every check.
    const qvVeskinMachDef& machine = *trip.m_original;
    size_t total = 0;
    for (const auto& tree : generated.m_objects)
    {
        SCOPED_TRACE(tree.first);
        // The empty key stands for the main tree, which is no magazine. That is also why 1 is
        // added to the number of magazines below.
        if (!tree.first.empty())
        {
            ASSERT_EQ(machine.GetMagazines().count(tree.first), 1u);
        }
        EXPECT_EQ(machine.GetObjectMap(tree.first).size(), tree.second);
        total += machine.GetObjectMap(tree.first).size();
    }
    EXPECT_EQ(total, 2000u);
    EXPECT_EQ(machine.GetMagazines().size() + 1, generated.m_objects.size());
    EXPECT_EQ(machine.GetCollisionChecks().size(), generated.m_collisionChecks);
    for (const auto& check : machine.GetCollisionChecks())
    {
        EXPECT_FALSE(check.second.m_first.m_names.empty()) << check.first;
        EXPECT_FALSE(check.second.m_second.m_names.empty()) << check.first;
    }

    // The objects naming a file share its one mesh, a box of 12 triangles.
    std::map<std::string, std::set<const void*>> meshes;
    std::map<std::string, size_t> users;
    std::vector<std::string> trees = {""};
    for (const auto& magazine : machine.GetMagazines())
        trees.push_back(magazine.first);
    for (const std::string& tree : trees)
        for (const auto& entry : machine.GetObjectMap(tree))
        {
            const auto* object = MeshObject(machine, entry.first, tree);
            // Held tools are left out of the tally, whatever mesh they hold.
            if (object == nullptr || entry.second.m_kind == veskan::qvMapValue::HELD_TOOL)
                continue;
            SCOPED_TRACE(entry.first);
            ASSERT_FALSE(object->GetMesh().IsNull());
            EXPECT_EQ(object->GetMesh()->GetNumberOfTriangles(), 12u);
            const std::string file = fs::path(object->GetFileName()).filename().string();
            meshes[file].insert(object->GetMesh().GetPointer());
            ++users[file];
        }
    // The tally must match the generator's own, so an object that lost its file or took another
    // one shows up here.
    EXPECT_EQ(users, generated.m_meshUsers);
    // A second address for a file would mean that its mesh exists twice.
    for (const auto& file : meshes)
        EXPECT_EQ(file.second.size(), 1u) << file.first;

    // The written folder holds the same files as the generated one.
    std::set<std::string> expected;
    // Only the names are compared with the generated files. The bytes are compared in Check,
    // between the two writes.
    for (const auto& file : FolderBytes(source.Path()))
        expected.insert(file.first);
    std::set<std::string> written;
    for (const auto& file : FolderBytes(trip.m_first))
        written.insert(file.first);
    EXPECT_EQ(written, expected);
    trip.Check();
}

} // namespace
} // namespace test_machine_round_trip
