#pragma once

#include <string>
#include <vector>

#include "platform/qvWindowHandle.h"

// A page of the settings sheet: it edits the settings record it was given in
// place, and restores its defaults on the sheet's defaults command.
class qvBcgPropertyPage
{
public:
    virtual ~qvBcgPropertyPage() = default;
    virtual std::string GetTitle() const = 0;
    // The page's keys from the section "defaults" of its settings file.
    virtual void OnDefaults() = 0;
};

// The modal settings sheet; its pages are shown in the order added and are
// not owned.
class qvBcgPropertySheet
{
public:
    qvBcgPropertySheet(const std::string& title, HWND parent, int firstPage);

    void AddPage(qvBcgPropertyPage* page);
    // 1 OK, 2 Cancel.
    int DoModal();
    // The defaults command: the active page restores its defaults.
    void SendDefaultsToActivePage();

    const std::string& GetTitle() const { return m_title; }
    HWND GetParent() const { return m_parent; }
    int GetActivePage() const { return m_activePage; }
    const std::vector<qvBcgPropertyPage*>& GetPages() const { return m_pages; }

private:
    std::string m_title;
    HWND m_parent;
    int m_activePage;
    std::vector<qvBcgPropertyPage*> m_pages;
};
