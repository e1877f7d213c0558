/*
 * Edits the machine definition through a tree under a toolbar, keeping the tree's items and the
 * core's nodes in step. Commands act on the selected item: new nodes are named, added to the core
 * and then put into the tree, and deletions take the same order. Edits that change the tree's
 * structure run through RunEdit, which reports a failure and rebuilds the tree from the core,
 * while other core calls are just reported. A copied subtree lives in m_clipboard, independent of
 * the tree, so it can be pasted repeatedly. Selecting an item passes its node to the controller
 * and highlights it.
 */
#include "gui/shell/qvVeskViewMachineTree.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "gui/core/qvVeskException.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskToolbar.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "platform/kit/qvBcgDialogFile.h"
#include "platform/kit/qvKitCommands.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"
#include "post/machine/qvIMachineStream.h"

#include <wx/menu.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <initializer_list>

namespace
{

typedef qvVeskanMDefNode Node;

// Toolbar commands.
const int kNewMachine = 35994;
const int kOpenMachine = 35995;
const int kSaveMachine = 35996;
const int kSaveMachineAs = 36203;
const int kEditMachine = 35997;
const int kShowDetails = 35993;
// The frame's own open-machine command.
const int kFrameOpenMachine = 57601;

// Context-menu commands.
const int kShowFullTree = 37282;
const int kToggleVisibility = 37283;
const int kToggleTransparency = 37284;
const int kShowDynamic = 37286;
const int kHideDynamic = 37287;
const int kDelete = 37288;
const int kCopy = 37314;
const int kPaste = 37315;
const int kCut = 37316;
const int kAddGeometry = 37293;
const int kAddHeadAdapter = 37390;
const int kAddWorkpieceSet = 37311;
const int kAddToolSet = 37312;
const int kAddToolWorkpieceCheck = 37387;
const int kAddCollisionCheck = 37294;
const int kAddHead = 37391;
const int kAddMagazine = 37392;

// Both the ID given to a new head adapter and the prefix HasHeadAdapterBelow looks for; that test
// compares 12 characters, the length of this text.
const char* const kHeadAdapter = "head_adapter";
const char* const kNames = "qvVeskan";

// A command that makes one node under the selection: its kind, the base of
// its ID (a text of "qvVeskan", or the literal when the text is 0), the
// menu text, the direction and the extension its geometry file gets.
struct NodeCommand
{
    int command;
    int kind;
    // When this is 0, name is used instead. The magazine has neither, and OnMenuCommand gives it
    // no ID.
    int nameText;
    const char* name;
    int menuText;
    float direction[3];
    // Null leaves the file empty. With ".stl", a node whose ID becomes part1 gets the file
    // part1.stl.
    const char* fileExtension;
};

// The constructor binds every command of this table, and OnMenuCommand makes its node from the row
// alone. A new row therefore needs no handler, but it shows up only once FillContextMenu puts its
// command into a menu.
const NodeCommand kNodeCommands[] = {
    {37295, Node::kTranslationAxis, 0, "X", 43, {1, 0, 0}, nullptr},
    {37296, Node::kTranslationAxis, 0, "Y", 44, {0, 1, 0}, nullptr},
    {37297, Node::kTranslationAxis, 0, "Z", 45, {0, 0, 1}, nullptr},
    {37301, Node::kTranslationAxis, 41, nullptr, 49, {1, 0, 0}, nullptr},
    {37298, Node::kRotationAxis, 0, "A", 46, {1, 0, 0}, nullptr},
    {37299, Node::kRotationAxis, 0, "B", 47, {0, 1, 0}, nullptr},
    {37300, Node::kRotationAxis, 0, "C", 48, {0, 0, 1}, nullptr},
    {37302, Node::kRotationAxis, 42, nullptr, 49, {1, 0, 0}, nullptr},
    {37303, Node::kTransformation, 146, nullptr, 42, {1, 0, 0}, nullptr},
    {37304, Node::kTransformation, 147, nullptr, 41, {1, 0, 0}, nullptr},
    {37305, Node::kTransformation, 148, nullptr, 50, {1, 0, 0}, nullptr},
    {kAddHeadAdapter, Node::kTransformation, 0, kHeadAdapter, 61, {1, 0, 0}, nullptr},
    {37306, Node::kTransformation, 46, nullptr, 49, {1, 0, 0}, nullptr},
    {37307, Node::kWorkpiece, 43, nullptr, 20, {1, 0, 0}, ".stl"},
    {37317, Node::kFixture, 151, nullptr, 57, {1, 0, 0}, ".stl"},
    {37309, Node::kStock, 49, nullptr, 22, {1, 0, 0}, ".stl"},
    {37310, Node::kInitialStock, 81, nullptr, 28, {1, 0, 0}, ".stl"},
    {37313, Node::kToolPath, 44, nullptr, 19, {1, 0, 0}, ".asc"},
    {37308, Node::kTool, 40, nullptr, 18, {1, 0, 0}, ".stl"},
    {kAddGeometry, Node::kGeometry, 38, nullptr, 14, {1, 0, 0}, nullptr},
    {kAddHead, Node::kHead, 175, nullptr, 62, {1, 0, 0}, nullptr},
    {kAddMagazine, Node::kMagazine, 0, nullptr, 63, {1, 0, 0}, nullptr},
};

// The rest of the menu's commands and their texts.
const struct
{
    int command;
    int text;
} kMenuTexts[] = {{kShowFullTree, 27},
                  {kShowDynamic, 30},
                  {kHideDynamic, 31},
                  {kDelete, 25},
                  {kCopy, 54},
                  {kPaste, 55},
                  {kCut, 56},
                  {kAddWorkpieceSet, 51},
                  {kAddToolSet, 53},
                  {kAddToolWorkpieceCheck, 59},
                  {kAddCollisionCheck, 60}};

// The workpiece set's members under its transformation, in this order.
const struct
{
    int kind;
    int nameText;
    const char* fileExtension;
} kWorkpieceSet[] = {{Node::kWorkpiece, 43, ".stl"},
                     {Node::kFixture, 151, ".stl"},
                     {Node::kStock, 49, ".stl"},
                     {Node::kInitialStock, 81, ".stl"},
                     {Node::kToolPath, 44, ".asc"}};

// Null means that the command makes no single node, or is not known here.
const NodeCommand* FindNodeCommand(int command)
{
    for (const NodeCommand& row : kNodeCommands)
        if (row.command == command)
            return &row;
    return nullptr;
}

std::string MenuText(int id)
{
    return GetResourceText(static_cast<uint32_t>(id), qvVeskMachineTree::kTextSection);
}

// Node commands are looked up first, then the rest. The two toggle commands are in neither table
// and give 0, because their text depends on the node's state and is passed to AppendCommand
// directly.
int MenuTextOf(int command)
{
    if (const NodeCommand* row = FindNodeCommand(command))
        return row->menuText;
    for (const auto& row : kMenuTexts)
        if (row.command == command)
            return row.text;
    return 0;
}

void AppendCommand(wxMenu& menu, int command, int text = 0)
{
    menu.Append(GetItemIdOfCommand(command),
                platform::kit::FromAnsi(MenuText(text != 0 ? text : MenuTextOf(command))));
}

void AppendSubMenu(wxMenu& menu, int text, std::initializer_list<int> commands)
{
    auto* sub = new wxMenu;
    for (int command : commands)
        AppendCommand(*sub, command);
    // The submenu belongs to the menu from here on and is destroyed with it.
    menu.AppendSubMenu(sub, platform::kit::FromAnsi(MenuText(text)));
}

// Keeps a menu from opening with a separator when the block above it added nothing.
void SeparateIfItems(wxMenu& menu)
{
    if (menu.GetMenuItemCount() > 0)
        menu.AppendSeparator();
}

bool IsAxis(int kind)
{
    return kind == Node::kTranslationAxis || kind == Node::kRotationAxis;
}

// A range test: it depends on the order of the kinds in the node's enumeration, so a kind inserted
// between these two would count as dynamic as well.
bool IsDynamicElement(int kind)
{
    return kind >= Node::kWorkpiece && kind <= Node::kInitialStock;
}

// Depends on the order of the enumeration in the same way, from the extension to the shank.
bool IsToolPart(int kind)
{
    return kind >= Node::kToolExtension && kind <= Node::kToolShank;
}

// The owner of a node made below the parent: a head's nodes are the head's,
// every other node's the parent's; the machine's stay the machine's.
std::string OwnerBelow(const Node& parent, const std::string& owner)
{
    // Below a head with ID H1 the owner is H1, and below an axis that H1 owns it is H1 again, so
    // ownership passes down through the levels. Directly below the machine the given owner is
    // kept.
    if (parent.m_kind == Node::kHead)
        return parent.m_id;
    if (parent.m_kind != Node::kMachine)
        return parent.m_owner;
    return owner;
}

// The number the text ends in, looking no further left than its second
// character, and the text before it; 0 when there is none or it is too large.
int TrailingNumber(const std::string& text, std::string& prefix)
{
    // X12 splits into X and 12, and Tool into Tool and 0. For 123 the scan stops before the first
    // character, which gives 1 and 23, so the prefix of a non-empty text is not empty.
    size_t start = text.size();
    while (start > 1 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    prefix = text.substr(0, start);
    long long value = 0;
    for (size_t i = start; i < text.size(); ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so a long row of digits cannot overflow the sum. The limit is
        // one below INT_MAX because MakeUniqueNodeName adds 1 to the result.
        if (value > INT_MAX - 1)
            return 0;
    }
    return static_cast<int>(value);
}

// Searches the whole copied subtree, since an axis may lie deep below a copied transformation.
bool HasAxis(const qvVeskViewMachineTree::ClipboardEntry& entry)
{
    if (entry.node != nullptr && IsAxis(entry.node->m_kind))
        return true;
    for (const auto& child : entry.children)
        if (HasAxis(child))
            return true;
    return false;
}

} // namespace

void qvVeskViewMachineTree::ClipboardEntry::Clear()
{
    node.reset();
    children.clear();
}

qvVeskViewMachineTree::qvVeskViewMachineTree(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(250, 300))
{
    const int resource = GetLargeIcons() ? kToolbarLarge : kToolbarSmall;
    m_toolbar = new qvVeskToolbarBar;
    CreateToolbar(*m_toolbar, this, resource, resource);
    // From here to Realize the order matters: the toolbar's height is asked for only when its
    // buttons are translated and laid out, and the tree gets the space that is left below it.
    m_toolbar->SetGripperVisible(false);
    TranslateToolbarButtons(*m_toolbar, true);
    m_toolbar->Realize();
    const wxSize client = GetClientSize();
    const int toolbarHeight = m_toolbar->GetBestSize().GetHeight();
    m_toolbar->SetSize(0, 0, client.GetWidth(), toolbarHeight);
    m_tree = new qvVeskMachineTree;
    m_tree->CreateTree(
        this, wxRect(0, toolbarHeight, client.GetWidth(), client.GetHeight() - toolbarHeight),
        kTreeId);
    // The toolbar is registered to follow the width and the tree to follow width and height, after
    // both have their first rectangles. OnSize passes later sizes on through Resize.
    Attach(this);
    AddControl(m_toolbar, kWidth);
    AddControl(m_tree, kWidthHeight);

    Bind(wxEVT_SIZE, &qvVeskViewMachineTree::OnSize, this);
    // The tree's own menus are the only ones here: the bars' menu stays away.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    for (int command :
         {kNewMachine, kOpenMachine, kSaveMachine, kSaveMachineAs, kEditMachine, kShowDetails})
    {
        Bind(wxEVT_MENU, &qvVeskViewMachineTree::OnToolbarCommand, this,
             GetItemIdOfCommand(command));
        Bind(wxEVT_UPDATE_UI, &qvVeskViewMachineTree::OnUpdateToolbarCommand, this,
             GetItemIdOfCommand(command));
    }
    // Commands of the context menu that are not in kNodeCommands. One that is missing here would
    // appear in the menu without reaching OnMenuCommand.
    std::vector<int> menuCommands = {kShowFullTree,
                                     kToggleVisibility,
                                     kToggleTransparency,
                                     kShowDynamic,
                                     kHideDynamic,
                                     kDelete,
                                     kCopy,
                                     kCut,
                                     kPaste,
                                     kAddWorkpieceSet,
                                     kAddToolSet,
                                     kAddToolWorkpieceCheck,
                                     kAddCollisionCheck};
    for (const NodeCommand& row : kNodeCommands)
        menuCommands.push_back(row.command);
    for (int command : menuCommands)
        Bind(wxEVT_MENU, &qvVeskViewMachineTree::OnMenuCommand, this, GetItemIdOfCommand(command));
    Bind(wxEVT_UPDATE_UI, &qvVeskViewMachineTree::OnUpdatePaste, this, GetItemIdOfCommand(kPaste));
    Bind(wxEVT_UPDATE_UI, &qvVeskViewMachineTree::OnUpdateToolWorkpiece, this,
         GetItemIdOfCommand(kAddToolWorkpieceCheck));
    Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &qvVeskViewMachineTree::OnTreeRightClick, this, kTreeId);
    Bind(wxEVT_TREE_SEL_CHANGED, &qvVeskViewMachineTree::OnTreeSelectionChanged, this, kTreeId);
    // Bound on the tree itself, because focus events do not travel up to the parent window.
    m_tree->Bind(wxEVT_KILL_FOCUS, &qvVeskViewMachineTree::OnTreeKillFocus, this);
}

