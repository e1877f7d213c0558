#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qvWindowHandle.h"

// A rectangle in the parent's client coordinates; right and bottom are past
// the last pixel.
struct qvVeskGuiRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The property grid as modules built apart from the GUI library see it. The
// slot order is fixed: callers reach the operations through it. Rows and
// columns are zero-based. No operation lets an exception out; a cell that
// does not exist is ignored by the setters and makes the getters return
// false.
class qvVeskGuiGridWrapper
{
public:
    // Destroys the whole control.
    virtual ~qvVeskGuiGridWrapper() = default;
    // Null until Create made the window.
    virtual HWND GetHwnd() = 0;
    // The parent also receives the change message; false when the window
    // could not be made.
    virtual bool Create(HWND parent, const qvVeskGuiRect& rect, int id) = 0;
    virtual void InsertColumn(int index, const std::string& title) = 0;
    virtual void AddRow() = 0;
    // Ignored while a spin step writes its value.
    virtual void SetIntValue(int row, int col, int value) = 0;
    virtual void SetDoubleValue(int row, int col, double value) = 0;
    virtual void SetTextValue(int row, int col, const std::string& value) = 0;
    // False, the output unchanged, when the value has no form of that kind.
    virtual bool GetIntValue(int row, int col, int& value) = 0;
    virtual bool GetDoubleValue(int row, int col, double& value) = 0;
    // At most 259 characters.
    virtual bool GetTextValue(int row, int col, std::string& value) = 0;
    // A Boolean cell can only be made non-editable.
    virtual void AllowEdit(int row, int col, bool allow) = 0;
    virtual void MergeCells(int row1, int col1, int row2, int col2) = 0;
    // Nothing happens without options; the first option becomes the value.
    virtual void SetComboItem(int row, int col, const std::vector<std::string>& options) = 0;
    // The data is kept with the cell and has no effect.
    virtual void SetSpinItem(int row, int col, int value, int minimum, int maximum, int data,
                             bool readOnly) = 0;
    // 0 for a row that does not exist.
    virtual int GetRowPixelHeight(int row) = 0;
    virtual void AdjustLayout() = 0;
    virtual void RemoveAllRows() = 0;
    // A Windows RGB value, 0x00BBGGRR.
    virtual void SetTextColor(int row, int col, uint32_t rgb) = 0;
};
