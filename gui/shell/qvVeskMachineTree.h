#pragma once

#include "gui/core/qvVeskGuiControl.h"

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <functional>
#include <memory>
#include <string>

class qvVeskanMDef;
class qvVeskanMDefNode;
class wxContextMenuEvent;
class wxMenu;

// Releases a node through the core that made it.
struct qvVeskanMDefNodeFree
{
    void operator()(qvVeskanMDefNode* node) const;
};
typedef std::unique_ptr<qvVeskanMDefNode, qvVeskanMDefNodeFree> qvVeskanMDefNodePtr;

// The machine definition of the core as a tree: one item per node, each
// item owning its node (released when the item goes), with the image and
// label of the node's kind. The tool's four parts are items of the GUI alone.
class qvVeskMachineTree : public wxTreeCtrl, public qvVeskGuiControl
{
public:
    static constexpr int kImageSize = 16;
    static constexpr int kImageCount = 28;
    // The one item of the shared context menu, which the machine tree view
    // replaces.
    static constexpr int kContextMenuPlaceholder = 37281;
    static constexpr const char* kTextSection = "mdtree";


    // No window yet: CreateTree makes it.
    qvVeskMachineTree();
    ~qvVeskMachineTree() override;

    bool CreateTree(wxWindow* parent, const wxRect& rect, int id);

    // Replaces the whole tree with the core's machine definition. Errors of
    // the core go to the caller.
    void BuildTree();
    // The children of the head, fixture and workpiece adapters anew.
    void RebuildAdapterChildren();
    // The node's item as the parent's last child; takes the node. A tool
    // gets its four part items.
    wxTreeItemId InsertNodeItem(const wxTreeItemId& parent, qvVeskanMDefNode* node);
    // The node's children from the core, geometries first, recursively.
    void AddChildItems(const wxTreeItemId& item, const qvVeskanMDefNode& node);

    std::string GetItemLabel(const wxTreeItemId& item) const;
    std::string GetNodeLabel(const qvVeskanMDefNode& node) const;
    void RefreshLabels();
    void ExpandAll(const wxTreeItemId& item);
    using wxTreeCtrl::ExpandAll;
    // True for a leaf, or an expanded item whose child subtrees all are.
    bool IsSubtreeExpanded(const wxTreeItemId& item) const;
    // Releases the nodes of the item and of all below it; the items stay,
    // without nodes.
    void FreeItemNodes(const wxTreeItemId& item);
    // Every node below a head takes the head's ID as its owner.
    void PropagateOwnerNames();
    // The shared context menu at the screen point, owned by the tree's
    // parent; not shown when it has no items.
    void ShowNodeContextMenu(const wxTreeItemId& item, int x, int y);
    // Menu 624 as the main frame fills it; null when it has no items.
    std::unique_ptr<wxMenu> MakeNodeContextMenu();

    // The property view lets go of its node when the selection is the item
    // or lies below it, before the item's nodes are released.
    void ForgetShownNodeWithin(const wxTreeItemId& item);

    // Null for an invalid item or one without node.
    qvVeskanMDefNode* GetItemNode(const wxTreeItemId& item) const;
    bool GetShowDetails() const { return m_showDetails; }
    void SetShowDetails(bool show) { m_showDetails = show; }
    // Null without controller, core or definition.
    qvVeskanMDef* GetMDef() const;

    // Image numbers of a kind: normal and selected; -1 for an unknown kind.
    static int GetKindImage(int kind, bool selected);
    wxImageList& GetImages() { return m_images; }

private:
    void CreateImages();
    void RefreshLabels(const wxTreeItemId& item);
    void RebuildAdapterChildren(const wxTreeItemId& first);
    void PropagateOwnerNames(const wxTreeItemId& item, const std::string& owner);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);

    wxImageList m_images;
    bool m_showDetails = false;
};
