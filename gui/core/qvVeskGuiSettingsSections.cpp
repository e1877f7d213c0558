/*
 * Moves the GUI's settings between an ini file and the parameter records, one section per call.
 * Loading goes through SectionReader, which fetches a key with its default, and the value passes
 * straight to a setter; the tool trace is the exception and is read by qvToolpathGraphicIniParams.
 * Saving goes through SectionWriter, which opens a batch on the file, writes each key as text and
 * ends with Commit. The word lists and the layout key table serve both directions, so a change to
 * them alters reading and writing together. Nothing is kept between calls.
 */
#include "gui/core/qvVeskGuiSettingsSections.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvIniFileService.h"
#include "gui/core/qvVeskGuiControllerParams.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "outside/veskan/core/qvToolpathGraphicIniParams.h"
#include "outside/veskan/core/qvVeskanIniParams.h"
#include "platform/qvPrivateProfile.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace
{

const unsigned kStopValueBufferSize = 255;
const unsigned kPositionBufferSize = 255;
const unsigned kDefaultAnimationLength = 600;

// A word's place in the list is its number, shifted by kFirstGradientKind: horizontal is kind 1
// and diagonal_ascending, at index 3, is kind 4. Reordering the list would give the kinds held in
// the records other words in the file.
const char* const kGradientWords[] = {"horizontal", "vertical", "diagonal_falling",
                                      "diagonal_ascending"};
const int kFirstGradientKind = 1;
// Counted from 0, unlike the gradients: bottom_left is 0 and top_right is 4. The order has to stay
// that of the position values in the record, since SaveBackgroundSection uses such a value
// directly as the index.
const char* const kPositionWords[] = {"bottom_left", "bottom_right", "bottom_center", "top_left",
                                      "top_right"};

// Taken from the lists themselves, so the range checks before saving grow with a word added at the
// end.
const int kGradientCount = static_cast<int>(std::size(kGradientWords));
const int kPositionCount = static_cast<int>(std::size(kPositionWords));

// The layout keys in the order of the flags.
struct LayoutKey
{
    // The keys say disable while the accessors say enable, so both loops over the table invert the
    // value.
    const char* key;
    // Member pointers let one loop serve all the flags. Their types are the same in each row, so a
    // get and a set of different flags would still compile.
    bool (qvVeskGuiLayoutParams::*get)() const;
    void (qvVeskGuiLayoutParams::*set)(bool);
};
const LayoutKey kLayoutKeys[] = {
    {"disablemenutoolbars", &qvVeskGuiLayoutParams::GetEnableMenuToolbars,
     &qvVeskGuiLayoutParams::SetEnableMenuToolbars},
    {"disablecontrolbarmenu", &qvVeskGuiLayoutParams::GetEnableControlBarMenu,
     &qvVeskGuiLayoutParams::SetEnableControlBarMenu},
    {"disabletoolbarcustomize", &qvVeskGuiLayoutParams::GetEnableToolbarCustomize,
     &qvVeskGuiLayoutParams::SetEnableToolbarCustomize},
    {"disablegraphicsandbackground", &qvVeskGuiLayoutParams::GetEnableGraphicsAndBackground,
     &qvVeskGuiLayoutParams::SetEnableGraphicsAndBackground},
    {"disablemenuwindows", &qvVeskGuiLayoutParams::GetEnableMenuWindows,
     &qvVeskGuiLayoutParams::SetEnableMenuWindows},
    {"disablemenulayouts", &qvVeskGuiLayoutParams::GetEnableMenuLayouts,
     &qvVeskGuiLayoutParams::SetEnableMenuLayouts},
    {"disablemenuloadnc", &qvVeskGuiLayoutParams::GetEnableMenuLoadNC,
     &qvVeskGuiLayoutParams::SetEnableMenuLoadNC},
    {"disablemenumachine", &qvVeskGuiLayoutParams::GetEnableMenuMachine,
     &qvVeskGuiLayoutParams::SetEnableMenuMachine},
    {"disablemenuapplook", &qvVeskGuiLayoutParams::GetEnableMenuAppLook,
     &qvVeskGuiLayoutParams::SetEnableMenuAppLook},
};

// Readers of the two kinds of flag the file holds.
class SectionReader
{
public:
    SectionReader(const std::string& fileName, const std::string& section)
        : m_fileName(fileName), m_section(section)
    {
    }

    int Int(const char* key, int defaultValue) const
    {
        return qvVeskanIniParams::GetIniInt(m_section, key, defaultValue, m_fileName);
    }
    std::string String(const char* key, const char* defaultValue) const
    {
        return qvVeskanIniParams::GetIniString(m_section, key, defaultValue, m_fileName);
    }
    std::string ServiceString(const char* key, const char* defaultValue, unsigned size) const
    {
        return misc::qvIniFileService::GetIniString(m_section, key, defaultValue, m_fileName, size);
    }
    // Number keys: a value that does not read is refused, naming the file,
    // its line and the value; only a missing key takes the default.
    uint32_t Unsigned(const char* key, uint32_t defaultValue) const
    {
        return misc::qvIniFileService::GetIniNumber(m_section, key, defaultValue, m_fileName);
    }
    // Any number other than 0 is on, so 2 turns the flag on; a missing key leaves it off.
    bool NotZero(const char* key) const { return Int(key, 0) != 0; }
    // Stricter than NotZero: a 2 is off here. With a default of 1 a missing key is on, while a
    // written 0 or 2 is off.
    bool ExactlyOne(const char* key, int defaultValue) const { return Int(key, defaultValue) == 1; }
    float Float(const char* key, float defaultValue) const
    {
        return misc::qvIniFileService::GetIniNumber(m_section, key, defaultValue, m_fileName);
    }
    double Double(const char* key, double defaultValue) const
    {
        return misc::qvIniFileService::GetIniNumber(m_section, key, defaultValue, m_fileName);
    }
    mmedia::qvColor Color(const char* red, const char* green, const char* blue,
                          float defaultValue) const
    {
        // Each component falls back on its own: with only bgred written, as 1, and a default of 0
        // the colour is (1, 0, 0).
        return mmedia::qvColor(Float(red, defaultValue), Float(green, defaultValue),
                               Float(blue, defaultValue));
    }

private:
    // References, not copies: both strings must outlive the reader. The loaders pass their own
    // parameters, which do; the same holds for SectionWriter.
    const std::string& m_fileName;
    const std::string& m_section;
};

// The index of the word in the list, or the fallback.
template <size_t N>
int FindWord(const char* const (&words)[N], const std::string& text, int first, int fallback)
{
    // The comparison is exact, upper and lower case included. With first 1, diagonal_falling at
    // index 2 gives 3; with first 0, top_left at index 3 gives 3.
    for (size_t i = 0; i < N; ++i)
    {
        if (text == words[i])
            return first + static_cast<int>(i);
    }
    // Returned as given, without adding first, so the caller passes a finished value and not an
    // index.
    return fallback;
}

// Gathers the writes of one section. Text does not mention m_batch: it writes through the ini
// service under the same file name, and the batch open on that file holds the writes together.
// Each save function therefore builds one writer, writes its keys and calls Commit last.
class SectionWriter
{
public:
    SectionWriter(const std::string& fileName, const std::string& section)
        : m_batch(fileName), m_fileName(fileName), m_section(section)
    {
    }

    void Text(const char* key, const std::string& value)
    {
        misc::qvIniFileService::WriteIniString(m_section, key, value, m_fileName);
    }
    // 1 and 0 are values on which NotZero and ExactlyOne agree, so a saved flag reads back the
    // same through either.
    void Flag(const char* key, bool value) { Text(key, value ? "1" : "0"); }
    void Int(const char* key, int value) { Text(key, misc::from_value(value)); }
    void Unsigned(const char* key, unsigned value) { Text(key, misc::from_value(value)); }
    void Float(const char* key, float value) { Text(key, misc::from_value(value)); }
    void Color(const char* red, const char* green, const char* blue, const mmedia::qvColor& color)
    {
        Float(red, color.GetRed());
        Float(green, color.GetGreen());
        Float(blue, color.GetBlue());
    }

    void Commit() { m_batch.Commit(); }

private:
    platform::PrivateProfileBatch m_batch;
    const std::string& m_fileName;
    const std::string& m_section;
};

// Guards the index into kGradientWords: kinds 1 to 4 pass, 0 and 5 do not.
bool IsGradientKind(int kind)
{
    return kind >= kFirstGradientKind && kind < kFirstGradientKind + kGradientCount;
}

// The lower bound counts because the value is signed: -1 would index before the list.
bool IsPosition(int position)
{
    return position >= 0 && position < kPositionCount;
}

} // namespace

