/*
 * Calls the GUI factory's interfaces and hands back what they report, so that a test can compare
 * the answers. The text function given to menus and toolbars logs each number in one shared list
 * before it answers. That list outlives a single call, so a test should empty it with
 * TakeTextCalls before the step it wants to observe.
 */
#include "gui/shell/tests/qvFactoryClient.h"

#include "gui/shell/qvVeskGuiGridWrapper.h"

namespace qvfactoryclient
{
namespace
{

std::vector<int>& Calls()
{
    static std::vector<int> calls;
    return calls;
}

std::string Text(int number)
{
    Calls().push_back(number);
    return TextOf(number);
}

} // namespace

std::vector<int> TakeTextCalls()
{
    // Swapping with an empty vector hands the numbers over and clears the shared list in one step,
    // so no number is reported twice.
    std::vector<int> calls;
    calls.swap(Calls());
    return calls;
}

std::string TextOf(int number)
{
    return "text " + std::to_string(number);
}

void ShowContextMenu(qvVeskGuiFactory& factory, int menu)
{
    factory.ShowContextMenu(menu, &Text);
}

qvVeskGuiToolbarWrapper* CreateToolbar(qvVeskGuiFactory& factory, HWND parent, int resource,
                                       int width)
{
    return factory.CreateToolbarEx(parent, resource, resource, width);
}

int AddComboBox(qvVeskGuiToolbarWrapper& toolbar, int command,
                const std::vector<std::string>& items)
{
    toolbar.AddComboBox(command, items);
    return toolbar.GetComboSelection(command);
}

void SetTextFunction(qvVeskGuiToolbarWrapper& toolbar, bool recordImages)
{
    toolbar.SetTextFunction(&Text, recordImages);
}

ColourAnswer ChooseColor(qvVeskGuiFactory& factory, COLORREF initial, COLORREF stored)
{
    // The stored colour goes in first, so it is still in the answer when the dialog writes none.
    ColourAnswer answer{false, stored};
    answer.chosen = factory.ChooseColor(initial, &answer.colour);
    return answer;
}

qvVeskGuiBarWrapper* CreateBar(qvVeskGuiFactory& factory, int id, const char* registryName,
                               int before)
{
    qvVeskGuiBarWrapper* bar = factory.CreateBarEx(id, 0);
    if (registryName != nullptr)
    {
        bar->SetRegistryName(registryName);
        factory.WriteRegistry(registryName, before);
    }
    return bar;
}

GridAnswer CreateGrid(qvVeskGuiFactory& factory, HWND parent)
{
    // The number starts at 0, so a 7 in the answer must have come back through GetIntValue.
    GridAnswer answer{factory.CreateGrid(), false, 0, ""};
    qvVeskGuiRect rect;
    rect.right = 200;
    rect.bottom = 100;
    answer.created = answer.grid->Create(parent, rect, 1);
    answer.grid->InsertColumn(0, "value");
    answer.grid->AddRow();
    answer.grid->AddRow();
    answer.grid->SetIntValue(0, 0, 7);
    answer.grid->SetTextValue(1, 0, "seven");
    answer.grid->GetIntValue(0, 0, answer.number);
    answer.grid->GetTextValue(1, 0, answer.text);
    return answer;
}

} // namespace qvfactoryclient
