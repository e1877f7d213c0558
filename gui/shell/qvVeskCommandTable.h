#pragma once

#include <array>
#include <cstdint>
#include <string>

// The command table: for every command of the shell its text identifier (for
// "VeskCommand" and "VeskMenu"), its menu-button text, its prompt in
// "VeskTip" and its six images (small normal, highlighted, disabled, then
// the same three large). -1 means none.
typedef std::array<int32_t, 10> qvVeskCommandRecord;

enum qvVeskCommandColumn
{
    kColumnCommand = 0,
    kColumnText = 1,
    kColumnMenuButtonText = 2,
    kColumnPrompt = 3,
    kColumnSmallNormal = 4,
    kColumnLargeNormal = 7
};

constexpr int kCommandRecordCount = 155;
constexpr int kPopupTextCount = 22;

const std::array<qvVeskCommandRecord, kCommandRecordCount>& GetCommandTable();
// The record of a command; null when it has none.
const qvVeskCommandRecord* FindCommandRecord(int command);

// The command's text; its number in decimal when the table gives none.
std::string GetCommandText(int command);
// As GetCommandText, but empty when the table gives no text.
std::string GetCommandTextOrEmpty(int command);
// The command's prompt from "VeskTip"; empty when the table gives none.
std::string GetTipText(int command);
// The text of popup number n of a menu walk (0 is the menu bar's own title).
std::string GetMenuBarText(int popupNumber);

// Where a command's six images come from: the table's lookup, or one that a
// module hands in.
typedef void (*qvVeskCommandImageLookup)(int command, int& smallNormal, int& smallHighlighted,
                                         int& smallDisabled, int& largeNormal,
                                         int& largeHighlighted, int& largeDisabled);
// The table's images of the command; six times -1 when it has none.
void GetCommandImageIds(int command, int& smallNormal, int& smallHighlighted, int& smallDisabled,
                        int& largeNormal, int& largeHighlighted, int& largeDisabled);
