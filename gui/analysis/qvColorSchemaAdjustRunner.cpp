/*
 * Builds the adjust dialog that fits a draw mode, runs it modally and copies its answers into the
 * caller's variables. The range modes go through MakeRangeDialog, the reversal modes through a
 * choice in RunReversal, and the sequence dialog is made directly. The three calls share one
 * contract: they return true after OK, and on cancel, or for a draw mode without a dialog, they
 * return false with the caller's values untouched.
 */
#include "gui/analysis/qvColorSchemaAdjustRunner.h"

#include "gui/analysis/qvColorSchemaAdjustDialogs.h"

#include <memory>

namespace
{

// Returns null for a mode without a range dialog, which RunRange treats like a cancel.
std::unique_ptr<qvColorSchemaAdjustRange>
MakeRangeDialog(int drawMode, const qvColorSchemaAdjustRunner::Range& range, wxWindow* parent)
{
    // The angle-change family gets no label: it names no axis.
    const std::string noLabel;
    switch (drawMode)
    {
    case 4:
    case 5:
        return std::make_unique<qvColorSchemaAdjustAngleScale>(
            range.minimum, range.maximum, range.referenceMinimum, range.referenceMaximum,
            range.label, parent);
    case 8:
    case 9:
        return std::make_unique<qvColorSchemaAdjustAngleChange>(range.minimum, range.maximum,
                                                                noLabel, parent);
    case 11:
        return std::make_unique<qvColorSchemaAdjustOrientationChange>(range.minimum, range.maximum,
                                                                      noLabel, parent);
    case 12:
        return std::make_unique<qvColorSchemaAdjustSegmentLength>(range.minimum, range.maximum,
                                                                  parent);
    case 16:
        return std::make_unique<qvColorSchemaAdjustAxisPole>(range.minimum, range.maximum, parent);
    case 17:
        return std::make_unique<qvColorSchemaAdjustToolAxisChange>(range.minimum, range.maximum,
                                                                   noLabel, parent);
    default:
        return nullptr;
    }
}

} // namespace

bool qvColorSchemaAdjustRunner::RunRange(int drawMode, Range& range, wxWindow* parent)
{
    std::unique_ptr<qvColorSchemaAdjustRange> dialog = MakeRangeDialog(drawMode, range, parent);
    if (dialog == nullptr || dialog->ShowModal() != wxID_OK)
        return false;
    // The dialog outlives its modal loop, so the answers can be read here, before the pointer
    // destroys it on return. The reference range and the label stay as the caller set them.
    range.minimum = dialog->GetMinimum();
    range.maximum = dialog->GetMaximum();
    range.reset = dialog->GetReset();
    return true;
}

bool qvColorSchemaAdjustRunner::RunReversal(int drawMode, double& value, double lower, double upper,
                                            wxWindow* parent)
{
    // Stays null for modes other than 6, 7 and 10, so the call then ends as a cancel would.
    std::unique_ptr<qvColorSchemaAdjustReversal> dialog;
    if (drawMode == 10)
        dialog = std::make_unique<qvColorSchemaAdjustLiniarReversal>(value, lower, upper, parent);
    else if (drawMode == 6 || drawMode == 7)
        dialog = std::make_unique<qvColorSchemaAdjustRotaryReversal>(value, lower, upper, parent);
    if (dialog == nullptr || dialog->ShowModal() != wxID_OK)
        return false;
    value = dialog->GetValue();
    return true;
}

bool qvColorSchemaAdjustRunner::RunSequence(bool& reset, wxWindow* parent)
{
    qvColorSchemaAdjustToolpathSequence dialog(parent);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    reset = dialog.GetReset();
    return true;
}