qvVeskViewMachineTree::~qvVeskViewMachineTree()
{
    m_clipboard.Clear();
}

void qvVeskViewMachineTree::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    m_tree->SetGuiController(controller);
}

void qvVeskViewMachineTree::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    Resize(client.GetWidth(), client.GetHeight());
}

qvVeskanFacade* qvVeskViewMachineTree::GetCore() const
{
    const qvVeskGuiController* controller = GetGuiController();
    return controller != nullptr ? controller->GetCoreFacade() : nullptr;
}

// Throws instead of returning null, so callers need no check but have to run inside RunEdit,
// RunReported or another catch.
qvVeskanMDef& qvVeskViewMachineTree::GetDefinition() const
{
    qvVeskanMDef* mdef = m_tree->GetMDef();
    if (mdef == nullptr)
        throw qvVeskException(0, "qvVeskViewMachineTree: no machine definition");
    return *mdef;
}

wxTreeItemId qvVeskViewMachineTree::GetSelectedItem() const
{
    return m_tree->GetSelection();
}

// The node belongs to the tree's item: do not keep the pointer across a deletion or a rebuild.
// Null when the selection has no node.
qvVeskanMDefNode* qvVeskViewMachineTree::GetSelectedNode() const
{
    return m_tree->GetItemNode(GetSelectedItem());
}

