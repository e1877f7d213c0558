/*
 * Shows the core's machine definition as a tree control and keeps it in step with the core.
 * BuildTree makes the root from the machine's node, and AddChildItems then asks the core for each
 * node's children and recurses. Items own their nodes through their item data, so a node pointer
 * is valid only as long as its item keeps that data. Before nodes are released by a rebuild, the
 * controller is told to drop the node it shows. Labels come from the node's kind and fields, and
 * the context menu is filled by the main frame each time it is asked for.
 */
#include "gui/shell/qvVeskMachineTree.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvFileName.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMenuResources.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitText.h"

#include <wx/menu.h>

#include <vector>

void qvVeskanMDefNodeFree::operator()(qvVeskanMDefNode* node) const
{
    qvVeskanMDefNode::Free(node);
}

namespace
{

typedef qvVeskanMDefNode Node;

// The item's node, released with the item.
class NodeData : public wxTreeItemData
{
public:
    explicit NodeData(Node* node) : m_node(node) {}
    // The tree control deletes an item's data together with the item, so deleting items is enough
    // to give their nodes back to the core. Pointers from GetNode dangle afterwards.
    ~NodeData() override { Node::Free(m_node); }
    Node* GetNode() const { return m_node; }

private:
    Node* m_node;
};

// Bitmap resource of each image, in image order. Magazine and head draw as
// the machine.
const int kImageBitmaps[qvVeskMachineTree::kImageCount] = {
    647, 632, 643, 634, 644, 635, 640, 633, 627, 638, 625, 636, 628, 639,
    646, 645, 626, 637, 630, 641, 631, 642, 647, 632, 647, 632, 629, 649};

// The tool's parts under its item, in this order: kind and text.
const struct
{
    int kind;
    int text;
} kToolParts[] = {{Node::kToolHolder, 37},
                  {Node::kToolExtension, 38},
                  {Node::kToolShank, 39},
                  {Node::kToolCutting, 40}};

// The adapters whose children follow the heads.
const char* const kAdapterPrefixes[] = {"head_adapter", "fixture_adapter", "workpiece_adapter"};

// Looks a text up by number in the tree's own section, unless the caller names another one such as
// "qvVeskan".
std::string T(int id, const char* section = qvVeskMachineTree::kTextSection)
{
    return GetResourceText(static_cast<uint32_t>(id), section);
}

std::string FileOf(const Node& node)
{
    return misc::qvFileName(node.m_geometryFile, true).GetFileName();
}

// The separator goes before each name but the first: "a" and "b" with ", " give "a, b", and an
// empty list gives an empty string.
std::string Join(const std::vector<std::string>& names, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : separator) + names[i];
    return text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare clips the range to the text's length, so a text shorter than the prefix is simply
    // unequal and does not throw.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// An adapter is a transformation whose ID begins with one of the prefixes, matched
// case-sensitively: "head_adapter_2" counts, "my_head_adapter" does not. Renaming such IDs in the
// definition would stop their children from being rebuilt.
bool IsAdapter(const Node& node)
{
    if (node.m_kind != Node::kTransformation)
        return false;
    for (const char* prefix : kAdapterPrefixes)
        if (StartsWith(node.m_id, prefix))
            return true;
    return false;
}

std::string PartText(int kind)
{
    for (const auto& part : kToolParts)
        if (part.kind == kind)
            return T(part.text);
    return "";
}

} // namespace

qvVeskMachineTree::qvVeskMachineTree() = default;

qvVeskMachineTree::~qvVeskMachineTree() = default;

bool qvVeskMachineTree::CreateTree(wxWindow* parent, const wxRect& rect, int id)
{
    if (!Create(parent, id, rect.GetPosition(), rect.GetSize(),
                wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxTAB_TRAVERSAL))
        return false;
    // The images must be in place before items are added, as items refer to them by number.
    CreateImages();
    Bind(wxEVT_CONTEXT_MENU, &qvVeskMachineTree::OnContextMenu, this);
    Bind(wxEVT_DESTROY, &qvVeskMachineTree::OnDestroy, this);
    return true;
}

void qvVeskMachineTree::CreateImages()
{
    m_images.Create(kImageSize, kImageSize, true, kImageCount);
    for (int bitmap : kImageBitmaps)
    {
        wxImage image;
        // An image that cannot be loaded is replaced by an empty one of the same size. Skipping it
        // would shift the numbers of all later images, which GetKindImage computes from the kind.
        if (!LoadGuiPng(bitmap, image))
            image = wxImage(kImageSize, kImageSize);
        // Magenta pixels become transparent.
        m_images.Add(wxBitmap(image), wxColour(255, 0, 255));
    }
    // SetImageList, unlike AssignImageList, leaves the list's ownership with m_images.
    SetImageList(&m_images);
}