// Sets the record key by key, so an exception from a later key leaves the earlier settings already
// changed. The keys that SaveStopSection and SaveNotificationSection write separately are read
// here from one section, so both must be saved under that section's name to be found again.
void LoadSimulationSection(const std::string& fileName, const std::string& section,
                           qvVeskGuiControllerParams& params)
{
    const SectionReader read(fileName, section);
    params.SetStopOnToolChange(read.NotZero("StopOnToolChange"));
    params.SetStopAtBlockId(read.NotZero("StopAtBlockID"));
    params.SetBlockId(read.Unsigned("BlockID", 0));
    params.SetEnableXStopValue(read.NotZero("EnableXStopValue"));
    // The stop values stay text in both directions; no number conversion is made here that could
    // turn 10.50 into 10.5.
    params.SetXStopValue(read.ServiceString("xStopValue", "0", kStopValueBufferSize));
    params.SetEnableYStopValue(read.NotZero("EnableYStopValue"));
    params.SetYStopValue(read.ServiceString("yStopValue", "0", kStopValueBufferSize));
    params.SetEnableZStopValue(read.NotZero("EnableZStopValue"));
    params.SetZStopValue(read.ServiceString("zStopValue", "0", kStopValueBufferSize));
    params.SetEnableXStopChange(read.NotZero("EnableXStopChange"));
    params.SetEnableYStopChange(read.NotZero("EnableYStopChange"));
    params.SetEnableZStopChange(read.NotZero("EnableZStopChange"));
    params.SetOperation(read.Int("operation", 0));
    params.SetEnableMoveStopCount(read.NotZero("EnableMoveStopCount"));
    params.SetMoveStopCount(read.Int("MoveStopCount", 0));
    params.SetEnableCCWhenVerifierEnabled(read.NotZero("EnableCCWhenVerifierEnabled"));

    // Compared as text, unlike the flags after it: only the exact text 0 is off, so both yes and
    // 00 count as on.
    params.SetNotifyCollision(read.String("NotifyCol", "0") != "0");
    params.SetNotifyMismatch(read.NotZero("NotifyMismatch"));
    params.SetNotifyOutOfLimits(read.NotZero("NotifyOOL"));
    params.SetNotifyVerification(read.NotZero("NotifyVrf"));

    // These two are on when the key is missing, whereas the flags above are then off.
    params.SetCollisionControlEnabled(read.ExactlyOne("collcontrolenabled", 1));
    params.SetBetweenMovesCollisionControl(read.ExactlyOne("betweenmovescollcontrolenabled", 1));
    // A NaN would let every distance pass the check: refused with the rest.
    const double tolerance = read.Double("colldettolerance", 0.0);
    params.SetCollisionTolerance(tolerance);
}

