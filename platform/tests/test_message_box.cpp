/*
 * Checks what a message box does when no user interface is there to show it. Without a handler
 * ShowMessageBox prints caption and text to stderr and returns the default button, unless an
 * environment variable asks for Cancel and the box has that button. An installed handler takes
 * over both the output and the answer. Each test puts the variable or the handler back, since both
 * outlive a single call.
 */
#include "platform/qvMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace test_message_box
{

namespace
{

constexpr const char* kAnswerVariable = "QV_MESSAGEBOX_ANSWER";

// Sets the answer switch for one test and restores what was there.
class AnswerSwitch
{
public:
    explicit AnswerSwitch(const char* value)
    {
        // getenv points into the environment, which the setenv below may change, so the old value
        // is copied first.
        const char* old = std::getenv(kAnswerVariable);
        // A variable set to an empty text differs from one not set, and m_old alone could not tell
        // them apart.
        m_hadValue = old != nullptr;
        if (m_hadValue)
            m_old = old;
        if (value != nullptr)
            setenv(kAnswerVariable, value, 1);
        else
            unsetenv(kAnswerVariable);
    }
    ~AnswerSwitch()
    {
        if (m_hadValue)
            setenv(kAnswerVariable, m_old.c_str(), 1);
        else
            unsetenv(kAnswerVariable);
    }

private:
    bool m_hadValue;
    std::string m_old;
};

TEST(MessageBox, WithoutUiPrintsAndAnswersTheDefaultOrTheSwitch)
{
    struct Case
    {
        const char* answerSwitch;
        uint32_t style;
        int answer;
    };
    // The answers are 1 for OK, 2 for Cancel and 6 for Yes. The icon flags share the style value
    // with the buttons but do not change the answer. A switch text other than "cancel" leaves the
    // default, even one that begins like it.
    const Case cases[] = {
        {nullptr, platform::MessageBoxOk | platform::MessageBoxIconInformation, 1},
        {nullptr, platform::MessageBoxOkCancel | platform::MessageBoxIconError, 1},
        {"cancel", platform::MessageBoxOkCancel | platform::MessageBoxIconError, 2},
        {"cancel", platform::MessageBoxOkCancel, 2},
        // A box without Cancel cannot answer it.
        {"cancel", platform::MessageBoxOk | platform::MessageBoxIconInformation, 1},
        {"ok", platform::MessageBoxOkCancel, 1},
        {"CANCEL-ish", platform::MessageBoxOkCancel, 1},
        // Boxes that ask answer their first button, Yes.
        {nullptr, platform::MessageBoxYesNoCancel | platform::MessageBoxIconExclamation, 6},
        {nullptr, platform::MessageBoxYesNo | platform::MessageBoxIconExclamation, 6},
        {"cancel", platform::MessageBoxYesNoCancel | platform::MessageBoxIconExclamation, 2},
        {"cancel", platform::MessageBoxYesNo, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << (c.answerSwitch ? c.answerSwitch : "(unset)") << " " << c.style);
        // Made anew for each row, so no row sees the switch of the one before.
        AnswerSwitch answerSwitch(c.answerSwitch);
        testing::internal::CaptureStderr();
        const int answer = platform::ShowMessageBox("Caption", "line one\nline two", c.style);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(printed, "Caption\nline one\nline two\n");
    }
}

TEST(MessageBox, InstalledHandlerGetsTheBoxAndAnEmptyOneRestoresTheDefault)
{
    std::string caption, text;
    // A value no box below uses, so a handler that is not called cannot pass unnoticed.
    uint32_t style = 99;
    // The handler refers to the locals above and must be removed before they go out of scope.
    const platform::MessageBoxHandler before = platform::SetMessageBoxHandler(
        [&](const std::string& c, const std::string& t, uint32_t s)
        {
            caption = c;
            text = t;
            style = s;
            return 2;
        });
    EXPECT_FALSE(before); // the default is no handler

    testing::internal::CaptureStderr();
    // The handler's 2 comes back unchanged; the default for this box would be 1.
    EXPECT_EQ(platform::ShowMessageBox("Title", "Body", platform::MessageBoxOkCancel), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // the handler replaces the print
    EXPECT_EQ(caption, "Title");
    EXPECT_EQ(text, "Body");
    EXPECT_EQ(style, platform::MessageBoxOkCancel);

    // Setting a handler returns the one it replaces, here the lambda from above.
    const platform::MessageBoxHandler mine = platform::SetMessageBoxHandler(nullptr);
    EXPECT_TRUE(mine);
    // Clears a switch that may be set in the environment of the test run, which could turn the
    // expected 1 into 2.
    AnswerSwitch answerSwitch(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::ShowMessageBox("Title", "Body", platform::MessageBoxOkCancel), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title\nBody\n");
}

} // namespace

} // namespace test_message_box
