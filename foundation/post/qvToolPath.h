#pragma once

#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvCadcamValueRecords.h"

#include <cstdint>

namespace cadcam
{

// Multiplies the positions of the moves it visits, and the contact point of
// five-axis moves that carry one; directions and feed rates stay.
class qvCNCMoveScaleVisitor : public qvCNCMoveVisitor
{
public:
    explicit qvCNCMoveScaleVisitor(double factor) : m_factor(factor) {}
    ~qvCNCMoveScaleVisitor() override;

    void Visit(qv5axMove& move) override;
    void Visit(qv3axMove& move) override;
    void Visit(qvCNCMove& move) override;

private:
    double m_factor;
};

// The root of a tool path: its passes (with the move-level walk and
// insertion of the pass collection), its units, and the markers attached
// to single moves, which are kept as read.
class qvToolPath : public qvTPPassCollection, public measures::qvMeasurable
{
public:
    // Whether a section is a link, and its link type.
    class qvSectionInfoGetter : public qvTPSVisitor
    {
    public:
        qvSectionInfoGetter() : m_isLink(true), m_linkType(0) {}
        void Visit(const qvTPLink& section) override;
        void Visit(const qvTPContour& section) override;
        void Visit(const qvTPSection& section) override;
        bool IsLink() const { return m_isLink; }
        int32_t GetLinkType() const { return m_linkType; }

    private:
        bool m_isLink;
        int32_t m_linkType;
    };

    explicit qvToolPath(measures::qvUnitsFactory::Units units);
    ~qvToolPath() override;

    // A first pass exists before a move is inserted.
    void PrepareInsert() override;

    // The moves of all fits; the start move of a helix fit is not one of them.
    uint32_t GetMoveCount() const;

    // The link type of the section that holds the move at the position;
    // a move of a contour throws 2640.
    int32_t GetLinkType(const const_iterator& position) const;

    // Markers belong to the move object, never to an equal move.
    bool HasGenericMarkers(const qvMovePointer& move) const;
    const qvMoveMarkerList& GetGenericMarkers(const qvMovePointer& move) const;
    void AddGenericMarker(const const_iterator& position,
                          const misc::qvAutoPointer<qvMoveMarker>& marker);

    qvMoveMarkerMap& GetMarkers() { return m_markers; }
    const qvMoveMarkerMap& GetMarkers() const { return m_markers; }

protected:
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

private:
    qvMoveMarkerMap m_markers;
};

} // namespace cadcam
