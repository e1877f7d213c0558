#include "gui/shell/qvVeskSliderMove.h"

#include "outside/veskan/core/qvVeskanFacade.h"

#include <wx/dcbuffer.h>

namespace
{

const int kMarkKinds = 3;
const int kMargin = 4;
const std::vector<int> kNoTypes;
const std::vector<double> kNoMarks;
// Out of range, collision, verification failure.
const wxColour kMarkColours[kMarkKinds] = {wxColour(230, 160, 0), wxColour(220, 0, 0),
                                           wxColour(160, 0, 200)};

} // namespace

qvVeskSliderMove::qvVeskSliderMove(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 24))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &qvVeskSliderMove::OnPaint, this);
    RebuildEventLines();
}

qvVeskSliderMove::~qvVeskSliderMove() = default;

void qvVeskSliderMove::Reset()
{
    m_intervals.clear();
    const qvVeskanFacade* core = qvVeskanFacade::GetFacade();
    if (core != nullptr)
    {
        m_byTime = core->GetSimulationMetrics() == 2;
        double end = 0.0;
        for (opCollection::qvVeskanOperationIterator operation = core->GetOperationsBegin();
             operation != core->GetOperationsEnd(); ++operation)
        {
            const unsigned count = operation.GetNumberOfMoves();
            Interval interval(end, end);
            if (!m_byTime)
            {
                interval.second = end + count;
            }
            else if (count > 0)
            {
                opCollection::qvVeskanComplexMoveIterator last = operation.GetMovesEnd();
                --last;
                interval = Interval(operation.GetMovesBegin().GetStartTime(), last.GetEndTime());
            }
            m_intervals.push_back(interval);
            end = interval.second;
        }
    }
    m_position = m_intervals.empty() ? 0.0 : m_intervals.front().first;
    Refresh();
}

void qvVeskSliderMove::RebuildEventLines()
{
    m_eventLineTypes.clear();
    m_eventLineTypes[0] = {3, 4, 5};
    m_eventLineTypes[1] = {2};
    m_eventLineTypes[2] = {6, 7, 8, 9};
}

const std::vector<int>& qvVeskSliderMove::GetEventLineTypes(int kind) const
{
    const auto found = m_eventLineTypes.find(kind);
    return found == m_eventLineTypes.end() ? kNoTypes : found->second;
}

double qvVeskSliderMove::ValueOf(const opCollection::qvVeskanComplexMove& move,
                                 double completion) const
{
    if (m_byTime)
        return move.GetStartTime() + completion * move.GetTime();
    const size_t operation = move.GetOperationIndex();
    if (operation >= m_intervals.size())
        return 0.0;
    return m_intervals[operation].first + static_cast<double>(move.GetMoveIndex()) + completion;
}

void qvVeskSliderMove::SetPosition(double position)
{
    if (position == m_position)
        return;
    m_position = position;
    Refresh();
}

void qvVeskSliderMove::AddMark(int kind, double position)
{
    m_marks[kind].push_back(position);
    Refresh();
}

void qvVeskSliderMove::ClearMarks()
{
    m_marks.clear();
    Refresh();
    Update();
}

const std::vector<double>& qvVeskSliderMove::GetMarks(int kind) const
{
    const auto found = m_marks.find(kind);
    return found == m_marks.end() ? kNoMarks : found->second;
}

double qvVeskSliderMove::ToPixel(double value, int width) const
{
    const double first = m_intervals.front().first;
    const double length = m_intervals.back().second - first;
    if (length <= 0.0)
        return kMargin;
    return kMargin + (value - first) / length * (width - 2 * kMargin);
}

void qvVeskSliderMove::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    const int middle = size.y / 2;
    dc.SetPen(wxPen(IsEnabled() ? *wxBLACK : *wxLIGHT_GREY));
    dc.DrawLine(kMargin, middle, size.x - kMargin, middle);
    if (m_intervals.empty())
        return;
    for (const Interval& interval : m_intervals)
    {
        const int x = static_cast<int>(ToPixel(interval.first, size.x));
        dc.DrawLine(x, middle - 4, x, middle + 5);
    }
    for (const auto& kind : m_marks)
    {
        dc.SetPen(wxPen(kMarkColours[(kind.first % kMarkKinds + kMarkKinds) % kMarkKinds]));
        for (double mark : kind.second)
        {
            const int x = static_cast<int>(ToPixel(mark, size.x));
            dc.DrawLine(x, 1, x, size.y - 1);
        }
    }
    dc.SetBrush(*wxBLUE_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    const int x = static_cast<int>(ToPixel(m_position, size.x));
    dc.DrawRectangle(x - 3, middle - 6, 7, 13);
}
