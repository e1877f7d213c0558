/*
 * Holds a machine's post definition as data that is filled through setters, scaled when units
 * change and checked on request. Axes are created as translation or rotation objects and kept in
 * one list of shared base pointers, where the type field tells them apart. The setters accept
 * whatever they are given, so a definition may be incomplete while it is being filled; Validate is
 * the call that tells whether its axes form a usable set.
 */
#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMeasurable.h"

#include <map>
#include <string>
#include <vector>

// One axis of a post definition as the machine XML holds it. What kind of
// axis it is, is told by its type field.
class GenericAxis
{
public:
    typedef cadcam::qvTPoint3d<double> Point;

    // Carried as data only: neither scaling nor validation depends on it.
    enum AxisPos : int
    {
        HEAD = 0,
        TABLE = 1
    };
    // An axis left at NONE fills no slot in Validate, while Scale treats it like a translation and
    // multiplies its limits.
    enum AxisType : int
    {
        NONE = 0,
        TRANSLATION = 1,
        ROTATION = 2
    };
    // The values index Validate's slot arrays, so they have to start at 0 and stay consecutive.
    // Order counts separately for each type: a machine may have a FIRST translation and a FIRST
    // rotation.
    enum AxisOrder : int
    {
        FIRST = 0,
        SECOND = 1,
        THIRD = 2
    };

    // Copying a rotation axis into a plain GenericAxis keeps the type ROTATION but drops the base
    // point.
    GenericAxis(const GenericAxis& other) = default;
    GenericAxis& operator=(const GenericAxis& other) = default;
    // Axes are shared through base pointers; a rotation axis goes through this.
    virtual ~GenericAxis();

    // Refers to the axis's own member: it shows later changes and must not outlive the axis.
    const Point& GetDirection() const { return m_direction; }
    void SetDirection(const Point& direction);
    // A length for a translation and an angle for a rotation. Nothing here enforces that the
    // minimum lies below the maximum.
    double GetMinLimit() const { return m_minLimit; }
    void SetMinLimit(double value) { m_minLimit = value; }
    double GetMaxLimit() const { return m_maxLimit; }
    void SetMaxLimit(double value) { m_maxLimit = value; }
    const std::string& GetAxisName() const { return m_axisName; }
    void SetAxisName(const std::string& name) { m_axisName = name; }
    const AxisPos& GetAxisPos() const { return m_axisPos; }
    void SetAxisPos(const AxisPos& position) { m_axisPos = position; }
    const AxisType& GetAxisType() const { return m_axisType; }
    // Changes the field, not the object's class. Scale casts to RotationAxis on the strength of
    // this field, so ROTATION belongs only on such an object.
    void SetAxisType(const AxisType& type) { m_axisType = type; }
    const AxisOrder& GetAxisOrder() const { return m_axisOrder; }
    void SetAxisOrder(const AxisOrder& order) { m_axisOrder = order; }

protected:
    // Protected, so that a new axis is made through a derived class, which also sets the type.
    GenericAxis(const Point& direction, double minLimit, double maxLimit, const std::string& name,
                AxisPos position, AxisOrder order);

private:
    Point m_direction;
    double m_minLimit;
    double m_maxLimit;
    std::string m_axisName;
    AxisPos m_axisPos;
    AxisType m_axisType;
    AxisOrder m_axisOrder;
};

// Adds no data of its own; what sets it apart is the type its constructor stores, which makes
// Scale treat the limits as lengths.
class TranslationAxis : public GenericAxis
{
public:
    TranslationAxis(const Point& direction, double minLimit, double maxLimit,
                    const std::string& name, AxisPos position, AxisOrder order);
    TranslationAxis(const TranslationAxis& other) = default;
    TranslationAxis& operator=(const TranslationAxis& other) = default;
    ~TranslationAxis() override;
};

// Adds the point the axis passes through. That point is a position, so it scales with the units
// while the limits keep their values.
class RotationAxis : public GenericAxis
{
public:
    RotationAxis(const Point& direction, const Point& basePoint, double minLimit, double maxLimit,
                 const std::string& name, AxisPos position, AxisOrder order);
    RotationAxis(const RotationAxis& other) = default;
    RotationAxis& operator=(const RotationAxis& other) = default;
    ~RotationAxis() override;

    const Point& GetBasePoint() const { return m_basePoint; }
    void SetBasePoint(const Point& point) { m_basePoint = point; }

private:
    Point m_basePoint;
};

// One post definition of a machine in the shape of the machine XML: axes,
// spindles, dynamics, object names and the section it came from. Copies
// share their axes.
class qvGenericMachDef : public measures::qvMeasurable
{
public:
    typedef cadcam::qvTPoint3d<double> Point;
    typedef misc::qvAutoPointer<GenericAxis> AxisPointer;
    typedef std::vector<AxisPointer> Axes;
    typedef std::map<std::string, Point> SpindleDirections;

