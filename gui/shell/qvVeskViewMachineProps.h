#pragma once

#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvIVeskAnalysisWindows.h"

#include <wx/panel.h>

#include <string>

namespace platform
{
namespace kit
{
class qvKitMessageEvent;
} // namespace kit
} // namespace platform

class qvVeskanMDef;
class qvVeskanMDefNode;
class qvVeskMachineTree;
class qvVeskPPageCollCheck;
class qvVeskTransformGrid;
class wxGridEvent;
class wxPGProperty;
class wxPropertyGrid;
class wxPropertyGridEvent;

// The properties of the machine node selected in the tree, while the machine
// is edited: a property list, the grid of a transformation or the two lists
// of a collision check. Every accepted change goes to the core at once.
class qvVeskViewMachineProps : public wxPanel, public qvVeskGuiControl
{
public:
    static constexpr int kListId = 1005;
    static constexpr int kGridId = 1006;
    // Shows the text of lParam from "ErrorMessages": a value was refused.
    static constexpr unsigned kMsgPropertyRefused = 0x400 + 111;
    static constexpr int kTextStartOutsideLimits = 159;
    static const char* const kSection;

    // The texts of section "VeskProperties" the view names its rows by.
    enum Text
    {
        kTextId = 1,
        kTextVisible = 2,
        kTextColor = 3,
        kTextColorButton = 4,
        kTextDirection = 5,
        kTextMinimum = 6,
        kTextMaximum = 7,
        kTextCenter = 8,
        kTextLimits = 9,
        kTextCuttingColor = 10,
        kTextShaftColor = 11,
        kTextExtensionColor = 12,
        kTextHolderColor = 13,
        kTextGridDirection = 14,
        kTextOffset = 15,
        kTextTransparency = 16,
        kTextReflectivity = 17,
        kTextGeometry = 18,
        kTextReflection = 19,
        kTextName = 20,
        kTextStlFiles = 21,
        kTextShowSlider = 22,
        kTextStartValue = 43
    };
    // A row's key: its text's id, whatever the text says.
    static wxString Key(int text);
    // The text id of a row's key; 0 for a key of no text (the axes' X, Y, Z).
    static int TextOfKey(const wxString& key);

    explicit qvVeskViewMachineProps(wxWindow* parent);
    ~qvVeskViewMachineProps() override;

    void SetGuiController(qvVeskGuiController* controller) override;

    // Nothing unless IsEditable; else the node's properties (null: none).
    void ShowNode(qvVeskanMDefNode* node);
    void RefreshNode();
    // The empty list; the node is forgotten.
    void ClearNode();
    // Writes the node to the core.
    void CommitNode();
    // The list's rows take the node's values again.
    void RefreshValues();
    bool IsEditable() const;

    qvVeskanMDefNode* GetNode() const { return m_node; }
    wxPropertyGrid* GetPropertyList() const { return m_list; }
    qvVeskTransformGrid* GetGrid() const { return m_grid; }
    qvVeskPPageCollCheck* GetCollisionPage() const { return m_page.object; }
    // The row of the key; null when the list has none.
    wxPGProperty* FindProperty(const wxString& key) const;

private:
    qvVeskanMDef* GetMDef() const;
    qvVeskMachineTree* GetTree() const;
    void ShowOnly(wxWindow* child);
    void AddProperties(int kind);
    void FillGrid();
    void ApplyChange(wxPGProperty* property);
    void OnPropertyChanged(wxPropertyGridEvent& event);
    void OnGridCellChanged(wxGridEvent& event);
    void OnKitMessage(platform::kit::qvKitMessageEvent& event);
    void OnSize(wxSizeEvent& event);
    // After the core refused a change: one box, and the tree and the view
    // are read again from the core.
    void ReportAndRebuild();
    // What follows every accepted change of a row.
    void AfterChange(bool idChanged, bool limitsChanged);
    // The lists the collision-check page's two group panes show; null: none.
    void SetCollisionNames(std::vector<std::string>* group1, std::vector<std::string>* group2);

    qvIVeskAnalysisWindows::CollisionPage m_page;
    qvVeskTransformGrid* m_grid = nullptr;
    wxPropertyGrid* m_list = nullptr;
    qvVeskanMDefNode* m_node = nullptr;
};
