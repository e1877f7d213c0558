/*
 * Shows a window of moves around the current one as a table with a highlighted band, and steps
 * through the moves by key and wheel. Update reads the moves from the controller into the rows of
 * Layout, which does the geometry without drawing; Paint then measures the columns, draws the
 * band, texts and icons, and takes text pictures from a cache kept per style. Keys and wheel do
 * not change the rows themselves: they ask the controller to move. Fonts are set up by the first
 * paint if they are not there yet, and a new client size makes the rows be read again and the
 * columns be fitted anew.
 */
#include "gui/shell/qvVeskMoveList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "foundation/misc/qvStringTokenizer.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiFlags.h"
#include "gui/shell/qvVeskCommandImages.h"
#include "gui/shell/qvVeskDialogMoveList.h"
#include "gui/shell/qvVeskSliderMoveList.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvBcgSlider.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

namespace
{

// The move list's type that collapses it.
const int kCollapsedType = 2;
// Bits of a move's additional information, by icon kind.
const uint32_t kKindOneBits = 0x18;
const uint32_t kKindZeroBits = 0x04;
const uint32_t kKindTwoBits = 0x03;
// Used both for the slider shift and for the controller's step count, so that the two stay in
// agreement.
const int kPageSteps = 10;
// Pixels of this colour in the icon strip become transparent when the icons are added to the image
// list.
const wxColour kMaskColour(255, 0, 255);

// Takes 0xRRGGBB; the casts keep the low eight bits of each shift. 0x102030 gives red 16, green
// 32, blue 48.
wxColour Colour(uint32_t rgb)
{
    return wxColour(static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                    static_cast<unsigned char>(rgb));
}

wxRect ToRect(const qvVeskMoveList::Box& box)
{
    return wxRect(box.x, box.y, box.width, box.height);
}

// Asked anew on each call, so a change of the type takes effect at the next paint or size event.
bool IsCollapsed()
{
    return qvVeskGuiFlags::GetMoveListType() == kCollapsedType;
}

// Beside the axes a move shows its block, its kind (rapid or feed) and its
// feed: the NC words for them, in every language.
const char* const kBlockColumn = "N";
const char* const kTypeColumn = "G";
const char* const kFeedColumn = "F";
const char* const kRapidType = "G0";
const char* const kFeedType = "G1";
const char* const kCommentSeparator = "<EOC>";
// The columns of a move that are not its axes.
const size_t kMoveColumns = 3;

// The block as the program names it (blanks around it dropped), else its
// number among the loaded moves.
std::string BlockText(const opCollection::qvVeskanComplexMoveIterator& move)
{
    const std::string label = move.GetCommentWithoutSeparators(kCommentSeparator);
    // A label that is empty or made of blanks gives npos and falls back to the number. Otherwise "
    // N10 " has its first character at 2 and its last at 4, so three characters are taken: "N10".
    // Tabs are not dropped.
    const std::string::size_type first = label.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::to_string(move.GetNciNr());
    return label.substr(first, label.find_last_not_of(' ') - first + 1);
}

// A whole feed without decimals, another with two; a rapid move has none.
std::string FeedText(const opCollection::qvVeskanComplexMoveIterator& move)
{
    if (move.IsRapid())
        return std::string();
    const double feed = move.GetFeedRate();
    char text[64];
    // The precision is chosen by whether the value equals its floor: 1200.0 gives "1200" and
    // 1200.5 gives "1200.50". The size limit cuts off an overlong number instead of overrunning
    // the buffer.
    std::snprintf(text, sizeof text, "%.*f", feed == std::floor(feed) ? 0 : 2, feed);
    return text;
}

} // namespace

// --- layout ----------------------------------------------------------------

int qvVeskMoveList::Layout::GetIconKind(uint32_t additionalInfo)
{
    // The order of the tests is the priority when several bits are set: 0x0C has bits of kinds one
    // and zero and gives 1, while 0x05 has bits of kinds zero and two and gives 0.
    if ((additionalInfo & kKindOneBits) != 0)
        return 1;
    if ((additionalInfo & kKindZeroBits) != 0)
        return 0;
    if ((additionalInfo & kKindTwoBits) != 0)
        return 2;
    return kNoIcon;
}

