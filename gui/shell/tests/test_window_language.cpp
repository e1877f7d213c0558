// The window in the user's language: English texts by default, the German
// ones for a German locale or when the settings name them; and the menu
// bar's titles with their mnemonic underlined, never a literal '&'.
#include "foundation/post/qvResourceDll.h"
#include "gui/analysis/qvVeskViewStats.h"
#include "gui/analysis/qvVeskViewStatsList.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "gui/shell/qvVeskCommandTable.h"
#include "gui/shell/qvVeskFrame.h"
#include "gui/shell/qvVeskMenuBar.h"
#include "gui/shell/qvVeskToolbar.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"
#include "platform/kit/qvKitText.h"
#include "testing/qvInterfaceLanguage.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace test_window_language
{
namespace
{

using namespace platform::kit;

// One parameter set: locale and text file go in, and `german` is the language expected to come
// out.
struct LanguageCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* lang;
    const char* texts;
    bool german;
};

// Every item of a menu and its submenus, as wx shows it.
void WalkMenu(const wxMenu& menu, std::vector<std::string>& texts)
{
    // Goes depth first: a submenu's own title is added before its items. Separators are left out
    // because they carry no text.
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        // GetItemLabelText strips the mnemonic marks and the accelerator, so the word search sees
        // whole words.
        texts.push_back(item->GetItemLabelText().utf8_string());
        if (item->IsSubMenu())
            WalkMenu(*item->GetSubMenu(), texts);
    }
}

// Its tool path made known to the windows as a load does.
class LanguageController : public qvVeskGuiController
{
public:
    using qvVeskGuiController::AfterLoadToolPathInitialization;
};

// The GUI made in the case's locale with the case's texts, a job of three
// operations loaded.
class WindowLanguage : public ::testing::TestWithParam<LanguageCase>
{
protected:
    // The order matters: wx must be up before any window, and the locale must be in force before
    // the GUI is made, since the language is chosen from it.
    void SetUp() override
    {
        ASSERT_TRUE(AcquireWx());
        qvVeskanFacade::ResetTestHooks();
        m_locale = std::make_unique<qvtest::ScopedLocale>(nullptr, nullptr, GetParam().lang);
        qvguitest::CreateTestGuiWithTexts(m_controller, m_home.File("gui.ini"), GetParam().texts);
        m_frame = m_controller.GetFrame();
        ASSERT_NE(nullptr, m_frame);
        m_core = m_controller.GetCoreFacade();
        ASSERT_NE(nullptr, m_core);
        core_fixtures::OperationList list = core_fixtures::ThreeOperations();
        m_core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
        // The operations went straight into the core, past the controller, so the step that tells
        // the windows of a new tool path is run by hand. LanguageController makes it callable
        // here.
        m_controller.AfterLoadToolPathInitialization();
        // Lets the events queued by the load run, so that menus and statistics are filled before a
        // test reads them.
        PumpPending();
    }
    // Undoes SetUp from the inside out: the GUI goes while wx still runs, pending events are
    // drained before wx is released, and the locale is restored last.
    void TearDown() override
    {
        m_controller.ShutDown();
        // The texts are shared by the process. Without the unload, the next case could find the
        // language of this one.
        GetGuiResourceDll().Unload();
        qvVeskanFacade::ResetTestHooks();
        PumpPending();
        ReleaseWx();
        m_locale.reset();
    }

    // The menu bar's titles as its tools show them, then every item of every
    // popup.
    std::vector<std::string> MenuTexts() const
    {
        std::vector<std::string> texts;
        const qvVeskMenuBar* bar = m_frame->GetVeskMenuBar();
        // ASSERT cannot be used in a function that returns a value, so a missing bar is reported
        // here and the empty list returned.
        EXPECT_NE(nullptr, bar);
        if (bar == nullptr)
            return texts;
        for (size_t i = 0; i < bar->GetToolCount(); ++i)
        {
            const wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
            if (tool == nullptr || tool->GetKind() == wxITEM_SEPARATOR)
                continue;
            texts.push_back(tool->GetLabel().utf8_string());
            // The popup is made new for this call and belongs to the caller. It may be null for a
            // tool without a menu.
            std::unique_ptr<wxMenu> popup(bar->MakePopupMenu(i));
            if (popup != nullptr)
                WalkMenu(*popup, texts);
        }
        return texts;
    }

    // The tool tips of every toolbar's buttons.
    std::vector<std::string> ToolTips() const
    {
        std::vector<std::string> texts;
        for (const char* name : {qvVeskFrame::kToolbarControl, qvVeskFrame::kToolbarSettings,
                                 qvVeskFrame::kToolbarView, qvVeskFrame::kToolbarFocus,
                                 qvVeskFrame::kToolbarVisibility, qvVeskFrame::kToolbarModes,
                                 qvVeskFrame::kToolbarToolpath, qvVeskFrame::kToolbarExit,
                                 qvVeskFrame::kToolbarVerifier})
        {
            // A toolbar that is not there is skipped. Should none be there, the test's check for
            // an empty group reports it.
            qvVeskToolbar* toolbar = m_frame->GetToolbar(name);
            if (toolbar == nullptr)
                continue;
            for (size_t i = 0; i < toolbar->GetToolCount(); ++i)
            {
                const wxAuiToolBarItem* tool = toolbar->FindToolByIndex(static_cast<int>(i));
                if (tool != nullptr && tool->GetKind() != wxITEM_SEPARATOR)
                    texts.push_back(toolbar->GetToolTipText(tool->GetId()).utf8_string());
            }
        }
        return texts;
    }