int qvVeskMachineTree::GetKindImage(int kind, bool selected)
{
    // The parts draw as their tool: twice their kind would run past the list.
    if (kind >= Node::kToolExtension && kind <= Node::kToolShank)
        kind = Node::kTool;
    if (kind < 0 || kind > Node::kToolShank)
        return -1;
    // Each kind has two neighbouring images, normal then selected: kind 3 uses 6 and 7. A new kind
    // therefore needs two entries in kImageBitmaps at that place and a larger kImageCount.
    return 2 * kind + (selected ? 1 : 0);
}

qvVeskanMDef* qvVeskMachineTree::GetMDef() const
{
    const qvVeskGuiController* controller = GetGuiController();
    qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    return core != nullptr ? core->GetMDef() : nullptr;
}

qvVeskanMDefNode* qvVeskMachineTree::GetItemNode(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    // The cast is unchecked: whatever sets item data on this tree must use NodeData, as BuildTree
    // and InsertNodeItem do.
    const auto* data = static_cast<const NodeData*>(GetItemData(item));
    return data != nullptr ? data->GetNode() : nullptr;
}

void qvVeskMachineTree::BuildTree()
{
    // The property view lets go of its node before the items release theirs.
    if (qvVeskGuiController* controller = GetGuiController())
        controller->SelectMachineNode(nullptr);
    // On the first build the root is invalid and this does nothing. Otherwise the nodes go while
    // their items still exist, and DeleteAllItems finds items without data.
    FreeItemNodes(GetRootItem());
    DeleteAllItems();
    qvVeskanMDef* mdef = GetMDef();
    if (mdef == nullptr)
        return;
    // Held by the smart pointer until the root item takes it, so an error from GetNodeData frees
    // the node. The tree is already empty by then and stays so.
    qvVeskanMDefNodePtr node(Node::Alloc());
    node->m_kind = Node::kMachine;
    mdef->GetNodeData(*node);
    // Kept as a plain pointer because release() empties the smart pointer, while the label and the
    // children still need the node.
    Node* machine = node.get();
    const wxTreeItemId root = AddRoot(
        platform::kit::FromAnsi(machine->m_displayName), GetKindImage(Node::kMachine, false),
        GetKindImage(Node::kMachine, true), new NodeData(node.release()));
    AddChildItems(root, *machine);
    ExpandAll(root);
}

wxTreeItemId qvVeskMachineTree::InsertNodeItem(const wxTreeItemId& parent, qvVeskanMDefNode* node)
{
    // Takes ownership at once, so the node is freed if making the label throws.
    qvVeskanMDefNodePtr owned(node);
    const std::string label = GetNodeLabel(*node);
    const wxTreeItemId item =
        AppendItem(parent, platform::kit::FromAnsi(label), GetKindImage(node->m_kind, false),
                   GetKindImage(node->m_kind, true), new NodeData(owned.release()));
    if (node->m_kind == Node::kTool)
    {
        for (const auto& part : kToolParts)
        {
            // The parts do not come from the core. Each gets a node of its own, freed with its own
            // item, which carries the tool's ID and owner so that a part can be traced back to its
            // tool.
            qvVeskanMDefNodePtr partNode(Node::Alloc());
            partNode->m_kind = part.kind;
            partNode->m_id = node->m_id;
            partNode->m_owner = node->m_owner;
            AppendItem(item, platform::kit::FromAnsi(T(part.text)), GetKindImage(part.kind, false),
                       GetKindImage(part.kind, true), new NodeData(partNode.release()));
        }
    }
    return item;
}

void qvVeskMachineTree::AddChildItems(const wxTreeItemId& item, const qvVeskanMDefNode& node)
{
    qvVeskanMDef* mdef = GetMDef();
    if (mdef == nullptr)
        return;
    std::vector<Node*> list;
    std::vector<qvVeskanMDefNodePtr> children;
    try
    {
        mdef->GetChildren(node, list);
    }
    catch (...)
    {
        // The core may have added some children before it threw. The list holds plain pointers, so
        // they are freed here before the error goes on to the caller.
        for (Node* child : list)
            Node::Free(child);
        throw;
    }
    for (Node* child : list)
        children.emplace_back(child);
    // Geometries first, whatever the core's order.
    for (const bool geometries : {true, false})
        for (qvVeskanMDefNodePtr& child : children)
        {
            // A child taken in the first pass has left a null pointer behind, which is skipped
            // here like a null from the core.
            if (child == nullptr || (child->m_kind == Node::kGeometry) != geometries)
                continue;
            Node* taken = child.release();
            // The new item owns the node from here on; the plain pointer stays valid for the
            // recursion because the item keeps it.
            AddChildItems(InsertNodeItem(item, taken), *taken);
        }
    // Done after the children are added, since an item without children has nothing to expand.
    Expand(item);
}

