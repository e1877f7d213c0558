#pragma once

#include "gui/core/qvVeskGuiControl.h"
#include "gui/shell/qvVeskToolbar.h"
#include "platform/kit/qvBcgResizeManager.h"

#include <wx/panel.h>

#include <string>
#include <vector>

class wxListBox;
class wxUpdateUIEvent;

// One object list of a collision check: a toolbar with add and remove above
// the list box of the names. The names are the node's own list, held by the
// machine properties view; every change is written to the core at once.
class qvVeskDialogCollCheckGroup : public wxPanel,
                                   public platform::kit::qvBcgResizeManager,
                                   public qvVeskGuiControl
{
public:
    static constexpr int kTemplateId = 612;
    static constexpr int kListId = 2246;
    static constexpr int kCommandAdd = 36272;
    static constexpr int kCommandRemove = 36273;
    static constexpr int kToolbarSmall = 613;
    static constexpr int kToolbarLarge = 199;
    // The free strip above the list box, in dialog units.
    static constexpr int kToolbarStrip = 19;

    // No window yet: Create makes it.
    explicit qvVeskDialogCollCheckGroup(int groupIndex, wxWindow* parent = nullptr);
    ~qvVeskDialogCollCheckGroup() override;

    bool Create(wxWindow* parent);

    // Shows the names, the first selected; the list is kept, not copied.
    void SetNames(std::vector<std::string>* names);
    // Appends the name to the list box (selected) and to the names, then has
    // the node written to the core.
    void AddName(const std::string& name);
    // Removes the selected entry; the same index, or the one before for the
    // last, is selected next.
    void RemoveSelected();
    // A controller, machine configuration allowed and the machine edited.
    bool AreCommandsEnabled() const;

    wxListBox* GetListBox() const { return m_list; }
    qvVeskToolbarBar& GetToolbar() { return m_toolbar; }
    std::vector<std::string> GetListedNames() const;

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnSize(wxSizeEvent& event);
    void ShowAddMenu();
    void CommitNode();

    int m_groupIndex;
    std::vector<std::string>* m_names = nullptr;
    qvVeskToolbarBar m_toolbar;
    wxListBox* m_list = nullptr;
};