    // The commands' texts and prompts, as menus, buttons and the status bar
    // take them (in the ANSI code page).
    static std::vector<std::string> CommandTexts()
    {
        // Needs no window, as it reads the tables alone. Each command gives two entries, its text
        // and its prompt, followed by the menu-bar popups.
        std::vector<std::string> texts;
        for (const qvVeskCommandRecord& record : GetCommandTable())
        {
            texts.push_back(GetCommandTextOrEmpty(record[kColumnCommand]));
            texts.push_back(GetTipText(record[kColumnCommand]));
        }
        for (int popup = 0; popup < kPopupTextCount; ++popup)
            texts.push_back(GetMenuBarText(popup));
        return texts;
    }

    // Every label and value of the statistics view.
    std::vector<std::string> StatisticsTexts() const
    {
        std::vector<std::string> texts;
        const qvVeskViewStats* view = m_frame->GetViewStats();
        EXPECT_NE(nullptr, view);
        if (view == nullptr || view->GetList() == nullptr)
            return texts;
        // wxPG_ITERATE_ALL also visits categories and the children of collapsed rows, so texts
        // that are out of sight are checked as well.
        for (auto it = view->GetList()->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
        {
            texts.push_back((*it)->GetLabel().utf8_string());
            texts.push_back((*it)->GetValueAsString().utf8_string());
        }
        return texts;
    }

    std::string MoveNumber() const
    {
        const wxPGProperty* row =
            m_frame->GetViewStats()->GetList()->GetPropertyByName("MoveNumber");
        return row != nullptr ? row->GetValueAsString().utf8_string() : "<none>";
    }

    std::unique_ptr<qvtest::ScopedLocale> m_locale;
    // Declared before the controller and so destroyed after it: the settings file's folder
    // outlasts the GUI that uses it.
    qvtest::TempSettingsHome m_home;
    LanguageController m_controller;
    // Frame and core are taken from the controller in SetUp and not freed here. They must not be
    // used after ShutDown.
    qvVeskFrame* m_frame = nullptr;
    qvVeskanFacade* m_core = nullptr;
};

// In English no text at all may contain a German word. In German a single text proves nothing, as
// a number or a name has no such word, so there the hits are counted.
TEST_P(WindowLanguage, MenusToolTipsCommandsAndStatisticsSpeakOneLanguage)
{
    const std::vector<std::vector<std::string>> groups = {MenuTexts(), ToolTips(), CommandTexts(),
                                                          StatisticsTexts()};
    // Runs parallel to `groups`: a new group needs its name at the same index.
    const char* const names[] = {"menu", "tool tip", "command", "statistics"};
    size_t german = 0;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        EXPECT_FALSE(groups[g].empty()) << names[g];
        for (const std::string& text : groups[g])
        {
            SCOPED_TRACE(std::string(names[g]) + " \"" + text + "\"");
            const std::vector<std::string> words = qvtest::FindGermanWords(text);
            // Counts texts, not words: a text with three German words adds 1.
            german += words.empty() ? 0 : 1;
            if (!GetParam().german)
            {
                EXPECT_EQ(std::vector<std::string>(), words);
            }
        }
    }
    const qvVeskMenuBar* bar = m_frame->GetVeskMenuBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_FALSE(bar->GetButtons().empty());
    std::vector<std::string> titles;
    for (const qvVeskMenuButton& button : bar->GetButtons())
        titles.push_back(FromAnsi(button.text).utf8_string());
    // regex_match must cover the whole value, so "2 of 10" passes in English, but neither "2 von
    // 10" nor a value with anything after it does.
    const std::regex ofMoves(GetParam().german ? "[0-9]+ von [0-9]+" : "[0-9]+ of [0-9]+");
    EXPECT_TRUE(std::regex_match(MoveNumber(), ofMoves)) << MoveNumber();
    if (GetParam().german)
    {
        EXPECT_EQ((std::vector<std::string>{"&Datei", "&Ansicht", "&Maschine", "&Steuerung",
                                            "&Einstellungen", "&Hilfe"}),
                  titles);
        // The window is German throughout, not in one corner.
        EXPECT_GT(german, 200u);
    }
    else
    {
        EXPECT_EQ((std::vector<std::string>{"&File", "&View", "&Machine", "&Control", "&Settings",
                                            "&Help"}),
                  titles);
    }
}

