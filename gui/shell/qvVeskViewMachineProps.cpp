/*
 * Shows the core's data for one machine node in one of three panes that share the same space, and
 * writes edits straight back. ShowNode loads the node from the core and picks the pane;
 * AddProperties gives the list's rows keys made from text ids, and ApplyChange and RefreshValues
 * use those keys to find the node's fields again. An accepted change first alters the node held in
 * m_node and then goes to the core through SetNodeData, after which the scene and the tree's
 * labels are brought up to date. When the core throws, ReportAndRebuild reports it and queues a
 * rebuild.
 */
#include "gui/shell/qvVeskViewMachineProps.h"

#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMachineTree.h"
#include "gui/shell/qvVeskProp.h"
#include "gui/shell/qvVeskSliderProp.h"
#include "gui/shell/qvVeskTransformGrid.h"
#include "gui/shell/qvVeskViewMachine.h"
#include "gui/shell/qvVeskViewMachineTree.h"
#include "outside/veskan/core/qvIVeskinViewService.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/qvVeskanMDef.h"
#include "outside/veskan/model/qvVeskanUtils.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitText.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/propgrid/propgrid.h>

#include <cmath>

const char* const qvVeskViewMachineProps::kSection = "VeskProperties";

namespace
{

using Node = qvVeskanMDefNode;
using View = qvVeskViewMachineProps;

// These serve both as the labels of the axis rows and as the endings of their keys.
const char* const kAxisKeys[] = {"X", "Y", "Z"};
// TextOfKey skips the prefix with Mid(1), so it has to stay one character long.
const char* const kKeyPrefix = "P";

// The rows of each kind, in their order.
enum Row
{
    kRowId,
    kRowName,
    kRowVisible,
    kRowShowSlider,
    kRowColor,
    kRowToolColors,
    kRowTransparency,
    kRowReflectivity,
    kRowGeometry,
    kRowReflection,
    kRowDirection,
    kRowCenter,
    kRowLimits
};

// The order of a list here is the order on screen. Collision checks and transformations have no
// entry because ShowNode gives them their own panes before it asks for rows; a kind that is not
// listed gets an empty list.
std::vector<Row> RowsOfKind(int kind)
{
    switch (kind)
    {
    case Node::kMachine:
        return {kRowName};
    case Node::kTranslationAxis:
        return {kRowId, kRowShowSlider, kRowDirection, kRowLimits};
    case Node::kRotationAxis:
        return {kRowId, kRowShowSlider, kRowDirection, kRowCenter, kRowLimits};
    case Node::kGeometry:
    case Node::kWorkpiece:
    case Node::kFixture:
        return {kRowId,           kRowVisible,  kRowColor,     kRowTransparency,
                kRowReflectivity, kRowGeometry, kRowReflection};
    case Node::kTool:
        return {kRowId,           kRowVisible,      kRowToolColors,
                kRowTransparency, kRowReflectivity, kRowReflection};
    case Node::kStock:
    case Node::kInitialStock:
        return {kRowId, kRowVisible, kRowColor, kRowTransparency, kRowReflectivity, kRowReflection};
    case Node::kToolPath:
        return {kRowId, kRowVisible};
    case Node::kHead:
        return {kRowId};
    case Node::kToolExtension:
    case Node::kToolHolder:
    case Node::kToolCutting:
    case Node::kToolShank:
        return {kRowId, kRowVisible, kRowColor, kRowTransparency, kRowReflectivity};
    default:
        return {};
    }
}

wxString PropText(int id)
{
    return platform::kit::FromAnsi(GetResourceText(static_cast<uint32_t>(id), View::kSection));
}

// IDs and display names are converted as ANSI text, while the file paths of a node are treated as
// UTF-8.
wxString FromAnsi(const std::string& text)
{
    return platform::kit::FromAnsi(text);
}

// The slider rows work in whole numbers: 49.5 becomes 50, since lround rounds halves away from
// zero.
long Percent(float value)
{
    return std::lround(value);
}

// The node's colour field of a colour row.
uint32_t* ColorField(Node& node, int text)
{
    switch (text)
    {
    case View::kTextColor:
        return &node.m_color;
    case View::kTextCuttingColor:
        return &node.m_cuttingColor;
    case View::kTextShaftColor:
        return &node.m_shaftColor;
    case View::kTextExtensionColor:
        return &node.m_extensionColor;
    case View::kTextHolderColor:
        return &node.m_holderColor;
    // Callers dereference the result without a check, so they must pass one of the five colour
    // texts.
    default:
        return nullptr;
    }
}

// The node's three floats of a group row.
float* VectorField(Node& node, int text)
{
    // Null for a text other than the two groups; callers index the result at once and therefore
    // test the text first.
    return text == View::kTextDirection ? node.m_direction
                                        : (text == View::kTextCenter ? node.m_center : nullptr);
}

// The key of an axis row of a group: the group's key and the axis.
wxString AxisKey(int group, int axis)
{
    // The X row of the direction group (text 5) gets the key P5X. The group is part of the key
    // because direction and centre can be in the list together and both have an X, Y and Z.
    return View::Key(group) + kAxisKeys[axis];
}

// Gives 0 to 2 for the group's X, Y and Z rows and -1 for a key of another row, so P8Y in group 8
// gives 1.
int AxisIndex(int group, const wxString& key)
{
    for (int i = 0; i < 3; ++i)
        if (key == AxisKey(group, i))
            return i;
    return -1;
}

// A group of three floats, its rows editable with the view.
wxPGProperty* AppendVector(wxPropertyGrid& list, int text, const float* values, bool editable)
{
    wxPGProperty* group = list.Append(new wxPropertyCategory(PropText(text), View::Key(text)));
    for (int i = 0; i < 3; ++i)
    {
        wxPGProperty* row =
            list.AppendIn(group, new wxFloatProperty(kAxisKeys[i], AxisKey(text, i), values[i]));
        row->SetAttribute(wxPG_FLOAT_PRECISION, 6);
        // Without editing the rows still show their values but take no input.
        row->Enable(editable);
    }
    return group;
}

} // namespace