void qvVeskViewMachineTree::EnsureSelectionVisible()
{
    const wxTreeItemId item = GetSelectedItem();
    if (m_tree->GetHandle() != nullptr && item.IsOk())
        m_tree->EnsureVisible(item);
}

// --- editing ---------------------------------------------------------------

template <class Edit> void qvVeskViewMachineTree::RunEdit(Edit&& edit)
{
    // An edit changes the core and the tree in separate steps, so an exception can leave them
    // apart. Building the tree from the core brings them together again, whatever step failed.
    // Item ids and node pointers taken before the call may be stale afterwards.
    try
    {
        edit();
    }
    catch (...)
    {
        ReportCurrentException();
        RebuildFromCore();
    }
}

// The selected node's ID is copied first, because the nodes of the old items do not outlast
// BuildTree. The selection is then found again by that ID; if the node is gone, nothing is
// selected here.
void qvVeskViewMachineTree::RebuildFromCore()
{
    const Node* selected = GetSelectedNode();
    const std::string selectedId = selected != nullptr ? selected->m_id : "";
    RunReported(
        [&]
        {
            m_tree->BuildTree();
            const wxTreeItemId item = FindItemByName(m_tree->GetRootItem(), selectedId);
            if (item.IsOk())
                m_tree->SelectItem(item);
        });
    if (qvVeskGuiController* controller = GetGuiController())
    {
        // Reported on its own, so a failed rebuild does not keep the axes and the GUI from being
        // updated.
        RunReported([controller] { controller->UpdateAxesRepresentation(); });
        controller->UpdateGUI(true);
    }
}

// A free base is returned as it is. With X and X1 in the tree, base X has no number, so counting
// starts at 1: X1 is taken and X2 is returned. A taken X3 goes on with X4. Names are compared with
// the tree's nodes, so a node must be in the tree before the next one is named.
std::string qvVeskViewMachineTree::MakeUniqueNodeName(const std::string& base) const
{
    std::string prefix;
    int next = TrailingNumber(base, prefix) + 1;
    std::string candidate = base;
    const wxTreeItemId root = m_tree->GetRootItem();
    while (FindItemByName(root, candidate).IsOk())
        candidate = prefix + misc::from_value(next++);
    return candidate;
}

