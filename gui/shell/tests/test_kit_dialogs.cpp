/*
 * Drives the kit's message boxes and file dialogs with scripted runners in place of real windows,
 * and checks the two string helpers that serve file dialogs. A runner set with SetMessageBoxRunner
 * or SetFileDialogRunner receives the whole request, and what it returns becomes the caller's
 * answer. InstallMessageBoxHandler adds a layer above: it routes platform::ShowMessageBox to the
 * same runner, unless QV_MESSAGEBOX asks for stderr. Runners and handlers are set through free
 * functions and outlast a test body, so each test puts back what it replaced.
 */
#include "gui/shell/tests/qvShellTestSupport.h"
#include "platform/kit/qvKitDialogs.h"
#include "platform/qvMessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_kit_dialogs
{
namespace
{

using namespace platform::kit;

TEST(KitDialogs, MessageBoxRunnerIsScripted)
{
    // The runner below writes here by reference, so it has to be taken out again before the test
    // returns.
    std::vector<std::string> seen;
    qvKitMessageBoxRunner previous = SetMessageBoxRunner(
        [&seen](const std::string& caption, const std::string& text,
                const qvKitMessageBoxButtons& buttons, int defaultResult)
        {
            seen.push_back(caption + "|" + text + "|" + std::to_string(defaultResult));
            for (const auto& [label, result] : buttons)
                seen.push_back(label + "=" + std::to_string(result));
            // Answers with the last button, here 7, while the default is 6: the result can then
            // only have come from the runner.
            return buttons.back().second;
        });
    // The setter returns the runner it replaces; none was set yet, so the returned one is empty.
    EXPECT_FALSE(previous);
    EXPECT_EQ(7,
              RunMessageBox("Hinweis", "Weiter?", {{"&Ja", 5}, {"&Nein", 6}, {"Abbruch", 7}}, 6));
    EXPECT_EQ((std::vector<std::string>{"Hinweis|Weiter?|6", "&Ja=5", "&Nein=6", "Abbruch=7"}),
              seen);
    // This time the replaced runner is the scripted one, hence true, and the empty one is back in
    // place.
    EXPECT_TRUE(SetMessageBoxRunner(previous));
}

TEST(KitDialogs, PlatformBoxesGoThroughTheKitOnlyWithoutStderrMode)
{
    struct Case
    {
        uint32_t style;
        // The expected buttons in order, each as label=result.
        std::vector<std::string> buttons;
        int closed; // the answer when the box is closed otherwise
    };
    const Case cases[] = {
        {platform::MessageBoxOk | platform::MessageBoxIconInformation, {"OK=1"}, 1},
        {platform::MessageBoxOkCancel | platform::MessageBoxIconError, {"OK=1", "Cancel=2"}, 1},
        {platform::MessageBoxYesNoCancel | platform::MessageBoxIconExclamation,
         {"Yes=6", "No=7", "Cancel=2"},
         2},
        {platform::MessageBoxYesNo | platform::MessageBoxIconExclamation, {"Yes=6", "No=7"}, 7},
    };
    std::vector<std::string> seen;
    int closed = 0;
    qvKitMessageBoxRunner previous = SetMessageBoxRunner(
        [&seen, &closed](const std::string&, const std::string&,
                         const qvKitMessageBoxButtons& buttons, int defaultResult)
        {
            // The runner receives the closing answer as its default result, which each case
            // compares with its own closed value.
            closed = defaultResult;
            for (const auto& [label, result] : buttons)
                seen.push_back(label + "=" + std::to_string(result));
            return buttons.back().second;
        });
    {
        qvshelltest::ScopedEnvironment mode("QV_MESSAGEBOX", nullptr);
        ASSERT_TRUE(InstallMessageBoxHandler());
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.style);
            seen.clear();
            const std::string& last = test.buttons.back();
            // The runner picks the last button, so the expected answer is the number behind its
            // equals sign: "Cancel=2" gives 2.
            EXPECT_EQ(std::stoi(last.substr(last.find('=') + 1)),
                      platform::ShowMessageBox("Caption", "Text", test.style));
            EXPECT_EQ(test.buttons, seen);
            EXPECT_EQ(test.closed, closed);
        }
        // An empty handler takes the kit's handler out, so the next block starts without one.
        platform::SetMessageBoxHandler(platform::MessageBoxHandler());
    }
    {
        // The buttons speak the texts' language when the labels are given.
        qvshelltest::ScopedEnvironment mode("QV_MESSAGEBOX", nullptr);
        qvKitMessageBoxLabels german;
        german.ok = "OK";
        german.cancel = "Abbrechen";
        german.yes = "Ja";
        german.no = "Nein";
        ASSERT_TRUE(InstallMessageBoxHandler(german));
        const struct
        {
            uint32_t style;
            std::vector<std::string> buttons;
        } labelled[] = {
            {platform::MessageBoxOk, {"OK=1"}},
            {platform::MessageBoxOkCancel, {"OK=1", "Abbrechen=2"}},
            {platform::MessageBoxYesNoCancel, {"Ja=6", "Nein=7", "Abbrechen=2"}},
            {platform::MessageBoxYesNo, {"Ja=6", "Nein=7"}},
        };
        for (const auto& test : labelled)
        {
            SCOPED_TRACE(test.style);
            seen.clear();
            // The answer is left aside here; this block is about the labels.
            platform::ShowMessageBox("Caption", "Text", test.style);
            EXPECT_EQ(test.buttons, seen);
        }
        platform::SetMessageBoxHandler(platform::MessageBoxHandler());
    }
    {
        qvshelltest::ScopedEnvironment mode("QV_MESSAGEBOX", "stderr");
        qvshelltest::ScopedEnvironment answer("QV_MESSAGEBOX_ANSWER", "cancel");
        // The installation is refused and the earlier block has removed its handler, so
        // ShowMessageBox below falls back to the box without UI.
        EXPECT_FALSE(InstallMessageBoxHandler());
        seen.clear();
        // The box without UI answers, as QV_MESSAGEBOX_ANSWER says.
        EXPECT_EQ(platform::MessageBoxAnswerCancel,
                  platform::ShowMessageBox("Caption", "Text", platform::MessageBoxOkCancel));
        // The scripted runner is still set, so an empty list shows that the kit was not reached.
        EXPECT_TRUE(seen.empty());
    }
    SetMessageBoxRunner(previous);
}