std::string qvVeskMachineTree::GetItemLabel(const wxTreeItemId& item) const
{
    const Node* node = GetItemNode(item);
    return node != nullptr ? GetNodeLabel(*node) : "";
}

std::string qvVeskMachineTree::GetNodeLabel(const qvVeskanMDefNode& node) const
{
    const int kind = node.m_kind;
    if (kind == Node::kMachine)
        return node.m_displayName;
    if (kind == Node::kMagazine)
        return T(174, "qvVeskan");
    if (kind >= Node::kToolExtension && kind <= Node::kToolShank)
        return PartText(kind);
    if (kind < 0 || kind > Node::kToolShank)
        return "";
    // Machine, magazine and tool parts have returned above, so the details switch affects only the
    // remaining kinds. Without details the label is the bare ID.
    if (!m_showDetails)
        return node.m_id;
    const std::string& id = node.m_id;
    const float* d = node.m_direction;
    const float* c = node.m_center;
    // Closes the brackets that the axis cases open. A translation axis reads: ID [T(2) (x,y,z T(8)
    // [min , max])], and a rotation axis has " : " and its centre after the direction. Changing
    // one piece means checking the others for balance.
    const std::string limits = " " + T(8) + " [" + misc::from_value(node.m_minimum, 1) + " , " +
                               misc::from_value(node.m_maximum, 1) + "])]";
    const std::string direction = " (" + misc::from_value(d[0], 2) + "," +
                                  misc::from_value(d[1], 2) + "," + misc::from_value(d[2], 2);
    switch (kind)
    {
    case Node::kTranslationAxis:
        return id + " [" + T(2) + direction + limits;
    case Node::kRotationAxis:
        return id + " [" + T(2) + direction + " : " + misc::from_value(c[0], 2) + "," +
               misc::from_value(c[1], 2) + "," + misc::from_value(c[2], 2) + limits;
    case Node::kGeometry:
        return id + " [" + FileOf(node) + "]";
    case Node::kTool:
        // A tool of a type without a text still gets its label.
        return id + " [" + T(4) + " (" + GetResourceTextOrLabel(node.m_toolType, "ToolTypes") +
               " " + T(10) + " " + misc::from_value(node.m_toolDiameter, 2) + ")]";
    case Node::kTransformation:
        return id + " [" + T(3) + "]";
    case Node::kWorkpiece:
    case Node::kFixture:
        return id + " [" + FileOf(node) + " " + T(6) + "]";
    case Node::kStock:
        return id + " [" + FileOf(node) + " " + T(49, "qvVeskan") + "]";
    case Node::kToolPath:
        return id + " [" + T(5) + "]";
    case Node::kInitialStock:
        return id + " [" + FileOf(node) + " " + T(81, "qvVeskan") + "]";
    case Node::kCollisionCheck:
    {
        // Groups {A, B} and {C} give: ID [T(7) (A, B [T(12)] - C [T(12)])]. The mark follows each
        // group as a whole, not each name.
        const std::string dynamic = " [" + T(12) + "]";
        return id + " [" + T(7) + " (" + Join(node.m_group1, ", ") + dynamic + " - " +
               Join(node.m_group2, " , ") + dynamic + ")]";
    }
    default:
        return id;
    }
}

void qvVeskMachineTree::RefreshLabels()
{
    if (GetRootItem().IsOk())
        RefreshLabels(GetRootItem());
}

void qvVeskMachineTree::RefreshLabels(const wxTreeItemId& item)
{
    // Items emptied by FreeItemNodes keep their old text, as there is no node left to make a label
    // from.
    if (GetItemNode(item) != nullptr)
        SetItemText(item, platform::kit::FromAnsi(GetItemLabel(item)));
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
         child = GetNextChild(item, cookie))
        RefreshLabels(child);
}

void qvVeskMachineTree::ExpandAll(const wxTreeItemId& item)
{
    if (item.IsOk())
        ExpandAllChildren(item);
}

bool qvVeskMachineTree::IsSubtreeExpanded(const wxTreeItemId& item) const
{
    if (!item.IsOk() || !ItemHasChildren(item))
        return true;
    if (!IsExpanded(item))
        return false;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
         child = GetNextChild(item, cookie))
        if (!IsSubtreeExpanded(child))
            return false;
    return true;
}

void qvVeskMachineTree::FreeItemNodes(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
         child = GetNextChild(item, cookie))
        FreeItemNodes(child);
    wxTreeItemData* data = GetItemData(item);
    // SetItemData does not delete the old data, so it is deleted here by hand. The item is
    // detached first; otherwise the control would delete the same data again when the item goes.
    SetItemData(item, nullptr);
    delete data;
}

