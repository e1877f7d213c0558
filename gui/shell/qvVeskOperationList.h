#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

class wxImageList;
class wxListEvent;

// The operations of the tool path, one row each, the current one marked.
// Selecting a row makes its operation the current one.
class qvVeskOperationList : public wxPanel, public qvVeskGuiControl
{
public:
    static constexpr int kTemplateId = 657;
    static constexpr int kListId = 2275;
    static constexpr int kBitmapId = 658;
    static constexpr int kImageSize = 16;
    static constexpr int kImageOrdinary = 0;
    static constexpr int kImageCurrent = 1;
    // The template's size in dialog units.
    static constexpr int kTemplateWidth = 186;
    static constexpr int kTemplateHeight = 94;

    // No window yet: Create makes it.
    qvVeskOperationList();
    explicit qvVeskOperationList(wxWindow* parent);
    ~qvVeskOperationList() override;

    bool Create(wxWindow* parent);

    // All rows again from the controller's operations; no row is marked.
    void FillOperations();
    // Moves the mark to the controller's current operation.
    void ShowCurrentOperation();

    // -1 when no row is marked.
    int GetCurrentRow() const { return m_currentRow; }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The text and the image a row shows.
    std::string GetRowText(int row) const;
    int GetRowImage(int row) const;
    wxWindow* GetListWindow() const;
    wxImageList* GetImageList() const { return m_imageList.get(); }

private:
    class ListCtrl;

    void OnSize(wxSizeEvent& event);
    void OnItemSelected(wxListEvent& event);
    void SizeColumn();
    void RefreshRow(int row);

    std::unique_ptr<wxImageList> m_imageList;
    ListCtrl* m_list = nullptr;
    // The rows' texts; the list draws them on demand, as a virtual list does
    // not measure ten thousand texts one by one on every fill.
    std::vector<std::string> m_rows;
    int m_currentRow = -1;

    wxDECLARE_DYNAMIC_CLASS(qvVeskOperationList);
};

// Lets the operation list sit in a pane of a splitter or a docking bar.
class qvVeskViewOperationList : public wxWindow
{
public:
    qvVeskViewOperationList();
    qvVeskViewOperationList(wxWindow* parent, int id);
    ~qvVeskViewOperationList() override;

    bool Create(wxWindow* parent, int id);

    qvVeskOperationList* GetOperationList() const { return m_dialog; }

private:
    void OnSize(wxSizeEvent& event);

    // A child window: wx destroys it with the view.
    qvVeskOperationList* m_dialog = nullptr;

    wxDECLARE_DYNAMIC_CLASS(qvVeskViewOperationList);
};
