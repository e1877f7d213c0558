#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvAxisValues.h"
#include "foundation/tools/qvBICadcamTypes1.h"
#include "foundation/tools/qvExtendedMoveAttribute.h"
#include "foundation/tools/qvTPHelixFit.h"
#include "foundation/tools/qvTPPass.h"

#include <array>
#include <list>

namespace cadcam
{

typedef misc::qvAutoPointer<qvTPPass> qvTPPassPointer;
typedef std::list<qvTPPassPointer> qvTPPassList;
// The passes of a tool path with the move-level walk over all of them.
typedef qvMovesAccessor<misc::qvCollectionOfContainers<qvTPPassList>> qvTPPassCollection;

// The reader that callers construct: it knows every version up to 380 and
// refuses others at construction. Readers of further types derive from or
// extend it through the protected state of the layers.
class qvBICadcamTypes2 : public qvBICadcamTypes1
{
public:
    qvBICadcamTypes2(misc::qvBinInputStream& stream, uint32_t version, bool compact,
                     LostDataList& lostData, bool wideStrings, bool sizes64);

    uint32_t GetMaxVersion() const override;
    // Position, the older fields, orientation and, from version 175, the key.
    misc::qvBinInputStream& ReadMoveFields(qvCNCMove& move) override;
    misc::qvBinInputStream& ReadFiveAxisMove(qv5axMove& move) override;
    misc::qvBinInputStream& ReadThreeAxisMove(qv3axMove& move) override;
    misc::qvBinInputStream& ReadMove(misc::qvAutoPointer<qvCNCMove>& move) override;
    // 1 metric, 2 inch, read through the helper.
    virtual misc::qvBinInputStream& ReadUnits(int32_t& units);
    virtual misc::qvBinInputStream& ReadMesh(qvTMesh<double>& mesh);

    // Versions below 32 hold a plain move list; later ones the units (from
    // 117), the passes and the markers (from 283).
    virtual misc::qvBinInputStream& ReadToolPath(qvTPPassCollection& passes,
                                                 measures::qvMeasurable& units,
                                                 qvMoveMarkerMap& markers);
    virtual misc::qvBinInputStream& ReadMarkerKind(int32_t& kind);
    virtual misc::qvBinInputStream& ReadLinkType(int32_t& linkType);
    virtual misc::qvBinInputStream& ReadHelixFit(misc::qvAutoPointer<qvTPHelixFit>& fit);
    // A move count and the moves, appended to the fit.
    virtual misc::qvBinInputStream& ReadPolyLineFit(qvTPSectionFit& fit);
    virtual misc::qvBinInputStream& ReadLinkBody(qvTPLink& link);
    // The fits of a section; before version 359 its moves in one polyline fit.
    virtual misc::qvBinInputStream& ReadContourBody(qvTPSection& section);
    virtual misc::qvBinInputStream& ReadFitTag(int32_t& tag);
    virtual misc::qvBinInputStream& ReadSectionTag(int32_t& tag);
    // A tag, then a polyline (0) or helix (1) fit; another tag throws 2639.
    virtual misc::qvBinInputStream& ReadFit(misc::qvAutoPointer<qvTPSectionFit>& fit);
    // A tag, then a contour (0) or link (1) with its attributes; another tag
    // throws 2639.
    virtual misc::qvBinInputStream& ReadSection(misc::qvAutoPointer<qvTPSection>& section);
    // Streams before version 280 carry no attributes.
    virtual misc::qvBinInputStream& ReadAttributes(qvTPAttributes& attributes);
    virtual misc::qvBinInputStream& ReadSlice(qvTPSlice& slice);
    virtual misc::qvBinInputStream& ReadPass(qvTPPass& pass);
    // The stored order is the third, first, fourth and second value.
    virtual misc::qvBinInputStream& ReadFourFlags(std::array<bool, 4>& flags);
    virtual misc::qvBinInputStream& ReadToolMeshRecord(qvNamedMeshRecord& record);
    virtual misc::qvBinInputStream& ReadAxisValuesKind(int32_t& kind);
    // Kind 0 keep parts, 1 thread, 2 additional info; another kind throws
    // 2637.
    virtual misc::qvBinInputStream&
    ReadMoveAttribute(misc::qvAutoPointer<qvExtendedMoveAttribute>& attribute);
    // The enriched posted move and path readings under their other names.
    virtual misc::qvBinInputStream& ReadAxisValues(qvAxisValues& values);
    virtual misc::qvBinInputStream& ReadAxisValuesList(qvAxisValuesList& list);
    // Groups of markers, each attached to the first move after the previous
    // group's move whose key equals the group's key.
    virtual misc::qvBinInputStream& ReadMarkers(const qvTPPassCollection& passes,
                                                qvMoveMarkerMap& markers);
    // One enriched posted move; the record changes only when the whole
    // record was read.
    virtual misc::qvBinInputStream& operator>>(class qvEnrichedPostedMove& move);
    // A move count, then the moves, each appended with AddMove.
    virtual misc::qvBinInputStream& operator>>(class qvEnrichedPostedTP& path);

    // A move count, then the moves, each appended at the end of the fit or of
    // the section's last fit.
    void ReadFitMoves(qvTPSectionFit& fit);
    void ReadSectionMoves(qvTPSection& section);
};

} // namespace cadcam
