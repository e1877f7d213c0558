#pragma once

#include "foundation/geometry/qvTPoint3d.h"

#include <cstdint>

namespace cadcam
{

class qvCNCMoveVisitor;
class qv3axMove;
class qv5axMove;

// One target pose of the tool in a tool path. The values carry no units of
// their own: they are in the units of the path that holds the move.
class qvCNCMove
{
public:
    qvCNCMove();
    // Every field from its argument; the integer tag becomes 1.
    qvCNCMove(const qvTPoint3d<double>& position, const qvTPoint3d<double>& orientation,
              double feed, bool rapid, int32_t intValue, const double& value1);
    qvCNCMove(const qvCNCMove& other) = default;
    qvCNCMove& operator=(const qvCNCMove& other) = default;
    virtual ~qvCNCMove();

    virtual void SetPosition(const qvTPoint3d<double>& position);
    // Stored as given: only interpolation normalises the orientation.
    virtual void SetOrientation(const qvTPoint3d<double>& orientation);
    virtual const qvTPoint3d<double>& GetPosition() const;
    virtual const qvTPoint3d<double>& GetOrientation() const;
    // Both overloads dispatch to the visit of the move's own class.
    virtual void AcceptVisitor(qvCNCMoveVisitor& visitor);
    virtual void AcceptVisitor(qvCNCMoveVisitor* visitor);

    // Value 1: the key by which tool-path markers find their move.
    void SetValue1(double value) { m_value1 = value; }
    double GetValue1() const { return m_value1; }
    // Value 2: the feed rate.
    void SetValue2(double value) { m_value2 = value; }
    double GetValue2() const { return m_value2; }
    // The rapid flag.
    void SetFlag(bool rapid) { m_flag = rapid; }
    bool GetFlag() const { return m_flag; }
    // The enumerated value that streams carry after the rapid flag.
    void SetIntValue(int32_t value) { m_intValue = value; }
    int32_t GetIntValue() const { return m_intValue; }
    // The integer tag; streams neither read nor write it.
    void SetIntegerTag(int32_t tag) { m_integerTag = tag; }
    int32_t GetIntegerTag() const { return m_integerTag; }
    // The tag as the cutter compensation reads it: the move's role
    // (3 profile, 2 lead, 1 unmarked, 0 dropped).
    void SetMoveType(int value) { m_integerTag = value; }
    int GetMoveType() const { return m_integerTag; }

private:
    double m_value1;
    qvTPoint3d<double> m_position;
    qvTPoint3d<double> m_orientation;
    double m_value2;
    int32_t m_integerTag;
    bool m_flag;
    int32_t m_intValue;
};

// A move of a three-axis path; nothing beyond the common part.
class qv3axMove : public qvCNCMove
{
public:
    qv3axMove();
    qv3axMove(const qvTPoint3d<double>& position, const qvTPoint3d<double>& orientation,
              double feed, bool rapid, int32_t intValue, const double& value1);
    // Takes all move fields, whatever the source's class.
    explicit qv3axMove(const qvCNCMove& move);
    qv3axMove(const qv3axMove& other) = default;
    qv3axMove& operator=(const qv3axMove& other) = default;
    ~qv3axMove() override;

    void AcceptVisitor(qvCNCMoveVisitor& visitor) override;
    void AcceptVisitor(qvCNCMoveVisitor* visitor) override;
};

// A five-axis move with two extra vectors and an extra integer; the present
// flag tells whether the extras carry data.
class qv5axMove : public qvCNCMove
{
public:
    qv5axMove();
    qv5axMove(const qvCNCMove& move, const qvTPoint3d<double>& vector1,
              const qvTPoint3d<double>& vector2, const int& extraInteger, bool present);
    // Built from the pose, the extras and the move values; the tag becomes 1.
    qv5axMove(const qvTPoint3d<double>& position, const qvTPoint3d<double>& orientation,
              const qvTPoint3d<double>& vector1, const qvTPoint3d<double>& vector2,
              int32_t extraInteger, bool present, double feed, bool rapid, int32_t intValue,
              double value1);
    qv5axMove(const qv5axMove& other) = default;
    qv5axMove& operator=(const qv5axMove& other) = default;
    ~qv5axMove() override;

    void AcceptVisitor(qvCNCMoveVisitor& visitor) override;
    void AcceptVisitor(qvCNCMoveVisitor* visitor) override;

    // Storing vector 1 marks the extras present; vector 2 leaves the flag.
    void SetAuxVector1(const qvTPoint3d<double>& vector);
    void SetAuxVector2(const qvTPoint3d<double>& vector) { m_auxVector2 = vector; }
    const qvTPoint3d<double>& GetAuxVector1() const { return m_auxVector1; }
    const qvTPoint3d<double>& GetAuxVector2() const { return m_auxVector2; }
    void SetAuxInteger(int32_t value) { m_auxInteger = value; }
    int32_t GetAuxInteger() const { return m_auxInteger; }
    void SetAuxVectorsPresent(bool present) { m_auxPresent = present; }
    bool GetAuxVectorsPresent() const { return m_auxPresent; }

private:
    qvTPoint3d<double> m_auxVector1;
    qvTPoint3d<double> m_auxVector2;
    int32_t m_auxInteger;
    bool m_auxPresent;
};

// Every move calls exactly one of these, the one of its most derived class.
class qvCNCMoveVisitor
{
public:
    virtual ~qvCNCMoveVisitor();
    virtual void Visit(qv5axMove& move) = 0;
    virtual void Visit(qv3axMove& move) = 0;
    virtual void Visit(qvCNCMove& move) = 0;
};

} // namespace cadcam