// Looks at the item itself, then depth first through its children, and returns the first match. An
// invalid item or no match gives an invalid id, so callers test IsOk.
wxTreeItemId qvVeskViewMachineTree::FindItemByName(const wxTreeItemId& item,
                                                   const std::string& name) const
{
    if (!item.IsOk())
        return wxTreeItemId();
    const Node* node = m_tree->GetItemNode(item);
    if (node != nullptr && node->m_id == name)
        return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
         child = m_tree->GetNextChild(item, cookie))
    {
        const wxTreeItemId found = FindItemByName(child, name);
        if (found.IsOk())
            return found;
    }
    return wxTreeItemId();
}

// The node is known neither to the core nor to the tree yet. The caller still sets the owner and
// file and then hands it to AddChildNode.
qvVeskanMDefNodePtr qvVeskViewMachineTree::NewNode(int kind, const std::string& base) const
{
    qvVeskanMDefNodePtr node(Node::Alloc());
    node->m_kind = kind;
    node->m_id = MakeUniqueNodeName(base);
    return node;
}

// The core comes first: if it refuses the node, the tree is unchanged and the smart pointer frees
// the node. After that, release hands it to the new item. The parent item must have a node, as it
// is dereferenced here.
wxTreeItemId qvVeskViewMachineTree::AddChildNode(const wxTreeItemId& parent,
                                                 qvVeskanMDefNodePtr node)
{
    GetDefinition().AddNode(*m_tree->GetItemNode(parent), *node);
    return m_tree->InsertNodeItem(parent, node.release());
}

// False when the user cancels; the node's file is then left as it was.
bool qvVeskViewMachineTree::ChooseGeometryFile(qvVeskanMDefNode& node) const
{
    // Open mode, the file must exist.
    const unsigned long kFileMustExist = 0x1000;
    platform::kit::qvBcgDialogFile dialog(
        true, "stl", "*.stl", kFileMustExist,
        GetResourceText(47, kNames) + " (*.stl)|*.stl| (*.asc)|*.asc||",
        platform::kit::ToHandle(const_cast<qvVeskViewMachineTree*>(this)));
    if (dialog.DoModal() != platform::kit::qvBcgDialogFile::kOk)
        return false;
    node.m_geometryFile = dialog.GetPathName();
    return true;
}

void qvVeskViewMachineTree::AddNodeUnderSelection(qvVeskanMDefNode* node)
{
    // Ownership is taken before the first check, so an early return frees the node.
    qvVeskanMDefNodePtr owned(node);
    const wxTreeItemId parent = GetSelectedItem();
    const Node* parentNode = m_tree->GetItemNode(parent);
    if (parentNode == nullptr)
        return;
    // A geometry needs a file, so cancelling the dialog cancels the whole command before the core
    // is touched.
    if (owned->m_kind == Node::kGeometry && !ChooseGeometryFile(*owned))
        return;
    RunEdit(
        [&]
        {
            owned->m_owner = OwnerBelow(*parentNode, owned->m_owner);
            owned->m_visible = true;
            qvVeskanMDef& mdef = GetDefinition();
            // The plain pointer is kept because the next line moves the owning one away; the node
            // itself lives on in the tree's item.
            Node* added = owned.get();
            const wxTreeItemId item = AddChildNode(parent, std::move(owned));
            const int kind = added->m_kind;
            if (IsDynamicElement(kind) || kind == Node::kFixture)
                mdef.SetVisibility(*added, true);
            qvVeskGuiController* controller = GetGuiController();
            // Done before the selection changes, so that the axes are up to date when the new node
            // is shown.
            if (IsAxis(kind) && controller != nullptr)
                controller->UpdateAxesRepresentation();
            // Selecting the new item runs OnTreeSelectionChanged, which hands the node to the
            // controller.
            m_tree->SelectItem(item);
            if (controller != nullptr)
                controller->UpdateGUI(true);
        });
}

// Makes a transformation below the selection and lets the callback fill it. Both share one
// RunEdit, so a member that fails also leads to a rebuild. The callback gets the owner because the
// members must carry the same one as their transformation.
void qvVeskViewMachineTree::AddSet(int transformationName,
                                   const std::function<void(const wxTreeItemId& transformation,
                                                            const std::string& owner)>& members)
{
    const wxTreeItemId parent = GetSelectedItem();
    const Node* parentNode = m_tree->GetItemNode(parent);
    if (parentNode == nullptr)
        return;
    RunEdit(
        [&]
        {
            // Below the machine the owner is empty, which FillContextMenu takes as the machine's
            // own node.
            const std::string owner = OwnerBelow(*parentNode, "");
            qvVeskanMDefNodePtr transformation =
                NewNode(Node::kTransformation, GetResourceText(transformationName, kNames));
            transformation->m_owner = owner;
            const wxTreeItemId item = AddChildNode(parent, std::move(transformation));
            members(item, owner);
            m_tree->Expand(item);
            m_tree->SelectItem(item);
            if (qvVeskGuiController* controller = GetGuiController())
                controller->UpdateGUI(true);
        });
}

void qvVeskViewMachineTree::AddWorkpieceSet()
{
    AddSet(146,
           [this](const wxTreeItemId& transformation, const std::string& owner)
           {
               for (const auto& member : kWorkpieceSet)
               {
                   // Nodes are named and added one at a time, so each name already takes the
                   // members before it into account. The file follows from that unique ID: path2
                   // gets path2.asc.
                   qvVeskanMDefNodePtr node =
                       NewNode(member.kind, GetResourceText(member.nameText, kNames));
                   node->m_owner = owner;
                   node->m_geometryFile = node->m_id + member.fileExtension;
                   AddChildNode(transformation, std::move(node));
               }
           });
}

