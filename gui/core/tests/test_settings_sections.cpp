/*
 * Checks how the GUI's settings travel between an INI file and the controller's parameter record.
 * A table of cases gives, for one key at a time, the text in the file, the field's value after
 * loading and the text saved again; one test sends each row through the readers, the writers and
 * the readers once more, and another takes the rows without file text as the list of defaults. The
 * remaining tests cover refused numbers, the order of saved keys, saves that fail half way, the
 * separation of sections and readers, and the conversions inside the record itself.
 */
#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "gui/core/qvVeskGuiSettingsSections.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvmiscException.h"
#include "platform/qvPrivateProfile.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_settings_sections
{
namespace
{

using Params = qvVeskGuiControllerParams;
using Field = std::function<std::string(const Params&)>;

// The getter's return type picks one of these overloads, so the table can compare fields of
// different types as text. Bool needs its own: without it a flag would be promoted to int and read
// "1" instead of "true".
std::string Text(bool value)
{
    return value ? "true" : "false";
}
std::string Text(int value)
{
    return std::to_string(value);
}
std::string Text(unsigned value)
{
    return std::to_string(value);
}
// Reals come out with six decimals, the same form the file gets, so a tolerance of 0.05 is
// expected as "0.050000".
std::string Text(float value)
{
    return misc::from_value(value);
}
std::string Text(double value)
{
    return misc::from_value(value);
}
// Text has to arrive as a std::string: a plain const char* would choose the bool overload, since
// pointer to bool is a built-in conversion and wins over constructing a string.
std::string Text(const std::string& value)
{
    return value;
}

// A record field shown as text.
template <class R> Field Get(R (Params::*getter)() const)
{
    // The member pointer is captured by value, so the Field stays usable after Get has returned
    // and can be stored in a Case.
    return [getter](const Params& p) { return Text((p.*getter)()); };
}
// Reads a flag of the nested layout record. These getters say "enabled" while the keys say
// "disable", so a key of 1 is expected to show "false".
Field Layout(bool (qvVeskGuiLayoutParams::*getter)() const)
{
    return [getter](const Params& p) { return Text((p.GetLayoutParams().*getter)()); };
}
// Chains two member pointers, first the colour of the record and then one component of it, so a
// single helper serves the background, tool axis and tool tip colours.
Field Component(const mmedia::qvColor& (Params::*color)() const,
                float (mmedia::qvColor::*component)() const)
{
    return [color, component](const Params& p) { return Text(((p.*color)().*component)()); };
}
// Goes one step deeper than Component, because the start and end colours belong to the gradient
// and not to the record.
Field GradientComponent(const mmedia::qvColor& (mmedia::qvColorGradient::*color)() const,
                        float (mmedia::qvColor::*component)() const)
{
    return [color, component](const Params& p)
    { return Text(((p.GetBackgroundGradient().*color)().*component)()); };
}
Field GradientKind()
{
    // The kind is a number in the record but a word in the file, so the table's rows pair
    // "vertical" with "2".
    return [](const Params& p) { return Text(p.GetBackgroundGradient().GetKind()); };
}

// How one key's text in the file reads into the record and is written back.
struct Case
{
    // A key may have several rows, one for each file text worth checking; each row is tested with
    // a file of its own.
    std::string key;
    const char* fileText; // nullptr: the key is missing
    Field field;
    // Expected value after loading, in the form the Text overloads give. In a row without file
    // text this is also the default of a newly constructed record, which
    // NoFileAndNoSectionGiveTheDefaults relies on.
    std::string fieldText;
    const char* written; // nullptr: the GUI does not write the key
};

// Builds the table in three parts: the rows written out, two rows for each layout key, and one
// overlong stop value. The rows hold bare character pointers, so whatever is added here must point
// to literals or statics that outlive the call.
std::vector<Case> Cases()
{
    using C = mmedia::qvColor;
    using G = mmedia::qvColorGradient;
    using L = qvVeskGuiLayoutParams;
    const auto r = &C::GetRed;
    const auto g = &C::GetGreen;
    const auto b = &C::GetBlue;
    // The written text is the normalized form and not a copy of the input: StopOnToolChange=2
    // loads as true and is saved as 1, and BlockID " +12 " is saved as 12. Two rules for flags
    // stand side by side, so a new flag needs a row with 2 to tell them apart: it is on for
    // StopOnToolChange, but off for showCenterPoint.
    std::vector<Case> cases = {
        // Flags true when not 0.
        {"StopOnToolChange", nullptr, Get(&Params::GetStopOnToolChange), "false", "0"},
        {"StopOnToolChange", "1", Get(&Params::GetStopOnToolChange), "true", "1"},
        {"StopOnToolChange", "2", Get(&Params::GetStopOnToolChange), "true", "1"},
        {"StopOnToolChange", "0", Get(&Params::GetStopOnToolChange), "false", "0"},
        {"StopAtBlockID", "5", Get(&Params::GetStopAtBlockId), "true", "1"},
        {"EnableXStopValue", "-1", Get(&Params::GetEnableXStopValue), "true", "1"},
        {"EnableYStopValue", "1", Get(&Params::GetEnableYStopValue), "true", "1"},
        {"EnableZStopValue", "3", Get(&Params::GetEnableZStopValue), "true", "1"},
        {"EnableXStopChange", "1", Get(&Params::GetEnableXStopChange), "true", "1"},
        {"EnableYStopChange", "1", Get(&Params::GetEnableYStopChange), "true", "1"},
        {"EnableZStopChange", "1", Get(&Params::GetEnableZStopChange), "true", "1"},
        {"EnableMoveStopCount", "1", Get(&Params::GetEnableMoveStopCount), "true", "1"},
        {"EnableCCWhenVerifierEnabled", "2", Get(&Params::GetEnableCCWhenVerifierEnabled), "true",
         "1"},
        {"NotifyMismatch", "1", Get(&Params::GetNotifyMismatch), "true", "1"},
        {"NotifyOOL", "1", Get(&Params::GetNotifyOutOfLimits), "true", "1"},
        {"NotifyVrf", "1", Get(&Params::GetNotifyVerification), "true", "1"},
        {"NotifyVrf", nullptr, Get(&Params::GetNotifyVerification), "false", "0"},
        // Integers.
        {"BlockID", nullptr, Get(&Params::GetBlockId), "0", "0"},
        // The largest block number.
        {"BlockID", "4294967295", Get(&Params::GetBlockId), "4294967295", "4294967295"},
        {"BlockID", " +12 ", Get(&Params::GetBlockId), "12", "12"},
        {"operation", "3", Get(&Params::GetOperation), "3", "3"},
        {"MoveStopCount", "250", Get(&Params::GetMoveStopCount), "250", "250"},
        // Stop values kept as text, cut to 254 characters.
        {"xStopValue", nullptr, Get(&Params::GetXStopValue), "0", "0"},
        {"xStopValue", "12.5mm", Get(&Params::GetXStopValue), "12.5mm", "12.5mm"},
        {"yStopValue", "-3", Get(&Params::GetYStopValue), "-3", "-3"},
        {"zStopValue", "abc", Get(&Params::GetZStopValue), "abc", "abc"},
        // NotifyCol is text: on unless exactly "0".
        {"NotifyCol", nullptr, Get(&Params::GetNotifyCollision), "false", "0"},
        {"NotifyCol", "0", Get(&Params::GetNotifyCollision), "false", "0"},
        {"NotifyCol", "00", Get(&Params::GetNotifyCollision), "true", "1"},
        {"NotifyCol", "yes", Get(&Params::GetNotifyCollision), "true", "1"},
        // Read only, true exactly when 1.
        {"collcontrolenabled", nullptr, Get(&Params::GetCollisionControlEnabled), "true", nullptr},
        {"collcontrolenabled", "1", Get(&Params::GetCollisionControlEnabled), "true", nullptr},
        {"collcontrolenabled", "2", Get(&Params::GetCollisionControlEnabled), "false", nullptr},
        {"collcontrolenabled", "0", Get(&Params::GetCollisionControlEnabled), "false", nullptr},
        {"betweenmovescollcontrolenabled", nullptr, Get(&Params::GetBetweenMovesCollisionControl),
         "true", nullptr},
        {"betweenmovescollcontrolenabled", "2", Get(&Params::GetBetweenMovesCollisionControl),
         "false", nullptr},
        {"colldettolerance", nullptr, Get(&Params::GetCollisionTolerance), "0.000000", nullptr},
        {"colldettolerance", "0.05", Get(&Params::GetCollisionTolerance), "0.050000", nullptr},
        {"colldettolerance", "5e-2", Get(&Params::GetCollisionTolerance), "0.050000", nullptr},
        // Background colour, six decimals.
        {"bgred", nullptr, Component(&Params::GetBackgroundColor, r), "0.000000", "0.000000"},
        {"bgred", "0.917647", Component(&Params::GetBackgroundColor, r), "0.917647", "0.917647"},
        {"bggreen", "0.5", Component(&Params::GetBackgroundColor, g), "0.500000", "0.500000"},
        {"bgblue", "1", Component(&Params::GetBackgroundColor, b), "1.000000", "1.000000"},
        // Gradient on exactly when 1; the solid flag is its opposite.
        {"bggradientenabled", nullptr, Get(&Params::GetGradientBackground), "true", "1"},
        {"bggradientenabled", "1", Get(&Params::GetSolidBackground), "false", "1"},
        {"bggradientenabled", "2", Get(&Params::GetGradientBackground), "false", "0"},
        {"bggradientenabled", "2", Get(&Params::GetSolidBackground), "true", "0"},
        {"bggradientenabled", "0", Get(&Params::GetGradientBackground), "false", "0"},
        // Gradient kinds by word; anything else is horizontal.
        {"bggradienttype", nullptr, GradientKind(), "1", "horizontal"},
        {"bggradienttype", "horizontal", GradientKind(), "1", "horizontal"},
        {"bggradienttype", "vertical", GradientKind(), "2", "vertical"},
        {"bggradienttype", "diagonal_falling", GradientKind(), "3", "diagonal_falling"},
        {"bggradienttype", "diagonal_ascending", GradientKind(), "4", "diagonal_ascending"},
        {"bggradienttype", "2", GradientKind(), "1", "horizontal"},
        {"bggradienttype", "Vertical", GradientKind(), "1", "horizontal"},
        {"bggradientstartred", nullptr, GradientComponent(&G::GetStartColor, r), "0.000000",
         "0.000000"},
        {"bggradientstartgreen", "0.25", GradientComponent(&G::GetStartColor, g), "0.250000",
         "0.250000"},
        {"bggradientstartblue", "0.75", GradientComponent(&G::GetStartColor, b), "0.750000",
         "0.750000"},
        {"bggradientendred", nullptr, GradientComponent(&G::GetEndColor, r), "1.000000",
         "1.000000"},
        {"bggradientendgreen", "0", GradientComponent(&G::GetEndColor, g), "0.000000", "0.000000"},
        {"bggradientendblue", "0.125", GradientComponent(&G::GetEndColor, b), "0.125000",
         "0.125000"},
        // Display flags true exactly when 1.
        {"showCenterPoint", nullptr, Get(&Params::GetShowCenterPoint), "false", "0"},
        {"showCenterPoint", "1", Get(&Params::GetShowCenterPoint), "true", "1"},
        {"showCenterPoint", "2", Get(&Params::GetShowCenterPoint), "false", "0"},
        {"showMachineCenterPoint", nullptr, Get(&Params::GetShowMachineCenterPoint), "true", "1"},
        {"showMachineCenterPoint", "2", Get(&Params::GetShowMachineCenterPoint), "false", "0"},
        {"coordinatesystemdisplayenabled", nullptr, Get(&Params::GetCompassDisplayed), "true", "1"},
        {"coordinatesystemdisplayenabled", "0", Get(&Params::GetCompassDisplayed), "false", "0"},
        {"referencerulerdisplayenabled", nullptr, Get(&Params::GetRulerDisplayed), "true", "1"},
        {"referencerulerdisplayenabled", "5", Get(&Params::GetRulerDisplayed), "false", "0"},
        // Positions by word; otherwise the key's own default.
        {"coordinatecrossposition", nullptr, Get(&Params::GetCoordinateCrossPosition), "0",
         "bottom_left"},
        {"coordinatecrossposition", "1", Get(&Params::GetCoordinateCrossPosition), "0",
         "bottom_left"},
        {"coordinatecrossposition", "bottom_right", Get(&Params::GetCoordinateCrossPosition), "1",
         "bottom_right"},
        {"coordinatecrossposition", "bottom_center", Get(&Params::GetCoordinateCrossPosition), "2",
         "bottom_center"},
        {"coordinatecrossposition", "top_left", Get(&Params::GetCoordinateCrossPosition), "3",
         "top_left"},
        {"coordinatecrossposition", "top_right", Get(&Params::GetCoordinateCrossPosition), "4",
         "top_right"},
        {"referencerulerposition", nullptr, Get(&Params::GetRulerPosition), "1", "bottom_right"},
        {"referencerulerposition", "4", Get(&Params::GetRulerPosition), "1", "bottom_right"},
        {"referencerulerposition", "bottom_left", Get(&Params::GetRulerPosition), "0",
         "bottom_left"},
        {"referencerulerposition", "top_right", Get(&Params::GetRulerPosition), "4", "top_right"},
        // Decimal, also the default text.
        {"animationeffectslength", nullptr, Get(&Params::GetAnimationLength), "600", "600"},
        {"animationeffectslength", "250", Get(&Params::GetAnimationLength), "250", "250"},
        // The tool trace, read by the core's type.
        {"tpDrawMode", "2", Get(&Params::GetDrawMode), "2", nullptr},
        {"segmentsBeforeTool", nullptr, Get(&Params::GetSegmentsBeforeTool), "10", "10"},
        {"segmentsBeforeTool", "3", Get(&Params::GetSegmentsBeforeTool), "3", "3"},
        {"segmentsAfterTool", nullptr, Get(&Params::GetSegmentsAfterTool), "10", "10"},
        {"segmentsAfterTool", "7", Get(&Params::GetSegmentsAfterTool), "7", "7"},
        {"toolAxisLength", nullptr, Get(&Params::GetToolAxisLength), "10.000000", "10.000000"},
        {"toolAxisLength", "2.5", Get(&Params::GetToolAxisLength), "2.500000", "2.500000"},
        {"toolAxisByToolRadius", nullptr, Get(&Params::GetToolAxisByRadius), "false", "0"},
        {"toolAxisByToolRadius", "1", Get(&Params::GetToolAxisByRadius), "true", "1"},
        {"tlAxRed", nullptr, Component(&Params::GetToolAxisColor, r), "1.000000", "1.000000"},
        {"tlAxGreen", nullptr, Component(&Params::GetToolAxisColor, g), "1.000000", "1.000000"},
        {"tlAxBlue", nullptr, Component(&Params::GetToolAxisColor, b), "0.000000", "0.000000"},
        {"tlAxBlue", "0.5", Component(&Params::GetToolAxisColor, b), "0.500000", "0.500000"},
        {"tlTipRed", nullptr, Component(&Params::GetToolTipColor, r), "1.000000", "1.000000"},
        {"tlTipRed", "0.2", Component(&Params::GetToolTipColor, r), "0.200000", "0.200000"},
        {"tlTipGreen", "0.3", Component(&Params::GetToolTipColor, g), "0.300000", "0.300000"},
        {"tlTipBlue", "0.4", Component(&Params::GetToolTipColor, b), "0.400000", "0.400000"},
        {"tlTipSize", nullptr, Get(&Params::GetToolTipSize), "1.000000", "1.000000"},
        {"tlTipSize", "0.5", Get(&Params::GetToolTipSize), "0.500000", "0.500000"},
        // Only 1 turns a menu off.
        {"disablemenulayouts", "2", Layout(&L::GetEnableMenuLayouts), "true", "0"},
        {"disablemenulayouts", "0", Layout(&L::GetEnableMenuLayouts), "true", "0"},
        {"disablemenulayouts", "1", Get(&Params::IsMenuLayoutsDisabled), "true", "1"},
    };
    // Pairs each "disable" key with the "enable" getter it controls, which is why the expected
    // field and the written digit are opposites in the rows made below.
    const struct
    {
        const char* key;
        bool (L::*get)() const;
    } layoutKeys[] = {
        {"disablemenutoolbars", &L::GetEnableMenuToolbars},
        {"disablecontrolbarmenu", &L::GetEnableControlBarMenu},
        {"disabletoolbarcustomize", &L::GetEnableToolbarCustomize},
        {"disablegraphicsandbackground", &L::GetEnableGraphicsAndBackground},
        {"disablemenuwindows", &L::GetEnableMenuWindows},
        {"disablemenulayouts", &L::GetEnableMenuLayouts},
        {"disablemenuloadnc", &L::GetEnableMenuLoadNC},
        {"disablemenumachine", &L::GetEnableMenuMachine},
        {"disablemenuapplook", &L::GetEnableMenuAppLook},
    };
    // Each key yields two rows: missing means enabled and is saved as 0, while 1 means not enabled
    // and is saved as 1.
    for (const auto& k : layoutKeys)
    {
        cases.push_back({k.key, nullptr, Layout(k.get), "true", "0"});
        cases.push_back({k.key, "1", Layout(k.get), "false", "1"});
    }
    // Static because the row keeps only the c_str() pointers; with local strings they would dangle
    // as soon as the vector is returned.
    static const std::string s_long(300, '7');
    static const std::string s_cut = s_long.substr(0, 254);
    // 300 digits go in and 254 come out, both in the field and in the saved file. The digits are
    // no number problem here, because stop values are kept as text.
    cases.push_back(
        {"zStopValue", s_long.c_str(), Get(&Params::GetZStopValue), s_cut, s_cut.c_str()});
    return cases;
}

class SettingsSections : public ::testing::Test
{
protected:
    // All readers, in the order the controller calls them.
    static Params LoadAll(const std::string& file, const std::string& section)
    {
        // Starts from a constructed record, and each reader then fills in its own fields. A reader
        // that throws ends the whole load, and the caller gets no half-filled record.
        Params params;
        LoadSimulationSection(file, section, params);
        LoadBackgroundSection(file, section, params);
        LoadToolpathGraphicSection(file, section, params);
        // The layout reader works on a separate record, which is put into the parameters as a
        // whole afterwards; without that last step the loaded flags would be lost.
        qvVeskGuiLayoutParams layout;
        LoadLayoutSection(file, section, layout);
        params.SetLayoutParams(layout);
        return params;
    }
    // All writers in one rewrite, as the controller saves.
    static void SaveAll(const std::string& file, const std::string& section, const Params& params)
    {
        // The writers get the file name and not the batch, so the batch has to be open on the same
        // file before the first of them runs. If one throws, Commit is not reached and the file
        // keeps its old bytes, as BadGradientOrPositionThrowsAndLeavesTheFile checks.
        platform::PrivateProfileBatch batch(file);
        SaveStopSection(file, section, params);
        SaveNotificationSection(file, section, params);
        SaveBackgroundSection(file, section, params);
        SaveToolTraceSection(file, section, params);
        SaveLayoutSection(file, section, params.GetLayoutParams());
        batch.Commit();
    }
    static std::string ReadKey(const std::string& file, const std::string& key)
    {
        // The fallback text tells an absent key from one saved with an empty value. The length of
        // 1024 leaves room for the longest stop value of 254 characters.
        return platform::GetPrivateProfileString("startup", key, "<missing>", 1024, file);
    }

    // The folder has to be declared before the two paths: members are initialized in the order of
    // declaration, and both initializers call it.
    qvtest::TempSettingsHome m_folder;
    std::string m_file = m_folder.File("gui_settings.ini");
    std::string m_saved = m_folder.File("saved.ini");
};

TEST_F(SettingsSections, EveryKeyReadsAndWritesAsTheTableSays)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.key + "=" + (c.fileText ? std::string(c.fileText).substr(0, 20) : "<none>"));
        // The same key in another section does not count.
        std::string text = "[defaults]\n" + c.key + "=decoy\n[startup]\n";
        // For a missing key the section stays in the file but empty. The decoy above is no number,
        // so a number reader that took it from the wrong section would throw and not pass by
        // chance.
        if (c.fileText)
            text += c.key + "=" + c.fileText + "\n";
        qvtest::WriteFileBytes(m_file, text);

        const Params params = LoadAll(m_file, "startup");
        EXPECT_EQ(c.fieldText, c.field(params));

        ::unlink(m_saved.c_str());
        // Saved into a second file that was removed just before, so a key left over from the
        // previous row cannot answer for this one.
        SaveAll(m_saved, "startup", params);
        if (c.written)
        {
            // One side is a const char* and the other a std::string, so the comparison is by
            // content and not by address.
            EXPECT_EQ(c.written, ReadKey(m_saved, c.key));
            // Read back, the field is the same.
            EXPECT_EQ(c.fieldText, c.field(LoadAll(m_saved, "startup")));
        }
        else
        {
            // The key must be absent altogether; saved with its default or with an empty value it
            // would fail here.
            EXPECT_EQ("<missing>", ReadKey(m_saved, c.key));
        }
    }
}

