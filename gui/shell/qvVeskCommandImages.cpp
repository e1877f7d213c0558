/*
 * Keeps the toolbar images in three kit lists, which the toolbars draw from, and six master lists,
 * which hold each image in both sizes. A button stores only an image index, and ApplyToolbarImages
 * turns it into bitmaps. CreateToolbar appends a resource's images, the toolbar translation
 * functions note which command an index belongs to, and LoadCommandImages then rebuilds the lists
 * from those notes and refreshes the toolbars. Pictures come from PNG files in an alternate folder
 * or from the GUI's SVG resources. Menus, toolbars and dialogs also get their translated texts
 * here.
 */
#include "gui/shell/qvVeskCommandImages.h"

#include "gui/core/qvVeskException.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskToolbarResources.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitText.h"

#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>
#include <wx/imaglist.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/module.h>
#include <wx/mstream.h>
#include <wx/toplevel.h>

#include <array>
#include <filesystem>
#include <typeinfo>

namespace
{

const char* const kSectionCommand = "VeskCommand";
const char* const kSectionMenu = "VeskMenu";
const char* const kSectionDialog = "qvVeskan";
const char* const kFailToCreate = "fail to create";
// wx takes ids below this for menu items and tools.
const int kFirstMappedId = 0x7FFF;
const int kSmallImageSize = 16;
const int kLargeImageSize = 24;
// With kReportBitmapCount of 14 the ids run from 318 to 331 without a gap.
const int kFirstReportBitmap = 318;
const int kReportBitmapCount = 14;

// One index means the same image in the three lists, so they have to grow and shrink together.
std::array<std::vector<wxBitmap>, 3>& KitLists()
{
    static std::array<std::vector<wxBitmap>, 3> lists;
    return lists;
}

// The order is normal, highlighted, disabled for the small size, then the same three for the large
// one. Loops here use 0 to 5 both for these lists and for the six picture ids, so the two orders
// must agree.
std::array<std::vector<wxBitmap>, 6>& MasterLists()
{
    static std::array<std::vector<wxBitmap>, 6> lists;
    return lists;
}

// Where each toolbar resource's images start in the main list: a resource
// adds its images once, as the kit keeps them.
std::map<int, int>& LoadedResources()
{
    static std::map<int, int> loaded;
    return loaded;
}

wxBitmap BlankImage(int size)
{
    wxImage image(size, size);
    // InitAlpha makes the pixels opaque, hence the loop that clears each of them.
    image.InitAlpha();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.SetAlpha(x, y, 0);
    return wxBitmap(image);
}

void EnsurePngHandler()
{
    // Registers the handler once; wx owns it from then on.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
}

bool LoadPngFile(const std::string& path, wxImage& image)
{
    // The error_code overload reports a bad path as "no file" instead of throwing. An alternate
    // folder need not hold every id, so a missing picture is an ordinary case.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    EnsurePngHandler();
    // Keeps wx from showing a message for a damaged PNG; the caller falls back to another picture.
    wxLogNull quiet;
    return image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) && image.IsOk();
}

// The picture of an id: from the alternate folder when there is one, else
// (or when it has none) from the GUI's own.
bool LoadCommandPicture(int id, const std::string& folder, wxBitmap& bitmap)
{
    // An id of -1 stands for no picture. On a false return the bitmap is untouched and the caller
    // picks its own substitute.
    if (id == -1)
        return false;
    wxImage image;
    if (!folder.empty() && LoadPngFile(folder + "/" + std::to_string(id) + ".png", image))
    {
        bitmap = wxBitmap(image);
        return true;
    }
    if (!LoadGuiPng(id, image))
        return false;
    bitmap = wxBitmap(image);
    return true;
}

void ForEachChildToolbar(wxWindow* window, const std::function<void(wxAuiToolBar&)>& action)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* toolbar = dynamic_cast<wxAuiToolBar*>(child))
            action(*toolbar);
        // The search goes on below a toolbar too, so nested bars are found.
        ForEachChildToolbar(child, action);
    }
}