wxString qvVeskViewMachineProps::Key(int text)
{
    // Text 22 gives P22. Keys rest on the id and not on the translated label, so a change of
    // language does not break the lookups.
    return wxString::Format("%s%d", kKeyPrefix, text);
}

// P22 gives 22. P5X gives 0, because ToLong fails unless the whole rest of the key is a number;
// ApplyChange therefore identifies axis rows by their group.
int qvVeskViewMachineProps::TextOfKey(const wxString& key)
{
    long text = 0;
    if (!key.StartsWith(kKeyPrefix) || !key.Mid(1).ToLong(&text))
        return 0;
    return static_cast<int>(text);
}

qvVeskViewMachineProps::qvVeskViewMachineProps(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN)
{
    const wxSize client = GetClientSize();
    m_list = new wxPropertyGrid(this, kListId, wxPoint(0, 0), client,
                                wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER);
    m_grid = new qvVeskTransformGrid(this, kGridId);
    m_grid->SetUp(GetResourceTextOrLabel(kTextId, kSection),
                  GetResourceTextOrLabel(kTextGridDirection, kSection),
                  GetResourceTextOrLabel(kTextOffset, kSection));
    // The list is the pane to start with; ShowOnly swaps the panes later.
    m_grid->Hide();
    // The page is made as a child of this panel. Its window is used for showing and sizing, its
    // control for the controller and its object for the two name lists.
    m_page = RequireVeskAnalysisWindows().CreateCollisionPage(this);
    m_list->Bind(wxEVT_PG_CHANGED, &qvVeskViewMachineProps::OnPropertyChanged, this);
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &qvVeskViewMachineProps::OnGridCellChanged, this);
    Bind(platform::kit::QV_EVT_KIT_MESSAGE, &qvVeskViewMachineProps::OnKitMessage, this);
    Bind(wxEVT_SIZE, &qvVeskViewMachineProps::OnSize, this);
}

qvVeskViewMachineProps::~qvVeskViewMachineProps() = default;

