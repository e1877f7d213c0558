/*
 * Builds a qvCLToolPath move by move and checks the tree of passes, slices and sections it grows,
 * and the tag of block number and label kept beside each added move. A move goes into the current
 * section unless its section kind differs, in which case CreateSection's kinds decide what is
 * opened. The last tests read tags back from a binary block built by TagBytes, where a good block
 * replaces the old tags and a broken one leaves none.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/misc/qvmiscException.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSlice.h"
#include "opbuilder/qvCLToolPath.h"
#include "testing/qvExpectError.h"
#include "testing/qvMemoryStreams.h"

namespace test_cl_tool_path
{

using P = cadcam::qvTPoint3d<double>;
using qvtest::ExpectError;

const P kNone(0.0, 0.0, 0.0);
const P kUp(0.0, 0.0, 1.0);
const int kContour = qvCLToolPath::kContourSection;

// Varies only what the tests look at: position, tag and section kinds. With the two kinds equal,
// as by default, the move joins the current section; a different kind makes the path open a new
// one.
void AddPlainMove(qvCLToolPath& path, const P& position, int block, const std::string& label,
                  int current = kContour, int kind = kContour)
{
    path.AddMove(position, kUp, kNone, kNone, 0.0, 0, 100.0, 0, current, kind,
                 cadcam::qvTPAttributes(), block, label);
}

// The sections of the only slice of the only pass.
const cadcam::qvTPSectionList& Sections(const qvCLToolPath& path)
{
    // Call this only after a move was added: the path holds no pass before that or after Clear,
    // and front would have nothing to return. The result refers into the path, so it must not
    // outlive it.
    return path.GetContainers().front()->GetContainers().front()->GetContainers();
}

// Block and label belong to the move they came with, so an empty label is stored as empty and does
// not take over "drill" from the move before.
TEST(CLToolPath, MovesKeepTheirTagsInOrderAndShareTheCurrentSection)
{
    qvCLToolPath path(measures::qvUnitsFactory::METRIC);
    EXPECT_FALSE(path.HasMoves());
    AddPlainMove(path, P(1, 2, 3), 5, "");
    AddPlainMove(path, P(4, 5, 6), 6, "drill");
    AddPlainMove(path, P(7, 8, 9), 7, "");
    EXPECT_TRUE(path.HasMoves());
    EXPECT_EQ(path.GetMoveCount(), 3u);
    const std::vector<qvCLToolPath::Tag> tags(path.GetTags().begin(), path.GetTags().end());
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0], qvCLToolPath::Tag(5, ""));
    EXPECT_EQ(tags[1], qvCLToolPath::Tag(6, "drill"));
    EXPECT_EQ(tags[2], qvCLToolPath::Tag(7, ""));
    ASSERT_EQ(Sections(path).size(), 1u);

    std::vector<P> positions;
    for (const cadcam::qvMovePointer& move : path)
        positions.push_back(move->GetPosition());
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[2].x, 7.0);

    // Moves, tags and passes have to go together, or old tags would be paired with the moves added
    // next.
    path.Clear();
    EXPECT_FALSE(path.HasMoves());
    EXPECT_TRUE(path.GetTags().empty());
    EXPECT_TRUE(path.GetContainers().empty());
}

TEST(CLToolPath, AnotherSectionKindStartsASectionOfThatKind)
{
    qvCLToolPath path(measures::qvUnitsFactory::METRIC);
    AddPlainMove(path, P(0, 0, 0), 1, "");
    // The current kind is still contour while the move asks for kind 2, so a second section is
    // opened, and it is a link that carries 2 as its type.
    AddPlainMove(path, P(0, 0, 5), 2, "", kContour, 2);
    ASSERT_EQ(Sections(path).size(), 2u);
    const auto* link = dynamic_cast<const cadcam::qvTPLink*>(Sections(path).back().GetPointer());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLinkType(), 2);
}

TEST(CLToolPath, AnInchPathReportsInchAndNoMoves)
{
    const qvCLToolPath path(measures::qvUnitsFactory::INCH);
    EXPECT_EQ(path.GetUnits(), measures::qvUnitsFactory::INCH);
    EXPECT_FALSE(path.HasMoves());
    EXPECT_EQ(path.GetMoveCount(), 0u);
}

// Kinds 0 to 5 give a link whose type is the kind itself, and the contour kind gives a contour.
// Numbers outside these, below as well as above, must throw and not fall back to some default
// section.
TEST(CLToolPath, SectionKindsAreLinksContoursOrRefused)
{
    for (int kind = 0; kind <= 5; ++kind)
    {
        SCOPED_TRACE(kind);
        const misc::qvAutoPointer<cadcam::qvTPSection> section = qvCLToolPath::CreateSection(kind);
        const auto* link = dynamic_cast<const cadcam::qvTPLink*>(section.GetPointer());
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->GetLinkType(), kind);
    }
    const misc::qvAutoPointer<cadcam::qvTPSection> contour = qvCLToolPath::CreateSection(kContour);
    EXPECT_NE(dynamic_cast<const cadcam::qvTPContour*>(contour.GetPointer()), nullptr);
    for (const int kind : {-1, 7, 1000})
    {
        SCOPED_TRACE(kind);
        ExpectError<misc::qvException>([kind] { qvCLToolPath::CreateSection(kind); }, 2639,
                                       "Unknown toolpath section type.");
    }
}

// Little-endian bytes of the tag block: 32-bit counts and sizes, strings in
// 16-bit units.
class TagBytes
{
public:
    TagBytes& I32(int32_t value)
    {
        // Lowest byte first: 5 becomes 05 00 00 00. The cast to unsigned comes before the shift so
        // that negative values have defined bits, -1 giving four FF bytes.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
        return *this;
    }
    TagBytes& Text(const std::string& text)
    {
        // The size counts 16-bit units, not bytes, so "a" is written as 01 00 00 00 61 00. Adding
        // a zero high byte is right for the plain ASCII labels used here.
        I32(static_cast<int32_t>(text.size()));
        for (const char c : text)
        {
            m_bytes.push_back(c);
            m_bytes.push_back('\0');
        }
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The block is a tag count, then a block number and a label for each tag. The path has one move
// and the block two tags, so reading does not compare the two numbers; a negative block number is
// kept as it is.
TEST(CLToolPathTags, ReadReplacesTheTagsInOrder)
{
    qvCLToolPath path(measures::qvUnitsFactory::METRIC);
    AddPlainMove(path, P(0, 0, 0), 99, "old");
    qvtest::MemoryInput input(TagBytes().I32(2).I32(5).Text("").I32(-1).Text("lbl").Bytes());
    path.ReadTags(input);
    const std::vector<qvCLToolPath::Tag> tags(path.GetTags().begin(), path.GetTags().end());
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0], qvCLToolPath::Tag(5, ""));
    EXPECT_EQ(tags[1], qvCLToolPath::Tag(-1, "lbl"));
    // The reader must stop exactly at the end of the block, since a byte too many or too few would
    // shift whatever is read next from the stream.
    EXPECT_EQ(input.Left(), 0u);
}

TEST(CLToolPathTags, CountsAndSizesBeyondTheDataEndAtTheStreamError)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // 0x7FFFFFFF is the largest signed 32-bit count. It must end in the stream error, so memory
    // may not be reserved on the word of the count alone. The cut label promises 3 units and
    // brings one; its string needs the explicit length 2 because the literal would otherwise end
    // at the zero byte.
    const Case cases[] = {
        {"no count", std::string()},
        {"count far beyond the data", TagBytes().I32(0x7FFFFFFF).I32(1).Text("a").Bytes()},
        {"second tag missing", TagBytes().I32(2).I32(1).Text("a").Bytes()},
        {"label size beyond the data", TagBytes().I32(1).I32(1).I32(0x7FFFFFFF).Bytes()},
        {"label cut", TagBytes().I32(1).I32(1).I32(3).Bytes() + std::string("a\0", 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvCLToolPath path(measures::qvUnitsFactory::METRIC);
        // Gives the path a tag before the read, so the empty list at the end shows that the old
        // tags went as well.
        AddPlainMove(path, P(0, 0, 0), 1, "kept?");
        qvtest::MemoryInput input(c.bytes);
        ExpectError<qvmiscException>([&] { path.ReadTags(input); }, 2018,
                                     "Unexpected end of binary log stream!");
        // A refused block leaves no half-read tags behind.
        EXPECT_TRUE(path.GetTags().empty());
    }
}

} // namespace test_cl_tool_path