// The kit's lists changed: every toolbar shows them.
void ApplyImagesEverywhere()
{
    for (wxWindow* window : wxTopLevelWindows)
        ForEachChildToolbar(window, [](wxAuiToolBar& toolbar) { ApplyToolbarImages(toolbar); });
}

void AppendToKitLists(const std::array<wxBitmap, 6>& images)
{
    // The main list takes the highlighted image, the cold one the normal one.
    const int set = GetLargeIcons() ? kLargeNormalImages : kSmallNormalImages;
    KitLists()[kKitImagesMain].push_back(images[set + 1]);
    KitLists()[kKitImagesCold].push_back(images[set]);
    KitLists()[kKitImagesDisabled].push_back(images[set + 2]);
}

// Submenus are numbered in depth-first order, a parent before its children, and the return value
// is the next free number. If the first submenu contains one submenu and a second follows it, they
// get counter, counter + 1 and counter + 2. Plain items use up no number, so adding one shifts
// nothing, while adding a submenu shifts the texts of those after it.
int TranslateMenuItems(wxMenu& menu, int counter)
{
    const size_t count = menu.GetMenuItemCount();
    for (size_t position = 0; position < count; ++position)
    {
        wxMenuItem* item = menu.FindItemByPosition(position);
        if (item->IsSubMenu())
        {
            item->SetItemLabel(platform::kit::FromAnsi(GetMenuBarText(counter)));
            counter = TranslateMenuItems(*item->GetSubMenu(), counter + 1);
            continue;
        }
        if (item->IsSeparator() || item->GetId() == 0)
            continue;
        const qvVeskCommandRecord* record = FindCommandRecord(GetCommandOfItemId(item->GetId()));
        // An item without a record, or whose record has -1 for the text, keeps the label it has.
        if (record != nullptr && (*record)[kColumnText] != -1)
            item->SetItemLabel(platform::kit::FromAnsi(
                GetResourceTextOrLabel((*record)[kColumnText], kSectionMenu)));
    }
    return counter;
}

// Numbers the nested lists as TranslateMenuItems numbers submenus, so a button tree of the same
// shape as a menu gets the same titles. A button counts as a submenu when its items are not empty;
// the others take their text from a column of their own.
int TranslateButtonList(std::vector<qvVeskMenuButton>& buttons, int counter)
{
    for (qvVeskMenuButton& button : buttons)
    {
        if (!button.items.empty())
        {
            button.text = GetMenuBarText(counter);
            counter = TranslateButtonList(button.items, counter + 1);
            continue;
        }
        const qvVeskCommandRecord* record = FindCommandRecord(button.command);
        if (record != nullptr && (*record)[kColumnMenuButtonText] != -1)
            button.text = GetResourceTextOrLabel((*record)[kColumnMenuButtonText], kSectionMenu);
    }
    return counter;
}

// wx's toolbar art marks a button under the mouse with a frame only and
// never shows the hover bitmap: the button's highlighted image (from the
// main list) would not be seen at all. This art draws it.
class qvVeskHighlightingToolbarArt : public wxAuiDefaultToolBarArt
{
public:
    // Without this override a clone would be wx's default art and lose the hover picture.
    wxAuiToolBarArt* Clone() override { return new qvVeskHighlightingToolbarArt; }
    void DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item,
                    const wxRect& rect) override
    {
        if (!IsHighlighted(item))
        {
            wxAuiDefaultToolBarArt::DrawButton(dc, window, item, rect);
            return;
        }
        wxAuiDefaultToolBarArt::DrawButton(dc, window, Highlighted(item), rect);
    }
    void DrawDropDownButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item,
                            const wxRect& rect) override
    {
        if (!IsHighlighted(item))
        {
            wxAuiDefaultToolBarArt::DrawDropDownButton(dc, window, item, rect);
            return;
        }
        wxAuiDefaultToolBarArt::DrawDropDownButton(dc, window, Highlighted(item), rect);
    }

