#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/core/qvVeskGuiApi.h"
#include "platform/qvWindowHandle.h"

// A page of the hot-key sheet: a list of actions with their bindings and
// the controls that change them. Its window exists while the sheet is
// shown; the page edits the bindings objects it was given. The list always
// keeps one row selected: a row that loses its selection without another
// taking it is selected again once the page gets to its reselect message.
class QVGUI_API qvBcgHotKeysPage
{
public:
    virtual ~qvBcgHotKeysPage();
    qvBcgHotKeysPage(const qvBcgHotKeysPage&) = delete;
    qvBcgHotKeysPage& operator=(const qvBcgHotKeysPage&) = delete;

    virtual std::string GetTitle() const = 0;
    // Builds the page's window inside the sheet's book and returns it.
    HWND Create(HWND book);
    // Texts, list columns and the first fill, once the sheet is laid out.
    virtual void OnInitDialog() = 0;
    // The window went with the sheet.
    void Destroyed();

    HWND GetPageHandle() const { return m_page; }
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
    // A click on a button of the page.
    void PressButton(int id);
    std::string GetControlText(int id) const;
    bool IsControlEnabled(int id) const;
    HWND GetControlHandle(int id) const;

protected:
    qvBcgHotKeysPage();

    // The page's controls inside its window; the list is handed to SetList.
    virtual void CreateControls(HWND page) = 0;
    // A button of the page was pressed.
    virtual void OnCommand(int id) = 0;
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
    void SetControlText(int id, const std::string& text);

private:
    void OnItemChanged(int row, bool selected);
    void OnReselect();

    HWND m_page = nullptr;
    HWND m_list = nullptr;
    int m_selectedRow = -1;
    bool m_reselectPending = false;
    int m_selectionMark = -1;
};

// The modal sheet of the hot-key pages, with OK and Cancel; the pages are
// not owned and are shown in the order added.
class QVGUI_API qvBcgHotKeysSheet
{
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    // Acts on the shown sheet in place of the user (tests, automation). It is
    // called once the sheet is up; a sheet it leaves open is cancelled.
    typedef std::function<void(qvBcgHotKeysSheet& sheet)> Driver;
    // Returns the driver it replaces; an empty one lets the user act.
    static Driver SetDriver(Driver driver);

    qvBcgHotKeysSheet(const std::string& title, HWND parent, int firstPage);
    virtual ~qvBcgHotKeysSheet();
    qvBcgHotKeysSheet(const qvBcgHotKeysSheet&) = delete;
    qvBcgHotKeysSheet& operator=(const qvBcgHotKeysSheet&) = delete;

    // The kit's look for pages and sheet; wx draws them natively either way.
    void EnableVisualManagerStyle(bool enable, bool clientAreaOnly);
    bool IsVisualManagerStyle() const { return m_visualManagerStyle; }
    void AddPage(qvBcgHotKeysPage* page);
    // kIdOk or kIdCancel; kIdCancel at once when no GUI runs.
    int DoModal();

    const std::string& GetTitle() const { return m_title; }
    const std::vector<qvBcgHotKeysPage*>& GetPages() const { return m_pages; }
    // While shown.
    HWND GetWindowHandle() const { return m_window; }
    int GetActivePage() const;
    std::string GetButtonText(int id) const;
    // A click on OK or Cancel.
    void PressButton(int id);

protected:
    // The buttons' texts.
    virtual void OnInitDialog();

private:
    std::string m_title;
    HWND m_parent;
    int m_firstPage;
    bool m_visualManagerStyle = false;
    std::vector<qvBcgHotKeysPage*> m_pages;
    HWND m_window = nullptr;
};
