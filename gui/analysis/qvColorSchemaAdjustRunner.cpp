#include "gui/analysis/qvColorSchemaAdjustRunner.h"

// Until the adjust dialogs exist every dialog counts as cancelled.
bool qvColorSchemaAdjustRunner::RunRange(int, Range&, wxWindow*)
{
    return false;
}

bool qvColorSchemaAdjustRunner::RunReversal(int, double&, double, double, wxWindow*)
{
    return false;
}

bool qvColorSchemaAdjustRunner::RunSequence(bool&, wxWindow*)
{
    return false;
}
