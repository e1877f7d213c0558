/*
 * Pins the ids and texts of the cadcam exception table and the way such an exception carries its
 * cause. An id that has a text yields it, while one without keeps its number and reads as a fixed
 * fallback. An exception built on a previous one takes over that one's code and text and the
 * history behind it. Copying and throwing through the base class must keep the derived class, or
 * handlers written for it would be passed by.
 */
#include "foundation/misc/qvcadcamException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace test_cadcam_exception
{

namespace
{

// Doubles as the mark of a missing entry when the table is counted below.
const std::string kUnknown = "Unknown error.";

struct TextCase
{
    int32_t id;
    const char* text;
};

TEST(CadcamExceptionTable, IdsKeepTheirTextsByteForByte)
{
    // Spelling, blanks and line breaks count as part of the text: the entry for 2147 ends in a
    // blank, and trimming it in the table would fail here.
    const TextCase cases[] = {
        {2019, "QVGL binary marker not found. Cannot process this file"},
        {2052, "Index out of bounds"},
        {2147, "Outside diameter must be > 0 "},
        {2153, "Shoulder length must be > cornerRadius*(1-sin(taperAngle))"},
        {2189, "Can't normalize null vector."},
        {2190, "Unable to check if empty contour is closed or not"},
        {2196, "Convertor unable to identify an appropiate specific tool."},
        {2226, "The polyline with 2 points defined is un-suported for this opperation."},
        {2240, "Invalid Outside Diameter : The outside diameter must be smaller than the shaft "
               "diameter"},
        {3507, "Found word 'end' but not detected any of \n keywords' : 'end solid', 'end loop' "
               ",'end facet' "},
        {9001, "The silhouettes should not be empty."},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        const qvcadcamException e(c.id);
        EXPECT_EQ(e.GetErrorCode(), static_cast<uint32_t>(c.id));
        EXPECT_EQ(e.GetErrorMessage(), c.text);
        // No previous exception was passed, so there is no history; the exception's own pair is
        // not part of it.
        EXPECT_TRUE(e.GetExceptionStack().empty());
    }
}

TEST(CadcamExceptionTable, EnumeratorsReachTheSameTexts)
{
    // The enumerator's value is the table id itself, so building from the name and from the number
    // 2189 must give the same exception.
    const qvcadcamException e(qvcadcamException::NULL_VECTOR_NORMALIZE);
    EXPECT_EQ(e.GetErrorCode(), 2189u);
    EXPECT_EQ(e.GetErrorMessage(), "Can't normalize null vector.");
    EXPECT_EQ(static_cast<int32_t>(qvcadcamException::EMPTY_SILHOUETTES), 9001);
    EXPECT_EQ(static_cast<int32_t>(qvcadcamException::BINARY_MARKER_NOT_FOUND), 2019);
}

TEST(CadcamExceptionTable, IdsWithoutTextReadUnknownAndKeepTheId)
{
    // Gaps of the table, ids thrown without a text, and ids outside it.
    const int32_t ids[] = {2104, 2110, 2149, 2188, 2229, 2230, 2632, 7103, 0, -1, 9002};
    for (int32_t id : ids)
    {
        SCOPED_TRACE(id);
        const qvcadcamException e(id);
        // The code is unsigned, so -1 is held as 4294967295 and only the cast back makes it
        // comparable with the id.
        EXPECT_EQ(static_cast<int32_t>(e.GetErrorCode()), id);
        EXPECT_EQ(e.GetErrorMessage(), kUnknown);
    }
}

TEST(CadcamExceptionTable, HoldsExactlyTheTableIds)
{
    // The samples above would not notice an extra entry. Counting each id from 0 to 10000 whose
    // text differs from the fallback does, so the number below has to change together with the
    // table.
    int texted = 0;
    for (int32_t id = 0; id <= 10000; ++id)
    {
        if (kUnknown != qvcadcamException::GetTableText(id))
            ++texted;
    }
    EXPECT_EQ(texted, 161);
}

TEST(CadcamExceptionChaining, HistoryPutsThePreviousPairFirst)
{
    // Three links are built from the oldest to the newest. The newest holds its direct cause at
    // index 0, followed by that cause's own history, and leaves its own pair out.
    const misc::qvException first(7, "earliest", nullptr);
    const qvcadcamException previous(qvcadcamException::INVALID_CORNER_RADIUS, &first);
    const qvcadcamException e(qvcadcamException::BULL_MILL_CONSTRUCTION, &previous);

    EXPECT_EQ(e.GetErrorMessage(), "Couldn't construct a qvBullMill object.");
    ASSERT_EQ(e.GetExceptionStack().size(), 2u);
    EXPECT_EQ(e.GetExceptionStack()[0],
              std::make_pair(2141u, std::string("Invalid corner radius")));
    EXPECT_EQ(e.GetExceptionStack()[1], std::make_pair(7u, std::string("earliest")));
}

TEST(CadcamExceptionClass, CopiesAndRethrowsKeepTheClass)
{
    const misc::qvException cause(1, "cause", nullptr);
    const qvcadcamException original(qvcadcamException::UNKNOWN_MOVE_TYPE, &cause);
    const misc::qvAutoPointer<misc::qvException> copy = original.GetCopy();
    // The pointer has the base type, so only the cast shows that the copy was made as the derived
    // class.
    ASSERT_NE(dynamic_cast<const qvcadcamException*>(copy.GetPointer()), nullptr);
    EXPECT_EQ(copy->GetErrorCode(), 2637u);
    EXPECT_EQ(copy->GetErrorMessage(), "Unknown move type.");
    ASSERT_EQ(copy->GetExceptionStack().size(), 1u);

    // A copy of the copy, thrown through the base, still lands in the class's handler.
    const misc::qvAutoPointer<misc::qvException> second = copy->GetCopy();
    bool caughtAsClass = false;
    try
    {
        // A plain throw of the dereferenced base pointer would slice the object to the base class.
        // Then the second handler would run and the flag would stay false.
        second->Throw();
    }
    catch (const cadcam::qvcadcamException& e)
    {
        caughtAsClass = true;
        EXPECT_EQ(e.GetErrorCode(), 2637u);
        // The complete message appends the history in parentheses, which shows that the cause
        // survived two copies and the throw.
        EXPECT_EQ(e.GetCompleteErrorMessage(), "Unknown move type.( cause )");
    }
    catch (const misc::qvException&)
    {
    }
    EXPECT_TRUE(caughtAsClass);
}

} // namespace

} // namespace test_cadcam_exception