TEST_P(WindowLanguage, MenuTitlesUnderlineTheirMnemonicAndShowNoAmpersand)
{
    qvVeskMenuBar* bar = m_frame->GetVeskMenuBar();
    ASSERT_NE(nullptr, bar);
    // Neither word has a letter that reaches below the baseline. That is why the lowest inked row
    // can be only the underline or, without one, the baseline.
    const char* const first = GetParam().german ? "Datei" : "File";
    const wxAuiToolBarItem* tool = bar->FindToolByIndex(0);
    ASSERT_NE(nullptr, tool);
    EXPECT_EQ(first, tool->GetLabel().utf8_string());
    for (size_t i = 0; i < bar->GetToolCount(); ++i)
    {
        const wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
        if (item != nullptr)
        {
            EXPECT_EQ(wxString::npos, item->GetLabel().find('&')) << item->GetLabel();
        }
    }

    // The title's pixels on the screen: its lowest row of ink is the
    // underline, under the first letter alone; without it that row is the
    // baseline, which runs under the whole word.
    m_frame->Raise();
    ASSERT_TRUE(bar->IsShownOnScreen());
    // Relative to the bar, so it is moved to screen coordinates below before the pixels are read.
    wxRect rect = bar->GetToolRect(tool->GetId());
    ASSERT_FALSE(rect.IsEmpty());
    rect.SetPosition(bar->ClientToScreen(rect.GetPosition()));
    wxCoord expectedWidth = 0;
    wxCoord expectedHeight = 0;
    {
        // Measured with the font the bar's art provider draws with. The block releases the screen
        // DC before the screen is read.
        wxScreenDC measure;
        measure.SetFont(bar->GetArtProvider()->GetFont());
        measure.GetTextExtent(tool->GetLabel(), &expectedWidth, &expectedHeight);
    }
    wxImage image;
    int background = 0;
    const auto level = [&](int x, int y)
    { return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y); };
    // Brightness is the sum of three channels, 0 to 765. Taking the distance from the background
    // makes it work for dark text on light and for light on dark, and 240 leaves out faint
    // smoothing at the edges.
    const auto ink = [&](int x, int y) { return std::abs(level(x, y) - background) > 240; };
    int left = 0;
    int right = -1;
    int lowest = -1;
    // The window shows this title once it has drawn: until then the screen
    // may still hold what was there before.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        bar->Refresh();
        bar->Update();
        PumpPending();
        image = qvguitest::ReadScreenImage(rect);
        ASSERT_TRUE(image.IsOk()) << "the screen cannot be read";
        // The pixel at (1, 1) lies in the button's corner, clear of the text, and gives the
        // background. It is read anew each time, as the first pictures may show something else.
        background = level(1, 1);
        left = rect.width;
        right = -1;
        lowest = -1;
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x)
                if (ink(x, y))
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    lowest = std::max(lowest, y);
                }
        // Done once the ink is as wide as the text, give or take 3 pixels: a text of 30 accepts 27
        // to 33. What was on the screen before rarely fits that.
        if (lowest >= 0 && std::abs((right - left + 1) - expectedWidth) <= 3)
            break;
        // With 100 attempts of 20 ms, the loop sleeps for about two seconds at most before the
        // checks below fail.
        wxMilliSleep(20);
    }
    ASSERT_GE(lowest, 0) << "no text drawn";
    ASSERT_LE(std::abs((right - left + 1) - expectedWidth), 3)
        << "the title drawn is " << right - left + 1 << " wide, the text " << expectedWidth;
    const int word = right - left + 1;
    int rowLeft = rect.width;
    int rowRight = -1;
    for (int x = 0; x < rect.width; ++x)
        if (ink(x, lowest))
        {
            rowLeft = std::min(rowLeft, x);
            rowRight = std::max(rowRight, x);
        }
    // With a word 30 wide, an underline of 8 passes, since 16 < 30. A baseline spanning some 28
    // gives 56 and fails.
    const int underline = rowRight - rowLeft + 1;
    EXPECT_LE(rowLeft, left + 1);
    EXPECT_GE(underline, 3);
    EXPECT_LT(underline * 2, word)
        << "lowest row " << rowLeft << ".." << rowRight << " of the word " << left << ".." << right;
}

// The first two cases use the same text file and differ in locale alone, and the third names the
// German file under a neutral locale. Between them they separate the two ways to German.
const LanguageCase kLanguageCases[] = {
    {"EnglishByDefault", "C.UTF-8", QV_GUI_TEXTS_FILE, false},
    {"GermanForAGermanLocale", "de_DE.UTF-8", QV_GUI_TEXTS_FILE, true},
    {"TheNamedGermanTextsBeatTheLocale", "C.UTF-8", QV_GUI_GERMAN_TEXTS_FILE, true},
};

// The generator puts the case's name in place of a running number, so a failure tells which locale
// it belongs to.
INSTANTIATE_TEST_SUITE_P(Locales, WindowLanguage, ::testing::ValuesIn(kLanguageCases),
                         [](const ::testing::TestParamInfo<LanguageCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace test_window_language
