#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

// The dialogs that adjust the colour scheme of a tool-path draw mode. They
// only show, check and return values; the analysis bar applies them.
// Each is built in code after its template and runs modally; shown without
// a modal loop it works the same, ending by hiding itself with the code.
class qvColorSchemaAdjustDialog : public wxDialog
{
public:
    // Control ids of the templates.
    static constexpr int kIdMinimum = 2196;
    static constexpr int kIdMaximum = 2197;
    static constexpr int kIdMinimumLabel = 2235;
    static constexpr int kIdMaximumLabel = 2236;
    static constexpr int kIdReset = 2200;
    static constexpr int kIdValue = 2079;
    static constexpr int kIdValueLabel = 2080;
    static constexpr int kIdSequenceReset = 2242;

    ~qvColorSchemaAdjustDialog() override;

    // wxID_OK or wxID_CANCEL.
    int ShowModal() override;

    // Button OK: ends with wxID_OK once the values pass, else stays open.
    virtual void OnOK() = 0;

protected:
    // A control whose label, or the caption (id 0), is an interface text.
    struct TextSlot
    {
        int windowId;
        int textId;
        const char* section;
    };

    qvColorSchemaAdjustDialog(wxWindow* parent, const char* caption, int width, int height);

    // Loads the fields into the controls, then puts the texts in place.
    virtual void OnInitDialog();
    void DoDataExchange(bool save) { ExchangeFields(save); }
    virtual void ExchangeFields(bool save) = 0;

    void SetTexts(std::vector<TextSlot> texts) { m_texts = std::move(texts); }
    // Ends with the code, modal or not.
    void Finish(int code);

    // Template geometry in dialog units.
    wxPoint At(int x, int y);
    wxSize Sized(int width, int height);
    wxTextCtrl* AddEdit(int id, int x, int y);
    void AddLabel(int id, const char* text, int x, int y, int width, int height);
    // Sized by the kit to its text.
    wxCheckBox* AddCheck(int id, const char* text, int x, int y);
    void AddButtons(int okX, int cancelX, int y, int width, int height);

    // What the user typed, cut to the edit's template limit.
    static std::string ReadEdit(const wxTextCtrl* edit);
    // Prints at the decimals, or the fall-back when printing fails.
    static std::string Format(double value, unsigned short decimals, const char* fallback);

private:
    // Widens the window to its text and the dialog to the window.
    void GrowToFit(wxWindow& window);

    std::vector<TextSlot> m_texts;
};

// A lowest and a highest threshold, and the choice of the default scheme.
class qvColorSchemaAdjustRange : public qvColorSchemaAdjustDialog
{
public:
    ~qvColorSchemaAdjustRange() override;

    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    bool GetReset() const { return m_reset != 0; }

    // Check box 2200: a reset needs no thresholds.
    void OnResetClicked();

protected:
    // The template ids of the range dialogs' layouts.
    enum class Template
    {
        AngleScale = 581,
        SegmentLength = 603,
        AxisPole = 625,
        ToolAxis = 649
    };

    qvColorSchemaAdjustRange(Template layout, double minimum, double maximum,
                             double referenceMinimum, double referenceMaximum,
                             const std::string& label, wxWindow* parent);

    void ExchangeFields(bool save) override;
    virtual std::string FormatMinimum() const;
    virtual std::string FormatMaximum() const;

    // The range rules of the angle-change family and of the segment length.
    void CheckNonNegative();
    void ShowRefusal(int textId);

    double m_minimum;
    double m_maximum;
    int m_reset = 0;
    double m_referenceMinimum;
    double m_referenceMaximum;
    std::string m_label;

private:
    wxTextCtrl* m_minimumEdit = nullptr;
    wxTextCtrl* m_maximumEdit = nullptr;
    wxCheckBox* m_resetBox = nullptr;
};

// Draw modes 4 and 5: the thresholds against the range the tool path covers.
class qvColorSchemaAdjustAngleScale : public qvColorSchemaAdjustRange
{
    wxDECLARE_CLASS(qvColorSchemaAdjustAngleScale);

public:
    qvColorSchemaAdjustAngleScale(double minimum, double maximum, double referenceMinimum,
                                  double referenceMaximum, const std::string& label,
                                  wxWindow* parent);
    void OnOK() override;

protected:
    std::string FormatMinimum() const override;
    std::string FormatMaximum() const override;
};

