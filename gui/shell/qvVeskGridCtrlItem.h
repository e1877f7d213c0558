#pragma once

#include <string>
#include <vector>

#include "gui/shell/qvBcgGridItem.h"

// A plain or spin-edited cell of the property grid, drawn left-aligned.
class qvVeskGridCtrlItem : public qvBcgGridItem
{
public:
    using qvBcgGridItem::qvBcgGridItem;

    // Spin buttons drawn also while no editor is open.
    bool IsShowSpin() const { return m_showSpin; }
    void SetShowSpin(bool show) { m_showSpin = show; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The cell and its editor show the arrow cursor, not the text cursor.
    bool IsArrowCursor() const { return m_arrowCursor; }
    void SetArrowCursor(bool arrow) { m_arrowCursor = arrow; }

    // The kit's spin control of the editor, stepping within the range.
    void EnableSpinControl(bool enable, int minimum, int maximum)
    {
        m_hasSpin = enable;
        m_spinMinimum = minimum;
        m_spinMaximum = maximum;
    }
    bool HasSpin() const { return m_hasSpin; }
    int GetSpinMinimum() const { return m_spinMinimum; }
    int GetSpinMaximum() const { return m_spinMaximum; }
    // Kept for the host; nothing reads it.
    void SetSpinData(int data) { m_spinData = data; }
    int GetSpinData() const { return m_spinData; }

private:
    bool m_showSpin = false;
    bool m_readOnly = false;
    bool m_arrowCursor = false;
    bool m_hasSpin = false;
    int m_spinMinimum = 0;
    int m_spinMaximum = 0;
    int m_spinData = 0;
};

// A drop-down cell: its value is chosen from its options, never typed.
class qvVeskGridCtrlComboItem : public qvBcgGridItem
{
public:
    qvVeskGridCtrlComboItem(const qvBcgGridValue& value, const std::vector<std::string>& options)
        : qvBcgGridItem(value), m_options(options)
    {
    }

    const std::vector<std::string>& GetOptions() const { return m_options; }

private:
    std::vector<std::string> m_options;
};