private:
    static bool IsHighlighted(const wxAuiToolBarItem& item)
    {
        const int state = item.GetState();
        // A disabled button, or one without a hover bitmap, is left to the default drawing.
        return (state & wxAUI_BUTTON_STATE_HOVER) != 0 &&
               (state & wxAUI_BUTTON_STATE_DISABLED) == 0 && item.GetHoverBitmapBundle().IsOk();
    }
    static wxAuiToolBarItem Highlighted(const wxAuiToolBarItem& item)
    {
        // Works on a copy whose normal bitmap is the hover one. The toolbar's own item stays as it
        // is, so the cold image returns once the mouse leaves.
        wxAuiToolBarItem highlighted(item);
        highlighted.SetBitmap(item.GetHoverBitmapBundle());
        return highlighted;
    }
};

// The lists' bitmaps go before wx does.
class qvVeskCommandImagesModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        // The lists are function statics and would otherwise release their bitmaps only after wx
        // has shut down. The loaded resources go with them, since they hold positions in the main
        // list.
        for (std::vector<wxBitmap>& list : KitLists())
            list.clear();
        for (std::vector<wxBitmap>& list : MasterLists())
            list.clear();
        LoadedResources().clear();
    }

private:
    wxDECLARE_DYNAMIC_CLASS(qvVeskCommandImagesModule);
};

// The class information is what lets wx find the module at startup and run its OnExit.
wxIMPLEMENT_DYNAMIC_CLASS(qvVeskCommandImagesModule, wxModule);

// An attribute of the drawing's root element; empty when it has none.
std::string SvgAttributeText(const std::string& text, const std::string& name)
{
    const size_t root = text.find("<svg");
    if (root == std::string::npos)
        return std::string();
    const size_t end = text.find('>', root);
    // The leading space makes the name match as a whole: a search for width does not stop at
    // stroke-width.
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key, root);
    // A match past the root's closing bracket belongs to an inner element and does not count.
    if (at == std::string::npos || at > end)
        return std::string();
    const size_t first = at + key.size();
    const size_t last = text.find('"', first);
    return last == std::string::npos || last > end ? std::string()
                                                   : text.substr(first, last - first);
}

int SvgAttribute(const std::string& text, const std::string& name)
{
    const std::string value = SvgAttributeText(text, name);
    // Takes one to four digits only, so that stoi can neither throw nor overflow: "24" gives 24,
    // while "24px", "100%" and "12345" give 0, which LoadGuiPng treats as no size.
    if (value.empty() || value.size() > 4 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(value);
}

// Pictures shown through a mask: pixels more clear than not take the mask's
// colour, the others stand opaque on white (their edges stay smooth on the
// light grounds of lists and trees, and no edge turns the mask's colour).
void FlattenOnClearColour(wxImage& image, const wxColour& clear)
{
    if (!image.HasAlpha())
        return;
    const unsigned char* alpha = image.GetAlpha();
    unsigned char* rgb = image.GetData();
    const int count = image.GetWidth() * image.GetHeight();
    for (int i = 0; i < count; ++i, rgb += 3)
    {
        const int a = alpha[i];
        if (a < 128)
        {
            rgb[0] = clear.Red();
            rgb[1] = clear.Green();
            rgb[2] = clear.Blue();
            continue;
        }
        // Blends the colour with white by its alpha; the 127 rounds to the nearest value. For a
        // component of 200 at alpha 128 this is (25600 + 32385 + 127) / 255, which gives 227.
        for (int k = 0; k < 3; ++k)
            rgb[k] = static_cast<unsigned char>((rgb[k] * a + 255 * (255 - a) + 127) / 255);
        // An edge that came out as the clear colour would be cut away.
        if (rgb[0] == clear.Red() && rgb[1] == clear.Green() && rgb[2] == clear.Blue())
            rgb[1] = static_cast<unsigned char>(rgb[1] ^ 1);
    }
    // The alpha is now worked into the colours. Left in place, it would blend the edges a second
    // time when the image is drawn.
    image.ClearAlpha();
}

void RecordImage(const wxAuiToolBarItem& button, int command)
{
    // Buttons without an image yield -1 and are not recorded. If two buttons share an index, the
    // one recorded last decides the command.
    const int image = GetButtonImageIndex(button);
    if (image >= 0)
        GetImageMap()[image] = command;
}

} // namespace