void LoadBackgroundSection(const std::string& fileName, const std::string& section,
                           qvVeskGuiControllerParams& params)
{
    const SectionReader read(fileName, section);
    params.SetBackgroundColor(read.Color("bgred", "bggreen", "bgblue", 0.0f));
    params.SetGradientBackground(read.ExactlyOne("bggradientenabled", 1));
    // The default 1 is not one of the words, so a missing key matches nothing and ends at the
    // fallback, Horizontal. A kind written as a number, such as 3, ends there too.
    const int kind = FindWord(kGradientWords, read.String("bggradienttype", "1"),
                              kFirstGradientKind, mmedia::qvColorGradient::Horizontal);
    // Without any of these keys the gradient runs from (0, 0, 0) to (1, 1, 1).
    params.SetBackgroundGradient(mmedia::qvColorGradient(
        kind, read.Color("bggradientstartred", "bggradientstartgreen", "bggradientstartblue", 0.0f),
        read.Color("bggradientendred", "bggradientendgreen", "bggradientendblue", 1.0f)));
    // Off when missing, while the machine centre point, compass and ruler below are then on.
    params.SetShowCenterPoint(read.ExactlyOne("showCenterPoint", 0));
    params.SetShowMachineCenterPoint(read.ExactlyOne("showMachineCenterPoint", 1));
    params.SetCompassDisplayed(read.ExactlyOne("coordinatesystemdisplayenabled", 1));
    params.SetRulerDisplayed(read.ExactlyOne("referencerulerdisplayenabled", 1));
    // Here too the default 1 matches no word. The cross and the ruler differ in their fallback: a
    // missing key or an unknown word puts the cross bottom left and the ruler bottom right.
    params.SetCoordinateCrossPosition(FindWord(
        kPositionWords, read.ServiceString("coordinatecrossposition", "1", kPositionBufferSize), 0,
        qvVeskGuiControllerParams::BottomLeft));
    params.SetRulerPosition(FindWord(
        kPositionWords, read.ServiceString("referencerulerposition", "1", kPositionBufferSize), 0,
        qvVeskGuiControllerParams::BottomRight));
    // Read as a decimal number: the outside unsigned conversion reads
    // hexadecimal and would turn the written 600 into 1536.
    params.SetAnimationLength(read.Unsigned("animationeffectslength", kDefaultAnimationLength));
}

