/*
 * Checks that the engine's mesh log writes numbered STL files, and that the workpiece creator
 * picks the right class for a representation. The log tests put settings text in force, log
 * one-triangle meshes into a temporary folder and compare the file names and bytes found there
 * with the expected ones. Settings have to be started before a mesh is logged, and a later start
 * first drops the earlier settings. The counters outlive a test, so the expected numbers hold only
 * while no other test logs the same kind and name. The creator tests need no settings.
 */
#include "verifier/util/qvvEngineLog.h"

#include "foundation/misc/qvException.h"
#include "testing/qvTempFolder.h"
#include "verifier/render/qvvWorkpieceCreator.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test_engine_log
{

namespace
{

using Verifier::qvvEngineLog;
using Point = cadcam::qvTPoint3d<float>;
using Mesh = qvvEngineLog::Mesh;

// Each test logs its own kind: the file counters are process-wide.
class EngineLog : public ::testing::Test
{
protected:
    void TearDown() override { Stop(); }

    // Settings from a file of this test's own, with the logs in m_logs
    // unless the text names its own "LogMeshLocation".
    void Start(const std::string& keys)
    {
        // Each key has to end with a newline, because the location line is appended directly
        // behind the text.
        std::string ini = "[DebugEngine]\n" + keys;
        if (keys.find("LogMeshLocation") == std::string::npos)
            ini += "LogMeshLocation=" + m_logs.Path() + "\n";
        // The old settings go first. Assigning over them would construct the new object before the
        // old one's destructor runs, so the old clean-up would come after the new set-up.
        Stop();
        m_settings = std::make_unique<qvvtest::ScopedDebugSettings>(ini);
    }
    void Stop() { m_settings.reset(); }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_logs.Path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order. The numbers are padded to five digits, so
        // sorting by name also sorts by number.
        std::sort(names.begin(), names.end());
        return names;
    }

    // One triangle whose corners tell the meshes apart.
    static misc::qvAutoPointer<Mesh> MakeMesh(float x)
    {
        // MakeMesh(10) gives the corners (10,0,0), (11,0,0) and (10,1,0), joined by the indices 0,
        // 1, 2 with the normal (0,0,1). StlText spells out the same values, so the two have to
        // change together.
        misc::qvAutoPointer<Mesh> mesh(new Mesh(measures::qvUnitsFactory::METRIC));
        mesh->GetPointList()->push_back(Point(x, 0, 0));
        mesh->GetPointList()->push_back(Point(x + 1, 0, 0));
        mesh->GetPointList()->push_back(Point(x, 1, 0));
        mesh->GetTriangleList()->push_back(cadcam::qvMeshTriangle<Point>(0, 1, 2, Point(0, 0, 1)));
        return mesh;
    }

    static std::string StlText(float x)
    {
        const auto number = [](float v)
        {
            // std::to_string on the float itself would give "2.000000" where "2" is expected. The
            // cast drops any fraction, so the tests use whole numbers for x.
            std::string text = std::to_string(static_cast<int>(v));
            return text;
        };
        return "solid ascii\r\n"
               "  facet normal 0 0 1\r\n"
               "    outer loop\r\n"
               "      vertex " +
               number(x) + " 0 0\r\n      vertex " + number(x + 1) + " 0 0\r\n      vertex " +
               number(x) +
               " 1 0\r\n"
               "    endloop\r\n"
               "  endfacet\r\n"
               "endsolid\r\n";
    }

    // Declared before m_settings and therefore destroyed after it: the folder outlives the
    // settings that name it.
    qvtest::TempFolder m_logs;
    std::unique_ptr<qvvtest::ScopedDebugSettings> m_settings;
};

TEST_F(EngineLog, WorkpieceMeshesAreNumberedAndTheNumberingSurvivesTheSwitch)
{
    Start("LogMeshWorkpiece=1\n");
    // The kind and the name "Stock" are joined in lower case in the file name, and the corners
    // start at x = 0, 10 and 20, so mixed-up files would show in the byte comparison.
    for (int i = 0; i < 3; ++i)
        qvvEngineLog::LogMesh(MakeMesh(10.0f * i), qvvEngineLog::WORKPIECE, "Stock");
    const std::vector<std::string> three = {"workpiecestock_00000.stl", "workpiecestock_00001.stl",
                                            "workpiecestock_00002.stl"};
    ASSERT_EQ(three, Files());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StlText(10.0f * i), qvtest::ReadFileBytes(m_logs.File(three[i])));

    // With the switch off the call leaves no file and takes no number: the next mesh that is
    // written gets 00003, not 00004 and not 00000 again.
    Stop();
    Start("LogMeshWorkpiece=0\n");
    qvvEngineLog::LogMesh(MakeMesh(5.0f), qvvEngineLog::WORKPIECE, "Stock");
    EXPECT_EQ(three, Files());

    Stop();
    Start("LogMeshWorkpiece=1\n");
    qvvEngineLog::LogMesh(MakeMesh(7.0f), qvvEngineLog::WORKPIECE, "Stock");
    const std::vector<std::string> files = Files();
    ASSERT_EQ(4u, files.size());
    EXPECT_EQ("workpiecestock_00003.stl", files[3]);
    EXPECT_EQ(StlText(7.0f), qvtest::ReadFileBytes(m_logs.File(files[3])));
}

