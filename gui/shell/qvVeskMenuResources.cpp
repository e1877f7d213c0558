/*
 * Builds wxMenu objects on demand from tables of plain entries written in code. LoadMenuResource
 * first looks for a builder registered under the id; failing that, it picks a table by id and
 * hands it to Fill, which turns the entries into wx items and calls itself for nested popups. No
 * built menu is kept here: the table path makes a fresh one per call, and the caller owns it. The
 * one piece of shared state is the map of builders, changed through RegisterMenuResource and read
 * by the loader.
 */
#include "gui/shell/qvVeskMenuResources.h"

#include "gui/shell/qvVeskCommandImages.h"

#include <wx/menu.h>

#include <map>
#include <vector>

namespace
{

// One entry of a menu resource: a command, a separator (command 0) or a
// popup with its own entries.
struct Entry
{
    // Fill has one case per kind, so a new kind needs a case there too; without it the entries of
    // that kind would be missing from the menu.
    enum Kind
    {
        kPlain,
        kCheck,
        kRadio,
        kSeparator,
        kPopup
    };
    Kind kind;
    // 0 for separators and popups, otherwise the number that GetItemIdOfCommand turns into the wx
    // item id.
    int command;
    // Points at a string literal and owns nothing, so a text built at run time would have to
    // outlive the entry. An ampersand marks the mnemonic letter.
    const char* text;
    // Filled for popups; Fill does not look at it for the other kinds.
    std::vector<Entry> items;
};

Entry Item(int command, const char* text)
{
    return {Entry::kPlain, command, text, {}};
}
Entry Check(int command, const char* text)
{
    return {Entry::kCheck, command, text, {}};
}
// Consecutive radio entries are one group; the update handlers set the mark
// every time the popup opens (it is made again for each opening).
Entry Radio(int command, const char* text)
{
    return {Entry::kRadio, command, text, {}};
}
Entry Separator()
{
    return {Entry::kSeparator, 0, "", {}};
}
Entry Popup(const char* text, std::vector<Entry> items)
{
    return {Entry::kPopup, 0, text, std::move(items)};
}

// Show, Transparent, Hide of one object.
std::vector<Entry> VisibilityItems(int first)
{
    // The three commands are consecutive, so the first one fixes them: 37321 gives 37321, 37322
    // and 37323, and the workpiece follows on at 37324. An object needs three free numbers in a
    // row.
    return {Item(first, "Show"), Item(first + 1, "Transparent"), Item(first + 2, "Hide")};
}

// The popups stand in the order of the menu-bar texts' popup numbers.
std::vector<Entry> MainMenu()
{
    return {
        Popup("&File", {Item(35783, "Open NC..."), Item(35784, "&Create presentation..."),
                        Item(35966, "Create report"), Separator(), Item(57665, "E&xit")}),
        Popup("&View",
              {Item(35938, "F&ull Screen"), Item(35916, "&Fit To Screen"),
               Popup("Standard views",
                     {Item(35915, "&Isometric"), Item(35912, "&Top"), Item(35913, "&Front"),
                      Item(35914, "&Right"), Item(35992, "&Bottom"), Item(35989, "&Left"),
                      Item(35991, "B&ack")}),
               Separator(), Check(35917, "Tool&path"), Popup("Tool", VisibilityItems(37321)),
               Popup("Workpiece", VisibilityItems(37324)), Popup("Stock", VisibilityItems(37340)),
               Check(35819, "&Initial stock"), Popup("Machine housing", VisibilityItems(37362)),
               Popup("Focus",
                     {Check(35984, "&Tool"), Check(35985, "&Workpiece"), Check(35986, "&Machine")}),
               Popup("Simulation mode", {Radio(36209, "Toolpath"), Radio(36207, "Material"),
                                         Radio(36208, "Kinematic")}),
               Popup("Toolpath",
                     {Popup("Points", {Radio(36243, "Tool Center"), Radio(36244, "Tool Tip")}),
                      Popup("Rendering",
                            {Radio(36245, "All Operations"), Radio(36239, "Current Operation"),
                             Separator(), Check(36240, "Follow"), Check(36241, "Trace"),
                             Check(36270, "Segment")}),
                      Separator(), Check(36242, "Tool Vector"), Check(36254, "Toolpath Points"),
                      Check(36266, "Leads"), Check(36268, "Links")})}),
        Popup("&Machine", {Item(35994, "New"), Item(35995, "Open..."), Check(35997, "Edit"),
                           Item(35996, "Save"), Item(36203, "Save As...")}),
        Popup("&Control",
              {Item(35775, "&Run"), Item(35776, "Pa&use"), Item(35777, "&Stop"), Separator(),
               Item(35778, "&Previous operation"), Item(35779, "Step &back"),
               Item(35780, "Step &forward"), Item(35781, "&Next operation"), Separator(),
               Item(35814, "Fas&t run"), Item(36211, "Restart"), Check(36210, "Loop"), Separator(),
               Item(35965, "Simulation Speed"), Separator(), Radio(37388, "Timebased mode"),
               Radio(37389, "NCbased mode")}),
        Popup("&Settings",
              {Item(35804, "&Properties..."), Item(35790, "&Hot keys..."), Separator(),
               // The frame captions this list by the toolbars; its first item marks it.
               Popup("Toolbars",
                     {Check(37366, "Control"), Check(37367, "Settings"), Check(37368, "Modes"),
                      Check(37369, "Focus"), Check(37370, "View"), Check(37371, "Visibility"),
                      Check(37372, "Toolpath"), Check(37373, "Exit"), Check(37374, "Verifier")}),
               // The last item is replaced by the views' entries.
               Popup("Windows", {Check(35940, "&Machine Definition"), Check(35946, "&Statistics"),
                                 Check(37394, "Si&mulation"), Check(35941, "&Report"),
                                 Check(35942, "Move &List"), Check(35943, "&Axises"),
                                 Check(35944, "&Progress"), Check(35999, "&Toolpath"), Separator(),
                                 Item(36042, "Other Bars")}),
               Popup("Layouts",
                     {Item(35972, "Reset to default"), Separator(), Item(35960, "&All windows"),
                      Item(35959, "&Graphics only"), Separator(), Item(35967, "Save layout"),
                      Item(35968, "Load layout")}),
               Popup("Application look", {Radio(36032, "Office &2000"), Radio(36033, "Office &XP"),
                                          Radio(36034, "Office 200&3"), Radio(36035, "&Windows XP"),
                                          Radio(36036, "Visual Studio 200&5"),
                                          Radio(36037, "Office 2007 (&Blue Style)"),
                                          Radio(36038, "Office 2007 (B&lack Style)"),
                                          Radio(36039, "Office 2007 (&Silver Style)"),
                                          Radio(36040, "Office 2007 (&Aqua Style)")}),
               Separator(), Check(59393, "&Status Bar")}),
        Popup("&Help", {Item(2000, "&Contents"), Item(57664, "&About Veskan...")}),
    };
}

// Appends in table order after whatever the menu already holds. The recursion goes as deep as the
// popups are nested, such as View, Toolpath, Points.
void Fill(wxMenu& menu, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries)
    {
        const wxString text = wxString::FromUTF8(entry.text);
        switch (entry.kind)
        {
        case Entry::kSeparator:
            menu.AppendSeparator();
            break;
        case Entry::kPopup:
        {
            auto* popup = new wxMenu;
            // The popup gets its items before it is attached. AppendSubMenu then passes it to the
            // parent menu, which deletes it, so it must not be freed here.
            Fill(*popup, entry.items);
            menu.AppendSubMenu(popup, text);
            break;
        }
        case Entry::kPlain:
            menu.Append(GetItemIdOfCommand(entry.command), text);
            break;
        case Entry::kCheck:
            menu.AppendCheckItem(GetItemIdOfCommand(entry.command), text);
            break;
        // A separator or an entry of another kind ends a radio group, so the table order decides
        // which marks exclude each other. Under Rendering, 36245 and 36239 form a group, and the
        // check items after the separator switch independently.
        case Entry::kRadio:
            menu.AppendRadioItem(GetItemIdOfCommand(entry.command), text);
            break;
        }
    }
}

