#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "platform/qvWindowHandle.h"

class qvBcgPropertySheet;
class wxWindow;

// The settings sheet's interface texts, its pages' refusals, and the section
// of the settings file the pages take their defaults from.
constexpr const char* kSettingsTextsSection = "VeskUI-PARAMPAGES";
constexpr const char* kSettingsExceptionsSection = "VeskUI-EXCEPTIONS";
constexpr const char* kSettingsDefaultsSection = "defaults";

// A page of the settings sheet. Its window exists while the sheet is shown;
// the page moves values between its controls and what it edits by data
// exchange: towards the controls when it is initialised, back when it is
// left (page change, OK, Apply). The sheet's defaults command reaches the
// active page as the message WM_USER+1.
class qvBcgPropertyPage
{
public:
    virtual ~qvBcgPropertyPage();
    qvBcgPropertyPage(const qvBcgPropertyPage&) = delete;
    qvBcgPropertyPage& operator=(const qvBcgPropertyPage&) = delete;

    virtual std::string GetTitle() const { return m_title; }

    // Builds the page's window inside the sheet's book.
    virtual HWND Create(HWND book, qvBcgPropertySheet* sheet);
    // The window went with the sheet.
    virtual void Destroyed();
    HWND GetPageHandle() const { return m_page; }

    // The kit's page protocol.
    virtual bool OnInitDialog();
    virtual bool OnSetActive();
    // False keeps the page active.
    virtual bool OnKillActive();
    virtual void OnOK();
    // Towards the record when saving; false when a value is refused.
    virtual bool DoDataExchange(bool save);
    bool UpdateData(bool save) { return DoDataExchange(save); }
    // A modified page enables the sheet's Apply.
    void SetModified(bool modified);
    bool IsModified() const { return m_modified; }

    // What the user sees and does while the sheet is shown. A click on a
    // button of the page; a check box or radio button is set as the user's
    // click sets it.
    void PressButton(int id);
    void TypeText(int id, const std::string& text);
    // Selects the list's item with this text (none when no item has it).
    void SelectListText(int id, const std::string& text);
    void MoveSlider(int id, int position);
    std::string GetControlText(int id) const;
    // The list's selected text, "" when none.
    std::string GetListText(int id) const;
    std::vector<std::string> GetListItems(int id) const;
    int GetSliderPosition(int id) const;
    bool IsChecked(int id) const;
    bool IsControlEnabled(int id) const;
    wxWindow* GetControl(int id) const;
    HWND GetControlHandle(int id) const;

protected:
    explicit qvBcgPropertyPage(const std::string& title = std::string());

    // The page's controls inside its window.
    virtual void CreateControls(HWND page) = 0;
    // A click on a button, check box or radio button of the page.
    virtual void OnCommand(int /*id*/) {}
    // WM_USER+1: the page's values from section "defaults"; the message's
    // result.
    virtual intptr_t LoadDefaults() { return 0; }

    wxWindow* GetPageWindow() const;
    void SetControlText(int id, const std::string& text);
    void SetControlValue(int id, const std::string& text);
    std::string GetControlValue(int id) const;
    void SetCheck(int id, bool checked);
    void EnableControl(int id, bool enable);
    void Invalidate();

private:
    std::string m_title;
    HWND m_page = nullptr;
    qvBcgPropertySheet* m_sheet = nullptr;
    bool m_modified = false;
};

// The modal settings sheet: its pages in the order added (not owned), OK,
// Cancel, Apply and a defaults button at the left of the button row that
// asks the active page for its defaults.
class qvBcgPropertySheet
{
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdApply = 12321;
    static constexpr int kIdDefaults = 8192;

    // Acts on the shown sheet in place of the user (tests, automation). It is
    // called once the sheet is up; a sheet it leaves open is cancelled.
    typedef std::function<void(qvBcgPropertySheet& sheet)> Driver;
    // Returns the driver it replaces; an empty one lets the user act.
    static Driver SetDriver(Driver driver);

    qvBcgPropertySheet(const std::string& title, HWND parent, int firstPage);
    virtual ~qvBcgPropertySheet();
    // The kit's look for pages and sheet; wx draws them natively either way.
    void EnableVisualManagerStyle(bool enable, bool clientAreaOnly);
    qvBcgPropertySheet(const qvBcgPropertySheet&) = delete;
    qvBcgPropertySheet& operator=(const qvBcgPropertySheet&) = delete;

    void AddPage(qvBcgPropertyPage* page);
    // kIdOk or kIdCancel; kIdCancel at once when no GUI runs.
    int DoModal();

    const std::string& GetTitle() const { return m_title; }
    HWND GetParent() const { return m_parent; }
    const std::vector<qvBcgPropertyPage*>& GetPages() const { return m_pages; }

    // While shown.
    HWND GetWindowHandle() const { return m_window; }
    int GetActivePage() const;
    // A click on the page's tab; false when the active page refused to go.
    bool SetActivePage(int index);
    // A click on OK, Cancel, Apply or the defaults button.
    void PressButton(int id);
    std::string GetButtonText(int id) const;
    bool IsButtonEnabled(int id) const;
    // In the sheet's client coordinates; empty when there is no such window.
    wxRect GetButtonRect(int id) const;
    wxRect GetTabControlRect() const;
    // Up and not yet ended.
    bool IsShown() const;

    // A page's modified state changed.
    void UpdateApplyButton();

protected:
    // A sheet of OK and Cancel only.
    qvBcgPropertySheet(const std::string& title, HWND parent, int firstPage, bool withApply);

    // Button texts and the defaults button, once the sheet is laid out.
    virtual bool OnInitDialog();
    // What acts in place of the user once the sheet is up; empty for none.
    virtual std::function<void()> MakeDriver();

private:
    // The active page lets go, then every page shown so far takes its OK.
    bool ApplyPages();
    void PageActivated(int index);
    void OnDefaults();
    wxWindow* FindButton(int id) const;

    std::string m_title;
    HWND m_parent;
    int m_firstPage;
    bool m_visualManagerStyle = false;
    bool m_withApply = true;
    std::vector<qvBcgPropertyPage*> m_pages;
    std::vector<bool> m_shown;
    HWND m_window = nullptr;
    HWND m_defaultsButton = nullptr;
};
