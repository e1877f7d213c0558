/*
 * Shows the operations of the tool path as rows of a virtual list and ties the marked row to the
 * controller's current operation. FillOperations builds the row texts, and the inner list control
 * fetches texts and images by index when it paints. A user's selection goes to the controller
 * through OnItemSelected, while the mark is set only in ShowCurrentOperation. Create has to
 * succeed before FillOperations, which uses the list control without a check. The view class at
 * the end is a plain window that keeps one such panel at its own size.
 */
#include "gui/shell/qvVeskOperationList.h"

#include "foundation/misc/qvConversions.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/shell/qvVeskCommandImages.h"

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include <algorithm>

namespace
{

const int kTextId = 127;
// The row's image and the space around its text.
const int kRowImageSize = 16;
const int kRowTextMargin = 16;
const char* const kTextSection = "qvVeskan";
// Pixels of this magenta in the strip become transparent in the image list.
const wxColour kMaskColour(255, 0, 255);

} // namespace

// Draws the rows from the dialog's texts and its current row.
class qvVeskOperationList::ListCtrl : public wxListCtrl
{
public:
    ListCtrl(qvVeskOperationList* owner, const wxSize& size)
        : wxListCtrl(owner, kListId, wxPoint(0, 0), size,
                     wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxLC_VIRTUAL | wxLC_HRULES |
                         wxLC_VRULES),
          m_owner(owner)
    {
    }

private:
    wxString OnGetItemText(long item, long) const override
    {
        // The row texts are UTF-8 and are converted only here and where the column is measured.
        return wxString::FromUTF8(m_owner->GetRowText(static_cast<int>(item)));
    }
    int OnGetItemImage(long item) const override
    {
        return m_owner->GetRowImage(static_cast<int>(item));
    }

    qvVeskOperationList* m_owner;
};

wxIMPLEMENT_DYNAMIC_CLASS(qvVeskOperationList, wxPanel);

qvVeskOperationList::qvVeskOperationList() = default;

qvVeskOperationList::qvVeskOperationList(wxWindow* parent)
{
    Create(parent);
}

// Defined here because unique_ptr needs the complete wxImageList to delete it, and the header only
// declares that class.
qvVeskOperationList::~qvVeskOperationList() = default;

bool qvVeskOperationList::Create(wxWindow* parent)
{
    // The template size is in dialog units, so the pixel size follows the parent's font. The
    // parent must not be null.
    if (!wxPanel::Create(parent, kTemplateId, wxDefaultPosition,
                         parent->ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight))))
        return false;

    m_imageList.reset(new wxImageList(kImageSize, kImageSize, true, 4));
    wxImage strip;
    // Cuts the strip into 16-pixel squares from the left; a strip 40 pixels wide gives images at 0
    // and 16, and the last 8 pixels are dropped. The order in the strip matters, as kImageOrdinary
    // and kImageCurrent are indexes into it. If loading fails, the image list stays empty.
    if (LoadGuiPng(kBitmapId, strip))
        for (int x = 0; x + kImageSize <= strip.GetWidth(); x += kImageSize)
            m_imageList->Add(wxBitmap(strip.GetSubImage(wxRect(x, 0, kImageSize, kImageSize))),
                             kMaskColour);

    m_list = new ListCtrl(this, GetClientSize());
    m_list->InsertColumn(0, " ", wxLIST_FORMAT_LEFT);
    // SetImageList does not take ownership: m_imageList keeps the images.
    m_list->SetImageList(m_imageList.get(), wxIMAGE_LIST_SMALL);
    SizeColumn();
    Bind(wxEVT_SIZE, &qvVeskOperationList::OnSize, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &qvVeskOperationList::OnItemSelected, this);
    return true;
}

void qvVeskOperationList::FillOperations()
{
    // Index -1 addresses all rows. The selection is dropped while the old rows still exist, before
    // the count goes to 0.
    m_list->SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->SetItemCount(0);
    m_rows.clear();
    m_currentRow = -1;
    if (m_guiController != nullptr && m_guiController->AreOperationsAvailable())
    {
        // Numbers start at 1 while rows start at 0, so row 0 reads prefix, "1: " and the
        // operation's comment. Without a controller or operations the list stays empty.
        const std::string prefix = GetResourceText(kTextId, kTextSection) + " ";
        int number = 1;
        const opCollection::qvVeskanOperationIterator end = m_guiController->GetOperationsEnd();
        for (opCollection::qvVeskanOperationIterator operation =
                 m_guiController->GetOperationsBegin();
             operation != end; ++operation, ++number)
            m_rows.push_back(prefix + misc::from_value(number) + ": " +
                             operation.GetOperationComment());
    }
    // The count is set once the texts are complete, because from then on the list may ask for any
    // row below it.
    m_list->SetItemCount(static_cast<long>(m_rows.size()));
    SizeColumn();
    Refresh();
    Update();
}

