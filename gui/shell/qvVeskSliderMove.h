#pragma once

#include <cstdint>

#include "gui/shell/qvVeskSliderEventLines.h"
#include "gui/shell/qvVeskSliderMoveBase.h"
#include "gui/shell/qvVeskSliderScale.h"

#include <wx/gdicmn.h>

namespace misc
{
template <class T> class qvAutoPointer;
} // namespace misc

namespace opCollection
{
class qvVeskanComplexMoveIterator;
} // namespace opCollection

// The slider over all operations of the loaded tool path, by move or by
// time: a coloured segment per operation and the event stripes below the
// thumb.
class qvVeskSliderMove : public qvVeskSliderMoveBase
{
public:
    // Across the channel: room for the bands above and the stripes below.
    static constexpr int kThumbThickness = 14;
    // Time-based values are this many steps of the last move's time.
    static constexpr double kTimeSteps = 32768.0;

    qvVeskSliderMove();
    qvVeskSliderMove(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                     long trackbarStyle = 0);
    ~qvVeskSliderMove() override;

    bool Create(wxWindow* parent, int id, const wxPoint& position, const wxSize& size,
                long trackbarStyle = 0);

    // Segments, range and pixel boundaries from the core's operations.
    void Rebuild();

    using qvVeskSliderMoveBase::SetSliderPosition;
    void SetSliderPosition(const opCollection::qvVeskanComplexMove& move) override;
    virtual void SetSliderPosition(opCollection::qvVeskanComplexMoveIterator move);
    void SetValue(uint64_t value);
    void SliderHook() override {}
    int64_t PositionToMoveNumber(uint64_t position) const override;
    uint64_t ValueToPosition(uint64_t value) const override;
    uint64_t PositionToValue(uint64_t position) const;

    // The mapping between moves and values.
    uint64_t ValueOfMove(const opCollection::qvVeskanComplexMove& move) const;
    uint64_t ValueOfBlock(unsigned block, double completion) const;
    misc::qvAutoPointer<opCollection::qvVeskanComplexMove>
    GetComplexMoveFromScaledInt(uint64_t value) const;
    double TimeOfValue(uint64_t value) const;
    uint64_t BlockOfValue(uint64_t value) const;

    // Event lines.
    void AddEventMark(int key, opCollection::qvVeskanComplexMoveIterator move, double completion);
    // Adds the report's events; the lines are not cleared first.
    void RebuildEvents();
    void ClearEvents();
    const qvVeskSliderEventLines& GetEventLines() const { return m_eventLines; }

    bool DrawTicks(wxDC& dc) override;

    // The right button's change-position dialog: the core steps to the block
    // (or time) entered. "Overflow" for a block beyond what the dialog holds.
    void ChangePositionByDialog();

    double GetTimeStep() const { return m_timeStep; }
    const qvVeskSliderScale& GetScale() const { return m_scale; }

private:
    void OnRightDown(wxMouseEvent& event);
    void AddEventRange(int key, uint64_t first, uint64_t last);
    // The channel and thumb as the trackbar has them now.
    void ReadGeometry(int& pixelOffset, int& pixelLength);

    bool m_timeBased = false;
    bool m_hasTime = false;
    // Seconds per value; a double keeps the last move's value exact.
    double m_timeStep = 1.0;
    // Values count moves from the first loaded one.
    unsigned m_firstBlock = 0;
    qvVeskSliderScale m_scale;
    wxRect m_thumb;
    bool m_vertical = false;
    qvVeskSliderEventLines m_eventLines;
};
