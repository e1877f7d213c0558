/*
 * Reports the progress of a long task in a window that Begin opens at once, or that opens by
 * itself when the task proves long. The task calls SetPosition or Step; Impl::Update measures the
 * time and decides on the window, and once it exists each report goes through Refresh, which
 * redraws it and lets user input through. A Yes to the cancel question only sets a flag, which the
 * task has to poll with IsCanceled. The core's render lock is held from construction until End or
 * the destructor, and the parent is disabled while the window is up.
 */
#include "gui/analysis/qvVeskDialogProgress.h"

#include "gui/core/qvVeskGuiFacade.h"
#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitMessageEvent.h"
#include "platform/kit/qvKitMessages.h"
#include "platform/kit/qvKitWindow.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <vector>

namespace
{

// A task shorter than this, or projected to end within the second bound,
// never gets a window.
const int64_t kShowAfterMs = 500;
const int64_t kShowWhenProjectedOverMs = 3000;
// Texts and bar are redrawn at most this often during position updates.
const int64_t kRefreshIntervalMs = 500;
// Leaves room for the range's margin above the position.
const int64_t kMaxPosition = std::numeric_limits<int64_t>::max() - 10;

const char* const kProgressTextsSection = "MessageBox";
const int kCancelQuestionText = 9;
const int kElapsedLabelText = 11;
const int kRemainingLabelText = 12;
const char* const kEmptyDuration = "000:00:00:00";
const char* const kCaptionFormat = "%s (%i%%)";

// The answers of a Yes/No box.
const int kAnswerYes = 6;
const int kAnswerNo = 7;

// The window's layout in client pixels.
const int kMargin = 10;
const int kRowGap = 6;
const int kClientWidth = 360;
const int kTextHeight = 20;
const int kBarHeight = 18;
const int kLabelWidth = 160;

// A steady clock, so that setting the system time cannot disturb the measured spans. Only
// differences between its values mean anything.
int64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

wxString ToWx(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

// The core of the GUI's one facade: the one whose view the task must not draw.
qvVeskanFacade* GuiCore()
{
    qvVeskGuiFacade* gui = qvVeskGuiFacade::GetSingleFacade();
    return gui == nullptr ? nullptr : gui->GetCoreFacade();
}

} // namespace

// Holds the task's state, which exists with or without a window. m_window is null before Show and
// after Close, and may also become null when the window is destroyed from elsewhere, so the
// methods that draw test it first.
class qvVeskDialogProgress::Impl
{
public:
    Impl(HWND parent, Clock clock);
    ~Impl();

    void Update();
    void Refresh(bool throttled);
    void Show();
    void Finish();
    void Close();
    void AskCancel();
    // Keeps the range above the position, as the bar must never pass its end.
    void ApplyPosition(int64_t position);
    void AddToPosition(int64_t delta);
    uint32_t SinceLastUpdate() const;

    class Window;

    HWND m_parent;
    qvVeskanFacade* m_coreFacade;
    // Must stay declared after m_coreFacade, as the constructor derives it from that pointer. It
    // makes sure the lock is given back only once, by Finish or by the destructor.
    bool m_renderLockHeld;
    Clock m_clock;
    std::string m_caption;
    std::string m_stepText;
    int64_t m_firstTick;
    // The time of the last redraw, or of the last measured report while there is no window.
    // m_lastUpdateTick moves with reports that are not drawn too, so the two part once the window
    // is up.
    int64_t m_lastShownTick;
    int64_t m_lastUpdateTick;
    int64_t m_sinceLastUpdate = 0;
    int64_t m_range = 0;
    int64_t m_position = 0;
    int m_barWidth = 0;
    bool m_canceled = false;
    // Stays true when the window is closed by a message, so later reports do not open it again;
    // only Finish resets it.
    bool m_created = false;
    int m_options = 0;
    Window* m_window = nullptr;

private:
    void InitWindow();
    void WriteTexts();
    void UpdateBar();
    void Pump();
    void SetControlText(int id, const std::string& text);
};

// The dialog itself; it reaches its owner until the owner lets it go.
class qvVeskDialogProgress::Impl::Window : public wxDialog
{
public:
    Window(Impl* owner, wxWindow* parent, long style)
        : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style),
          m_owner(owner)
    {
        Bind(wxEVT_CLOSE_WINDOW, &Window::OnClose, this);
        Bind(wxEVT_CHAR_HOOK, &Window::OnCharHook, this);
        Bind(wxEVT_BUTTON, &Window::OnCancelButton, this, wxID_CANCEL);
        // OK (Enter) must not end a running task.
        Bind(
            wxEVT_BUTTON, [](wxCommandEvent&) {}, wxID_OK);
        Bind(platform::kit::QV_EVT_KIT_MESSAGE, &Window::OnKitMessage, this);
    }

