/*
 * Gives the shell one shared access point to the installed analysis windows; all three functions
 * forward to the same holder, chosen by interface type.
 */
#include "gui/shell/qvIVeskAnalysisWindows.h"

#include "gui/core/qvVeskGuiInstalled.h"

qvIVeskAnalysisWindows* GetVeskAnalysisWindows()
{
    return qvVeskGuiInstalled<qvIVeskAnalysisWindows>::Get();
}

qvIVeskAnalysisWindows* SetVeskAnalysisWindows(qvIVeskAnalysisWindows* windows)
{
    return qvVeskGuiInstalled<qvIVeskAnalysisWindows>::Set(windows);
}

qvIVeskAnalysisWindows& RequireVeskAnalysisWindows()
{
    return qvVeskGuiInstalled<qvIVeskAnalysisWindows>::Require();
}
