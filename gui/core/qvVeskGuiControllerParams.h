/*
 * Holds the GUI's adjustable settings as one copyable value object, with a getter and a setter for
 * most of them. The constructor fills in the defaults, after which the setters overwrite single
 * values or, for the layout and the tool-path graphic, a whole group. Most setters just store what
 * they are given, without range checks; the two background switches are the exception, as they
 * keep each other opposite. Colours are held as float components and converted to packed integers
 * on request. The menu queries and the tool trace have no fields of their own: they read from or
 * write through to the layout and graphic objects.
 */
#pragma once

#include <cstdint>
#include <string>

#include "foundation/misc/qvColor.h"
#include "gui/core/qvVeskGuiLayoutParams.h"
#include "outside/qvsimutil/qvColorGradient.h"
#include "outside/veskan/core/qvToolpathGraphicIniParams.h"

// The GUI's settings while it runs: stop conditions, notifications, collision
// control, background and display, the menu flags and the tool trace. Kept in
// the settings file by the section readers and writers.
class qvVeskGuiControllerParams
{
public:
    // Screen corners of the compass and the ruler.
    enum ScreenPosition
    {
        // Positions are held and passed as plain ints, so renumbering these would change the
        // meaning of values already saved.
        BottomLeft = 0,
        BottomRight = 1,
        BottomCenter = 2,
        TopLeft = 3,
        TopRight = 4
    };

    // Works through SetDefaults alone. The plain fields below have no initialisers, so a new one
    // must also be given its value there or it starts out indeterminate.
    qvVeskGuiControllerParams();

    // The values a settings file without these keys gives.
    void SetDefaults();

    // What the stop-conditions bar chose: 0 its move-count entry (the
    // controller stops when the operation changes), 1 an operation (at its
    // block), -1 nothing.
    int GetStopMode() const { return m_stopMode; }
    // The value is stored as given; the meanings listed above are not enforced here.
    void SetStopMode(int mode) { m_stopMode = mode; }
    bool GetStopOnToolChange() const { return m_stopOnToolChange; }
    void SetStopOnToolChange(bool stop) { m_stopOnToolChange = stop; }
    bool GetEnableMoveStopCount() const { return m_enableMoveStopCount; }
    // The switch and the count are independent: turning the switch off keeps the count for the
    // next time it is turned on.
    void SetEnableMoveStopCount(bool enable) { m_enableMoveStopCount = enable; }
    int GetMoveStopCount() const { return m_moveStopCount; }
    void SetMoveStopCount(int count) { m_moveStopCount = count; }
    bool GetEnableXStopValue() const { return m_enableXStopValue; }
    void SetEnableXStopValue(bool enable) { m_enableXStopValue = enable; }
    const std::string& GetXStopValue() const { return m_xStopValue; }
    // The axis stop values are kept as text, with 0 as the default. Nothing here parses them, so
    // text that is not a number is stored as well.
    void SetXStopValue(const std::string& value) { m_xStopValue = value; }
    bool GetEnableYStopValue() const { return m_enableYStopValue; }
    void SetEnableYStopValue(bool enable) { m_enableYStopValue = enable; }
    const std::string& GetYStopValue() const { return m_yStopValue; }
    void SetYStopValue(const std::string& value) { m_yStopValue = value; }
    bool GetEnableZStopValue() const { return m_enableZStopValue; }
    void SetEnableZStopValue(bool enable) { m_enableZStopValue = enable; }
    const std::string& GetZStopValue() const { return m_zStopValue; }
    void SetZStopValue(const std::string& value) { m_zStopValue = value; }
    bool GetEnableXStopChange() const { return m_enableXStopChange; }
    // Separate from the stop value of the same axis: the two switches can be on together, and
    // neither setter touches the other.
    void SetEnableXStopChange(bool enable) { m_enableXStopChange = enable; }
    bool GetEnableYStopChange() const { return m_enableYStopChange; }
    void SetEnableYStopChange(bool enable) { m_enableYStopChange = enable; }
    bool GetEnableZStopChange() const { return m_enableZStopChange; }
    void SetEnableZStopChange(bool enable) { m_enableZStopChange = enable; }
    bool GetStopAtBlockId() const { return m_stopAtBlockId; }
    void SetStopAtBlockId(bool stop) { m_stopAtBlockId = stop; }
    int GetOperation() const { return m_operation; }
    // Held apart from the stop operation number below; setting one does not update the other.
    void SetOperation(int index) { m_operation = index; }
    int GetStopOperationNumber() const { return m_stopOperationNumber; }
    void SetStopOperationNumber(int number) { m_stopOperationNumber = number; }
    // A block number: a move's NCI number.
    uint32_t GetBlockId() const { return m_blockId; }
    // Unsigned, unlike the first and last block ids further down, which are ints. Mind the sign
    // when comparing or copying between them.
    void SetBlockId(uint32_t block) { m_blockId = block; }

