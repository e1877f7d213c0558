/*
 * Checks the exceptions that report .stl parsing errors: which text belongs to each code, how an
 * earlier error is carried along, and whether copies and rethrows keep the concrete class. One
 * test runs a table of codes through the constructor; the others build a few objects and look at
 * them through their base classes. Each test creates its own objects, so the tests can run in any
 * order.
 */
#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvParserException.h"
#include "foundation/post/qvSTLParserException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace test_stl_parser_exception
{

namespace
{

TEST(STLParserException, EveryCodeGivesItsTextByteForByte)
{
    // The codes fall into separate groups with gaps between them. 3512 is the first number after
    // the 35xx run, so it catches a lookup that goes one entry too far.
    const struct
    {
        uint32_t code;
        const char* text;
    } cases[] = {
        {2148, "Unexpected end of input stream occured when reading .stl file"},
        {3500, "File not found !"},
        {3501, "Invalid .stl file format !"},
        {3502, "Keyword 'facet' with wrong parameters found"},
        {3503, "Not detected 'outer loop' keyword"},
        {3504, "Keyword 'vertex' with wrong parameters found"},
        {3505, "Found keyword 'endloop' or 'end loop' followed by other string"},
        {3506, "Found keyword 'endfacet' or 'end facet' followed by other string"},
        {3507, "Found word 'end' but not detected any of \n keywords' : 'end solid', 'end loop' "
               ",'end facet' "},
        {3508, "Error opening input file !"},
        {3509, "Error reading triangle from file !"},
        {3510, "Invalid Syntax"},
        {3511, "Invalid number of triangles found in .stl file!"},
        {6250, "Parser not implemented"},
        {6251, "Unknown keyword found while parsing .stl file"},
        // Outside the table the code is kept all the same.
        {4000, "Unknown exception."},
        {0, "Unknown exception."},
        {3512, "Unknown exception."},
    };
    for (const auto& c : cases)
    {
        // Names the failing code in the output, since all rows share the same expectations.
        SCOPED_TRACE(c.code);
        const cadcam::qvSTLParserException e(c.code);
        EXPECT_EQ(c.code, e.GetErrorCode());
        EXPECT_EQ(c.text, e.GetErrorMessage());
        // An exception built without a previous one has no history.
        EXPECT_TRUE(e.GetExceptionStack().empty());
    }
}

TEST(STLParserException, ThePreviousErrorLeadsTheHistory)
{
    const qvmiscException first(2579);
    const misc::qvException cause(2148, "stream ended", &first);
    const cadcam::qvSTLParserException e(3504, &cause);
    // The history runs from the nearest error to the oldest: 2148 first, then the 2579 that 2148
    // was itself built on. The new code 3504 is not part of it.
    ASSERT_EQ(2u, e.GetExceptionStack().size());
    EXPECT_EQ(2148u, e.GetExceptionStack()[0].first);
    EXPECT_EQ("stream ended", e.GetExceptionStack()[0].second);
    EXPECT_EQ(2579u, e.GetExceptionStack()[1].first);
    EXPECT_EQ(first.GetErrorMessage(), e.GetExceptionStack()[1].second);
}

TEST(STLParserException, ThrowAndCopiesKeepTheClassAndAreCaughtAsBoth)
{
    const cadcam::qvSTLParserException original(3503);
    const misc::qvAutoPointer<misc::qvException> copy = original.GetCopy();
    // The cast looks at the dynamic type, so a copy sliced down to the base class would give null
    // here.
    ASSERT_NE(nullptr, dynamic_cast<const cadcam::qvSTLParserException*>(copy.GetPointer()));
    EXPECT_EQ(3503u, copy->GetErrorCode());

    // Thrown from the object and from its copy held as the base class.
    const misc::qvException* const sources[] = {&original, copy.GetPointer()};
    for (const misc::qvException* source : sources)
    {
        EXPECT_THROW(source->Throw(), cadcam::qvSTLParserException);
        try
        {
            source->Throw();
        }
        catch (const misc::qvParserException& e)
        {
            // The handler takes a reference; catching by value would slice the object and make
            // this cast fail.
            EXPECT_NE(nullptr, dynamic_cast<const cadcam::qvSTLParserException*>(&e));
            EXPECT_EQ("Not detected 'outer loop' keyword", e.GetErrorMessage());
        }
    }
}

TEST(ParserException, KeepsItsCodeTextAndClass)
{
    // Here the caller supplies the text, while the STL class finds it from the code.
    const misc::qvParserException e(misc::qvParserException::UnknownKeyword, "Unknown keyword !");
    EXPECT_EQ(6251u, e.GetErrorCode());
    EXPECT_EQ("Unknown keyword !", e.GetErrorMessage());
    const misc::qvAutoPointer<misc::qvException> copy = e.GetCopy();
    EXPECT_NE(nullptr, dynamic_cast<const misc::qvParserException*>(copy.GetPointer()));
    EXPECT_THROW(e.Throw(), misc::qvParserException);
}

} // namespace

} // namespace test_stl_parser_exception