// The reference stays good, but LoadCommandImages replaces the elements, so do not hold on to a
// single bitmap's address.
std::vector<wxBitmap>& GetKitToolbarImages(qvVeskKitImageList list)
{
    return KitLists()[list];
}

std::vector<wxBitmap>& GetMasterImages(qvVeskMasterImageList list)
{
    return MasterLists()[list];
}

// Maps an index in the kit lists to the command whose pictures it is to show. The toolbar
// translation functions fill it, and LoadCommandImages uses it up.
std::map<int, int>& GetImageMap()
{
    static std::map<int, int> map;
    return map;
}

void SetLargeIcons(bool large)
{
    // Images already in the kit lists do not change by this call; LoadCommandImages has to run to
    // refill them in the other size.
    qvVeskGuiFlags::SetLargeIcons(large);
}

bool GetLargeIcons()
{
    return qvVeskGuiFlags::GetLargeIcons();
}

void SetButtonImage(wxAuiToolBarItem& button, int image)
{
    // The user data holds the image plus one, because 0, the value of a fresh item, has to mean no
    // image. Image 4 is stored as 5.
    button.SetUserData(image < 0 ? 0 : image + 1);
}

void SetButtonUserImage(wxAuiToolBarItem& button, int userImage)
{
    // User images use the negative side: user image 4 is stored as -5, and 0 again means none.
    button.SetUserData(userImage < 0 ? 0 : -(userImage + 1));
}

bool IsUserButton(const wxAuiToolBarItem& button)
{
    return button.GetUserData() < 0;
}

int GetButtonImageIndex(const wxAuiToolBarItem& button)
{
    const long data = button.GetUserData();
    // Undoes both encodings, so 5 and -5 both give 4. The sign is lost here; ask IsUserButton
    // which kind it is.
    return static_cast<int>(data > 0 ? data - 1 : data < 0 ? -data - 1 : -1);
}

int GetToolbarButtonImage(const wxAuiToolBar& toolbar, int command)
{
    const wxAuiToolBarItem* button = toolbar.FindTool(GetItemIdOfCommand(command));
    // The result is -1 both for a command that has no button and for a button without an image.
    return button == nullptr ? -1 : GetButtonImageIndex(*button);
}

void SetToolbarButtonImage(wxAuiToolBar& toolbar, int command, int image, bool user)
{
    wxAuiToolBarItem* button = toolbar.FindTool(GetItemIdOfCommand(command));
    if (button == nullptr)
        return;
    if (user)
        SetButtonUserImage(*button, image);
    else
        SetButtonImage(*button, image);
    ApplyToolbarImages(toolbar);
}

void ApplyToolbarImages(wxAuiToolBar& toolbar)
{
    // Only wx's own art is replaced: a bar with an art of its own (the menu
    // bar's underlined mnemonics) keeps it.
    const wxAuiToolBarArt* art = toolbar.GetArtProvider();
    // The exact type is compared because a cast would also accept derived arts, including the
    // highlighting one set by an earlier call. The toolbar owns the new art and deletes the old,
    // so the pointer above must not be used after this.
    if (art == nullptr || typeid(*art) == typeid(wxAuiDefaultToolBarArt))
        toolbar.SetArtProvider(new qvVeskHighlightingToolbarArt);
    const std::vector<wxBitmap>& main = KitLists()[kKitImagesMain];
    const std::vector<wxBitmap>& cold = KitLists()[kKitImagesCold];
    const std::vector<wxBitmap>& disabled = KitLists()[kKitImagesDisabled];
    for (size_t i = 0; i < toolbar.GetToolCount(); ++i)
    {
        wxAuiToolBarItem* button = toolbar.FindToolByIndex(static_cast<int>(i));
        const int image = GetButtonImageIndex(*button);
        if (image < 0 || button->GetKind() == wxITEM_SEPARATOR)
            continue;
        // Each list's length is checked by itself; an index beyond its end leaves the button's
        // present bitmap in place.
        if (static_cast<size_t>(image) < cold.size())
            button->SetBitmap(cold[image]);
        // The highlighted image shows under the mouse.
        if (static_cast<size_t>(image) < main.size())
            button->SetHoverBitmap(main[image]);
        if (static_cast<size_t>(image) < disabled.size())
            button->SetDisabledBitmap(disabled[image]);
    }
    toolbar.Refresh(false);
}