void qvVeskMachineTree::RebuildAdapterChildren()
{
    if (GetRootItem().IsOk())
        RebuildAdapterChildren(GetRootItem());
}

void qvVeskMachineTree::RebuildAdapterChildren(const wxTreeItemId& first)
{
    // Walks the siblings in a loop and recurses only to go a level deeper. It does not descend
    // into an adapter, because AddChildItems has just built everything below it from the core.
    for (wxTreeItemId item = first; item.IsOk(); item = GetNextSibling(item))
    {
        const Node* node = GetItemNode(item);
        if (node != nullptr && IsAdapter(*node))
        {
            // Must come before DeleteChildren, which frees the nodes below the adapter. The
            // adapter's own item and node stay, so node can still be passed to AddChildItems.
            ForgetShownNodeWithin(item);
            DeleteChildren(item);
            AddChildItems(item, *node);
            continue;
        }
        wxTreeItemIdValue cookie;
        const wxTreeItemId child = GetFirstChild(item, cookie);
        if (child.IsOk())
            RebuildAdapterChildren(child);
    }
}

void qvVeskMachineTree::ForgetShownNodeWithin(const wxTreeItemId& item)
{
    qvVeskGuiController* controller = GetGuiController();
    if (controller == nullptr)
        return;
    // Climbs from the selected item towards the root; the root's parent is invalid and ends the
    // loop. Meeting the given item on the way means that the selection is it or lies below it.
    for (wxTreeItemId shown = GetSelection(); shown.IsOk(); shown = GetItemParent(shown))
        if (shown == item)
        {
            controller->SelectMachineNode(nullptr);
            return;
        }
}

void qvVeskMachineTree::PropagateOwnerNames()
{
    if (GetRootItem().IsOk())
        PropagateOwnerNames(GetRootItem(), "");
}

void qvVeskMachineTree::PropagateOwnerNames(const wxTreeItemId& item, const std::string& owner)
{
    std::string current = owner;
    if (Node* node = GetItemNode(item))
    {
        // A head keeps its own m_owner and only changes the name handed down. With head H2 nested
        // below head H1, H2's descendants get H2 and H1's other descendants get H1. Nodes with no
        // head above them keep the owner they had.
        if (node->m_kind == Node::kHead)
            current = node->m_id;
        else if (!current.empty())
            node->m_owner = current;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk();
         child = GetNextChild(item, cookie))
        PropagateOwnerNames(child, current);
}

std::unique_ptr<wxMenu> qvVeskMachineTree::MakeNodeContextMenu()
{
    std::unique_ptr<wxMenu> menu = LoadMenuResource(qvVeskMenus::kMachineTreeContext);
    const qvVeskGuiController* controller = GetGuiController();
    qvVeskFrame* frame = controller != nullptr ? controller->GetFrame() : nullptr;
    if (menu == nullptr || frame == nullptr)
        return nullptr;
    // The frame may add, remove or replace items here, so they are counted only afterwards.
    frame->OnShowPopupMenu(menu.get());
    const size_t count = menu->GetMenuItemCount();
    // A placeholder nobody replaced is no command.
    if (count == 0 || (count == 1 && GetCommandOfItemId(menu->FindItemByPosition(0)->GetId()) ==
                                         kContextMenuPlaceholder))
        return nullptr;
    return menu;
}

void qvVeskMachineTree::ShowNodeContextMenu(const wxTreeItemId&, int x, int y)
{
    std::unique_ptr<wxMenu> menu = MakeNodeContextMenu();
    wxWindow* owner = GetParent();
    if (menu == nullptr || owner == nullptr)
        return;
    platform::kit::RunPopupMenu(owner, *menu, wxPoint(x, y));
}

void qvVeskMachineTree::OnContextMenu(wxContextMenuEvent& event)
{
    // The mouse's menu is the view's (its right click); the keyboard's
    // opens under the selected item's text.
    const wxTreeItemId item = GetSelection();
    if (event.GetPosition() != wxDefaultPosition || !item.IsOk())
        return;
    wxRect rect;
    // Fails for an item that is not visible, for instance one scrolled out of view; no menu opens
    // then.
    if (!GetBoundingRect(item, rect, true))
        return;
    const wxPoint point = ClientToScreen(rect.GetBottomLeft());
    ShowNodeContextMenu(item, point.x, point.y);
}

void qvVeskMachineTree::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events of child windows travel up to their parents, so only the tree's own event may
    // empty it.
    if (event.GetWindow() != this)
        return;
    // Releases the nodes while the window and its items still exist.
    FreeItemNodes(GetRootItem());
    DeleteAllItems();
}