void LoadToolpathGraphicSection(const std::string& fileName, const std::string& section,
                                qvVeskGuiControllerParams& params)
{
    tpgraphic::qvToolpathGraphicIniParams graphic;
    // Section first and file name second, the reverse of the order used by the functions here.
    // Both are strings, so a swap would compile. The setters below then overwrite the record with
    // whatever the object holds after this call.
    graphic.ReadIni(section, fileName);
    params.SetDrawMode(graphic.GetDrawMode());
    params.SetSegmentsAfterTool(graphic.GetSegmentsAfterTool());
    params.SetSegmentsBeforeTool(graphic.GetSegmentsBeforeTool());
    params.SetToolAxisLength(graphic.GetToolAxisLength());
    params.SetToolAxisByRadius(graphic.GetToolAxisByRadius());
    params.SetToolTipSize(graphic.GetToolTipSize());
    params.SetToolAxisColor(graphic.GetToolAxisColor());
    params.SetToolTipColor(graphic.GetToolTipColor());
}

void LoadLayoutSection(const std::string& fileName, const std::string& section,
                       qvVeskGuiLayoutParams& layout)
{
    const SectionReader read(fileName, section);
    // The key says disabled, so 1 stores false, and a missing key, read as 0, stores true. The
    // parentheses around the member access are needed because a call binds tighter than the member
    // pointer operator.
    for (const LayoutKey& key : kLayoutKeys)
        (layout.*key.set)(read.Int(key.key, 0) != 1);
}

void SaveStopSection(const std::string& fileName, const std::string& section,
                     const qvVeskGuiControllerParams& params)
{
    SectionWriter write(fileName, section);
    write.Flag("StopOnToolChange", params.GetStopOnToolChange());
    write.Flag("StopAtBlockID", params.GetStopAtBlockId());
    write.Unsigned("BlockID", params.GetBlockId());
    // A stop value is written even when its flag is off, so it is still there when the condition
    // is turned on again.
    write.Flag("EnableXStopValue", params.GetEnableXStopValue());
    write.Text("xStopValue", params.GetXStopValue());
    write.Flag("EnableYStopValue", params.GetEnableYStopValue());
    write.Text("yStopValue", params.GetYStopValue());
    write.Flag("EnableZStopValue", params.GetEnableZStopValue());
    write.Text("zStopValue", params.GetZStopValue());
    write.Flag("EnableXStopChange", params.GetEnableXStopChange());
    write.Flag("EnableYStopChange", params.GetEnableYStopChange());
    write.Flag("EnableZStopChange", params.GetEnableZStopChange());
    write.Int("operation", params.GetOperation());
    write.Flag("EnableMoveStopCount", params.GetEnableMoveStopCount());
    write.Int("MoveStopCount", params.GetMoveStopCount());
    write.Flag("EnableCCWhenVerifierEnabled", params.GetEnableCCWhenVerifierEnabled());
    write.Commit();
}