    bool GetEnableCCWhenVerifierEnabled() const { return m_enableCCWhenVerifierEnabled; }
    void SetEnableCCWhenVerifierEnabled(bool enable) { m_enableCCWhenVerifierEnabled = enable; }
    bool GetCollisionControlEnabled() const { return m_collisionControlEnabled; }
    // On by default, unlike the notify switches below, so collisions can be looked for without a
    // box interrupting the run.
    void SetCollisionControlEnabled(bool enabled) { m_collisionControlEnabled = enabled; }
    bool GetNotifyCollision() const { return m_notifyCollision; }
    // Governs just the box: the controller adds the slider mark and the report row either way. The
    // box's first button clears this switch and saves the notification section at once.
    void SetNotifyCollision(bool notify) { m_notifyCollision = notify; }
    bool GetNotifyMismatch() const { return m_notifyMismatch; }
    // Read for axis events of the invalid-value kind, not for those beyond a limit.
    void SetNotifyMismatch(bool notify) { m_notifyMismatch = notify; }
    bool GetNotifyOutOfLimits() const { return m_notifyOutOfLimits; }
    // One switch covers both directions, below the minimum and above the maximum.
    void SetNotifyOutOfLimits(bool notify) { m_notifyOutOfLimits = notify; }
    bool GetNotifyVerification() const { return m_notifyVerification; }
    // Even when this is on, the controller holds back the box for further failures in a block it
    // has just jumped to.
    void SetNotifyVerification(bool notify) { m_notifyVerification = notify; }
    double GetCollisionTolerance() const { return m_collisionTolerance; }
    void SetCollisionTolerance(double tolerance) { m_collisionTolerance = tolerance; }
    bool GetBetweenMovesCollisionControl() const { return m_betweenMovesCollisionControl; }
    void SetBetweenMovesCollisionControl(bool enabled) { m_betweenMovesCollisionControl = enabled; }
    int GetBlockIdFirst() const { return m_blockIdFirst; }
    // The order of first and last is not checked, so a range with first above last is kept as it
    // is.
    void SetBlockIdFirst(int block) { m_blockIdFirst = block; }
    int GetBlockIdLast() const { return m_blockIdLast; }
    void SetBlockIdLast(int block) { m_blockIdLast = block; }
    bool GetMetricUnits() const { return m_metricUnits; }
    // Changes the flag alone. The collision tolerance and the axis stop values are not converted,
    // so a caller that switches units has to deal with them itself.
    void SetMetricUnits(bool metric) { m_metricUnits = metric; }