void qvVeskViewMachineProps::SetGuiController(qvVeskGuiController* controller)
{
    qvVeskGuiControl::SetGuiController(controller);
    // The collision page is a GUI control of its own and needs the same controller as this view.
    m_page.control->SetGuiController(controller);
}

// Looked up anew at each call, so a definition replaced in the core is not held here. Null when
// the controller, the core or the definition is absent.
qvVeskanMDef* qvVeskViewMachineProps::GetMDef() const
{
    const qvVeskGuiController* controller = GetGuiController();
    qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    return core != nullptr ? core->GetMDef() : nullptr;
}

// The tree is reached through the frame, since this view holds no pointer to its neighbour; a link
// missing on the way gives null, and callers then skip the tree's updates.
qvVeskMachineTree* qvVeskViewMachineProps::GetTree() const
{
    const qvVeskGuiController* controller = GetGuiController();
    const qvVeskFrame* frame = controller != nullptr ? controller->GetFrame() : nullptr;
    const qvVeskViewMachineTree* view = frame != nullptr ? frame->GetMachineTreeView() : nullptr;
    return view != nullptr ? view->GetTree() : nullptr;
}

// True when there is a core, machine configuration is not disabled in it and it is in edit mode.
// ShowNode relies on this test to know that a controller and a core exist before it reads the
// node.
bool qvVeskViewMachineProps::IsEditable() const
{
    const qvVeskGuiController* controller = GetGuiController();
    const qvVeskanFacade* core = controller != nullptr ? controller->GetCoreFacade() : nullptr;
    return core != nullptr && !core->GetDisableMachineConfig() && core->IsMachineInEditMode();
}

// Shows the given pane and hides the other two in one pass, so two panes are not left lying over
// each other.
void qvVeskViewMachineProps::ShowOnly(wxWindow* child)
{
    for (wxWindow* window :
         {static_cast<wxWindow*>(m_list), static_cast<wxWindow*>(m_grid), m_page.window})
        window->Show(window == child);
}

// The node is borrowed, not owned: whoever deletes it must have this view let go of it first, by
// null here or by ClearNode. The old rows and name lists are dropped before m_node changes, then
// the core's data is read into the node and its kind picks the pane.
void qvVeskViewMachineProps::ShowNode(qvVeskanMDefNode* node)
{
    // No node is always let go, edited or not: its item may be going.
    if (node == nullptr)
    {
        ClearNode();
        return;
    }
    if (!IsEditable())
        return;
    m_list->Clear();
    // The panes must not keep the lists of a node that may go.
    SetCollisionNames(nullptr, nullptr);
    // Set before the load because FillGrid and AddProperties work on m_node. If the load fails,
    // the queued rebuild deals with the node.
    m_node = node;
    try
    {
        // The node in the tree may lag behind the core, so its fields are read again before they
        // are shown.
        GetMDef()->GetNodeData(*node);
    }
    catch (...)
    {
        ReportAndRebuild();
        return;
    }
    if (node->m_kind == Node::kCollisionCheck)
    {
        ShowOnly(m_page.window);
        // The page gets pointers to the node's own vectors and not copies, so they stay valid just
        // as long as the node does.
        SetCollisionNames(&node->m_group1, &node->m_group2);
        return;
    }
    if (node->m_kind == Node::kTransformation)
    {
        ShowOnly(m_grid);
        FillGrid();
        return;
    }
    ShowOnly(m_list);
    try
    {
        AddProperties(node->m_kind);
    }
    catch (...)
    {
        // The list shows what it got.
    }
    m_list->RefreshGrid();
    // Direction, centre and limits are categories; expanding them brings their rows into view.
    m_list->ExpandAll();
    m_list->Refresh();
}

