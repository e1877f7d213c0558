/*
 * Supplies the starting values of the tool-path graphic settings and moves part of them to and
 * from an ini section. The constructor sets the built-in defaults and gives each draw mode its
 * default colour scheme. ReadIni then lays the keys found in the file over the current values, and
 * WriteIni stores the same keys in one batch. Colour schemes, reversal angles and rendering
 * choices don't pass through these two methods, so they start from the defaults in each new
 * object.
 */
#include "outside/veskan/core/qvToolpathGraphicIniParams.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvIniFileService.h"
#include "outside/veskan/core/qvVeskanIniParams.h"
#include "platform/qvPrivateProfile.h"

#include <initializer_list>

namespace tpgraphic
{
namespace
{

const int kDefaultDrawMode = 0;
const unsigned kDefaultSegments = 10;
const float kDefaultToolAxisLength = 10.0f;
const float kDefaultToolTipSize = 1.0f;
// Yellow for the axis and red for the tip, with components from 0 to 1.
const mmedia::qvColor kDefaultToolAxisColor(1.0f, 1.0f, 0.0f);
const mmedia::qvColor kDefaultToolTipColor(1.0f, 0.0f, 0.0f);
// The two thresholds use different scales: this one lies in 0 to 1, the linear one is in degrees,
// midway between 90 and 180.
const double kDefaultRotaryReversalAngle = 0.5;
const double kDefaultLinearReversalAngle = 135.0;
// The manager's rendering commands start from these.
const int kDefaultRenderingMode = 1;      // all operations
const int kDefaultComplRenderingMode = 2; // follow
const int kDefaultToolpathPosition = 1;   // tool tip

// One row of a default scheme. The key is a bare pointer, which suits the string literals used
// below because they live as long as the program.
struct DefaultEntry
{
    const char* key;
    float red, green, blue;
};

// Entries keep the order of the table. The result of AddRGB is not looked at, so a row with an
// empty key, or with the same number as an earlier row, would drop out silently: of "1" and
// "1.00000" only the first would stay. Keep the keys of each table distinct by value.
qvToolpathColorScheme MakeScheme(int drawMode, std::initializer_list<DefaultEntry> entries)
{
    qvToolpathColorScheme scheme(drawMode);
    for (const DefaultEntry& entry : entries)
        scheme.AddRGB(entry.key, entry.red, entry.green, entry.blue);
    return scheme;
}

// A missing key keeps the value; one that does not read is refused.
void ReadUnsigned(const std::string& section, const std::string& key, const std::string& file,
                  unsigned& value)
{
    // The current value goes in as the default, which is how a missing key leaves it unchanged.
    value = misc::qvIniFileService::GetIniNumber(section, key, value, file);
}

void ReadFloat(const std::string& section, const std::string& key, const std::string& file,
               float& value)
{
    value = misc::qvIniFileService::GetIniNumber(section, key, value, file);
}

void ReadColor(const std::string& section, const std::string& prefix, const std::string& file,
               mmedia::qvColor& color)
{
    // Each component starts from the present colour, so a file that holds only "tlAxRed" with 0.5
    // turns the default yellow (1, 1, 0) into (0.5, 1, 0).
    float red = color.GetRed();
    float green = color.GetGreen();
    float blue = color.GetBlue();
    ReadFloat(section, prefix + "Red", file, red);
    ReadFloat(section, prefix + "Green", file, green);
    ReadFloat(section, prefix + "Blue", file, blue);
    color = mmedia::qvColor(red, green, blue);
}

void Write(const std::string& section, const std::string& key, const std::string& value,
           const std::string& file)
{
    platform::WritePrivateProfileString(section, key, value, file);
}

void WriteColor(const std::string& section, const std::string& prefix, const mmedia::qvColor& color,
                const std::string& file)
{
    // The three suffixes must stay the same as in ReadColor, or a saved colour would not be found
    // again.
    Write(section, prefix + "Red", misc::from_value(color.GetRed()), file);
    Write(section, prefix + "Green", misc::from_value(color.GetGreen()), file);
    Write(section, prefix + "Blue", misc::from_value(color.GetBlue()), file);
}

} // namespace

qvToolpathGraphicIniParams::qvToolpathGraphicIniParams()
    : m_drawMode(kDefaultDrawMode), m_segmentsBeforeTool(kDefaultSegments),
      m_segmentsAfterTool(kDefaultSegments), m_toolAxisLength(kDefaultToolAxisLength),
      m_toolAxisByRadius(false), m_toolTipSize(kDefaultToolTipSize),
      m_toolAxisColor(kDefaultToolAxisColor), m_toolTipColor(kDefaultToolTipColor),
      m_rotaryReversalAngle(kDefaultRotaryReversalAngle),
      m_linearReversalAngle(kDefaultLinearReversalAngle), m_renderingMode(kDefaultRenderingMode),
      m_complRenderingMode(kDefaultComplRenderingMode),
      m_toolpathPosition(kDefaultToolpathPosition), m_currentMoveDisplay(false),
      m_toolAxisDisplay(false), m_toolTipPoints(false), m_thickPoints(false), m_thickLines(false),
      m_leads(true), m_links(true)
{
    // Runs from 0 to 18 inclusive, so the reserved mode gets a scheme as well. A mode added to the
    // enum is covered only if kLastDrawMode moves with it.
    for (int mode = qvToolpathColorScheme::kPlain; mode <= qvToolpathColorScheme::kLastDrawMode;
         ++mode)
        m_schemes.SetToolpathColorScheme(GetDefaultColorScheme(mode));
}

qvToolpathColorScheme qvToolpathGraphicIniParams::GetDefaultColorScheme(int drawMode)
{
    typedef qvToolpathColorScheme S;
    switch (drawMode)
    {
    // In the numeric tables the keys are listed in ascending order, since MakeScheme does not
    // sort. Spelling is free for lookups, which match numbers by value: "0.5" finds "0.50000".
    case S::kSequence:
        return MakeScheme(drawMode, {{"1", 0.0f, 0.0f, 1.0f},
                                     {"2", 0.0f, 0.8f, 0.0f},
                                     {"3", 1.0f, 0.8f, 0.0f},
                                     {"4", 1.0f, 0.0f, 0.0f}});
    // Both axes start from the same table, but each mode gets its own scheme, so changing one
    // later leaves the other alone.
    case S::kAngleScaleAxis1:
    case S::kAngleScaleAxis2:
        return MakeScheme(drawMode, {{"-1.00000", 1.0f, 0.5f, 0.0f},
                                     {"-0.50000", 1.0f, 1.0f, 0.0f},
                                     {"0.00000", 0.0f, 0.8f, 0.2f},
                                     {"0.50000", 0.0f, 0.6f, 1.0f},
                                     {"1.00000", 0.0f, 0.071f, 0.698f}});
    case S::kAngleChangeAxis1:
    case S::kAngleChangeAxis2:
    case S::kOrientationChange:
        return MakeScheme(drawMode, {{"0.00000", 0.6f, 0.9f, 0.2f},
                                     {"1.00000", 1.0f, 1.0f, 0.0f},
                                     {"5.00000", 1.0f, 0.5f, 0.0f},
                                     {"10.00000", 1.0f, 0.0f, 0.0f}});
    case S::kSegmentLength:
        return MakeScheme(drawMode, {{"0.00000", 0.0f, 0.6f, 1.0f},
                                     {"0.50000", 0.0f, 0.8f, 0.2f},
                                     {"1.00000", 1.0f, 1.0f, 0.0f},
                                     {"5.00000", 0.0f, 0.201f, 0.808f}});
    case S::kAxisPole:
        return MakeScheme(drawMode, {{"0.00000", 1.0f, 0.5f, 0.0f},
                                     {"1.00000", 1.0f, 1.0f, 0.0f},
                                     {"2.00000", 0.0f, 0.8f, 0.2f},
                                     {"5.00000", 0.0f, 0.6f, 1.0f}});
    // Same four colours as for the orientation change, but at closer keys: 0, 0.5, 1 and 2 instead
    // of 0, 1, 5 and 10.
    case S::kToolAxisChange:
        return MakeScheme(drawMode, {{"0.00000", 0.6f, 0.9f, 0.2f},
                                     {"0.50000", 1.0f, 1.0f, 0.0f},
                                     {"1.00000", 1.0f, 0.5f, 0.0f},
                                     {"2.00000", 1.0f, 0.0f, 0.0f}});
    // From here on the keys are words, which lookups match letter by letter: "Reversal" would not
    // find "reversal". Code that asks for these keys must use the same spelling.
    case S::kRotaryReversalAxis1:
    case S::kRotaryReversalAxis2:
    case S::kLinearReversal:
        return MakeScheme(drawMode,
                          {{"no reversal", 0.0f, 0.8f, 0.2f}, {"reversal", 1.0f, 0.0f, 0.0f}});
    case S::kMoveKind:
        return MakeScheme(drawMode, {{"rapid", 1.0f, 0.0f, 0.0f}, {"feed", 0.0f, 0.0f, 1.0f}});
    case S::kLeadLink:
        return MakeScheme(
            drawMode,
            {{"lead", 0.0f, 0.8f, 0.2f}, {"link", 1.0f, 0.5f, 0.0f}, {"cut", 0.0f, 0.0f, 1.0f}});
    case S::kCutting:
        return MakeScheme(drawMode,
                          {{"cutting", 0.0f, 0.0f, 1.0f}, {"not cutting", 0.6f, 0.6f, 0.6f}});
    // The reserved mode and unknown numbers also end here and get an empty scheme that still
    // carries the number asked for, so the constructor can loop over the modes without special
    // cases.
    default:
        // Plain, per tool and per operation: the core fills them.
        return qvToolpathColorScheme(drawMode);
    }
}

// Values the file lacks stay as they are now, which means the defaults only on a fresh object.
// Reading a second file changes just the keys that file has.
void qvToolpathGraphicIniParams::ReadIni(const std::string& section, const std::string& fileName)
{
    m_drawMode = qvVeskanIniParams::GetIniInt(section, "tpDrawMode", m_drawMode, fileName);
    ReadUnsigned(section, "segmentsBeforeTool", fileName, m_segmentsBeforeTool);
    ReadUnsigned(section, "segmentsAfterTool", fileName, m_segmentsAfterTool);
    ReadFloat(section, "toolAxisLength", fileName, m_toolAxisLength);
    // The flag is handed over as 0 or 1 and comes back as a number, of which any but 0 means true;
    // WriteIni stores "1" or "0".
    m_toolAxisByRadius = qvVeskanIniParams::GetIniInt(section, "toolAxisByToolRadius",
                                                      m_toolAxisByRadius, fileName) != 0;
    ReadFloat(section, "tlTipSize", fileName, m_toolTipSize);
    // The prefix gets a suffix per component, giving "tlAxRed", "tlAxGreen" and "tlAxBlue".
    ReadColor(section, "tlAx", fileName, m_toolAxisColor);
    ReadColor(section, "tlTip", fileName, m_toolTipColor);
}

void qvToolpathGraphicIniParams::WriteIni(const std::string& section,
                                          const std::string& fileName) const
{
    // One rewrite of the file for all the keys.
    platform::PrivateProfileBatch batch(fileName);
    // Each key name here must match the one in ReadIni, or the setting falls back to its default
    // on the next start.
    Write(section, "tpDrawMode", misc::from_value(m_drawMode), fileName);
    Write(section, "segmentsBeforeTool", misc::from_value(m_segmentsBeforeTool), fileName);
    Write(section, "segmentsAfterTool", misc::from_value(m_segmentsAfterTool), fileName);
    Write(section, "toolAxisLength", misc::from_value(m_toolAxisLength), fileName);
    Write(section, "toolAxisByToolRadius", m_toolAxisByRadius ? "1" : "0", fileName);
    WriteColor(section, "tlAx", m_toolAxisColor, fileName);
    WriteColor(section, "tlTip", m_toolTipColor, fileName);
    Write(section, "tlTipSize", misc::from_value(m_toolTipSize), fileName);
    // Has to follow the last Write, so that a newly added key still joins the single rewrite.
    batch.Commit();
}

} // namespace tpgraphic