    // The unset state is 3, not 0, so a zero-initialised value would read as AUTODETECT_FULL. The
    // constructor therefore sets NOT_SET explicitly.
    enum DetectionMode : int
    {
        AUTODETECT_FULL = 0,
        AUTODETECT_SEMIAUTOMATIC = 1,
        MANUAL_MODE = 2,
        NOT_SET = 3
    };

    // Starts metric, with the spindle along +Z, zero rates and no axes. In this state Validate
    // throws 5065; it needs at least three axes first.
    qvGenericMachDef();
    qvGenericMachDef(const qvGenericMachDef& other) = default;
    qvGenericMachDef& operator=(const qvGenericMachDef& other) = default;
    ~qvGenericMachDef() override;

    const std::string& GetID() const { return m_id; }
    void SetID(const std::string& id) { m_id = id; }
    std::string GetOriginalPostSettingsID() const { return m_originalPostSettingsID; }
    void SetOriginalPostSettingsID(const std::string& id) { m_originalPostSettingsID = id; }
    float GetVersion() const { return m_version; }
    void SetVersion(float version) { m_version = version; }
    DetectionMode GetDetectionMode() const { return m_detectionMode; }
    void SetDetectionMode(DetectionMode mode) { m_detectionMode = mode; }
    double GetFeedRate() const { return m_feedRate; }
    void SetFeedRate(double value) { m_feedRate = value; }
    double GetRapidRate() const { return m_rapidRate; }
    void SetRapidRate(double value) { m_rapidRate = value; }
    double GetToolChangeTime() const { return m_toolChangeTime; }
    void SetToolChangeTime(double value) { m_toolChangeTime = value; }
    bool IsMachineDynamicsPresent() const { return m_machineDynamicsPresent; }
    // Set by the caller alone; storing rates or a tool-change time does not turn it on.
    void SetMachineDynamicsPresent(bool present) { m_machineDynamicsPresent = present; }
    std::string GetToolName() const { return m_toolName; }
    // Taken by value and moved into place, so a caller passing a temporary pays for no second
    // copy.
    void SetToolName(std::string name) { m_toolName = std::move(name); }
    std::string GetWorkpieceName() const { return m_workpieceName; }
    void SetWorkpieceName(std::string name) { m_workpieceName = std::move(name); }
    std::string GetGenericWorkpiece() const { return m_genericWorkpiece; }
    void SetGenericWorkpiece(std::string name) { m_genericWorkpiece = std::move(name); }
    // A single direction kept apart from the named ones: setting it leaves the map alone, and
    // adding a named spindle leaves this alone.
    const Point& GetSpindle() const { return m_spindle; }
    void SetSpindle(const Point& spindle) { m_spindle = spindle; }
    const SpindleDirections& GetSpindlesDir() const { return m_spindlesDir; }
    // Replaces the whole map, so spindles added earlier are gone unless they are in the new one.
    void SetSpindlesDir(const SpindleDirections& directions) { m_spindlesDir = directions; }
    // Inserts the spindle, or replaces the direction of one of that name.
    void AddSpindleDir(const std::string& name, const Point& direction);
    const Axes& GetAxis() const { return m_axes; }
    // Replaces the list but shares the axis objects with the caller's vector.
    void SetAxis(const Axes& axes) { m_axes = axes; }
    // Appends without checking. A seventh axis or a repeated name is accepted here and shows up
    // only in Validate.
    void AddAxis(const AxisPointer& axis) { m_axes.push_back(axis); }
    std::vector<std::string> GetAxisNames() const { return m_axisNames; }
    // Independent of the names inside the axes: AddAxis does not extend this list, and Validate
    // compares the axes' own names, not these.
    void SetAxisNames(const std::vector<std::string>& names) { m_axisNames = names; }
    bool IsPostDefinitionPresent() const { return m_postDefinitionPresent; }
    void SetPostDefinitionPresent(bool present) { m_postDefinitionPresent = present; }

    // Throws the post error of the first rule broken: axis count (5065),
    // unique names (5004), one axis per order and type (5036), all three
    // translations (5037), rotations without gaps (5066).
    void Validate() const;

protected:
    // Lengths and rates; rotation limits are angles, directions and the
    // tool-change time (a time) stay.
    void Scale(measures::qvUnitsFactory::Units units, const double& factor) override;

private:
    std::string m_id;
    std::string m_originalPostSettingsID;
    // Copying a definition copies these pointers, not the axes. A limit changed through one copy
    // is therefore seen by the others, while adding an axis to one leaves the others' lists as
    // they were.
    Axes m_axes;
    Point m_spindle;
    float m_version;
    DetectionMode m_detectionMode;
    double m_feedRate;
    // Multiplied on a unit change together with the feed rate, since both are lengths per time.
    double m_rapidRate;
    double m_toolChangeTime;
    bool m_machineDynamicsPresent;
    std::string m_toolName;
    std::string m_workpieceName;
    std::string m_genericWorkpiece;
    std::vector<std::string> m_axisNames;
    // Keyed by spindle name, so each name has one direction. These are directions, not positions,
    // and keep their values when units change.
    SpindleDirections m_spindlesDir;
    bool m_postDefinitionPresent;
};
