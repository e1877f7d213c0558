#pragma once

#include "gui/analysis/qvColorListGrid.h"

// The colour list of schemes keyed by real thresholds k0 < k1 < ...: one row
// per interval, the open intervals below k0 and above the last included, so
// n entries give n + 1 rows. Row i (1 <= i <= n - 1) runs from k(i-1) to ki
// in the colour of entry i - 1.
class qvColorListControl2 : public qvColorListGrid
{
public:
    explicit qvColorListControl2(wxWindow* parent, qvColorListOwner* owner,
                                 wxWindowID id = wxID_ANY);

    void SetMode(int mode) override;
    void UpdateColumns() override;

    void FillList() override;
    void AddRange() override;
    void AddEntry(const std::string& key, float red, float green, float blue) override;
    void DeleteSelected() override;

    mmedia::qvColor RowColour(int row) const override;

    // The draw modes this list shows.
    static bool IsIntervalMode(int mode);

protected:
    int RealPrecision() const override;
    void InsertColumns() override;
    void CommitEdit(int row, int col, const std::string& text) override;
    int ColourEntryOfRow(int row) const override;
    void RefreshRow(int row) override;

private:
    int EntryCount() const { return static_cast<int>(m_scheme.Size()); }
    void AddBetween(const std::string& low, const std::string& high, const mmedia::qvColor& colour);
};
