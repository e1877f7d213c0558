/*
 * Runs a dialog modally and reduces its result to OK or Cancel. DoModal prepares the controls,
 * queues the driver if one is set, and then enters the modal loop, where that queued call runs.
 */
#include "gui/analysis/qvVeskModalDialog.h"

#include <wx/app.h>
#include <wx/button.h>

namespace
{

qvVeskModalDialog::Driver& GetDriver()
{
    static qvVeskModalDialog::Driver driver;
    return driver;
}

} // namespace

qvVeskModalDialog::qvVeskModalDialog(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title)
{
    Bind(wxEVT_BUTTON, &qvVeskModalDialog::OnOk, this, wxID_OK);
}

qvVeskModalDialog::~qvVeskModalDialog() = default;

qvVeskModalDialog::Driver qvVeskModalDialog::SetDriver(Driver driver)
{
    Driver previous = GetDriver();
    GetDriver() = std::move(driver);
    return previous;
}

int qvVeskModalDialog::DoModal()
{
    // Without an application object there is no event loop, so the answer is Cancel.
    if (wxTheApp == nullptr)
        return wxID_CANCEL;
    OnInitDialog();
    if (GetDriver())
    {
        // The queued call holds its own copy, so the driver may replace itself through SetDriver
        // while running.
        Driver driver = GetDriver();
        CallAfter(
            [this, driver]
            {
                driver(*this);
                if (IsModal())
                    EndModal(wxID_CANCEL);
            });
    }
    return ShowModal() == wxID_OK ? wxID_OK : wxID_CANCEL;
}

void qvVeskModalDialog::PressOk()
{
    // A refused exchange keeps the dialog open.
    if (Validate() && TransferDataFromWindow() && IsModal())
        EndModal(wxID_OK);
}

void qvVeskModalDialog::OnOk(wxCommandEvent&)
{
    PressOk();
}