int GetCommandOfItemId(int wxId)
{
    const int command = platform::kit::GetCommandOfWxId(wxId);
    // An id that the kit has not mapped is the command itself.
    return command == -1 ? wxId : command;
}

int GetItemIdOfCommand(int command)
{
    return platform::kit::GetWxCommandId(command);
}

void TranslateMenu(wxMenu& menu)
{
    TranslateMenuItems(menu, 1);
}

void TranslateMenuButtons(std::vector<qvVeskMenuButton>& buttons)
{
    TranslateButtonList(buttons, 1);
}

void TranslateToolbarButtons(wxAuiToolBar& toolbar, bool recordImages)
{
    for (size_t i = 0; i < toolbar.GetToolCount(); ++i)
    {
        wxAuiToolBarItem* button = toolbar.FindToolByIndex(static_cast<int>(i));
        const int command = GetCommandOfItemId(button->GetId());
        const qvVeskCommandRecord* record = FindCommandRecord(command);
        if (record != nullptr && (*record)[kColumnText] != -1)
            button->SetLabel(platform::kit::FromAnsi(
                GetResourceTextOrLabel((*record)[kColumnText], kSectionCommand)));
        // Only plain buttons: separators carry no image.
        if (recordImages && button->GetKind() != wxITEM_SEPARATOR)
            RecordImage(*button, command);
    }
    // New labels can change the buttons' sizes, so the bar is laid out again.
    toolbar.Realize();
}

void TranslateToolbarButtonsWith(wxAuiToolBar& toolbar, const qvVeskTextFunction& text,
                                 bool recordImages)
{
    for (size_t i = 0; i < toolbar.GetToolCount(); ++i)
    {
        wxAuiToolBarItem* button = toolbar.FindToolByIndex(static_cast<int>(i));
        if (button->GetKind() == wxITEM_SEPARATOR)
            continue;
        const int command = GetCommandOfItemId(button->GetId());
        // An empty function leaves the labels alone, which allows a call just to record the
        // images.
        if (text)
            button->SetLabel(platform::kit::FromAnsi(text(command)));
        if (recordImages)
            RecordImage(*button, command);
    }
    toolbar.Realize();
}

void SetDialogTexts(wxWindow& dialog, const qvVeskDialogText* pairs, size_t size)
{
    // The size is in bytes, as sizeof gives for the whole array, not the number of pairs. Controls
    // the dialog lacks are skipped.
    for (size_t i = 0; i < size / sizeof(qvVeskDialogText); ++i)
    {
        wxWindow* control = dialog.FindWindow(pairs[i].control);
        if (control != nullptr)
            control->SetLabel(
                platform::kit::FromAnsi(GetResourceTextOrLabel(pairs[i].text, kSectionDialog)));
    }
}