// A local static is built on the first call, so a builder can be registered while static objects
// are still being constructed, whatever the order of the source files.
std::map<int, qvVeskMenuBuilder>& ModuleMenus()
{
    static std::map<int, qvVeskMenuBuilder> menus;
    return menus;
}

} // namespace

// A second registration under the same id replaces the first. Removing an id that has no builder
// does nothing.
void RegisterMenuResource(int id, qvVeskMenuBuilder builder)
{
    if (builder)
        ModuleMenus()[id] = std::move(builder);
    else
        ModuleMenus().erase(id);
}

std::unique_ptr<wxMenu> LoadMenuResource(int id)
{
    const auto module = ModuleMenus().find(id);
    // A registered builder has the last word: its result is returned as it is, even when null, and
    // the table of the same id is not consulted.
    if (module != ModuleMenus().end())
        return module->second();
    std::vector<Entry> entries;
    switch (id)
    {
    case qvVeskMenus::kMainMenu:
        entries = MainMenu();
        break;
    case qvVeskMenus::kMoveListContext:
        entries = {Item(37279, "Settings")};
        break;
    case qvVeskMenus::kCollisionGroupMenu:
        entries = {Item(36275, "dummy")};
        break;
    case qvVeskMenus::kMachineTreeContext:
        // The machine tree view puts the node's items in its place.
        entries = {Item(37281, "Machine")};
        break;
    case qvVeskMenus::kToolVisibility:
        entries = VisibilityItems(37321);
        break;
    case qvVeskMenus::kWorkpieceVisibility:
        entries = VisibilityItems(37324);
        break;
    case qvVeskMenus::kStockVisibility:
        entries = VisibilityItems(37340);
        break;
    case qvVeskMenus::kMachineHousingVisibility:
        entries = VisibilityItems(37362);
        break;
    // Unknown ids leave before a menu is made, so the caller gets null and not an empty menu.
    default:
        return nullptr;
    }
    auto menu = std::make_unique<wxMenu>();
    Fill(*menu, entries);
    return menu;
}
