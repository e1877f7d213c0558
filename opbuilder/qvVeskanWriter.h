#pragma once

#include "foundation/geometry/qvMatrix.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace misc
{
class qvOFStream;
} // namespace misc

namespace cadcam
{
class qvEnrichedTool;
class qvEnrichedPostedTP;
template <class T> class qv2dPolyLine;
} // namespace cadcam

// Writes one operation as simulation text: axis names, mountings, tools,
// comment, transforms and moves. Several operations go to one stream by one
// writer each, in order. Everything is checked before the first byte is
// written, so a refused operation leaves the stream as it was.
class qvVeskanWriter
{
public:
    typedef std::vector<std::pair<std::string, std::string>> MountingList;
    typedef std::vector<std::pair<std::string, cadcam::qvMatrix<double, 4, 4>>> TransformList;

    // Move lines are collected up to this size before they go to the stream.
    static constexpr size_t kMoveBufferSize = size_t(1) << 20;

    qvVeskanWriter(const std::string& axisNameText, const std::vector<std::string>& axisNames,
                   const std::vector<cadcam::qvEnrichedTool>& tools, const MountingList& mountings,
                   const cadcam::qvEnrichedPostedTP& moves, const TransformList& transforms,
                   const std::string& comment, const long& number, misc::qvOFStream& out);
    // Writes no MOUNTING lines.
    qvVeskanWriter(const std::string& axisNameText, const std::vector<std::string>& axisNames,
                   const std::vector<cadcam::qvEnrichedTool>& tools,
                   const cadcam::qvEnrichedPostedTP& moves, const TransformList& transforms,
                   const std::string& comment, const long& number, misc::qvOFStream& out);

private:
    static void Write(const std::string& axisNameText, const std::vector<std::string>& axisNames,
                      const std::vector<cadcam::qvEnrichedTool>& tools,
                      const MountingList* mountings, const cadcam::qvEnrichedPostedTP& moves,
                      const TransformList& transforms, const std::string& comment,
                      const long& number, std::ostream& out);
    // Infinite and NaN values are refused with the name in the text.
    static void CheckValue(double value, std::string name);
    // The checks of every move, before anything is written.
    static void CheckMoves(const cadcam::qvEnrichedPostedTP& moves);
    static void PrintTools(std::ostream& out, const std::vector<cadcam::qvEnrichedTool>& tools,
                           const long& number);
    static void PrintNamedTransformationsVector(std::ostream& out, const TransformList& transforms);
    static void PrintEnrichedPostedTPMoves(std::ostream& out,
                                           const cadcam::qvEnrichedPostedTP& moves,
                                           const std::vector<std::string>& axisNames);
};

// The prefix, then " x y" for every point ("%f", x doubled when asked), then
// the end of the line.
void WriteProfilePairs(std::ostream& out, const cadcam::qv2dPolyLine<double>& profile,
                       const std::string& prefix, bool doubleX);