    bool GetRulerDisplayed() const { return m_rulerDisplayed; }
    void SetRulerDisplayed(bool displayed) { m_rulerDisplayed = displayed; }
    bool GetShowCenterPoint() const { return m_showCenterPoint; }
    void SetShowCenterPoint(bool show) { m_showCenterPoint = show; }
    bool GetShowMachineCenterPoint() const { return m_showMachineCenterPoint; }
    void SetShowMachineCenterPoint(bool show) { m_showMachineCenterPoint = show; }
    bool GetCompassDisplayed() const { return m_compassDisplayed; }
    void SetCompassDisplayed(bool displayed) { m_compassDisplayed = displayed; }
    // The two are always opposite: setting one sets the other.
    bool GetSolidBackground() const { return m_solidBackground; }
    // Passing false does more than clear a flag: it turns the gradient on, as there is no state
    // with both off.
    void SetSolidBackground(bool solid);
    bool GetGradientBackground() const { return m_gradientBackground; }
    // The defaults go through this setter, so that both flags get a value from one call.
    void SetGradientBackground(bool gradient);
    const mmedia::qvColorGradient& GetBackgroundGradient() const { return m_backgroundGradient; }
    // Stores the gradient without switching to it; a solid background stays in force until
    // SetGradientBackground is called.
    void SetBackgroundGradient(const mmedia::qvColorGradient& gradient)
    {
        m_backgroundGradient = gradient;
    }
    const mmedia::qvColor& GetBackgroundColor() const { return m_backgroundColor; }
    // Likewise does not switch to the solid background.
    void SetBackgroundColor(const mmedia::qvColor& color) { m_backgroundColor = color; }
    // ScreenPosition values.
    int GetCoordinateCrossPosition() const { return m_coordinateCrossPosition; }
    // Takes an int rather than a ScreenPosition, and a number outside 0 to 4 is not rejected.
    void SetCoordinateCrossPosition(int position) { m_coordinateCrossPosition = position; }
    int GetRulerPosition() const { return m_rulerPosition; }
    void SetRulerPosition(int position) { m_rulerPosition = position; }
    unsigned GetAnimationLength() const { return m_animationLength; }
    void SetAnimationLength(unsigned length) { m_animationLength = length; }

    // Colours as 0x00BBGGRR: to it each component is multiplied by 255 and
    // truncated (held to 0..255; within 1e-3 below a whole byte counts as
    // that byte, so that six stored decimals come back as the same byte),
    // from it each byte is divided by 255.
    static uint32_t ToColorRef(const mmedia::qvColor& color);
    // The top byte is ignored. For example, 0x00FF8000 gives red 0, green 128/255 or about 0.502,
    // and blue 1; converting back scales green to about 128.001, which truncates to 128 again.
    static mmedia::qvColor FromColorRef(uint32_t color);
    uint32_t GetBackgroundColorRef() const;
    // Stores floats, not the packed value, so the getter converts back each time it is called.
    void SetBackgroundColorRef(uint32_t color);
    uint32_t GetGradientStartColorRef() const;
    // Changes the start colour inside the stored gradient and sets nothing else in it.
    void SetGradientStartColorRef(uint32_t color);
    uint32_t GetGradientEndColorRef() const;
    void SetGradientEndColorRef(uint32_t color);

    const qvVeskGuiLayoutParams& GetLayoutParams() const { return m_layoutParams; }
    // Replaces all the layout flags at once, so the disabled queries below can all change with
    // this one call.
    void SetLayoutParams(const qvVeskGuiLayoutParams& layout) { m_layoutParams = layout; }
    // Each the negation of the matching layout flag.
    bool IsMenuToolbarsDisabled() const { return !m_layoutParams.GetEnableMenuToolbars(); }
    bool IsControlBarMenuDisabled() const { return !m_layoutParams.GetEnableControlBarMenu(); }
    bool IsToolbarCustomizeDisabled() const { return !m_layoutParams.GetEnableToolbarCustomize(); }
    bool IsGraphicsAndBackgroundDisabled() const
    {
        return !m_layoutParams.GetEnableGraphicsAndBackground();
    }
    bool IsMenuWindowsDisabled() const { return !m_layoutParams.GetEnableMenuWindows(); }
    bool IsMenuLayoutsDisabled() const { return !m_layoutParams.GetEnableMenuLayouts(); }
    bool IsMenuLoadNCDisabled() const { return !m_layoutParams.GetEnableMenuLoadNC(); }
    bool IsMenuMachineDisabled() const { return !m_layoutParams.GetEnableMenuMachine(); }
    bool IsMenuAppLookDisabled() const { return !m_layoutParams.GetEnableMenuAppLook(); }

