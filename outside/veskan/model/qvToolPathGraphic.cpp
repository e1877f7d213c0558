/*
 * Turns the moves of a tool path into a polyline with a sparse colour map, and keeps a bounding
 * box and a point count in step with it. Building sends each move through a visitor that yields a
 * 5-axis move, from which the position becomes a point and the flag picks the colour. Appending
 * joins another graphic's first part onto the first part here, and scaling multiplies points and
 * box by the same factor. Colour keys are point indexes, so they shift on appending but not on
 * scaling.
 */
#include "outside/veskan/model/qvToolPathGraphic.h"

#include "foundation/misc/qvException.h"
#include "foundation/post/qvToolPath.h"
#include "outside/veskan/model/qvVeskanModelTolerances.h"

#include <cmath>
#include <utility>

namespace veskan
{

namespace
{

constexpr uint32_t kAbstractMoveCode = 2503;
const char* const kAbstractMoveText = "Use of a member function of an abstract class.";

// The start value of a part's float triple: the negative box sentinel.
constexpr float kUnsetCoordinate = -3.0e38f;

// Must differ from both the feed and the rapid colour, so that the first move always enters its
// colour in the map.
const qvToolPathGraphicColor kNoColor(0.0f, 0.0f, 0.0f);
// Stays in the map only when the path has no moves, since the first move overwrites key 0.
const qvToolPathGraphicColor kNewMapColor(0.0f, 0.0f, 1.0f);
const qvToolPathGraphicColor kFeedColor(0.0f, 1.0f, 1.0f);
const qvToolPathGraphicColor kRapidColor(1.0f, 1.0f, 0.0f);

bool Near(float a, float b)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= kColorComponentTolerance;
}

} // namespace

bool qvToolPathGraphicColor::operator==(const qvToolPathGraphicColor& other) const
{
    return Near(m_red, other.m_red) && Near(m_green, other.m_green) && Near(m_blue, other.m_blue);
}

template <class T>
qvToolPathGraphic<T>::qvToolPathGraphicPart::qvToolPathGraphicPart(bool flag)
    : m_points(new PointList()), m_colorMap(new ColorMap()), m_firstInt(1), m_secondInt(1),
      m_floatTriple(kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate), m_floatValue(1),
      m_thirdInt(1), m_fourthInt(0), m_flag(flag)
{
}

template <class T> qvToolPathGraphic<T>::qvMoveGrabber::~qvMoveGrabber() = default;

// Keeps a copy, which the next visit overwrites; a reference from GetMove therefore shows the
// latest move only.
template <class T> void qvToolPathGraphic<T>::qvMoveGrabber::Visit(cadcam::qv5axMove& move)
{
    m_move = move;
}

template <class T> void qvToolPathGraphic<T>::qvMoveGrabber::Visit(cadcam::qv3axMove& move)
{
    m_move = cadcam::qv5axMove(move, cadcam::qvTPoint3d<double>(), cadcam::qvTPoint3d<double>(), 0,
                               false);
}

template <class T> void qvToolPathGraphic<T>::qvMoveGrabber::Visit(cadcam::qvCNCMove&)
{
    throw misc::qvException(kAbstractMoveCode, kAbstractMoveText, nullptr);
}

template <class T>
qvToolPathGraphic<T>::qvToolPathGraphic(const cadcam::qvToolPath& toolPath)
    : measures::qvMeasurable(toolPath.GetUnits()), m_pointCount(0), m_box(new Box()),
      m_parts(new PartList()), m_flag(false)
{
    // The box must already exist, because BuildPart adds points to it and sets the count as well.
    // A path without moves still gives one part, with no points.
    m_parts->push_back(BuildPart(toolPath));
}

template <class T>
qvToolPathGraphic<T>::qvToolPathGraphic(measures::qvUnitsFactory::Units units,
                                        const PartList& parts, bool flag)
    : measures::qvMeasurable(units), m_pointCount(0), m_box(new Box()),
      m_parts(new PartList(parts)), m_flag(flag)
{
    // Box and count cover all parts, but not the lists in m_furtherPoints.
    for (const qvToolPathGraphicPart& part : *m_parts)
    {
        for (const Point& p : *part.m_points)
            m_box->AddPoint(p.x, p.y, p.z);
        m_pointCount += static_cast<int>(part.m_points->size());
    }
}