    // When the window dies without Close, for instance along with its parent, the owner must not
    // keep a pointer to it.
    ~Window() override
    {
        if (m_owner != nullptr)
            m_owner->m_window = nullptr;
    }

    // Cuts the link to the owner, which may be gone by the time the window is really deleted.
    void Release() { m_owner = nullptr; }

private:
    void OnClose(wxCloseEvent& event)
    {
        // A close that cannot be refused takes the default path; any other is vetoed and becomes
        // the cancel question.
        if (!event.CanVeto())
        {
            event.Skip();
            return;
        }
        event.Veto();
        if (m_owner != nullptr)
            m_owner->AskCancel();
    }

    void OnCharHook(wxKeyEvent& event)
    {
        // Escape ends here without Skip, so the dialog's default handling of the key does not run.
        if (event.GetKeyCode() == WXK_ESCAPE && m_owner != nullptr)
            m_owner->AskCancel();
        else
            event.Skip();
    }

    void OnCancelButton(wxCommandEvent&)
    {
        if (m_owner != nullptr)
            m_owner->AskCancel();
    }

    void OnKitMessage(platform::kit::qvKitMessageEvent& event)
    {
        // The position messages move the position and the bar only. They do not go through Update,
        // so they neither open a window nor run events inside this handler.
        if (m_owner == nullptr)
        {
            event.Skip();
            return;
        }
        switch (event.GetNumber())
        {
        case kMsgClose:
            event.SetResult(1);
            // Close releases this window, so m_owner is null afterwards and must not be used after
            // this call.
            m_owner->Close();
            break;
        case kMsgAddPosition:
            event.SetResult(1);
            // Signed, as a caller going back passes a negative count.
            m_owner->AddToPosition(static_cast<int64_t>(event.GetWParam()));
            m_owner->UpdateBar();
            break;
        case kMsgSetPosition:
            event.SetResult(1);
            m_owner->ApplyPosition(static_cast<int64_t>(event.GetLParam()));
            m_owner->UpdateBar();
            break;
        default:
            event.Skip();
        }
    }

    Impl* m_owner;
};

qvVeskDialogProgress::Impl::Impl(HWND parent, Clock clock)
    : m_parent(parent), m_coreFacade(GuiCore()), m_renderLockHeld(m_coreFacade != nullptr),
      m_clock(clock ? std::move(clock) : Clock(&SteadyMilliseconds))
{
    // Elapsed time counts from construction, not from the moment the window appears.
    m_firstTick = m_clock();
    m_lastShownTick = m_firstTick;
    m_lastUpdateTick = m_firstTick;
    // The view must not draw while the task changes what it shows.
    if (m_coreFacade != nullptr)
        m_coreFacade->SetRenderLock(true);
}

qvVeskDialogProgress::Impl::~Impl()
{
    // A task that never ended still gives back the frame and the view.
    Close();
    // The pointer is compared with the current facade before it is used, so that a core which has
    // been replaced is not called.
    if (m_renderLockHeld && qvVeskanFacade::GetFacade() == m_coreFacade)
        m_coreFacade->SetRenderLock(false);
}

