#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace post
{

class qvPostedVisitor;

typedef cadcam::qvTPoint3d<double> qvPostedPoint;

// The five-axis data of the source move, and where the move came from.
struct qvExtendedPostedMove
{
    qvPostedPoint m_extraPoint;
    qvPostedPoint m_extraVector;
    int32_t m_extraValue = 0;
    int32_t m_sourceIndex = 0;
    bool m_extraPresent = false;
    bool m_inserted = false;

    bool operator==(const qvExtendedPostedMove& other) const;

    // A posting run makes one record per move: records come from a node
    // pool of the allocating thread, whose large arenas cost far fewer first
    // touches than the heap. Any thread may delete one.
    static void* operator new(std::size_t size);
    static void operator delete(void* record) noexcept;
};

// Arc data of a move of an arc section; the post kernel fills it.
struct qvPostedArcMove
{
    int32_t m_direction = 0;
    int32_t m_arcKind = 0;
    double m_radius = 0.0;
    qvPostedPoint m_centre;
    qvPostedPoint m_machineCentre;
    int32_t m_place = 0;
    qvPostedPoint m_normal;

    // Exact, field by field.
    bool operator==(const qvPostedArcMove& other) const;
};

// One CNC move after posting: translational axes, the source move's values
// and, in the kinds, the rotary angles.
class qvPostedMove
{
public:
    // 0 to 5: the link type of the link section that held the source move.
    enum Types : int32_t
    {
        CONTOUR = 6
    };

    virtual ~qvPostedMove();

    virtual void Accept(qvPostedVisitor& visitor) = 0;
    // Fills target with a new copy of this move and returns it.
    virtual misc::qvAutoPointer<qvPostedMove>&
    Clone(misc::qvAutoPointer<qvPostedMove>& target) const = 0;

    const qvPostedPoint& GetMachinePosition() const { return m_machinePosition; }
    void SetMachinePosition(const qvPostedPoint& position) { m_machinePosition = position; }
    const qvPostedPoint& GetPartPosition() const { return m_partPosition; }
    void SetPartPosition(const qvPostedPoint& position) { m_partPosition = position; }
    const qvPostedPoint& GetToolOrientation() const { return m_toolOrientation; }
    void SetToolOrientation(const qvPostedPoint& orientation) { m_toolOrientation = orientation; }
    bool IsRapid() const { return m_rapid; }
    void SetRapid(bool rapid) { m_rapid = rapid; }
    double GetFeedRate() const { return m_feedRate; }
    void SetFeedRate(double feedRate) { m_feedRate = feedRate; }
    float GetAuxiliaryValue() const { return m_auxiliary; }
    void SetAuxiliaryValue(float value) { m_auxiliary = value; }
    double GetTime() const { return m_time; }
    void SetTime(double time) { m_time = time; }
    Types GetType() const { return m_type; }
    void SetType(Types type) { m_type = type; }

    // True creates a zeroed extended record when none is held, false drops it.
    void SetHasInput(bool hasInput);
    bool HasNoInput() const { return !m_extended; }

    // The extended record; each throws post error 5048 when it is missing.
    bool HasExtraData() const;
    const qvPostedPoint& GetExtraPoint() const;
    void SetExtraPoint(const qvPostedPoint& point);
    const qvPostedPoint& GetExtraVector() const;
    void SetExtraVector(const qvPostedPoint& vector);
    int32_t GetExtraValue() const;
    void SetExtraValue(int32_t value);
    int32_t GetInputMoveIndex() const;
    void SetInputMoveIndex(int32_t index);
    bool IsInputInserted() const;
    void SetInputInserted(bool inserted);

    bool HasArcMove() const { return !m_arc.IsNull(); }
    misc::qvAutoPointer<qvPostedArcMove> GetArcMove() const { return m_arc; }
    // Keeps a copy of the given record; an empty pointer throws.
    void SetArcMove(const misc::qvAutoPointer<qvPostedArcMove>& arc);
    // The held pointer itself, through which the post kernel moves the place.
    misc::qvAutoPointer<qvPostedArcMove>& GetArcMoveReference() { return m_arc; }

    bool operator==(const qvPostedMove& other) const;
    bool operator!=(const qvPostedMove& other) const { return !(*this == other); }

protected:
    explicit qvPostedMove(bool withoutInput = false);
    qvPostedMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                 const qvPostedPoint& toolOrientation, double feedRate, bool rapid, Types type);
    qvPostedMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                 const qvPostedPoint& toolOrientation, double feedRate, bool rapid, Types type,
                 const qvPostedPoint& extraPoint, const qvPostedPoint& extraVector,
                 int32_t extraValue, bool extraPresent, int32_t sourceIndex, bool inserted);
    qvPostedMove(const qvPostedMove& other);
    qvPostedMove& operator=(const qvPostedMove& other);
    // Takes the other's records over instead of copying them (a move about
    // to be dropped, or one that changes place); the other keeps its values
    // without records.
    qvPostedMove(qvPostedMove&& other) noexcept;
    qvPostedMove& operator=(qvPostedMove&& other) noexcept;

