#include "opbuilder/qvCLToolPath.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "foundation/opbuilder/qvArcSectionFit.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSlice.h"

namespace
{
// "Unknown toolpath section type."
const uint32_t kUnknownSectionKind = 2639;
const int kLastLinkKind = 5;
} // namespace

qvCLToolPath::qvCLToolPath(measures::qvUnitsFactory::Units units) : cadcam::qvToolPath(units) {}

qvCLToolPath::~qvCLToolPath() = default;

misc::qvAutoPointer<cadcam::qvTPSection> qvCLToolPath::CreateSection(int kind)
{
    if (kind >= 0 && kind <= kLastLinkKind)
        return misc::qvAutoPointer<cadcam::qvTPSection>(new cadcam::qvTPLink(kind));
    if (kind == kContourSection)
        return misc::qvAutoPointer<cadcam::qvTPSection>(
            new cadcam::qvTPContour(cadcam::qvTPAttributes()));
    throw misc::qvException(kUnknownSectionKind, "Unknown toolpath section type.", nullptr);
}

void qvCLToolPath::AddMove(const cadcam::qvTPoint3d<double>& position,
                           const cadcam::qvTPoint3d<double>& orientation,
                           const cadcam::qvTPoint3d<double>& secondVector,
                           const cadcam::qvTPoint3d<double>& thirdVector, double value,
                           int intValue, double feed, int rapid, int currentSectionKind,
                           int moveSectionKind, const cadcam::qvTPAttributes& attributes,
                           int blockNumber, const std::string& label)
{
    // Everything that can fail comes before the path changes.
    misc::qvAutoPointer<cadcam::qvTPSection> newSection;
    cadcam::qvTPPassList& passes = GetContainers();
    const bool needSection = passes.empty() || passes.back()->GetContainers().empty() ||
                             passes.back()->GetContainers().back()->GetContainers().empty() ||
                             moveSectionKind != currentSectionKind;
    if (needSection)
    {
        newSection = CreateSection(moveSectionKind);
        static_cast<cadcam::qvTPAttributes&>(*newSection) = attributes;
    }
    // The move has no slot for the double; the CL commands pass 0 there.
    static_cast<void>(value);
    misc::qvAutoPointer<cadcam::qvCNCMove> move(
        new cadcam::qv5axMove(position, orientation, secondVector, thirdVector, intValue, false,
                              feed, rapid != 0, 0, 0.0));
    m_tags.emplace_back(blockNumber, label);

    cadcam::qvTPSectionList& sections = LastSliceSections(*this);
    if (!newSection.IsNull())
        sections.push_back(newSection);
    // What the section's PushBack does, without the walk positions it builds
    // on the heap for every move: a polyline fit at the end, the move last.
    cadcam::qvTPSection& section = *sections.back();
    section.PrepareInsert();
    cadcam::qvTPSectionFit& fit = *section.GetContainers().back();
    fit.PrepareInsert();
    fit.push_back(move);
}

void qvCLToolPath::AddTags(size_t count, int32_t blockNumber, const std::string& label)
{
    m_tags.insert(m_tags.end(), count, Tag(blockNumber, label));
}

void qvCLToolPath::Clear()
{
    GetContainers().clear();
    m_tags.clear();
}

bool qvCLToolPath::HasMoves() const
{
    return GetMoveCount() != 0 && !m_tags.empty();
}

void qvCLToolPath::ReadTags(misc::qvBinInputStream& stream)
{
    m_tags.clear();
    misc::qvBIBasicTypes reader(stream, false, true, false);
    int32_t count = 0;
    reader >> count;
    // Grown tag by tag: each read fails at the end of the data, so a count
    // larger than the stream allocates nothing beyond what was really read.
    TagList tags;
    for (int32_t i = 0; i < count; ++i)
    {
        Tag tag;
        reader >> tag.first;
        reader >> tag.second;
        tags.push_back(std::move(tag));
    }
    m_tags.swap(tags);
}
