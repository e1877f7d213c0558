#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/core/qvVeskGuiControl.h"
#include "platform/kit/qvBcgResizeManager.h"
#include "platform/kit/qvBcgSlider.h"

#include <wx/panel.h>

class qvVeskBarAxisSliders;
class qvVeskDialogAxisSliders;
class qvVeskGuiState;
class wxStaticText;

// One axis' slider: the right button opens the axis-values dialog.
class qvVeskSliderAxis : public platform::kit::qvBcgSlider
{
public:
    qvVeskSliderAxis(qvVeskDialogAxisSliders* dialog, wxWindow* parent, int id,
                     const wxPoint& position, const wxSize& size, long trackbarStyle);

private:
    void OnRightDown(wxMouseEvent& event);

    qvVeskDialogAxisSliders* m_dialog;
};

// The content of the axis bar: one column per shown axis with its name,
// value, limits and a vertical slider whose top is the maximum.
class qvVeskDialogAxisSliders : public wxPanel,
                                public platform::kit::qvBcgResizeManager,
                                public qvVeskGuiControl
{
public:
    static constexpr int kTemplateId = 624;
    // The first control id; each row takes five from there.
    static constexpr int kFirstControlId = 11111;
    static constexpr int kIdsPerRow = 5;
    static constexpr int kSliderWidth = 26;
    static constexpr int kMinimumColumnWidth = 30;
    static constexpr int kColumnPadding = 4;
    static constexpr int kColumnGap = 3;
    // Values this near a limit are the limit.
    static constexpr double kLimitSnap = 1e-12;

    struct Row
    {
        // 0 until the row's limits are first set; fixed from then on.
        int scaleFactor = 0;
        double minimum = -100.0;
        double maximum = 100.0;
        double value = 0.0;
        std::string name;
        wxStaticText* nameLabel = nullptr;
        wxStaticText* valueLabel = nullptr;
        wxStaticText* maximumLabel = nullptr;
        wxStaticText* minimumLabel = nullptr;
        qvVeskSliderAxis* slider = nullptr;
        // Only grows, until a reset.
        int columnWidth = 0;
    };

    // Top and bottom of the dialog's horizontal bands.
    struct Band
    {
        int top = 0;
        int bottom = 0;
    };
    struct Bands
    {
        Band name;
        Band value;
        Band maximum;
        Band slider;
        Band minimum;
    };

    qvVeskDialogAxisSliders(qvVeskBarAxisSliders* bar, wxWindow* parent);
    ~qvVeskDialogAxisSliders() override;

    void UpdateAxes(const qvVeskGuiState& state, bool rebuild, bool force);
    void EnableSliders(bool enable);
    // The bar was resized to its new client size.
    void FitToBar(int width, int height);
    // Runs the axis-values dialog and applies what it gives.
    void RunAxisValuesDialog();

    const std::vector<std::unique_ptr<Row>>& GetRows() const { return m_rows; }
    int GetTotalWidth() const { return m_totalWidth; }

    // The bands of a dialog of that height whose font is that high.
    static Bands ComputeBands(int height, int fontHeight);
    // 10 to the precision, at most 100; 1 for a negative precision.
    static int ScaleFactor(int precision);
    // The slider position of a value; the maximum is at the range minimum.
    static int ValueToPosition(double value, double minimum, double maximum, int rangeMinimum,
                               int rangeMaximum);
    static double PositionToValue(int position, double minimum, double maximum, int rangeMinimum,
                                  int rangeMaximum);

private:
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSliderScroll(wxScrollEvent& event);

    void AddRow(const std::string& name, double value, double minimum, double maximum);
    void DestroyRow(Row& row);
    void UpdateRow(Row& row, const std::string& name, double value, double minimum, double maximum,
                   bool force);
    // Checks and stores the value, then shows it.
    void SetRowValue(Row& row, double value);
    // Snapped to a limit when within kLimitSnap; out of the limits throws.
    static double CheckedValue(const Row& row, double value);
    // True when the total width changed.
    bool MeasureColumns(bool reset);
    void FitAfterUpdate();
    void SpreadColumns();
    void PlaceColumns();
    int Precision() const;
    int FontHeight() const;

    qvVeskBarAxisSliders* m_bar;
    std::vector<std::unique_ptr<Row>> m_rows;
    int m_width = 0;
    int m_totalWidth = 0;
    int m_precision = -1;
    Bands m_bands;
};