// Turns the kind's row list into properties filled from m_node. Each row's name must be the Key of
// its text: a row with another name would be shown, but ApplyChange would not know which field it
// belongs to. A new row needs its case here, in ApplyChange and, if the core may alter its value,
// in RefreshValues.
void qvVeskViewMachineProps::AddProperties(int kind)
{
    Node& node = *m_node;
    const bool editable = IsEditable();
    for (Row row : RowsOfKind(kind))
    {
        switch (row)
        {
        case kRowId:
            m_list
                ->Append(new wxStringProperty(PropText(kTextId), Key(kTextId), FromAnsi(node.m_id)))
                ->Enable(editable);
            break;
        case kRowName:
            m_list
                ->Append(new wxStringProperty(PropText(kTextName), Key(kTextName),
                                              FromAnsi(node.m_displayName)))
                ->Enable(editable);
            break;
        case kRowVisible:
            m_list->Append(
                new qvVeskProp(PropText(kTextVisible), Key(kTextVisible), node.m_visible));
            break;
        case kRowShowSlider:
            m_list->Append(
                new qvVeskProp(PropText(kTextShowSlider), Key(kTextShowSlider), node.m_showSlider));
            break;
        case kRowColor:
            m_list->Append(new qvVeskColorProp(PropText(kTextColor), Key(kTextColor), node.m_color,
                                               PropText(kTextColorButton)));
            break;
        // A tool has four colours where other kinds have one; ColorField maps each text to its
        // field, here and again when a row changes.
        case kRowToolColors:
            for (int text :
                 {kTextCuttingColor, kTextShaftColor, kTextExtensionColor, kTextHolderColor})
                m_list->Append(new qvVeskColorProp(PropText(text), Key(text),
                                                   *ColorField(node, text),
                                                   PropText(kTextColorButton)));
            break;
        case kRowTransparency:
        case kRowReflectivity:
        {
            const int text = row == kRowTransparency ? kTextTransparency : kTextReflectivity;
            auto* slider = new qvVeskSliderProp(
                PropText(text),
                Percent(row == kRowTransparency ? node.m_transparency : node.m_reflectivity));
            // The slider's constructor takes a label and a value but no name, so the key is set
            // separately, before the row joins the list.
            slider->SetName(Key(text));
            m_list->Append(slider);
            break;
        }
        case kRowGeometry:
            m_list->Append(new qvVeskFileNameProp(
                PropText(kTextGeometry), Key(kTextGeometry), node.m_geometryFile, "stl",
                GetResourceText(kTextStlFiles, kSection) + " (*.stl)|*.stl||"));
            break;
        case kRowReflection:
            m_list->Append(new qvVeskFileNameProp(
                PropText(kTextReflection), Key(kTextReflection), node.m_reflectionBitmap, "bmp",
                GetResourceText(55, "qvVeskan") + " (*.bmp)|*.bmp|"));
            break;
        case kRowDirection:
            AppendVector(*m_list, kTextDirection, node.m_direction, editable);
            break;
        case kRowCenter:
            AppendVector(*m_list, kTextCenter, node.m_center, editable);
            break;
        case kRowLimits:
        {
            // The three rows hang under this category, and ApplyChange recognises them by that
            // parent, since the limits depend on each other.
            wxPGProperty* group =
                m_list->Append(new wxPropertyCategory(PropText(kTextLimits), Key(kTextLimits)));
            const struct
            {
                int text;
                double value;
            } limits[] = {{kTextMinimum, node.m_minimum},
                          {kTextMaximum, node.m_maximum},
                          {kTextStartValue, node.m_startValue}};
            for (const auto& limit : limits)
                m_list
                    ->AppendIn(group, new wxFloatProperty(PropText(limit.text), Key(limit.text),
                                                          limit.value))
                    ->Enable(editable);
            break;
        }
        }
    }
}

// Needs m_node to be set. The grid gets the ID along with the matrix because the ID is edited in
// one of its cells.
void qvVeskViewMachineProps::FillGrid()
{
    m_grid->Fill(m_node->m_id, m_node->m_matrix, IsEditable());
    m_grid->Refresh();
}

// Goes through ShowNode, so the values come from the core again and the rows are built anew;
// outside edit mode nothing changes.
void qvVeskViewMachineProps::RefreshNode()
{
    if (m_node != nullptr)
        ShowNode(m_node);
}

void qvVeskViewMachineProps::ClearNode()
{
    m_list->Clear();
    // The page lets go of the vectors while the node is still known, before m_node is reset.
    SetCollisionNames(nullptr, nullptr);
    ShowOnly(m_list);
    m_node = nullptr;
}