// The sign of the height is dropped, since font heights may be given as negative numbers. The
// number of visible rows is not recomputed here; that takes another SetClientSize.
void qvVeskMoveList::Layout::SetFontHeight(int height)
{
    const int h = std::abs(height);
    m_rowHeight = std::max(h + 2 * kInnerPadding, kMinimumRowHeight);
    m_headerHeight = h + 5 * kInnerPadding;
}

void qvVeskMoveList::Layout::SetColumns(const std::string& axisOrder)
{
    misc::qvStringTokenizer tokenizer(" ", "\"", true);
    tokenizer.Parse(axisOrder);
    // The columns start afresh, so widths gathered for the former axes are lost and the next
    // measuring finds them again.
    m_columns.assign(tokenizer.GetSize(), Column());
    for (unsigned i = 0; i < tokenizer.GetSize(); ++i)
        m_columns[i].name = tokenizer[i];
    Sum();
}

void qvVeskMoveList::Layout::Clear()
{
    m_columns.clear();
    m_rows.clear();
    m_currentRow = -1;
    Sum();
}

// Rows that remain keep their old contents, so the caller must overwrite them. A count above zero
// leaves the current row as it was, which is why Update sets it after filling.
void qvVeskMoveList::Layout::SetRowCount(size_t count)
{
    m_rows.resize(count);
    if (count == 0)
        m_currentRow = -1;
}

void qvVeskMoveList::Layout::SetClientSize(int width, int height)
{
    m_availableWidth = width - 1;
    // The band around the current row needs more height than a plain row, so its overhang and
    // extra height come off before dividing. A rest of 105 with rows of 20 gives 5 rows: a partial
    // row does not count, but at least one row is reported.
    const int rest = height - 2 * kBandOverhang - kBandExtraHeight - m_headerHeight;
    m_visibleRows = rest > 0 ? std::max(1, rest / m_rowHeight) : 1;
}

// Finds the width each column needs and widens those that are too narrow. Widths do not shrink
// here, so the columns stay still while moves with shorter texts pass through. Returns whether a
// column was widened.
bool qvVeskMoveList::Layout::MeasureColumns(const TextWidth& width)
{
    bool widened = false;
    for (size_t c = 0; c < m_columns.size(); ++c)
    {
        Column& column = m_columns[c];
        int w = kCellPadding + width(column.name, false) + 1;
        // Icons stand in the first column beside the cells, so the cells reserve room for them and
        // the header text does not.
        const int room = c == 0 ? kIconRoom : 0;
        for (size_t r = 0; r < m_rows.size(); ++r)
        {
            const Row& row = m_rows[r];
            // Cells of such a row do not line up with the columns, so indexing them by column
            // could run past their end.
            if (row.mismatch)
                continue;
            // The current row is drawn in the bold font and must be measured with it, or its text
            // could be wider than its column.
            const bool bold = static_cast<int>(r) == m_currentRow;
            w = std::max(w, width(row.cells[c], bold) + kCellPadding + 1 + room);
        }
        column.contentWidth = w;
        // The widest content since the last reset; FitWidths falls back to it when space runs
        // short.
        column.widestWidth = std::max(column.widestWidth, w);
        if (column.width < w)
        {
            column.width = w;
            widened = true;
        }
    }
    if (widened)
        FitWidths();
    Sum();
    return widened;
}