TEST(KitDialogs, FileDialogRunnerIsScripted)
{
    std::string request;
    qvKitFileDialogRunner previous = SetFileDialogRunner(
        [&request](bool open, const std::string& extension, const std::string& initial,
                   const std::string& filter, std::string& path)
        {
            request = (open ? "open|" : "save|") + extension + "|" + initial + "|" + filter;
            // A cancelled dialog leaves path alone, which the value "kept" below makes visible.
            if (!open)
                return kKitFileCancel;
            path = "/data/a.layout";
            return kKitFileOk;
        });
    std::string path = "kept";
    EXPECT_EQ(kKitFileCancel, RunFileDialog(false, "layout", "b", "L (*.layout)|*.layout||", path));
    EXPECT_EQ("save|layout|b|L (*.layout)|*.layout||", request);
    EXPECT_EQ("kept", path);
    EXPECT_EQ(kKitFileOk, RunFileDialog(true, "layout", "", "L|*.layout||", path));
    EXPECT_EQ("/data/a.layout", path);
    SetFileDialogRunner(previous);
}

TEST(KitDialogs, FilterAndDefaultExtension)
{
    // The closing "||" is dropped and the single bars between text and pattern stay. A filter
    // without that ending, or an empty one, passes unchanged.
    const std::pair<const char*, const char*> filters[] = {
        {"Layout (*.layout)|*.layout||", "Layout (*.layout)|*.layout"},
        {"NC (*.nc;*.cl)|*.nc;*.cl|All|*.*||", "NC (*.nc;*.cl)|*.nc;*.cl|All|*.*"},
        {"A|*.a", "A|*.a"},
        {"", ""},
    };
    for (const auto& [filter, wildcard] : filters)
    {
        SCOPED_TRACE(filter);
        EXPECT_EQ(wildcard, ToWxWildcard(filter));
    }
    // The extension is added only where the last part of the path has none. The dot in the folder
    // "/d.x" does not count, a leading dot in the extension is not doubled, and an empty extension
    // or a path ending in a slash changes nothing.
    const std::tuple<const char*, const char*, const char*> names[] = {
        {"/d/name", "layout", "/d/name.layout"},
        {"/d/name", ".layout", "/d/name.layout"},
        {"/d/name.txt", "layout", "/d/name.txt"},
        {"/d.x/name", "layout", "/d.x/name.layout"},
        {"/d/name", "", "/d/name"},
        {"/d/", "layout", "/d/"},
    };
    for (const auto& [path, extension, expected] : names)
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(expected, WithDefaultExtension(path, extension));
    }
}

} // namespace
} // namespace test_kit_dialogs
