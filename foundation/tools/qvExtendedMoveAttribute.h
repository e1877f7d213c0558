#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <string>
#include <vector>

class qvExtendedMoveAttributeVisitor;

// Optional record attached to a move beside its own fields.
class qvExtendedMoveAttribute
{
public:
    virtual void AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) const = 0;
    virtual void AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) = 0;
    virtual ~qvExtendedMoveAttribute();
};

class qvThreadAttribute;
class qvAdditionalInfoAttribute;
class qvKeepPartsAttribute;

// Dispatch by attribute type; the order of the operations is fixed.
class qvExtendedMoveAttributeVisitor
{
public:
    virtual void Visit(qvThreadAttribute& attribute) = 0;
    virtual void Visit(const qvThreadAttribute& attribute) = 0;
    virtual void Visit(const qvAdditionalInfoAttribute& attribute) = 0;
    virtual void Visit(const qvKeepPartsAttribute& attribute) = 0;
    // No class calls it; implementations throw "Cannot visit abstract class".
    virtual void Visit(const qvExtendedMoveAttribute& attribute) = 0;
    virtual ~qvExtendedMoveAttributeVisitor();
};

// Thread-cutting data of a move.
class qvThreadAttribute : public qvExtendedMoveAttribute
{
public:
    qvThreadAttribute(double firstValue, double secondValue);

    void AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) const override;
    void AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) override;

    void SetFirstValue(double value) { m_firstValue = value; }
    void SetSecondValue(double value) { m_secondValue = value; }
    void SetFirstFlag(bool flag) { m_firstFlag = flag; }
    void SetSecondFlag(bool flag) { m_secondFlag = flag; }
    double GetFirstValue() const { return m_firstValue; }
    double GetSecondValue() const { return m_secondValue; }
    bool GetFirstFlag() const { return m_firstFlag; }
    bool GetSecondFlag() const { return m_secondFlag; }

private:
    double m_firstValue;
    double m_secondValue;
    bool m_firstFlag;
    bool m_secondFlag;
};

// Named informative values shown for a move, one line of cells each. Lines of
// any length are kept; only the displaying side insists on two cells.
class qvAdditionalInfoAttribute : public qvExtendedMoveAttribute
{
public:
    typedef std::vector<std::vector<std::string>> Table;

    qvAdditionalInfoAttribute();

    void AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) const override;
    void AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) override;

    void AddLine(const std::vector<std::string>& line) { m_table.push_back(line); }
    Table::const_iterator GetTableBegin() const { return m_table.begin(); }
    Table::const_iterator GetTableEnd() const { return m_table.end(); }

private:
    Table m_table;
};

// Points marking the pieces of stock kept after a part is cut off.
class qvKeepPartsAttribute : public qvExtendedMoveAttribute
{
public:
    explicit qvKeepPartsAttribute(const std::vector<cadcam::qvTPoint3d<float>>& points);

    void AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) const override;
    void AcceptVisitor(qvExtendedMoveAttributeVisitor& visitor) override;

    const std::vector<cadcam::qvTPoint3d<float>>& GetPoints() const { return m_points; }

private:
    std::vector<cadcam::qvTPoint3d<float>> m_points;
};
