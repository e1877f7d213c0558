/*
 * Getter and setter forward to one qvVeskGuiInstalled instantiation, chosen by the interface type.
 */
#include "gui/core/qvIVeskGuiSheets.h"

#include "gui/core/qvVeskGuiInstalled.h"

qvIVeskGuiSheets* GetVeskGuiSheets()
{
    return qvVeskGuiInstalled<qvIVeskGuiSheets>::Get();
}

qvIVeskGuiSheets* SetVeskGuiSheets(qvIVeskGuiSheets* sheets)
{
    return qvVeskGuiInstalled<qvIVeskGuiSheets>::Set(sheets);
}
