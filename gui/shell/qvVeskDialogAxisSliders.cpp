/*
 * Shows axes as columns, each with a name, value and limit labels and a vertical slider, and
 * passes slider moves on to the controller. UpdateAxes matches the shown axes to rows by position,
 * adding or destroying rows at the end, then measures, spreads and places the columns. A scroll
 * event goes the other way: slider position to value, checked, then applied to the controller.
 * Bands give the vertical layout and depend on height and font; column widths give the horizontal
 * one. Both must be current before controls are placed or the grid is painted.
 */
#include "gui/shell/qvVeskDialogAxisSliders.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvRangeException.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiState.h"
#include "gui/shell/qvIVeskAnalysisWindows.h"
#include "gui/shell/qvVeskBarAxisSliders.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/stattext.h>

namespace
{

// Without a controller the values show this many decimals.
const int kDefaultPrecision = 3;
// While dragging, the value shows this many decimals.
const int kDragPrecision = 3;
// The limit labels are rounded to this for display only; the rows keep the full limits.
const int kLimitPrecision = 1;
// Where a new row's controls are made before the columns are placed.
const int kNewColumnWidth = 100;
// Caps the slider at 100 steps per unit, whatever the precision of the values.
const int kMaximumScalePrecision = 2;
// Offsets of a row's five controls from its first id. The slider of the third row gets 11111 + 5 *
// 2 + 3 = 11124.
const int kNameBandId = 0;
const int kValueBandId = 1;
const int kMaximumBandId = 2;
const int kSliderBandId = 3;
const int kMinimumBandId = 4;

// Truncates toward zero: a limit of 12.345 with factor 100 gives 1234.
int ToSliderUnits(double limit, int factor)
{
    // Limits beyond what an int holds stay at its ends.
    const double scaled = std::trunc(limit * factor);
    // Written as a negated comparison so that a NaN also ends here. Converting a NaN or a number
    // out of range to int would be undefined.
    if (!(scaled > static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (!(scaled < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(scaled);
}

} // namespace

qvVeskSliderAxis::qvVeskSliderAxis(qvVeskDialogAxisSliders* dialog, wxWindow* parent, int id,
                                   const wxPoint& position, const wxSize& size, long trackbarStyle)
    : qvBcgSlider(parent, id, position, size, trackbarStyle), m_dialog(dialog)
{
    Bind(wxEVT_RIGHT_DOWN, &qvVeskSliderAxis::OnRightDown, this);
}

// Works without a dialog too; the event is skipped in either case so that its normal handling goes
// on.
void qvVeskSliderAxis::OnRightDown(wxMouseEvent& event)
{
    if (m_dialog != nullptr)
        m_dialog->RunAxisValuesDialog();
    event.Skip();
}

qvVeskDialogAxisSliders::qvVeskDialogAxisSliders(qvVeskBarAxisSliders* bar, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE),
      m_bar(bar)
{
    // With this style the background is not erased before painting, so OnPaint has to fill the
    // whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SIZE, &qvVeskDialogAxisSliders::OnSize, this);
    Bind(wxEVT_PAINT, &qvVeskDialogAxisSliders::OnPaint, this);
    // One handler serves all the slider's scroll codes. The events of every row arrive here, and
    // OnSliderScroll tells the rows apart by the event object.
    for (int code = platform::kit::qvBcgSlider::TB_LINEUP;
         code <= platform::kit::qvBcgSlider::TB_ENDTRACK; ++code)
        Bind(wxEventTypeTag<wxScrollEvent>(platform::kit::qvBcgSlider::GetEventType(code)),
             &qvVeskDialogAxisSliders::OnSliderScroll, this);
    Attach(this);
    m_width = GetClientSize().x;
    // AddRow takes its control positions from the bands, so they must be set before the first row
    // is made.
    m_bands = ComputeBands(GetClientSize().y, FontHeight());
}

qvVeskDialogAxisSliders::~qvVeskDialogAxisSliders() = default;

int qvVeskDialogAxisSliders::FontHeight() const
{
    // A pixel height can be negative or zero; the sign is dropped, and zero falls back to the
    // character height.
    const int height = std::abs(GetFont().GetPixelSize().GetHeight());
    return height > 0 ? height : GetCharHeight();
}

int qvVeskDialogAxisSliders::Precision() const
{
    return m_guiController != nullptr ? m_guiController->GetPrecision() : kDefaultPrecision;
}

// Leaves two pixels between neighbouring bands for the separator lines. Height 300 and font 13
// give name 0 to 15, value 17 to 32, maximum 34 to 49, slider 51 to 283, minimum 285 to 300. In a
// very low dialog the slider's bottom falls above its top, which is why the code that sizes
// controls clamps heights to 1.
qvVeskDialogAxisSliders::Bands qvVeskDialogAxisSliders::ComputeBands(int height, int fontHeight)
{
    const int b = std::abs(fontHeight);
    Bands bands;
    bands.name = {0, b + 2};
    bands.value = {b + 4, 2 * b + 6};
    bands.maximum = {2 * b + 8, 3 * b + 10};
    bands.slider = {3 * b + 12, height - b - 4};
    bands.minimum = {height - b - 2, height};
    return bands;
}

int qvVeskDialogAxisSliders::ScaleFactor(int precision)
{
    // A negative precision would give a factor below 1: every limit 0.
    int factor = 1;
    for (int i = 0; i < std::min(precision, kMaximumScalePrecision); ++i)
        factor *= 10;
    return factor;
}

// Runs downwards: value 25 of 0 to 100 on a range of 0 to 10000 gives (100 - 25) / 100 * 10000 =
// 7500. The fraction is cut off, so a position can be coarser than its value.
int qvVeskDialogAxisSliders::ValueToPosition(double value, double minimum, double maximum,
                                             int rangeMinimum, int rangeMaximum)
{
    if (maximum <= minimum)
        return 0;
    // Subtracted as doubles, because a range from INT_MIN to INT_MAX would overflow an int.
    const double span = static_cast<double>(rangeMaximum) - rangeMinimum;
    return static_cast<int>((maximum - value) / (maximum - minimum) * span + rangeMinimum);
}

// The inverse of ValueToPosition: 7500 on 0 to 10000 gives 2500 / 10000 * 100 = 25 for limits 0 to
// 100. Empty limits or an empty range give 0 instead of a division by zero.
double qvVeskDialogAxisSliders::PositionToValue(int position, double minimum, double maximum,
                                                int rangeMinimum, int rangeMaximum)
{
    const double span = static_cast<double>(rangeMaximum) - rangeMinimum;
    if (maximum <= minimum || span <= 0.0)
        return 0.0;
    return (rangeMaximum - static_cast<double>(position)) / span * (maximum - minimum) + minimum;
}

void qvVeskDialogAxisSliders::UpdateAxes(const qvVeskGuiState& state, bool rebuild, bool force)
{
    wxWindow* focus = nullptr;
    if (rebuild)
    {
        focus = wxWindow::FindFocus();
        for (std::unique_ptr<Row>& row : m_rows)
            DestroyRow(*row);
        m_rows.clear();
        // Depends on whether the state has axes at all, visible or not, and is decided only on a
        // rebuild.
        Show(state.GetAxesBegin() != state.GetAxesEnd());
    }
    // Points into the state's own axes, so the state must not change until the rows are updated.
    std::vector<const qvVeskGuiAxisRepresentation*> shown;
    // Two passes put the axes of type 0 first and the others after them, each group in state
    // order: types 0, 1, 0 are shown as first, third, second.
    for (int rotary = 0; rotary < 2; ++rotary)
        for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
            if (axis->visible && (axis->type != 0) == (rotary != 0))
                shown.push_back(&*axis);
    // Rows of axes no longer shown would keep stale columns.
    while (m_rows.size() > shown.size())
    {
        DestroyRow(*m_rows.back());
        m_rows.pop_back();
    }
    // Row k takes whatever axis is now k-th, even one of another name; UpdateRow then replaces the
    // name as well.
    for (size_t k = 0; k < shown.size(); ++k)
    {
        const qvVeskGuiAxisRepresentation& axis = *shown[k];
        if (k < m_rows.size())
            UpdateRow(*m_rows[k], axis.name, axis.value, axis.minimum, axis.maximum, force);
        else
            AddRow(axis.name, axis.value, axis.minimum, axis.maximum);
    }
    const int precision = Precision();
    // Widths otherwise only grow, so a change of precision needs a reset to let columns shrink to
    // shorter values.
    MeasureColumns(precision != m_precision);
    m_precision = precision;
    FitAfterUpdate();
    if (focus != nullptr && focus != wxWindow::FindFocus())
        focus->SetFocus();
}

// The flag is not kept, so rows added later do not take it over.
void qvVeskDialogAxisSliders::EnableSliders(bool enable)
{
    for (std::unique_ptr<Row>& row : m_rows)
        row->slider->Enable(enable);
}

void qvVeskDialogAxisSliders::AddRow(const std::string& name, double value, double minimum,
                                     double maximum)
{
    auto row = std::make_unique<Row>();
    // Ids follow from the row count. They stay unique because rows are removed only from the end
    // or all together.
    const int first = kFirstControlId + kIdsPerRow * static_cast<int>(m_rows.size());
    const auto label = [this](int id, const Band& band)
    {
        auto* text = new wxStaticText(this, id, "", wxPoint(0, band.top),
                                      wxSize(kNewColumnWidth, band.bottom - band.top),
                                      wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
        text->SetFont(GetFont());
        return text;
    };
    row->nameLabel = label(first + kNameBandId, m_bands.name);
    row->valueLabel = label(first + kValueBandId, m_bands.value);
    row->maximumLabel = label(first + kMaximumBandId, m_bands.maximum);
    row->slider = new qvVeskSliderAxis(
        this, this, first + kSliderBandId,
        wxPoint((kNewColumnWidth - kSliderWidth) / 2, m_bands.slider.top),
        wxSize(kSliderWidth, std::max(1, m_bands.slider.bottom - m_bands.slider.top)),
        platform::kit::qvBcgSlider::TBS_VERT | platform::kit::qvBcgSlider::TBS_BOTH |
            platform::kit::qvBcgSlider::TBS_NOTICKS);
    row->minimumLabel = label(first + kMinimumBandId, m_bands.minimum);
    // Forced, since an axis whose limits or value equal the defaults of Row would otherwise leave
    // its labels empty.
    UpdateRow(*row, name, value, minimum, maximum, true);
    m_rows.push_back(std::move(row));
    // Only these two controls depend on the dialog's height; the bands above the slider are fixed
    // by the font.
    AddControl(m_rows.back()->minimumLabel, kMoveY);
    AddControl(m_rows.back()->slider, kHeight);
}

// The row holds plain pointers, so dropping it alone would leave its controls on the panel. The
// resize manager has to let go of its two before they are destroyed, and the caller must discard
// the row afterwards.
void qvVeskDialogAxisSliders::DestroyRow(Row& row)
{
    RemoveControl(row.slider);
    RemoveControl(row.minimumLabel);
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             row.nameLabel, row.valueLabel, row.maximumLabel, row.slider, row.minimumLabel})
        control->Destroy();
}

void qvVeskDialogAxisSliders::UpdateRow(Row& row, const std::string& name, double value,
                                        double minimum, double maximum, bool force)
{
    // Clamping keeps CheckedValue from throwing for ordinary limits. With the minimum above the
    // maximum the result is the minimum, which CheckedValue rejects.
    value = std::max(minimum, std::min(value, maximum));
    const bool limitsChanged = minimum != row.minimum || maximum != row.maximum;
    if (force || limitsChanged)
    {
        // Set once per row, so a later change of precision alters the slider's steps only when the
        // row is made again.
        if (row.scaleFactor == 0)
            row.scaleFactor = ScaleFactor(Precision());
        row.minimum = minimum;
        row.maximum = maximum;
        // Limits of -180.5 and 180.5 with factor 100 become the range -18050 to 18050.
        row.slider->SetRange(ToSliderUnits(minimum, row.scaleFactor),
                             ToSliderUnits(maximum, row.scaleFactor), true);
        row.maximumLabel->SetLabel(
            wxString::FromUTF8(misc::from_double_value(maximum, kLimitPrecision)));
        row.minimumLabel->SetLabel(
            wxString::FromUTF8(misc::from_double_value(minimum, kLimitPrecision)));
    }
    // New limits move the slider even when the value is the same, because its position is relative
    // to them.
    if (force || limitsChanged || value != row.value)
        SetRowValue(row, value);
    if (force || name != row.name)
    {
        row.name = name;
        row.nameLabel->SetLabel(wxString::FromUTF8(name));
        RefreshRect(row.nameLabel->GetRect());
    }
}

double qvVeskDialogAxisSliders::CheckedValue(const Row& row, double value)
{
    // Absorbs rounding from the position arithmetic: a value 1e-13 above the maximum becomes the
    // maximum instead of throwing.
    if (std::fabs(value - row.minimum) < kLimitSnap)
        value = row.minimum;
    if (std::fabs(value - row.maximum) < kLimitSnap)
        value = row.maximum;
    if (value < row.minimum || value > row.maximum)
        throw misc::qvRangeException<double>(row.minimum, row.maximum, value, kDragPrecision);
    return value;
}

void qvVeskDialogAxisSliders::SetRowValue(Row& row, double value)
{
    // Checked before anything is stored or shown, so a throw leaves the row's old value and label
    // in place.
    row.value = CheckedValue(row, value);
    // A negative precision cannot be printed: no fixed decimals then.
    row.valueLabel->SetLabel(
        wxString::FromUTF8(misc::from_double_value(row.value, std::max(0, Precision()))));
    row.slider->SetPos(ValueToPosition(row.value, row.minimum, row.maximum,
                                       row.slider->GetRangeMin(), row.slider->GetRangeMax()));
    row.slider->Refresh();
}

void qvVeskDialogAxisSliders::OnSliderScroll(wxScrollEvent& event)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                    [&event](const std::unique_ptr<Row>& row)
                                    { return row->slider == event.GetEventObject(); });
    if (found == m_rows.end())
    {
        event.Skip();
        return;
    }
    Row& row = **found;
    // Failures are reported here, so none leaves the event handler.
    try
    {
        const double value = PositionToValue(row.slider->GetPos(), row.minimum, row.maximum,
                                             row.slider->GetRangeMin(), row.slider->GetRangeMax());
        // Several events can arrive for one position, such as the end of a drag; the controller
        // hears of each value once in a row.
        if (value == row.value)
            return;
        row.valueLabel->SetLabel(
            wxString::FromUTF8(misc::from_double_value(value, kDragPrecision)));
        // Stored before the controller is told, so a later unforced UpdateAxes with the same value
        // leaves the slider where it is.
        row.value = CheckedValue(row, value);
        if (m_guiController != nullptr)
        {
            m_guiController->ApplyAxisValue(row.name, row.value);
            m_guiController->UpdateUI(true);
        }
    }
    catch (const misc::qvException& e)
    {
        qvVeskExceptionHandler::HandleErr(e);
    }
    catch (...)
    {
        qvVeskExceptionHandler::HandleErr();
    }
}

void qvVeskDialogAxisSliders::RunAxisValuesDialog()
{
    if (m_guiController == nullptr)
        return;
    if (!RequireVeskAnalysisWindows().RunAxisValues(this, m_guiController))
        return;
    qvVeskGuiState& state = m_guiController->GetUIUpdateData();
    // Applies every axis of the state, including those without a row here.
    for (auto axis = state.GetAxesBegin(); axis != state.GetAxesEnd(); ++axis)
        m_guiController->ApplyAxisValue(axis->name, axis->value);
    if (m_bar != nullptr)
        m_bar->UpdateAxes(state, false, false);
}

// A column is its widest label, at least 30, plus 4 of padding, and takes 3 more for the gap: a
// label of 41 pixels gives width 45 and adds 48 to the total. Without a reset a column keeps its
// widest size, so it does not jump as values change.
bool qvVeskDialogAxisSliders::MeasureColumns(bool reset)
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int total = 0;
    for (std::unique_ptr<Row>& row : m_rows)
    {
        if (reset)
            row->columnWidth = 0;
        int width = kMinimumColumnWidth;
        for (const wxStaticText* label :
             {row->nameLabel, row->valueLabel, row->minimumLabel, row->maximumLabel})
            width = std::max(width, dc.GetTextExtent(label->GetLabel()).x);
        row->columnWidth = std::max(row->columnWidth, width + kColumnPadding);
        total += row->columnWidth + kColumnGap;
    }
    const bool changed = total != m_totalWidth;
    m_totalWidth = total;
    return changed;
}