// Fits the columns to the available width in steps. If they are too wide, they first give up
// surplus from earlier fits, then go down to what the present rows need. If even that does not
// fit, they run past the right edge; if there is space left, it is shared out below.
void qvVeskMoveList::Layout::FitWidths()
{
    Sum();
    if (m_availableWidth < m_widthSum)
    {
        for (Column& column : m_columns)
            column.width = column.widestWidth;
        Sum();
        if (m_availableWidth < m_widthSum)
            for (Column& column : m_columns)
                column.width = column.widestWidth = column.contentWidth;
        Sum();
    }
    if (m_availableWidth <= m_widthSum || m_columns.empty())
        return;
    // The surplus goes to the narrow columns: the wide ones keep their
    // width, the others share what is left evenly.
    std::vector<size_t> order(m_columns.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Widest first; the stable sort keeps columns of equal width in their order, so the result
    // does not vary between calls.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b)
                     { return m_columns[a].width > m_columns[b].width; });
    int available = m_availableWidth;
    int remaining = static_cast<int>(order.size());
    size_t k = 0;
    int share = available / remaining;
    // Takes out the columns wider than an even share. With 101 available and widths 50, 20 and 10,
    // the share is 33, so 50 keeps its width; 51 are left for two columns, the share becomes 25,
    // and 20 stops the loop. Leaving at least one column keeps the divisor above zero.
    while (k < order.size() && remaining > 1 && m_columns[order[k]].width > share)
    {
        available -= m_columns[order[k]].width;
        --remaining;
        share = available / remaining;
        ++k;
    }
    // The remainder goes out one pixel at a time, so the widths add up exactly to the available
    // width. In the example above 51 is split into 26 and 25.
    const int extra = available % remaining;
    for (size_t j = k; j < order.size(); ++j)
        m_columns[order[j]].width = share + (static_cast<int>(j - k) < extra ? 1 : 0);
}

// With the widths at zero the next MeasureColumns finds the columns too narrow and so runs
// FitWidths again. This is the way to let columns shrink.
void qvVeskMoveList::Layout::ResetColumnWidths()
{
    for (Column& column : m_columns)
        column.width = column.widestWidth = 0;
    Sum();
}

// The sums are stored, not computed on demand, so code that changes widths or columns has to call
// this before the sums are read.
void qvVeskMoveList::Layout::Sum()
{
    m_widthSum = m_widestSum = 0;
    for (const Column& column : m_columns)
    {
        m_widthSum += column.width;
        m_widestSum += column.widestWidth;
    }
}

int qvVeskMoveList::Layout::GetColumnLeft(size_t column) const
{
    int x = 0;
    for (size_t c = 0; c < column && c < m_columns.size(); ++c)
        x += m_columns[c].width;
    return x;
}

int qvVeskMoveList::Layout::GetRowTop(int row) const
{
    // The extra pixel is the line under the header. Rows after the current one are shifted down to
    // make room for the band; with no current row (-1) this shift applies to row 0 and onwards.
    int top = m_headerHeight + 1 + m_rowHeight * row;
    if (row == m_currentRow)
        top += kCurrentRowDrop;
    else if (row > m_currentRow)
        top += kLaterRowDrop;
    return top;
}

// Needs a current row; Paint checks that first. The box reaches past the client area on both
// sides, so the frame's vertical edges are out of sight. Its height comes to one row plus the
// extra height plus the overhang.
qvVeskMoveList::Box qvVeskMoveList::Layout::GetBandBox(int clientWidth) const
{
    Box box;
    box.x = -kBandOverhang;
    box.width = clientWidth + 2 * kBandOverhang;
    box.y = m_headerHeight + m_rowHeight * m_currentRow + 1;
    const int bottom =
        m_headerHeight + m_rowHeight * (m_currentRow + 1) + kBandExtraHeight + kBandOverhang + 1;
    box.height = bottom - box.y;
    return box;
}

qvVeskMoveList::Box qvVeskMoveList::Layout::GetHeaderTextBox(size_t column) const
{
    Box box;
    box.x = GetColumnLeft(column) + kCellPadding / 2;
    box.width = m_columns[column].width - kCellPadding;
    box.height = m_headerHeight;
    return box;
}

qvVeskMoveList::Box qvVeskMoveList::Layout::GetCellBox(size_t column, int row) const
{
    const int x = GetColumnLeft(column);
    Box box;
    box.x = x + kCellPadding / 2 + (column == 0 ? kIconRoom : 0);
    // The right edge is half the padding and one pixel short of the next column, for the first
    // column too: the icon room moves its left edge and narrows it.
    box.width = x + m_columns[column].width - kCellPadding / 2 - 1 - box.x;
    box.y = GetRowTop(row);
    box.height = m_rowHeight;
    return box;
}

// --- window ----------------------------------------------------------------

qvVeskMoveList::qvVeskMoveList() = default;

qvVeskMoveList::~qvVeskMoveList() = default;

