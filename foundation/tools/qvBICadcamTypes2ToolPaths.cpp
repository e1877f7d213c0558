/*
 * Reads tool paths, their move markers, tool mesh records and move attributes from a versioned
 * binary stream. ReadToolPath descends through ReadPass, ReadSlice and ReadSection to ReadFit, and
 * the children at each step are appended in stream order, with moves as the leaves. The stream
 * position is shared by all these methods, so reads must keep their order, and m_version decides
 * which fields are present. Tags select the concrete section, fit or attribute type. An unknown
 * tag throws, because the extent of what follows it cannot be known.
 */
#include "foundation/tools/qvBICadcamTypes2.h"

#include "foundation/geometry/qvMeshBuild.h"
#include "foundation/misc/qvSafeMath.h"
#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBinaryLimits.h"

#include <string>
#include <vector>

namespace cadcam
{
namespace
{

// Versions at which the tool-path records changed.
constexpr uint32_t kToolPathOfPasses = 32;
constexpr uint32_t kLinkWithType = 72;
constexpr uint32_t kToolPathUnits = 117;
constexpr uint32_t kRecordFirstName = 151;
constexpr uint32_t kRecordMeshes = 266;
constexpr uint32_t kSectionAttributes = 280;
constexpr uint32_t kToolPathMarkers = 283;
constexpr uint32_t kSectionOfFits = 359;
constexpr uint32_t kThreadSecondFlag = 370;
// The angle tolerance of a helix fit has three stored forms: a cosine below version 377, radians
// at 377 exactly, and degrees from 378 on.
constexpr uint32_t kHelixAngleInRadians = 377;
constexpr uint32_t kHelixAngleInDegrees = 378;

// Section tags and fit tags both start at 0, so a tag has meaning only by its place in the stream:
// 0 before a section body is a contour, 0 before a fit is a polyline.
constexpr int32_t kContourTag = 0;
constexpr int32_t kLinkTag = 1;
constexpr int32_t kPolyLineFitTag = 0;
constexpr int32_t kHelixFitTag = 1;
// Links of streams that carry no link type.
constexpr int32_t kDefaultLinkType = 2;
// The units of a tool mesh record's tool when its record carries none.
constexpr int32_t kRecordToolUnits = 1;

constexpr int32_t kKeepPartsKind = 0;
constexpr int32_t kThreadKind = 1;
constexpr int32_t kAdditionalInfoKind = 2;

// 180 divided by pi.
constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

// Appends to the caller's passes without clearing them first. Units and markers are touched only
// by versions that store them, so for older streams the caller's values stay as they were.
misc::qvBinInputStream& qvBICadcamTypes2::ReadToolPath(qvTPPassCollection& passes,
                                                       measures::qvMeasurable& units,
                                                       qvMoveMarkerMap& markers)
{
    // Streams below version 32 hold nothing but moves here. The early return matters: going on
    // would take the bytes after the list for a pass count.
    if (m_version < kToolPathOfPasses)
    {
        // A plain move list: its count is 32 bits even with 64-bit sizes.
        uint32_t count = 0;
        m_basicReader >> count;
        for (uint32_t i = 0; i < count; ++i)
        {
            qvMovePointer move;
            ReadMove(move);
            passes.PushBack(move);
        }
        return m_stream;
    }
    if (m_version >= kToolPathUnits)
    {
        int32_t value = 0;
        ReadUnits(value);
        units.SetUnits(static_cast<measures::qvUnitsFactory::Units>(value), true);
    }
    uint32_t passCount = 0;
    m_basicReader >> passCount;
    for (uint32_t i = 0; i < passCount; ++i)
    {
        qvTPPassPointer pass(new qvTPPass());
        // The pass is filled before it is appended, so a throw while reading it leaves no
        // half-read pass in the collection.
        ReadPass(*pass);
        passes.GetContainers().push_back(pass);
    }
    // Markers must come last, because they are matched against the moves of the passes read just
    // above.
    if (m_version >= kToolPathMarkers)
        ReadMarkers(passes, markers);
    return m_stream;
}

// Each group holds its entry count, the key of its move and then the entries, each an identifier
// and a kind. With two moves of key 5.0 and two groups of key 5.0, the first group takes the first
// move and the second group the next one, since the walk has moved on by then.
misc::qvBinInputStream& qvBICadcamTypes2::ReadMarkers(const qvTPPassCollection& passes,
                                                      qvMoveMarkerMap& markers)
{
    const uint32_t groups = m_basicReader.ReadSize();
    // One walk for all groups: they come in the order of their moves, one
    // group per move, so each search starts after the previous group's move
    // and moves with equal keys keep their own markers.
    qvTPPassCollection::const_iterator walk = passes.Begin();
    const qvTPPassCollection::const_iterator end = passes.End();
    for (uint32_t group = 0; group < groups; ++group)
    {
        const uint32_t entries = m_basicReader.ReadSize();
        double key = 0.0;
        m_basicReader >> key;
        walk = FindMarkedMove(walk, end, key);
        // The pointer is copied before the walk advances, because the entries below still need
        // this move.
        const qvMovePointer move = *walk;
        ++walk;
        // A group with no entries adds no marker but has still used up its move.
        for (uint32_t entry = 0; entry < entries; ++entry)
        {
            const uint32_t identifier = m_basicReader.ReadSize();
            int32_t kind = 0;
            ReadMarkerKind(kind);
            misc::qvAutoPointer<qvMoveMarker> marker(
                new qvMoveMarker(static_cast<int32_t>(identifier)));
            marker->SetKind(kind);
            AddMarker(markers, move, marker);
        }
    }
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadPass(qvTPPass& pass)
{
    uint32_t count = 0;
    m_basicReader >> count;
    for (uint32_t i = 0; i < count; ++i)
    {
        qvTPSlicePointer slice(new qvTPSlice());
        ReadSlice(*slice);
        pass.GetContainers().push_back(slice);
    }
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadSlice(qvTPSlice& slice)
{
    uint32_t count = 0;
    m_basicReader >> count;
    for (uint32_t i = 0; i < count; ++i)
    {
        qvTPSectionPointer section;
        ReadSection(section);
        slice.GetContainers().push_back(section);
    }
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadSectionTag(int32_t& tag)
{
    return m_basicReader >> tag;
}

// The body comes first and the attributes follow it, for both types. The caller's pointer is set
// after both reads have succeeded.
misc::qvBinInputStream& qvBICadcamTypes2::ReadSection(misc::qvAutoPointer<qvTPSection>& section)
{
    int32_t tag = 0;
    ReadSectionTag(tag);
    if (tag == kContourTag)
    {
        misc::qvAutoPointer<qvTPContour> contour(new qvTPContour(qvTPAttributes()));
        ReadContourBody(*contour);
        ReadAttributes(*contour);
        section = contour;
    }
    else if (tag == kLinkTag)
    {
        misc::qvAutoPointer<qvTPLink> link(new qvTPLink(kDefaultLinkType));
        ReadLinkBody(*link);
        ReadAttributes(*link);
        section = link;
    }
    else
        throw qvcadcamException(qvcadcamException::UNKNOWN_SECTION_TYPE);
    return m_stream;
}

// Serves contours and links alike, since a link's body starts with the same data.
misc::qvBinInputStream& qvBICadcamTypes2::ReadContourBody(qvTPSection& section)
{
    if (m_version < kSectionOfFits)
    {
        // Before version 359 a section is a bare move list. An empty polyline fit is put in first,
        // so that the section has a fit when the moves are pushed on it.
        section.GetContainers().push_back(qvTPSectionFitPointer(new qvTPPolyLineFit()));
        ReadSectionMoves(section);
        return m_stream;
    }
    uint32_t count = 0;
    m_basicReader >> count;
    for (uint32_t i = 0; i < count; ++i)
    {
        qvTPSectionFitPointer fit;
        ReadFit(fit);
        section.GetContainers().push_back(fit);
    }
    return m_stream;
}

// The link type stands behind the moves or fits, so the body must be read first even where the
// type is all that matters. Below version 72 nothing more is stored and the default of 2 is set.
misc::qvBinInputStream& qvBICadcamTypes2::ReadLinkBody(qvTPLink& link)
{
    ReadContourBody(link);
    if (m_version < kLinkWithType)
    {
        link.SetLinkType(kDefaultLinkType);
        return m_stream;
    }
    int32_t linkType = 0;
    ReadLinkType(linkType);
    link.SetLinkType(linkType);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadLinkType(int32_t& linkType)
{
    return m_basicReader >> linkType;
}

// Below version 280 no bytes are read and the attributes keep what their constructor gave them.
misc::qvBinInputStream& qvBICadcamTypes2::ReadAttributes(qvTPAttributes& attributes)
{
    if (m_version >= kSectionAttributes)
        ReadAttributeBlock(m_basicReader, m_compact, attributes);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadFitTag(int32_t& tag)
{
    return m_basicReader >> tag;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadFit(misc::qvAutoPointer<qvTPSectionFit>& fit)
{
    int32_t tag = 0;
    ReadFitTag(tag);
    if (tag == kPolyLineFitTag)
    {
        misc::qvAutoPointer<qvTPPolyLineFit> polyLine(new qvTPPolyLineFit());
        ReadPolyLineFit(*polyLine);
        fit = polyLine;
    }
    else if (tag == kHelixFitTag)
    {
        // This pointer starts empty, unlike the polyline's: a helix fit takes all its values in
        // its constructor, so ReadHelixFit creates it once they are read.
        misc::qvAutoPointer<qvTPHelixFit> helix;
        ReadHelixFit(helix);
        fit = helix;
    }
    else
        // Reading on past an unknown fit would misread everything after it.
        throw qvcadcamException(qvcadcamException::UNKNOWN_SECTION_TYPE);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadPolyLineFit(qvTPSectionFit& fit)
{
    ReadFitMoves(fit);
    return m_stream;
}

void qvBICadcamTypes2::ReadFitMoves(qvTPSectionFit& fit)
{
    uint32_t count = 0;
    m_basicReader >> count;
    for (uint32_t i = 0; i < count; ++i)
    {
        qvMovePointer move;
        ReadMove(move);
        fit.PushBack(move);
    }
}

// Same stream form as ReadFitMoves, a 32-bit count and the moves, but the moves go to the section
// instead of to one fit.
void qvBICadcamTypes2::ReadSectionMoves(qvTPSection& section)
{
    uint32_t count = 0;
    m_basicReader >> count;
    for (uint32_t i = 0; i < count; ++i)
    {
        qvMovePointer move;
        ReadMove(move);
        section.PushBack(move);
    }
}

// The stream holds the moves before the start move, while the constructor takes the start move
// first; hence everything is gathered in locals and the fit is built at the end.
misc::qvBinInputStream& qvBICadcamTypes2::ReadHelixFit(misc::qvAutoPointer<qvTPHelixFit>& fit)
{
    uint32_t count = 0;
    m_basicReader >> count;
    qvMoveList moves;
    for (uint32_t i = 0; i < count; ++i)
    {
        qvMovePointer move;
        ReadMove(move);
        moves.push_back(move);
    }
    qvMovePointer startMove;
    ReadMove(startMove);
    qvTPoint3d<double> axis;
    m_helper >> axis;
    double bulge = 0.0;
    double distanceTolerance = 0.0;
    double angleTolerance = 0.0;
    m_basicReader >> bulge;
    m_basicReader >> distanceTolerance;
    m_basicReader >> angleTolerance;
    // Both conversions apply to the oldest form: a stored 0.5 becomes about 1.0472 radians here
    // and 60 degrees below. Version 377 skips this step and takes the next one, and from 378 on
    // the value is used as stored.
    if (m_version < kHelixAngleInRadians)
        // A stored cosine a little beyond +-1 must not become NaN.
        angleTolerance = misc::SafeAcos(angleTolerance);
    if (m_version < kHelixAngleInDegrees)
        angleTolerance *= kDegreesPerRadian;
    fit = misc::qvAutoPointer<qvTPHelixFit>(new qvTPHelixFit(
        startMove, axis, bulge, distanceTolerance, angleTolerance, moves.begin(), moves.end()));
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadMarkerKind(int32_t& kind)
{
    return m_basicReader >> kind;
}

// The stream order differs from the array order. Stored flags 0, 1, 2 and 3 go to places 2, 0, 3
// and 1, so a stream holding true, false, false, false sets flags[2] alone.
misc::qvBinInputStream& qvBICadcamTypes2::ReadFourFlags(std::array<bool, 4>& flags)
{
    bool stored[4] = {false, false, false, false};
    for (bool& value : stored)
        m_basicReader >> value;
    flags[2] = stored[0];
    flags[0] = stored[1];
    flags[3] = stored[2];
    flags[1] = stored[3];
    return m_stream;
}

// All fields are collected in locals and handed over by one Assign at the end, so a throw on the
// way leaves the caller's record unchanged.
misc::qvBinInputStream& qvBICadcamTypes2::ReadToolMeshRecord(qvNamedMeshRecord& record)
{
    misc::qvAutoPointer<qvTool> tool;
    ReadTool(tool, kRecordToolUnits);
    std::string firstName;
    if (m_version >= kRecordFirstName)
        m_basicReader >> firstName;
    int32_t integerValue = 0;
    m_basicReader >> integerValue;
    double realValue = 0.0;
    m_basicReader >> realValue;
    std::string secondName;
    m_basicReader >> secondName;
    qvNamedMeshRecord::MeshesById meshes;
    if (m_version >= kRecordMeshes)
    {
        const uint32_t count = m_basicReader.ReadSize();
        for (uint32_t i = 0; i < count; ++i)
        {
            int32_t key = 0;
            m_basicReader >> key;
            int32_t units = 0;
            ReadUnits(units);
            qvTMesh<double> mesh(static_cast<measures::qvUnitsFactory::Units>(units));
            ReadMesh(mesh);
            // The units are taken from the mesh after it was read, so the float copy agrees with
            // the mesh even if reading changed them.
            misc::qvAutoPointer<qvTMesh<float>> converted(new qvTMesh<float>(mesh.GetUnits()));
            ConvertMeshToFloat(mesh, *converted);
            // A key that occurs twice keeps the later mesh.
            meshes[key] = converted;
        }
    }
    record.Assign(tool, firstName, secondName, integerValue, realValue, meshes);
    return m_stream;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadAxisValuesKind(int32_t& kind)
{
    return m_basicReader >> kind;
}

// The leading kind decides the layout of the rest. The caller's pointer is set once the whole
// attribute has been read.
misc::qvBinInputStream&
qvBICadcamTypes2::ReadMoveAttribute(misc::qvAutoPointer<qvExtendedMoveAttribute>& attribute)
{
    int32_t kind = 0;
    m_basicReader >> kind;
    switch (kind)
    {
    case kKeepPartsKind:
    {
        const uint32_t count = m_basicReader.ReadSize();
        std::vector<qvTPoint3d<float>> points;
        // The points are appended one by one below, so the result does not depend on how much is
        // reserved here.
        ReserveBounded(points, count);
        misc::qvBIBasicTypes& reader = m_helper.GetBasicReader();
        for (uint32_t i = 0; i < count; ++i)
        {
            qvTPoint3d<float> point;
            reader >> point.x;
            reader >> point.y;
            reader >> point.z;
            points.push_back(point);
        }
        attribute = misc::qvAutoPointer<qvExtendedMoveAttribute>(new qvKeepPartsAttribute(points));
        break;
    }
    case kThreadKind:
    {
        double first = 0.0;
        double second = 0.0;
        bool firstFlag = false;
        m_basicReader >> first;
        m_basicReader >> second;
        m_basicReader >> firstFlag;
        misc::qvAutoPointer<qvThreadAttribute> thread(new qvThreadAttribute(first, second));
        thread->SetFirstFlag(firstFlag);
        // Below version 370 the second flag is not in the stream and stays as the constructor set
        // it.
        if (m_version >= kThreadSecondFlag)
        {
            bool secondFlag = false;
            m_basicReader >> secondFlag;
            thread->SetSecondFlag(secondFlag);
        }
        attribute = thread;
        break;
    }
    case kAdditionalInfoKind:
    {
        misc::qvAutoPointer<qvAdditionalInfoAttribute> info(new qvAdditionalInfoAttribute());
        const uint32_t rows = m_basicReader.ReadSize();
        for (uint32_t row = 0; row < rows; ++row)
        {
            // Each row has its own cell count, so rows may differ in length, and a row of zero
            // cells is still added as an empty line.
            const uint32_t cells = m_basicReader.ReadSize();
            std::vector<std::string> line;
            ReserveBounded(line, cells);
            for (uint32_t cell = 0; cell < cells; ++cell)
            {
                std::string text;
                m_basicReader >> text;
                line.push_back(text);
            }
            info->AddLine(line);
        }
        attribute = info;
        break;
    }
    default:
        throw qvcadcamException(qvcadcamException::UNKNOWN_MOVE_TYPE);
    }
    return m_stream;
}

// A set of axis values is an enriched posted move and a list of them an
// enriched posted path: one reading serves both names.
misc::qvBinInputStream& qvBICadcamTypes2::ReadAxisValues(qvAxisValues& values)
{
    return *this >> values;
}

misc::qvBinInputStream& qvBICadcamTypes2::ReadAxisValuesList(qvAxisValuesList& list)
{
    return *this >> list;
}

} // namespace cadcam
