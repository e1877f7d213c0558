#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/tools/qvBIHelper.h"
#include "foundation/tools/qvLostDataList.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvTool.h"
#include "foundation/tools/qvToolPartDefinition.h"
#include "foundation/tools/qvTypedRevolvedTool.h"

#include <cstdint>

namespace cadcam
{

// The highest stream version the readers of CAD/CAM records know.
constexpr uint32_t kMaxBinaryVersion = 380;
constexpr uint32_t kMinBinaryVersion = 3;

// Refuses a version outside minimum..maximum with 2027 and a text naming both.
void CheckBinaryVersion(uint32_t version, uint32_t maximum);

// Reads tool records of every stream version; old forms are converted and
// each correction is noted in the caller's list.
class qvBITools
{
public:
    typedef measures::qvUnitsFactory::Units Units;
    // Profile checks of old holders and arbors: today's rules.
    typedef qvRevolvedTool::HolderValidator HolderValidator;
    typedef qvRevolvedTool::ArborValidator ArborValidator;

    // Checks the version first.
    qvBITools(misc::qvBinInputStream& stream, uint32_t version, bool compact,
              LostDataList& lostData, bool wideStrings, bool sizes64);
    virtual ~qvBITools() = default;

    virtual uint32_t GetMaxVersion() const;
    // A tool with its tag. Records before version 25 carry no units: they
    // take the default units, which must then be 1 or 2 (else 2139).
    virtual misc::qvBinInputStream& ReadTool(misc::qvAutoPointer<qvTool>& tool,
                                             int32_t defaultUnits);
    // Kind and body of a solid definition in the given units.
    virtual misc::qvBinInputStream&
    ReadSolidDefinition(misc::qvAutoPointer<qvSolidDefinition<double>>& solid, Units units);
    // Part kind, units, kind and body; only cutting and non-cutting parts.
    virtual misc::qvBinInputStream&
    ReadToolPartDefinition(misc::qvAutoPointer<qvToolPartDefinition<double>>& part);

protected:
    struct TypedBlock
    {
        double m_diameter = 0.0;
        double m_fluteLength = 0.0;
        double m_shoulderLength = 0.0;
        misc::qvAutoPointer<qvArborDefinition<double>> m_arbor;
        misc::qvAutoPointer<qvHolderDefinition<double>> m_holder;
        misc::qvAutoPointer<qvTypedRevolvedTool::qvShoulderDefinitionExtender> m_shoulder;
    };

    Units ReadUnits();
    void ReadBlock(TypedBlock& block, Units units);
    misc::qvAutoPointer<qvHolderDefinition<double>> ReadHolder();
    misc::qvAutoPointer<qvArborDefinition<double>> ReadArbor();
    misc::qvAutoPointer<qvSolidDefinition<double>> ReadPartProfile(Units units);
    misc::qvAutoPointer<qvSolidDefinition<double>> ReadRevolvedBody(Units units);
    void AddNote(int32_t code);
    double ReadDouble();
    int32_t ReadInt();

    misc::qvAutoPointer<qvTool> ReadTypedTool(uint32_t tag, Units units);
    misc::qvAutoPointer<qvTool> ReadLollipop(Units units);
    misc::qvAutoPointer<qvTool> ReadGeneric(Units units);
    misc::qvAutoPointer<qvTool> ReadLathe(Units units);

    misc::qvBinInputStream& m_stream;
    misc::qvBIBasicTypes m_basicReader;
    qvBIHelper m_helper;
    uint32_t m_version;
    LostDataList& m_lostData;
    int32_t m_defaultUnits;
};

// Removes the horizontal ends that old streams added to open revolved
// profiles (lines running to or from the axis at the profile's ends).
void CleanOldProfileEnds(qv2dContour<double>& contour);

} // namespace cadcam