// Shares no key with SaveStopSection, so the two can write into the same section in either order.
void SaveNotificationSection(const std::string& fileName, const std::string& section,
                             const qvVeskGuiControllerParams& params)
{
    SectionWriter write(fileName, section);
    write.Flag("NotifyCol", params.GetNotifyCollision());
    write.Flag("NotifyMismatch", params.GetNotifyMismatch());
    write.Flag("NotifyOOL", params.GetNotifyOutOfLimits());
    write.Flag("NotifyVrf", params.GetNotifyVerification());
    write.Commit();
}

void SaveBackgroundSection(const std::string& fileName, const std::string& section,
                           const qvVeskGuiControllerParams& params)
{
    // The checks come first because these numbers index the word lists below, where one out of
    // range would read outside the array.
    const int kind = params.GetBackgroundGradient().GetKind();
    if (!IsGradientKind(kind))
        throw misc::qvException(0, "Unknown gradient type.", nullptr);
    if (!IsPosition(params.GetCoordinateCrossPosition()) || !IsPosition(params.GetRulerPosition()))
        throw misc::qvException(0, "Unknown position type.", nullptr);

    SectionWriter write(fileName, section);
    write.Color("bgred", "bggreen", "bgblue", params.GetBackgroundColor());
    write.Flag("bggradientenabled", params.GetGradientBackground());
    // Kind 3 becomes index 2, diagonal_falling, which FindWord turns into 3 again on loading.
    write.Text("bggradienttype", kGradientWords[kind - kFirstGradientKind]);
    write.Color("bggradientstartred", "bggradientstartgreen", "bggradientstartblue",
                params.GetBackgroundGradient().GetStartColor());
    write.Color("bggradientendred", "bggradientendgreen", "bggradientendblue",
                params.GetBackgroundGradient().GetEndColor());
    write.Flag("showCenterPoint", params.GetShowCenterPoint());
    write.Flag("showMachineCenterPoint", params.GetShowMachineCenterPoint());
    write.Flag("coordinatesystemdisplayenabled", params.GetCompassDisplayed());
    write.Text("coordinatecrossposition", kPositionWords[params.GetCoordinateCrossPosition()]);
    write.Flag("referencerulerdisplayenabled", params.GetRulerDisplayed());
    write.Text("referencerulerposition", kPositionWords[params.GetRulerPosition()]);
    write.Unsigned("animationeffectslength", params.GetAnimationLength());
    write.Commit();
}

// The matching reader is qvToolpathGraphicIniParams, not SectionReader, so the key names have to
// follow that class. The draw mode that LoadToolpathGraphicSection sets is not written here.
void SaveToolTraceSection(const std::string& fileName, const std::string& section,
                          const qvVeskGuiControllerParams& params)
{
    SectionWriter write(fileName, section);
    write.Unsigned("segmentsBeforeTool", params.GetSegmentsBeforeTool());
    write.Unsigned("segmentsAfterTool", params.GetSegmentsAfterTool());
    write.Float("toolAxisLength", params.GetToolAxisLength());
    write.Flag("toolAxisByToolRadius", params.GetToolAxisByRadius());
    write.Color("tlAxRed", "tlAxGreen", "tlAxBlue", params.GetToolAxisColor());
    write.Color("tlTipRed", "tlTipGreen", "tlTipBlue", params.GetToolTipColor());
    write.Float("tlTipSize", params.GetToolTipSize());
    write.Commit();
}

void SaveLayoutSection(const std::string& fileName, const std::string& section,
                       const qvVeskGuiLayoutParams& layout)
{
    SectionWriter write(fileName, section);
    // Inverts as LoadLayoutSection does: an enabled menu is written as 0, a disabled one as 1. A 2
    // in the file loads as enabled and is therefore saved as 0.
    for (const LayoutKey& key : kLayoutKeys)
        write.Flag(key.key, !(layout.*key.get)());
    write.Commit();
}