// Takes the place and the id of a placeholder control in the dialog. The rectangle is read before
// the placeholder is destroyed. False means that there is no such control or that the window could
// not be created; the host is set after creation has succeeded.
bool qvVeskMoveList::AttachToDialog(qvVeskDialogMoveList* dialog, int id)
{
    wxWindow* placeholder = dialog->FindWindow(id);
    if (placeholder == nullptr)
        return false;
    const wxRect place = placeholder->GetRect();
    placeholder->Destroy();
    // The buffered paint DC used in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Every key comes here, arrows included: the dialog's navigation must
    // not take them.
    if (!Create(dialog, id, place.GetPosition(), place.GetSize(),
                wxBORDER_SIMPLE | wxTAB_TRAVERSAL | wxWANTS_CHARS))
        return false;
    m_host = dialog;

    m_imageList.reset(new wxImageList(kIconSize, kIconSize, true, 3));
    wxImage strip;
    if (LoadGuiPng(kBitmapId, strip))
        for (int x = 0; x + kIconSize <= strip.GetWidth(); x += kIconSize)
            m_imageList->Add(wxBitmap(strip.GetSubImage(wxRect(x, 0, kIconSize, kIconSize))),
                             kMaskColour);

    Bind(wxEVT_PAINT, &qvVeskMoveList::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &qvVeskMoveList::OnEraseBackground, this);
    Bind(wxEVT_SIZE, &qvVeskMoveList::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &qvVeskMoveList::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &qvVeskMoveList::OnSwallowKey, this);
    Bind(wxEVT_MOUSEWHEEL, &qvVeskMoveList::OnMouseWheel, this);
    Bind(wxEVT_MOTION, &qvVeskMoveList::OnMouseMove, this);
    Bind(wxEVT_SET_FOCUS, &qvVeskMoveList::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &qvVeskMoveList::OnKillFocus, this);
    Bind(wxEVT_LEFT_DCLICK, &qvVeskMoveList::OnLeftDoubleClick, this);
    Bind(wxEVT_LEFT_DOWN, &qvVeskMoveList::OnSwallowMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &qvVeskMoveList::OnSwallowMouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &qvVeskMoveList::OnSwallowMouse, this);
    return true;
}

void qvVeskMoveList::SetupFonts()
{
    m_font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    SetFont(m_font);
    // A font may report no pixel height; the window's character height then stands in, so that the
    // rows still get a height from the text.
    int height = m_font.GetPixelSize().GetHeight();
    if (height == 0)
        height = GetCharHeight();
    m_layout.SetFontHeight(height);
    m_boldFont = m_font.Bold();
    m_boldFont.SetWeight(wxFONTWEIGHT_SEMIBOLD);
    // The cached sizes and pictures were made with the former fonts and would no longer fit.
    for (std::unordered_map<std::string, TextImage>& texts : m_texts)
        texts.clear();
}

void qvVeskMoveList::SetColumns(const std::string& axisOrder)
{
    // Update fills the cells in this same order, so the two must change together. The axis order
    // "X Y Z" gives six columns: N, X, Y, Z, G, F.
    m_layout.SetColumns(std::string(kBlockColumn) + " " + axisOrder + " " + kTypeColumn + " " +
                        kFeedColumn);
    Refresh();
}

qvVeskGuiController* qvVeskMoveList::Controller() const
{
    return m_host != nullptr ? m_host->GetGuiController() : nullptr;
}

