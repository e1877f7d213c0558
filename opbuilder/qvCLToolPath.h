#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTPAttributes.h"
#include "foundation/tools/qvTPSection.h"

// The tool path of one CL operation: the moves, and beside them a tag of
// block number and label per move, in the order the moves were added.
class qvCLToolPath : public cadcam::qvToolPath
{
public:
    typedef std::pair<int32_t, std::string> Tag;
    // A tag per CL move: a deque grows in blocks, not a node per move.
    typedef std::deque<Tag> TagList;

    // Section kinds 0 to 5 are links of that type, 6 a contour.
    static constexpr int kContourSection = 6;

    explicit qvCLToolPath(measures::qvUnitsFactory::Units units);
    // Copies share the passes of the source and copy the tags.
    qvCLToolPath(const qvCLToolPath& other) = default;
    ~qvCLToolPath() override;

    // One five-axis move and its tag. A section kind other than the current
    // one starts a new section of the move's kind.
    void AddMove(const cadcam::qvTPoint3d<double>& position,
                 const cadcam::qvTPoint3d<double>& orientation,
                 const cadcam::qvTPoint3d<double>& secondVector,
                 const cadcam::qvTPoint3d<double>& thirdVector, double value, int intValue,
                 double feed, int rapid, int currentSectionKind, int moveSectionKind,
                 const cadcam::qvTPAttributes& attributes, int blockNumber,
                 const std::string& label);

    // Tags for moves added without one, as those of an appended section fit.
    void AddTags(size_t count, int32_t blockNumber, const std::string& label);

    // Kinds 0 to 5: a link of that type; 6: a contour; others throw 2639.
    static misc::qvAutoPointer<cadcam::qvTPSection> CreateSection(int kind);

    // No passes, no tags.
    void Clear();
    // A move and a tag.
    bool HasMoves() const;

    // Replaces the tags by those of the stream: an int count, then per tag an
    // int block number and a string (16-bit units, 32-bit sizes). A count
    // beyond what the stream holds ends at the stream's end-of-data error,
    // never in an allocation of that size; the tags are then empty.
    void ReadTags(misc::qvBinInputStream& stream);

    const TagList& GetTags() const { return m_tags; }

private:
    TagList m_tags;
};