TEST_F(EngineLog, OnlyTheFirstLoggedTargetIsWritten)
{
    // Switched off, a target uses up nothing.
    Start("LogMeshTarget=0\n");
    qvvEngineLog::LogMeshOnce(MakeMesh(1.0f), qvvEngineLog::TARGET, "");
    EXPECT_TRUE(Files().empty());
    Stop();

    // The mesh at x = 2 is kept and the one at x = 3 is dropped. The name alone would not tell
    // which of them was written, so the content is compared too.
    Start("LogMeshTarget=1\n");
    qvvEngineLog::LogMeshOnce(MakeMesh(2.0f), qvvEngineLog::TARGET, "");
    qvvEngineLog::LogMeshOnce(MakeMesh(3.0f), qvvEngineLog::TARGET, "");
    ASSERT_EQ(std::vector<std::string>{"target_00000.stl"}, Files());
    EXPECT_EQ(StlText(2.0f), qvtest::ReadFileBytes(m_logs.File("target_00000.stl")));
}

TEST_F(EngineLog, UnknownKindsThrowTheExactText)
{
    Start("LogMeshWorkpiece=1\n");
    for (unsigned kind : {4u, 99u})
    {
        SCOPED_TRACE(kind);
        for (bool once : {false, true})
        {
            // Caught by hand instead of with EXPECT_THROW, because the code and the whole text,
            // with its trailing blank, are compared. Both entry points have to report the same
            // error.
            try
            {
                if (once)
                    qvvEngineLog::LogMeshOnce(MakeMesh(0.0f), kind, "Stock");
                else
                    qvvEngineLog::LogMesh(MakeMesh(0.0f), kind, "Stock");
                ADD_FAILURE() << "no error";
            }
            catch (const misc::qvException& e)
            {
                EXPECT_EQ(0u, e.GetErrorCode());
                EXPECT_EQ("qvvEngineLog::PrivateLogMeshInternal:  Mesh Type undefined, please "
                          "revisit code ",
                          e.GetErrorMessage());
            }
        }
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(EngineLog, RefusedFolderWritesNothingAndDoesNotThrow)
{
    // This path is not created, and naming it in the keys keeps Start from adding the usual
    // folder.
    const std::string missing = m_logs.File("missing");
    Start("LogMeshWorkpiece=1\nLogMeshLocation=" + missing + "\n");
    // The rest of the test depends on this: a folder that does not exist leaves the location empty
    // instead of being kept or created.
    ASSERT_TRUE(qvvEngineDebug::GetInstance()->LogMeshLocation.empty());

    // Kind 0 is logged whatever the switches say, so only the empty folder
    // stops it (where "\Mesh..." would have named the root folder).
    EXPECT_NO_THROW(qvvEngineLog::LogMesh(MakeMesh(0.0f), qvvEngineLog::MESH, "Refused"));
    EXPECT_NO_THROW(qvvEngineLog::LogMesh(MakeMesh(0.0f), qvvEngineLog::WORKPIECE, "Refused"));
    EXPECT_TRUE(Files().empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists("/meshrefused_00000.stl"));
    EXPECT_FALSE(std::filesystem::exists("meshrefused_00000.stl"));
}

TEST_F(EngineLog, WriteFailuresAndMissingMeshesAreDebugLinesNotErrors)
{
    // The folder has to exist while the settings are read, otherwise the location would be empty
    // and the write would not be tried at all.
    const std::string gone = m_logs.File("gone");
    std::filesystem::create_directory(gone);
    Start("ShowDebugMessages=1\nLogMeshSweeps=1\nLogMeshLocation=" + gone + "\n");
    ASSERT_EQ(gone, qvvEngineDebug::GetInstance()->LogMeshLocation);
    // The folder goes after the settings accepted it.
    std::filesystem::remove(gone);

    // The count below is exactly two, so capturing starts once the settings are in force.
    qvvtest::DebugCapture capture;
    EXPECT_NO_THROW(qvvEngineLog::LogMesh(MakeMesh(0.0f), qvvEngineLog::SWEEP, "Cut"));
    // A null mesh is reported as a debug line of its own and does not reach the caller as an
    // exception.
    EXPECT_NO_THROW(qvvEngineLog::LogMesh(misc::qvAutoPointer<Mesh>(), qvvEngineLog::SWEEP, "Cut"));
    EXPECT_TRUE(Files().empty());

    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(gone + "/sweepcut_"));
    EXPECT_NE(std::string::npos, lines[0].find(" not written: "));
    EXPECT_NE(std::string::npos, lines[1].find("qvvEngineLog: no mesh to log"));
}

TEST(WorkpieceCreator, EachRepresentationGetsItsWorkpieceKind)
{
    using Verifier::qvvExtFieldWorkpiece;
    using Verifier::qvvWorkpiece;
    misc::qvAutoPointer<qvvWorkpiece> workpiece;

    // The creator returns the very pointer object it was given, hence the comparison of addresses.
    // The count of 1 afterwards shows that no second reference is left behind.
    EXPECT_EQ(&workpiece, &Verifier::CreateWorkpiece(workpiece, qvVeskanVerifier::QVV_FM_FIELD));
    EXPECT_NE(nullptr, dynamic_cast<Verifier::qvvFieldWorkpiece*>(workpiece.GetPointer()));
    EXPECT_EQ(1, workpiece.GetCount());

    const struct
    {
        int representation;
        bool threeViews;
    } cases[] = {{qvVeskanVerifier::QVV_FM_EXTFIELD, false},
                 {qvVeskanVerifier::QVV_FM_DEXELBLOCK, true}};
    // The same pointer is used again, so each call replaces the workpiece of the one before. Both
    // representations give the same class and differ in HasThreeViews.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.representation);
        Verifier::CreateWorkpiece(workpiece, c.representation);
        const auto* ext = dynamic_cast<qvvExtFieldWorkpiece*>(workpiece.GetPointer());
        ASSERT_NE(nullptr, ext);
        EXPECT_EQ(c.threeViews, ext->HasThreeViews());
        EXPECT_EQ(1, workpiece.GetCount());
    }
}

TEST(WorkpieceCreator, UnknownRepresentationsAreRefusedAndKeepTheWorkpiece)
{
    misc::qvAutoPointer<Verifier::qvvWorkpiece> workpiece;
    Verifier::CreateWorkpiece(workpiece, qvVeskanVerifier::QVV_FM_EXTFIELD);
    Verifier::qvvWorkpiece* const before = workpiece.GetPointer();
    for (int representation : {0, 4, -1})
    {
        SCOPED_TRACE(representation);
        try
        {
            Verifier::CreateWorkpiece(workpiece, representation);
            ADD_FAILURE() << "no error";
        }
        catch (const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ("NOT_IMPLEMENTED", e.GetErrorMessage());
        }
        // The refusal must come before the pointer is touched: a creator that cleared it first
        // would lose the caller's workpiece.
        EXPECT_EQ(before, workpiece.GetPointer());
    }
}

} // namespace

} // namespace test_engine_log