void qvVeskViewMachineTree::AddToolSet()
{
    AddSet(147,
           [this](const wxTreeItemId& transformation, const std::string& owner)
           {
               qvVeskanMDefNodePtr tool = NewNode(Node::kTool, GetResourceText(40, kNames));
               tool->m_owner = owner;
               AddChildNode(transformation, std::move(tool));
           });
}

// For a check of tools against workpieces the two groups are filled from the core's present lists;
// otherwise they start empty for the user to fill.
void qvVeskViewMachineTree::AddCollisionCheck(bool toolWorkpiece)
{
    if (GetSelectedNode() == nullptr)
        return;
    qvVeskanMDefNodePtr node;
    // Nothing has been changed at this point, so a failure is reported without a rebuild.
    if (!RunReported(
            [&]
            {
                node = NewNode(Node::kCollisionCheck, GetResourceText(149, kNames));
                if (toolWorkpiece)
                {
                    node->m_group1 = GetDefinition().GetWorkpieces();
                    node->m_group2 = GetDefinition().GetTools();
                }
            }))
        return;
    AddNodeUnderSelection(node.release());
}

// Goes down until it meets a dynamic element, sets that one and does not look below it. The item
// it is called with is not changed itself, only what lies beneath.
void qvVeskViewMachineTree::SetDynamicElementsVisibility(const wxTreeItemId& item, bool show)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
         child = m_tree->GetNextChild(item, cookie))
    {
        Node* node = m_tree->GetItemNode(child);
        if (node != nullptr && IsDynamicElement(node->m_kind))
        {
            qvVeskanMDef& mdef = GetDefinition();
            // Reads the node's present data from the core before its visibility is set.
            mdef.GetNodeData(*node);
            mdef.SetVisibility(*node, show);
        }
        else
            SetDynamicElementsVisibility(child, show);
    }
}

void qvVeskViewMachineTree::DeleteItemSubtree(const wxTreeItemId& item)
{
    // One RunEdit encloses the whole recursion. Wrapping each level instead would rebuild the tree
    // under the outer levels, which still hold item ids.
    RunEdit([&] { DeleteSubtree(item); });
}

// Deletes from the leaves upwards, so a node has lost its children before the core removes it. For
// the machine just the children go; the machine itself stays.
void qvVeskViewMachineTree::DeleteSubtree(const wxTreeItemId& item)
{
    Node* node = m_tree->GetItemNode(item);
    // A tool's parts are the GUI's: they go with their tool only.
    if (node == nullptr || IsToolPart(node->m_kind))
        return;
    // A tool's children are parts the core does not know as nodes to remove, so they are not
    // visited and vanish with the tool's item.
    if (node->m_kind != Node::kTool)
    {
        // The ids are collected first, because deleting an item while walking its siblings would
        // upset the walk.
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie))
            children.push_back(child);
        for (const wxTreeItemId& child : children)
            DeleteSubtree(child);
    }
    if (node->m_kind == Node::kMachine)
        return;
    // If the core refuses, the item is still in the tree and RunEdit restores the rest.
    GetDefinition().RemoveNode(*node);
    qvVeskGuiController* controller = GetGuiController();
    if (IsAxis(node->m_kind) && controller != nullptr)
        controller->UpdateAxesRepresentation();
    // This has to come before Delete, while the item and its node still exist. The node must not
    // be used after Delete.
    m_tree->ForgetShownNodeWithin(item);
    m_tree->Delete(item);
}

// Copies the node and asks the core, not the tree, for its children, level by level. On an
// exception the entry is only partly filled, and the caller has to clear it.
void qvVeskViewMachineTree::CopyNodeSubtree(ClipboardEntry& entry,
                                            const qvVeskanMDefNode& node) const
{
    entry.node.reset(Node::Alloc(node));
    std::vector<Node*> list;
    try
    {
        GetDefinition().GetChildren(node, list);
        // Sized once before the recursion, so the entries filled by reference do not move.
        entry.children.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            CopyNodeSubtree(entry.children[i], *list[i]);
            Node::Free(list[i]);
            // Set to null so that the cleanup in the catch block does not free the same node twice
            // if a later child fails.
            list[i] = nullptr;
        }
    }
    catch (...)
    {
        for (Node* child : list)
            Node::Free(child);
        throw;
    }
}

// The entry is only read, so the same copy can be pasted again. The axes are updated once after
// the whole subtree, and also after a failed paste, which may have added some of them.
void qvVeskViewMachineTree::PasteEntry(const wxTreeItemId& item, const ClipboardEntry& entry)
{
    if (entry.node == nullptr)
        return;
    RunEdit([&] { PasteSubtree(item, entry); });
    qvVeskGuiController* controller = GetGuiController();
    if (HasAxis(entry) && controller != nullptr)
        RunReported([controller] { controller->UpdateAxesRepresentation(); });
}

void qvVeskViewMachineTree::PasteSubtree(const wxTreeItemId& item, const ClipboardEntry& entry)
{
    if (entry.node == nullptr)
        return;
    qvVeskanMDefNodePtr node(Node::Alloc(*entry.node));
    // The copy keeps its other data but needs a free ID: if X is still in the tree, it is pasted
    // as X1, and after a cut it can be X again.
    node->m_id = MakeUniqueNodeName(entry.node->m_id);
    const wxTreeItemId added = AddChildNode(item, std::move(node));
    if (qvVeskGuiController* controller = GetGuiController())
        controller->UpdateGUI(true);
    // The parent is in the core and the tree by now, so its children have a node to be added to.
    for (const ClipboardEntry& child : entry.children)
        PasteSubtree(added, child);
}

// The search starts at the selection itself, so a selected axis counts as its own enclosing axis.
// An invalid id means there is none up to the root.
wxTreeItemId qvVeskViewMachineTree::FindEnclosingAxisItem() const
{
    for (wxTreeItemId item = GetSelectedItem(); item.IsOk(); item = m_tree->GetItemParent(item))
    {
        const Node* node = m_tree->GetItemNode(item);
        if (node != nullptr && IsAxis(node->m_kind))
            return item;
    }
    return wxTreeItemId();
}

