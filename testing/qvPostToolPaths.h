#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/post/qvToolPath.h"
#include "foundation/tools/qvCNCMove.h"
#include "foundation/tools/qvTPHelixFit.h"
#include "foundation/tools/qvTPPass.h"
#include "foundation/tools/qvTPSection.h"
#include "foundation/tools/qvTPSlice.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace qvtest
{

typedef cadcam::qvTPoint3d<double> PathPoint;

inline cadcam::qvMovePointer Move3ax(const PathPoint& position,
                                     const PathPoint& orientation = PathPoint(0.0, 0.0, 1.0),
                                     double feed = 0.0, bool rapid = false)
{
    return cadcam::qvMovePointer(new cadcam::qv3axMove(position, orientation, feed, rapid, 0, 0.0));
}

inline cadcam::qvMovePointer Move5ax(const PathPoint& position, const PathPoint& orientation,
                                     double feed = 0.0, bool rapid = false)
{
    return cadcam::qvMovePointer(new cadcam::qv5axMove(position, orientation, PathPoint(),
                                                       PathPoint(), 0, false, feed, rapid, 0, 0.0));
}

// The point at angle t (radians) of the circle of the given radius about the
// centre in the plane spanned by the unit vectors u and v, lifted by
// rise * t along w (w = u x v for a helix turning counter-clockwise about w).
inline PathPoint CirclePoint(const PathPoint& centre, const PathPoint& u, const PathPoint& v,
                             double radius, double t, const PathPoint& w = PathPoint(),
                             double rise = 0.0)
{
    return centre + u * (radius * std::cos(t)) + v * (radius * std::sin(t)) + w * (rise * t);
}

// Builds tool paths level by level: passes, slices, sections (contours and
// links) and their poly-line and helix fits. Each call adds to the last level
// opened; missing levels are opened on demand.
class PostToolPathBuilder
{
public:
    explicit PostToolPathBuilder(
        measures::qvUnitsFactory::Units units = measures::qvUnitsFactory::METRIC)
        : m_path(new cadcam::qvToolPath(units))
    {
    }

    PostToolPathBuilder& Pass()
    {
        m_path->GetContainers().push_back(cadcam::qvTPPassPointer(new cadcam::qvTPPass()));
        return *this;
    }

    PostToolPathBuilder& Slice()
    {
        CurrentPass().GetContainers().push_back(cadcam::qvTPSlicePointer(new cadcam::qvTPSlice()));
        return *this;
    }

    PostToolPathBuilder& Contour()
    {
        CurrentSlice().GetContainers().push_back(
            cadcam::qvTPSectionPointer(new cadcam::qvTPContour(cadcam::qvTPAttributes())));
        return *this;
    }

    PostToolPathBuilder& Link(int32_t linkType)
    {
        CurrentSlice().GetContainers().push_back(
            cadcam::qvTPSectionPointer(new cadcam::qvTPLink(linkType)));
        return *this;
    }

    // A poly-line fit of the moves in the current section.
    PostToolPathBuilder& Lines(const std::vector<cadcam::qvMovePointer>& moves)
    {
        cadcam::qvTPPolyLineFit* fit = new cadcam::qvTPPolyLineFit();
        CurrentSection().GetContainers().push_back(cadcam::qvTPSectionFitPointer(fit));
        for (const cadcam::qvMovePointer& move : moves)
            fit->push_back(move);
        return *this;
    }

    // A helix fit from the start move (not one of its moves) through the
    // moves; the bulge is tan(sweep / 4) of the turn from start to last.
    PostToolPathBuilder& Helix(const cadcam::qvMovePointer& start, const PathPoint& axis,
                               double bulge, const std::vector<cadcam::qvMovePointer>& moves)
    {
        const cadcam::qvMoveList list(moves.begin(), moves.end());
        CurrentSection().GetContainers().push_back(cadcam::qvTPSectionFitPointer(
            new cadcam::qvTPHelixFit(start, axis, bulge, 1e-3, 1.0, list.begin(), list.end())));
        return *this;
    }

    const misc::qvAutoPointer<cadcam::qvToolPath>& Get() const { return m_path; }

private:
    cadcam::qvTPPass& CurrentPass()
    {
        if (m_path->GetContainers().empty())
            Pass();
        return *m_path->GetContainers().back();
    }

    cadcam::qvTPSlice& CurrentSlice()
    {
        cadcam::qvTPPass& pass = CurrentPass();
        if (pass.GetContainers().empty())
            Slice();
        return *pass.GetContainers().back();
    }

    cadcam::qvTPSection& CurrentSection()
    {
        cadcam::qvTPSlice& slice = CurrentSlice();
        if (slice.GetContainers().empty())
            Contour();
        return *slice.GetContainers().back();
    }

    misc::qvAutoPointer<cadcam::qvToolPath> m_path;
};

} // namespace qvtest