// A number key whose value does not read stops the reading with the file,
// the line and the value: a default or a leading part of it would be taken
// for the user's setting.
TEST_F(SettingsSections, NumberKeysRefuseValuesThatAreNoNumbers)
{
    // Values beyond the range of the field's type count as no number: 2147483648 is one more than
    // an int holds, 5000000000 is above the largest block number 4294967295, 1e39 is too large for
    // a float and 1e999 for a double. The "finite" wording belongs to inf and nan spelled out, and
    // integer keys use it too. An empty value is refused as well and not treated like a missing
    // key.
    const struct
    {
        const char* key;
        const char* value;
        const char* refusal; // after "gui_settings.ini, line 4: <key> "
    } cases[] = {
        // Integer flags and counts.
        {"StopOnToolChange", "abc", "is not a number: abc"},
        {"StopOnToolChange", "1x", "is not a number: 1x"},
        {"StopOnToolChange", "", "is not a number: "},
        {"StopOnToolChange", "0x1", "is not a number: 0x1"},
        {"operation", "2.5", "is not a number: 2.5"},
        {"MoveStopCount", "2147483648", "is not a number: 2147483648"},
        {"collcontrolenabled", "1.0", "is not a number: 1.0"},
        {"bggradientenabled", "inf", "is not a finite number: inf"},
        {"showCenterPoint", "nan", "is not a finite number: nan"},
        {"disablemenulayouts", "1;", "is not a number: 1;"},
        {"tpDrawMode", "2 3", "is not a number: 2 3"},
        {"toolAxisByToolRadius", "yes", "is not a number: yes"},
        // Unsigned values: a block number, a length, the segment counts.
        {"BlockID", "-7", "is not a number: -7"},
        {"BlockID", "5000000000", "is not a number: 5000000000"},
        {"BlockID", "12abc", "is not a number: 12abc"},
        {"animationeffectslength", "abc", "is not a number: abc"},
        {"animationeffectslength", "-5", "is not a number: -5"},
        {"segmentsBeforeTool", "3.5", "is not a number: 3.5"},
        {"segmentsAfterTool", "", "is not a number: "},
        // Reals.
        {"colldettolerance", "abc", "is not a number: abc"},
        {"colldettolerance", "245.0.00", "is not a number: 245.0.00"},
        {"colldettolerance", "nan", "is not a finite number: nan"},
        {"colldettolerance", "-inf", "is not a finite number: -inf"},
        {"colldettolerance", "1e999", "is not a number: 1e999"},
        {"colldettolerance", "", "is not a number: "},
        {"bgred", "0.5mm", "is not a number: 0.5mm"},
        {"bggradientendblue", "NaN", "is not a finite number: NaN"},
        {"toolAxisLength", "1e39", "is not a number: 1e39"},
        {"tlTipSize", "abc", "is not a number: abc"},
        {"tlAxRed", "0,5", "is not a number: 0,5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // The same key in another section does not count; the value's line is 4.
        qvtest::WriteFileBytes(m_file, std::string("[defaults]\n") + c.key + "=0\n[startup]\n" +
                                           c.key + "=" + c.value + "\n");
        qvtest::ExpectError<qvmiscException>([&] { LoadAll(m_file, "startup"); }, 2579,
                                             std::string("gui_settings.ini, line 4: ") + c.key +
                                                 " " + c.refusal);
    }
}

TEST_F(SettingsSections, NoFileAndNoSectionGiveTheDefaults)
{
    // Both values differ from the defaults, so reading the absent section "defaults" would be
    // noticed if it fell back to this one.
    qvtest::WriteFileBytes(m_file, "[startup]\nStopOnToolChange=1\nbgred=0.5\n");
    const Params fromNoFile = LoadAll(m_folder.File("none.ini"), "startup");
    const Params fromNoSection = LoadAll(m_file, "defaults");
    // The third source of defaults: readers and constructor must agree, or a setting would change
    // merely because a file was read.
    const Params constructed;
    for (const Case& c : Cases())
    {
        // Rows with a file text describe loaded values and say nothing about defaults.
        if (c.fileText)
            continue;
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.fieldText, c.field(fromNoFile));
        EXPECT_EQ(c.fieldText, c.field(fromNoSection));
        EXPECT_EQ(c.fieldText, c.field(constructed));
    }
    // Reading must leave no trace; an INI file made by a mere load would show up here.
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("none.ini")));
}