private:
    qvExtendedPostedMove& RequireInput() const;
    // Every field but the records.
    void AssignValues(const qvPostedMove& other) noexcept;

    Types m_type;
    qvPostedPoint m_machinePosition;
    qvPostedPoint m_partPosition;
    qvPostedPoint m_toolOrientation;
    std::unique_ptr<qvExtendedPostedMove> m_extended;
    bool m_rapid;
    double m_feedRate;
    float m_auxiliary;
    double m_time;
    misc::qvAutoPointer<qvPostedArcMove> m_arc;
};

class qvPosted3axMove : public qvPostedMove
{
public:
    explicit qvPosted3axMove(bool withoutInput = false);
    qvPosted3axMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                    const qvPostedPoint& toolOrientation, double feedRate, bool rapid, Types type);
    qvPosted3axMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                    const qvPostedPoint& toolOrientation, double feedRate, bool rapid, Types type,
                    const qvPostedPoint& extraPoint, const qvPostedPoint& extraVector,
                    int32_t extraValue, bool extraPresent, int32_t sourceIndex, bool inserted);
    qvPosted3axMove(const qvPosted3axMove& other) = default;
    qvPosted3axMove& operator=(const qvPosted3axMove& other) = default;
    qvPosted3axMove(qvPosted3axMove&& other) noexcept = default;
    qvPosted3axMove& operator=(qvPosted3axMove&& other) noexcept = default;

    void Accept(qvPostedVisitor& visitor) override;
    misc::qvAutoPointer<qvPostedMove>&
    Clone(misc::qvAutoPointer<qvPostedMove>& target) const override;
};

class qvPosted4axMove : public qvPostedMove
{
public:
    explicit qvPosted4axMove(bool withoutInput = false);
    qvPosted4axMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                    const qvPostedPoint& toolOrientation, double angle, double feedRate, bool rapid,
                    Types type);
    qvPosted4axMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                    const qvPostedPoint& toolOrientation, double angle, double feedRate, bool rapid,
                    Types type, const qvPostedPoint& extraPoint, const qvPostedPoint& extraVector,
                    int32_t extraValue, bool extraPresent, int32_t sourceIndex, bool inserted);
    qvPosted4axMove(const qvPosted4axMove& other) = default;
    qvPosted4axMove& operator=(const qvPosted4axMove& other) = default;
    qvPosted4axMove(qvPosted4axMove&& other) noexcept = default;
    qvPosted4axMove& operator=(qvPosted4axMove&& other) noexcept = default;

    double GetAngle() const { return m_angle; }
    void SetAngle(double angle) { m_angle = angle; }
    // angle + 360 n.
    void AddFirstAngleTurns(int n);
    // The shortest angular distance of the two angles, in degrees.
    double AngleDistance(const qvPosted4axMove& other) const;

    void Accept(qvPostedVisitor& visitor) override;
    misc::qvAutoPointer<qvPostedMove>&
    Clone(misc::qvAutoPointer<qvPostedMove>& target) const override;