// Stops at further axes, since an adapter below one of them belongs to that axis. IDs that start
// with head_adapter match, so a numbered one such as head_adapter1 is found too.
bool qvVeskViewMachineTree::HasHeadAdapterBelow(const wxTreeItemId& item) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
         child = m_tree->GetNextChild(item, cookie))
    {
        const Node* node = m_tree->GetItemNode(child);
        if (node == nullptr || IsAxis(node->m_kind))
            continue;
        if (node->m_kind == Node::kTransformation && node->m_id.compare(0, 12, kHeadAdapter) == 0)
            return true;
        if (HasHeadAdapterBelow(child))
            return true;
    }
    return false;
}

void qvVeskViewMachineTree::RefreshPropertyView()
{
    if (qvVeskGuiController* controller = GetGuiController())
        controller->SelectMachineNode(GetSelectedNode());
}

// --- the context menu ------------------------------------------------------

void qvVeskViewMachineTree::FillContextMenu(wxMenu* popup)
{
    // The menu is built in blocks: display commands first, then, in edit mode, the commands that
    // add nodes, and last copy, paste, cut and delete. It depends on the selection, so the item
    // must be selected before.
    if (popup == nullptr)
        return;
    // The same menu object is filled again, so the items of the last call go first; deleting at
    // position 0 until none is left also takes the submenus along.
    while (popup->GetMenuItemCount() > 0)
        popup->Destroy(popup->FindItemByPosition(0));
    const wxTreeItemId item = GetSelectedItem();
    Node* node = m_tree->GetItemNode(item);
    // The texts below depend on visibility and transparency, so the node is read from the core
    // first. If that fails, the menu stays empty.
    if (node == nullptr || !RunReported([&] { GetDefinition().GetNodeData(*node); }))
        return;
    const int kind = node->m_kind;
    wxMenu& menu = *popup;

    // A node with an owner belongs to a head and gets no commands for visibility or transparency.
    const bool ownNode = node->m_owner.empty();
    switch (kind)
    {
    case Node::kMachine:
    case Node::kTranslationAxis:
    case Node::kRotationAxis:
    case Node::kTransformation:
    case Node::kHead:
        if (ownNode && kind != Node::kHead)
        {
            AppendCommand(menu, kShowDynamic);
            AppendCommand(menu, kHideDynamic);
        }
        if (!m_tree->IsSubtreeExpanded(item))
            AppendCommand(menu, kShowFullTree);
        break;
    case Node::kCollisionCheck:
    case Node::kMagazine:
        break;
    default:
        if (ownNode)
        {
            // The text names what the click will do: a visible node gets text 31, the one
            // kHideDynamic uses, and a hidden one 30, as for kShowDynamic.
            AppendCommand(menu, kToggleVisibility, node->m_visible ? 31 : 30);
            AppendCommand(menu, kToggleTransparency, node->m_transparency > 0.0f ? 33 : 32);
        }
        break;
    }

    const qvVeskanFacade* core = GetCore();
    // What follows changes the definition and is left out when the machine is not being edited.
    if (core == nullptr || core->GetDisableMachineConfig() || !core->IsMachineInEditMode())
        return;

    // Below the machine, an axis, a transformation or a head new nodes go.
    if (kind == Node::kMachine || IsAxis(kind) || kind == Node::kTransformation ||
        kind == Node::kHead)
    {
        SeparateIfItems(menu);
        AppendSubMenu(menu, 15, {37295, 37296, 37297, 37301});
        AppendSubMenu(menu, 16, {37298, 37299, 37300, 37302});
        auto* transformations = new wxMenu;
        for (int command : {37303, 37304, 37305})
            AppendCommand(*transformations, command);
        const wxTreeItemId axis = FindEnclosingAxisItem();
        // One adapter per axis: the command is offered when an axis encloses the selection and no
        // adapter lies below it before the next axis.
        if (axis.IsOk() && !HasHeadAdapterBelow(axis))
            AppendCommand(*transformations, kAddHeadAdapter);
        AppendCommand(*transformations, 37306);
        menu.AppendSubMenu(transformations, platform::kit::FromAnsi(MenuText(17)));
        // Single workpieces, stocks or tools go directly under a transformation or a head.
        // Elsewhere just the sets are offered, as they bring their own transformation.
        if (kind == Node::kTransformation || kind == Node::kHead)
            AppendSubMenu(
                menu, 52,
                {37307, 37317, 37309, 37310, 37313, 37308, kAddWorkpieceSet, kAddToolSet});
        else
            AppendSubMenu(menu, 52, {kAddWorkpieceSet, kAddToolSet});
        AppendCommand(menu, kAddGeometry);
        if (kind == Node::kMachine)
        {
            AppendSubMenu(menu, 21, {kAddToolWorkpieceCheck, kAddCollisionCheck});
            AppendCommand(menu, kAddMagazine);
        }
    }
    else if (kind == Node::kMagazine)
        AppendCommand(menu, kAddHead);

    // Copy, paste, cut and delete share one separator. Copy puts it in; where copy is not offered,
    // the next command of the block does so.
    bool copyAdded = false;
    if (kind != Node::kMachine && kind != Node::kMagazine)
    {
        SeparateIfItems(menu);
        AppendCommand(menu, kCopy);
        copyAdded = true;
    }
    const Node* clip = m_clipboard.node.get();
    const bool pasteTarget = kind == Node::kTranslationAxis || kind == Node::kRotationAxis ||
                             kind == Node::kTransformation || kind == Node::kHead;
    // A copied collision check can be pasted under the machine alone, while other copies also go
    // under axes, transformations and heads.
    if (clip != nullptr &&
        (kind == Node::kMachine || (pasteTarget && clip->m_kind != Node::kCollisionCheck)))
    {
        if (!copyAdded)
            SeparateIfItems(menu);
        AppendCommand(menu, kPaste);
    }
    bool canDelete = false;
    // The core decides whether the node may go. If asking fails, the error is reported and neither
    // cut nor delete is offered.
    if (kind != Node::kMachine &&
        RunReported([&] { canDelete = GetDefinition().IsCanDelete(*node); }) && canDelete)
    {
        if (!copyAdded)
            SeparateIfItems(menu);
        AppendCommand(menu, kCut);
        AppendCommand(menu, kDelete);
    }
}