TEST_F(SettingsSections, FullSaveWritesTheKeysInOrder)
{
    // The start content holds what a save has to preserve: a comment, two keys that none of these
    // writers knows, and a later section with a key of the same name as one that is saved.
    qvtest::WriteFileBytes(m_file, "; mine\n[startup]\nlayoutfilename=a.layout\ntoolpathScheme=2\n"
                                   "[defaults]\nbgred=0.1\n");
    Params params;
    // Red sits in the lowest byte: 0xEA is 234 and is saved as 234/255 = 0.917647, 0x80 is 128 and
    // becomes 0.501961, and 0xFF becomes 1.000000.
    params.SetBackgroundColorRef(0x00FF80EA); // red 234, green 128, blue 255
    params.SetXStopValue("1.5");
    params.SetBlockId(12);
    params.SetNotifyCollision(true);
    params.SetRulerPosition(Params::TopLeft);
    SaveAll(m_file, "startup", params);
    // The new keys follow the existing ones of the section and stand before [defaults], whose
    // bgred stays 0.1. Their order is that of the writer calls in SaveAll: stop, notification,
    // background, tool trace, layout. Reordering those calls, or the keys inside a writer, changes
    // this text.
    EXPECT_EQ("; mine\n[startup]\nlayoutfilename=a.layout\ntoolpathScheme=2\n"
              "StopOnToolChange=0\nStopAtBlockID=0\nBlockID=12\nEnableXStopValue=0\n"
              "xStopValue=1.5\nEnableYStopValue=0\nyStopValue=0\nEnableZStopValue=0\n"
              "zStopValue=0\nEnableXStopChange=0\nEnableYStopChange=0\nEnableZStopChange=0\n"
              "operation=0\nEnableMoveStopCount=0\nMoveStopCount=0\n"
              "EnableCCWhenVerifierEnabled=0\n"
              "NotifyCol=1\nNotifyMismatch=0\nNotifyOOL=0\nNotifyVrf=0\n"
              "bgred=0.917647\nbggreen=0.501961\nbgblue=1.000000\nbggradientenabled=1\n"
              "bggradienttype=horizontal\nbggradientstartred=0.000000\n"
              "bggradientstartgreen=0.000000\nbggradientstartblue=0.000000\n"
              "bggradientendred=1.000000\nbggradientendgreen=1.000000\n"
              "bggradientendblue=1.000000\nshowCenterPoint=0\nshowMachineCenterPoint=1\n"
              "coordinatesystemdisplayenabled=1\ncoordinatecrossposition=bottom_left\n"
              "referencerulerdisplayenabled=1\nreferencerulerposition=top_left\n"
              "animationeffectslength=600\n"
              "segmentsBeforeTool=10\nsegmentsAfterTool=10\ntoolAxisLength=10.000000\n"
              "toolAxisByToolRadius=0\ntlAxRed=1.000000\ntlAxGreen=1.000000\ntlAxBlue=0.000000\n"
              "tlTipRed=1.000000\ntlTipGreen=0.000000\ntlTipBlue=0.000000\ntlTipSize=1.000000\n"
              "disablemenutoolbars=0\ndisablecontrolbarmenu=0\ndisabletoolbarcustomize=0\n"
              "disablegraphicsandbackground=0\ndisablemenuwindows=0\ndisablemenulayouts=0\n"
              "disablemenuloadnc=0\ndisablemenumachine=0\ndisablemenuapplook=0\n"
              "[defaults]\nbgred=0.1\n",
              qvtest::ReadFileBytes(m_file));

    // 234/255 comes back as the same byte.
    const Params read = LoadAll(m_file, "startup");
    EXPECT_EQ(0x00FF80EAu, read.GetBackgroundColorRef());
}