void qvVeskDialogProgress::Impl::ApplyPosition(int64_t position)
{
    // With a range of 100, position 100 leaves the range alone and shows a full bar, while 101
    // raises it to 111. The cap on the position keeps this addition of 10 within 64 bits.
    m_position = std::clamp<int64_t>(position, 0, kMaxPosition);
    if (m_range < m_position)
        m_range = m_position + 10;
}

void qvVeskDialogProgress::Impl::AddToPosition(int64_t delta)
{
    int64_t sum = 0;
    // The position is never negative, so only a positive delta can overflow, and it then ends at
    // the cap. A sum below zero is raised to 0 by ApplyPosition.
    if (__builtin_add_overflow(m_position, delta, &sum))
        sum = delta < 0 ? 0 : kMaxPosition;
    ApplyPosition(sum);
}

uint32_t qvVeskDialogProgress::Impl::SinceLastUpdate() const
{
    // A supplied clock may run backwards or jump far ahead; the clamp keeps the conversion to 32
    // bits from wrapping.
    return static_cast<uint32_t>(std::clamp<int64_t>(m_sinceLastUpdate, 0, UINT32_MAX));
}

void qvVeskDialogProgress::Impl::Update()
{
    if (m_created)
    {
        Refresh(true);
        return;
    }
    // Without progress there is no projection, and the division below needs a position above zero.
    if (m_position <= 0)
        return;
    const int64_t now = m_clock();
    m_sinceLastUpdate = now - m_lastShownTick;
    m_lastShownTick = now;
    m_lastUpdateTick = now;
    const int64_t elapsed = now - m_firstTick;
    if (elapsed <= kShowAfterMs)
        return;
    // A product too large for 64 bits is a projection far past the bound.
    int64_t projected = 0;
    // Projected total time is elapsed * range / position. After 600 ms at 10 of 100 it is 6000 ms
    // and the window opens; at 50 of 100 it is 1200 ms and the task goes on without one.
    if (__builtin_mul_overflow(elapsed, m_range, &projected) ||
        projected / m_position > kShowWhenProjectedOverMs)
        Show();
}

void qvVeskDialogProgress::Impl::Refresh(bool throttled)
{
    if (m_window == nullptr)
        return;
    // The span between reports is measured on each throttled call, even when it returns before
    // drawing. Calls with false, as from Close or SetCaption, draw whatever the time.
    if (throttled && !m_canceled)
    {
        const int64_t now = m_clock();
        m_sinceLastUpdate = now - m_lastUpdateTick;
        m_lastUpdateTick = now;
        if (now - m_lastShownTick < kRefreshIntervalMs)
            return;
        m_lastShownTick = now;
    }
    WriteTexts();
    UpdateBar();
    Pump();
}

void qvVeskDialogProgress::Impl::Show()
{
    if (m_created)
        return;
    wxWindow* parent =
        platform::kit::IsWindowAlive(m_parent) ? platform::kit::ToWindow(m_parent) : nullptr;
    // Keeps the user out of the parent while the task runs; Close enables it again.
    if (parent != nullptr)
        parent->Enable(false);
    long style = wxCAPTION;
    if ((m_options & kNoSystemMenu) == 0)
        style |= wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX;
    m_window = new Window(this, parent, style);
    InitWindow();
    m_window->Centre();
    m_window->Show();
    // InitWindow has already filled the controls. Coming from Update, this call normally falls
    // within the refresh interval and returns without drawing again.
    Refresh(true);
}