private:
    double m_angle;
};

class qvPosted5axMove : public qvPostedMove
{
public:
    explicit qvPosted5axMove(bool withoutInput = false);
    qvPosted5axMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                    const qvPostedPoint& toolOrientation, double firstAngle, double secondAngle,
                    int32_t singularity, double feedRate, bool rapid, Types type);
    qvPosted5axMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                    const qvPostedPoint& toolOrientation, double firstAngle, double secondAngle,
                    int32_t singularity, double feedRate, bool rapid, Types type,
                    const qvPostedPoint& extraPoint, const qvPostedPoint& extraVector,
                    int32_t extraValue, bool extraPresent, int32_t sourceIndex, bool inserted);
    qvPosted5axMove(const qvPosted5axMove& other) = default;
    qvPosted5axMove& operator=(const qvPosted5axMove& other) = default;
    qvPosted5axMove(qvPosted5axMove&& other) noexcept = default;
    qvPosted5axMove& operator=(qvPosted5axMove&& other) noexcept = default;

    // Index 0 or 1; any other index reads the first angle and writes nothing.
    double GetAngle(int16_t index) const { return index == 1 ? m_angles[1] : m_angles[0]; }
    void SetAngle(double angle, int16_t index)
    {
        if (index == 0 || index == 1)
            m_angles[index] = angle;
    }
    void AddFirstAngleTurns(int n);
    void AddSecondAngleTurns(int n);
    // The larger of the shortest angular distances of the first and of the
    // second angles.
    double MaxAngleDistance(const qvPosted5axMove& other) const;
    // 0 none, 1 first angle undetermined, 2 second angle undetermined.
    int32_t GetSingularity() const { return m_singularity; }
    void SetSingularity(int32_t singularity) { m_singularity = singularity; }

    bool operator==(const qvPosted5axMove& other) const;
    bool operator!=(const qvPosted5axMove& other) const { return !(*this == other); }

    void Accept(qvPostedVisitor& visitor) override;
    misc::qvAutoPointer<qvPostedMove>&
    Clone(misc::qvAutoPointer<qvPostedMove>& target) const override;

private:
    double m_angles[2];
    int32_t m_singularity;
};

class qvPosted6axMove : public qvPostedMove
{
public:
    explicit qvPosted6axMove(bool withoutInput = false);
    qvPosted6axMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                    const qvPostedPoint& toolOrientation, double firstAngle, double secondAngle,
                    double thirdAngle, int32_t singularity, double feedRate, bool rapid,
                    Types type);
    qvPosted6axMove(const qvPostedPoint& machinePosition, const qvPostedPoint& partPosition,
                    const qvPostedPoint& toolOrientation, double firstAngle, double secondAngle,
                    double thirdAngle, int32_t singularity, double feedRate, bool rapid, Types type,
                    const qvPostedPoint& extraPoint, const qvPostedPoint& extraVector,
                    int32_t extraValue, bool extraPresent, int32_t sourceIndex, bool inserted);
    // The 5-axis move's values and angles, with the machine's third angle.
    qvPosted6axMove(const qvPosted5axMove& move, double thirdAngle);
    qvPosted6axMove(const qvPosted6axMove& other) = default;
    qvPosted6axMove& operator=(const qvPosted6axMove& other) = default;
    qvPosted6axMove(qvPosted6axMove&& other) noexcept = default;
    qvPosted6axMove& operator=(qvPosted6axMove&& other) noexcept = default;

    // Index 0 to 2; any other index reads the first angle and writes nothing.
    double GetAngle(int16_t index) const;
    void SetAngle(double angle, int16_t index);
    int32_t GetSingularity() const { return m_singularity; }
    void SetSingularity(int32_t singularity) { m_singularity = singularity; }

    void Accept(qvPostedVisitor& visitor) override;
    misc::qvAutoPointer<qvPostedMove>&
    Clone(misc::qvAutoPointer<qvPostedMove>& target) const override;

private:
    double m_angles[3];
    int32_t m_singularity;
};

} // namespace post
