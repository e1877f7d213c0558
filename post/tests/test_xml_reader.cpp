/*
 * Checks how a machine description in XML becomes a machine object, and which errors come out when
 * it cannot. The fixture writes the text into a temporary folder, points a stream at it, runs the
 * reader and records message boxes; the tests then look at the machine or at the exception. Text
 * passes through loading and a depth check, then the machine data, then a walk that builds the
 * object trees, magazines, collision checks and preprocessors. Expected line numbers depend on the
 * fixed layout that the text builders produce. Geometry files are loaded only when a test asks for
 * it.
 */
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvRangeException.h"
#include "foundation/tools/qvMills.h"
#include "platform/qvMessageBox.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvIMachineStream.h"
#include "post/machine/qvV2XMLReader.h"
#include "post/machine/qvValueValidator.h"
#include "post/machine/qvVeskanMachDefSemanticException.h"
#include "post/machine/qvVeskinMachDef.h"

#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <list>
#include <string>
#include <typeinfo>
#include <vector>

namespace test_xml_reader
{

namespace
{

using exceptions::qvVeskanMachDefSemanticException;
using measures::qvUnitsFactory;
using veskan::mkdAxis;
using veskan::mkdCoordinateTransform;
using veskan::qvV2XMLReader;
using veskan::qvVeskinMachDef;
// A null pointer means that the caller offers no default units. This is accepted as long as the
// file needs none.
typedef misc::qvAutoPointer<qvUnitsFactory::Units> UnitsPointer;

// The box shown when a matrix is absent or has the wrong number of entries, in files from version
// 1.5 on; the identity takes its place.
const char* const kNot4x4 = "Coordinate transformation matrix does not conform 4x4 "
                            "requirement.\nIdentity matrix will be considered by default.";
const char* const kNotRigid = "Coordinate transformation matrix contains more than rotations "
                              "or/and translations.\nIdentity matrix will be used by default.";
const char* const kConversion = "Conversion from string to value failed.";

// Gives null both for an axis without a validator and for one of another kind, so a test checks
// the result before it uses it.
template <class T> const T* ValidatorAs(const mkdAxis& axis)
{
    const mkdAxis::ValueValidatorPointer& validator = axis.GetValueValidator();
    return validator.IsNull() ? nullptr : dynamic_cast<const T*>(&*validator);
}

UnitsPointer Metric()
{
    return UnitsPointer(new qvUnitsFactory::Units(qvUnitsFactory::METRIC));
}

// A stream whose set has no XML file.
class StreamWithoutXML : public qvIMachineStream
{
public:
    StreamWithoutXML() : qvIMachineStream("machine.mdf") {}
    misc::qvAutoPointer<qvFileNameStream> GetXMLStream() override
    {
        return misc::qvAutoPointer<qvFileNameStream>();
    }
};

// Writes the machine file into a fresh folder and reads it; message boxes
// are recorded instead of shown.
class XMLReaderFixture : public ::testing::Test
{
protected:
    // The handler is global and captures this fixture, so it must not outlive it. The previous
    // handler is kept here and put back in TearDown.
    void SetUp() override
    {
        m_previous = platform::SetMessageBoxHandler(
            [this](const std::string&, const std::string& text, uint32_t)
            {
                // Only the text is kept; title and flags are dropped. Answering OK lets the reader
                // go on with its default.
                m_boxes.push_back(text);
                return platform::MessageBoxAnswerOk;
            });
    }
    void TearDown() override { platform::SetMessageBoxHandler(m_previous); }

    // The default name matches the machine.mdf that the streams name: the reader looks for the
    // same base name with the ending xml.
    std::string Write(const std::string& xml, const std::string& name = "machine.xml")
    {
        qvtest::WriteFileBytes(m_folder.File(name), xml);
        return m_folder.File(name);
    }

    // The first flag asks for geometry to be loaded and is off here, so geometry elements are read
    // without their mesh files. Each call uses a new reader, so no mesh or setting carries over
    // between reads.
    qvV2XMLReader::MachinePointer Read(const std::string& xml, UnitsPointer units = Metric())
    {
        Write(xml);
        qvIMachineStream stream(m_folder.File("machine.mdf"));
        qvV2XMLReader reader(&stream, nullptr);
        return reader.Read(units, false, false);
    }

    // Runs the read and hands its error to the check; fails when none comes.
    template <class E>
    void ExpectError(const std::string& xml, const std::function<void(const E&)>& check,
                     UnitsPointer units = Metric())
    {
        // Only exceptions of type E, or derived from it, are caught. Another type leaves the
        // helper, and the test framework reports it as a failure of the test.
        try
        {
            Read(xml, units);
            ADD_FAILURE() << "no error";
        }
        catch (const E& e)
        {
            check(e);
        }
    }

    static const mkdAxis& Axis(const qvVeskinMachDef& machine, const std::string& name,
                               const std::string& magazine = "")
    {
        // The cast is to a reference, so an object of another kind throws std::bad_cast instead of
        // giving a null pointer.
        return dynamic_cast<const mkdAxis&>(*machine.GetObject(name, magazine));
    }
    static const mkdCoordinateTransform& Transform(const qvVeskinMachDef& machine,
                                                   const std::string& name)
    {
        return dynamic_cast<const mkdCoordinateTransform&>(*machine.GetObject(name));
    }
    static std::string ParentName(const qvVeskinMachDef& machine, const std::string& name,
                                  const std::string& magazine = "")
    {
        const veskan::mkdKinematicTree::Node& node = *machine.FindNode(magazine, name);
        const veskan::mkdKinematicTree::Node* parent = veskan::accessortreenode(node).GetParent();
        // The node at the top of a tree holds no object. An object directly below it is therefore
        // reported with an empty parent name, the same as a node with no parent.
        if (parent == nullptr || parent->GetValue().IsNull())
            return "";
        return parent->GetValue()->GetName();
    }