void qvVeskDialogProgress::Impl::InitWindow()
{
    Window& window = *m_window;
    if ((m_options & kNoSystemMenu) != 0)
        window.SetCursor(wxCursor(wxCURSOR_WAIT));

    // One row per control group, stacked from the top.
    struct Row
    {
        std::vector<wxWindow*> controls;
        int height;
        bool removed;
    };
    auto* stepText = new wxStaticText(&window, kIdStepText, wxEmptyString, wxDefaultPosition,
                                      wxSize(kClientWidth - 2 * kMargin, kTextHeight),
                                      wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    auto* bar =
        new wxGauge(&window, kIdProgressBar, 100, wxDefaultPosition,
                    wxSize(kClientWidth - 2 * kMargin, kBarHeight), wxGA_HORIZONTAL | wxGA_SMOOTH);
    const wxSize labelSize(kLabelWidth, kTextHeight);
    // Three margins, the label and the value fill the width: 30 + 160 + 170 = 360.
    const wxSize valueSize(kClientWidth - 3 * kMargin - kLabelWidth, kTextHeight);
    auto* elapsedLabel =
        new wxStaticText(&window, kIdElapsedLabel,
                         ToWx(GetResourceTextOrLabel(kElapsedLabelText, kProgressTextsSection)),
                         wxDefaultPosition, labelSize, wxST_NO_AUTORESIZE);
    auto* elapsedValue = new wxStaticText(&window, kIdElapsedValue, kEmptyDuration,
                                          wxDefaultPosition, valueSize, wxST_NO_AUTORESIZE);
    auto* remainingLabel =
        new wxStaticText(&window, kIdRemainingLabel,
                         ToWx(GetResourceTextOrLabel(kRemainingLabelText, kProgressTextsSection)),
                         wxDefaultPosition, labelSize, wxST_NO_AUTORESIZE);
    auto* remainingValue = new wxStaticText(&window, kIdRemainingValue, kEmptyDuration,
                                            wxDefaultPosition, valueSize, wxST_NO_AUTORESIZE);

    std::vector<Row> rows = {
        {{stepText}, kTextHeight, false},
        {{bar}, bar->GetSize().y, (m_options & kNoProgressBar) != 0},
        {{elapsedLabel, elapsedValue},
         elapsedValue->GetSize().y,
         (m_options & kNoElapsedTime) != 0},
        {{remainingLabel, remainingValue},
         remainingValue->GetSize().y,
         (m_options & kNoRemainingTime) != 0},
    };
    int fullHeight = kMargin;
    int removedHeight = 0;
    for (const Row& row : rows)
    {
        fullHeight += row.height + kRowGap;
        if (row.removed)
            removedHeight += row.height;
    }
    // Every row added a gap, but the last needs the margin instead. With all four rows at their
    // nominal heights this gives 10 + 26 + 24 + 26 + 26 + 4 = 116.
    fullHeight += kMargin - kRowGap;

    // The rows left close up, so that a lower window cuts none of them.
    int y = kMargin;
    for (const Row& row : rows)
    {
        if (row.removed)
        {
            // Child controls are deleted at once, so their pointers are dead from here on. Later
            // lookups by id find nothing and skip them.
            for (wxWindow* control : row.controls)
                control->Destroy();
            continue;
        }
        int x = kMargin;
        for (wxWindow* control : row.controls)
        {
            control->Move(x, y);
            x += control->GetSize().x + kMargin;
        }
        y += row.height + kRowGap;
    }
    if ((m_options & kNoProgressBar) == 0)
    {
        // The gauge counts in pixels of its own width, so one step of its value is one pixel.
        m_barWidth = bar->GetSize().x;
        bar->SetRange(m_barWidth);
        UpdateBar();
    }
    window.SetClientSize(kClientWidth, fullHeight - removedHeight);

    window.SetTitle(ToWx(m_caption));
    SetControlText(kIdStepText, m_stepText);
    WriteTexts();
    m_created = true;
}

void qvVeskDialogProgress::Impl::SetControlText(int id, const std::string& text)
{
    if (m_window == nullptr)
        return;
    if (wxWindow* control = m_window->FindWindow(id))
        control->SetLabel(ToWx(text));
}

void qvVeskDialogProgress::Impl::WriteTexts()
{
    if (m_window == nullptr)
        return;
    if ((m_options & kNoElapsedTime) == 0)
        SetControlText(kIdElapsedValue, FormatDuration((m_clock() - m_firstTick) / 1000));
    if ((m_options & kNoRemainingTime) == 0)
    {
        // At 25 of 100 with 5000 ms up to the last shown tick, a count takes 200 ms; the 75 left
        // make 15 seconds, and the title shows 25%.
        const double msPerCount =
            m_position > 0 ? double(m_lastShownTick - m_firstTick) / double(m_position) : 0.0;
        const int64_t remaining =
            static_cast<int64_t>(double(m_range - m_position) * msPerCount * 0.001);
        SetControlText(kIdRemainingValue, FormatDuration(std::max<int64_t>(0, remaining)));
        const int percent =
            m_range > 0 ? static_cast<int>(double(m_position) / double(m_range) * 100.0) : 0;
        // The first call only measures. The buffer needs one more character for the terminating
        // zero, which resize then drops.
        const int size = std::snprintf(nullptr, 0, kCaptionFormat, m_caption.c_str(), percent);
        std::string title(static_cast<size_t>(size) + 1, '\0');
        std::snprintf(&title[0], title.size(), kCaptionFormat, m_caption.c_str(), percent);
        title.resize(static_cast<size_t>(size));
        m_window->SetTitle(ToWx(title));
    }
}

void qvVeskDialogProgress::Impl::UpdateBar()
{
    if (m_window == nullptr)
        return;
    auto* bar = dynamic_cast<wxGauge*>(m_window->FindWindow(kIdProgressBar));
    if (bar == nullptr)
        return;
    // Computed in double, as position times width could exceed 64 bits. On a bar 340 wide, 25 of
    // 100 gives 85.
    const double value = m_range > 0 ? double(m_position) * m_barWidth / double(m_range) : 0.0;
    bar->SetValue(static_cast<int>(std::clamp(value, 0.0, double(m_barWidth))));
}

void qvVeskDialogProgress::Impl::Pump()
{
    // After a cancel no more events are run here, so the question cannot come up a second time
    // from this call.
    if (m_window == nullptr || m_canceled || wxTheApp == nullptr)
        return;
    // Only the user's input and the windows' own drawing get through, with
    // every other window disabled. The toolkit runs its timers inside any
    // yield, so they are held: neither the GUI's refresh nor the core's clock
    // may run inside a call of the task, also not while the Cancel question
    // runs its own loop.
    platform::kit::qvKitTimerHold noTicks;
    wxWindowDisabler others(m_window);
    // A task that runs before the GUI's loop does (a load at start-up) keeps
    // the window alive all the same.
    std::unique_ptr<wxGUIEventLoop> ownLoop;
    // Declared after ownLoop so that it is destroyed first and the former active loop is back
    // before ownLoop goes.
    std::unique_ptr<wxEventLoopActivator> activator;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr)
    {
        ownLoop = std::make_unique<wxGUIEventLoop>();
        activator = std::make_unique<wxEventLoopActivator>(ownLoop.get());
        loop = ownLoop.get();
    }
    // Clicks on the window are handled inside this call, so m_canceled may be set when it returns.
    loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT);
}

