#pragma once

#include <wx/grid.h>

#include <string>

// A cell of the transformation grid: its attributes with an alignment of its
// own (0 left, 1 right, 2 centred).
class qvVeskTransformGridItem : public wxGridCellAttr
{
public:
    enum Alignment
    {
        kLeft = 0,
        kRight = 1,
        kCentred = 2
    };

    qvVeskTransformGridItem();

    int GetItemAlignment() const { return m_alignment; }
    void SetItemAlignment(int alignment);

private:
    int m_alignment = kCentred;
};

// The 5 x 5 grid of a transformation node: its ID in the merged cell of row
// 0, the headings in row 1 and column 0, and the first three rows of its 4x4
// matrix in rows 2 to 4 (column 4 is the offset).
class qvVeskTransformGrid : public wxGrid
{
public:
    static constexpr int kRows = 5;
    static constexpr int kColumns = 5;
    static constexpr int kMatrixRows = 3;
    static constexpr int kMatrixColumns = 4;
    static constexpr int kFirstMatrixRow = 2;

    qvVeskTransformGrid(wxWindow* parent, wxWindowID id);
    ~qvVeskTransformGrid() override;

    // Column 0 and row 1 take their headings; every cell stays read-only.
    void SetUp(const std::string& idLabel, const std::string& directionLabel,
               const std::string& offsetLabel);
    qvVeskTransformGridItem* GetItem(int row, int column) const;

    // The ID and the matrix's first three rows (16 floats, row by row);
    // the 13 value cells are editable as given.
    void Fill(const std::string& id, const float* matrix, bool editable);
    std::string GetIdText() const;
    // Reads the 12 cells back into the matrix; a cell that is no number keeps
    // its element.
    void ReadMatrix(float* matrix) const;
    static bool IsIdCell(int row, int column) { return row == 0 && column == 1; }

private:
    qvVeskTransformGridItem* m_items[kRows][kColumns] = {};
};