    const tpgraphic::qvToolpathGraphicIniParams& GetToolpathGraphic() const
    {
        return m_toolpathGraphic;
    }
    // Replaces the whole object, including the tool trace values set through the methods below.
    // Call it before those setters, or their changes are lost.
    void SetToolpathGraphic(const tpgraphic::qvToolpathGraphicIniParams& graphic)
    {
        m_toolpathGraphic = graphic;
    }
    // The tool trace, kept in the tool-path graphic settings.
    int GetDrawMode() const { return m_toolpathGraphic.GetDrawMode(); }
    // Writes straight into the stored graphic settings, so the change also shows in
    // GetToolpathGraphic.
    void SetDrawMode(int mode) { m_toolpathGraphic.SetDrawMode(mode); }
    unsigned GetSegmentsBeforeTool() const { return m_toolpathGraphic.GetSegmentsBeforeTool(); }
    void SetSegmentsBeforeTool(unsigned count) { m_toolpathGraphic.SetSegmentsBeforeTool(count); }
    unsigned GetSegmentsAfterTool() const { return m_toolpathGraphic.GetSegmentsAfterTool(); }
    void SetSegmentsAfterTool(unsigned count) { m_toolpathGraphic.SetSegmentsAfterTool(count); }
    float GetToolAxisLength() const { return m_toolpathGraphic.GetToolAxisLength(); }
    void SetToolAxisLength(float length) { m_toolpathGraphic.SetToolAxisLength(length); }
    bool GetToolAxisByRadius() const { return m_toolpathGraphic.GetToolAxisByRadius(); }
    void SetToolAxisByRadius(bool byRadius) { m_toolpathGraphic.SetToolAxisByRadius(byRadius); }
    float GetToolTipSize() const { return m_toolpathGraphic.GetToolTipSize(); }
    void SetToolTipSize(float size) { m_toolpathGraphic.SetToolTipSize(size); }
    // The reference points into the stored settings, so it must not be used after this object is
    // gone; copy the colour to keep it.
    const mmedia::qvColor& GetToolAxisColor() const { return m_toolpathGraphic.GetToolAxisColor(); }
    void SetToolAxisColor(const mmedia::qvColor& color)
    {
        m_toolpathGraphic.SetToolAxisColor(color);
    }
    const mmedia::qvColor& GetToolTipColor() const { return m_toolpathGraphic.GetToolTipColor(); }
    void SetToolTipColor(const mmedia::qvColor& color) { m_toolpathGraphic.SetToolTipColor(color); }

private:
    int m_stopMode;
    bool m_stopOnToolChange;
    bool m_enableMoveStopCount;
    int m_moveStopCount;
    bool m_enableXStopValue;
    std::string m_xStopValue;
    bool m_enableYStopValue;
    std::string m_yStopValue;
    bool m_enableZStopValue;
    std::string m_zStopValue;
    bool m_enableXStopChange;
    bool m_enableYStopChange;
    bool m_enableZStopChange;
    bool m_stopAtBlockId;
    int m_operation;
    int m_stopOperationNumber;
    uint32_t m_blockId;
    bool m_enableCCWhenVerifierEnabled;
    bool m_collisionControlEnabled;
    bool m_notifyCollision;
    bool m_notifyMismatch;
    bool m_notifyOutOfLimits;
    bool m_notifyVerification;
    double m_collisionTolerance;
    bool m_betweenMovesCollisionControl;
    int m_blockIdFirst;
    int m_blockIdLast;
    bool m_metricUnits;
    bool m_rulerDisplayed;
    bool m_showCenterPoint;
    bool m_showMachineCenterPoint;
    bool m_compassDisplayed;
    // Written through the two background setters, which assign both flags together. Setting one of
    // them directly would break the rule that they are opposite.
    bool m_solidBackground;
    bool m_gradientBackground;
    // Kept while the solid background is in use, just as the solid colour is kept while the
    // gradient is, so switching back restores the earlier look.
    mmedia::qvColorGradient m_backgroundGradient;
    mmedia::qvColor m_backgroundColor;
    int m_coordinateCrossPosition;
    int m_rulerPosition;
    unsigned m_animationLength;
    qvVeskGuiLayoutParams m_layoutParams;
    // The one place where the tool trace is held; a separate copy in this class could drift away
    // from it.
    tpgraphic::qvToolpathGraphicIniParams m_toolpathGraphic;
};