// Reads the rows again from the controller; the state passed in is not used. Without a controller,
// moves, columns or a current operation, the rows stay as they are.
void qvVeskMoveList::Update(const qvVeskGuiState&)
{
    qvVeskGuiController* controller = Controller();
    if (controller == nullptr || controller->IsMoveListEmpty() || m_layout.GetColumns().empty())
        return;
    const opCollection::qvVeskanOperationIterator operation = controller->GetCurrentOperation();
    if (operation == controller->GetOperationsEnd())
        return;
    double completion = 1.0;
    const opCollection::qvVeskanComplexMoveIterator current =
        controller->GetCurrentMove(completion);
    const opCollection::qvVeskanComplexMoveIterator begin = operation.GetMovesBegin();
    const opCollection::qvVeskanComplexMoveIterator end = operation.GetMovesEnd();
    // An operation without moves stands at their end: nothing to read.
    if (current == end)
    {
        m_layout.SetRowCount(0);
        RepaintNow();
        return;
    }
    opCollection::qvVeskanComplexMoveIterator first;
    opCollection::qvVeskanComplexMoveIterator last;
    // Picks the moves from first up to, but not including, last that fit the visible rows. The
    // result is the number of rows above the current move, and so its row index.
    const int above =
        Layout::TakeWindow(begin, end, current, m_layout.GetVisibleRowCount(), first, last);
    size_t count = 0;
    // The rows must exist before they are filled, so the window is walked once to count it and
    // once to read it.
    for (opCollection::qvVeskanComplexMoveIterator move = first; move != last; ++move)
        ++count;
    m_layout.SetRowCount(count);
    const qvVeskanFacade* core = controller->GetCoreFacade();
    const size_t columns = m_layout.GetColumns().size();
    size_t r = 0;
    for (opCollection::qvVeskanComplexMoveIterator move = first; move != last; ++move, ++r)
    {
        Row& row = m_layout.GetRow(r);
        row.iconKind = Layout::GetIconKind(move.GetAdditionalInfo());
        row.rapid = move.IsRapid();
        std::vector<std::string> axes;
        core->GetMoveListTextRow(axes, operation, move);
        // True when the core gives another number of axes than the header names: with six columns,
        // three axes match and five do not. MeasureColumns skips such a row and Paint shows its
        // block text alone.
        row.mismatch = axes.size() + kMoveColumns != columns;
        row.cells.clear();
        row.cells.reserve(axes.size() + kMoveColumns);
        row.cells.push_back(BlockText(move));
        row.cells.insert(row.cells.end(), axes.begin(), axes.end());
        row.cells.push_back(row.rapid ? kRapidType : kFeedType);
        row.cells.push_back(FeedText(move));
    }
    m_layout.SetCurrentRow(above);
    RepaintNow();
}

void qvVeskMoveList::ResetColumnWidths()
{
    m_layout.ResetColumnWidths();
    RepaintNow();
}

void qvVeskMoveList::Clear()
{
    m_layout.Clear();
    RepaintNow();
}

void qvVeskMoveList::RepaintNow()
{
    Refresh();
    // Paints before returning instead of waiting for the event loop. The qualifier is needed
    // because the class's own Update hides the one of wxWindow.
    wxWindow::Update();
}

// Looks the text up in the cache of its style and measures it on first use; the picture is made
// later, by DrawTextImage. The reference stays valid while other texts are added, but not after
// the cache is cleared.
qvVeskMoveList::TextImage& qvVeskMoveList::Text(wxDC& dc, TextStyle style, const std::string& text)
{
    TextImage& image = m_texts[style][text];
    // A height of zero marks an entry not yet measured. Empty texts stay at zero size, and
    // DrawTextImage skips them.
    if (image.height == 0 && !text.empty())
    {
        const bool bold = style == kCurrentText || style == kFocusedText;
        const wxFont& font = bold ? m_boldFont : m_font;
        wxCoord width = 0;
        wxCoord height = 0;
        dc.GetTextExtent(wxString::FromUTF8(text), &width, &height, nullptr, nullptr, &font);
        image.width = width;
        image.height = height;
    }
    return image;
}

void qvVeskMoveList::DrawTextImage(wxDC& dc, TextStyle style, const std::string& text, int x, int y)
{
    TextImage& image = Text(dc, style, text);
    if (image.width <= 0 || image.height <= 0)
        return;
    if (!image.bitmap.IsOk())
    {
        // Indexed by TextStyle, so the order must follow that enumeration. The ground is painted
        // into the picture, which is then drawn without a mask; it has to match what Paint puts
        // under the text.
        static const uint32_t grounds[kTextStyles] = {kClientRgb, kHeaderRgb, kBandRgb,
                                                      kBandFocusedRgb};
        const bool bold = style == kCurrentText || style == kFocusedText;
        image.bitmap.Create(image.width, image.height, 24);
        wxMemoryDC picture(image.bitmap);
        picture.SetBackground(wxBrush(Colour(grounds[style])));
        picture.Clear();
        picture.SetFont(bold ? m_boldFont : m_font);
        picture.SetTextForeground(Colour(style == kFocusedText ? kHighlightTextRgb : kTextRgb));
        picture.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        picture.DrawText(wxString::FromUTF8(text), 0, 0);
    }
    dc.DrawBitmap(image.bitmap, x, y, false);
}

