#pragma once

#include "foundation/geometry/qv3dBoundingBox.h"
#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"
#include "foundation/tools/qvCNCMove.h"

#include <array>
#include <map>
#include <vector>

namespace cadcam
{
class qvToolPath;
} // namespace cadcam

namespace veskan
{

// A colour of the tool-path picture, components from 0 to 1.
struct qvToolPathGraphicColor
{
    qvToolPathGraphicColor() : m_red(0.0f), m_green(0.0f), m_blue(0.0f), m_flag(false) {}
    qvToolPathGraphicColor(float red, float green, float blue)
        : m_red(red), m_green(green), m_blue(blue), m_flag(false)
    {
    }

    // Equal when every component is within kColorComponentTolerance; the
    // flag is not compared.
    bool operator==(const qvToolPathGraphicColor& other) const;
    bool operator!=(const qvToolPathGraphicColor& other) const { return !(*this == other); }

    float m_red;
    float m_green;
    float m_blue;
    bool m_flag;
};

// The line picture of a tool path: the end points of its moves as polylines
// (parts), a colour map per part that tells feed from rapid runs, the box of
// all points and their count.
template <class T> class qvToolPathGraphic : public measures::qvMeasurable
{
public:
    typedef cadcam::qvTPoint3d<T> Point;
    typedef std::vector<Point> PointList;
    // Key k: the colour holds from point k on, up to the next key.
    typedef std::map<int, qvToolPathGraphicColor> ColorMap;
    typedef cadcam::qv3dBoundingBox<T> Box;

    // One polyline of the picture. Besides the points and the colour map it
    // carries the values the core's drawing starts from; this system only
    // gives them their start values.
    struct qvToolPathGraphicPart
    {
        explicit qvToolPathGraphicPart(bool flag);

        misc::qvAutoPointer<PointList> m_points;
        misc::qvAutoPointer<ColorMap> m_colorMap;
        // Left empty here, but scaled with the points.
        std::array<PointList, 3> m_furtherPoints;
        int m_firstInt;
        int m_secondInt;
        Point m_floatTriple;
        T m_floatValue;
        int m_thirdInt;
        int m_fourthInt;
        bool m_flag;
    };
    typedef std::vector<qvToolPathGraphicPart> PartList;

    // Turns a visited move into a 5-axis move.
    class qvMoveGrabber : public cadcam::qvCNCMoveVisitor
    {
    public:
        qvMoveGrabber() = default;
        ~qvMoveGrabber() override;

        void Visit(cadcam::qv5axMove& move) override;
        void Visit(cadcam::qv3axMove& move) override;
        // A plain move has no kind to draw: 2503.
        void Visit(cadcam::qvCNCMove& move) override;

        const cadcam::qv5axMove& GetMove() const { return m_move; }

    private:
        cadcam::qv5axMove m_move;
    };

    // One part of the tool path's moves, in the tool path's units.
    explicit qvToolPathGraphic(const cadcam::qvToolPath& toolPath);
    // A stored graphic rebuilt from its parts; the box and the count are
    // taken from their points.
    qvToolPathGraphic(measures::qvUnitsFactory::Units units, const PartList& parts, bool flag);
    qvToolPathGraphic(const qvToolPathGraphic&) = delete;
    qvToolPathGraphic& operator=(const qvToolPathGraphic&) = delete;
    ~qvToolPathGraphic() override;

    // Adds the other graphic's first part to this graphic's first part, its
    // colour keys moved by the points already here.
    void Append(const qvToolPathGraphic& other);

    // Multiplies every point and the box; an empty box stays empty.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

    int GetPointCount() const { return m_pointCount; }
    const misc::qvAutoPointer<Box>& GetBox() const { return m_box; }
    const misc::qvAutoPointer<PartList>& GetParts() const { return m_parts; }
    bool GetFlag() const { return m_flag; }

private:
    qvToolPathGraphicPart BuildPart(const cadcam::qvToolPath& toolPath);

    int m_pointCount;
    misc::qvAutoPointer<Box> m_box;
    misc::qvAutoPointer<PartList> m_parts;
    bool m_flag;
};

extern template class qvToolPathGraphic<float>;

} // namespace veskan