// Draw modes 8 and 9.
class qvColorSchemaAdjustAngleChange : public qvColorSchemaAdjustRange
{
    wxDECLARE_CLASS(qvColorSchemaAdjustAngleChange);

public:
    qvColorSchemaAdjustAngleChange(double minimum, double maximum, const std::string& label,
                                   wxWindow* parent);
    void OnOK() override;
};

// Draw mode 11.
class qvColorSchemaAdjustOrientationChange : public qvColorSchemaAdjustRange
{
    wxDECLARE_CLASS(qvColorSchemaAdjustOrientationChange);

public:
    qvColorSchemaAdjustOrientationChange(double minimum, double maximum, const std::string& label,
                                         wxWindow* parent);
    void OnOK() override;

protected:
    std::string FormatMinimum() const override;
    std::string FormatMaximum() const override;
};

// Draw mode 17.
class qvColorSchemaAdjustToolAxisChange : public qvColorSchemaAdjustRange
{
    wxDECLARE_CLASS(qvColorSchemaAdjustToolAxisChange);

public:
    qvColorSchemaAdjustToolAxisChange(double minimum, double maximum, const std::string& label,
                                      wxWindow* parent);
    void OnOK() override;
};

// Draw mode 16: angles from the pole, 0 to 90 degrees.
class qvColorSchemaAdjustAxisPole : public qvColorSchemaAdjustRange
{
    wxDECLARE_CLASS(qvColorSchemaAdjustAxisPole);

public:
    qvColorSchemaAdjustAxisPole(double minimum, double maximum, wxWindow* parent);
    void OnOK() override;
};

// Draw mode 12.
class qvColorSchemaAdjustSegmentLength : public qvColorSchemaAdjustRange
{
    wxDECLARE_CLASS(qvColorSchemaAdjustSegmentLength);

public:
    qvColorSchemaAdjustSegmentLength(double minimum, double maximum, wxWindow* parent);
    void OnOK() override;
};

// One threshold angle between two limits.
class qvColorSchemaAdjustReversal : public qvColorSchemaAdjustDialog
{
public:
    ~qvColorSchemaAdjustReversal() override;

    double GetValue() const { return m_value; }

    void OnOK() override;

protected:
    qvColorSchemaAdjustReversal(double value, double lowerLimit, double upperLimit, int textId,
                                wxWindow* parent);

    void ExchangeFields(bool save) override;

    double m_value;
    double m_lowerLimit;
    double m_upperLimit;

private:
    wxTextCtrl* m_valueEdit = nullptr;
};

// Draw mode 10, limits 90 and 180.
class qvColorSchemaAdjustLiniarReversal : public qvColorSchemaAdjustReversal
{
    wxDECLARE_CLASS(qvColorSchemaAdjustLiniarReversal);

public:
    qvColorSchemaAdjustLiniarReversal(double value, double lowerLimit, double upperLimit,
                                      wxWindow* parent);
};

// Draw modes 6 and 7, limits 0 and 1.
class qvColorSchemaAdjustRotaryReversal : public qvColorSchemaAdjustReversal
{
    wxDECLARE_CLASS(qvColorSchemaAdjustRotaryReversal);

public:
    qvColorSchemaAdjustRotaryReversal(double value, double lowerLimit, double upperLimit,
                                      wxWindow* parent);
};

// Draw mode 3: only the choice of the default scheme.
class qvColorSchemaAdjustToolpathSequence : public qvColorSchemaAdjustDialog
{
    wxDECLARE_CLASS(qvColorSchemaAdjustToolpathSequence);

public:
    explicit qvColorSchemaAdjustToolpathSequence(wxWindow* parent);
    ~qvColorSchemaAdjustToolpathSequence() override;

    bool GetReset() const { return m_reset != 0; }

    void OnOK() override;
    // Check box 2242.
    void OnResetClicked();

protected:
    void ExchangeFields(bool save) override;

private:
    int m_reset = 0;
    wxCheckBox* m_resetBox = nullptr;
};
