#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/window.h>

class qvVeskDialogMoveList;
class qvVeskGuiController;
class qvVeskGuiState;
class wxDC;
class wxImageList;

// The NC blocks around the current move of the current operation: one
// column per axis word of the operation, one row per move, the current move
// in bold on a band. The core makes the cell texts; the list chooses the
// moves, sizes the columns and paints.
class qvVeskMoveList : public wxWindow
{
public:
    static constexpr int kBitmapId = 133;
    static constexpr int kIconSize = 10;
    static constexpr int kNoIcon = -1;

    // The colours it paints with, as 0xRRGGBB.
    static constexpr uint32_t kClientRgb = 0xFFFFFF;
    static constexpr uint32_t kHeaderRgb = 0xE4E4E4;
    static constexpr uint32_t kLineRgb = 0xA0A0A0;
    static constexpr uint32_t kBandFrameRgb = 0x7A96C8;
    static constexpr uint32_t kBandFocusedRgb = 0xC4D8F4;
    static constexpr uint32_t kBandRgb = 0xDCDCDC;
    static constexpr uint32_t kTextRgb = 0x000000;
    static constexpr uint32_t kHighlightTextRgb = 0x0A246A;

    struct Column
    {
        std::string name;
        // The width in use.
        int width = 0;
        // The widest text of the last measurement.
        int contentWidth = 0;
        // The largest content width since the last reset.
        int widestWidth = 0;
    };

    struct Row
    {
        bool rapid = false;
        int iconKind = kNoIcon;
        std::vector<std::string> cells;
        // The cells do not match the columns: only the first is shown.
        bool mismatch = false;
    };

    // A rectangle in client pixels.
    struct Box
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Rows, columns and where everything goes, apart from any window, so
    // that it runs without a display.
    class Layout
    {
    public:
        static constexpr int kInnerPadding = 1;
        // The current row's band reaches this far beyond the row.
        static constexpr int kBandOverhang = 2;
        static constexpr int kBandExtraHeight = 2;
        static constexpr int kCellPadding = 4;
        // The first column's room for the icon.
        static constexpr int kIconRoom = 14;
        static constexpr int kMinimumRowHeight = 10;
        // How much lower than its place the current row and the rows after
        // it are drawn, clear of the band's frame.
        static constexpr int kCurrentRowDrop = 2;
        static constexpr int kLaterRowDrop = 4;

        // The width of a text in pixels, in bold or not.
        typedef std::function<int(const std::string& text, bool bold)> TextWidth;

        // From a move's additional information.
        static int GetIconKind(uint32_t additionalInfo);

        // The moves [first, last) of a window of `visible` rows around the
        // current move of [begin, end): centred, filled downwards first and
        // upwards where the moves end. Returns the rows above the current.
        template <class Iterator>
        static int TakeWindow(const Iterator& begin, const Iterator& end, const Iterator& current,
                              int visible, Iterator& first, Iterator& last);

        // The font's pixel height gives the row and header heights.
        void SetFontHeight(int height);
        // One column per token of the axis order; a quoted token is one.
        void SetColumns(const std::string& axisOrder);
        void Clear();
        // Rows and their cells are kept for reuse.
        void SetRowCount(size_t count);
        Row& GetRow(size_t row) { return m_rows[row]; }
        void SetCurrentRow(int row) { m_currentRow = row; }
        // The available width and the rows that fit.
        void SetClientSize(int width, int height);

        // Measures every column (see the .cpp); true when one widened.
        bool MeasureColumns(const TextWidth& width);
        void ResetColumnWidths();

        const std::vector<Column>& GetColumns() const { return m_columns; }
        const std::vector<Row>& GetRows() const { return m_rows; }
        int GetCurrentRow() const { return m_currentRow; }
        int GetVisibleRowCount() const { return m_visibleRows; }
        int GetRowHeight() const { return m_rowHeight; }
        int GetHeaderHeight() const { return m_headerHeight; }
        int GetAvailableWidth() const { return m_availableWidth; }
        int GetWidthSum() const { return m_widthSum; }
        int GetWidestWidthSum() const { return m_widestSum; }

