/*
 * Declares the list in which a row and its scheme entry share one index; the public calls edit the
 * scheme or its display, and the protected overrides are called by qvColorListGrid when columns,
 * texts or colours change.
 */
#pragma once

#include "gui/analysis/qvColorListGrid.h"

// The colour list of schemes keyed by integers or texts: one row per entry.
class qvColorListControl : public qvColorListGrid
{
public:
    explicit qvColorListControl(wxWindow* parent, qvColorListOwner* owner,
                                wxWindowID id = wxID_ANY);

    void SetMode(int mode) override;
    void UpdateColumns() override;

    void FillList() override;
    void AddRange() override;
    void AddEntry(const std::string& key, float red, float green, float blue) override;
    void DeleteSelected() override;

    mmedia::qvColor RowColour(int row) const override;

protected:
    void InsertColumns() override;
    void CommitEdit(int row, int col, const std::string& text) override;
    int ColourEntryOfRow(int row) const override;
    void RefreshRow(int row) override;

private:
    void FillRow(int row, const std::string& key);
    void FillToolRow(int row);
};