template <class T> qvToolPathGraphic<T>::~qvToolPathGraphic() = default;

template <class T>
typename qvToolPathGraphic<T>::qvToolPathGraphicPart
qvToolPathGraphic<T>::BuildPart(const cadcam::qvToolPath& toolPath)
{
    PointList points;
    ColorMap colors;
    colors[0] = kNewMapColor;
    qvToolPathGraphicColor current = kNoColor;
    // Index of the latest point stored, -1 before the first one.
    int last = -1;
    bool first = true;
    qvMoveGrabber grabber;
    for (cadcam::qvToolPath::const_iterator it = toolPath.Begin(); it != toolPath.End(); ++it)
    {
        (*it)->AcceptVisitor(grabber);
        const cadcam::qv5axMove& move = grabber.GetMove();
        const qvToolPathGraphicColor& color = move.GetFlag() ? kRapidColor : kFeedColor;
        // A new colour is keyed at the previous point, so that the segment
        // this move draws takes it.
        if (color != current)
        {
            // For rapid, rapid, feed the map becomes 0: rapid, 1: feed, so the segment from point
            // 1 to point 2 is drawn as feed. A change at the second move overwrites key 0, which
            // loses nothing because no segment leads to point 0.
            colors[first ? 0 : last] = color;
            current = color;
        }
        const cadcam::qvTPoint3d<double>& p = move.GetPosition();
        points.push_back(Point(static_cast<T>(p.x), static_cast<T>(p.y), static_cast<T>(p.z)));
        ++last;
        m_box->AddPoint(points.back().x, points.back().y, points.back().z);
        first = false;
    }
    // Assigned, not added: this suits the single call from the constructor, and a second call
    // would drop the earlier count.
    m_pointCount = static_cast<int>(points.size());

    qvToolPathGraphicPart part(false);
    *part.m_points = points;
    *part.m_colorMap = colors;
    part.m_firstInt = 1;
    part.m_secondInt = 1;
    return part;
}

template <class T> void qvToolPathGraphic<T>::Append(const qvToolPathGraphic& other)
{
    // Without this, front() would be called on an empty list, or the start colour of an empty part
    // would be copied over.
    if (other.m_parts->empty() || other.m_parts->front().m_points->empty())
        return;
    if (m_parts->empty())
        m_parts->push_back(qvToolPathGraphicPart(false));
    // Copied first: a graphic may be appended to itself.
    const PointList added = *other.m_parts->front().m_points;
    const ColorMap addedColors = *other.m_parts->front().m_colorMap;

    qvToolPathGraphicPart& target = m_parts->front();
    // Must be read before the insert, which changes the size. With 3 points here, added keys 0 and
    // 1 become 3 and 4, and the segment joining points 2 and 3 keeps the colour in force at point
    // 2.
    const int offset = static_cast<int>(target.m_points->size());
    target.m_points->insert(target.m_points->end(), added.begin(), added.end());
    for (const typename ColorMap::value_type& entry : addedColors)
        (*target.m_colorMap)[entry.first + offset] = entry.second;
    for (const Point& p : added)
        m_box->AddPoint(p.x, p.y, p.z);
    m_pointCount += static_cast<int>(added.size());
}

template <class T>
void qvToolPathGraphic<T>::Scale(measures::qvUnitsFactory::Units, const double& factor)
{
    // Narrowed once, so points and box are multiplied by the same value. The box's minimum stays
    // below its maximum only for a positive factor.
    const T f = static_cast<T>(factor);
    for (qvToolPathGraphicPart& part : *m_parts)
    {
        for (Point& p : *part.m_points)
            p = p * f;
        for (PointList& list : part.m_furtherPoints)
            for (Point& p : list)
                p = p * f;
    }
    // The sentinel times an inch factor would overflow to infinity and pass
    // for a set box.
    if (m_box->IsBox3dSet())
    {
        m_box->m_min = m_box->m_min * f;
        m_box->m_max = m_box->m_max * f;
    }
}

// The member bodies are visible only here, so another point type needs its own instantiation line.
template class qvToolPathGraphic<float>;

} // namespace veskan
