/*
 * Allocates the sweepers that scan a tool element's shape into a field, one creator per shape and
 * per number of sides. Most creators go through one of two small templates, which first log the
 * parameters and then construct the sweeper type named by the creator. The capsule creators
 * construct directly and write no log line. Nothing is kept between calls: the scan contexts are
 * only handed on to the new sweeper, and the caller receives the raw pointer and owns it.
 */
#include "verifier/intersection/qvvSISweepersFactory.h"

#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <sstream>
#include <string>

namespace Verifier
{
namespace qvvSISweepersFactory
{

namespace
{

const char* Sides(bool twoSides)
{
    return twoSides ? "for two sides" : "for one side";
}

void LogCreation(const std::string& text)
{
    // Both settings must be on for a line to appear. They are read on every call, so a change
    // takes effect with the next sweeper created.
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    if (debug->PrintIntersectorCreation && debug->ShowDebugMessages)
        QVV_DEBUG_LOG(text);
}

void Log(const qvvSphereSweeperParams& p, bool twoSides)
{
    std::ostringstream text;
    // Whether the sphere is full changes only the wording here; the creators build the same sphere
    // sweeper type either way.
    text << "Using " << (IsFullSphere(p) ? "full " : "") << "sphere-sweeper " << Sides(twoSides)
         << " (r=" << p.r << ", distToTip=" << p.distToTip << ", height=" << p.height
         << ", centerheight=" << p.centerheight << ").";
    LogCreation(text.str());
}

void Log(const qvvCylinderSweeperParams& p, bool twoSides)
{
    std::ostringstream text;
    text << "Using cylinder-sweeper " << Sides(twoSides) << " (r=" << p.r
         << ", distToTip=" << p.distToTip << ", height=" << p.height << ").";
    LogCreation(text.str());
}

void Log(const qvvConeSweeperParams& p, bool twoSides)
{
    std::ostringstream text;
    text << "Using cone-sweeper " << Sides(twoSides) << " (botR=" << p.botR << ", topR=" << p.topR
         << ", distToTip=" << p.distToTip << ", height=" << p.height << ").";
    LogCreation(text.str());
}

// Sweeper appears only in the body, so the caller must name it. Params is deduced and also selects
// the matching Log overload, so a new shape needs its own Log.
template <class Sweeper, class Params>
SI::Solid::qvvSweeper* CreateOneSide(const Params& params, OneSideContext* context)
{
    Log(params, false);
    return new Sweeper(params, context);
}

// Pair takes the low context before the high one, the same order as the two views in the pair
// typedefs.
template <class Pair, class Params>
SI::Solid::qvvSweeper* CreateTwoSides(const Params& params, LowContext* low, HighContext* high)
{
    Log(params, true);
    return new Pair(params, low, high);
}

} // namespace

SI::Solid::qvvSweeper* CreateSphereSweeperOneSide(const qvvSphereSweeperParams& params,
                                                  OneSideContext* context)
{
    return CreateOneSide<OneSideSphereSweeper>(params, context);
}

// It stands in for a half sphere already logged.
SI::Solid::qvvSweeper* CreateCapsuleSweeperOneSide(const qvvSphereSweeperParams& params,
                                                   OneSideContext* context)
{
    return new OneSideCapsuleSweeper(params, context);
}

SI::Solid::qvvSweeper* CreateCylinderSweeperOneSide(const qvvCylinderSweeperParams& params,
                                                    OneSideContext* context)
{
    return CreateOneSide<OneSideCylinderSweeper>(params, context);
}

SI::Solid::qvvSweeper* CreateConeSweeperOneSide(const qvvConeSweeperParams& params,
                                                OneSideContext* context)
{
    return CreateOneSide<OneSideConeSweeper>(params, context);
}

SI::Solid::qvvSweeper* CreateSphereSweeperTwoSides(const qvvSphereSweeperParams& params,
                                                   LowContext* low, HighContext* high)
{
    return CreateTwoSides<TwoSidesSphereSweeper>(params, low, high);
}

SI::Solid::qvvSweeper* CreateCapsuleSweeperTwoSides(const qvvSphereSweeperParams& params,
                                                    LowContext* low, HighContext* high)
{
    // Constructed directly, like the one-sided capsule, so that the ball is not logged a second
    // time.
    return new TwoSidesCapsuleSweeper(params, low, high);
}

SI::Solid::qvvSweeper* CreateCylinderSweeperTwoSides(const qvvCylinderSweeperParams& params,
                                                     LowContext* low, HighContext* high)
{
    return CreateTwoSides<TwoSidesCylinderSweeper>(params, low, high);
}

SI::Solid::qvvSweeper* CreateConeSweeperTwoSides(const qvvConeSweeperParams& params,
                                                 LowContext* low, HighContext* high)
{
    return CreateTwoSides<TwoSidesConeSweeper>(params, low, high);
}

} // namespace qvvSISweepersFactory
} // namespace Verifier
