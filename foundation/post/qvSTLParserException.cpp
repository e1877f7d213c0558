/*
 * Turns the numeric code of an STL reading failure into an exception that carries the code and a
 * fixed text. The constructor looks the text up before its own object exists, which works because
 * the lookup is static and reads only the constant table.
 */
#include "foundation/post/qvSTLParserException.h"

namespace cadcam
{

namespace
{

struct Entry
{
    uint32_t code;
    const char* text;
};

// The last two codes, 6250 and 6251, have a text here but no enumerator in Code, so they are
// passed as plain numbers.
const Entry kTable[] = {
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
};

} // namespace

qvSTLParserException::qvSTLParserException(uint32_t code, const misc::qvException* previous)
    : misc::qvParserException(code, GetTableText(code), previous)
{
}

const char* qvSTLParserException::GetTableText(uint32_t code)
{
    // The first match wins. Code 3501 gives the invalid format text, while a code such as 1 runs
    // off the end to the fallback.
    for (const Entry& entry : kTable)
    {
        if (entry.code == code)
            return entry.text;
    }
    return "Unknown exception.";
}

QV_EXCEPTION_CLONE_IMPL(qvSTLParserException)

} // namespace cadcam