void qvVeskDialogAxisSliders::FitAfterUpdate()
{
    if (m_rows.empty())
        return;
    // Columns that leave room are stretched to the panel; otherwise the panel is resized to hold
    // them all.
    if (m_totalWidth < m_width)
        SpreadColumns();
    else
        SetSize(m_totalWidth, GetSize().y);
    if (m_bar != nullptr)
    {
        platform::kit::qvBcgScrollContainer& scroll = m_bar->GetScrollContainer();
        scroll.SetContentSize(m_totalWidth, scroll.GetContentHeight());
        const wxSize client = m_bar->GetClientSize();
        scroll.OnSize(client.x, client.y);
    }
    PlaceColumns();
}

void qvVeskDialogAxisSliders::FitToBar(int width, int height)
{
    platform::kit::qvBcgScrollContainer* scroll =
        m_bar != nullptr ? &m_bar->GetScrollContainer() : nullptr;
    // Without rows there is nothing to measure, and SpreadColumns needs at least one row, so the
    // panel simply fills the bar.
    if (m_rows.empty())
    {
        SetSize(width, height);
        m_width = width;
        m_totalWidth = width;
        if (scroll != nullptr)
        {
            scroll->SetContentSize(width, scroll->GetContentHeight());
            scroll->OnSize(width, height);
        }
        return;
    }
    // The reset drops widths stretched for an earlier size; without it the columns could not
    // shrink with the bar.
    MeasureColumns(true);
    if (scroll != nullptr)
    {
        scroll->SetContentSize(m_totalWidth, scroll->GetContentHeight());
        scroll->OnSize(width, height);
    }
    m_width = GetClientSize().x;
    if (m_totalWidth < width)
        SpreadColumns();
    PlaceColumns();
}