TEST_F(SettingsSections, BadGradientOrPositionThrowsAndLeavesTheFile)
{
    // StopOnToolChange is 0 here and is set to true in the record below. The stop writer runs
    // before the background writer that throws, so an uncommitted change reaching the file would
    // show as a 1.
    const std::string original = "[startup]\nStopOnToolChange=0\nbgred=0.5\n";
    const struct
    {
        const char* name;
        // Puts one bad value into an otherwise valid record. The setters accept it without
        // complaint; the error comes when the record is saved.
        std::function<void(Params&)> spoil;
        const char* text;
    } cases[] = {
        {"kind 0",
         [](Params& p) {
             // The saved gradient kinds run from 1 to 4, so 0 and 5 are the nearest values
             // outside; positions run from 0 to 4, which makes -1 and 5 their neighbours.
             p.SetBackgroundGradient({0, {}, {}});
         },
         "Unknown gradient type."},
        {"kind 5",
         [](Params& p) {
             p.SetBackgroundGradient({5, {}, {}});
         },
         "Unknown gradient type."},
        {"cross -1", [](Params& p) { p.SetCoordinateCrossPosition(-1); }, "Unknown position type."},
        {"cross 5", [](Params& p) { p.SetCoordinateCrossPosition(5); }, "Unknown position type."},
        {"ruler 5", [](Params& p) { p.SetRulerPosition(5); }, "Unknown position type."},
        {"both",
         [](Params& p)
         {
             // With two bad values the gradient's error is the one reported, although the position
             // was spoiled first: the order of the checks counts, not that of the setters.
             p.SetRulerPosition(7);
             p.SetBackgroundGradient({9, {}, {}});
         },
         "Unknown gradient type."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qvtest::WriteFileBytes(m_file, original);
        Params params;
        params.SetStopOnToolChange(true);
        c.spoil(params);
        qvtest::ExpectError<misc::qvException>([&] { SaveAll(m_file, "startup", params); }, 0,
                                               c.text);
        EXPECT_EQ(original, qvtest::ReadFileBytes(m_file));
        // Alone, the writer writes nothing either, and creates no file.
        const std::string fresh = m_folder.File("fresh.ini");
        // No batch holds the keys back in this call, so the writer has to check the gradient and
        // both positions before it writes its first key.
        qvtest::ExpectError<misc::qvException>(
            [&] { SaveBackgroundSection(fresh, "startup", params); }, 0, c.text);
        EXPECT_FALSE(std::filesystem::exists(fresh));
    }
}

TEST_F(SettingsSections, DefaultsSectionAndOwnKeysOnly)
{
    // The shared keys have a different value in each section, and disablemenumachine stands in
    // [startup] alone. Loading "defaults" must therefore find the menu enabled, as a missing key
    // takes the built-in default and not the value of a neighbouring section.
    qvtest::WriteFileBytes(m_file, "[startup]\nbgred=0.5\nStopOnToolChange=1\n"
                                   "segmentsBeforeTool=4\ndisablemenumachine=1\n"
                                   "[defaults]\nbgred=0.25\nStopOnToolChange=0\n"
                                   "segmentsBeforeTool=6\n");
    const Params defaults = LoadAll(m_file, "defaults");
    EXPECT_FLOAT_EQ(0.25f, defaults.GetBackgroundColor().GetRed());
    EXPECT_FALSE(defaults.GetStopOnToolChange());
    EXPECT_EQ(6u, defaults.GetSegmentsBeforeTool());
    EXPECT_FALSE(defaults.IsMenuMachineDisabled());

    // Each reader leaves the other readers' fields alone.
    Params params;
    // These three values serve as markers that differ from the defaults; whichever survives a load
    // shows that the reader left the field alone.
    params.SetXStopValue("9");
    params.SetAnimationLength(42);
    params.SetToolTipSize(3.0f);
    LoadBackgroundSection(m_file, "startup", params);
    EXPECT_EQ("9", params.GetXStopValue());
    EXPECT_EQ(3.0f, params.GetToolTipSize());
    EXPECT_FLOAT_EQ(0.5f, params.GetBackgroundColor().GetRed());
    LoadSimulationSection(m_file, "startup", params);
    LoadToolpathGraphicSection(m_file, "startup", params);
    // The marker 42 is gone although the file has no animationeffectslength: a reader resets its
    // own missing keys to their defaults and does not keep what the record held before.
    EXPECT_EQ(600u, params.GetAnimationLength());
    EXPECT_TRUE(params.GetStopOnToolChange());
    EXPECT_EQ(4u, params.GetSegmentsBeforeTool());
    // The section does contain disablemenumachine=1, but the layout reader was not called, so the
    // flag stays as constructed.
    EXPECT_FALSE(params.IsMenuMachineDisabled());

    // The notification writer alone writes its four keys only.
    const std::string notify = m_folder.File("notify.ini");
    // Called without a batch on a file that does not exist yet, the writer creates both the file
    // and the section. The zeros are the defaults, since the readers above found no notification
    // keys.
    SaveNotificationSection(notify, "startup", params);
    EXPECT_EQ("[startup]\nNotifyCol=0\nNotifyMismatch=0\nNotifyOOL=0\nNotifyVrf=0\n",
              qvtest::ReadFileBytes(notify));
}

TEST(ControllerParams, CouplingsAndConversions)
{
    Params params;
    // Solid and gradient background are opposites, so setting either one must turn the other off;
    // both directions are tried.
    params.SetSolidBackground(true);
    EXPECT_FALSE(params.GetGradientBackground());
    params.SetGradientBackground(true);
    EXPECT_FALSE(params.GetSolidBackground());

    // To 0x00BBGGRR each component is scaled by 255 and truncated.
    params.SetBackgroundColor({0.999f, 0.5f, 0.0f});
    // 0.999 * 255 is 254.745 and gives 0xFE, and 0.5 * 255 is 127.5 and gives 0x7F; rounding would
    // have given 0xFF and 0x80.
    EXPECT_EQ(0x00007FFEu, params.GetBackgroundColorRef());
    // As six decimals store 234/255 and 233/255.
    params.SetBackgroundColor({0.917647f, 0.913725f, 0.0f});
    // 0.917647 * 255 is about 233.99998 and 0.913725 * 255 about 232.99988, yet 234 and 233 are
    // expected. The conversion has to make up for the digits lost in the file before it truncates,
    // or colours would get darker with each save and load.
    EXPECT_EQ(0x0000E9EAu, params.GetBackgroundColorRef());
    params.SetBackgroundColor({1.5f, -0.2f, 1.0f});
    // Components outside 0 to 1 are limited: 1.5 becomes 0xFF and -0.2 becomes 0, with no overflow
    // into the neighbouring byte.
    EXPECT_EQ(0x00FF00FFu, params.GetBackgroundColorRef());
    // Every byte survives the way there and back.
    for (uint32_t byte = 0; byte < 256; ++byte)
    {
        // Red counts up, green counts down and blue steps by 7, which is odd and so also meets
        // each byte value once. Byte 1 gives 0x0007FE01. As the three channels run differently,
        // swapped channels would be caught.
        const uint32_t color = byte | ((255 - byte) << 8) | (((byte * 7) & 0xFF) << 16);
        params.SetGradientStartColorRef(color);
        params.SetGradientEndColorRef(color);
        params.SetBackgroundColorRef(color);
        ASSERT_EQ(color, params.GetGradientStartColorRef());
        ASSERT_EQ(color, params.GetGradientEndColorRef());
        ASSERT_EQ(color, params.GetBackgroundColorRef());
    }
    params.SetGradientStartColorRef(0x00646464);
    // 0x64 is 100, so the component is 100/255 in the range 0 to 1 and not the byte itself.
    EXPECT_FLOAT_EQ(100.0f / 255, params.GetBackgroundGradient().GetStartColor().GetBlue());

    // The disabled queries follow the layout flags one by one.
    qvVeskGuiLayoutParams layout;
    // With everything off but one flag, a query wired to the wrong flag gives itself away: the
    // window menu must be the single one not disabled.
    layout.SetAllDisabled();
    layout.SetEnableMenuWindows(true);
    params.SetLayoutParams(layout);
    EXPECT_TRUE(params.IsMenuToolbarsDisabled());
    EXPECT_TRUE(params.IsControlBarMenuDisabled());
    EXPECT_TRUE(params.IsToolbarCustomizeDisabled());
    EXPECT_TRUE(params.IsGraphicsAndBackgroundDisabled());
    EXPECT_FALSE(params.IsMenuWindowsDisabled());
    EXPECT_TRUE(params.IsMenuLayoutsDisabled());
    EXPECT_TRUE(params.IsMenuLoadNCDisabled());
    EXPECT_TRUE(params.IsMenuMachineDisabled());
    EXPECT_TRUE(params.IsMenuAppLookDisabled());

    // The tool trace lives in the core's graphic settings.
    params.SetSegmentsAfterTool(3);
    params.SetToolTipColor({0, 1, 0});
    EXPECT_EQ(3u, params.GetToolpathGraphic().GetSegmentsAfterTool());
    EXPECT_EQ(mmedia::qvColor(0, 1, 0), params.GetToolpathGraphic().GetToolTipColor());

    // SetDefaults undoes everything.
    params.SetStopMode(1);
    // By now the stop mode is 1, the toolbar menu is disabled and the segments after the tool are
    // 3, so the checks show that the reset reaches the nested layout record and the core's graphic
    // settings as well as the record's own fields.
    params.SetDefaults();
    EXPECT_EQ(0, params.GetStopMode());
    EXPECT_FALSE(params.IsMenuToolbarsDisabled());
    EXPECT_EQ(10u, params.GetSegmentsAfterTool());
    EXPECT_TRUE(params.GetGradientBackground());
    EXPECT_FALSE(params.GetSolidBackground());
}

} // namespace
} // namespace test_settings_sections
