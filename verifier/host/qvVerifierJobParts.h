#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"
#include "verifier/api/qvvQuaternion.h"

#include <array>
#include <vector>

namespace cadcam
{
class qvEnrichedTool;
} // namespace cadcam

// What the hosts that cut operations with the verifier share: the tool an
// operation cuts with, the tool in the verifier's units, the frame of a tool
// pose and the stock sized by the tool path.

// The first of an operation's tools that has a tool object; null when none has.
const cadcam::qvEnrichedTool* FindCuttingTool(const std::vector<cadcam::qvEnrichedTool>& tools);

// The tool as the verifier takes it, every length in millimetres: the tool
// itself when it is metric, else a metric copy. The caller's tool is left as
// it is: it may be shown elsewhere in its own units.
cadcam::qvConstToolPtr MakeVerifierTool(const misc::qvAutoPointer<cadcam::qvTool>& tool);

// Half the diameter of a revolved tool; 0 for any other.
double GetVerifierToolRadius(const cadcam::qvTool& tool);

// The frame of a tool whose tip stands at the point with its axis (a unit
// vector from the tip into the spindle) along the direction.
MATH::Frame<float> VerifierToolFrame(const cadcam::qvTPoint3d<float>& tip,
                                     const cadcam::qvTPoint3d<float>& axis);

// The stock of a tool path that comes without one: the box of the feed
// moves' tool tips, widened on every side by the largest radius of the
// tools that cut. Rapid moves stay out: they mostly travel above the part.
class qvFeedMoveStockBox
{
public:
    void AddFeedMove(const cadcam::qvTPoint3d<float>& from, const cadcam::qvTPoint3d<float>& to);
    void AddToolRadius(double radius);

    bool HasFeedMove() const { return m_min[0] <= m_max[0]; }
    // The minimum x, y and z, then the maximum ones.
    std::array<float, 6> GetBox() const;
    // False when the box is flat in some direction: it holds no stock.
    static bool SpansVolume(const std::array<float, 6>& box);

private:
    void Include(const cadcam::qvTPoint3d<float>& point);

    float m_min[3] = {1e30f, 1e30f, 1e30f};
    float m_max[3] = {-1e30f, -1e30f, -1e30f};
    double m_radius = 0.0;
};