// Evens out the widths without cutting a wide column. For width 300 and columns 150, 40, 40: the
// share of 100 is too small for the first, which keeps 150; the 147 left give shares of 73, so the
// others become 70. With gaps that makes 299, and the last pixel goes to the first column.
void qvVeskDialogAxisSliders::SpreadColumns()
{
    std::vector<Row*> remaining;
    for (std::unique_ptr<Row>& row : m_rows)
        remaining.push_back(row.get());
    // Widest first: once the widest remaining column fits the share, all the others do too.
    // Sorting pointers leaves the order of the rows alone.
    std::stable_sort(remaining.begin(), remaining.end(),
                     [](const Row* a, const Row* b) { return a->columnWidth > b->columnWidth; });
    int left = m_width;
    size_t first = 0;
    while (first < remaining.size())
    {
        const int share = left / static_cast<int>(remaining.size() - first);
        if (share - kColumnGap >= remaining[first]->columnWidth)
        {
            for (size_t i = first; i < remaining.size(); ++i)
                remaining[i]->columnWidth = share - kColumnGap;
            break;
        }
        // The widest keeps its width; the others share what is left.
        left -= remaining[first]->columnWidth + kColumnGap;
        ++first;
    }
    int total = 0;
    for (const std::unique_ptr<Row>& row : m_rows)
        total += row->columnWidth + kColumnGap;
    // Hands out the pixels lost in the integer divisions one by one from the left, so the total
    // meets the width exactly.
    for (size_t i = 0; total < m_width; i = (i + 1) % m_rows.size(), ++total)
        ++m_rows[i]->columnWidth;
    m_totalWidth = m_width;
}

