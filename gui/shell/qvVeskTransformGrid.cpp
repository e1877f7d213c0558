/*
 * Shows a transformation as a table of text cells and turns the edited text back into floats. The
 * constructor builds the cells read-only, SetUp() writes the headings, Fill() writes the values
 * and sets whether they can be edited, and GetIdText() and ReadMatrix() fetch the result. Grid and
 * item array share the same attribute objects, so a change made through the array acts on the cell
 * directly.
 */
#include "gui/shell/qvVeskTransformGrid.h"

#include "foundation/misc/qvConversions.h"
#include "platform/kit/qvKitText.h"

namespace
{

const char* const kAxisNames[] = {"X", "Y", "Z"};

} // namespace

qvVeskTransformGridItem::qvVeskTransformGridItem()
{
    SetItemAlignment(kCentred);
}

void qvVeskTransformGridItem::SetItemAlignment(int alignment)
{
    // A value other than left or right is stored as given but drawn centred; vertically the text
    // is centred in each case.
    m_alignment = alignment;
    const int horizontal = alignment == kLeft    ? wxALIGN_LEFT
                           : alignment == kRight ? wxALIGN_RIGHT
                                                 : wxALIGN_CENTRE;
    SetAlignment(horizontal, wxALIGN_CENTRE);
}

qvVeskTransformGrid::qvVeskTransformGrid(wxWindow* parent, wxWindowID id)
    : wxGrid(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS)
{
    CreateGrid(kRows, kColumns);
    HideRowLabels();
    HideColLabels();
    DisableDragRowSize();
    DisableDragColSize();
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
        {
            // A new attribute starts with one reference. IncRef() makes it two, and SetAttr()
            // takes over one of them.
            m_items[row][column] = new qvVeskTransformGridItem;
            // The grid takes one reference, the array keeps the other.
            m_items[row][column]->IncRef();
            SetAttr(row, column, m_items[row][column]);
            m_items[row][column]->SetReadOnly(true);
        }
    // Merges columns 1 to 4 of row 0 into one cell, addressed as (0, 1), to give the ID room.
    SetCellSize(0, 1, 1, kColumns - 1);
}

qvVeskTransformGrid::~qvVeskTransformGrid()
{
    // Gives back only the array's references. The grid's own keep the attributes alive until the
    // base class is destroyed after this body.
    for (auto& row : m_items)
        for (qvVeskTransformGridItem* item : row)
            item->DecRef();
}

qvVeskTransformGridItem* qvVeskTransformGrid::GetItem(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return nullptr;
    return m_items[row][column];
}

void qvVeskTransformGrid::SetUp(const std::string& idLabel, const std::string& directionLabel,
                                const std::string& offsetLabel)
{
    SetCellValue(0, 0, platform::kit::FromAnsi(idLabel));
    m_items[0][0]->SetItemAlignment(qvVeskTransformGridItem::kLeft);
    SetCellValue(1, 0, platform::kit::FromAnsi(directionLabel));
    m_items[1][0]->SetItemAlignment(qvVeskTransformGridItem::kLeft);
    for (int i = 0; i < kMatrixRows; ++i)
    {
        SetCellValue(1, 1 + i, kAxisNames[i]);
        SetCellValue(kFirstMatrixRow + i, 0, kAxisNames[i]);
        m_items[kFirstMatrixRow + i][0]->SetItemAlignment(qvVeskTransformGridItem::kRight);
    }
    SetCellValue(1, kColumns - 1, platform::kit::FromAnsi(offsetLabel));
}

void qvVeskTransformGrid::Fill(const std::string& id, const float* matrix, bool editable)
{
    SetCellValue(0, 1, platform::kit::FromAnsi(id));
    m_items[0][1]->SetReadOnly(!editable);
    for (int r = 0; r < kMatrixRows; ++r)
        for (int c = 0; c < kMatrixColumns; ++c)
        {
            // The matrix is row-major: r = 1, c = 3 reads matrix[7] and fills cell (3, 4), the
            // offset of Y. Elements 12 to 15 are not read.
            SetCellValue(kFirstMatrixRow + r, 1 + c,
                         misc::from_value(matrix[r * kMatrixColumns + c]));
            m_items[kFirstMatrixRow + r][1 + c]->SetReadOnly(!editable);
        }
    // The read-only flags were changed on the attributes, not through the grid, so the whole grid
    // is repainted.
    ForceRefresh();
}

std::string qvVeskTransformGrid::GetIdText() const
{
    return platform::kit::ToAnsi(GetCellValue(0, 1));
}

void qvVeskTransformGrid::ReadMatrix(float* matrix) const
{
    for (int r = 0; r < kMatrixRows; ++r)
        for (int c = 0; c < kMatrixColumns; ++c)
        {
            // Preloaded with the current element, because the write-back below also runs after a
            // failed conversion. The caller's matrix must therefore hold valid numbers beforehand.
            float value = matrix[r * kMatrixColumns + c];
            try
            {
                misc::to_value(GetCellValue(kFirstMatrixRow + r, 1 + c).utf8_string(), value);
            }
            catch (...)
            {
                // Text that is no number leaves the element.
            }
            matrix[r * kMatrixColumns + c] = value;
        }
}
