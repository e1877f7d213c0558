#pragma once

#include "gui/shell/qvVeskCommandTable.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

class wxAuiToolBar;
class wxAuiToolBarItem;
class wxImageList;
class wxMenu;
class wxWindow;

// The kit's three shared toolbar image lists that every toolbar draws from:
// the main list (highlighted buttons; a toolbar resource's own images land
// here), the cold list (normal buttons) and the disabled list.
enum qvVeskKitImageList
{
    kKitImagesMain = 0,
    kKitImagesCold = 1,
    kKitImagesDisabled = 2
};
std::vector<wxBitmap>& GetKitToolbarImages(qvVeskKitImageList list);

// The six master lists of the command images, in the order of the command
// table's image columns.
enum qvVeskMasterImageList
{
    kSmallNormalImages = 0,
    kSmallHighlightedImages,
    kSmallDisabledImages,
    kLargeNormalImages,
    kLargeHighlightedImages,
    kLargeDisabledImages
};
std::vector<wxBitmap>& GetMasterImages(qvVeskMasterImageList list);

// Kit image index -> command, filled while toolbars are translated with
// recording and emptied by every LoadCommandImages.
std::map<int, int>& GetImageMap();

// Toolbars take their large (24x24) images; read at every image load.
void SetLargeIcons(bool large);
bool GetLargeIcons();

// A button's image: its index in the kit's lists. A user button (one given
// an image of its own) carries a user-image index instead. -1: none.
void SetButtonImage(wxAuiToolBarItem& button, int image);
void SetButtonUserImage(wxAuiToolBarItem& button, int userImage);
bool IsUserButton(const wxAuiToolBarItem& button);
// The user image of a user button, else its image.
int GetButtonImageIndex(const wxAuiToolBarItem& button);
// The image index of the toolbar's button of the command; -1 when it has none.
int GetToolbarButtonImage(const wxAuiToolBar& toolbar, int command);
// Gives the button of the command another image of the kit's lists (a user
// image when user is true) and shows it.
void SetToolbarButtonImage(wxAuiToolBar& toolbar, int command, int image, bool user = false);
// Shows the kit lists' images on the toolbar's buttons: normal from the cold
// list, under the mouse from the main list, disabled from the disabled list.
void ApplyToolbarImages(wxAuiToolBar& toolbar);

// The command of a menu item's or tool's wx id (ids of commands past wx's
// range are mapped, smaller ones are the command itself).
int GetCommandOfItemId(int wxId);
// The wx id that carries a command.
int GetItemIdOfCommand(int command);

// Every popup item takes GetMenuBarText of its number in a pre-order walk
// from 1; every command item with a text in the table takes it from
// "VeskMenu"; separators and others keep theirs.
void TranslateMenu(wxMenu& menu);

// A kit menu button of the menu bar: a command, or a popup with sub-items.
struct qvVeskMenuButton
{
    int command = 0;
    std::string text;
    // Plain, check or radio, as the menu item it comes from (wxItemKind):
    // the popups made again from the buttons must show their marks.
    int kind = 0;
    std::vector<qvVeskMenuButton> items;
};
// As TranslateMenu, over a list of menu buttons (menu-button texts).
void TranslateMenuButtons(std::vector<qvVeskMenuButton>& buttons);

// Button texts from "VeskCommand"; with recording, the image of every plain
// button is mapped to its command for the next LoadCommandImages.
void TranslateToolbarButtons(wxAuiToolBar& toolbar, bool recordImages);
// For other modules' toolbars: texts from the function, separators skipped,
// every other button recorded.
typedef std::function<std::string(int command)> qvVeskTextFunction;
void TranslateToolbarButtonsWith(wxAuiToolBar& toolbar, const qvVeskTextFunction& text,
                                 bool recordImages);

// A dialog's label: the control and its text id in "qvVeskan".
struct qvVeskDialogText
{
    int control;
    int text;
};
// For each pair whose control exists, its text; size is the array's in bytes.
void SetDialogTexts(wxWindow& dialog, const qvVeskDialogText* pairs, size_t size);

// Creates the toolbar's window in the parent with the control id, loads the
// toolbar resource's buttons (their images appended to the kit's lists once
// per resource) and captions it with GetCommandText of the control id. A
// missing parent or resource, or a window that cannot be made, throws
// qvVeskException (0, "fail to create") and leaves the toolbar uncreated.
void CreateToolbar(wxAuiToolBar& toolbar, wxWindow* parent, int resourceId, int controlId);

// Replaces every recorded image of the kit's lists with its command's six
// images (from the lookup, else the command table), reading a picture first
// from the folder of alternate images "<folder>/<id>.png" when the path names
// a folder, then from the GUI's own; then refills the kit's lists from the
// large or small set and shows them on every toolbar. Empties the image map.
void LoadCommandImages(qvVeskCommandImageLookup lookup, const std::string& alternateImages);

// Adds one command image from six picture ids; returns its index in the
// master lists.
int AddCommandImage(int smallNormal, int smallHighlighted, int smallDisabled, int largeNormal,
                    int largeHighlighted, int largeDisabled);

// A PNG of the GUI library by id; false when it has none or it does not decode.
bool LoadGuiPng(int id, wxImage& image);
// The PNG as an icon; not IsOk when it cannot be loaded.
wxIcon LoadPngIcon(int id);
// The report's list: 16x16 with a mask, the bitmaps 318 to 331, magenta clear.
void CreateReportImageList(wxImageList& list);
