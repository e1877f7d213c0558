#pragma once

#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "platform/kit/qvBcgResizeManager.h"

#include <wx/panel.h>

#include <functional>
#include <string>
#include <vector>

class qvVeskToolbarBar;
class qvVeskanFacade;
class wxCommandEvent;
class wxFocusEvent;
class wxTreeEvent;
class wxUpdateUIEvent;

// The machine tree with its toolbar: the user builds and edits the core's
// machine definition here. Every change goes to the core first; when the
// core refuses one, the user is told and the tree is built again from the
// core, so that both always show the same machine.
class qvVeskViewMachineTree : public wxPanel,
                              public qvVeskGuiControl,
                              public platform::kit::qvBcgResizeManager
{
public:
    static constexpr int kTreeId = 1035;
    static constexpr int kToolbarSmall = 179;
    static constexpr int kToolbarLarge = 193;

    // A copied subtree: the node and its children in the core's order.
    struct ClipboardEntry
    {
        qvVeskanMDefNodePtr node;
        std::vector<ClipboardEntry> children;

        void Clear();
    };

    explicit qvVeskViewMachineTree(wxWindow* parent);
    ~qvVeskViewMachineTree() override;

    void SetGuiController(qvVeskGuiController* controller) override;

    qvVeskMachineTree* GetTree() const { return m_tree; }
    qvVeskToolbarBar* GetToolbar() const { return m_toolbar; }
    wxTreeItemId GetSelectedItem() const;
    // Null without a selection.
    qvVeskanMDefNode* GetSelectedNode() const;
    // Scrolls the selected item into view.
    void EnsureSelectionVisible();
    const ClipboardEntry& GetClipboard() const { return m_clipboard; }

    // Builds the context menu anew for the selected node.
    void FillContextMenu(wxMenu* popup);

    // Editing, on the selected item unless an item is given.
    std::string MakeUniqueNodeName(const std::string& base) const;
    wxTreeItemId FindItemByName(const wxTreeItemId& item, const std::string& name) const;
    // Takes the node.
    void AddNodeUnderSelection(qvVeskanMDefNode* node);
    void SetDynamicElementsVisibility(const wxTreeItemId& item, bool show);
    void DeleteItemSubtree(const wxTreeItemId& item);
    void CopyNodeSubtree(ClipboardEntry& entry, const qvVeskanMDefNode& node) const;
    void PasteEntry(const wxTreeItemId& item, const ClipboardEntry& entry);
    // The first axis item from the selection up; invalid when none.
    wxTreeItemId FindEnclosingAxisItem() const;
    bool HasHeadAdapterBelow(const wxTreeItemId& item) const;

private:
    qvVeskanFacade* GetCore() const;
    qvVeskanMDef& GetDefinition() const;
    // Runs an edit of the definition; its error goes to the user and the
    // tree follows the core again.
    template <class Edit> void RunEdit(Edit&& edit);
    void RebuildFromCore();
    // The node under the parent item, in the core and in the tree.
    wxTreeItemId AddChildNode(const wxTreeItemId& parent, qvVeskanMDefNodePtr node);
    // Asks for the geometry's file; false when cancelled.
    bool ChooseGeometryFile(qvVeskanMDefNode& node) const;
    qvVeskanMDefNodePtr NewNode(int kind, const std::string& base) const;
    // A transformation below the selection holding the set's members.
    void AddSet(int transformationName,
                const std::function<void(const wxTreeItemId& transformation,
                                         const std::string& owner)>& members);
    void AddWorkpieceSet();
    void AddToolSet();
    void AddCollisionCheck(bool toolWorkpiece);
    void RefreshPropertyView();
    void DeleteSubtree(const wxTreeItemId& item);
    void PasteSubtree(const wxTreeItemId& item, const ClipboardEntry& entry);

    void OnSize(wxSizeEvent& event);
    void OnToolbarCommand(wxCommandEvent& event);
    void OnUpdateToolbarCommand(wxUpdateUIEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnUpdatePaste(wxUpdateUIEvent& event);
    void OnUpdateToolWorkpiece(wxUpdateUIEvent& event);
    void OnTreeRightClick(wxTreeEvent& event);
    void OnTreeSelectionChanged(wxTreeEvent& event);
    void OnTreeKillFocus(wxFocusEvent& event);
    void SaveMachineAs();

    qvVeskToolbarBar* m_toolbar = nullptr;
    qvVeskMachineTree* m_tree = nullptr;
    ClipboardEntry m_clipboard;
};