void qvVeskMoveList::Paint(wxDC& dc)
{
    if (IsCollapsed())
        return;
    if (!m_font.IsOk())
        SetupFonts();
    // Coordinates change from move to move, so the cache would keep growing. It is emptied here,
    // before references into it are taken; doing so later in the paint would leave them dangling.
    for (std::unordered_map<std::string, TextImage>& texts : m_texts)
        if (texts.size() > kMaxTextImages)
            texts.clear();
    const wxSize client = GetClientSize();
    // Measuring comes before drawing because it may change the widths that the lines and boxes
    // below are computed from.
    m_layout.MeasureColumns([this, &dc](const std::string& text, bool bold)
                            { return Text(dc, bold ? kCurrentText : kPlainText, text).width; });

    const int header = m_layout.GetHeaderHeight();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(Colour(kClientRgb)));
    dc.DrawRectangle(0, header + 1, client.x, client.y - header - 1);
    dc.SetBrush(wxBrush(Colour(kHeaderRgb)));
    dc.DrawRectangle(0, 0, client.x, header);
    dc.SetPen(wxPen(Colour(kLineRgb)));
    dc.DrawLine(0, header, client.x, header);
    const std::vector<Column>& columns = m_layout.GetColumns();
    int right = 0;
    for (const Column& column : columns)
    {
        right += column.width;
        dc.DrawLine(right, 0, right, header);
    }

    const std::vector<Row>& rows = m_layout.GetRows();
    const int current = m_layout.GetCurrentRow();
    if (!rows.empty() && current >= 0)
    {
        const Box band = m_layout.GetBandBox(client.x);
        dc.SetPen(wxPen(Colour(kBandFrameRgb)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(ToRect(band));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(Colour(m_focused ? kBandFocusedRgb : kBandRgb)));
        // Deflating by the overhang brings the fill back inside the client area, within the frame
        // drawn just before.
        dc.DrawRectangle(ToRect(band).Deflate(Layout::kBandOverhang));
    }

    // Texts are not clipped: one may run past its cell as the core made it.
    for (size_t c = 0; c < columns.size(); ++c)
    {
        const Box box = m_layout.GetHeaderTextBox(c);
        const TextImage& name = Text(dc, kHeaderText, columns[c].name);
        DrawTextImage(dc, kHeaderText, columns[c].name, box.x + (box.width - name.width) / 2,
                      box.y + (box.height - name.height) / 2);
        for (size_t r = 0; r < rows.size(); ++r)
        {
            const Row& row = rows[r];
            // A row that does not match the columns shows just its first cell, if it has one;
            // other rows stop at the number of their cells.
            if (row.mismatch ? c != 0 || row.cells.empty() : c >= row.cells.size())
                continue;
            const TextStyle style = static_cast<int>(r) != current ? kPlainText
                                    : m_focused                    ? kFocusedText
                                                                   : kCurrentText;
            const Box cell = m_layout.GetCellBox(c, static_cast<int>(r));
            const TextImage& text = Text(dc, style, row.cells[c]);
            DrawTextImage(dc, style, row.cells[c], cell.x,
                          cell.y + (cell.height - text.height) / 2);
        }
    }
    if (columns.empty() || m_imageList == nullptr)
        return;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const int kind = rows[r].iconKind;
        // A move without an icon, or a kind for which the strip had no picture, is passed over.
        if (kind < 0 || kind >= m_imageList->GetImageCount())
            continue;
        const int top = m_layout.GetRowTop(static_cast<int>(r));
        const bool isCurrent = static_cast<int>(r) == current;
        // The icon stands on the bottom edge of its row, one pixel from the left.
        m_imageList->Draw(kind, dc, 1, top + m_layout.GetRowHeight() - kIconSize,
                          wxIMAGELIST_DRAW_TRANSPARENT |
                              (isCurrent ? wxIMAGELIST_DRAW_SELECTED : wxIMAGELIST_DRAW_NORMAL));
    }
}

