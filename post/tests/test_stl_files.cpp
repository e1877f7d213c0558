/*
 * Checks reading, writing and recognising STL files, with GoogleTest. Grammar tests pass short
 * hand-written texts through ReadText, which turns a thrown qvException into an Outcome of kind,
 * code and text, so that success and failure compare the same way. They run for float and double
 * meshes. File tests write bytes into a temporary folder that the STLFiles fixture holds, and ask
 * whether they count as binary. The round trip writes one small mesh in both forms and flattens
 * mesh and raw bytes alike into Triangles, so that exact equality can be asked of them.
 */
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvmiscException.h"
#include "foundation/post/qvParserException.h"
#include "foundation/post/qvSTLParserException.h"
#include "post/machine/qvParserSTL.h"
#include "testing/qvSTLBytes.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace test_stl_files
{

namespace
{

using measures::qvUnitsFactory;

// Which class an error must have, beside its code.
enum class Kind
{
    // No exception was thrown; the code is then 0 and the text empty.
    NONE,
    STL,
    PARSER,
    MISC,
    // A qvException that is none of the three classes above, as expected for code 3514.
    BASE
};

struct Outcome
{
    Kind kind;
    uint32_t code;
    std::string text;
};

// The first cast that fits decides, so the order matters: an exception that fits several of these
// classes is reported as the earliest one listed.
Kind KindOf(const misc::qvException& e)
{
    if (dynamic_cast<const cadcam::qvSTLParserException*>(&e) != nullptr)
        return Kind::STL;
    if (dynamic_cast<const misc::qvParserException*>(&e) != nullptr)
        return Kind::PARSER;
    if (dynamic_cast<const qvmiscException*>(&e) != nullptr)
        return Kind::MISC;
    return Kind::BASE;
}

// Only qvException and its subclasses become an Outcome. Any other exception leaves this function
// and fails the running test. The mesh is the caller's, so a test can look at what a failed read
// left in it.
template <class T> Outcome ReadText(const std::string& text, cadcam::qvTMesh<T>& mesh)
{
    std::istringstream stream(text);
    try
    {
        cadcam::ReadASCIISTL(stream, mesh);
    }
    catch (const misc::qvException& e)
    {
        // The text is kept in a std::string, so the Outcome stays valid after the exception object
        // is gone.
        return {KindOf(e), e.GetErrorCode(), e.GetErrorMessage()};
    }
    return {Kind::NONE, 0, std::string()};
}

// A facet around the given corners, normal (0, 0, 1), lines as written by hand.
std::string Facet(const std::string& a, const std::string& b, const std::string& c)
{
    return "facet normal 0 0 1\nouter loop\nvertex " + a + "\nvertex " + b + "\nvertex " + c +
           "\nendloop\nendfacet\n";
}

// The two facets together make the unit square: they share the corners (1, 0, 0) and (0, 1, 0),
// which the test for shared vertices relies on.
const std::string kFirst = Facet("0 0 0", "1 0 0", "0 1 0");
const std::string kSecond = Facet("1 0 0", "1 1 0", "0 1 0");

// The body follows directly after a line end and is followed directly by endsolid, so it must end
// its own last line.
std::string Solid(const std::string& body)
{
    return "solid part\n" + body + "endsolid part\n";
}

// One row of the grammar table: a text and what reading it must give. Rows are filled by position,
// so the order of the fields is part of every row.
struct GrammarCase
{
    const char* name;
    std::string text;
    Kind kind;
    uint32_t code;
    // Triangles in the mesh after the read; 0 in the rows that expect an error, because the mesh
    // starts empty and a failed read must add nothing.
    unsigned int triangles;
};

std::string Repeat(char c, std::size_t n)
{
    return std::string(n, c);
}

const std::vector<GrammarCase>& GrammarCases()
{
    // Built once, on the first call, and shared by the float and the double run. Neighbouring rows
    // often differ in one detail to pin a limit: "(" plus 4,094 characters makes a line of 4,095,
    // which is read, while one character more gives error 3501. Likewise "1mm" is read as a number
    // but "zero" gives 2579. A triangle count below the number of facets written is intended: with
    // two equal corners in the first of two facets, 1 remains.
    static const std::vector<GrammarCase> cases = {
        {"plain", Solid(kFirst + kSecond), Kind::NONE, 0, 2},
        {"empty text", "", Kind::NONE, 0, 0},
        {"capitals throughout",
         "SOLID PART\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1E0 0 0\n"
         "VERTEX 0 1.0E+00 0\nENDLOOP\nENDFACET\nENDSOLID PART\n",
         Kind::NONE, 0, 1},
        {"runs of blanks between numbers",
         Solid("facet normal   0  0     1\nouter   loop\nvertex  0   0 0\nvertex 1  0  0\n"
               "vertex 0 1 0\nendloop\nendfacet\n"),
         Kind::NONE, 0, 1},
        {"blanks then tabs are stripped", Solid("  \t\t" + kFirst), Kind::NONE, 0, 1},
        {"a tab then blanks leave an empty keyword", Solid("\t  " + kFirst), Kind::PARSER, 6251, 0},
        {"a line starting with ( is skipped", Solid("(comment facet 1\n" + kFirst), Kind::NONE, 0,
         1},
        {"a blank before ( is dispatched", Solid(" (comment\n" + kFirst), Kind::PARSER, 6251, 0},
        {"unknown keyword", Solid("vertx 0 0 0\n"), Kind::PARSER, 6251, 0},
        {"end loop, end facet, end solid",
         "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
         "end loop now\nEND  Facet\nend solid a\n",
         Kind::NONE, 0, 1},
        {"end alone does nothing", Solid("end\n" + kFirst), Kind::NONE, 0, 1},
        {"end with another word", Solid("end block\n"), Kind::STL, 3507, 0},
        {"outerloop in one word",
         Solid("facet normal 0 0 1\nouterloop\nvertex 0 0 0\n"
               "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"),
         Kind::NONE, 0, 1},
        {"outer loop with a third word",
         Solid("facet normal 0 0 1\nouter loop x\nvertex 0 0 0\n"
               "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"),
         Kind::NONE, 0, 1},
        {"outer without loop", Solid("facet normal 0 0 1\nouter ring\n"), Kind::STL, 3503, 0},
        {"facet with two numbers", Solid("facet normal 0 1\n"), Kind::STL, 3502, 0},
        {"quotes drop out of a word", Solid(Facet("0 0 0", "\"1\" 0 0", "0 1 0")), Kind::NONE, 0,
         1},
        {"blanks inside quotes stay in the word", Solid("facet normal \"0 0\" 1\n"), Kind::STL,
         3502, 0},
        {"vertex with two numbers", Solid("facet normal 0 0 1\nouter loop\nvertex 0 0\n"),
         Kind::STL, 3504, 0},
        {"endloop followed by a word",
         Solid("facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
               "endloop x\n"),
         Kind::STL, 3505, 0},
        {"endfacet followed by a word", Solid("facet normal 0 0 1\nendfacet x\n"), Kind::STL, 3506,
         0},
        {"solid opened twice", "solid a\nsolid b\n", Kind::STL, 3510, 0},
        {"facet opened twice", Solid("facet normal 0 0 1\nfacet normal 0 0 1\n"), Kind::STL, 3510,
         0},
        {"endloop outside a loop", Solid("facet normal 0 0 1\nendloop\n"), Kind::STL, 3510, 0},
        {"end facet outside a facet", Solid("end facet\n"), Kind::STL, 3510, 0},
        {"endsolid outside a solid", "endsolid\n", Kind::STL, 3510, 0},
        {"vertex outside a facet", Solid("outer loop\nvertex 0 0 0\n"), Kind::STL, 3510, 0},
        {"a coordinate that is no number", Solid(Facet("0 0 0", "1 zero 0", "0 1 0")), Kind::MISC,
         2579, 0},
        {"trailing text after a number is ignored", Solid(Facet("0 0 0", "1mm 0 0", "0 1 0")),
         Kind::NONE, 0, 1},
        {"a point beyond every float and double", Solid(Facet("0 0 0", "1e309 0 0", "0 1 0")),
         Kind::BASE, 3514, 0},
        {"two equal corners drop the triangle", Solid(Facet("0 0 0", "0 0 0", "0 1 0") + kSecond),
         Kind::NONE, 0, 1},
        {"four vertices in a loop",
         Solid("facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
               "vertex 1 1 0\nendloop\nendfacet\n"),
         Kind::STL, 3509, 0},
        {"two vertices in a loop",
         Solid("facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\n"
               "endfacet\n"),
         Kind::STL, 3509, 0},
        {"no endsolid", "solid a\n" + kFirst, Kind::STL, 3501, 0},
        {"ends inside a loop", "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n", Kind::STL,
         3501, 0},
        {"a line of 4,095 characters", Solid("(" + Repeat('x', 4094) + "\n" + kFirst), Kind::NONE,
         0, 1},
        {"a line of 4,096 characters", Solid("(" + Repeat('x', 4095) + "\n" + kFirst), Kind::STL,
         3501, 0},
        {"a last line of 4,096 characters", Solid(kFirst) + "(" + Repeat('x', 4095), Kind::STL,
         3501, 0},
        {"CR line ends",
         "solid a\rfacet normal 0 0 1\router loop\rvertex 0 0 0\rvertex 1 0 0\r"
         "vertex 0 1 0\rendloop\rendfacet\rendsolid a\r",
         Kind::NONE, 0, 1},
        {"CR LF line ends and no end at the last line",
         "solid a\r\nfacet normal 0 0 1\r\n\r\nouter loop\r\nvertex 0 0 0\r\nvertex 1 0 0\r\n"
         "vertex 0 1 0\r\nendloop\r\nendfacet\r\nendsolid a",
         Kind::NONE, 0, 1},
        {"two solids, the second in capitals",
         Solid(kFirst) + "\nSOLID b\n" + kSecond + "ENDSOLID b\n", Kind::NONE, 0, 2},
        {"anything but a solid after a solid ends the text",
         Solid(kFirst) + "trailer 1 2 3\n" + Solid(kSecond), Kind::NONE, 0, 1},
        {"a comment between solids is skipped", Solid(kFirst) + "(next)\n" + Solid(kSecond),
         Kind::NONE, 0, 2},
    };
    return cases;
}

// Empty fixture that only carries the coordinate type; each typed test below runs once for float
// and once for double.
template <class T> class STLGrammar : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(STLGrammar, Types);

TYPED_TEST(STLGrammar, EveryCaseGivesItsTrianglesOrItsError)
{
    for (const GrammarCase& c : GrammarCases())
    {
        // Failed expectations do not stop the loop, so the row's name is added to each message to
        // tell which text it belongs to.
        SCOPED_TRACE(c.name);
        // A new mesh for each row, so the triangle count at the end comes from this text alone.
        cadcam::qvTMesh<TypeParam> mesh(qvUnitsFactory::METRIC);
        const Outcome outcome = ReadText(c.text, mesh);
        EXPECT_EQ(c.kind, outcome.kind) << outcome.text;
        EXPECT_EQ(c.code, outcome.code) << outcome.text;
        // For STL errors the message must also be the one the exception class lists for that code.
        // Other kinds are checked by class and code only.
        if (c.kind == Kind::STL)
        {
            EXPECT_EQ(cadcam::qvSTLParserException::GetTableText(c.code), outcome.text);
        }
        EXPECT_EQ(c.triangles, mesh.GetNumberOfTriangles());
    }
}

TYPED_TEST(STLGrammar, CapitalsReadLikeLowerCase)
{
    const std::string lower = "solid part\n"
                              "  facet normal 0 -1 0\n"
                              "    outer loop\n"
                              "      vertex 1.5e-1 -2.5 3e+2\n"
                              "      vertex 4 5.25 -6\n"
                              "      vertex 7 8 9.125e1\n"
                              "    endloop\n"
                              "  endfacet\n"
                              "endsolid part\n";
    std::string upper = lower;
    // The exponents change too, so 1.5e-1 becomes 1.5E-1 and both spellings must be accepted. The
    // cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    cadcam::qvTMesh<TypeParam> a(qvUnitsFactory::METRIC);
    cadcam::qvTMesh<TypeParam> b(qvUnitsFactory::METRIC);
    ASSERT_EQ(Kind::NONE, ReadText(lower, a).kind);
    ASSERT_EQ(Kind::NONE, ReadText(upper, b).kind);
    // These must stop the test on failure, as the lines below index triangle 0.
    ASSERT_EQ(1u, a.GetNumberOfTriangles());
    ASSERT_EQ(1u, b.GetNumberOfTriangles());
    // 0.15 has no exact binary form, so the expected value is rounded to the mesh's own type
    // first; comparing a float with the double 0.15 would fail. 91.25, from 9.125e1, is exact in
    // both types.
    EXPECT_EQ(static_cast<TypeParam>(0.15), a.GetTrianglePoint(0, 0).x);
    EXPECT_EQ(TypeParam(91.25), a.GetTrianglePoint(0, 2).z);
    EXPECT_EQ(TypeParam(-1), a.GetTriangleNormal(0).y);
    for (unsigned int corner = 0; corner < 3; ++corner)
    {
        EXPECT_EQ(a.GetTrianglePoint(0, corner).x, b.GetTrianglePoint(0, corner).x);
        EXPECT_EQ(a.GetTrianglePoint(0, corner).y, b.GetTrianglePoint(0, corner).y);
        EXPECT_EQ(a.GetTrianglePoint(0, corner).z, b.GetTrianglePoint(0, corner).z);
    }
}

// Two facets have six corners, two of them repeated, which leaves 4 points. The mesh is made in
// inches here to show that reading keeps its units.
TYPED_TEST(STLGrammar, CornersSharedByFacetsBecomeOneVertex)
{
    cadcam::qvTMesh<TypeParam> mesh(qvUnitsFactory::INCH);
    ASSERT_EQ(Kind::NONE, ReadText(Solid(kFirst + kSecond), mesh).kind);
    EXPECT_EQ(4u, mesh.GetNumberOfPoints());
    EXPECT_EQ(qvUnitsFactory::INCH, mesh.GetUnits());
}

TYPED_TEST(STLGrammar, AnErrorLeavesTheMeshAsItWas)
{
    cadcam::qvTMesh<TypeParam> mesh(qvUnitsFactory::METRIC);
    ASSERT_EQ(Kind::NONE, ReadText(Solid(kFirst + kSecond), mesh).kind);
    // The second text holds one complete solid and one more facet before it ends without endsolid.
    // The count must still be 2: a reader that added triangles as it went would leave 3 or 4.
    EXPECT_EQ(Kind::STL, ReadText(Solid(kFirst) + "solid again\n" + kSecond, mesh).kind);
    EXPECT_EQ(2u, mesh.GetNumberOfTriangles());
}

// Hands out its text, then fails as a broken device would.
class FailingBuffer : public std::streambuf
{
public:
    // The text must not be empty, because the first read hands out its first character without a
    // check.
    explicit FailingBuffer(std::string text) : m_text(std::move(text)), m_given(false) {}

protected:
    int_type underflow() override
    {
        // The second call comes when the whole text has been consumed. Throwing here, instead of
        // returning end of file, makes the istream set its badbit, which is how a reader can tell
        // a failed device from a normal end.
        if (m_given)
            throw std::ios_base::failure("device failed");
        m_given = true;
        // The whole text becomes the read area at once. The pointers refer to m_text, so it must
        // stay unchanged while the stream is in use. The current character is returned but not
        // consumed, as underflow requires.
        setg(&m_text[0], &m_text[0], &m_text[0] + m_text.size());
        return traits_type::to_int_type(m_text[0]);
    }

private:
    std::string m_text;
    bool m_given;
};

TEST(STLStream, AFailingStreamIsAnInvalidFileNotAShortOne)
{
    // The text is a complete solid, so a reader that took the failure for a normal end would
    // succeed with one triangle.
    FailingBuffer buffer(Solid(kFirst));
    std::istream failing(&buffer);
    cadcam::qvTMesh<float> mesh(qvUnitsFactory::METRIC);
    try
    {
        cadcam::ReadASCIISTL(failing, mesh);
        ADD_FAILURE() << "no exception";
    }
    catch (const cadcam::qvSTLParserException& e)
    {
        EXPECT_EQ(3501u, e.GetErrorCode());
        EXPECT_EQ("Invalid .stl file format !", e.GetErrorMessage());
    }
    EXPECT_EQ(0u, mesh.GetNumberOfTriangles());

    // A stream that never opened must throw, unlike an open stream with empty text, which the
    // grammar table expects to give no error and no triangles.
    std::ifstream missing("/nonexistent/folder/part.stl");
    EXPECT_THROW(cadcam::ReadASCIISTL(missing, mesh), cadcam::qvSTLParserException);
}

TEST(STLStream, NumbersAreReadInTheCLocaleWhateverTheProcesss)
{
    const char* const names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE",
                                 "ru_RU.UTF-8"};
    // Copied into a string, since later setlocale calls may overwrite the buffer behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* chosen = nullptr;
    for (const char* name : names)
    {
        // A successful call has already switched the process to that locale; a failed one changes
        // nothing, so the skip below has nothing to restore.
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
        {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    cadcam::qvTMesh<double> mesh(qvUnitsFactory::METRIC);
    const Outcome outcome = ReadText(Solid(Facet("0 0 0", "1.5 0 0", "0 1.25 0")), mesh);
    // Restored before the first assertion, because a failed ASSERT returns at once and would leave
    // the decimal comma in force for later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_EQ(Kind::NONE, outcome.kind) << outcome.text;
    // Under a decimal comma, a parser that follows the process locale would stop at the point and
    // read 1. Since text after a number is ignored, no error would show it; only the value does.
    EXPECT_EQ(1.5, mesh.GetTrianglePoint(0, 1).x);
    EXPECT_EQ(1.25, mesh.GetTrianglePoint(0, 2).y);
}

// The keyword may stand anywhere in the text, as "outer" does between other words. Unlike the
// parser, this check does not accept capitals.
TEST(STLText, KeywordsAreFoundInLowerCaseOnly)
{
    EXPECT_TRUE(cadcam::IsASCIISTLText("xx outer yy"));
    EXPECT_TRUE(cadcam::IsASCIISTLText("endsolid"));
    EXPECT_FALSE(cadcam::IsASCIISTLText("SOLID FACET"));
    EXPECT_FALSE(cadcam::IsASCIISTLText(""));
}

// ------------------------------------------------------------ files

using qvtest::FloatAt;
using qvtest::Uint32At;

// Lowest byte first, whatever the byte order of the machine: 1 gives 01 00 00 00 and 258 gives 02
// 01 00 00.
std::string CountBytes(uint32_t count)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    return bytes;
}

// A binary file of the given header start, count and facet records.
std::string BinaryBytes(const std::string& header, uint32_t count, std::size_t facets)
{
    // The header start may have at most 80 characters; a longer one would make the unsigned
    // subtraction wrap to a huge length.
    std::string bytes = header + std::string(80 - header.size(), ' ');
    // The count and the number of records are given separately so that they can disagree. Two
    // records make 80 + 4 + 100 = 184 bytes.
    return bytes + CountBytes(count) + std::string(50 * facets, '\x01');
}

// GoogleTest builds a new fixture for each test, so each one has its own folder object and files
// do not carry over through it.
class STLFiles : public ::testing::Test
{
protected:
    std::string Put(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder.File(name);
        qvtest::WriteFileBytes(path, bytes);
        return path;
    }
    bool IsBinary(const std::string& path) const
    {
        return cadcam::IsBinarySTLFile(misc::qvFileName(path, false));
    }

    qvtest::TempFolder m_folder;
};

TEST_F(STLFiles, BinaryByItsSizeOrByNotBeginningWithSolid)
{
    // Three facets make the text 283 bytes long, well past the 84 bytes of a binary header and
    // count, so it is not rejected merely for being short.
    const std::string ascii = Solid(kFirst + kSecond + kFirst);
    std::string capitals = ascii;
    for (char& ch : capitals)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The size decides first: a count of 2 with two records fits its 184 bytes exactly, so the
    // file is binary even when the header begins with solid. With three records the file has 234
    // bytes, more than the count needs, and the header decides: "exported" is binary, "SOLID part"
    // is not. A file too short for its count is not binary, whatever its header.
    const struct
    {
        const char* name;
        std::string bytes;
        bool binary;
    } cases[] = {
        {"exact size", BinaryBytes("STL File", 2, 2), true},
        {"no triangles", BinaryBytes("", 0, 0), true},
        {"exact size, header begins with solid", BinaryBytes("solid part", 2, 2), true},
        {"trailing bytes", BinaryBytes("exported", 2, 3), true},
        {"trailing bytes, header begins with SOLID", BinaryBytes("SOLID part", 2, 3), false},
        {"fewer facets than the count", BinaryBytes("STL File", 3, 2), false},
        {"ASCII", ascii, false},
        {"ASCII in capitals", capitals, false},
        {"ASCII of fewer than 84 bytes", "solid a\nendsolid a\n", false},
        {"binary garbage of fewer than 84 bytes", std::string(60, '\0'), false},
        {"exact size wins over solid and keywords in bytes 80 to 159",
         // 80 + 4 + 50 bytes, the count 1 in bytes 80 to 83.
         "solid " + std::string(74, 'x') + CountBytes(1) + "facet normal" + std::string(38, ' '),
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.binary, IsBinary(Put("part.stl", c.bytes)));
    }
    // A file that does not exist must give false, not an exception.
    EXPECT_FALSE(IsBinary(m_folder.File("missing.stl")));
}

// Every corner of every triangle, and the normals, as read.
struct Triangles
{
    // Per triangle the normal in 0 to 2, then the three corners in 3 to 11, the order of the
    // twelve floats in a binary record. Doubles hold every float exactly, so values from float and
    // double meshes can be compared with ==.
    std::vector<std::array<double, 12>> values;
    // Smallest x, y, z, then largest x, y, z.
    std::array<double, 6> box;
};

template <class Mesh> Triangles FromMesh(const Mesh& mesh)
{
    Triangles result;
    for (unsigned int t = 0; t < mesh.GetNumberOfTriangles(); ++t)
    {
        std::array<double, 12> v;
        const auto normal = mesh.GetTriangleNormal(t);
        v[0] = normal.x;
        v[1] = normal.y;
        v[2] = normal.z;
        for (unsigned int c = 0; c < 3; ++c)
        {
            const auto& p = mesh.GetTrianglePoint(t, c);
            // Corner 0 goes to 3 to 5, corner 1 to 6 to 8 and corner 2 to 9 to 11.
            v[3 + 3 * c] = p.x;
            v[4 + 3 * c] = p.y;
            v[5 + 3 * c] = p.z;
        }
        result.values.push_back(v);
    }
    const auto& box = mesh.GetBoundingBox();
    result.box = {box.m_min.x, box.m_min.y, box.m_min.z, box.m_max.x, box.m_max.y, box.m_max.z};
    return result;
}

// The binary file's records and the box of their corners.
Triangles FromBinary(const std::string& bytes)
{
    Triangles result;
    const uint32_t count = Uint32At(bytes, 80);
    // Starts inside out, so that the first corner replaces all six values. With a count of 0 it
    // stays that way.
    result.box = {1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (uint32_t t = 0; t < count; ++t)
    {
        std::array<double, 12> v;
        // Records are 50 bytes apart although the twelve floats fill only 48. For triangle 1 and
        // value 3, its first corner's x, the offset is 84 + 50 + 12 = 146.
        for (int k = 0; k < 12; ++k)
            v[k] = FloatAt(bytes, 84 + 50 * t + 4 * k);
        // Starts at 3 to keep the normal out of the box. As the corners begin at a multiple of 3,
        // k % 3 is the axis: value 7 is a y and updates slots 1 and 4.
        for (int k = 3; k < 12; ++k)
        {
            result.box[k % 3] = std::min(result.box[k % 3], v[k]);
            result.box[3 + k % 3] = std::max(result.box[3 + k % 3], v[k]);
        }
        result.values.push_back(v);
    }
    return result;
}

cadcam::qvTMesh<float> Tetrahedron()
{
    using Point = cadcam::qvTPoint3d<float>;
    cadcam::qvTMesh<float> mesh(qvUnitsFactory::METRIC);
    // Every coordinate is a short binary fraction, such as 0.125 or -6.75, so it can be written in
    // a few decimal digits and read back exactly.
    const Point p[] = {{0, 0, 0}, {10.5f, -2.25f, 0}, {0.125f, 8, 0}, {3, 2.5f, -6.75f}};
    const unsigned int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    // The last two normals do not have length 1. A writer or reader that normalised or recomputed
    // normals, instead of passing them on, would fail the round trip.
    const Point normals[] = {{0, 0, -1}, {0, -1, 0}, {0.5f, 0.5f, 0.5f}, {-1, 0, 0.25f}};
    for (const Point& point : p)
        mesh.GetPointList()->push_back(point);
    for (int f = 0; f < 4; ++f)
        mesh.GetTriangleList()->push_back(
            cadcam::qvMeshTriangle<Point>(faces[f][0], faces[f][1], faces[f][2], normals[f]));
    return mesh;
}

// Takes the folder and helpers from STLFiles. The type parameter is that of the mesh read back;
// the mesh written is float in both runs. Because the base depends on the parameter, the tests
// reach its members through this->.
template <class T> class STLRoundTrip : public STLFiles
{
};
TYPED_TEST_SUITE(STLRoundTrip, Types);

TYPED_TEST(STLRoundTrip, BinaryAndASCIIFormsReadBackToTheSameTrianglesAndBox)
{
    const cadcam::qvTMesh<float> mesh = Tetrahedron();
    const Triangles written = FromMesh(mesh);

    // The two names differ by more than case, so the files stay apart on file systems that ignore
    // case.
    const std::string binaryPath = this->m_folder.File("Part.STL");
    const std::string asciiPath = this->m_folder.File("part_ascii.stl");
    cadcam::WriteSTLFile(misc::qvFileName(binaryPath, false), mesh, true);
    cadcam::WriteSTLFile(misc::qvFileName(asciiPath, false), mesh, false);
    EXPECT_TRUE(this->IsBinary(binaryPath));
    EXPECT_FALSE(this->IsBinary(asciiPath));

    std::ifstream stream;
    cadcam::OpenSTLFile(misc::qvFileName(asciiPath, false), false, stream);
    ASSERT_TRUE(stream.is_open());
    cadcam::qvTMesh<TypeParam> read(qvUnitsFactory::METRIC);
    cadcam::ReadASCIISTL(stream, read);

    const Triangles fromAscii = FromMesh(read);
    // The binary file is decoded here from its bytes, so the writer's layout is checked directly
    // and not through a reader that might share its mistakes.
    const Triangles fromBinary = FromBinary(qvtest::ReadFileBytes(binaryPath));
    ASSERT_EQ(4u, fromAscii.values.size());
    // Exact equality, order of triangles and corners included; no tolerance is needed with these
    // coordinates.
    EXPECT_EQ(written.values, fromAscii.values);
    EXPECT_EQ(written.values, fromBinary.values);
    EXPECT_EQ(written.box, fromAscii.box);
    EXPECT_EQ(written.box, fromBinary.box);
    // Twelve corners were read from the text, but equal ones must be joined again into the
    // tetrahedron's four points.
    EXPECT_EQ(4u, read.GetNumberOfPoints());
}

TEST_F(STLFiles, WritingToAFolderThatDoesNotExistThrows2149)
{
    const cadcam::qvTMesh<float> mesh = Tetrahedron();
    // Both forms must report the failure in the same way.
    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary);
        try
        {
            cadcam::WriteSTLFile(misc::qvFileName(m_folder.File("none/part.stl"), false), mesh,
                                 binary);
            ADD_FAILURE() << "no exception";
        }
        catch (const qvmiscException& e)
        {
            // Only this class is caught; an exception of another type leaves the test body and
            // fails the test.
            EXPECT_EQ(2149u, e.GetErrorCode());
        }
    }
}

} // namespace

} // namespace test_stl_files