void CreateToolbar(wxAuiToolBar& toolbar, wxWindow* parent, int resourceId, int controlId)
{
    const qvVeskToolbarResource* resource = FindToolbarResource(resourceId);
    // Checked before the window exists, so that a failure leaves nothing.
    if (resource == nullptr || parent == nullptr)
        throw qvVeskException(0, kFailToCreate);
    // A control id below 32767, such as 1225, is used directly; from there on it goes through the
    // kit's mapping.
    const int windowId = controlId < kFirstMappedId ? controlId : GetItemIdOfCommand(controlId);
    // This is wx's two-step creation, so the toolbar passed in must be constructed but not yet
    // created.
    if (!toolbar.Create(parent, windowId, wxDefaultPosition, wxDefaultSize,
                        wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER))
        throw qvVeskException(0, kFailToCreate);

    const int size = resource->large ? kLargeImageSize : kSmallImageSize;
    auto loaded = LoadedResources().find(resourceId);
    if (loaded == LoadedResources().end())
    {
        // The resource's own images: the commands' normal pictures of its size.
        std::vector<wxBitmap>& main = KitLists()[kKitImagesMain];
        // The start is noted before anything is added: with 30 images in the main list, the
        // resource's buttons get 30, 31 and so on. A second toolbar of the same resource finds the
        // entry and reuses those images.
        loaded = LoadedResources().emplace(resourceId, static_cast<int>(main.size())).first;
        for (const qvVeskToolbarButtonResource& button : resource->buttons)
        {
            // Separators take no image here and no index in the loop below. Both loops must skip
            // them alike, or the later buttons would show their neighbours' pictures.
            if (button.kind == qvVeskToolbarButtonResource::kSeparator)
                continue;
            int ids[6];
            GetCommandImageIds(button.command, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
            wxBitmap image;
            // Element 3 is the large normal picture, element 0 the small one. A missing picture
            // becomes a blank so that the following indices stay in step.
            if (!LoadCommandPicture(ids[resource->large ? 3 : 0], "", image))
                image = BlankImage(size);
            main.push_back(image);
            // The three lists stay equally long.
            KitLists()[kKitImagesCold].push_back(image);
            KitLists()[kKitImagesDisabled].push_back(image);
        }
    }

    toolbar.SetToolBitmapSize(wxSize(size, size));
    int image = loaded->second;
    for (const qvVeskToolbarButtonResource& button : resource->buttons)
    {
        if (button.kind == qvVeskToolbarButtonResource::kSeparator)
        {
            toolbar.AddSeparator();
            continue;
        }
        // The blank bitmap only holds the place until ApplyToolbarImages puts in the picture for
        // the index set below.
        wxAuiToolBarItem* tool = toolbar.AddTool(
            GetItemIdOfCommand(button.command), wxEmptyString, BlankImage(size), wxEmptyString,
            button.kind == qvVeskToolbarButtonResource::kCheck ? wxITEM_CHECK : wxITEM_NORMAL);
        SetButtonImage(*tool, image++);
    }
    ApplyToolbarImages(toolbar);
    toolbar.SetLabel(platform::kit::FromAnsi(GetCommandText(controlId)));
    toolbar.Realize();
}

void LoadCommandImages(qvVeskCommandImageLookup lookup, const std::string& alternateImages)
{
    std::error_code error;
    // A folder that does not exist counts as none given, and the GUI's own pictures are used.
    const std::string folder =
        !alternateImages.empty() && std::filesystem::is_directory(alternateImages, error)
            ? alternateImages
            : std::string();
    if (lookup == nullptr)
        lookup = &GetCommandImageIds;

    // The new lists are built aside because the loop still reads the old master and kit lists as
    // its fallback.
    std::array<std::vector<wxBitmap>, 6> accumulators;
    const std::vector<wxBitmap>& main = KitLists()[kKitImagesMain];
    for (size_t i = 0; i < main.size(); ++i)
    {
        const auto mapped = GetImageMap().find(static_cast<int>(i));
        std::array<wxBitmap, 6> images;
        // A lookup that leaves an id unset thereby asks for no picture, and the kit's image stays.
        int ids[6] = {-1, -1, -1, -1, -1, -1};
        if (mapped != GetImageMap().end())
            lookup(mapped->second, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
        for (int k = 0; k < 6; ++k)
        {
            if (mapped == GetImageMap().end())
            {
                // Unchanged; an index the master lists do not reach yet
                // keeps the kit's own image.
                const std::vector<wxBitmap>& master = MasterLists()[k];
                // With 12 kit images and 10 master images, an unmapped index 9 keeps its six
                // master images, while index 11 gets its kit image in all six lists.
                images[k] = i < master.size() ? master[i] : main[i];
            }
            else if (!LoadCommandPicture(ids[k], folder, images[k]))
                images[k] = main[i];
            accumulators[k].push_back(images[k]);
        }
    }
    // Length and order are as before, so the indices held by buttons and the starts of the loaded
    // resources still fit.
    for (int k = 0; k < 6; ++k)
        MasterLists()[k] = accumulators[k];
    for (std::vector<wxBitmap>& list : KitLists())
        list.clear();
    for (size_t i = 0; i < accumulators[0].size(); ++i)
    {
        std::array<wxBitmap, 6> images;
        for (int k = 0; k < 6; ++k)
            images[k] = accumulators[k][i];
        AppendToKitLists(images);
    }
    // Recorded commands serve one rebuild. Without new records, the next call carries the master
    // images over and loads nothing, which is enough to switch between sizes.
    GetImageMap().clear();
    // Buttons hold bitmaps of their own and would go on showing the old ones.
    ApplyImagesEverywhere();
}

int AddCommandImage(int smallNormal, int smallHighlighted, int smallDisabled, int largeNormal,
                    int largeHighlighted, int largeDisabled)
{
    const int ids[6] = {smallNormal, smallHighlighted, smallDisabled,
                        largeNormal, largeHighlighted, largeDisabled};
    std::array<wxBitmap, 6> images;
    // The alternate folder plays no part here. The first three blanks are 16 pixels wide, the last
    // three 24.
    for (int k = 0; k < 6; ++k)
        if (!LoadCommandPicture(ids[k], "", images[k]))
            images[k] = BlankImage(k < 3 ? kSmallImageSize : kLargeImageSize);
    AppendToKitLists(images);
    // Read before the pushes, so it names the new entry: with 40 master images the result is 40.
    // It fits the kit lists too while both sets are equally long, as LoadCommandImages leaves
    // them.
    const int index = static_cast<int>(MasterLists()[kSmallHighlightedImages].size());
    for (int k = 0; k < 6; ++k)
        MasterLists()[k].push_back(images[k]);
    return index;
}

// Draws the SVG resource of this id into an image at the drawing's own size. A false return means
// that the resource is absent, states no usable width and height, or cannot be drawn.
bool LoadGuiPng(int id, wxImage& image)
{
    // Has to come before the cast, which would turn -1 into a huge unsigned id.
    if (id < 0)
        return false;
    const qvVeskGuiResource resource = FindGuiResource(kSvgResourceType, static_cast<unsigned>(id));
    if (resource.data == nullptr)
        return false;
    // Pictures go on to PNG files (alternate images, screenshots) after this.
    EnsurePngHandler();
    // The copy takes the length from the resource and adds the end mark that FromSVG needs.
    const std::string text(reinterpret_cast<const char*>(resource.data), resource.size);
    const int width = SvgAttribute(text, "width");
    const int height = SvgAttribute(text, "height");
    if (width <= 0 || height <= 0)
        return false;
    const wxBitmapBundle bundle = wxBitmapBundle::FromSVG(text.c_str(), wxSize(width, height));
    if (!bundle.IsOk())
        return false;
    const wxBitmap bitmap = bundle.GetBitmap(wxSize(width, height));
    if (!bitmap.IsOk())
        return false;
    image = bitmap.ConvertToImage();
    if (!image.IsOk())
        return false;
    // Only a drawing whose root names a clear colour is flattened for masked lists; the others
    // keep their alpha.
    const std::string clear = SvgAttributeText(text, "qv-clear");
    if (!clear.empty())
        FlattenOnClearColour(image, wxColour(clear));
    return true;
}

wxIcon LoadPngIcon(int id)
{
    wxImage image;
    wxIcon icon;
    // If the picture cannot be loaded the icon returned is empty, which IsOk tells.
    if (LoadGuiPng(id, image))
        icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

void CreateReportImageList(wxImageList& list)
{
    list.Create(kSmallImageSize, kSmallImageSize, true, kReportBitmapCount);
    for (int id = kFirstReportBitmap; id < kFirstReportBitmap + kReportBitmapCount; ++id)
    {
        wxImage image;
        // A failed picture still gets an entry, so the position in the list stays the id minus
        // 318: id 320 is at 2.
        if (!LoadGuiPng(id, image))
            image = BlankImage(kSmallImageSize).ConvertToImage();
        // Pixels of exactly this magenta become clear through the mask.
        list.Add(wxBitmap(image), wxColour(255, 0, 255));
    }
}