void qvVeskViewMachineTree::OnUpdatePaste(wxUpdateUIEvent& event)
{
    const Node* node = GetSelectedNode();
    const Node* clip = m_clipboard.node.get();
    bool enable = false;
    // Disabled while nothing is copied or selected. A collision check in the clipboard enables the
    // command on the machine and nowhere else.
    if (node != nullptr && clip != nullptr)
        enable = node->m_kind == Node::kMachine ||
                 (clip->m_kind != Node::kCollisionCheck &&
                  (IsAxis(node->m_kind) || node->m_kind == Node::kTransformation));
    event.Enable(enable);
}

void qvVeskViewMachineTree::OnUpdateToolWorkpiece(wxUpdateUIEvent& event)
{
    bool enable = false;
    RunReported(
        [&]
        {
            // Such a check needs something on both sides. Without a definition, or after an error,
            // the command stays disabled.
            if (qvVeskanMDef* mdef = m_tree->GetMDef())
                enable = !mdef->GetWorkpieces().empty() && !mdef->GetTools().empty();
        });
    event.Enable(enable);
}

void qvVeskViewMachineTree::OnMenuCommand(wxCommandEvent& event)
{
    // Commands that act on the present subtree or add several nodes are handled in the switch;
    // what is left is looked up in kNodeCommands and makes one node.
    const int command = platform::kit::GetCommandOfWxId(event.GetId());
    const wxTreeItemId item = GetSelectedItem();
    Node* node = m_tree->GetItemNode(item);
    if (node == nullptr)
        return;
    qvVeskGuiController* controller = GetGuiController();
    const auto render = [controller]
    {
        if (controller != nullptr)
            controller->ForceGLSceneRedraw();
    };
    switch (command)
    {
    case kShowFullTree:
        m_tree->ExpandAll(item);
        m_tree->EnsureVisible(item);
        return;
    case kToggleVisibility:
    case kToggleTransparency:
        if (RunReported(
                [&]
                {
                    qvVeskanMDef& mdef = GetDefinition();
                    // Read before toggling, so that the node holds the core's present state and
                    // not an older one.
                    mdef.GetNodeData(*node);
                    if (command == kToggleVisibility)
                        mdef.TogleVisibility(*node);
                    else
                        mdef.TogleTransparency(*node);
                }))
        {
            render();
            // The toggle changed the node in the core, so the shown properties have to be read
            // again.
            RefreshPropertyView();
        }
        return;
    case kShowDynamic:
    case kHideDynamic:
        RunReported([&] { SetDynamicElementsVisibility(item, command == kShowDynamic); });
        render();
        if (command == kShowDynamic)
            RefreshPropertyView();
        return;
    case kCopy:
    case kCut:
        // The former copy is given up before the new one is made, so it is gone even if copying
        // fails.
        m_clipboard.Clear();
        if (!RunReported([&] { CopyNodeSubtree(m_clipboard, *node); }))
        {
            // Half a subtree is no copy.
            m_clipboard.Clear();
            return;
        }
        if (command == kCopy)
            return;
        // A cut deletes what it copied.
        [[fallthrough]];
    case kDelete:
        // A cut arrives here after its copy succeeded, so a failed copy does not delete anything.
        DeleteItemSubtree(item);
        if (controller != nullptr)
            controller->UpdateGUI(true);
        return;
    case kPaste:
    {
        // A refused paste builds the tree anew: the target is found again.
        const std::string target = node->m_id;
        PasteEntry(item, m_clipboard);
        // Both the success and the failure of the paste end here; if the target no longer exists,
        // the selection is left alone.
        const wxTreeItemId pasted = FindItemByName(m_tree->GetRootItem(), target);
        if (pasted.IsOk())
        {
            m_tree->ExpandAll(pasted);
            m_tree->SelectItem(pasted);
        }
        return;
    }
    case kAddWorkpieceSet:
        AddWorkpieceSet();
        return;
    case kAddToolSet:
        AddToolSet();
        return;
    case kAddToolWorkpieceCheck:
    case kAddCollisionCheck:
        AddCollisionCheck(command == kAddToolWorkpieceCheck);
        return;
    default:
        break;
    }
    const NodeCommand* row = FindNodeCommand(command);
    if (row == nullptr)
        return;
    qvVeskanMDefNodePtr added(Node::Alloc());
    if (!RunReported(
            [&]
            {
                added->m_kind = row->kind;
                // The magazine is the one kind left without an ID. A nameText of 0 means that the
                // literal name is the base.
                if (row->kind != Node::kMagazine)
                    added->m_id = MakeUniqueNodeName(
                        row->nameText != 0 ? GetResourceText(row->nameText, kNames) : row->name);
                std::copy(row->direction, row->direction + 3, added->m_direction);
                if (row->fileExtension != nullptr)
                    added->m_geometryFile = added->m_id + row->fileExtension;
                // A head starts out with its ID as display name.
                if (row->kind == Node::kHead)
                    added->m_displayName = added->m_id;
            }))
        return;
    // The receiver owns the node from here on, sets its owner and, for a geometry, asks for the
    // file.
    AddNodeUnderSelection(added.release());
}