void qvVeskDialogProgress::Impl::AskCancel()
{
    const platform::kit::qvKitMessageBoxButtons buttons = {{"Yes", kAnswerYes}, {"No", kAnswerNo}};
    const int answer = platform::kit::RunMessageBox(
        "", GetResourceTextOrLabel(kCancelQuestionText, kProgressTextsSection), buttons, kAnswerNo);
    // The task ends itself once it sees the flag; the window stays till then.
    if (answer == kAnswerYes)
        m_canceled = true;
}

void qvVeskDialogProgress::Impl::Close()
{
    if (m_window == nullptr)
        return;
    Refresh(false);
    // Refresh may have run events, and one of them may have taken the window away.
    if (m_window == nullptr)
        return;
    Window* window = m_window;
    // Destroy of a top-level window is deferred, so its destructor may run after this object is
    // gone. The link is therefore cut first.
    window->Release();
    m_window = nullptr;
    window->Destroy();
    if (platform::kit::IsWindowAlive(m_parent))
    {
        wxWindow* parent = platform::kit::ToWindow(m_parent);
        parent->Enable(true);
        wxWindow* active = wxGetActiveWindow();
        // The parent comes forward only if no other window of the application has become active.
        // The destroyed window's pointer is compared, not used.
        if ((active == nullptr || active == window) && parent->IsShown())
            parent->Raise();
    }
}

