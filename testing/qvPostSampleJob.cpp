#include "testing/qvPostSampleJob.h"

#include "foundation/tools/qvMills.h"
#include "testing/qvBinaryToolRecordWriters.h"
#include "testing/qvPostToolPaths.h"

#include <cmath>
#include <vector>

namespace qvtest
{
namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kFeed = 1500.0;
constexpr int32_t kLevelLink = 2;
constexpr int32_t kLastLink = 3;
// Odd, so that the middle move stands exactly vertical.
constexpr size_t kTopMoves = 401;
constexpr size_t kLastMoves = 200;

double Radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// The tool at the cylinder's surface at angle phi (radians) round its axis
// and height z, leaning by tilt (radians) from the vertical towards it.
cadcam::qvMovePointer Around(double phi, double z, double tilt)
{
    const double c = std::cos(phi), s = std::sin(phi);
    const PathPoint tip(PostSampleJob::kCentreX + PostSampleJob::kRadius * c,
                        PostSampleJob::kCentreY + PostSampleJob::kRadius * s, z);
    const PathPoint axis(c * std::sin(tilt), s * std::sin(tilt), std::cos(tilt));
    return Move5ax(tip, axis, kFeed);
}

} // namespace

misc::qvAutoPointer<cadcam::qvToolPath> PostSampleJob::MakeToolPath(size_t levels,
                                                                    size_t movesPerLevel)
{
    PostToolPathBuilder builder;
    builder.Pass().Slice();
    const double tilt = Radians(kTiltDegrees);
    const double top = kBottomZ + kHeight;
    for (size_t level = 0; level < levels; ++level)
    {
        const double z = top - kHeight * double(level) / double(levels > 1 ? levels - 1 : 1);
        // One way round, then back: the table turns to and fro.
        const bool back = level % 2 == 1;
        std::vector<cadcam::qvMovePointer> moves;
        moves.reserve(movesPerLevel);
        for (size_t i = 0; i < movesPerLevel; ++i)
        {
            const double share = double(i) / double(movesPerLevel > 1 ? movesPerLevel - 1 : 1);
            moves.push_back(Around(2.0 * kPi * (back ? 1.0 - share : share), z, tilt));
        }
        if (level > 0)
            builder.Link(kLevelLink).Lines({moves.front()});
        builder.Contour().Lines(moves);
    }
    // Over the top: from the tool leaning at 0 degrees round the axis to the
    // one leaning at 180, through the vertical half way.
    const double endPhi = levels % 2 == 1 ? 2.0 * kPi : 0.0;
    std::vector<cadcam::qvMovePointer> over;
    for (size_t i = 0; i < kTopMoves; ++i)
    {
        const size_t middle = kTopMoves / 2;
        const double t = i == middle ? 0.0 : tilt * (double(i) - double(middle)) / double(middle);
        const double c = std::cos(endPhi), s = std::sin(endPhi);
        // The tip runs across the top face along the leaning plane.
        const double along = kRadius * std::sin(t) / std::sin(tilt);
        const PathPoint tip(kCentreX - along * c, kCentreY - along * s, top);
        const PathPoint axis(-c * std::sin(t), -s * std::sin(t), std::cos(t));
        over.push_back(Move5ax(tip, axis, kFeed));
    }
    builder.Link(kLevelLink).Lines({over.front()});
    builder.Contour().Lines(over);
    // The top contour ends leaning at endPhi + 180 degrees; the last contour
    // leans further round by the jump, and steeper.
    const double lastPhi = endPhi + kPi + Radians(kJumpTurnDegrees);
    const double lastTilt = Radians(kLastTiltDegrees);
    std::vector<cadcam::qvMovePointer> last;
    for (size_t i = 0; i < kLastMoves; ++i)
    {
        const double z = top - 5.0 - 10.0 * double(i) / double(kLastMoves - 1);
        last.push_back(Around(lastPhi, z, lastTilt));
    }
    builder.Link(kLastLink).Lines({last.front()});
    builder.Contour().Lines(last);
    return builder.Get();
}

misc::qvAutoPointer<cadcam::qvTool> PostSampleJob::MakeTool()
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    const double diameter = 10.0;
    return misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvSpherMill(
        diameter, cadcam::qvHolderDefinition<double>(40, 30, metric), 45, 25,
        cadcam::qvArborDefinition<double>(16, 15, metric),
        cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(diameter, 25, metric), metric));
}

bool PostSampleJob::Write(const std::string& folder, size_t levels, size_t movesPerLevel)
{
    const std::string path = folder + "/toolpath.bin";
    const std::string tool = folder + "/tool.bin";
    return WriteBinaryToolPathRecordFile(path.c_str(), *MakeToolPath(levels, movesPerLevel)) &&
           WriteBinaryToolRecordFile(tool.c_str(), *MakeTool());
}

} // namespace qvtest
