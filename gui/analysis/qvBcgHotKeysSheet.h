#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/analysis/qvBcgPropertySheet.h"
#include "gui/core/qvVeskGuiApi.h"
#include "platform/qvWindowHandle.h"

// A page of the hot-key sheet: a list of actions with their bindings and
// the controls that change them. Its window exists while the sheet is
// shown; the page edits the bindings objects it was given. The list always
// keeps one row selected: a row that loses its selection without another
// taking it is selected again once the page gets to its reselect message.
class QVGUI_API qvBcgHotKeysPage : public qvBcgPropertyPage
{
public:
    ~qvBcgHotKeysPage() override;

    HWND Create(HWND book, qvBcgPropertySheet* sheet) override;
    void Destroyed() override;

    int GetSelectedRow() const { return m_selectedRow; }
    // The row the page's commands act on; -1 before the first fill.
    int GetSelectionMark() const { return m_selectionMark; }

    // What the user sees and does while the sheet is shown.
    int GetListRowCount() const;
    std::string GetListText(int row, int column) const;
    // The row the list shows selected, -1 when none.
    int GetListSelection() const;
    int GetTopVisibleRow() const;
    // A click on a row, and one into the list's empty space (which leaves
    // no row selected until the reselect message).
    void ClickRow(int row);
    void ClickEmptySpace();

protected:
    qvBcgHotKeysPage();

    // A row became selected.
    virtual void OnRowSelected(int row);

    void SetList(HWND list) { m_list = list; }
    HWND GetList() const { return m_list; }
    // Two columns: their headers, the first one half the page wide.
    void InitListColumns(const std::string& first, const std::string& second);
    void ClearList();
    void AppendListRow(const std::string& first, const std::string& second);
    // Selects the row, puts the selection mark on it and scrolls it into view.
    void SelectRow(int row);

private:
    void OnItemChanged(int row, bool selected);
    void OnReselect();

    HWND m_list = nullptr;
    int m_selectedRow = -1;
    bool m_reselectPending = false;
    int m_selectionMark = -1;
};

// The modal sheet of the hot-key pages, with OK and Cancel; the pages are
// not owned and are shown in the order added.
class QVGUI_API qvBcgHotKeysSheet : public qvBcgPropertySheet
{
public:
    // Acts on the shown sheet in place of the user (tests, automation). It is
    // called once the sheet is up; a sheet it leaves open is cancelled.
    typedef std::function<void(qvBcgHotKeysSheet& sheet)> Driver;
    // Returns the driver it replaces; an empty one lets the user act.
    static Driver SetDriver(Driver driver);

    qvBcgHotKeysSheet(const std::string& title, HWND parent, int firstPage);

protected:
    // The buttons' texts.
    bool OnInitDialog() override;
    std::function<void()> MakeDriver() override;
};
