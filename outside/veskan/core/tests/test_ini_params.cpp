/*
 * Checks how INI settings are read and written for two parameter classes: the drawing of the tool
 * trace and the start-up and display options. A test puts raw text in a settings file, runs a read
 * or a write, and then compares getters or the exact bytes of the file. The expected texts
 * therefore fix key order, number format and line placement as well as values. Refused values are
 * expected as a qvmiscException with code 2579, whose text gives the file name, line, key and
 * value. The last test also covers writes held back by a batch.
 */
#include "foundation/misc/qvmiscException.h"
#include "outside/veskan/core/qvToolpathGraphicIniParams.h"
#include "outside/veskan/core/qvVeskanIniParams.h"
#include "platform/qvPrivateProfile.h"
#include "testing/qvExpectError.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace test_ini_params
{
namespace
{

using tpgraphic::qvToolpathGraphicIniParams;

class IniParams : public ::testing::Test
{
protected:
    std::string Content() const { return qvtest::ReadFileBytes(m_file); }
    void Given(const std::string& text) const { qvtest::WriteFileBytes(m_file, text); }

    // Must stay declared before m_file: members are initialised in declaration order, and m_file's
    // initialiser calls m_folder.File.
    qvtest::TempSettingsHome m_folder;
    std::string m_file = m_folder.File("gui_settings.ini");
};

// Compares per component with EXPECT_FLOAT_EQ, which allows a few units in the last place, so a
// colour parsed from decimal text may differ minimally from the literal.
void ExpectColor(const mmedia::qvColor& expected, const mmedia::qvColor& actual)
{
    EXPECT_FLOAT_EQ(expected.GetRed(), actual.GetRed());
    EXPECT_FLOAT_EQ(expected.GetGreen(), actual.GetGreen());
    EXPECT_FLOAT_EQ(expected.GetBlue(), actual.GetBlue());
}

// Run on a fresh object and again after a read that finds no file; the second call shows that such
// a read leaves the values as constructed.
void ExpectDefaults(const qvToolpathGraphicIniParams& p)
{
    EXPECT_EQ(0, p.GetDrawMode());
    EXPECT_EQ(10u, p.GetSegmentsBeforeTool());
    EXPECT_EQ(10u, p.GetSegmentsAfterTool());
    EXPECT_FLOAT_EQ(10.0f, p.GetToolAxisLength());
    EXPECT_FALSE(p.GetToolAxisByRadius());
    EXPECT_FLOAT_EQ(1.0f, p.GetToolTipSize());
    ExpectColor(mmedia::qvColor(1, 1, 0), p.GetToolAxisColor());
    ExpectColor(mmedia::qvColor(1, 0, 0), p.GetToolTipColor());
}

// What WriteIni gives for untouched parameters, in its writing order. Reals carry six decimals,
// the flag is 0 or 1, and the tip size comes after the tip colour.
const char* const kDefaultToolpathKeys = "[startup]\n"
                                         "tpDrawMode=0\n"
                                         "segmentsBeforeTool=10\n"
                                         "segmentsAfterTool=10\n"
                                         "toolAxisLength=10.000000\n"
                                         "toolAxisByToolRadius=0\n"
                                         "tlAxRed=1.000000\n"
                                         "tlAxGreen=1.000000\n"
                                         "tlAxBlue=0.000000\n"
                                         "tlTipRed=1.000000\n"
                                         "tlTipGreen=0.000000\n"
                                         "tlTipBlue=0.000000\n"
                                         "tlTipSize=1.000000\n";

TEST_F(IniParams, ToolpathGraphicDefaultsWithoutFileAndTheirText)
{
    qvToolpathGraphicIniParams params;
    ExpectDefaults(params);
    params.ReadIni("startup", m_file);
    ExpectDefaults(params);
    // Up to here nothing has created the file, so this write also has to create it together with
    // its section header.
    params.WriteIni("startup", m_file);
    EXPECT_EQ(kDefaultToolpathKeys, Content());
}

TEST_F(IniParams, ToolpathGraphicReadsEachKey)
{
    using Check = std::function<void(const qvToolpathGraphicIniParams&)>;
    // Each row sets one key and relies on the defaults for the rest: tlAxGreen=0.2 must give (1,
    // 0.2, 0) because the default axis colour is (1, 1, 0).
    const struct
    {
        const char* line;
        Check check;
    } cases[] = {
        {"tpDrawMode=2", [](const auto& p) { EXPECT_EQ(2, p.GetDrawMode()); }},
        {"segmentsBeforeTool=25", [](const auto& p) { EXPECT_EQ(25u, p.GetSegmentsBeforeTool()); }},
        {"segmentsAfterTool=0", [](const auto& p) { EXPECT_EQ(0u, p.GetSegmentsAfterTool()); }},
        {"toolAxisLength=2.5", [](const auto& p) { EXPECT_FLOAT_EQ(2.5f, p.GetToolAxisLength()); }},
        {"toolAxisByToolRadius=1", [](const auto& p) { EXPECT_TRUE(p.GetToolAxisByRadius()); }},
        {"toolAxisByToolRadius=0", [](const auto& p) { EXPECT_FALSE(p.GetToolAxisByRadius()); }},
        {"tlTipSize=0.250000", [](const auto& p) { EXPECT_FLOAT_EQ(0.25f, p.GetToolTipSize()); }},
        {"tlAxRed=0.1",
         [](const auto& p) {
             ExpectColor({0.1f, 1, 0}, p.GetToolAxisColor());
         }},
        {"tlAxGreen=0.2",
         [](const auto& p) {
             ExpectColor({1, 0.2f, 0}, p.GetToolAxisColor());
         }},
        {"tlAxBlue=0.3",
         [](const auto& p) {
             ExpectColor({1, 1, 0.3f}, p.GetToolAxisColor());
         }},
        {"tlTipRed=0.4",
         [](const auto& p) {
             ExpectColor({0.4f, 0, 0}, p.GetToolTipColor());
         }},
        {"tlTipGreen=0.5",
         [](const auto& p) {
             ExpectColor({1, 0.5f, 0}, p.GetToolTipColor());
         }},
        {"tlTipBlue=0.6",
         [](const auto& p) {
             ExpectColor({1, 0, 0.6f}, p.GetToolTipColor());
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // The decoy under [other] comes first. A reader that ignored sections and took the first
        // match would give draw mode 7 instead of 2.
        Given(std::string("[other]\ntpDrawMode=7\n[startup]\n") + c.line + "\n");
        qvToolpathGraphicIniParams params;
        params.ReadIni("startup", m_file);
        c.check(params);
    }
}

// A tool-trace number that does not read is refused with its file, line and
// value: neither the default nor a leading part stands in for it.
TEST_F(IniParams, ToolpathGraphicRefusesNumbersThatDoNotRead)
{
    // Two refusals are told apart: inf and nan read as numbers but are not finite, while 1e999 is
    // out of range and counts as no number. The segment counts accept neither a sign such as -4
    // nor a fraction, and the flag takes digits, not words.
    const struct
    {
        const char* key;
        const char* value;
        const char* refusal;
    } cases[] = {
        {"tpDrawMode", "2x", "is not a number: 2x"},
        {"segmentsBeforeTool", "-4", "is not a number: -4"},
        {"segmentsAfterTool", "1.5", "is not a number: 1.5"},
        {"segmentsAfterTool", "", "is not a number: "},
        {"toolAxisLength", "abc", "is not a number: abc"},
        {"toolAxisLength", "245.0.00", "is not a number: 245.0.00"},
        {"toolAxisLength", "inf", "is not a finite number: inf"},
        {"tlTipSize", "nan", "is not a finite number: nan"},
        {"tlTipSize", "1e999", "is not a number: 1e999"},
        {"toolAxisByToolRadius", "true", "is not a number: true"},
        {"tlAxGreen", "0.5 0.5", "is not a number: 0.5 0.5"},
        {"tlTipBlue", "", "is not a number: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Given(std::string("[other]\ntpDrawMode=7\n[startup]\n") + c.key + "=" + c.value + "\n");
        qvToolpathGraphicIniParams params;
        // Lines count from 1 and include headers: [other] is 1, its key 2, [startup] 3, the tested
        // key 4.
        qvtest::ExpectError<qvmiscException>([&] { params.ReadIni("startup", m_file); }, 2579,
                                             std::string("gui_settings.ini, line 4: ") + c.key +
                                                 " " + c.refusal);
    }
}

TEST_F(IniParams, ToolpathGraphicRoundTripKeepsOtherKeys)
{
    // A comment, a key these parameters do not know and a second section with the same tpDrawMode
    // key: a write to [startup] must leave them as they are.
    Given("; mine\n[startup]\ntoolpathScheme=3\n[defaults]\ntpDrawMode=1\n");
    qvToolpathGraphicIniParams written;
    written.SetDrawMode(3);
    written.SetSegmentsBeforeTool(4);
    written.SetSegmentsAfterTool(5);
    written.SetToolAxisLength(12.5f);
    written.SetToolAxisByRadius(true);
    written.SetToolTipSize(0.75f);
    // 234/255 is 0.9176470..., which the file holds as 0.917647. The object read back is therefore
    // compared with the shortened value, not with the fraction set here.
    written.SetToolAxisColor({234.0f / 255, 0.5f, 0.25f});
    written.SetToolTipColor({0.125f, 0.0625f, 1.0f});
    written.WriteIni("startup", m_file);
    // The new keys go to the end of [startup], after toolpathScheme and before the [defaults]
    // header, so they do not land in the wrong section.
    EXPECT_EQ("; mine\n[startup]\ntoolpathScheme=3\ntpDrawMode=3\nsegmentsBeforeTool=4\n"
              "segmentsAfterTool=5\ntoolAxisLength=12.500000\ntoolAxisByToolRadius=1\n"
              "tlAxRed=0.917647\ntlAxGreen=0.500000\ntlAxBlue=0.250000\ntlTipRed=0.125000\n"
              "tlTipGreen=0.062500\ntlTipBlue=1.000000\ntlTipSize=0.750000\n"
              "[defaults]\ntpDrawMode=1\n",
              Content());

    qvToolpathGraphicIniParams read;
    read.ReadIni("startup", m_file);
    EXPECT_EQ(3, read.GetDrawMode());
    EXPECT_EQ(4u, read.GetSegmentsBeforeTool());
    EXPECT_EQ(5u, read.GetSegmentsAfterTool());
    EXPECT_FLOAT_EQ(12.5f, read.GetToolAxisLength());
    EXPECT_TRUE(read.GetToolAxisByRadius());
    EXPECT_FLOAT_EQ(0.75f, read.GetToolTipSize());
    ExpectColor({0.917647f, 0.5f, 0.25f}, read.GetToolAxisColor());
    ExpectColor({0.125f, 0.0625f, 1.0f}, read.GetToolTipColor());

    // Reads the other section of the same file: its own tpDrawMode gives 1, and the keys it lacks
    // give the defaults, not the values just written to [startup].
    qvToolpathGraphicIniParams defaults;
    defaults.ReadIni("defaults", m_file);
    EXPECT_EQ(1, defaults.GetDrawMode());
    EXPECT_EQ(10u, defaults.GetSegmentsBeforeTool());
}

TEST_F(IniParams, GetIniIntAndString)
{
    Given("[startup]\n"
          "plain=12\nnegative=-3\nblanks=  7  \nletters=abc\ntrailing=5x\nempty=\n"
          "huge=99999999999\ntiny=-99999999999\nreal=1.0\nhex=0x10\n");
    // Blanks around a value are dropped, a missing key gives the 42 passed in, and PLAIN finds
    // plain, so keys match without regard to case.
    const struct
    {
        const char* key;
        int expected;
    } cases[] = {
        {"plain", 12}, {"negative", -3}, {"blanks", 7}, {"missing", 42}, {"PLAIN", 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.expected, qvVeskanIniParams::GetIniInt("startup", c.key, 42, m_file));
    }
    // Only a missing key gives the default; a value that is no integer, or
    // one the type cannot hold, is refused.
    const struct
    {
        const char* key;
        const char* refusal;
    } refused[] = {
        {"letters", "line 5: letters is not a number: abc"},
        {"trailing", "line 6: trailing is not a number: 5x"},
        {"empty", "line 7: empty is not a number: "},
        {"huge", "line 8: huge is not a number: 99999999999"},
        {"tiny", "line 9: tiny is not a number: -99999999999"},
        {"real", "line 10: real is not a number: 1.0"},
        {"hex", "line 11: hex is not a number: 0x10"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.key);
        qvtest::ExpectError<qvmiscException>(
            [&] { qvVeskanIniParams::GetIniInt("startup", c.key, 42, m_file); }, 2579,
            std::string("gui_settings.ini, ") + c.refusal);
    }
    EXPECT_EQ(42, qvVeskanIniParams::GetIniInt("startup", "plain", 42, m_folder.File("no.ini")));
    // The value is stored as "  7  " and comes back as "7"; the two blanks put in front make "
    // 7". Blanks left on either side would show in the comparison.
    EXPECT_EQ("  7",
              qvVeskanIniParams::GetIniString("startup", "blanks", "", m_file).insert(0, "  "));
    // An empty value counts as present, so the string reader returns it and not the default, where
    // GetIniInt refuses the same key.
    EXPECT_EQ("", qvVeskanIniParams::GetIniString("startup", "empty", "d", m_file));
    EXPECT_EQ("d", qvVeskanIniParams::GetIniString("startup", "missing", "d", m_file));
    EXPECT_EQ("d", qvVeskanIniParams::GetIniString("startup", "plain", "d", m_folder.File("no")));
}

TEST_F(IniParams, VeskanIniParamsReadsTheStartUpOptions)
{
    {
        // The settings file does not exist yet, so this object shows the fallbacks: empty names
        // and both flags off.
        const qvVeskanIniParams none(m_file, 1);
        EXPECT_EQ(m_file, none.GetFileName());
        EXPECT_EQ("", none.GetResourceFileName());
        EXPECT_EQ("", none.GetCrtKeyFileName());
        EXPECT_EQ("", none.GetDefKeyFileName());
        EXPECT_FALSE(none.GetAutoLoad());
        EXPECT_EQ("", none.GetMachineDefinitionFileName());
        EXPECT_EQ("", none.GetNCFileName());
        EXPECT_FALSE(none.GetAutoStart());
    }
    // autostart=2 is on purpose not 1: the flag must read as true for a value other than 0 and 1
    // as well.
    Given("[startup]\nresourcefilename=res.dll\ncurrentkeyfile=current.keymap\n"
          "defaultkeyfile=default.keymap\nautoload=1\nmachinefile=/m/mill.xml\n"
          "ncfile=/nc/part.nc\nautostart=2\n");
    const qvVeskanIniParams ini(m_file, 1);
    EXPECT_EQ("res.dll", ini.GetResourceFileName());
    EXPECT_EQ("current.keymap", ini.GetCrtKeyFileName());
    EXPECT_EQ("default.keymap", ini.GetDefKeyFileName());
    EXPECT_TRUE(ini.GetAutoLoad());
    EXPECT_EQ("/m/mill.xml", ini.GetMachineDefinitionFileName());
    EXPECT_EQ("/nc/part.nc", ini.GetNCFileName());
    EXPECT_TRUE(ini.GetAutoStart());
}

TEST_F(IniParams, WriteVeskanIniParamsWritesTheStateInOneRewrite)
{
    // Keys already there keep their lines; the others follow in the writing order.
    Given("[startup]\nresourcefilename=res.dll\nshowTool=0\nautoload=1\n");
    qvVeskanIniParams ini(m_file, 1);
    ini.WriteVeskanIniParams(false);
    // With false the display state stays out of the file: showTool keeps its 0 and no other show
    // key appears. The missing start-up keys are added, empty or 0.
    const std::string startUp = "[startup]\nresourcefilename=res.dll\nshowTool=0\nautoload=1\n"
                                "currentkeyfile=\ndefaultkeyfile=\nmachinefile=\nncfile=\n"
                                "autostart=0\n";
    EXPECT_EQ(startUp, Content());

    // These values differ from the file's so that the later write is visible. The setters alone
    // must not touch the file, which the check inside the batch would show.
    ini.SetShowTool(2);
    ini.SetShowWorkpiece(0);
    ini.SetShowHousing(1);
    ini.SetShowStock(2);
    ini.SetShowToolpath(false);
    ini.SetShowInitialStock(true);
    ini.SetCoordinateSystemDisplayEnable(false);
    ini.SetReferenceRulerDisplayEnabled(true);
    ini.SetShowCenterPoint(true);
    ini.SetShowMachineItemsInfo(true);
    ini.SetFocusTool(true);
    ini.SetFocusWorkpiece(false);
    ini.SetSimulationMetrics(3);
    const std::string expected = "[startup]\nresourcefilename=res.dll\nshowTool=2\nautoload=1\n"
                                 "currentkeyfile=\ndefaultkeyfile=\nmachinefile=\nncfile=\n"
                                 "autostart=0\nshowWorkpiece=0\nshowHousing=1\nshowStock=2\n"
                                 "showToolpath=0\nshowInitialStock=1\nshowCompass=0\n"
                                 "showRuler=1\nshowCenterPointCore=1\nshowMachineItemsInfo=1\n"
                                 "focusTool=1\nfocusWorkpiece=0\nSimulationMetrics=3\n";
    {
        // A caller's batch collects the writes.
        platform::PrivateProfileBatch batch(m_file);
        ini.WriteVeskanIniParams(true);
        // While the batch is open the disk still holds the earlier text, yet the GetIniString call
        // that follows already gives the pending 2. Code that reads the file directly would see
        // old values until Commit.
        EXPECT_EQ(startUp, Content());
        EXPECT_EQ("2", qvVeskanIniParams::GetIniString("startup", "showTool", "", m_file));
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(expected, Content());
}

} // namespace
} // namespace test_ini_params
