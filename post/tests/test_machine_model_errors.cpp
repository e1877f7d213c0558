/*
 * Checks the exceptions of the machine model: their codes, their texts and the numbered parts the
 * texts are joined from. Copying and throwing through the base class are tested too, because
 * callers handle these errors as foundation exceptions and a lost subclass would lose its extra
 * fields. The last tests run the check for a writable file against real files in a temporary
 * folder.
 */
#include "post/machine/qvFileAccessException.h"
#include "post/machine/qvMachineSimulatorException.h"
#include "post/machine/qvVeskanMachDefSemanticException.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace test_machine_model_errors
{

namespace
{

namespace fs = std::filesystem;
using exceptions::qvFileAccessException;
using exceptions::qvVeskanException;
using exceptions::qvVeskanMachDefSemanticException;
using veskan::qvMachineSimulatorException;

// The message numbers of the parts, 0 for literal pieces.
std::vector<int> PartNumbers(const qvVeskanException& e)
{
    std::vector<int> numbers;
    for (const auto& part : e.GetParts())
        numbers.push_back(part.number);
    return numbers;
}

// One kind of simulator error with the code and text it must give. A code of 0 marks a kind that
// has no message.
struct SimulatorCase
{
    int kind;
    const char* detail;
    uint32_t code;
    const char* text;
};

class MachineSimulatorError : public ::testing::TestWithParam<SimulatorCase>
{
};

TEST_P(MachineSimulatorError, CodeAndText)
{
    const SimulatorCase& c = GetParam();
    const qvMachineSimulatorException e(c.kind, c.detail);
    EXPECT_EQ(c.code, e.GetErrorCode());
    EXPECT_EQ(c.text, e.GetErrorMessage());
    // A newly built error has not been thrown yet, so its stack is empty.
    EXPECT_TRUE(e.GetExceptionStack().empty());

    // The message comes first, then the detail in three literal pieces.
    std::vector<int> numbers;
    // The expected list is built from the case: kind 0 with "x" gives 10, 0, 0, 0, the same kind
    // without a detail gives only 10, and kind 4 without a detail gives an empty list.
    if (c.code != 0)
        numbers.push_back(static_cast<int>(c.code));
    if (std::string(c.detail).size() > 0)
        numbers.insert(numbers.end(), {0, 0, 0});
    EXPECT_EQ(numbers, PartNumbers(e));
}

// The codes do not simply follow the kinds: 0 to 3 give 10 to 13, but 5 gives 48. Kinds 4, 6 and
// -1 have no message, so a detail stands alone and keeps its leading space, as in " (abc)".
const SimulatorCase kSimulatorCases[] = {
    {0, "x", 10, "Unknown object name (x)"},
    {0, "", 10, "Unknown object name"},
    {1, "spindle", 11, "Unknown machine object (spindle)"},
    {2, "disk full", 12, "The machine file could not be written (disk full)"},
    {3, "", 13, "The machine file could not be read"},
    {4, "", 0, ""},
    {4, "abc", 0, " (abc)"},
    {5, "table", 48, "An object of this name already exists (table)"},
    {6, "", 0, ""},
    {-1, "y", 0, " (y)"},
};

// Named by index, since test names may hold only letters, digits and underscores, and the details
// are partly empty or contain spaces.
INSTANTIATE_TEST_SUITE_P(Kinds, MachineSimulatorError, ::testing::ValuesIn(kSimulatorCases),
                         [](const ::testing::TestParamInfo<SimulatorCase>& info)
                         { return "Case" + std::to_string(info.index); });

TEST(SemanticError, NamesTheElementAndItsIdentifierBeforeTheCause)
{
    const qvVeskanMachDefSemanticException e("axis", "X", "Can't normalize null vector.", 70);
    EXPECT_EQ(70u, e.GetErrorCode());
    EXPECT_EQ("Error in the machine file: <axis>, ID - \" X \" : Can't normalize null vector.",
              e.GetErrorMessage());
    // Seven parts, with only the first one numbered; the element, the identifier, the cause and
    // the text between them are literal.
    EXPECT_EQ((std::vector<int>{70, 0, 0, 0, 0, 0, 0}), PartNumbers(e));
    EXPECT_EQ("axis", e.GetElementName());
    EXPECT_EQ("X", e.GetIdentifier());

    // The code stays the given one; empty pieces are kept as they are.
    const qvVeskanMachDefSemanticException units("machine_data", "", "", 100);
    EXPECT_EQ(100u, units.GetErrorCode());
    EXPECT_EQ("Error in the machine file: <machine_data>, ID - \"  \" : ", units.GetErrorMessage());
}

TEST(FileAccessError, ModesNameTheAccess)
{
    // Modes 0, 1 and 2 add the messages 64, 65 and 66 as the last part. For any other mode in the
    // table that part is left out, and the text ends after "for ".
    const struct
    {
        int mode;
        std::vector<int> numbers;
        const char* text;
    } cases[] = {
        {0, {62, 0, 63, 64}, "The file /m/a.xml cannot be opened for reading"},
        {1, {62, 0, 63, 65}, "The file /m/a.xml cannot be opened for writing"},
        {2, {62, 0, 63, 66}, "The file /m/a.xml cannot be opened for reading and writing"},
        // Other modes have no message of their own.
        {3, {62, 0, 63}, "The file /m/a.xml cannot be opened for "},
        {-1, {62, 0, 63}, "The file /m/a.xml cannot be opened for "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        const qvFileAccessException e("/m/a.xml", c.mode);
        EXPECT_EQ(62u, e.GetErrorCode());
        EXPECT_EQ(c.text, e.GetErrorMessage());
        EXPECT_EQ(c.numbers, PartNumbers(e));
        // The path is the second part and has number 0, so it is carried as literal text and not
        // looked up.
        EXPECT_EQ("/m/a.xml", e.GetParts()[1].text);
        EXPECT_EQ("/m/a.xml", e.GetPath());
        EXPECT_EQ(c.mode, e.GetMode());
    }
}

TEST(VeskanError, PlainConstructionAndParts)
{
    qvVeskanException e(5, "NC file path is not determined");
    EXPECT_EQ(5u, e.GetErrorCode());
    EXPECT_EQ("NC file path is not determined", e.GetErrorMessage());
    // An error built from a code and a text has no parts, although its message is not empty.
    EXPECT_TRUE(e.GetParts().empty());

    // Parts replace the text and leave the code.
    e.SetParts({{48, "first"}, {0, " second"}});
    // The new first part has number 48, yet the code must remain 5: the code is not derived from
    // the parts.
    EXPECT_EQ(5u, e.GetErrorCode());
    EXPECT_EQ("first second", e.GetErrorMessage());
    EXPECT_EQ((std::vector<int>{48, 0}), PartNumbers(e));

    EXPECT_EQ("Unknown object name", qvVeskanException::GetMessageText(10));
    // Naming this table gives the same text as leaving the name out, while the name tried below
    // raises 3600.
    EXPECT_EQ("Unknown object name", qvVeskanException::GetMessageText(10, "ErrorMessages"));
    try
    {
        qvVeskanException::GetMessageText(10, "MessageBox");
        ADD_FAILURE() << "no exception";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(3600u, e.GetErrorCode());
    }
}

// What Throw and GetCopy of an error give, seen through the base class.
template <class E> void ExpectCopiesKeepTheClass(const misc::qvException& original)
{
    const misc::qvAutoPointer<misc::qvException> copy = original.GetCopy();
    const E* typed = dynamic_cast<const E*>(&*copy);
    // Stops here if the copy has lost its class, because the lines below dereference the pointer.
    ASSERT_NE(nullptr, typed);
    EXPECT_EQ(original.GetErrorCode(), typed->GetErrorCode());
    EXPECT_EQ(original.GetErrorMessage(), typed->GetErrorMessage());
    EXPECT_EQ(dynamic_cast<const E&>(original).GetParts().size(), typed->GetParts().size());

    // Only the handler for E returns. If Throw raises another type, the second handler swallows
    // it, and if Throw comes back normally no handler runs; both paths reach the failure at the
    // end.
    try
    {
        original.Throw();
    }
    catch (const E& e)
    {
        EXPECT_EQ(original.GetErrorMessage(), e.GetErrorMessage());
        return;
    }
    catch (...)
    {
    }
    ADD_FAILURE() << "Throw lost the class";
}

TEST(VeskanErrorCopies, SubclassesKeepTheirClass)
{
    {
        SCOPED_TRACE("simulator");
        ExpectCopiesKeepTheClass<qvMachineSimulatorException>(qvMachineSimulatorException(0, "x"));
    }
    {
        SCOPED_TRACE("semantic");
        const qvVeskanMachDefSemanticException e("axis", "X", "cause", 70);
        ExpectCopiesKeepTheClass<qvVeskanMachDefSemanticException>(e);
        // Also checks a field that only the subclass has, which the shared helper does not
        // compare.
        const auto copy = e.GetCopy();
        EXPECT_EQ("axis",
                  dynamic_cast<const qvVeskanMachDefSemanticException&>(*copy).GetElementName());
    }
    {
        SCOPED_TRACE("file access");
        const qvFileAccessException e("/m/a.xml", 2);
        ExpectCopiesKeepTheClass<qvFileAccessException>(e);
        EXPECT_EQ(2, dynamic_cast<const qvFileAccessException&>(*e.GetCopy()).GetMode());
    }
}

TEST(VeskanErrorCopies, TheBaseClassCopiesAsAFoundationError)
{
    const qvVeskanException e(7, "text");
    const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
    // Compares the exact type, since a dynamic_cast to the base would succeed for a subclass as
    // well.
    EXPECT_TRUE(typeid(*copy) == typeid(misc::qvException));
    EXPECT_EQ(7u, copy->GetErrorCode());
    EXPECT_EQ("text", copy->GetErrorMessage());

    // Set only in the second handler. The first one takes an error that kept its class and leaves
    // the flag false, so the handlers must stay in this order.
    bool plain = false;
    try
    {
        e.Throw();
    }
    catch (const qvVeskanException&)
    {
    }
    catch (const misc::qvException& thrown)
    {
        plain = typeid(thrown) == typeid(misc::qvException) && thrown.GetErrorCode() == 7u;
    }
    EXPECT_TRUE(plain);
}

class FileWritableCheck : public ::testing::Test
{
protected:
    void SetUp() override { qvtest::WriteFileBytes(m_folder.File("machine.xml"), "<m/>"); }

    // The text of the foundation error that the check throws.
    static std::string MissingText(const std::string& path)
    {
        // Every outcome becomes a string, so one comparison with the expected text also shows what
        // happened instead. The machine-model handler comes first because the foundation handler
        // would take those errors too.
        try
        {
            veskan::CheckFileWritable(path);
        }
        catch (const qvVeskanException&)
        {
            return "(machine-model error)";
        }
        catch (const misc::qvException& e)
        {
            // The missing-file error is expected to have code 0; any other code is reported as
            // "(code)".
            return e.GetErrorCode() == 0 ? e.GetErrorMessage() : "(code)";
        }
        return "(no exception)";
    }

    qvtest::TempFolder m_folder;
};

TEST_F(FileWritableCheck, AWritableFileIsTrueAndUnchanged)
{
    EXPECT_TRUE(veskan::CheckFileWritable(m_folder.File("machine.xml")));
    // Backslashes separate folders as well.
    std::string windows = m_folder.File("machine.xml");
    // Only the last slash is replaced, so the path mixes both separators.
    windows.replace(windows.rfind('/'), 1, "\\");
    EXPECT_TRUE(veskan::CheckFileWritable(windows));
    // The check must not truncate the file or write to it while finding out whether it is
    // writable.
    EXPECT_EQ("<m/>", qvtest::ReadFileBytes(m_folder.File("machine.xml")));
}

TEST_F(FileWritableCheck, MissingFilesAndFoldersDoNotExist)
{
    fs::create_directory(m_folder.File("parts"));
    // An existing folder counts as a missing file, with or without a trailing slash, and the
    // message repeats the path exactly as given.
    for (const std::string& path :
         {m_folder.File("missing.xml"), m_folder.File("parts"), m_folder.File("parts") + "/"})
    {
        SCOPED_TRACE(path);
        EXPECT_EQ("File does not exist: " + path, MissingText(path));
    }
}

TEST_F(FileWritableCheck, AReadOnlyFileIsAFileAccessError)
{
    // Root may write to the file whatever its permissions are, so the expected error would not
    // occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    const std::string path = m_folder.File("machine.xml");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try
    {
        veskan::CheckFileWritable(path);
        ADD_FAILURE() << "no exception";
    }
    catch (const qvFileAccessException& e)
    {
        EXPECT_EQ(62u, e.GetErrorCode());
        // Mode 1 is the one whose text says "for writing", which matches the message below.
        EXPECT_EQ(1, e.GetMode());
        EXPECT_EQ("The file " + path + " cannot be opened for writing", e.GetErrorMessage());
    }
}

} // namespace

} // namespace test_machine_model_errors