void qvVeskViewMachineProps::SetCollisionNames(std::vector<std::string>* group1,
                                               std::vector<std::string>* group2)
{
    // Index 0 is the page's first group and 1 its second.
    qvIVeskAnalysisWindows& analysis = RequireVeskAnalysisWindows();
    analysis.SetCollisionNames(*m_page.object, 0, group1);
    analysis.SetCollisionNames(*m_page.object, 1, group2);
}

// Does nothing without a node or a definition. A refusal by the core is reported here and followed
// by a rebuild, instead of reaching the caller as an exception.
void qvVeskViewMachineProps::CommitNode()
{
    qvVeskanMDef* mdef = GetMDef();
    if (m_node == nullptr || mdef == nullptr)
        return;
    try
    {
        mdef->SetNodeData(*m_node);
    }
    catch (...)
    {
        ReportAndRebuild();
    }
}

wxPGProperty* qvVeskViewMachineProps::FindProperty(const wxString& key) const
{
    return m_list->GetPropertyByName(key);
}

// Walks the list and sets each row from the field its key stands for, which brings in what the
// core made of a change. SetValue on a property sends no change event, so this does not lead back
// into OnPropertyChanged.
void qvVeskViewMachineProps::RefreshValues()
{
    if (m_node == nullptr)
        return;
    Node& node = *m_node;
    for (wxPropertyGridIterator it = m_list->GetIterator(); !it.AtEnd(); ++it)
    {
        wxPGProperty* property = *it;
        // The iterator also visits the rows inside the categories. They are skipped here and set
        // through their category below, where the group of an axis row is known.
        if (property->GetParent() != m_list->GetRoot())
            continue;
        const int text = TextOfKey(property->GetName());
        switch (text)
        {
        case kTextId:
            property->SetValue(FromAnsi(node.m_id));
            break;
        case kTextName:
            property->SetValue(FromAnsi(node.m_displayName));
            break;
        case kTextVisible:
            property->SetValue(node.m_visible);
            break;
        case kTextColor:
        case kTextCuttingColor:
        case kTextShaftColor:
        case kTextExtensionColor:
        case kTextHolderColor:
            // Stored as a long because ApplyChange reads the colour back with GetLong.
            property->SetValue(static_cast<long>(*ColorField(node, text)));
            break;
        case kTextTransparency:
            property->SetValue(Percent(node.m_transparency));
            break;
        case kTextReflectivity:
            property->SetValue(Percent(node.m_reflectivity));
            break;
        case kTextGeometry:
            property->SetValue(wxString::FromUTF8(node.m_geometryFile));
            break;
        case kTextReflection:
            property->SetValue(wxString::FromUTF8(node.m_reflectionBitmap));
            break;
        case kTextDirection:
        case kTextCenter:
            for (int i = 0; i < 3; ++i)
                if (wxPGProperty* row = property->GetPropertyByName(AxisKey(text, i)))
                    row->SetValue(static_cast<double>(VectorField(node, text)[i]));
            break;
        case kTextLimits:
            // The start value is the user's to set; the limits follow the core.
            if (wxPGProperty* row = property->GetPropertyByName(Key(kTextMinimum)))
                row->SetValue(node.m_minimum);
            if (wxPGProperty* row = property->GetPropertyByName(Key(kTextMaximum)))
                row->SetValue(node.m_maximum);
            break;
        default:
            break;
        }
    }
}

void qvVeskViewMachineProps::OnPropertyChanged(wxPropertyGridEvent& event)
{
    wxPGProperty* property = event.GetProperty();
    if (m_node == nullptr || property == nullptr)
        return;
    try
    {
        ApplyChange(property);
    }
    catch (...)
    {
        ReportAndRebuild();
    }
}