        int GetColumnLeft(size_t column) const;
        // Where a row's texts start, from its place below the header.
        int GetRowTop(int row) const;
        // The current row's band as the frame draws it; inside it, shrunk by
        // the overhang, the band's fill.
        Box GetBandBox(int clientWidth) const;
        Box GetHeaderTextBox(size_t column) const;
        Box GetCellBox(size_t column, int row) const;

    private:
        void Sum();
        // Widths in use back within the available width, then the surplus
        // shared out.
        void FitWidths();

        std::vector<Column> m_columns;
        std::vector<Row> m_rows;
        int m_currentRow = -1;
        int m_visibleRows = 1;
        int m_rowHeight = 1;
        int m_headerHeight = 0;
        int m_availableWidth = 0;
        int m_widthSum = 0;
        int m_widestSum = 0;
    };

    // No window yet: AttachToDialog makes it.
    qvVeskMoveList();
    ~qvVeskMoveList() override;

    // Takes the place and the id of the dialog's control `id`, which it
    // destroys; the dialog becomes the host.
    bool AttachToDialog(qvVeskDialogMoveList* dialog, int id);
    // The metrics and the bold font from the font the list paints with.
    void SetupFonts();
    // The block ("N"), one column per token of the axis order, the move's
    // kind ("G": G0 rapid, G1 feed) and its feed ("F").
    void SetColumns(const std::string& axisOrder);
    // The rows around the controller's current move; repaints at once.
    void Update(const qvVeskGuiState& state);
    using wxWindow::Update;
    void ResetColumnWidths();
    // No columns and no rows until the next SetColumns.
    void Clear();

    // Everything the list shows, measuring the columns first.
    void Paint(wxDC& dc);

    const Layout& GetLayout() const { return m_layout; }
    Layout& GetLayout() { return m_layout; }
    bool HasFocusFlag() const { return m_focused; }
    qvVeskDialogMoveList* GetHost() const { return m_host; }
    wxImageList* GetImageList() const { return m_imageList.get(); }

private:
    // A text drawn once on the colour it shows on and kept: measuring and
    // drawing texts costs far more than copying their pictures, and the rows
    // move by one between two paints of a playback.
    enum TextStyle
    {
        kPlainText,
        kHeaderText,
        kCurrentText,
        kFocusedText,
        kTextStyles
    };
    struct TextImage
    {
        int width = 0;
        int height = 0;
        wxBitmap bitmap;
    };
    // Kept per style up to this many texts, then made anew.
    static constexpr size_t kMaxTextImages = 4096;

    TextImage& Text(wxDC& dc, TextStyle style, const std::string& text);
    void DrawTextImage(wxDC& dc, TextStyle style, const std::string& text, int x, int y);

    qvVeskGuiController* Controller() const;
    // The keys and the wheel move only a list with rows, not during playback.
    bool AcceptsMoves() const;
    void RepaintNow();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnSwallowMouse(wxMouseEvent& event);
    void OnSwallowKey(wxKeyEvent& event);

    Layout m_layout;
    std::unique_ptr<wxImageList> m_imageList;
    qvVeskDialogMoveList* m_host = nullptr;
    wxFont m_font;
    wxFont m_boldFont;
    bool m_focused = false;
    std::unordered_map<std::string, TextImage> m_texts[kTextStyles];
};

template <class Iterator>
int qvVeskMoveList::Layout::TakeWindow(const Iterator& begin, const Iterator& end,
                                       const Iterator& current, int visible, Iterator& first,
                                       Iterator& last)
{
    int taken = 0;
    int above = 0;
    first = current;
    while (taken < visible / 2 && first != begin)
    {
        --first;
        ++taken;
        ++above;
    }
    last = current;
    while (taken < visible && last != end)
    {
        ++last;
        ++taken;
    }
    while (taken < visible && first != begin)
    {
        --first;
        ++taken;
        ++above;
    }
    return above;
}
