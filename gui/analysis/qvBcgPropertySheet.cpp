#include "gui/analysis/qvBcgPropertySheet.h"

#include "platform/kit/qvKitDialogs.h"

qvBcgPropertySheet::qvBcgPropertySheet(const std::string& title, HWND parent, int firstPage)
    : m_title(title), m_parent(parent), m_activePage(firstPage)
{
}

void qvBcgPropertySheet::AddPage(qvBcgPropertyPage* page)
{
    m_pages.push_back(page);
}

int qvBcgPropertySheet::DoModal()
{
    platform::kit::qvKitPropertySheetModel model;
    model.title = m_title;
    for (const qvBcgPropertyPage* page : m_pages)
        model.pageTitles.push_back(page->GetTitle());
    return platform::kit::RunPropertySheet(model);
}

void qvBcgPropertySheet::SendDefaultsToActivePage()
{
    if (m_activePage >= 0 && static_cast<size_t>(m_activePage) < m_pages.size())
        m_pages[static_cast<size_t>(m_activePage)]->OnDefaults();
}
