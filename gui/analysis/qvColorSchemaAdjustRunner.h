#pragma once

#include <string>

class wxWindow;

// Opens the adjust dialog of a draw mode and hands back its answers; the
// tool-path analysis bar asks through it, so that its users may answer
// without a modal loop.
class qvColorSchemaAdjustRunner
{
public:
    // What a range dialog starts with and, after OK, returns: the lowest and
    // highest threshold and whether to go back to the default scheme. The
    // reference range and the label only the modes whose dialogs take them
    // use.
    struct Range
    {
        double minimum = 0.0;
        double maximum = 0.0;
        double referenceMinimum = 0.0;
        double referenceMaximum = 0.0;
        std::string label;
        bool reset = false;
    };

    virtual ~qvColorSchemaAdjustRunner() = default;

    // The dialog of the range mode (4, 5, 8, 9, 11, 12, 16, 17); true on OK.
    virtual bool RunRange(int drawMode, Range& range, wxWindow* parent);
    // The reversal dialog of mode 6, 7 or 10 with the value and its limits;
    // true on OK with the value entered.
    virtual bool RunReversal(int drawMode, double& value, double lower, double upper,
                             wxWindow* parent);
    // The sequence dialog (mode 3); true on OK with the reset choice.
    virtual bool RunSequence(bool& reset, wxWindow* parent);
};
