/*
 * Checks which message boxes the error reporting opens and their exact text, for exceptions handed
 * over directly, for ones thrown inside RunReported and for CommonExceptionHandling. A table pairs
 * each reporting function with the boxes expected, and one parameterized test runs every pair
 * under a BoxRecorder. Separate tests cover the fixed text of each kind of GUI exception, the
 * loaded texts that take the place of the fixed ones, and the length limit of UnknownError.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/misc/qvException.h"
#include "foundation/post/qvResourceDll.h"
#include "gui/core/qvVeskException.h"
#include "gui/core/qvVeskExceptionHandler.h"
#include "gui/core/qvVeskGuiController.h"
#include "gui/core/qvVeskGuiResources.h"
#include "gui/core/tests/qvGuiTestSupport.h"

namespace test_error_reporting
{

using qvguitest::BoxRecorder;

// Built from the oldest up, each exception taking the address of the one before it, so A is
// outermost and the box reads "A( B )( C )".
misc::qvException WithHistory()
{
    const misc::qvException oldest(7, "C", nullptr);
    const misc::qvException middle(6, "B", &oldest);
    return misc::qvException(5, "A", &middle);
}

struct BoxCase
{
    const char* name;
    void (*report)();
    std::vector<std::string> boxes;
};

void ReportWithHistory()
{
    qvVeskExceptionHandler::HandleErr(WithHistory());
}

// The text set before what() has no line break while the box's own prefix ends in one, so "X"
// comes out as the prefix, a new line, then "Error occured in program: X".
void ReportStdThroughWrapping()
{
    RunReported([] { throw std::runtime_error("X"); });
}

void ReportQvThroughWrapping()
{
    RunReported([] { throw qvVeskException(3, "gone"); });
}

void ReportUnknownThroughWrapping()
{
    RunReported([] { throw 42; });
}

void ReportCommonWithDetail()
{
    qvVeskGuiController::CommonExceptionHandling(132, "Unknown std::exception has occurred!",
                                                 "bad cast");
}

void ReportCommonWithoutDetail()
{
    qvVeskGuiController::CommonExceptionHandling(131, "Not enough memory exception!", "");
}

// GoogleTest finds this by argument-dependent lookup and prints a case by its name, so it has to
// stay in the namespace of BoxCase.
void PrintTo(const BoxCase& box, std::ostream* out)
{
    *out << box.name;
}

const char* const kPrefix = "Error occured in program: \n";

// Texts of the boxes with no interface texts loaded: the fixed English ones.
const BoxCase kBoxCases[] = {
    {"HistoryAfterTheMessage", ReportWithHistory, {std::string(kPrefix) + "A( B )( C )"}},
    {"StdExceptionGivesTwoPrefixes",
     ReportStdThroughWrapping,
     {std::string(kPrefix) + "Error occured in program: X"}},
    {"GuiExceptionKeepsItsText", ReportQvThroughWrapping, {std::string(kPrefix) + "gone"}},
    {"AnythingElseGivesTheCatchAll",
     ReportUnknownThroughWrapping,
     {std::string(kPrefix) + "Unknown Exception occured!"}},
    {"CommonHandlingAddsTheDetail",
     ReportCommonWithDetail,
     {std::string(kPrefix) + "Unknown std::exception has occurred! - bad cast"}},
    {"CommonHandlingWithoutDetailAddsNoDash",
     ReportCommonWithoutDetail,
     {std::string(kPrefix) + "Not enough memory exception!"}},
};

class BoxTexts : public ::testing::TestWithParam<BoxCase>
{
};

TEST_P(BoxTexts, OneBoxWithTheText)
{
    BoxRecorder boxes;
    GetParam().report();
    // The whole list is compared, so an extra box fails the case just as a missing one does.
    EXPECT_EQ(boxes.Texts(), GetParam().boxes);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must differ
// within the suite.
INSTANTIATE_TEST_SUITE_P(Reporting, BoxTexts, ::testing::ValuesIn(kBoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info)
                         { return std::string(info.param.name); });

TEST(GuiException, KindsGiveTheirFixedTextsWithCodeZero)
{
    const struct
    {
        unsigned kind;
        const char* text;
    } kinds[] = {
        {0, "Unknown error"},
        {1, "INI file not found, program execution will be aborted"},
        {2, "Resource file not be found, program execution will be aborted!"},
        {3, "qvAdditionalInfoAttribute can only contain lines having 2 cells each, for Name and "
            "Value!"},
        {7, ""},
    };
    for (const auto& row : kinds)
    {
        SCOPED_TRACE(row.kind);
        try
        {
            ThrowGuiException(row.kind);
            FAIL() << "nothing thrown";
        }
        catch (const qvVeskException& e)
        {
            EXPECT_EQ(e.GetErrorCode(), 0u);
            EXPECT_EQ(e.GetErrorMessage(), row.text);
            // Copies keep the class, so a rethrow is caught as the GUI's own.
            EXPECT_NE(dynamic_cast<const qvVeskException*>(e.GetCopy().GetPointer()), nullptr);
        }
    }
}

TEST(GuiException, TheShippedTextsReplaceTheFixedCatchAll)
{
    qvguitest::ShippedTexts texts;
    BoxRecorder boxes;
    qvVeskExceptionHandler::HandleErr();
    qvVeskGuiController::CommonExceptionHandling(131, "Not enough memory exception!", "");
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[0], kPrefix + GetResourceText(16, "ErrorMessages"));
    EXPECT_EQ(boxes.Texts()[1], kPrefix + GetResourceText(131, "ErrorMessages"));
    // The two checks above would also pass if the loaded text were the same as the fixed one; this
    // one proves that a different text was shown.
    EXPECT_NE(boxes.Texts()[0], std::string(kPrefix) + "Unknown Exception occured!");
}

TEST(GuiException, UnknownErrorIsCutAt259Characters)
{
    BoxRecorder boxes;
    // Set again before each call because the text is built from errno and the calls in between may
    // change it. The 300 characters already pass the limit, so nothing of the error number is left
    // in the first box.
    errno = 2;
    qvVeskExceptionHandler::UnknownError(std::string(300, 'o').c_str());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], std::string(259, 'o'));

    errno = 2;
    qvVeskExceptionHandler::UnknownError("Open");
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[1], "Open failed with error 2: No such file or directory");
}

} // namespace test_error_reporting
