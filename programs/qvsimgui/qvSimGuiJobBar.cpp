/*
 * Collects the figures of a loaded job from the core as text pairs and lists them in a two-column
 * grid inside a docked bar. JobFigures only reads the core and the texts; its result is what Show
 * expects. The constructor makes the bar, its caption, the grid and the columns once, Show then
 * refills the rows, and ReadRows fetches as many rows as the last Show added. The factory makes
 * and destroys both bar and grid, so it has to stay valid for as long as the frame's window lives.
 */
#include "programs/qvsimgui/qvSimGuiJobBar.h"

#include "foundation/post/qvResourceDll.h"
#include "gui/shell/qvVeskGuiFactory.h"
#include "gui/shell/qvVeskGuiGridWrapper.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvBcgFrame.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/aui/framemanager.h>

#include <cstdio>
#include <set>

namespace
{

// The bar's texts, in the GUI's section "qvVeskan", with the words shown
// when the texts are not loaded or lack them.
const char* const kTextsSection = "qvVeskan";
struct JobText
{
    uint32_t id;
    const char* fallback;
};
const JobText kCaption = {300, "Job"};
const JobText kFigureTitle = {301, "Figure"};
const JobText kValueTitle = {302, "Value"};
const JobText kMachineFile = {303, "Machine file"};
const JobText kNcFile = {304, "NC file"};
const JobText kOperations = {305, "Operations"};
const JobText kMoves = {306, "Moves"};
const JobText kTools = {307, "Tools"};
const JobText kTotalTime = {308, "Total time"};
const int kGridId = 1;
const int kFigureColumn = 0;
const int kValueColumn = 1;

platform::kit::qvBcgFrame* FrameOf(HWND frame)
{
    // The handle is tested before it becomes a window pointer, as the frame may already be
    // destroyed. A live window of another class gives null through the cast.
    return platform::kit::IsWindowAlive(frame)
               ? dynamic_cast<platform::kit::qvBcgFrame*>(platform::kit::ToWindow(frame))
               : nullptr;
}

// The pane's name the frame docks the bar's window under; empty when none.
std::string PaneName(platform::kit::qvBcgFrame& frame, HWND bar)
{
    if (bar == nullptr)
        return std::string();
    // For a window the manager does not dock, GetPane returns an info whose IsOk is false, not an
    // error.
    const wxAuiPaneInfo& pane = frame.GetDockManager().GetPane(platform::kit::ToWindow(bar));
    return pane.IsOk() ? pane.name.ToStdString() : std::string();
}

std::string Seconds(double seconds)
{
    // One decimal is kept, so 83.46 becomes "83.5 s". snprintf cuts a longer text to the buffer
    // instead of writing past it.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string Text(const misc::qvResourceIntf& texts, const JobText& text)
{
    if (texts.IsLoaded())
    {
        try
        {
            // An exception from the lookup is swallowed below, so the caller gets the fallback
            // word and a missing text never stops the bar.
            return texts.GetMsg(text.id, kTextsSection);
        }
        catch (...)
        {
        }
    }
    return text.fallback;
}

} // namespace

std::vector<std::pair<std::string, std::string>>
JobFigures(const qvVeskanFacade& core, const std::string& ncFile, const misc::qvResourceIntf& texts)
{
    size_t operations = 0;
    // Tools are counted by distinct number over the whole job: operations with tools 1, 2 and 2, 5
    // give two operations but three tools.
    std::set<long> tools;
    for (auto op = core.GetOperationsBegin(); op != core.GetOperationsEnd(); ++op)
    {
        ++operations;
        for (auto tool = op.GetToolsBegin(); tool != op.GetToolsEnd(); ++tool)
            tools.insert(tool->GetNumber());
    }
    const double time = core.GetTimeBasedService()->GetTotalTime();
    return {{Text(texts, kMachineFile), core.GetMachineFileName()},
            {Text(texts, kNcFile), ncFile},
            {Text(texts, kOperations), std::to_string(operations)},
            {Text(texts, kMoves), std::to_string(core.GetOperations().GetNumberOfMoves())},
            {Text(texts, kTools), std::to_string(tools.size())},
            {Text(texts, kTotalTime), Seconds(time)}};
}

qvSimGuiJobBar::qvSimGuiJobBar(HWND frame, qvVeskGuiFactory& factory,
                               const misc::qvResourceIntf& texts)
    : m_frame(frame), m_factory(factory)
{
    m_bar = m_factory.CreateBarEx(kBarId, 0);
    platform::kit::qvBcgFrame* kitFrame = FrameOf(m_frame);
    if (kitFrame != nullptr && m_bar != nullptr)
    {
        const std::string pane = PaneName(*kitFrame, m_bar->GetHwnd());
        if (!pane.empty())
            kitFrame->SetPaneCaption(pane, Text(texts, kCaption));
    }
    m_grid = m_factory.CreateGrid();
    // Leaving early still gives an object that can be called: Show and ReadRows test the grid and
    // its window themselves.
    if (m_bar == nullptr || m_bar->GetHwnd() == nullptr || m_grid == nullptr)
        return;
    qvVeskGuiRect rect;
    rect.right = 240;
    rect.bottom = 160;
    // Columns and the attachment to the bar come after this, since both work on the created grid.
    if (!m_grid->Create(m_bar->GetHwnd(), rect, kGridId))
        return;
    m_grid->InsertColumn(kFigureColumn, Text(texts, kFigureTitle));
    m_grid->InsertColumn(kValueColumn, Text(texts, kValueTitle));
    // The grid fills the bar; the dialog wrapper it gives is of no use here.
    m_factory.DestroyDialogWrapper(m_bar->AttachWindow(m_grid->GetHwnd(), false));
}

qvSimGuiJobBar::~qvSimGuiJobBar()
{
    // Once the frame is gone so is its factory, and the windows went with it.
    if (!platform::kit::IsWindowAlive(m_frame))
        return;
    // The grid's window was created inside the bar's, so the grid is destroyed first.
    m_factory.DestroyGrid(m_grid);
    m_factory.DestroyBarEx(m_bar);
}

bool qvSimGuiJobBar::Show(const std::vector<std::pair<std::string, std::string>>& figures)
{
    if (m_grid == nullptr || m_grid->GetHwnd() == nullptr)
        return false;
    // Rows and counter are reset together, because m_rows serves below as the index of the row
    // just added: the first figure goes to row 0.
    m_grid->RemoveAllRows();
    m_rows = 0;
    for (const auto& figure : figures)
    {
        m_grid->AddRow();
        m_grid->SetTextValue(static_cast<int>(m_rows), kFigureColumn, figure.first);
        m_grid->SetTextValue(static_cast<int>(m_rows), kValueColumn, figure.second);
        m_grid->AllowEdit(static_cast<int>(m_rows), kFigureColumn, false);
        m_grid->AllowEdit(static_cast<int>(m_rows), kValueColumn, false);
        ++m_rows;
    }
    m_grid->AdjustLayout();
    m_factory.RecalcLayout();
    return true;
}

std::string qvSimGuiJobBar::GetCaption() const
{
    platform::kit::qvBcgFrame* kitFrame = FrameOf(m_frame);
    if (kitFrame == nullptr || m_bar == nullptr)
        return std::string();
    // The caption is asked from the frame each time instead of being remembered, so it is the one
    // the pane really has.
    return kitFrame->GetPaneCaption(PaneName(*kitFrame, m_bar->GetHwnd()));
}

std::vector<std::string> qvSimGuiJobBar::ReadRows() const
{
    std::vector<std::string> rows;
    if (m_grid == nullptr || m_grid->GetHwnd() == nullptr)
        return rows;
    // The bound is the count kept by Show, so before the first Show the result is empty. The pair
    // "Moves", "12" comes back as "Moves: 12".
    for (size_t row = 0; row < m_rows; ++row)
    {
        std::string figure;
        std::string value;
        m_grid->GetTextValue(static_cast<int>(row), kFigureColumn, figure);
        m_grid->GetTextValue(static_cast<int>(row), kValueColumn, value);
        rows.push_back(figure + ": " + value);
    }
    return rows;
}
