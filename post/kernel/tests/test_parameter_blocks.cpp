#include "foundation/misc/qvException.h"
#include "post/kernel/qvLTXParams.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/kernel/tests/kernel_file_fixtures.h"
#include "post/kernel/tests/machine_definition_checks.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "testing/qvExpectError.h"
#include "testing/qvMemoryStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

namespace test_parameter_blocks
{

namespace
{

using namespace kernel_file_bytes;
using machine_definition_checks::SameDefinition;
using measures::qvUnitsFactory;

const char* const kVersionText =
    "QVGL binary log file version doesn't match logger version. Cannot process this file";
const char* const kNullText = "Accessing QV_NULL pointer";

std::string WriteBlock(const CreatorPointer& creator)
{
    qvtest::MemoryOutput out;
    qvBOLTXParams writer(out, false);
    writer << creator;
    return out.Bytes();
}

} // namespace

TEST(ParameterBlocks, CreatorBlocksRoundTrip)
{
    const struct
    {
        const char* name;
        Definition definition;
        MatrixPointer matrix;
    } cases[] = {
        {"3 axes, no matrix", ThreeAxes(), MatrixPointer()},
        {"3 axes, matrix", ThreeAxes(), SampleMatrix(1, 2, 3)},
        {"4 axes, matrix", FourAxes(), SampleMatrix(-4, 0.5, 9)},
        {"4 axes, no matrix", FourAxes(), MatrixPointer()},
        {"5 axes, matrix", FiveAxes(), SampleMatrix(0, 0, -25)},
        {"5 axes, no matrix", FiveAxes(), MatrixPointer()},
        {"6 axes, matrix", SixAxes(), SampleMatrix(0, 0, -25)},
        {"6 axes, no matrix", SixAxes(), MatrixPointer()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CreatorPointer written = SampleCreator(c.definition, c.matrix);
        const std::string bytes = WriteBlock(written);
        // The block closes with the optional matrix.
        const std::string tail = c.matrix.IsNull() ? NoMatrix() : Matrix(*c.matrix);
        ASSERT_GE(bytes.size(), tail.size());
        EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

        qvtest::MemoryInput in(bytes);
        qvBILTXParams reader(in, 380, false, cadcam::LostDataList(), false, false);
        CreatorPointer read;
        reader >> read;
        EXPECT_EQ(in.Left(), 0u);
        ASSERT_FALSE(read.IsNull());
        ExpectSameSettings(*read, *written);
        // The reader answers with what it read.
        EXPECT_TRUE(reader.GetLTXParam() == written->GetPar());
        EXPECT_TRUE(SameDefinition(*reader.GetMachDef(), *c.definition));
        EXPECT_EQ(reader.GetToolLengthCompensation(), 42.0);
        EXPECT_EQ(reader.GetPartOrigin().z, 300.0);
        EXPECT_EQ(reader.Get5AxControlDef().GetSecondAngleLimit(),
                  post::qv5axControlDef::LIMIT_180_180);
        EXPECT_EQ(reader.GetMachDynamics().GetRapidRate(), 480.0);
        ExpectSameMatrix(reader.GetToolpathAlignMetrix(), c.matrix);
        EXPECT_TRUE(reader.GetLostData().empty());
    }
}

TEST(ParameterBlocks, HandWrittenBlocksOfOlderVersionsReadTheirGatedFields)
{
    const struct
    {
        uint32_t version;
        bool fourAxes;
        bool withMatrix;
    } cases[] = {
        {183, true, false}, {183, false, false}, {261, true, false}, {262, true, false},
        {361, true, false}, {361, false, false}, {362, true, true},  {380, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "version " << c.version << (c.fourAxes ? " 4" : " 3") << " axes");
        const std::string definition =
            c.fourAxes ? FourAxisDefinition(c.version) : ThreeAxisDefinition(c.version);
        const MatrixPointer matrix = SampleMatrix(7, 8, 9);
        qvtest::MemoryInput in(Block(c.version, definition, Matrix(*matrix)));
        qvBILTXParams reader(in, c.version, false, cadcam::LostDataList(), false, false);
        CreatorPointer read;
        reader >> read;
        EXPECT_EQ(in.Left(), 0u) << "bytes left unread";
        ASSERT_FALSE(read.IsNull());
        EXPECT_EQ(read->GetInstanceType(),
                  c.fourAxes ? qvPostedTPCreator::INSTANCE_4AX : qvPostedTPCreator::INSTANCE_3AX);
        EXPECT_EQ(read->GetMachDefPtr()->GetUnits(),
                  c.fourAxes ? qvUnitsFactory::INCH : qvUnitsFactory::METRIC);
        EXPECT_EQ(read->GetMachDefPtr()->GetMaximum().x, c.fourAxes ? 800.0 : 10.0);
        EXPECT_EQ(read->GetControlDef().GetFirstAngleLimit(), post::qv5axControlDef::LIMIT_180_180);
        EXPECT_EQ(read->GetControlDef().GetSecondAngleLimit(), post::qv5axControlDef::LIMIT_0_360);
        EXPECT_EQ(read->GetPartOrigin().y, 2.0);
        EXPECT_EQ(read->GetToolLengthCompensationValue(), 150.0);
        ExpectParameters(read->GetPar(), c.version);
        const post::qvMachDynamics& dynamics = read->GetMachDynamics();
        if (c.version >= 262)
        {
            EXPECT_EQ(dynamics.GetUnits(), qvUnitsFactory::INCH);
            EXPECT_EQ(dynamics.GetFeedRate(), 800.0);
            EXPECT_EQ(dynamics.GetRapidRate(), 9000.0);
            EXPECT_EQ(dynamics.GetToolChangeTime(), 7.0);
        }
        else
        {
            EXPECT_EQ(dynamics.GetUnits(), qvUnitsFactory::METRIC);
            EXPECT_EQ(dynamics.GetFeedRate(), 5000.0);
            EXPECT_EQ(dynamics.GetRapidRate(), 10000.0);
            EXPECT_EQ(dynamics.GetToolChangeTime(), 5.0);
        }
        ExpectSameMatrix(read->GetAlignMatrix(), c.withMatrix ? matrix : MatrixPointer());
    }
}

// Before 109 every definition is a 5-axis one; before 50 there is no
// control definition, before 25 the units are one byte.
TEST(ParameterBlocks, HandWrittenBlocksOfVersions18And50GiveFiveAxisCreators)
{
    for (const uint32_t version : {18u, 24u, 25u, 49u, 50u, 108u})
    {
        SCOPED_TRACE(testing::Message() << "version " << version);
        qvtest::MemoryInput in(Block(version, OldFiveAxisDefinition(version)));
        qvBILTXParams reader(in, version, false, cadcam::LostDataList(), false, false);
        CreatorPointer read;
        reader >> read;
        EXPECT_EQ(in.Left(), 0u) << "bytes left unread";
        ASSERT_FALSE(read.IsNull());
        EXPECT_EQ(typeid(*read), typeid(qvPosted5axTPCreator));
        const Definition held = read->GetMachDefPtr();
        const post::qvMachDef& definition = *held;
        EXPECT_EQ(definition.GetNumberOfAxes(), post::qvMachDef::AXES_5);
        EXPECT_EQ(definition.GetUnits(), qvUnitsFactory::METRIC);
        EXPECT_EQ(definition.GetMaximum().z, 700.0);
        const bool withControl = version >= 50;
        EXPECT_EQ(read->GetControlDef().GetFirstAngleLimit(),
                  withControl ? post::qv5axControlDef::LIMIT_180_180
                              : post::qv5axControlDef::NO_LIMIT);
        EXPECT_EQ(read->GetControlDef().GetSecondAngleLimit(),
                  withControl ? post::qv5axControlDef::LIMIT_0_360
                              : post::qv5axControlDef::NO_LIMIT);
        EXPECT_EQ(read->GetPartOrigin().z, 3.0);
        EXPECT_EQ(read->GetToolLengthCompensationValue(), 150.0);
        ExpectParameters(read->GetPar(), version);
        EXPECT_EQ(read->GetMachDynamics().GetFeedRate(), 5000.0);
        EXPECT_TRUE(read->GetAlignMatrix().IsNull());
    }
}

TEST(ParameterBlocks, VersionsOutside11To380AreRefusedBeforeAnythingIsRead)
{
    const struct
    {
        uint32_t version;
        bool accepted;
    } cases[] = {{0, false},  {10, false},  {11, true},          {12, true},
                 {380, true}, {381, false}, {0x7FFFFFFF, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        qvtest::MemoryInput in(std::string(64, '\x01'));
        if (c.accepted)
        {
            qvBILTXParams reader(in, c.version, false, cadcam::LostDataList(), false, false);
            EXPECT_EQ(reader.GetVersion(), c.version);
            EXPECT_EQ(reader.GetUpperKnownBinVersion(), 380u);
            EXPECT_EQ(qvBILTXParams::GetLowerKnownBinVersion(), 11u);
        }
        else
        {
            qvtest::ExpectError<qvLintrexException>(
                [&] { qvBILTXParams reader(in, c.version, false, {}, false, false); }, 2027,
                kVersionText);
        }
        EXPECT_EQ(in.Left(), 64u);
    }
}

TEST(ParameterBlocks, MissingObjectsAreNullAccesses)
{
    // No creator: nothing of the block is written.
    qvtest::MemoryOutput out;
    qvBOLTXParams writer(out, false);
    qvtest::ExpectError<misc::qvException>([&] { writer << CreatorPointer(); }, 0, kNullText);
    EXPECT_TRUE(out.Bytes().empty());

    // A reader that read nothing has no post parameters.
    qvtest::MemoryInput in("");
    const qvBILTXParams reader(in, 380, false, {}, false, false);
    qvtest::ExpectError<misc::qvException>([&] { reader.GetLTXParam(); }, 0, kNullText);
    EXPECT_TRUE(reader.GetMachDef().IsNull());
    EXPECT_TRUE(reader.GetToolpathAlignMetrix().IsNull());
    EXPECT_EQ(reader.GetPartOrigin().x, 0.0);
    EXPECT_EQ(reader.GetToolLengthCompensation(), 0.0);
    EXPECT_EQ(reader.GetMachDynamics().GetFeedRate(), 5000.0);
}

TEST(ParameterBlocks, ATruncatedBlockIsTheStreamsErrorAndKeepsTheTarget)
{
    const CreatorPointer written = SampleCreator(FourAxes(), SampleMatrix(1, 1, 1));
    const std::string bytes = WriteBlock(written);
    // Cut in the definition, the parameters, and inside the closing matrix,
    // after the creator was built.
    for (const size_t keep : {size_t(0), size_t(3), size_t(200), size_t(300), bytes.size() - 1})
    {
        SCOPED_TRACE(keep);
        qvtest::MemoryInput in(bytes.substr(0, keep));
        qvBILTXParams reader(in, 380, false, {}, false, false);
        CreatorPointer target = written;
        EXPECT_THROW(reader >> target, misc::qvException);
        EXPECT_EQ(target.GetPointer(), written.GetPointer());
        EXPECT_TRUE(target->GetAlignMatrix().GetPointer() ==
                    written->GetAlignMatrix().GetPointer());
    }
}

TEST(ParameterBlocks, ACopiedReaderSharesWhatItRead)
{
    const std::string bytes = WriteBlock(SampleCreator(ThreeAxes(), SampleMatrix(1, 2, 3)));
    qvtest::MemoryInput in(bytes + bytes);
    qvBILTXParams reader(in, 380, false, {}, false, false);
    CreatorPointer first;
    reader >> first;
    const qvBILTXParams copy(reader);
    EXPECT_EQ(copy.GetMachDef().GetPointer(), reader.GetMachDef().GetPointer());
    EXPECT_EQ(copy.GetToolpathAlignMetrix().GetPointer(),
              reader.GetToolpathAlignMetrix().GetPointer());
    EXPECT_EQ(&copy.GetLTXParam(), &reader.GetLTXParam());
    EXPECT_EQ(copy.GetToolLengthCompensation(), 42.0);
    // The copy reads on from the same stream.
    qvBILTXParams second(copy);
    CreatorPointer next;
    second >> next;
    EXPECT_EQ(in.Left(), 0u);
    ExpectSameSettings(*next, *first);
}

namespace
{

std::string WriteFacadeBlock(const qvLTX5AxBase& facade)
{
    qvtest::MemoryOutput out;
    qvBOLTXParams writer(out, false);
    writer << facade;
    return out.Bytes();
}

} // namespace

TEST(ParameterBlocks, FacadeBlocksRoundTripAndCarryDefaultDynamics)
{
    const struct
    {
        const char* name;
        Definition definition;
        MatrixPointer matrix;
    } cases[] = {
        {"3 axes", ThreeAxes(), MatrixPointer()},
        {"4 axes", FourAxes(), SampleMatrix(3, 2, 1)},
        {"5 axes", FiveAxes(), SampleMatrix(-1, -2, -3)},
        {"6 axes", SixAxes(), SampleMatrix(-1, -2, -3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FacadePointer written = Facade(c.definition, c.matrix);
        const std::string bytes = WriteFacadeBlock(*written);

        // As a facade.
        qvtest::MemoryInput in(bytes);
        qvBILTXParams reader(in, 380, false, {}, false, false);
        misc::qvAutoPointer<qvLTX5AxBase> facade;
        reader >> facade;
        EXPECT_EQ(in.Left(), 0u);
        ASSERT_FALSE(facade.IsNull());
        ExpectSameFacade(*facade, *written);

        // As a creator, as the job file reads it: the default dynamics.
        qvtest::MemoryInput again(bytes);
        qvBILTXParams creatorReader(again, 380, false, {}, false, false);
        CreatorPointer creator;
        creatorReader >> creator;
        EXPECT_EQ(again.Left(), 0u);
        ASSERT_FALSE(creator.IsNull());
        EXPECT_EQ(creator->GetMachDynamics().GetUnits(), qvUnitsFactory::METRIC);
        EXPECT_EQ(creator->GetMachDynamics().GetFeedRate(), 5000.0);
        EXPECT_EQ(creator->GetMachDynamics().GetRapidRate(), 10000.0);
        EXPECT_EQ(creator->GetMachDynamics().GetToolChangeTime(), 5.0);
        EXPECT_EQ(creator->GetToolLengthCompensationValue(), 77.5);
        ExpectSameMatrix(creator->GetAlignMatrix(), c.matrix);
    }
}

TEST(ParameterBlocks, FacadeReadersOf361AndOlderReadNeitherDynamicsNorMatrix)
{
    for (const uint32_t version : {183u, 262u, 361u, 362u, 380u})
    {
        SCOPED_TRACE(version);
        // Up to 361 the facade's block ends with the parameters, even where a
        // creator's holds dynamics.
        std::string bytes = FourAxisDefinition(version) + kernel_file_bytes::Control(version) +
                            Pt(1, 2, 3) + Dbl(150) + kernel_file_bytes::Parameters(version);
        const MatrixPointer matrix = SampleMatrix(9, 9, 9);
        if (version > 361)
            bytes += Dynamics(version) + Matrix(*matrix);
        qvtest::MemoryInput in(bytes);
        qvBILTXParams reader(in, version, false, {}, false, false);
        misc::qvAutoPointer<qvLTX5AxBase> facade;
        reader >> facade;
        EXPECT_EQ(in.Left(), 0u) << "bytes left unread";
        ASSERT_FALSE(facade.IsNull());
        EXPECT_EQ(facade->GetMachDef().GetNumberOfAxes(), post::qvMachDef::AXES_4);
        EXPECT_EQ(facade->GetControlDef().GetFirstAngleLimit(),
                  post::qv5axControlDef::LIMIT_180_180);
        EXPECT_EQ(facade->GetToolLengthCompensationValue(), 150.0);
        ExpectParameters(facade->GetPar(), version);
        ExpectSameMatrix(facade->GetAlignMatrix(), version > 361 ? matrix : MatrixPointer());
        // The dynamics are dropped, the reader keeps its default.
        EXPECT_EQ(reader.GetMachDynamics().GetFeedRate(), 5000.0);
    }
}

} // namespace test_parameter_blocks
