#pragma once

#include "foundation/misc/qvConversions.h"
#include "outside/veskan/core/qvToolpathBaseManager.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qvanalysistest
{

// A tool-path manager that writes down what the GUI asks of it, in order,
// and answers as the test tells it: "Rebuild(4)" (the settings' draw mode
// then), "Redraw", "LeavePlain", "SetModeOption(1)", "SetAutoAdjust(0)",
// "GetModeScheme(4)". Name and range look-ups are not recorded.
class RecordingToolpathManager : public tpgraphic::qvToolpathBaseManager
{
public:
    // What the manager answers.
    std::set<int> notOffered;
    bool rebuildFails = false;
    // Rebuild fails while the settings hold one of these modes.
    std::set<int> failingModes;
    bool canDrawPlain = true;
    bool offersPlainAlways = true;
    bool offersPlainWhenPlain = true;
    // The schemes GetModeScheme gives; other modes give an empty one.
    std::map<int, tpgraphic::qvToolpathColorScheme> modeSchemes;
    double lowestAngle = -45.0;
    double highestAngle = 45.0;
    // The scheme a rebuild with auto-adjust leaves in the settings, by mode.
    std::map<int, tpgraphic::qvToolpathColorScheme> adjustedSchemes;

    const std::vector<std::string>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }

    std::string GetDrawModeName(int mode) const override
    {
        if (notOffered.count(mode) != 0)
            return std::string();
        return qvToolpathBaseManager::GetDrawModeName(mode);
    }
    tpgraphic::qvToolpathColorScheme GetModeScheme(int mode) const override
    {
        Record("GetModeScheme(" + std::to_string(mode) + ")");
        const auto found = modeSchemes.find(mode);
        if (found == modeSchemes.end())
            return tpgraphic::qvToolpathColorScheme(mode);
        return found->second;
    }
    bool Rebuild() override
    {
        const int mode = GetGraphicIniParams().GetDrawMode();
        Record("Rebuild(" + std::to_string(mode) + ")");
        if (rebuildFails || failingModes.count(mode) != 0)
            return false;
        const auto adjusted = adjustedSchemes.find(mode);
        if (GetAutoAdjust() && adjusted != adjustedSchemes.end())
            GetGraphicIniParams().GetColorSchemeList().SetToolpathColorScheme(adjusted->second);
        return qvToolpathBaseManager::Rebuild();
    }
    void Redraw() override
    {
        Record("Redraw");
        qvToolpathBaseManager::Redraw();
    }
    bool CanDrawPlain() const override { return canDrawPlain; }
    bool OffersPlainAlways() const override { return offersPlainAlways; }
    bool OffersPlainWhenPlain() const override { return offersPlainWhenPlain; }
    void LeavePlain() override { Record("LeavePlain"); }
    void SetModeOption(bool on) override
    {
        Record(std::string("SetModeOption(") + (on ? "1" : "0") + ")");
        qvToolpathBaseManager::SetModeOption(on);
    }
    void SetAutoAdjust(bool on) override
    {
        Record(std::string("SetAutoAdjust(") + (on ? "1" : "0") + ")");
        qvToolpathBaseManager::SetAutoAdjust(on);
    }
    std::string GetAxisCaption(int axis) const override { return "Axis-" + std::to_string(axis); }
    void GetAngleRange(int axis, double& lowest, double& highest) const override
    {
        lowest = lowestAngle * axis;
        highest = highestAngle * axis;
    }

private:
    void Record(const std::string& call) const { m_calls.push_back(call); }

    mutable std::vector<std::string> m_calls;
};

// A scheme of the mode with the keys in order, grey.
inline tpgraphic::qvToolpathColorScheme Scheme(int mode, const std::vector<std::string>& keys)
{
    tpgraphic::qvToolpathColorScheme scheme(mode);
    for (const std::string& key : keys)
        scheme.AddRGB(key, 0.5f, 0.5f, 0.5f);
    return scheme;
}

// The scheme's keys as numbers, in order.
inline std::vector<double> KeyValues(const tpgraphic::qvToolpathColorScheme& scheme)
{
    std::vector<double> values;
    for (auto entry = scheme.GetListBegin(); entry != scheme.GetListEnd(); ++entry)
    {
        double value = 0.0;
        misc::to_value(entry->first, value);
        values.push_back(value);
    }
    return values;
}

inline std::vector<std::string> Keys(const tpgraphic::qvToolpathColorScheme& scheme)
{
    std::vector<std::string> keys;
    for (auto entry = scheme.GetListBegin(); entry != scheme.GetListEnd(); ++entry)
        keys.push_back(entry->first);
    return keys;
}

} // namespace qvanalysistest
