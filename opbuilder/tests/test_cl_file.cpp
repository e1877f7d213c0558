/*
 * Checks a freshly built qvCLFile: it starts with one undefined tool record and compensation off,
 * and collects into the machine moves until compensation is switched on.
 */
#include <gtest/gtest.h>

#include "opbuilder/qvCLFile.h"
#include "post/library/qv3axMachDef.h"

namespace test_cl_file
{

qvCLFile MakeFile()
{
    misc::qvAutoPointer<post::qvMachDef> machine(new post::qv3axMachDef());
    return qvCLFile(machine, cadcam::qvTPoint3d<double>(0.0, 0.0, 0.0),
                    post::qvLTXParam::MachineLimits(0));
}

TEST(ClFile, StartsWithOneEmptyRecordAndCompensationOff)
{
    qvCLFile file = MakeFile();
    ASSERT_EQ(file.GetToolRecords().size(), 1u);
    EXPECT_FALSE(file.GetCurrentToolRecord().IsToolDefined());
    EXPECT_EQ(file.GetCompensationState(), qvCLFile::CC_OFF);
    // Compared by address, so an equal copy of the machine moves would not pass.
    EXPECT_EQ(file.GetCurrentCollector().GetPointer(), file.GetMachineMoves().GetPointer());
    file.SetCompensation(qvCLFile::CC_CONTROL, 1, 10.0);
    EXPECT_NE(file.GetCurrentCollector().GetPointer(), file.GetMachineMoves().GetPointer());
}

} // namespace test_cl_file
