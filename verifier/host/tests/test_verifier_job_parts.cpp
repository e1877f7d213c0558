// What the cutting hosts share: the library beside a module, the cutting
// tool in millimetres and the stock box of the feed moves.
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvMills.h"
#include "testing/qvTempFolder.h"
#include "verifier/host/qvVerifierJobParts.h"
#include "verifier/host/qvVerifierLibraryPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test_verifier_job_parts
{

typedef cadcam::qvTPoint3d<float> P3;
const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
const measures::qvUnitsFactory::Units kInch = measures::qvUnitsFactory::INCH;

misc::qvAutoPointer<cadcam::qvTool> EndMill(double diameter, measures::qvUnitsFactory::Units units)
{
    return misc::qvAutoPointer<cadcam::qvTool>(
        new cadcam::qvEndMill(diameter, cadcam::qvHolderDefinition<double>(2.0, 1.0, units), 1.0,
                              0.5, cadcam::qvArborDefinition<double>(0.5, 0.5, units), units));
}

TEST(VerifierJobParts, TheLibraryIsFoundBesideAModuleGivenByAbsolutePath)
{
    qvtest::TempFolder with, without;
    qvtest::WriteFileBytes(with.File(kVerifierLibraryFileName), "");
    struct Case
    {
        const char* name;
        std::string module;
        std::string found;
    };
    const Case cases[] = {
        {"beside", with.File("program"), with.File(kVerifierLibraryFileName)},
        {"not beside", without.File("libqvVeskApp.so"), ""},
        {"relative", "program", ""},
        {"no module", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, FindVerifierLibraryBeside(c.module));
    }
}

// A file with the folders it needs.
void WriteFileIn(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    qvtest::WriteFileBytes(path, "");
}

// Programs and libraries of a build lie at any depth below its root; the
// nearest folder above with the library in its "verifier" folder wins.
TEST(VerifierJobParts, TheBuildsLibraryIsFoundAboveAModuleAtAnyDepth)
{
    qvtest::TempFolder build, other;
    const std::string library = build.File("verifier/" + std::string(kVerifierLibraryFileName));
    WriteFileIn(library);
    // A nearer build tree inside the outer one.
    const std::string inner = build.File("inner/verifier/" + std::string(kVerifierLibraryFileName));
    WriteFileIn(inner);
    // A folder named verifier without the library, and the library itself
    // not in such a folder, do not count.
    WriteFileIn(other.File("a/verifier/readme"));
    WriteFileIn(other.File("a/b/" + std::string(kVerifierLibraryFileName)));
    struct Case
    {
        const char* name;
        std::string module;
        std::string found;
    };
    const Case cases[] = {
        {"a program three below", build.File("programs/qvsimgui/qvsimgui"), library},
        {"a library four below", build.File("outside/veskan/core/libqvVeskApp.so"), library},
        {"at the root", build.File("program"), library},
        {"the library's own folder", library, library},
        {"with dots in the path", build.File("programs/../outside/./core/lib.so"), library},
        {"the nearer build", build.File("inner/programs/qvsimgui/qvsimgui"), inner},
        {"none above", other.File("a/b/c/program"), ""},
        {"relative", "programs/qvsimgui/qvsimgui", ""},
        {"no module", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, FindVerifierLibraryInBuild(c.module));
    }
}

TEST(VerifierJobParts, TheCuttingToolIsTheFirstWithAToolInMillimetres)
{
    const misc::qvAutoPointer<cadcam::qvTool> inch = EndMill(0.5, kInch);
    const std::vector<cadcam::qvEnrichedTool> tools = {
        cadcam::qvEnrichedTool(misc::qvAutoPointer<cadcam::qvTool>(), "none", "", 1, 0.01),
        cadcam::qvEnrichedTool(inch, "half inch", "", 2, 0.01),
        cadcam::qvEnrichedTool(EndMill(8.0, kMetric), "metric", "", 3, 0.01)};
    EXPECT_EQ(nullptr, FindCuttingTool({tools[0]}));
    const cadcam::qvEnrichedTool* cutting = FindCuttingTool(tools);
    ASSERT_NE(nullptr, cutting);
    EXPECT_EQ(2, cutting->GetNumber());

    // A copy in millimetres; the operation's tool keeps its inches.
    const cadcam::qvConstToolPtr converted = MakeVerifierTool(inch);
    EXPECT_NE(static_cast<const cadcam::qvTool*>(inch.GetPointer()), converted.GetPointer());
    EXPECT_EQ(kMetric, converted->GetUnits());
    EXPECT_DOUBLE_EQ(6.35, GetVerifierToolRadius(*converted));
    EXPECT_EQ(kInch, inch->GetUnits());
    EXPECT_DOUBLE_EQ(0.25, GetVerifierToolRadius(*inch));
    // A metric tool is taken as it is.
    const misc::qvAutoPointer<cadcam::qvTool>& metric = tools[2].GetTool();
    EXPECT_EQ(static_cast<const cadcam::qvTool*>(metric.GetPointer()),
              MakeVerifierTool(metric).GetPointer());
}

TEST(VerifierJobParts, TheStockIsTheBoxOfTheFeedMovesWidenedByTheLargestRadius)
{
    qvFeedMoveStockBox stock;
    EXPECT_FALSE(stock.HasFeedMove());
    stock.AddToolRadius(3.0);
    stock.AddFeedMove(P3(10, 20, -5), P3(40, 20, -5));
    stock.AddFeedMove(P3(40, 20, -5), P3(40, 35, -8));
    stock.AddToolRadius(2.0);
    ASSERT_TRUE(stock.HasFeedMove());
    const std::array<float, 6> expected = {7, 17, -11, 43, 38, -2};
    EXPECT_EQ(expected, stock.GetBox());
    EXPECT_TRUE(qvFeedMoveStockBox::SpansVolume(stock.GetBox()));

    // Without a radius, moves in one plane span no volume.
    qvFeedMoveStockBox flat;
    flat.AddFeedMove(P3(0, 0, 0), P3(10, 10, 0));
    EXPECT_FALSE(qvFeedMoveStockBox::SpansVolume(flat.GetBox()));
}

} // namespace test_verifier_job_parts