// Finds the field from the row's key and its parent's key, writes it into m_node and sends the
// whole node to the core. The core may throw; OnPropertyChanged catches that, and the rebuild then
// replaces the values already written here.
void qvVeskViewMachineProps::ApplyChange(wxPGProperty* property)
{
    Node& node = *m_node;
    const wxVariant value = property->GetValue();
    const wxPGProperty* parent = property->GetParent();
    // A top-level row has group 0, which is no text id, so it falls through to the switch below.
    const int group =
        parent != nullptr && parent != m_list->GetRoot() ? TextOfKey(parent->GetName()) : 0;
    const int text = TextOfKey(property->GetName());
    bool idChanged = false;
    bool limitsChanged = false;
    if (group == kTextDirection || group == kTextCenter)
    {
        const int axis = AxisIndex(group, property->GetName());
        if (axis != -1)
            VectorField(node, group)[axis] = static_cast<float>(value.GetDouble());
    }
    else if (group == kTextLimits)
    {
        const double v = value.GetDouble();
        wxPGProperty* limits = m_list->GetPropertyByName(Key(kTextLimits));
        // Corrects the other rows of the group on screen when one entry forces another value to
        // move.
        const auto show = [limits](int row, double shown)
        {
            if (wxPGProperty* item = limits->GetPropertyByName(Key(row)))
                item->SetValue(shown);
        };
        if (text == kTextStartValue)
        {
            // Both limits are allowed as start values. With limits -90 and 90, an entry of 100 is
            // refused: the row gets its old value back and the node stays as it was.
            if (v < node.m_minimum || v > node.m_maximum)
            {
                show(kTextStartValue, node.m_startValue);
                m_list->Refresh();
                // Posted rather than shown at once, so the message box opens after the property
                // grid has finished handling this change.
                platform::kit::PostWindowMessage(platform::kit::ToHandle(this), kMsgPropertyRefused,
                                                 0, kTextStartOutsideLimits);
                // Leaves before SetNodeData, so the core does not see a refused value.
                return;
            }
            node.m_startValue = v;
        }
        else if (text == kTextMinimum)
        {
            // A minimum above the maximum pushes the others up instead of being refused. With 0,
            // 100 and start 50, a minimum of 120 makes the maximum 120, then the minimum, then the
            // start value, so minimum <= start <= maximum holds again.
            if (v > node.m_maximum)
            {
                node.m_maximum = v;
                show(kTextMaximum, v);
            }
            node.m_minimum = v;
            if (v > node.m_startValue)
            {
                node.m_startValue = v;
                show(kTextStartValue, v);
            }
        }
        else if (text == kTextMaximum)
        {
            // The mirror case: with 0, 100 and start 50, a maximum of -10 pulls the minimum and
            // the start value down to -10 as well.
            if (v < node.m_minimum)
            {
                node.m_minimum = v;
                show(kTextMinimum, v);
            }
            node.m_maximum = v;
            if (v < node.m_startValue)
            {
                node.m_startValue = v;
                show(kTextStartValue, v);
            }
        }
        limitsChanged = true;
    }
    else
        switch (text)
        {
        case kTextId:
            // The wanted ID travels in m_newId while m_id still holds the present one. After
            // SetNodeData the row is filled from m_id, so it shows the ID the core settled on.
            node.m_newId = platform::kit::ToAnsi(value.GetString());
            idChanged = true;
            break;
        case kTextName:
            node.m_displayName = platform::kit::ToAnsi(value.GetString());
            break;
        case kTextVisible:
            node.m_visible = value.GetBool();
            break;
        case kTextShowSlider:
            node.m_showSlider = value.GetBool();
            break;
        case kTextColor:
        case kTextCuttingColor:
        case kTextShaftColor:
        case kTextExtensionColor:
        case kTextHolderColor:
            *ColorField(node, text) = static_cast<uint32_t>(value.GetLong());
            break;
        case kTextTransparency:
            node.m_transparency = static_cast<float>(value.GetLong());
            break;
        case kTextReflectivity:
            node.m_reflectivity = static_cast<float>(value.GetLong());
            break;
        case kTextGeometry:
            node.m_geometryFile = value.GetString().utf8_string();
            break;
        case kTextReflection:
            node.m_reflectionBitmap = value.GetString().utf8_string();
            break;
        default:
            break;
        }
    GetMDef()->SetNodeData(node);
    if (idChanged)
    {
        if (wxPGProperty* id = FindProperty(Key(kTextId)))
            id->SetValue(FromAnsi(node.m_id));
    }
    AfterChange(idChanged, limitsChanged);
}