void qvVeskDialogAxisSliders::PlaceColumns()
{
    int x = 0;
    const auto place = [](wxWindow* control, int left, int width, const Band& band)
    { control->SetSize(left, band.top, width, std::max(1, band.bottom - band.top)); };
    for (std::unique_ptr<Row>& row : m_rows)
    {
        const int width = row->columnWidth;
        place(row->nameLabel, x, width, m_bands.name);
        place(row->valueLabel, x, width, m_bands.value);
        place(row->maximumLabel, x, width, m_bands.maximum);
        // Gives the slider the same parity as its column so that it centres exactly: width 45
        // takes a slider of 27 with 9 on each side.
        const int sliderWidth = kSliderWidth + (width % 2);
        place(row->slider, x + (width - sliderWidth) / 2, sliderWidth, m_bands.slider);
        place(row->minimumLabel, x, width, m_bands.minimum);
        // The resize manager has to learn the new places of the two controls it handles, as they
        // were just set without it.
        UpdateControl(platform::kit::ToHandle(row->slider));
        UpdateControl(platform::kit::ToHandle(row->minimumLabel));
        x += width + kColumnGap;
    }
    // The separators OnPaint draws follow the column widths, so they are repainted at once.
    Refresh();
    Update();
}

void qvVeskDialogAxisSliders::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    // Bands and width are renewed before Resize, so whatever follows works with the new size.
    m_bands = ComputeBands(client.y, FontHeight());
    m_width = client.x;
    Resize(client.x, client.y);
    event.Skip();
}

void qvVeskDialogAxisSliders::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.DrawRectangle(0, 0, client.x, client.y);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, m_bands.slider.top, client.x, m_bands.slider.bottom - m_bands.slider.top);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // Each line falls in the gap below its band: with font 13 the name ends at 15, the line is at
    // 16 and the value starts at 17.
    for (const Band* band : {&m_bands.name, &m_bands.value, &m_bands.maximum, &m_bands.slider})
        dc.DrawLine(0, band->bottom + 1, client.x, band->bottom + 1);
    int x = 0;
    for (const std::unique_ptr<Row>& row : m_rows)
    {
        // Must step like PlaceColumns, width plus gap, or the lines drift from the columns. Each
        // line is drawn in two parts, leaving the white slider band free.
        x += row->columnWidth;
        const int gap = x + 2;
        dc.DrawLine(gap, 0, gap, m_bands.maximum.bottom);
        dc.DrawLine(gap, m_bands.minimum.top, gap, m_bands.minimum.bottom);
        x += kColumnGap;
    }
}