    // The test framework builds a new fixture for each test, so folder and boxes start empty.
    // Within one test the boxes add up until they are cleared.
    qvtest::TempFolder m_folder;
    std::vector<std::string> m_boxes;
    platform::MessageBoxHandler m_previous;
};

std::string Machine(const std::string& machineData, const std::string& body)
{
    return "<?xml version=\"1.0\" ?>\n<machine_definition>\n" + machineData + "\n" + body +
           "\n</machine_definition>\n";
}

std::string Data(const std::string& version)
{
    return "<machine_data name=\"m\" version=\"" + version + "\" units=\"metric\"/>";
}

// --- errors ------------------------------------------------------------------

TEST_F(XMLReaderFixture, AStreamWithoutXMLFileIsANullPointer)
{
    StreamWithoutXML stream;
    qvV2XMLReader reader(&stream, nullptr);
    try
    {
        reader.Read(Metric(), false, false);
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
}

TEST_F(XMLReaderFixture, AMissingFileIsNotFoundWithoutHistory)
{
    qvIMachineStream stream(m_folder.File("absent.mdf"));
    qvV2XMLReader reader(&stream, nullptr);
    try
    {
        reader.Read(Metric(), false, false);
        ADD_FAILURE() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ(0u, e.GetErrorCode());
        // The message names the xml file that was looked for, not the mdf that the stream was
        // given. There is no underlying error, so the exception stack is empty.
        EXPECT_EQ("absent.xml: Xml file not found.: no such file", e.GetErrorMessage());
        EXPECT_TRUE(e.GetExceptionStack().empty());
    }
}

TEST_F(XMLReaderFixture, ASyntaxErrorKeepsTheParsersPlaceAsHistory)
{
    ExpectError<misc::qvException>(
        "<machine_definition>\n<machine_data name=\"m\" units=\"metric\">\n</machine_definition>\n",
        [](const misc::qvException& e)
        {
            EXPECT_EQ(0u, e.GetErrorCode());
            EXPECT_EQ("machine.xml, line 3: Xml file not found.: not an XML file",
                      e.GetErrorMessage());
            ASSERT_EQ(1u, e.GetExceptionStack().size());
            const std::string& cause = e.GetExceptionStack()[0].second;
            EXPECT_NE(std::string::npos, cause.find(" at row 3, column ")) << cause;
        });
}

// The document is read as the parser's own file loading reads it: up to a
// NUL, with CR LF and CR as line ends; one that ends inside a UTF-8
// character is refused without the parser reading past its end.
TEST_F(XMLReaderFixture, TheDocumentIsTheTextUpToANul)
{
    // Each kind of line end must count as one line. If CR LF counted as two, the error would be
    // placed on row 5, and if CR did not count, on row 1.
    for (const char* end : {"\n", "\r\n", "\r"})
    {
        SCOPED_TRACE(testing::PrintToString(end));
        ExpectError<misc::qvException>(
            std::string("<machine_definition>") + end +
                "<machine_data name=\"m\" units=\"metric\">" + end + "</machine_definition>" + end,
            [](const misc::qvException& e)
            {
                ASSERT_EQ(1u, e.GetExceptionStack().size());
                const std::string& cause = e.GetExceptionStack()[0].second;
                EXPECT_NE(std::string::npos, cause.find(" at row 3, column ")) << cause;
            });
    }
    // The length 5 is given because the text begins with a NUL, at which a plain literal would
    // end. What follows the NUL would be a syntax error if it were read.
    EXPECT_EQ("m", Read(Machine(Data("1.7"), "") + std::string("\0<<<\xE6", 5))->GetName());
    // The byte E6 opens a three-byte UTF-8 character, but the document ends right after it.
    ExpectError<misc::qvException>(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><machine_definition><machine_data name=\"\xE6",
        [](const misc::qvException& e)
        {
            EXPECT_EQ("machine.xml, line 1: Xml file not found.: not an XML file",
                      e.GetErrorMessage());
            EXPECT_EQ(1u, e.GetExceptionStack().size());
        });
}

std::string Repeat(const std::string& text, int count)
{
    // A count of zero gives an empty string.
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// The parser descends once a level and slows down with the depth: tens of
// thousands of nested elements overflowed its stack. A document deeper than
// 1024 levels is refused as one that does not load, before it is parsed;
// ends that the parser does not take as ends (in comments, CDATA, quoted
// values, declarations) take no level off.
TEST_F(XMLReaderFixture, ElementsNestAtMost1024LevelsDeep)
{
    // The root is level 1 and stays open, so 1023 elements nested in it reach level 1024. As no
    // line break follows the machine data, every repeated element stands on row 3.
    const std::string root = "<?xml version=\"1.0\" ?>\n<machine_definition>\n" + Data("1.7");
    struct DepthCase
    {
        const char* label;
        // The whole document, including the root where there is one.
        std::string xml;
        // Empty: the machine is read.
        std::string place;
    };
    // The place is that of the first element on level 1025. Inside the root this is the 1024th
    // one, so 1023 pieces stand before it: column = length of the machine data + 1 + piece length
    // * 1023, where a piece has 3, 31, 19, 26 or 8 characters. Without a root it is the 1025th, at
    // 3 * 1024 + 1 = 3073. Three chains of 1000 in a row are accepted, since each gives its levels
    // back before the next.
    const std::vector<DepthCase> cases = {
        {"1024 levels", root + Repeat("<a>", 1023) + Repeat("</a>", 1023) + "</machine_definition>",
         ""},
        {"1025 levels", root + Repeat("<a>", 1024) + Repeat("</a>", 1024) + "</machine_definition>",
         "row 3, column " + std::to_string(Data("1.7").size() + 1 + 3 * 1023)},
        {"levels given back at each end",
         root + Repeat(Repeat("<a>", 1000) + Repeat("</a >", 1000) + "<b/>", 3) +
             "</machine_definition>",
         ""},
        {"many levels without a document", Repeat("<a>", 50000), "row 1, column 3073"},
        {"ends in comments",
         root + Repeat("<a><!-- </a> --><!-->  </a> -->", 1100) + "</machine_definition>",
         "row 3, column " + std::to_string(Data("1.7").size() + 1 + 31 * 1023)},
        {"ends in CDATA", root + Repeat("<a><![CDATA[</a>]]>", 1100),
         "row 3, column " + std::to_string(Data("1.7").size() + 1 + 19 * 1023)},
        {"ends in quoted values", root + Repeat("<a b=\"</a>\" c='/>'>", 1100),
         "row 3, column " + std::to_string(Data("1.7").size() + 1 + 19 * 1023)},
        {"ends in a declaration's value", root + Repeat("<a><?xml version=\"></a>\"?>", 1100),
         "row 3, column " + std::to_string(Data("1.7").size() + 1 + 26 * 1023)},
        {"unquoted values count every element after them",
         root + Repeat("<a b=1/>", 1100) + "</machine_definition>",
         "row 3, column " + std::to_string(Data("1.7").size() + 1 + 8 * 1023)},
    };
    for (const DepthCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // An accepted document must give the machine itself, so the name is checked and not just
        // the absence of an error.
        if (c.place.empty())
        {
            EXPECT_EQ("m", Read(c.xml)->GetName());
            continue;
        }
        ExpectError<misc::qvException>(c.xml,
                                       [&](const misc::qvException& e)
                                       {
                                           EXPECT_EQ(0u, e.GetErrorCode());
                                           EXPECT_EQ("machine.xml: Xml file not found.: elements "
                                                     "nested too deep",
                                                     e.GetErrorMessage());
                                           // The message says what went wrong, while the place is
                                           // kept apart as the only entry of the exception stack.
                                           ASSERT_EQ(1u, e.GetExceptionStack().size());
                                           EXPECT_EQ("Elements nested more than 1024 levels "
                                                     "deep at " +
                                                         c.place,
                                                     e.GetExceptionStack()[0].second);
                                       });
    }
}

TEST_F(XMLReaderFixture, TheMachineFileIsFoundUnderAnotherCase)
{
    // File and stream differ in case in both base name and ending, so an exact look-up of
    // MACHINE.xml would miss the file where names are case-sensitive.
    Write(Machine(Data("1.7"), ""), "Machine.XML");
    qvIMachineStream stream(m_folder.File("MACHINE.mdf"));
    qvV2XMLReader reader(&stream, nullptr);
    EXPECT_EQ("m", reader.Read(Metric(), false, false)->GetName());
}

// One faulty document with the parts of the expected error. Element and identifier are checked on
// their own and again as parts of the full message.
struct SemanticCase
{
    const char* label;
    std::string xml;
    uint32_t code;
    const char* element;
    const char* identifier;
    std::string cause;
};

// The cause of a number that does not read: its line, the attribute and its
// element, the text, then the conversion's own text.
std::string NotANumber(const std::string& attribute, const std::string& element,
                       const std::string& text, bool finite = true)
{
    return "line 4: the " + attribute + " of <" + element + "> is not a " +
           (finite ? "" : "finite ") + "number: \"" + text + "\"( " + kConversion + " )";
}

TEST_F(XMLReaderFixture, SemanticErrorsNameElementIdentifierAndCause)
{
    // An axis with no coordinates is reported for z, and a rotation without a base point for rzz,
    // so the last coordinate is the first to be missed. One limit alone is not enough: with
    // minvalue given, the absent maxvalue is an error. The machine data has no id, so its element
    // name serves as the identifier.
    const std::vector<SemanticCase> cases = {
        {"no units, no default", Machine("<machine_data name=\"m\" version=\"1.7\"/>", ""), 100,
         "machine_data", "machine_data", "The machine has no specified units"},
        {"axis without x", Machine(Data("1.7"), "<axis id=\"X\"/>"), 70, "axis", "X",
         NotANumber("z", "axis", "")},
        {"rotary axis without base point",
         Machine(Data("1.7"), "<axis id=\"A\" type=\"rotation\" x=\"1\" y=\"0\" z=\"0\"/>"), 70,
         "axis", "A", NotANumber("rzz", "axis", "")},
        {"zero direction", Machine(Data("1.7"), "<axis id=\"X\" x=\"0\" y=\"0\" z=\"0\"/>"), 70,
         "axis", "X", "Can't normalize null vector."},
        {"only one limit",
         Machine(Data("1.7"), "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\" minvalue=\"1\"/>"), 70,
         "axis", "X", NotANumber("maxvalue", "axis", "")},
        // Read as its leading part or as a NaN, a limit would pass moves it
        // should stop.
        {"limit with text after it",
         Machine(Data("1.7"),
                 "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\" minvalue=\"-5\" maxvalue=\"245.0.00\"/>"),
         70, "axis", "X", NotANumber("maxvalue", "axis", "245.0.00")},
        {"limit not finite",
         Machine(Data("1.7"),
                 "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\" minvalue=\"nan\" maxvalue=\"5\"/>"),
         70, "axis", "X", NotANumber("minvalue", "axis", "nan", false)},
        {"direction not finite", Machine(Data("1.7"), "<axis id=\"X\" x=\"inf\" y=\"0\" z=\"0\"/>"),
         70, "axis", "X", NotANumber("x", "axis", "inf", false)},
        {"stepped without step",
         Machine(Data("1.7"),
                 "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\" valuetype=\"discrete_stepped\"/>"),
         70, "axis", "X", NotANumber("step", "axis", "")},
        {"a word as value type",
         Machine(Data("1.7"), "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\" valuetype=\"indexed\"/>"), 70,
         "axis", "X", NotANumber("valuetype", "axis", "indexed")},
        {"bad list value",
         Machine(Data("1.7"), "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\" valuetype=\"discrete_list\" "
                              "values=\"0,x\"/>"),
         70, "axis", "X", NotANumber("values", "axis", "x")},
        {"bad initial value",
         Machine(Data("1.7"), "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\" initial_value=\"high\"/>"),
         70, "axis", "X", NotANumber("initial_value", "axis", "high")},
        {"bad matrix entry",
         Machine(Data("1.7"),
                 "<transform id=\"T\" initialvalue=\"1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,one\"/>"),
         70, "transform", "T", NotANumber("initialvalue", "transform", "one")},
    };
    for (const SemanticCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Null units go only to the row with code 100. In the other rows the file names its units,
        // and the default plays no part.
        ExpectError<qvVeskanMachDefSemanticException>(
            c.xml,
            [&](const qvVeskanMachDefSemanticException& e)
            {
                EXPECT_EQ(c.code, e.GetErrorCode());
                EXPECT_EQ(c.element, e.GetElementName());
                EXPECT_EQ(c.identifier, e.GetIdentifier());
                EXPECT_EQ(std::string("machine.xml: Error in the machine file: <") + c.element +
                              ">, ID - \" " + c.identifier + " \" : " + c.cause,
                          e.GetErrorMessage());
            },
            c.code == 100 ? UnitsPointer() : Metric());
    }
}

TEST_F(XMLReaderFixture, ANameUsedTwiceInATreeIsWrappedForTheSecondObject)
{
    // Both objects are called T and are of different kinds, so the element name shows which one is
    // blamed: the axis, which came second.
    ExpectError<qvVeskanMachDefSemanticException>(
        Machine(Data("1.7"), "<transform id=\"T\"/><axis id=\"T\" x=\"1\" y=\"0\" z=\"0\"/>"),
        [](const qvVeskanMachDefSemanticException& e)
        {
            EXPECT_EQ(70u, e.GetErrorCode());
            EXPECT_EQ("axis", e.GetElementName());
            EXPECT_EQ("T", e.GetIdentifier());
        });
}

TEST_F(XMLReaderFixture, AnErrorInAChildIsNotWrappedAgainByItsParent)
{
    ExpectError<qvVeskanMachDefSemanticException>(
        Machine(Data("1.7"),
                "<transform id=\"T\"><axis id=\"Z\" x=\"0\" y=\"0\" z=\"0\"/></transform>"),
        [](const qvVeskanMachDefSemanticException& e)
        {
            EXPECT_EQ("axis", e.GetElementName());
            EXPECT_EQ("Z", e.GetIdentifier());
            // The prefix with file, element and identifier stands once, for the axis. Had the
            // transform wrapped the error again, its own name and T would be there as well.
            EXPECT_EQ("machine.xml: Error in the machine file: <axis>, ID - \" Z \" : Can't "
                      "normalize null vector.",
                      e.GetErrorMessage());
        });
}

TEST_F(XMLReaderFixture, UnknownUnitsAndABadVersionArePassedOn)
{
    ExpectError<misc::qvException>(
        Machine("<machine_data name=\"m\" version=\"1.7\" units=\"furlong\"/>", ""),
        [](const misc::qvException& e)
        {
            // Only the file name is put in front; error code and text of the units error stay as
            // they were.
            EXPECT_EQ(2141u, e.GetErrorCode());
            EXPECT_EQ("machine.xml: Unknown Units", e.GetErrorMessage());
        });
    ExpectError<misc::qvException>(
        Machine("<machine_data name=\"m\" version=\"new\" units=\"metric\"/>", ""),
        [](const misc::qvException& e)
        {
            EXPECT_EQ(2579u, e.GetErrorCode());
            EXPECT_EQ("machine.xml, line 3: the version of <machine_data> is not a number: \"new\"",
                      e.GetErrorMessage());
            // The type is checked too: a bad version must not arrive as a semantic error, which
            // would carry an element and an identifier.
            EXPECT_EQ(nullptr, dynamic_cast<const qvVeskanMachDefSemanticException*>(&e));
        });
}

// --- machine data, walk and versions ---------------------------------------

TEST_F(XMLReaderFixture, MachineDataGivesNameVersionAndUnits)
{
    const auto machine =
        Read(Machine("<machine_data name=\"mill\" version=\"1.4\" units=\"inch\"/>", ""));
    EXPECT_EQ("mill", machine->GetName());
    // Versions are kept as float, so the comparison needs the float nearest to 1.4; a double 1.4
    // would not be equal.
    EXPECT_EQ(1.4f, machine->GetVersion());
    EXPECT_EQ(qvUnitsFactory::INCH, machine->GetUnits());
    EXPECT_TRUE(machine->GetObjectMap("").empty());
    EXPECT_TRUE(machine->GetMagazines().empty());

    // Missing units take the caller's.
    const auto defaulted = Read(Machine("<machine_data name=\"m\" version=\"1.7\"/>", ""),
                                UnitsPointer(new qvUnitsFactory::Units(qvUnitsFactory::INCH)));
    EXPECT_EQ(qvUnitsFactory::INCH, defaulted->GetUnits());

    // Without machine data the new machine's defaults stay.
    const auto bare = Read(Machine("", ""), UnitsPointer());
    EXPECT_EQ(qvUnitsFactory::METRIC, bare->GetUnits());
    EXPECT_EQ("", bare->GetName());
    EXPECT_EQ(qvVeskinMachDef::GetCurrentVersion(), bare->GetVersion());
}

TEST_F(XMLReaderFixture, MachineDataCountsWhereverItStands)
{
    // The axis and transform come first, yet get the file's units and version
    // (1.0: no box for the missing matrix).
    const auto machine =
        Read(Machine("", "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\"/><transform id=\"T\"/>"
                         "<machine_data name=\"m\" units=\"inch\"/>"));
    // Both objects stand before the machine data, so it has to be found ahead of the walk that
    // builds them. Otherwise they would carry the caller's metric units.
    EXPECT_EQ(qvUnitsFactory::INCH, Axis(*machine, "X").GetUnits());
    EXPECT_EQ(qvUnitsFactory::INCH, Transform(*machine, "T").GetUnits());
    EXPECT_EQ(1.0f, machine->GetVersion());
    // A file without a version counts as 1.0, and there the transform without a matrix is silent.
    // At 1.5 the same transform brings up a box.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(XMLReaderFixture, TheWalkReadsBeforeTheRootAndStopsAfterIt)
{
    // Four axes probe the walk. The one ahead of the root and the one in a nested root are read;
    // the one in an unknown element is skipped with that element, and the one behind the root is
    // never reached.
    const auto machine = Read("<axis id=\"before\" x=\"1\" y=\"0\" z=\"0\"/>\n<!-- note -->\n"
                              "<machine_definition>" +
                              Data("1.7") +
                              "<unknown><axis id=\"hidden\" x=\"1\" y=\"0\" z=\"0\"/></unknown>"
                              "<machine_definition><axis id=\"nested\" x=\"0\" y=\"1\" z=\"0\"/>"
                              "</machine_definition></machine_definition>\n"
                              "<axis id=\"after\" x=\"1\" y=\"0\" z=\"0\"/>\n");
    EXPECT_TRUE(machine->ContainsObject("before", ""));
    EXPECT_TRUE(machine->ContainsObject("nested", ""));
    EXPECT_FALSE(machine->ContainsObject("hidden", ""));
    EXPECT_FALSE(machine->ContainsObject("after", ""));
}

TEST_F(XMLReaderFixture, EveryReadEndsWithTheVersionAdaptation)
{
    // A file without tool path gets one below the workpiece transform.
    const auto machine = Read(Machine(Data("1.2"), "<transform id=\"workpiece_transform\"/>"));
    ASSERT_TRUE(machine->ContainsObject("toolpath", ""));
    EXPECT_EQ("workpiece_transform", ParentName(*machine, "toolpath"));
}

// One file version and matrix text, with the boxes that must appear and one matrix entry that
// tells the kept matrix from the identity.
struct VersionCase
{
    const char* label;
    std::string machineData;
    // An empty text would still write the attribute, so the dash is what leaves it out.
    std::string initialValue; // attribute text, or nullptr-like "-" for none
    std::vector<std::string> boxes;
    float m00; // entry (0, 0) of the matrix kept
};

TEST_F(XMLReaderFixture, TransformMatricesFollowTheVersion)
{
    // The mirror flips one axis: it keeps lengths but has determinant -1, so some versions let it
    // through. The scale doubles one axis and is refused in each row that uses it.
    const std::string mirror = "-1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
    const std::string scaled = "2,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
    // Version 1.0 replaces a bad matrix without a box, 1.5 shows the box but accepts a mirror, and
    // from 1.6 on a mirror is refused as well. The comparison has a tolerance: 1.5999995 lies
    // 0.0000005 below 1.6 and already counts as 1.6. In the last row the entry 0 proves that the
    // turn was kept, as the identity would give 1.
    const std::vector<VersionCase> cases = {
        {"no version, no matrix: 1.0, silent",
         "<machine_data name=\"m\" units=\"metric\"/>",
         "-",
         {},
         1.0f},
        {"1.0 refuses a scale silently", Data("1.0"), scaled, {}, 1.0f},
        {"1.5 without matrix", Data("1.5"), "-", {kNot4x4}, 1.0f},
        {"1.5 with 15 items", Data("1.5"), "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0", {kNot4x4}, 1.0f},
        {"1.5 keeps a mirror", Data("1.5"), mirror, {}, -1.0f},
        {"1.5 refuses a scale", Data("1.5"), scaled, {kNotRigid}, 1.0f},
        {"1.5999995 counts as 1.6", Data("1.5999995"), mirror, {kNotRigid}, 1.0f},
        {"1.7 refuses a mirror", Data("1.7"), mirror, {kNotRigid}, 1.0f},
        {"above 1.7 reads like 1.7", Data("2.3"), mirror, {kNotRigid}, 1.0f},
        {"1.7 keeps a turn", Data("1.7"), "0,-1,0,5,1,0,0,6,0,0,1,7,0,0,0,1", {}, 0.0f},
    };
    for (const VersionCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The rows share one fixture, so boxes of the row before would otherwise be counted again.
        m_boxes.clear();
        const std::string attribute =
            c.initialValue == "-" ? "" : " initialvalue=\"" + c.initialValue + "\"";
        const auto machine = Read(Machine(c.machineData, "<transform id=\"T\"" + attribute + "/>"));
        EXPECT_EQ(c.boxes, m_boxes);
        EXPECT_EQ(c.m00, Transform(*machine, "T").GetInitialValue()(0, 0));
    }
}

TEST_F(XMLReaderFixture, AKeptMatrixIsTakenRowByRow)
{
    // Spaces after commas are allowed. The translation 5, 6, 7 ends each of the first three rows,
    // so it must land at indices 3, 7 and 11; read by columns it would stand at 12, 13 and 14.
    const auto machine = Read(Machine(
        Data("1.7"), "<transform id=\"T\" initialvalue=\"0,-1,0,5, 1,0,0,6, 0,0,1,7, 0,0,0,1\"/>"));
    const veskan::mkdMatrix& m = Transform(*machine, "T").GetInitialValue();
    const float expected[16] = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], m.m_values[i]) << i;
}

// --- axes --------------------------------------------------------------------

struct AxisCase
{
    const char* label;
    std::string attributes;
    // The initial value is what the file asks for, and the value is where the axis really stands.
    // They differ when the initial value is outside the limits.
    double minimum, maximum, initial, value;
};

TEST_F(XMLReaderFixture, LimitsAndInitialValueSetTheStart)
{
    // Without limits the range is -1000 to 1000. Without an initial value the axis starts at 0 if
    // the limits include it, else in the middle: (10 + 20) / 2 = 15. An initial value of 25 is
    // kept but not taken as position, which stays at 15. With limits reversed to 20 and 10 no
    // value fits, so the axis remains at 0.
    const std::vector<AxisCase> cases = {
        {"no limits", "", -1000, 1000, 0, 0},
        {"10 to 20 starts in the middle", "minvalue=\"10\" maxvalue=\"20\"", 10, 20, 15, 15},
        {"-20 to -10 starts in the middle", "minvalue=\"-20\" maxvalue=\"-10\"", -20, -10, -15,
         -15},
        {"-10 to 20 starts at 0", "minvalue=\"-10\" maxvalue=\"20\"", -10, 20, 0, 0},
        {"25 outside stays initial only", "minvalue=\"10\" maxvalue=\"20\" initial_value=\"25\"",
         10, 20, 25, 15},
        {"12 inside is both", "minvalue=\"10\" maxvalue=\"20\" initial_value=\"12\"", 10, 20, 12,
         12},
        {"reversed limits keep the value", "minvalue=\"20\" maxvalue=\"10\" initial_value=\"12\"",
         20, 10, 12, 0},
        {"initial value without limits", "initial_value=\"-300.5\"", -1000, 1000, -300.5, -300.5},
    };
    for (const AxisCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto machine = Read(
            Machine(Data("1.7"), "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\" " + c.attributes + "/>"));
        const mkdAxis& axis = Axis(*machine, "X");
        EXPECT_EQ(c.minimum, axis.GetMinValue());
        EXPECT_EQ(c.maximum, axis.GetMaxValue());
        EXPECT_EQ(c.initial, axis.GetInitialAxisValue());
        EXPECT_EQ(c.value, axis.GetValue());
    }
}

TEST_F(XMLReaderFixture, ValueTypesGiveTheirValidators)
{
    // A value type is either one of the known words or the list itself. For the axis inline the
    // type holds 0, 90, 180, and its values attribute with 7 is ignored.
    const auto machine = Read(Machine(
        Data("1.7"),
        "<axis id=\"cont\" x=\"1\" y=\"0\" z=\"0\" valuetype=\"cont\"/>"
        "<axis id=\"none\" x=\"1\" y=\"0\" z=\"0\"/>"
        "<axis id=\"empty\" x=\"1\" y=\"0\" z=\"0\" valuetype=\"discrete_list\" values=\"\"/>"
        "<axis id=\"list\" x=\"1\" y=\"0\" z=\"0\" valuetype=\"discrete_list\" "
        "values=\"5,,&quot;-2.5&quot;\"/>"
        "<axis id=\"inline\" x=\"1\" y=\"0\" z=\"0\" valuetype=\"0,90,180\" values=\"7\"/>"
        "<axis id=\"stepped\" x=\"1\" y=\"0\" z=\"0\" valuetype=\"discrete_stepped\" step=\"15\"/>"
        "<axis id=\"limited\" x=\"1\" y=\"0\" z=\"0\" minvalue=\"10\" maxvalue=\"100\" "
        "valuetype=\"discrete_stepped\" step=\"30\"/>"));
    EXPECT_FALSE(Axis(*machine, "cont").HasValueValidator());
    EXPECT_FALSE(Axis(*machine, "none").HasValueValidator());
    // A list without values leaves the axis with no validator at all, just like a continuous one.
    EXPECT_FALSE(Axis(*machine, "empty").HasValueValidator());

    typedef misc::qvListBasedDiscreteValueValidator<double> List;
    const List* list = ValidatorAs<List>(Axis(*machine, "list"));
    ASSERT_NE(nullptr, list);
    // The empty item between the two commas is dropped and the quotes around -2.5 are taken off.
    EXPECT_EQ((std::list<double>{5, -2.5}), list->GetValues());
    const List* inlined = ValidatorAs<List>(Axis(*machine, "inline"));
    ASSERT_NE(nullptr, inlined);
    EXPECT_EQ((std::list<double>{0, 90, 180}), inlined->GetValues());

    // Steps count from the limits as read: -1000 and 1000 without any.
    typedef misc::qvSteppingBasedDiscreteValueValidator<double> Stepped;
    const Stepped* stepped = ValidatorAs<Stepped>(Axis(*machine, "stepped"));
    ASSERT_NE(nullptr, stepped);
    // Checked along with the limits below: -1000 + 15 = -985 is a step, while -1015 would be one
    // too but lies under the minimum.
    EXPECT_EQ(15.0, stepped->GetStep());
    EXPECT_TRUE(stepped->IsValid(-1000.0));
    EXPECT_TRUE(stepped->IsValid(-985.0));
    EXPECT_FALSE(stepped->IsValid(-1015.0));
    EXPECT_FALSE(stepped->IsValid(1000.5));
    const Stepped* limited = ValidatorAs<Stepped>(Axis(*machine, "limited"));
    ASSERT_NE(nullptr, limited);
    // Steps start at the minimum of 10, which allows 10, 40, 70 and 100. 30 is a multiple of the
    // step but not on this grid, and 130 is on it but beyond the maximum.
    EXPECT_TRUE(limited->IsValid(40.0));
    EXPECT_FALSE(limited->IsValid(30.0));
    EXPECT_FALSE(limited->IsValid(130.0));
}

TEST_F(XMLReaderFixture, AxisKindsDirectionsAndSliders)
{
    // The base point attributes are read for rotations only, so the word junk on the translation
    // axis does no harm. Directions of length 2 and 3 must come out with length 1.
    const auto machine = Read(
        Machine(Data("1.7"),
                "<axis id=\"X\" type=\"translation\" x=\"2\" y=\"0\" z=\"0\" rzx=\"junk\"/>"
                "<axis id=\"A\" type=\"rotation\" x=\"0\" y=\"0\" z=\"3\" rzx=\"1.5\" rzy=\"-2\" "
                "rzz=\"4\" show_slider=\"false\"/>"
                "<axis id=\"B\" type=\"Rotation\" x=\"0\" y=\"1\" z=\"0\" show_slider=\"true\"/>"));
    const mkdAxis& x = Axis(*machine, "X");
    EXPECT_NE(nullptr, dynamic_cast<const veskan::mkdTranslationalAxis*>(&x));
    EXPECT_EQ(1.0f, x.GetDirection().x);
    // Turned into a pointer and checked first, so a wrong kind ends the test here instead of
    // failing on the base point.
    const auto* a = dynamic_cast<const veskan::mkdRotationalAxis*>(&Axis(*machine, "A"));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1.0f, a->GetDirection().z);
    EXPECT_EQ(1.5f, a->GetBasePoint().x);
    EXPECT_EQ(-2.0f, a->GetBasePoint().y);
    EXPECT_EQ(4.0f, a->GetBasePoint().z);
    // The kind word is case-sensitive.
    EXPECT_NE(nullptr, dynamic_cast<const veskan::mkdTranslationalAxis*>(&Axis(*machine, "B")));

    const qvVeskinMachDef::SliderHiddenFlags& hidden = machine->GetSliderHiddenFlags();
    // The flag says hidden, the attribute says show. Only A, with "false", is hidden; X has no
    // such attribute and its slider stays visible, yet it has an entry in the map too.
    EXPECT_TRUE(hidden.at("A"));
    EXPECT_FALSE(hidden.at("B"));
    EXPECT_FALSE(hidden.at("X"));
}

// --- nesting and magazines ---------------------------------------------------

TEST_F(XMLReaderFixture, NestedElementsBecomeChildren)
{
    // Inside a transform, axes and further transforms are taken as children. A base element or a
    // magazine in that place is skipped, along with all it contains.
    const auto machine = Read(
        Machine(Data("1.7"), "<transform id=\"T\">"
                             "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\">"
                             "<transform id=\"inner\"/></axis>"
                             "<base name=\"skipped\" objtype=\"fixture\"/>"
                             "<magazine><head name=\"h\"><transform id=\"no\"/></head></magazine>"
                             "</transform>"));
    EXPECT_EQ("", ParentName(*machine, "T"));
    EXPECT_EQ("T", ParentName(*machine, "X"));
    EXPECT_EQ("X", ParentName(*machine, "inner"));
    EXPECT_FALSE(machine->ContainsObject("skipped", ""));
    EXPECT_TRUE(machine->GetMagazines().empty());
}

// Transforms t0 ... t(count - 1), each inside the one before, with the
// innermost holding inner.
std::string Chain(const std::string& prefix, int count, const std::string& inner = "")
{
    // The closing tags are all alike, so they can be gathered in the same loop. A count of zero
    // gives just the inner text.
    std::string open;
    std::string close;
    for (int i = 0; i < count; ++i)
    {
        open += "<transform id=\"" + prefix + std::to_string(i) + "\">";
        close += "</transform>";
    }
    return open + inner + close;
}

// A deep chain costs the walk its stack: a machine of a few thousand nested
// transforms once overflowed it. 256 levels are read, the first object below
// them is refused.
TEST_F(XMLReaderFixture, ObjectsNestAtMost256LevelsDeep)
{
    // Names count from 0, so 256 levels end at t255. Its parent t254 shows that the chain was
    // built down to the last object.
    const auto deepest = Read(Machine(Data("1.7"), Chain("t", 256)));
    EXPECT_EQ("t254", ParentName(*deepest, "t255"));
    // The levels of one chain are given back when it ends.
    const auto siblings = Read(Machine(Data("1.7"), Chain("a", 200) + Chain("b", 200)));
    EXPECT_EQ("b198", ParentName(*siblings, "b199"));

    struct DeepCase
    {
        const char* label;
        std::string body;
        const char* element;
        const char* identifier;
    };
    // Geometry takes up a level like the others: 255 transforms and the geometry make 256, so the
    // transform below it is one too many. Magazine and head take none, since in a head the chain
    // fails at the same t256 as outside.
    const std::vector<DeepCase> cases = {
        {"a transform", Chain("t", 257), "transform", "t256"},
        {"an axis", Chain("t", 256, "<axis id=\"X\" x=\"1\" y=\"0\" z=\"0\"/>"), "axis", "X"},
        {"a geometry", Chain("t", 256, "<geometry name=\"tool\"/>"), "geometry", "tool"},
        {"below a geometry",
         Chain("t", 255, "<geometry name=\"tool\"><transform id=\"under\"/></geometry>"),
         "transform", "under"},
        {"in a head", "<magazine><head name=\"h\">" + Chain("t", 257) + "</head></magazine>",
         "transform", "t256"},
    };
    for (const DeepCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        ExpectError<qvVeskanMachDefSemanticException>(
            Machine(Data("1.7"), c.body),
            [&](const qvVeskanMachDefSemanticException& e)
            {
                EXPECT_EQ(70u, e.GetErrorCode());
                EXPECT_EQ(c.element, e.GetElementName());
                EXPECT_EQ(c.identifier, e.GetIdentifier());
                // The limit is reported once, for the object that goes beyond it, and not again
                // for each of the 256 objects around it.
                EXPECT_EQ(std::string("machine.xml: Error in the machine file: <") + c.element +
                              ">, ID - \" " + c.identifier +
                              " \" : Objects are nested more than 256 levels deep",
                          e.GetErrorMessage());
            });
    }

    // A reader that failed deep down reads the next machine from the top.
    Write(Machine(Data("1.7"), Chain("t", 257)));
    // One stream and one reader serve both reads below, so a depth left over from the failed one
    // would refuse the second.
    qvIMachineStream stream(m_folder.File("machine.mdf"));
    qvV2XMLReader reader(&stream, nullptr);
    EXPECT_THROW(reader.Read(Metric(), false, false), qvVeskanMachDefSemanticException);
    // Replaces the file under the same name; the reader has to read it anew and reach the full 256
    // levels.
    Write(Machine(Data("1.7"), Chain("t", 256)));
    EXPECT_TRUE(reader.Read(Metric(), false, false)->ContainsObject("t255", ""));
}

TEST_F(XMLReaderFixture, HeadsFillTheirMagazineTrees)
{
    // Both heads named h1 fill one tree. The head with an empty name puts its transform into the
    // main tree, and the element other is skipped with its content.
    const auto machine = Read(Machine(
        Data("1.7"),
        "<magazine>"
        "<head name=\"h1\"><transform id=\"spindle\"><axis id=\"W\" x=\"0\" y=\"0\" "
        "z=\"1\"/></transform></head>"
        "<other><transform id=\"lost\"/></other>"
        "<head name=\"h1\"><transform id=\"second\"/><base name=\"tool2\" objtype=\"tool\"/></head>"
        "<head name=\"\"><transform id=\"main\"/></head>"
        "<head name=\"empty\"/>"
        "</magazine>"));
    // Only h1 counts. The head called empty holds no object and leaves no magazine behind, and the
    // head without a name belongs to the main tree.
    EXPECT_EQ(1u, machine->GetMagazines().size());
    EXPECT_TRUE(machine->ContainsObject("spindle", "h1"));
    EXPECT_TRUE(machine->ContainsObject("second", "h1"));
    // Directly in a head a base element is read, unlike inside a transform.
    EXPECT_TRUE(machine->ContainsObject("tool2", "h1"));
    EXPECT_EQ("spindle", ParentName(*machine, "W", "h1"));
    EXPECT_TRUE(machine->ContainsObject("main", ""));
    EXPECT_FALSE(machine->ContainsObject("lost", "h1"));
    EXPECT_FALSE(machine->ContainsObject("lost", ""));

    // The same name in both heads of one magazine clashes.
    ExpectError<qvVeskanMachDefSemanticException>(
        Machine(Data("1.7"), "<magazine><head name=\"h\"><transform id=\"t\"/></head>"
                             "<head name=\"h\"><transform id=\"t\"/></head></magazine>"),
        [](const qvVeskanMachDefSemanticException& e)
        {
            EXPECT_EQ("transform", e.GetElementName());
            EXPECT_EQ("t", e.GetIdentifier());
        });
}

// --- collision checks and preprocessors --------------------------------------

// Refuses the names it is told to, to show that groups ask the reader.
class PickyReader : public qvV2XMLReader
{
public:
    using qvV2XMLReader::qvV2XMLReader;

protected:
    // Called with each name of a group. Returning false leaves out that one name, while the rest
    // of the group stays.
    bool CheckGeometry(const std::string& name, const qvVeskinMachDef&) override
    {
        return name != "refused";
    }
};

TEST_F(XMLReaderFixture, CollisionChecksKeepTheirGroups)
{
    // Five elements leave two checks. Those whose first group is empty, or consists of commas
    // only, are dropped, and the second element called twice replaces the first.
    Write(Machine(Data("1.7"),
                  "<collcheck id=\"c1\" group1=\"a,&quot;b,c&quot;,refused\" dynamic1=\"true\" "
                  "group2=\"ghost\" dynamic2=\"TRUE\"/>"
                  "<collcheck id=\"none\" group1=\"\" group2=\"a\"/>"
                  "<collcheck id=\"commas\" group1=\",,\" group2=\"a\"/>"
                  "<collcheck id=\"twice\" group1=\"first\"/>"
                  "<collcheck id=\"twice\" group1=\"second\" dynamic2=\"true\"/>"));
    qvIMachineStream stream(m_folder.File("machine.mdf"));
    PickyReader reader(&stream, nullptr);
    const auto machine = reader.Read(Metric(), false, false);
    const qvVeskinMachDef::CollisionChecks& checks = machine->GetCollisionChecks();
    ASSERT_EQ(2u, checks.size());
    const veskan::qvCollisionCheck& c1 = checks.at("c1");
    // Quotes protect a comma, so b,c is one name. The third name of the group is missing because
    // the reader above turned it down.
    EXPECT_EQ((std::list<std::string>{"a", "b,c"}), c1.m_first.m_names);
    EXPECT_EQ(1, c1.m_first.m_flag);
    // Unknown names stay; only the exact "true" is dynamic.
    EXPECT_EQ((std::list<std::string>{"ghost"}), c1.m_second.m_names);
    // The file has TRUE in capitals here, which does not count as dynamic.
    EXPECT_EQ(0, c1.m_second.m_flag);
    const veskan::qvCollisionCheck& twice = checks.at("twice");
    EXPECT_EQ((std::list<std::string>{"second"}), twice.m_first.m_names);
    // An empty second group does not drop a check. Its flag is kept as well, although there is no
    // name it applies to.
    EXPECT_TRUE(twice.m_second.m_names.empty());
    EXPECT_EQ(1, twice.m_second.m_flag);
}

TEST_F(XMLReaderFixture, PreprocessorsAreFoundInTheMachineFolder)
{
    // On disk the name has a capital P, while the machine file asks for post.py in small letters.
    qvtest::WriteFileBytes(m_folder.File("Post.py"), "pass\n");
    std::filesystem::create_directories(m_folder.File("scripts"));
    qvtest::WriteFileBytes(m_folder.File("scripts/insert.py"), "pass\n");
    // The names use both kinds of slash. The last one goes into scripts and back out, which is
    // allowed because it ends within the machine folder.
    const auto machine = Read(Machine(
        Data("1.7"),
        "<preprocessor fileName=\"post.py\" instance=\"pp\"/>"
        "<preprocessor fileName=\"scripts\\insert.py\" instance=\"ins\" type=\"inserter\"/>"
        "<preprocessor fileName=\"scripts/../post.py\" instance=\"again\" type=\"Inserter\"/>"));
    const qvVeskinMachDef::PreprocessorEntries& entries = machine->GetPreprocessorEntries();
    ASSERT_EQ(3u, entries.size());
    auto entry = entries.begin();
    // The entry carries the name as it is on disk, not as the machine file spells it.
    EXPECT_EQ(m_folder.File("Post.py"), entry->m_sourceFile);
    EXPECT_EQ("pp", entry->m_instanceName);
    EXPECT_EQ(0, entry->m_kind);
    ++entry;
    EXPECT_EQ(m_folder.File("scripts/insert.py"), entry->m_sourceFile);
    EXPECT_EQ(1, entry->m_kind);
    ++entry;
    EXPECT_EQ(m_folder.File("Post.py"), entry->m_sourceFile);
    // The type Inserter with a capital is not the known word, so this entry gets the same kind as
    // one without a type.
    EXPECT_EQ(0, entry->m_kind);
    // One record for each element, in file order, although the first and the third mean the same
    // file.
    ASSERT_EQ(3u, machine->GetReferencedFiles().size());
    EXPECT_EQ(m_folder.File("scripts/insert.py"),
              std::next(machine->GetReferencedFiles().begin())->GetFilePath());
}

TEST_F(XMLReaderFixture, PreprocessorErrorsAreWrappedOnce)
{
    qvtest::WriteFileBytes(m_folder.File("post.py"), "pass\n");
    // Errors of this element carry the word preprocessor as their identifier, since the element
    // has no id.
    const std::string outer =
        "machine.xml: Error in the machine file: <preprocessor>, ID - \" preprocessor \" : ";
    // An absent attribute is an error with its own element and identifier, and its text then
    // becomes the cause in the outer one. The inner text has no file name in front, which shows
    // that the name is added only once, at the end. The blanks closing the causes belong to the
    // texts and are compared too.
    const struct
    {
        const char* label;
        std::string element;
        std::string cause;
    } cases[] = {
        {"no instance", "<preprocessor fileName=\"post.py\"/>",
         "Error in the machine file: <preprocessor>, ID - \" instance \" : The preprocessor tag "
         "has no specified instance variable name "},
        {"no file name", "<preprocessor instance=\"pp\"/>",
         "Error in the machine file: <preprocessor>, ID - \" fileName \" : The preprocessor tag "
         "has no specified filename "},
        {"missing source", "<preprocessor fileName=\"absent.py\" instance=\"pp\"/>",
         "Preprocessor source code file not found "},
        {"a folder is no source", "<preprocessor fileName=\".\" instance=\"pp\"/>",
         "Preprocessor source code file not found "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        ExpectError<qvVeskanMachDefSemanticException>(
            Machine(Data("1.7"), c.element),
            [&](const qvVeskanMachDefSemanticException& e)
            {
                EXPECT_EQ(70u, e.GetErrorCode());
                EXPECT_EQ("preprocessor", e.GetElementName());
                EXPECT_EQ("preprocessor", e.GetIdentifier());
                EXPECT_EQ(outer + c.cause, e.GetErrorMessage());
            });
    }
}

TEST_F(XMLReaderFixture, FileNamesLeavingTheMachineFolderAreRefused)
{
    // Present outside the folder, so only the refusal stops them.
    const std::string outside = m_folder.File("outside.py");
    qvtest::WriteFileBytes(outside, "pass\n");
    // The folder sub has to exist so that the name running through it leads to a real file. The
    // machine file stands in machine, one level below the file it must not reach.
    std::filesystem::create_directories(m_folder.File("machine/sub"));
    const std::string inner = m_folder.File("machine/machine.xml");
    // A step up with either slash, a step up hidden behind a folder, and a full path. Each leads
    // to the existing file, so a plain look-up would succeed.
    for (const std::string& name : {std::string("../outside.py"), std::string("..\\outside.py"),
                                    std::string("sub/../../outside.py"), outside})
    {
        SCOPED_TRACE(name);
        qvtest::WriteFileBytes(inner, Machine(Data("1.7"), "<preprocessor fileName=\"" + name +
                                                               "\" instance=\"pp\"/>"));
        qvIMachineStream stream(inner);
        qvV2XMLReader reader(&stream, nullptr);
        try
        {
            reader.Read(Metric(), false, false);
            ADD_FAILURE() << "no error";
        }
        catch (const qvVeskanMachDefSemanticException& e)
        {
            EXPECT_EQ(70u, e.GetErrorCode());
            EXPECT_EQ("preprocessor", e.GetElementName());
            // The cause repeats the name just as the machine file spells it, with its own slashes.
            EXPECT_EQ("machine.xml: Error in the machine file: <preprocessor>, ID - \" "
                      "preprocessor \" : File "
                      "name leaves the machine folder: " +
                          name,
                      e.GetErrorMessage());
        }
        // Our option lets them through.
        reader.SetAllowFilesOutsideFolder(true);
        try
        {
            const auto machine = reader.Read(Metric(), false, false);
            ASSERT_EQ(1u, machine->GetPreprocessorEntries().size());
            // Compared as files, not as text, because the stored path may be spelled differently
            // from the one built here.
            EXPECT_TRUE(std::filesystem::equivalent(
                outside, machine->GetPreprocessorEntries().front().m_sourceFile));
        }
        catch (const misc::qvException& e)
        {
            // Caught here so that the message is shown and the remaining names are still tried.
            ADD_FAILURE() << e.GetErrorMessage();
        }
    }
}

// --- geometry ----------------------------------------------------------------

const char* const kTriangleSTL = "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                 "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid s\n";
// Starts with a blank so that it can follow any attribute. Polygonal elements need it: without
// colours they fail with code 2579, even when no geometry is loaded.
const char* const kColour = " clrr=\"0.25\" clrg=\"0.5\" clrb=\"0.75\"";

struct KindCase
{
    std::string attributes;
    // A reference is enough, because type_info objects live as long as the program.
    const std::type_info& kind;
    std::string fileName; // the object's file name after the folder; "" for none
};

TEST_F(XMLReaderFixture, ObjectKindsAreGivenOrInferred)
{
    // The objtype attribute comes before the name: an element called tool with objtype fixture is
    // a fixture. Without it, name and file ending decide, and the name is compared with its case,
    // so Tool_1 with an stl file is a plain polygonal object and no tool. None of these files
    // exists, and their names come back in small letters.
    const std::vector<KindCase> cases = {
        {"name=\"tool_1\"", typeid(veskan::mkdHeldTool), ""},
        {"name=\"toolpath_main\" geo=\"path.asc\"", typeid(veskan::mkdToolpathGeometry),
         "path.asc"},
        {"name=\"part\" geo=\"part.STL\"", typeid(veskan::mkdPolygonalGeometry), "part.stl"},
        {"name=\"Tool_1\" geo=\"Tool.stl\"", typeid(veskan::mkdPolygonalGeometry), "tool.stl"},
        {"name=\"werkstueck\" geo=\"w.stl\"", typeid(veskan::mkdWorkPiece), "w.stl"},
        {"name=\"workpiece\" geo=\"w.stl\"", typeid(veskan::mkdWorkPiece), "w.stl"},
        {"name=\"fixture\" geo=\"f.stl\"", typeid(veskan::mkdFixture), "f.stl"},
        {"name=\"stock\" geo=\"s.stl\"", typeid(veskan::mkdStockGeometry), "s.stl"},
        {"name=\"initialstock\" geo=\"s.stl\"", typeid(veskan::mkdInitialStock), "s.stl"},
        {"name=\"tool\" objtype=\"fixture\" geo=\"sub/F.stl\"", typeid(veskan::mkdFixture),
         "sub/f.stl"},
        {"name=\"wire\" objtype=\"wireedmhead\" geo=\"e.stl\" associatedheadname=\"h2\"",
         typeid(veskan::mkdWireEDMHead), "e.stl"},
        {"name=\"t\" objtype=\"toolpath\"", typeid(veskan::mkdToolpathGeometry), ""},
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const auto machine =
            Read(Machine(Data("1.7"), "<geometry " + c.attributes + kColour + "/>"));
        ASSERT_EQ(1u, machine->GetObjectMap("").size());
        const veskan::mkdKinematicObject& object =
            *machine->GetObjectMap("").begin()->second.m_node->GetValue();
        // Gives the class of the object itself, so a workpiece that was read as a mere polygonal
        // object would fail.
        EXPECT_EQ(c.kind, typeid(object));
        if (const auto* tool = dynamic_cast<const veskan::mkdHeldTool*>(&object))
        {
            // The default end mill: no holder, an arbor of height 0.5.
            EXPECT_EQ(0.005, tool->GetMeshTolerance());
            // Must hold exactly before the static cast below, which checks nothing by itself.
            ASSERT_EQ(typeid(cadcam::qvEndMill), typeid(*tool->GetTool()));
            const auto& mill = static_cast<const cadcam::qvEndMill&>(*tool->GetTool());
            EXPECT_EQ(2.0, mill.GetDiameter());
            EXPECT_EQ(1.0, mill.GetFluteLength());
            EXPECT_EQ(1.5, mill.GetShoulderLength());
            EXPECT_EQ(0.0, mill.GetHolder().GetHeight());
            EXPECT_EQ(0.5, mill.GetArbor().GetHeight());
            EXPECT_EQ(qvUnitsFactory::METRIC, mill.GetUnits());
        }
        else if (const auto* polygonal = dynamic_cast<const veskan::mkdPolygonalGeometry*>(&object))
        {
            EXPECT_EQ(m_folder.File(c.fileName), polygonal->GetFileName());
            // Without geometry every mesh is empty.
            ASSERT_FALSE(polygonal->GetMesh().IsNull());
            EXPECT_EQ(0u, polygonal->GetMesh()->GetNumberOfTriangles());
        }
        // Asked on its own and not as a further branch, so it runs whatever the checks above have
        // found.
        if (const auto* path = dynamic_cast<const veskan::mkdToolpathGeometry*>(&object))
        {
            EXPECT_EQ(c.fileName.empty() ? std::string() : m_folder.File(c.fileName),
                      path->GetFileName());
        }
        if (const auto* wire = dynamic_cast<const veskan::mkdWireEDMHead*>(&object))
        {
            EXPECT_EQ("h2", wire->GetAssociatedHeadName());
        }
    }
}

TEST_F(XMLReaderFixture, GeometryErrorsNameTheElement)
{
    // The objtype laser is refused although the name tool_1 alone would give a tool, so an unknown
    // type does not fall back to the name. The picture of a surface is held to the machine folder
    // in the same way as the geometry file.
    const struct
    {
        std::string element;
        const char* identifier;
        std::string cause;
    } cases[] = {
        {"<geometry name=\"thing\"/>", "thing", "Cannot determine geometry type "},
        {"<base name=\"part\" geo=\"part.txt\"/>", "part", "Cannot determine geometry type "},
        {"<geometry name=\"tool_1\" objtype=\"laser\"/>", "tool_1", "Unknown objtype"},
        {"<geometry name=\"p\" geo=\"../p.stl\"/>", "p",
         "File name leaves the machine folder: ../p.stl"},
        {"<geometry name=\"tool\" geo=\"/tmp/t.stl\"/>", "tool",
         "File name leaves the machine folder: /tmp/t.stl"},
        {"<geometry name=\"p\" geo=\"p.stl\" reflectivityBitmapFileName=\"a\\..\\..\\m.bmp\"/>",
         "p", "File name leaves the machine folder: a\\..\\..\\m.bmp"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        // Takes the text between the angle bracket and the first blank: for "<base name=..." the
        // blank is at 5, so four characters from index 1 give base.
        const std::string elementName = c.element.substr(1, c.element.find(' ') - 1);
        ExpectError<qvVeskanMachDefSemanticException>(
            Machine(Data("1.7"), c.element),
            [&](const qvVeskanMachDefSemanticException& e)
            {
                EXPECT_EQ(70u, e.GetErrorCode());
                EXPECT_EQ(elementName, e.GetElementName());
                EXPECT_EQ(c.identifier, e.GetIdentifier());
                EXPECT_EQ("machine.xml: Error in the machine file: <" + elementName +
                              ">, ID - \" " + c.identifier + " \" : " + c.cause,
                          e.GetErrorMessage());
            });
    }
    // Foundation errors of a geometry element are passed on as they are.
    ExpectError<misc::qvException>(
        Machine(Data("1.7"), "<geometry name=\"p\" geo=\"p.stl\"/>"),
        [](const misc::qvException& e)
        {
            // This element differs from accepted ones only in its missing colours. The error keeps
            // its code and does not become a semantic one.
            EXPECT_EQ(2579u, e.GetErrorCode());
            EXPECT_EQ(nullptr, dynamic_cast<const qvVeskanMachDefSemanticException*>(&e));
        });
}

TEST_F(XMLReaderFixture, ABadAlphaFailsAfterTheMeshIsCached)
{
    qvtest::WriteFileBytes(m_folder.File("p.stl"), kTriangleSTL);
    Write(Machine(Data("1.7"), "<geometry name=\"p\" geo=\"p.stl\" alpha=\"1.5\"" +
                                   std::string(kColour) + "/>"));
    // The reader is made here and not through the fixture's Read, because its cache is examined
    // after the failure and geometry has to be loaded.
    qvIMachineStream stream(m_folder.File("machine.mdf"));
    qvV2XMLReader reader(&stream, nullptr);
    // An alpha of 1.5 is out of range. The mesh in the cache shows that the file was loaded before
    // the alpha was refused, and that the error does not take it out again.
    EXPECT_THROW(reader.Read(Metric(), true, false), misc::qvRangeException<float>);
    EXPECT_EQ(1u, reader.GetMeshCache().size());
}

// One tool element with the colours and alphas it must get. There is a single alpha for
// non-cutting part, arbor and holder, because only the cutting part can have its own.
struct ToolColourCase
{
    const char* label;
    std::string version;
    std::string attributes;
    mmedia::qvColor cutting, arbor, holder;
    float cuttingAlpha, nonCuttingAlpha;
};

void ExpectColour(const mmedia::qvColor& expected, const mmedia::qvAppearance& appearance)
{
    // Alpha is left out on purpose of this comparison and checked by the caller, since it varies
    // independently of the colour.
    EXPECT_EQ(expected.GetRed(), appearance.GetColor().GetRed());
    EXPECT_EQ(expected.GetGreen(), appearance.GetColor().GetGreen());
    EXPECT_EQ(expected.GetBlue(), appearance.GetColor().GetBlue());
}

TEST_F(XMLReaderFixture, ToolColoursFollowTheVersion)
{
    // The defaults are whole steps of 255: 128 / 255 = 0.50196 and 192 / 255 = 0.75294. They are
    // compared as equal floats, hence the many digits.
    const mmedia::qvColor orange(1.0f, 0.50196081f, 0.0f);
    const mmedia::qvColor grey(0.75294119f, 0.75294119f, 0.75294119f);
    const mmedia::qvColor cyan(0, 1, 1);
    const mmedia::qvColor blue(0, 0, 1);
    const std::string blueClr = "clrr=\"0\" clrg=\"0\" clrb=\"1\"";
    // Version 1.2 is the border. At 1.1 the cutting part takes its colour from clr, and from 1.2
    // on from cutt, with each version ignoring the other set; 1.1999995 already counts as 1.2. A
    // colour needs its three parts, so arborr alone leaves the default. From 1.2 on, cutta
    // replaces alpha for the cutting part only: 0.2 against 0.5.
    const std::vector<ToolColourCase> cases = {
        {"1.0 defaults", "1.0", "", orange, grey, cyan, 0, 0},
        {"1.1 takes clr", "1.1", blueClr, blue, grey, cyan, 0, 0},
        {"1.7 ignores clr", "1.7", blueClr, orange, grey, cyan, 0, 0},
        {"1.1999995 counts as 1.2", "1.1999995", blueClr, orange, grey, cyan, 0, 0},
        {"1.7 cutt", "1.7", "cuttr=\"0\" cuttg=\"0\" cuttb=\"1\"", blue, grey, cyan, 0, 0},
        {"1.1 ignores cutt", "1.1", "cuttr=\"0\" cuttg=\"0\" cuttb=\"1\"", orange, grey, cyan, 0,
         0},
        {"arborr alone is no colour", "1.7", "arborr=\"0.1\"", orange, grey, cyan, 0, 0},
        {"1.7 arbor", "1.7", "arborr=\"0\" arborg=\"0\" arborb=\"1\"", orange, blue, cyan, 0, 0},
        {"1.1 holder", "1.1", "holderr=\"0\" holderg=\"0\" holderb=\"1\"", orange, grey, blue, 0,
         0},
        {"alpha for every part", "1.7", "alpha=\"0.5\"", orange, grey, cyan, 0.5f, 0.5f},
        {"cutta against alpha", "1.7", "alpha=\"0.5\" cutta=\"0.2\"", orange, grey, cyan, 0.2f,
         0.5f},
        {"cutta before 1.2 is not read", "1.1", "alpha=\"0.5\" cutta=\"0.2\"", orange, grey, cyan,
         0.5f, 0.5f},
    };
    for (const ToolColourCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const auto machine =
            Read(Machine(Data(c.version), "<geometry name=\"tool\" " + c.attributes + "/>"));
        const auto& tool = dynamic_cast<const veskan::mkdHeldTool&>(*machine->GetObject("tool"));
        ExpectColour(c.cutting, tool.GetCuttingAppearance());
        // Has the same grey in each row, as no attribute used here touches it.
        ExpectColour(mmedia::qvColor(0.5f, 0.5f, 0.5f), tool.GetNonCuttingAppearance());
        ExpectColour(c.arbor, tool.GetArborAppearance());
        ExpectColour(c.holder, tool.GetHolderAppearance());
        EXPECT_EQ(c.cuttingAlpha, tool.GetCuttingAppearance().GetAlpha());
        EXPECT_EQ(c.nonCuttingAlpha, tool.GetNonCuttingAppearance().GetAlpha());
        EXPECT_EQ(c.nonCuttingAlpha, tool.GetArborAppearance().GetAlpha());
        EXPECT_EQ(c.nonCuttingAlpha, tool.GetHolderAppearance().GetAlpha());
    }
}

TEST_F(XMLReaderFixture, TheWerkstueckFallbackNeedsGeometry)
{
    // The element asks for Workpiece.stl, which does not exist; only this file is there to stand
    // in for it.
    qvtest::WriteFileBytes(m_folder.File("werkstueck.stl"), kTriangleSTL);
    Write(Machine(Data("1.7"), "<geometry name=\"wp\" objtype=\"workpiece\" geo=\"Workpiece.stl\"" +
                                   std::string(kColour) + "/>"));
    for (bool load : {true, false})
    {
        SCOPED_TRACE(load);
        qvIMachineStream stream(m_folder.File("machine.mdf"));
        qvV2XMLReader reader(&stream, nullptr);
        const auto machine = reader.Read(Metric(), load, false);
        const auto& workpiece =
            dynamic_cast<const veskan::mkdWorkPiece&>(*machine->GetObject("wp"));
        // The name stays that of the file asked for, in small letters, even when the triangle came
        // from the other one. Code that needs the real source cannot take it from here.
        EXPECT_EQ(m_folder.File("workpiece.stl"), workpiece.GetFileName());
        // One triangle means that the other file was loaded. With loading off the mesh is empty,
        // and the missing file is no error.
        EXPECT_EQ(load ? 1u : 0u, workpiece.GetMesh()->GetNumberOfTriangles());
    }
}

TEST_F(XMLReaderFixture, GeometryFilesAreReadOnceAndOnlyWithGeometry)
{
    // Both elements below spell this name differently, so one load for both means that the cache
    // goes by the file found and not by the text.
    qvtest::WriteFileBytes(m_folder.File("Part.stl"), kTriangleSTL);
    qvtest::WriteFileBytes(m_folder.File("broken.stl"), "solid s\nfacet normal 0 0 1\n");
    std::filesystem::create_directories(m_folder.File("Maps"));
    // Two bytes are enough, as the test looks only at the path found for the picture and never at
    // an image.
    qvtest::WriteFileBytes(m_folder.File("Maps/chrome.bmp"), "BM");
    const std::string good =
        Machine(Data("1.7"),
                "<transform id=\"T\"><geometry name=\"a\" geo=\"part.stl\"" + std::string(kColour) +
                    " reflectivity=\"0.25\" reflectivityBitmapFileName=\"maps\\chrome.bmp\">"
                    "<geometry name=\"b\" geo=\"PART.stl\"" +
                    kColour + "/></geometry></transform>");
    Write(good);
    struct Counter : veskan::qvMeshLoadObserver
    {
        // Adds up the reported counts, so the total is right whether meshes are reported singly or
        // together.
        void OnMeshesLoaded(int count) override { m_total += count; }
        int m_total = 0;
    } counter;
    qvIMachineStream stream(m_folder.File("machine.mdf"));
    // The reader gets the address of the counter, which is declared before it and so lives longer.
    qvV2XMLReader reader(&stream, &counter);
    const auto machine = reader.Read(Metric(), true, false);
    const auto& a = dynamic_cast<const veskan::mkdPolygonalGeometry&>(*machine->GetObject("a"));
    const auto& b = dynamic_cast<const veskan::mkdPolygonalGeometry&>(*machine->GetObject("b"));
    EXPECT_EQ("T", ParentName(*machine, "a"));
    EXPECT_EQ("a", ParentName(*machine, "b"));
    EXPECT_EQ(1u, a.GetMesh()->GetNumberOfTriangles());
    // The same mesh object, not an equal copy: a change made through one geometry would show in
    // the other.
    EXPECT_EQ(&*a.GetMesh(), &*b.GetMesh());
    EXPECT_EQ(1, counter.m_total);
    EXPECT_EQ(0.25f, a.GetAppearance().GetReflectivity());
    EXPECT_EQ(m_folder.File("Maps/chrome.bmp"),
              a.GetAppearance().GetReflectionFileName().GetFilePath());
    // Both geometry files and the picture are recorded.
    ASSERT_EQ(3u, machine->GetReferencedFiles().size());

    // A broken file fails only when geometry is read.
    Write(Machine(Data("1.7"),
                  "<geometry name=\"c\" geo=\"broken.stl\"" + std::string(kColour) + "/>"));
    // A new reader on the same stream, so its cache starts empty and says something about the
    // broken file alone.
    qvV2XMLReader second(&stream, nullptr);
    EXPECT_NO_THROW(second.Read(Metric(), false, false));
    EXPECT_TRUE(second.GetMeshCache().empty());
    // The same reader now loads the file and fails, so the earlier read without geometry cannot
    // have opened it and found it good.
    EXPECT_THROW(second.Read(Metric(), true, false), misc::qvException);
}

} // namespace

} // namespace test_xml_reader