void qvVeskDialogProgress::Impl::Finish()
{
    Close();
    if (m_renderLockHeld && qvVeskanFacade::GetFacade() == m_coreFacade)
        m_coreFacade->SetRenderLock(false);
    m_renderLockHeld = false;
    // Posted rather than sent, so the parent handles it later from its own loop, after this call
    // has finished.
    if (platform::kit::IsWindowAlive(m_parent))
        platform::kit::PostWindowMessage(m_parent, platform::kit::kMsgTaskEnded, 0, 0);
    m_created = false;
}

qvVeskDialogProgress::qvVeskDialogProgress(HWND parent, void* /*moduleState*/, Clock clock)
    : m_impl(new Impl(parent, std::move(clock)))
{
}

qvVeskDialogProgress::~qvVeskDialogProgress() = default;

bool qvVeskDialogProgress::IsCanceled()
{
    return m_impl->m_canceled;
}

void qvVeskDialogProgress::SetRange(unsigned int range)
{
    // Nothing is redrawn here, and a range below the current position is raised again by the next
    // ApplyPosition.
    m_impl->m_range = range;
}

uint32_t qvVeskDialogProgress::SetPosition(unsigned int position)
{
    m_impl->ApplyPosition(position);
    m_impl->Update();
    return m_impl->SinceLastUpdate();
}

uint32_t qvVeskDialogProgress::Step(int steps)
{
    // Negative steps go back, at most to 0. As with SetPosition, the result is the milliseconds
    // between the last two measured reports.
    m_impl->AddToPosition(steps);
    m_impl->Update();
    return m_impl->SinceLastUpdate();
}

void qvVeskDialogProgress::SetStepText(const char* text)
{
    // Kept even without a window, as InitWindow writes it when one is made. Null counts as empty.
    m_impl->m_stepText = text == nullptr ? "" : text;
    if (m_impl->m_created && m_impl->m_window != nullptr)
    {
        if (wxWindow* control = m_impl->m_window->FindWindow(kIdStepText))
            control->SetLabel(ToWx(m_impl->m_stepText));
        m_impl->Refresh(false);
    }
}

void qvVeskDialogProgress::SetCaption(const char* caption)
{
    m_impl->m_caption = caption == nullptr ? "" : caption;
    if (m_impl->m_created && m_impl->m_window != nullptr)
    {
        // Sets the bare caption; the Refresh that follows adds the percentage, unless the
        // remaining time is switched off.
        m_impl->m_window->SetTitle(ToWx(m_impl->m_caption));
        m_impl->Refresh(false);
    }
}

void qvVeskDialogProgress::Begin()
{
    m_impl->Show();
}

void qvVeskDialogProgress::End()
{
    m_impl->Finish();
}

void qvVeskDialogProgress::SetOptions(int options)
{
    // To be set before the window can open, since InitWindow lays out the rows from these bits.
    // Later changes still stop or start the time texts, but add or remove no row.
    m_impl->m_options = options;
}

HWND qvVeskDialogProgress::GetWindowHandle() const
{
    return platform::kit::ToHandle(m_impl->m_window);
}

int64_t qvVeskDialogProgress::GetRange() const
{
    return m_impl->m_range;
}

int64_t qvVeskDialogProgress::GetPosition() const
{
    return m_impl->m_position;
}

std::string qvVeskDialogProgress::FormatDuration(int64_t seconds)
{
    seconds = std::max<int64_t>(0, seconds);
    char text[48];
    // 93784 seconds give "1:02:03:04": one day, then 7384 seconds, which are 2 hours, 3 minutes
    // and 4 seconds. The days are not padded.
    std::snprintf(text, sizeof text, "%lld:%02d:%02d:%02d", static_cast<long long>(seconds / 86400),
                  static_cast<int>(seconds % 86400 / 3600), static_cast<int>(seconds % 3600 / 60),
                  static_cast<int>(seconds % 60));
    return text;
}