// Runs after the core has taken the change. Owner names are passed on first, so that the scene and
// the labels refreshed after them already rest on the new ID. The controller must exist, which
// holds because the definition was just reached through it.
void qvVeskViewMachineProps::AfterChange(bool idChanged, bool limitsChanged)
{
    qvVeskGuiController* controller = GetGuiController();
    qvVeskMachineTree* tree = GetTree();
    if (idChanged && tree != nullptr)
        tree->PropagateOwnerNames();
    controller->GetCoreFacade()->GetViewService()->RenderScene();
    if (tree != nullptr)
        tree->RefreshLabels();
    RefreshValues();
    const bool axis =
        m_node->m_kind == Node::kTranslationAxis || m_node->m_kind == Node::kRotationAxis;
    // The axes' display depends on the limits and on the names of axes; renaming a geometry, for
    // example, does not touch it.
    if (limitsChanged || (idChanged && axis))
        controller->UpdateAxesRepresentation();
    m_list->Refresh();
    controller->UpdateGUI(true);
}

void qvVeskViewMachineProps::OnGridCellChanged(wxGridEvent& event)
{
    if (m_node == nullptr)
        return;
    try
    {
        Node& node = *m_node;
        if (qvVeskTransformGrid::IsIdCell(event.GetRow(), event.GetCol()))
        {
            const std::string id = m_grid->GetIdText();
            // Confirming the same text again does not count as renaming, so m_newId is left alone.
            if (id != node.m_id)
                node.m_newId = id;
            GetMDef()->SetNodeData(node);
            // The cell shows the ID the core has now, which need not be the text typed.
            m_grid->SetCellValue(0, 1, FromAnsi(node.m_id));
            // The tree names the node as the core now does.
            if (qvVeskMachineTree* tree = GetTree())
                tree->RefreshLabels();
        }
        else
        {
            // One changed cell has the whole matrix read again, so node and grid agree before the
            // core gets it.
            m_grid->ReadMatrix(node.m_matrix);
            GetMDef()->SetNodeData(node);
        }
        GetGuiController()->GetCoreFacade()->GetViewService()->RenderScene();
    }
    catch (...)
    {
        ReportAndRebuild();
    }
}

// Call it from inside a catch block, since it reports the exception being handled.
void qvVeskViewMachineProps::ReportAndRebuild()
{
    ReportCurrentException();
    // Not now: the tree's items and this view's rows may be inside their
    // own handlers.
    CallAfter(
        [this]
        {
            // Controller and frame are looked up when the queued call runs, not when it was
            // queued.
            qvVeskGuiController* controller = GetGuiController();
            qvVeskFrame* frame = controller != nullptr ? controller->GetFrame() : nullptr;
            if (frame != nullptr && frame->GetViewMachine() != nullptr)
                frame->GetViewMachine()->OnMachineDefinitionInvalidated();
            else
                ClearNode();
        });
}

// Receives what ApplyChange posts. Messages with another number are skipped on to other handlers;
// lParam is the id of the text, such as 159 for a start value outside the limits.
void qvVeskViewMachineProps::OnKitMessage(platform::kit::qvKitMessageEvent& event)
{
    if (event.GetNumber() != kMsgPropertyRefused)
    {
        event.Skip();
        return;
    }
    qvVeskanUtils::MessageBoxA(
        GetResourceText(static_cast<uint32_t>(event.GetLParam()), "ErrorMessages"), 0);
    event.SetResult(0);
}

void qvVeskViewMachineProps::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize size = GetClientSize();
    // Hidden panes are sized too, so ShowOnly can swap them without a new layout.
    for (wxWindow* window :
         {static_cast<wxWindow*>(m_list), static_cast<wxWindow*>(m_grid), m_page.window})
        window->SetSize(0, 0, size.x, size.y);
}
