/*
 * Writes a tool path as nested counted lists: passes, slices, sections, fits and moves, followed
 * by the generic markers. Sections and fits go through small visitors that call back into the
 * writer method for their concrete type, and that method puts a type tag in front of the content.
 * Everything goes to the one m_helper, so the order of the calls is the layout of the data, and
 * reordering them changes the format.
 */
#include "foundation/tools/qvBOCadcamTypes.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvTPHelixFit.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace cadcam
{
namespace
{

// Section tags and fit tags both start at 0. They are told apart by their place in the data, since
// a fit tag comes only inside the fit list of a section.
constexpr uint32_t kContourTag = 0;
constexpr uint32_t kLinkTag = 1;
constexpr uint32_t kPolyLineFitTag = 0;
constexpr uint32_t kHelixFitTag = 1;

// Byte lengths announced in front of an attribute value.
constexpr uint32_t kBoolSize = 1;
constexpr uint32_t kIntSize = 4;
constexpr uint32_t kCompactIntSize = 2;

// Hands back the same pointer so that the check can sit inside the expression that dereferences
// it. The callers have often written the list count by then, so a null entry ends the output
// partway.
template <class P> const P& Checked(const P& pointer)
{
    if (pointer.IsNull())
        misc::ThrowNullPointerAccess();
    return pointer;
}

// One attribute as it goes out.
struct AttributeRecord
{
    int32_t id;
    // Selects which of the two values below counts; the other keeps its initial 0 or false.
    bool isInt;
    int intValue;
    bool boolValue;
};

} // namespace

// Routes a section to the writer method of its concrete type. It borrows the writer and keeps no
// other state, so one instance serves a whole slice. A section that is neither link nor contour
// throws before its tag is written.
class qvBOCadcamTypes::qvBinTPSection : public qvTPSVisitor
{
public:
    explicit qvBinTPSection(qvBOCadcamTypes& writer) : m_writer(&writer) {}
    void Visit(const qvTPLink& section) override { m_writer->WriteLinkSection(section); }
    void Visit(const qvTPContour& section) override { m_writer->WriteContourSection(section); }
    void Visit(const qvTPSection&) override
    {
        throw qvcadcamException(qvcadcamException::UNKNOWN_SECTION_TYPE);
    }

private:
    qvBOCadcamTypes* m_writer;
};

// The same routing for the fits of a section, with helix and polyline as the accepted kinds.
class qvBOCadcamTypes::qvBinTPSectionFit : public qvTPSFitVisitor
{
public:
    explicit qvBinTPSectionFit(qvBOCadcamTypes& writer) : m_writer(&writer) {}
    void Visit(const qvTPHelixFit& fit) override { m_writer->WriteHelixFit(fit); }
    void Visit(const qvTPPolyLineFit& fit) override { m_writer->WritePolyLineFit(fit); }
    void Visit(const qvTPSectionFit&) override
    {
        throw qvcadcamException(qvcadcamException::UNKNOWN_SECTION_TYPE);
    }

private:
    qvBOCadcamTypes* m_writer;
};

qvBOCadcamTypes& qvBOCadcamTypes::WriteToolPath(const qvToolPath& path)
{
    m_helper.WriteUInt32(static_cast<uint32_t>(path.GetUnits()));
    const qvTPPassList& passes = path.GetContainers();
    m_helper.WriteUInt32(passes.size());
    for (const qvTPPassPointer& pass : passes)
        WritePass(*Checked(pass));
    // Markers come after all passes because their entries refer to moves already written.
    return WriteGenericMarkers(path);
}

qvBOCadcamTypes& qvBOCadcamTypes::WritePass(const qvTPPass& pass)
{
    const qvTPSliceList& slices = pass.GetContainers();
    m_helper.WriteUInt32(slices.size());
    for (const qvTPSlicePointer& slice : slices)
        WriteSlice(*Checked(slice));
    return *this;
}

qvBOCadcamTypes& qvBOCadcamTypes::WriteSlice(const qvTPSlice& slice)
{
    const qvTPSectionList& sections = slice.GetContainers();
    m_helper.WriteUInt32(sections.size());
    qvBinTPSection dispatch(*this);
    for (const qvTPSectionPointer& section : sections)
        Checked(section)->AcceptVisitor(dispatch);
    return *this;
}

// Shared by both section kinds; the caller must have written the section tag already.
void qvBOCadcamTypes::WriteSectionFits(const qvTPSection& section)
{
    const qvTPSectionFitList& fits = section.GetContainers();
    m_helper.WriteUInt32(fits.size());
    qvBinTPSectionFit dispatch(*this);
    for (const qvTPSectionFitPointer& fit : fits)
        Checked(fit)->AcceptVisitor(dispatch);
}

qvBOCadcamTypes& qvBOCadcamTypes::WriteContourSection(const qvTPContour& section)
{
    m_helper.WriteUInt32(kContourTag);
    WriteSectionFits(section);
    return WriteSectionAttributes(section);
}

qvBOCadcamTypes& qvBOCadcamTypes::WriteLinkSection(const qvTPLink& section)
{
    m_helper.WriteUInt32(kLinkTag);
    WriteSectionFits(section);
    // The link type stands between the fits and the attributes, and a contour has nothing in its
    // place.
    WriteSigned(section.GetLinkType());
    return WriteSectionAttributes(section);
}

qvBOCadcamTypes& qvBOCadcamTypes::WriteSectionAttributes(const qvTPSection& section)
{
    // Collected and checked first, so that the count is that of the records
    // and a refused value leaves no half block.
    std::vector<AttributeRecord> records;
    for (const qvTPAttributes::AttributeMap::value_type& held : section.GetAttributes())
    {
        Checked(held.second);
        AttributeRecord record{held.first, qvTPAttributes::IsIntAttribute(held.first), 0, false};
        // The getter for the type belonging to the id fills the matching field and reports whether
        // it could.
        const bool typed = record.isInt ? section.GetIntAttribute(record.id, record.intValue)
                                        : section.GetBoolAttribute(record.id, record.boolValue);
        // Entries without a readable value or with an unknown id are left out silently, and the
        // count below does not include them.
        if (!typed || !qvTPAttributes::IsKnownAttribute(record.id))
            continue;
        // Checked before the count goes out, because the compact form leaves an int only two
        // bytes.
        if (record.isInt)
            CheckSignedFieldFits(record.intValue, m_compact);
        records.push_back(record);
    }
    m_helper.WriteUInt32(records.size());
    for (const AttributeRecord& record : records)
    {
        m_helper.WriteUInt32(static_cast<uint32_t>(record.id));
        if (record.isInt)
        {
            // An int goes out as id, 4, value, or as id, 2, value in compact form; a bool as id, 1
            // and one byte. The announced length has to match what WriteSigned puts out.
            m_helper.WriteUInt32(m_compact ? kCompactIntSize : kIntSize);
            WriteSigned(record.intValue);
        }
        else
        {
            m_helper.WriteUInt32(kBoolSize);
            m_helper.WriteByte(record.boolValue);
        }
    }
    return *this;
}

// A fit is itself the list of its moves, so both fit writers pass the fit straight in. The caller
// writes the fit tag first.
void qvBOCadcamTypes::WriteFitMoves(const qvMoveList& moves)
{
    m_helper.WriteUInt32(moves.size());
    for (const qvMovePointer& move : moves)
        qvBinMove(*Checked(move));
}

qvBOCadcamTypes& qvBOCadcamTypes::WritePolyLineFit(const qvTPPolyLineFit& fit)
{
    m_helper.WriteUInt32(kPolyLineFitTag);
    WriteFitMoves(fit);
    return *this;
}

qvBOCadcamTypes& qvBOCadcamTypes::WriteHelixFit(const qvTPHelixFit& fit)
{
    m_helper.WriteUInt32(kHelixFitTag);
    WriteFitMoves(fit);
    // The start move is held apart from the fit's own list, so the count written above does not
    // cover it.
    qvBinMove(*Checked(fit.GetStartMove()));
    m_helper.WritePoint(fit.GetAxisDirection());
    m_helper.WriteDouble(fit.GetBulge());
    m_helper.WriteDouble(fit.GetDistanceTolerance());
    m_helper.WriteDouble(fit.GetAngleTolerance());
    return *this;
}

qvBOCadcamTypes& qvBOCadcamTypes::WriteGenericMarkers(const qvToolPath& path)
{
    // In move order, each move object once: the reader finds every entry's
    // move after the previous entry's move.
    std::vector<std::pair<qvMovePointer, qvMoveMarkerList>> entries;
    // Raw pointers serve only as identities here; the path keeps the moves alive during the loop.
    std::set<const qvCNCMove*> marked;
    for (qvToolPath::const_iterator it = path.Begin(); it != path.End(); ++it)
    {
        const qvMovePointer& move = *it;
        // The marker test runs first, so only marked moves enter the set. A move object that
        // occurs twice in the path fails the second insert and yields one entry.
        if (path.HasGenericMarkers(move) && marked.insert(move.GetPointer()).second)
            entries.emplace_back(move, path.GetGenericMarkers(move));
    }
    m_helper.WriteUInt32(entries.size());
    for (const std::pair<qvMovePointer, qvMoveMarkerList>& entry : entries)
    {
        m_helper.WriteUInt32(entry.second.size());
        // This value is all that an entry records of its move; the rest went out with the fits.
        m_helper.WriteDouble(entry.first->GetValue1());
        for (const misc::qvAutoPointer<qvMoveMarker>& marker : entry.second)
        {
            Checked(marker);
            m_helper.WriteUInt32(static_cast<uint32_t>(marker->GetNumber()));
            WriteSigned(marker->GetKind());
        }
    }
    return *this;
}

} // namespace cadcam