// --- the toolbar -----------------------------------------------------------

void qvVeskViewMachineTree::OnToolbarCommand(wxCommandEvent& event)
{
    const int command = platform::kit::GetCommandOfWxId(event.GetId());
    qvVeskGuiController* controller = GetGuiController();
    qvVeskanFacade* core = GetCore();
    // Details are a matter of the tree's labels alone, so this works without a controller or a
    // core.
    if (command == kShowDetails)
    {
        m_tree->SetShowDetails(!m_tree->GetShowDetails());
        RunReported([this] { m_tree->RefreshLabels(); });
        return;
    }
    if (controller == nullptr || core == nullptr)
        return;
    switch (command)
    {
    case kNewMachine:
        RunReported(
            [&]
            {
                // The new definition is made before edit mode is switched on, so that the editing
                // starts on it.
                core->NewMachineDefinition();
                controller->MachineEdit(true);
            });
        break;
    case kOpenMachine:
        if (qvVeskFrame* frame = controller->GetFrame())
        {
            // Opening is left to the frame's own command, and ProcessEvent runs its handler before
            // returning.
            wxCommandEvent open(wxEVT_MENU, platform::kit::GetWxCommandId(kFrameOpenMachine));
            frame->GetEventHandler()->ProcessEvent(open);
        }
        break;
    case kSaveMachine:
    {
        const std::string name = core->GetMachineFileName();
        // A machine without a file name has not been given a place yet, so the user is asked for
        // one.
        if (name.empty())
            SaveMachineAs();
        else
            RunReported([&] { core->SaveMachineDefinition(name); });
        break;
    }
    case kSaveMachineAs:
        SaveMachineAs();
        break;
    case kEditMachine:
        RunReported([controller] { controller->ToggleMachineEdit(); });
        break;
    default:
        break;
    }
}

void qvVeskViewMachineTree::SaveMachineAs()
{
    RunReported(
        [this]
        {
            platform::kit::qvBcgDialogFile dialog(false, "xml", "*.xml", 0,
                                                  qvVeskFrame::GetMachineFileFilter(),
                                                  platform::kit::ToHandle(this));
            if (dialog.DoModal() != platform::kit::qvBcgDialogFile::kOk)
                return;
            const std::string path = dialog.GetPathName();
            // If saving throws, the next lines are skipped and the frame keeps its old document
            // path. Core and controller were checked by the caller.
            GetCore()->SaveMachineDefinition(path);
            if (qvVeskFrame* frame = GetGuiController()->GetFrame())
                frame->SetDocumentPath(path);
        });
}

void qvVeskViewMachineTree::OnUpdateToolbarCommand(wxUpdateUIEvent& event)
{
    const int command = platform::kit::GetCommandOfWxId(event.GetId());
    const qvVeskGuiController* controller = GetGuiController();
    const qvVeskanFacade* core = GetCore();
    if (command == kShowDetails)
    {
        event.Enable(controller != nullptr);
        event.Check(m_tree->GetShowDetails());
        return;
    }
    const std::string machine = core != nullptr ? core->GetMachineFileName() : "";
    // A new machine without a file name does not count as unavailable, so it can still be saved; a
    // named one must have its definition available.
    const bool unavailable = !machine.empty() && !qvIMachineStream(machine).IsDefinitionAvailable();
    // The layout settings can switch the machine commands off as a group, for new and open as well
    // as for both ways of saving.
    const bool machineMenu =
        controller != nullptr && controller->GetParams().GetLayoutParams().GetEnableMenuMachine();
    switch (command)
    {
    case kNewMachine:
    case kOpenMachine:
        event.Enable(machineMenu);
        break;
    case kSaveMachine:
    case kSaveMachineAs:
        event.Enable(!unavailable && machineMenu);
        break;
    case kEditMachine:
        if (unavailable)
            event.Enable(false);
        else if (controller == nullptr || core == nullptr || core->GetDisableMachineConfig())
        {
            event.Enable(false);
            event.Check(false);
        }
        else
        {
            event.Enable(true);
            event.Check(core->IsMachineInEditMode());
        }
        break;
    default:
        break;
    }
}

// --- the tree's notifications ----------------------------------------------

void qvVeskViewMachineTree::OnTreeRightClick(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    // The context menu and its commands work on the selection, so the clicked item has to be
    // selected before the menu is filled.
    m_tree->SelectItem(item);
    // The event gives the point within the tree, but the menu wants it on the screen.
    const wxPoint point = m_tree->ClientToScreen(event.GetPoint());
    m_tree->ShowNodeContextMenu(item, point.x, point.y);
}

void qvVeskViewMachineTree::OnTreeSelectionChanged(wxTreeEvent& event)
{
    event.Skip();
    qvVeskanMDef* mdef = m_tree->GetMDef();
    qvVeskGuiController* controller = GetGuiController();
    if (mdef == nullptr || controller == nullptr)
        return;
    // The node comes from the event's item, the one newly selected.
    Node* node = m_tree->GetItemNode(event.GetItem());
    RunReported(
        [&]
        {
            // The old highlight is cleared first, so that the selected node alone stands out. The
            // properties get the node before it is highlighted.
            mdef->UnhighlightAll();
            controller->SelectMachineNode(node);
            if (node != nullptr)
                mdef->Highlight(*node);
        });
}

void qvVeskViewMachineTree::OnTreeKillFocus(wxFocusEvent& event)
{
    // The highlight goes with the focus, while the selection and the shown properties stay. Skip
    // lets the tree handle the event itself as well.
    event.Skip();
    if (qvVeskanMDef* mdef = m_tree->GetMDef())
        RunReported([mdef] { mdef->UnhighlightAll(); });
}
