#pragma once

// A module built apart from the GUI and without its window library: it only
// holds the factory's pointer and calls its interfaces.

#include "gui/shell/qvVeskGuiFactory.h"

#include <string>
#include <vector>

namespace qvfactoryclient
{

// The numbers the text function was asked for, in order, since the last call.
std::vector<int> TakeTextCalls();
// "text <n>": what the module's text function gives.
std::string TextOf(int number);

// Shows the menu with the module's text function.
void ShowContextMenu(qvVeskGuiFactory& factory, int menu);

// A toolbar in the parent (null: the frame's) from one resource for both sizes.
qvVeskGuiToolbarWrapper* CreateToolbar(qvVeskGuiFactory& factory, HWND parent, int resource,
                                       int width);
// The combo box's selection after AddComboBox with the items.
int AddComboBox(qvVeskGuiToolbarWrapper& toolbar, int command,
                const std::vector<std::string>& items);
void SetTextFunction(qvVeskGuiToolbarWrapper& toolbar, bool recordImages);

struct ColourAnswer
{
    bool chosen;
    COLORREF colour;
};
// The colour dialog from the initial colour; colour holds `stored` unless chosen.
ColourAnswer ChooseColor(qvVeskGuiFactory& factory, COLORREF initial, COLORREF stored);

// A bar that records its closing under the registry name (none when null),
// its value set to `before` first.
qvVeskGuiBarWrapper* CreateBar(qvVeskGuiFactory& factory, int id, const char* registryName,
                               int before);

// A grid of one column and two rows in the parent, 7 and "seven" written in
// its cells; what the cells read back, as the module sees them.
struct GridAnswer
{
    qvVeskGuiGridWrapper* grid;
    bool created;
    int number;
    std::string text;
};
GridAnswer CreateGrid(qvVeskGuiFactory& factory, HWND parent);

} // namespace qvfactoryclient
