#pragma once

#include <map>
#include <utility>
#include <vector>

#include "gui/core/qvVeskGuiControl.h"

#include <wx/panel.h>

namespace opCollection
{
class qvVeskanComplexMove;
} // namespace opCollection

// The move slider: the whole tool path on one scale, one interval per
// operation, counted in moves or, when the core measures by time, in
// seconds; a thumb at the position and lines at the events found.
class qvVeskSliderMove : public wxPanel, public qvVeskGuiControl
{
public:
    typedef std::pair<double, double> Interval;

    explicit qvVeskSliderMove(wxWindow* parent);
    ~qvVeskSliderMove() override;

    // Recomputes the intervals from the core's operations and repaints.
    void Reset();
    // Which report entry types the lines of each mark kind stand for.
    void RebuildEventLines();

    bool HasRanges() const { return !m_intervals.empty(); }
    const std::vector<Interval>& GetIntervals() const { return m_intervals; }
    const std::vector<int>& GetEventLineTypes(int kind) const;
    // The place of a point within a move on the scale; 0 without ranges.
    double ValueOf(const opCollection::qvVeskanComplexMove& move, double completion) const;

    void SetPosition(double position);
    double GetPosition() const { return m_position; }

    void AddMark(int kind, double position);
    void ClearMarks();
    const std::vector<double>& GetMarks(int kind) const;

private:
    void OnPaint(wxPaintEvent& event);
    double ToPixel(double value, int width) const;

    std::vector<Interval> m_intervals;
    // By time: the intervals are in seconds.
    bool m_byTime = false;
    double m_position = 0.0;
    std::map<int, std::vector<int>> m_eventLineTypes;
    std::map<int, std::vector<double>> m_marks;
};