void qvVeskMoveList::OnPaint(wxPaintEvent&)
{
    // The DC is made even for a collapsed list: a paint event has to create one, or the area stays
    // invalid and the event may come again and again.
    wxAutoBufferedPaintDC dc(this);
    if (IsCollapsed())
        return;
    Paint(dc);
}

void qvVeskMoveList::OnEraseBackground(wxEraseEvent&)
{
    // Painting covers the whole client area.
}

void qvVeskMoveList::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (IsCollapsed())
    {
        // Setting the size can send another size event; the test keeps that from repeating once
        // the window is at zero.
        if (GetSize() != wxSize(0, 0))
            SetSize(0, 0);
        return;
    }
    const wxSize client = GetClientSize();
    // The order matters: the new size gives the number of visible rows, Update reads that many
    // moves, and the reset then fits the columns to the new width.
    m_layout.SetClientSize(client.x, client.y);
    if (qvVeskGuiController* controller = Controller())
        Update(controller->GetUIUpdateData());
    ResetColumnWidths();
}

// True when a controller is there, rows are shown and nothing is playing. OnKeyDown relies on it
// before using the host and the controller, since a controller implies a host.
bool qvVeskMoveList::AcceptsMoves() const
{
    const qvVeskGuiController* controller = Controller();
    return controller != nullptr && !m_layout.GetRows().empty() && !controller->GetPlayStatus();
}

void qvVeskMoveList::OnKeyDown(wxKeyEvent& event)
{
    if (!AcceptsMoves())
        return;
    qvVeskGuiController* controller = Controller();
    platform::kit::qvBcgSlider* slider = m_host->GetSlider();
    // The slider first: the controller's refresh then puts it on the move
    // reached, which a step after the call would leave off by the page.
    const auto page = [slider](int delta)
    {
        // Keeps the position within the range: at 20 of 0 to 25, a page down asks for 30 and gets
        // 25.
        slider->SetPos(std::min(slider->GetRangeMax(),
                                std::max(slider->GetRangeMin(), slider->GetPos() + delta)));
    };
    switch (event.GetKeyCode())
    {
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        page(-kPageSteps);
        controller->GoNStepsBk(kPageSteps);
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        page(kPageSteps);
        controller->GoNStepsFw(kPageSteps);
        break;
    case WXK_LEFT:
    case WXK_UP:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_UP:
        controller->GoToPrevMove();
        break;
    case WXK_RIGHT:
    case WXK_DOWN:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_DOWN:
        controller->GoToNextMove();
        break;
    default:
        break;
    }
}

// One event moves by one step, however far the wheel turned; turning towards the user (negative)
// goes to the next move. The event is passed on even when no step was made.
void qvVeskMoveList::OnMouseWheel(wxMouseEvent& event)
{
    qvVeskGuiController* controller = Controller();
    if (AcceptsMoves() && controller->AreOperationsAvailable())
    {
        if (event.GetWheelRotation() < 0)
            controller->GoToNextMove();
        else if (event.GetWheelRotation() > 0)
            controller->GoToPrevMove();
    }
    event.Skip();
}

void qvVeskMoveList::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    // The focus follows the mouse, so the keys work without a click; button presses are swallowed
    // and would not bring the focus by themselves.
    if (!m_focused)
        SetFocus();
}

void qvVeskMoveList::OnSetFocus(wxFocusEvent& event)
{
    event.Skip();
    // The flag selects the band's colour and the text style of the current row, hence the repaint
    // here and on losing the focus.
    m_focused = true;
    RepaintNow();
}

void qvVeskMoveList::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    m_focused = false;
    RepaintNow();
}

void qvVeskMoveList::OnLeftDoubleClick(wxMouseEvent& event)
{
    // A double click on the header lets the columns shrink again to what the rows shown now need;
    // elsewhere it does nothing.
    if (event.GetY() >= 0 && event.GetY() < m_layout.GetHeaderHeight())
        ResetColumnWidths();
}

// Not skipping the event keeps it from default handling; the same holds for key releases below.
void qvVeskMoveList::OnSwallowMouse(wxMouseEvent&) {}

void qvVeskMoveList::OnSwallowKey(wxKeyEvent&) {}
