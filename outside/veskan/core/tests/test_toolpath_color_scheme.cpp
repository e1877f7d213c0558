/*
 * Pins down how a colour scheme keeps its keyed colours, how the list holds schemes by draw mode,
 * and how the graphic settings carry both along with the display state. The Scheme helper builds
 * schemes whose reds rise by position, so a test can tell whether a colour moved with its key. The
 * later tests climb from a single scheme to the list, to the settings with their defaults, and
 * finally to the manager, whose commands and queries must work on those same settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/veskan/core/qvToolpathBaseManager.h"
#include "outside/veskan/core/qvToolpathColorScheme.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "outside/veskan/core/qvToolpathColorSchemeList.h"
#include "outside/veskan/core/qvToolpathGraphicIniParams.h"

namespace test_toolpath_color_scheme
{

using tpgraphic::qvToolpathColorScheme;

using core_fixtures::Keys;
using core_fixtures::Reds;

// Entry i gets the red i * 0.25, with green and blue the same throughout, so the red tells where
// an entry was added. Multiples of 0.25 are exact in a float, which lets the tests compare with
// EXPECT_EQ. A refused key is reported as a failure, yet the scheme is still returned.
qvToolpathColorScheme Scheme(int mode, const std::vector<std::string>& keys)
{
    qvToolpathColorScheme scheme(mode);
    float red = 0.0f;
    for (const std::string& key : keys)
    {
        EXPECT_TRUE(scheme.AddRGB(key, red, 0.5f, 1.0f)) << key;
        red += 0.25f;
    }
    return scheme;
}

TEST(ToolpathColorScheme, EntriesAreAddressedByIndexAndByKey)
{
    qvToolpathColorScheme scheme = Scheme(3, {"1", "2"});
    EXPECT_EQ(2u, scheme.Size());
    EXPECT_FALSE(scheme.Empty());

    std::string key = "untouched";
    float red = -1.0f, green = -1.0f, blue = -1.0f;
    // Outside the scheme, a negative index included: false, outputs kept.
    for (int index : {-1, 2, 100})
    {
        SCOPED_TRACE(index);
        EXPECT_FALSE(scheme.GetRGB(index, key, red, green, blue));
        EXPECT_EQ("untouched", key);
        EXPECT_EQ(-1.0f, red);
    }
    // Index 1 is the second entry added, hence the key "2" and the red 0.25.
    ASSERT_TRUE(scheme.GetRGB(1, key, red, green, blue));
    EXPECT_EQ("2", key);
    EXPECT_EQ(0.25f, red);
    EXPECT_EQ(0.5f, green);
    EXPECT_EQ(1.0f, blue);

    EXPECT_TRUE(scheme.EditRGB("2", 0.1f, 0.2f, 0.3f));
    // Editing an absent key fails and does not add it.
    EXPECT_FALSE(scheme.EditRGB("7", 0.1f, 0.2f, 0.3f));
    scheme.GetRGB(1, key, red, green, blue);
    EXPECT_EQ(0.1f, red);

    // Renaming keeps the entry at its position, and from then on the old key finds nothing, as the
    // failed removal of "2" confirms.
    EXPECT_TRUE(scheme.SetRGBProperty("2", "5"));
    EXPECT_EQ((std::vector<std::string>{"1", "5"}), Keys(scheme));
    EXPECT_FALSE(scheme.RemoveRGB("2"));
    EXPECT_TRUE(scheme.RemoveRGB("1"));
    EXPECT_EQ((std::vector<std::string>{"5"}), Keys(scheme));
}

// Keys address one entry each, so the scheme refuses what would make two.
TEST(ToolpathColorScheme, RefusesEmptyAndRepeatedKeys)
{
    // Numeric keys are compared by value, but the text given is kept: "0.50" stays "0.50" until it
    // is renamed.
    qvToolpathColorScheme scheme = Scheme(4, {"0.50", "1.00"});
    EXPECT_FALSE(scheme.AddRGB("", 0, 0, 0));
    EXPECT_FALSE(scheme.AddRGB("0.50", 0, 0, 0));
    // The same number written otherwise is the same key.
    EXPECT_FALSE(scheme.AddRGB("1.000", 0, 0, 0));
    // "1" equals the existing "1.00" as a number, so this rename would leave two entries for one
    // key.
    EXPECT_FALSE(scheme.SetRGBProperty("0.50", "1"));
    EXPECT_FALSE(scheme.SetRGBProperty("0.50", ""));
    // Refused because there is no entry "7.00" to rename, although the new key "8" would be free.
    EXPECT_FALSE(scheme.SetRGBProperty("7.00", "8"));
    // Renaming to itself is no conflict.
    EXPECT_TRUE(scheme.SetRGBProperty("0.50", "0.5"));
    // The entry takes over the new spelling "0.5" even though its value did not change.
    EXPECT_EQ((std::vector<std::string>{"0.5", "1.00"}), Keys(scheme));
    // Texts that only start with a number are texts.
    EXPECT_TRUE(scheme.AddRGB("1 mm", 0, 0, 0));
    // "1 mm" stands beside "1.00", since only a key that is a number as a whole is compared as
    // one.
    EXPECT_EQ(3u, scheme.Size());
}

TEST(ToolpathColorScheme, SortsNumbersByValueThenTexts)
{
    // With keysOnly the keys are rearranged while the colours stay at their positions; otherwise
    // each colour travels with its key.
    struct Case
    {
        const char* name;
        bool ascending;
        bool keysOnly;
        std::vector<std::string> keys;
        std::vector<float> reds;
    };
    // Added as 10, 9, b, -1.5, a with reds 0, 0.25, 0.5, 0.75, 1.
    const std::vector<Case> cases = {
        {"entries", true, false, {"-1.5", "9", "10", "a", "b"}, {0.75f, 0.25f, 0.0f, 1.0f, 0.5f}},
        {"descending",
         false,
         false,
         {"b", "a", "10", "9", "-1.5"},
         {0.5f, 1.0f, 0.0f, 0.25f, 0.75f}},
        {"keys only", true, true, {"-1.5", "9", "10", "a", "b"}, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvToolpathColorScheme scheme = Scheme(12, {"10", "9", "b", "-1.5", "a"});
        scheme.Sort(c.ascending, c.keysOnly);
        EXPECT_EQ(c.keys, Keys(scheme));
        EXPECT_EQ(c.reds, Reds(scheme));
    }
}

TEST(ToolpathColorScheme, CopiesAreIndependentAndKeepOperationRecords)
{
    qvToolpathColorScheme::OpInfoStruct info;
    info.m_operationIndex = 2;
    info.m_toolNumber = 7;
    info.m_operationText = "Roughing";
    info.m_toolText = "Endmill";
    qvToolpathColorScheme scheme = Scheme(1, {"7"});
    scheme.SetOpInfoList({info});

    // Changes to the copy's colour and mode must not reach the original, while the operation
    // records have to come along with the copy.
    qvToolpathColorScheme copy = scheme;
    EXPECT_EQ(scheme, copy);
    copy.EditRGB("7", 1, 1, 1);
    copy.SetDrawMode(2);
    EXPECT_NE(scheme, copy);
    EXPECT_EQ(1, scheme.GetDrawMode());

    qvToolpathColorScheme::OpInfoStruct read;
    // One record means that index 0 alone is valid; 1 and -1 are both refused.
    EXPECT_FALSE(copy.GetOpInfo(1, read));
    EXPECT_FALSE(copy.GetOpInfo(-1, read));
    ASSERT_TRUE(copy.GetOpInfo(0, read));
    EXPECT_EQ(info, read);
    EXPECT_EQ(1u, copy.GetOpInfoList().size());
}

TEST(ToolpathColorSchemeList, KeepsOneSchemePerDrawMode)
{
    tpgraphic::qvToolpathColorSchemeList list;
    // A mode without a scheme: empty, of that mode.
    EXPECT_TRUE(list.GetToolpathColorScheme(9).Empty());
    EXPECT_EQ(9, list.GetToolpathColorScheme(9).GetDrawMode());

    list.SetToolpathColorScheme(Scheme(5, {"1"}));
    // A second scheme for mode 5 replaces the first as a whole and is not merged with it, so the
    // key "1" is gone.
    list.SetToolpathColorScheme(Scheme(5, {"2", "3"}));
    EXPECT_EQ((std::vector<std::string>{"2", "3"}), Keys(list.GetToolpathColorScheme(5)));
    // Setting mode 5 leaves the other modes without a scheme.
    EXPECT_TRUE(list.GetToolpathColorScheme(4).Empty());
}

TEST(ToolpathGraphicIniParams, StartsWithTheDefaultSchemeOfEveryMode)
{
    const tpgraphic::qvToolpathGraphicIniParams params;
    EXPECT_EQ(0, params.GetDrawMode());
    for (int mode = 0; mode <= qvToolpathColorScheme::kLastDrawMode; ++mode)
    {
        SCOPED_TRACE(mode);
        const qvToolpathColorScheme scheme =
            params.GetColorSchemeList().GetToolpathColorScheme(mode);
        EXPECT_EQ(tpgraphic::qvToolpathGraphicIniParams::GetDefaultColorScheme(mode), scheme);
        EXPECT_EQ(mode, scheme.GetDrawMode());
        // Schemes of modes the core fills from the operations start empty.
        const bool filled = mode == 0 || mode == 1 || mode == 2 || mode == 18;
        EXPECT_EQ(filled, scheme.Empty());
        // Thresholds and sequence numbers start in order.
        qvToolpathColorScheme sorted = scheme;
        // Sorting a copy leaves the default order in scheme for the comparison.
        sorted.Sort(true, false);
        // These modes are exempt, because the order of their text keys need not be the one Sort
        // would give.
        const bool textKeys = mode == 6 || mode == 7 || mode == 10 || (mode >= 13 && mode <= 15);
        if (!textKeys)
        {
            EXPECT_EQ(Keys(sorted), Keys(scheme));
        }
    }
    EXPECT_EQ(0.5, params.GetRotaryAxisReversalThresholdAngle());
    EXPECT_EQ(135.0, params.GetLiniarAxisReversalThresholdAngle());
    EXPECT_EQ(0, params.GetTpIniAxisScale().GetModifyRow());
    EXPECT_EQ(0, params.GetTpIniAxisChange().GetSchema());
}

TEST(ToolpathGraphicIniParams, SchemesAndEditStatesChangeInPlace)
{
    tpgraphic::qvToolpathGraphicIniParams params;
    // The getters must hand out the settings' own objects: if one returned a copy, the change made
    // through it would be lost and the checks below would fail.
    params.GetColorSchemeList().SetToolpathColorScheme(Scheme(3, {"8"}));
    params.GetTpIniAxisScale().SetModifyRow(1);
    params.GetTpIniAxisScale().SetModifyVal(2);
    params.GetTpIniAxisChange().SetRange(1);
    params.GetTpIniAxisChange().SetSchema(3);
    params.SetRotaryAxisReversalThresholdAngle(0.25);
    params.SetLiniarAxisReversalThresholdAngle(100.0);

    // Copying after the changes also shows that a copy of the settings takes the schemes, edit
    // states and angles with it.
    const tpgraphic::qvToolpathGraphicIniParams copy = params;
    EXPECT_EQ((std::vector<std::string>{"8"}),
              Keys(copy.GetColorSchemeList().GetToolpathColorScheme(3)));
    EXPECT_EQ(1, copy.GetTpIniAxisScale().GetModifyRow());
    EXPECT_EQ(2, copy.GetTpIniAxisScale().GetModifyVal());
    EXPECT_EQ(1, copy.GetTpIniAxisChange().GetRange());
    EXPECT_EQ(3, copy.GetTpIniAxisChange().GetSchema());
    EXPECT_EQ(0.25, copy.GetRotaryAxisReversalThresholdAngle());
    EXPECT_EQ(100.0, copy.GetLiniarAxisReversalThresholdAngle());
}

// The manager's rendering commands keep their state in the settings, so a
// reset of the settings to the defaults reaches what the commands show.
TEST(ToolpathGraphicIniParams, HoldsTheRenderingStateOfTheManager)
{
    tpgraphic::qvToolpathBaseManager manager;
    // The on/off states are moved away from their defaults, as the end of the test shows: tool
    // axis and tool tip points start off, leads and links start on. Otherwise the later reset
    // could not be told from no effect.
    manager.ShowToolCenterPoints();
    manager.RenderCurrentOperation();
    manager.RenderSegment();
    manager.EnableToolAxis(true);
    manager.SetToolTipPointsEnabled(true);
    manager.EnableLead(false);
    manager.EnableLink(false);
    // A reference to the manager's own settings, so writing through it changes what the manager
    // reports.
    tpgraphic::qvToolpathGraphicIniParams& params = manager.GetGraphicIniParams();
    EXPECT_EQ(2, params.GetToolpathPosition());
    EXPECT_EQ(2, params.GetRenderingMode());
    EXPECT_EQ(4, params.GetComplRenderingMode());
    EXPECT_TRUE(params.GetToolAxisDisplay());
    EXPECT_TRUE(params.GetToolTipPoints());
    EXPECT_FALSE(params.GetLeads());
    EXPECT_FALSE(params.GetLinks());

    const tpgraphic::qvToolpathGraphicIniParams defaults;
    // The reset goes through the settings alone, with no call to a manager command. The manager's
    // queries below can only show the defaults if they read these values and keep no second state.
    params.SetToolpathPosition(defaults.GetToolpathPosition());
    params.SetRenderingMode(defaults.GetRenderingMode());
    params.SetComplRenderingMode(defaults.GetComplRenderingMode());
    params.SetToolAxisDisplay(defaults.GetToolAxisDisplay());
    params.SetToolTipPoints(defaults.GetToolTipPoints());
    params.SetLeads(defaults.GetLeads());
    params.SetLinks(defaults.GetLinks());
    EXPECT_EQ(tpgraphic::qvToolpathBaseManager::kToolTipPoints, manager.GetToolPointKind());
    EXPECT_EQ(tpgraphic::qvToolpathBaseManager::kAllOperations, manager.GetRenderingMode());
    EXPECT_EQ(tpgraphic::qvToolpathBaseManager::kFollow, manager.GetComplRenderingMode());
    EXPECT_FALSE(manager.IsToolAxisEnabled());
    EXPECT_FALSE(manager.GetToolTipPointsEnabled());
    EXPECT_TRUE(manager.IsLeadEnabled());
    EXPECT_TRUE(manager.IsLinkEnabled());
    EXPECT_FALSE(defaults.GetCurrentMoveDisplay());
    EXPECT_FALSE(defaults.GetThickPoints());
    EXPECT_FALSE(defaults.GetThickLines());
}

} // namespace test_toolpath_color_scheme