void qvVeskOperationList::ShowCurrentOperation()
{
    // Without a current operation to show, the old mark stays where it is.
    if (m_guiController == nullptr || !m_guiController->AreOperationsAvailable() ||
        m_guiController->IsMoveListEmpty())
        return;
    const opCollection::qvVeskanOperationIterator current = m_guiController->GetCurrentOperation();
    const opCollection::qvVeskanOperationIterator end = m_guiController->GetOperationsEnd();
    if (current == end)
        return;
    // The row is the number of steps from the first operation: the third operation is reached
    // after two steps and gives row 2.
    int row = 0;
    for (opCollection::qvVeskanOperationIterator operation = m_guiController->GetOperationsBegin();
         operation != current && operation != end; ++operation)
        ++row;
    // Rows from an older fill do not reach it.
    if (row != m_currentRow && row < GetRowCount())
    {
        const int previous = m_currentRow;
        // Marked first: selecting the row by code raises the selection
        // notification, which must find the row current already.
        m_currentRow = row;
        if (previous != -1)
        {
            // The old row is redrawn as well, since its image depends on m_currentRow, which has
            // just changed.
            m_list->SetItemState(previous, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            RefreshRow(previous);
        }
        m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        RefreshRow(row);
        m_list->EnsureVisible(row);
    }
    Refresh();
    Update();
}

std::string qvVeskOperationList::GetRowText(int row) const
{
    // An index outside the texts gives an empty string instead of reading past m_rows.
    if (row < 0 || row >= GetRowCount())
        return std::string();
    return m_rows[static_cast<size_t>(row)];
}

int qvVeskOperationList::GetRowImage(int row) const
{
    return row == m_currentRow ? kImageCurrent : kImageOrdinary;
}

wxWindow* qvVeskOperationList::GetListWindow() const
{
    return m_list;
}

void qvVeskOperationList::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_list == nullptr)
        return;
    // The list has no sizer, so it is fitted to the panel by hand, and the column then follows the
    // new width.
    m_list->SetSize(GetClientSize());
    SizeColumn();
}

void qvVeskOperationList::OnItemSelected(wxListEvent& event)
{
    if (m_guiController == nullptr)
        return;
    const long row = event.GetIndex();
    // Selecting the marked row again does nothing. This also stops the notification raised by
    // ShowCurrentOperation from setting the operation a second time.
    if (row == m_currentRow || row < 0)
        return;
    opCollection::qvVeskanOperationIterator operation = m_guiController->GetOperationsBegin();
    const opCollection::qvVeskanOperationIterator end = m_guiController->GetOperationsEnd();
    // The iterator is moved one step at a time and checked against the end before each step, as
    // the rows may be older than the controller's operations.
    for (long step = 0; step < row; ++step)
    {
        if (operation == end)
            return;
        ++operation;
    }
    // Catches the row just past the last operation: with 3 operations, row 3 leaves the loop
    // normally but stands on the end.
    if (operation == end)
        return;
    m_guiController->SetCurrentOperation(operation);
}

void qvVeskOperationList::SizeColumn()
{
    // The kit's list measures a virtual list by its header alone, a single
    // space: the rows' texts would be cut to their first letter.
    int width = m_list->GetClientSize().x;
    // The column is at least as wide as the client area. With a client width of 180, a text of 200
    // pixels gives 200 + 16 + 16 = 232, while one of 100 gives 132 and the column stays at 180.
    for (const std::string& row : m_rows)
        width = std::max(width, m_list->GetTextExtent(wxString::FromUTF8(row)).x + kRowImageSize +
                                    kRowTextMargin);
    m_list->SetColumnWidth(0, width);
}

void qvVeskOperationList::RefreshRow(int row)
{
    // RefreshItem needs an index within the list's own count.
    if (row >= 0 && row < m_list->GetItemCount())
        m_list->RefreshItem(row);
}

wxIMPLEMENT_DYNAMIC_CLASS(qvVeskViewOperationList, wxWindow);

qvVeskViewOperationList::qvVeskViewOperationList() = default;

qvVeskViewOperationList::qvVeskViewOperationList(wxWindow* parent, int id)
{
    Create(parent, id);
}

qvVeskViewOperationList::~qvVeskViewOperationList() = default;

bool qvVeskViewOperationList::Create(wxWindow* parent, int id)
{
    if (!wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN))
        return false;
    m_dialog = new qvVeskOperationList();
    if (!m_dialog->Create(this))
        return false;
    // Sized once by hand, because the size handler is bound only after this.
    m_dialog->SetSize(GetClientSize());
    Bind(wxEVT_SIZE, &qvVeskViewOperationList::OnSize, this);
    return true;
}

void qvVeskViewOperationList::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (m_dialog != nullptr)
        m_dialog->SetSize(GetClientSize());
}
