#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/misc/qvAutoPointer.h"

#include <utility>
#include <vector>

class qvSimParserProfilePoint;
class qvSimParserProfileArc;

// The visitor of the elements of a simulation-file tool profile.
class qvSimParserProfileInformationStructureVisitor
{
public:
    virtual void VisitArc(qvSimParserProfileArc& arc) = 0;
    virtual void VisitArc(const qvSimParserProfileArc& arc) = 0;
    virtual void VisitPoint(qvSimParserProfilePoint& point) = 0;
    virtual void VisitPoint(const qvSimParserProfilePoint& point) = 0;
    virtual ~qvSimParserProfileInformationStructureVisitor() = default;
};

// One element of a part profile of a simulation file.
class qvSimParserProfileInformationStructure
{
public:
    virtual void Accept(qvSimParserProfileInformationStructureVisitor& visitor) = 0;
    virtual void Accept(qvSimParserProfileInformationStructureVisitor& visitor) const = 0;
    virtual ~qvSimParserProfileInformationStructure() = default;
};

class qvSimParserProfilePoint : public qvSimParserProfileInformationStructure
{
public:
    qvSimParserProfilePoint(double x, double y) : m_x(x), m_y(y) {}
    void Accept(qvSimParserProfileInformationStructureVisitor& visitor) override
    {
        visitor.VisitPoint(*this);
    }
    void Accept(qvSimParserProfileInformationStructureVisitor& visitor) const override
    {
        visitor.VisitPoint(*this);
    }
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }

private:
    double m_x;
    double m_y;
};

// A circular arc given by its ends and a point between them on the arc.
class qvSimParserProfileArc : public qvSimParserProfileInformationStructure
{
public:
    qvSimParserProfileArc(double startX, double startY, double endX, double endY, double middleX,
                          double middleY)
        : m_startX(startX), m_startY(startY), m_endX(endX), m_endY(endY), m_middleX(middleX),
          m_middleY(middleY)
    {
    }
    void Accept(qvSimParserProfileInformationStructureVisitor& visitor) override
    {
        visitor.VisitArc(*this);
    }
    void Accept(qvSimParserProfileInformationStructureVisitor& visitor) const override
    {
        visitor.VisitArc(*this);
    }
    double GetStartX() const { return m_startX; }
    double GetStartY() const { return m_startY; }
    double GetEndX() const { return m_endX; }
    double GetEndY() const { return m_endY; }
    double GetMiddleX() const { return m_middleX; }
    double GetMiddleY() const { return m_middleY; }

private:
    double m_startX;
    double m_startY;
    double m_endX;
    double m_endY;
    double m_middleX;
    double m_middleY;
};

typedef std::vector<misc::qvAutoPointer<qvSimParserProfileInformationStructure>> qvSimParserProfile;

namespace opCollection
{

// Points and three-point arcs of a profile to a contour: runs of points
// become polylines, each arc a circular arc from its start through its
// middle point to its end. Three points on one line make a straight
// segment, since they define no circle.
class qvSimProfileConverter : public qvSimParserProfileInformationStructureVisitor
{
public:
    typedef std::vector<std::pair<double, double>> PointList;

    qvSimProfileConverter();

    // A point within 1e-12 of the one before it is dropped.
    static cadcam::qv2dPolyLine<double> ToPolyLine(const PointList& points);
    cadcam::qv2dContour<double> ToContour(const qvSimParserProfile& profile);

    void VisitArc(qvSimParserProfileArc& arc) override;
    void VisitArc(const qvSimParserProfileArc& arc) override;
    void VisitPoint(qvSimParserProfilePoint& point) override;
    void VisitPoint(const qvSimParserProfilePoint& point) override;

private:
    void FlushPolyLine();

    cadcam::qv2dContour<double> m_contour;
    misc::qvAutoPointer<cadcam::qv2dPolyLine<double>> m_polyLine;
};

} // namespace opCollection
