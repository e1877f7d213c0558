/*
 * Builds small machine definitions in memory, writes them as XML and compares both the document
 * and the files laid beside it with exact expectations. A temporary folder holds a source side,
 * which supplies files to be copied, and a target side, which receives the document, the meshes
 * and the copies. Writes go through one helper that turns the writer's exception into text, so
 * success and failure are both checked by comparing strings. Failure tests first put an old
 * document at the destination and then check that it still holds the same bytes. One test leaves
 * the writer out and hands an object straight to the visitor that fills the XML tree.
 */
#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "post/machine/XML2TreeFillVisitor.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvMachineSimulatorException.h"
#include "post/machine/qvV2XMLWriter.h"
#include "post/machine/qvValueValidator.h"
#include "post/machine/qvVeskinMachDef.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_xml_writer
{

namespace
{

using veskan::mkdKinematicObjectPointer;
using veskan::mkdMeshPointer;
using veskan::qvVeskinMachDef;

typedef mkdKinematicObjectPointer Pointer;
typedef cadcam::qvTPoint3d<float> Point;
typedef cadcam::qvMatrix<float, 4, 4> Matrix;

const measures::qvUnitsFactory::Units kMetric = measures::qvUnitsFactory::METRIC;
// Passed as the last argument of AddObject for objects expected directly in the machine tree. A
// head's name in that place puts the object under the magazine instead.
const std::string kMain;
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n";

// A mesh of n separate triangles.
mkdMeshPointer Triangles(unsigned n)
{
    // Triangles share no points: triangle i lies in the plane z = i and owns the indices 3i to 3i
    // + 2, so the second one uses points 3, 4 and 5 at z = 1. The count n decides the size of the
    // written STL file, which is how tests recognise a mesh. With n = 0 both lists stay empty.
    typedef cadcam::qvTMesh<float> Mesh;
    misc::qvAutoPointer<Mesh::PointList> points(new Mesh::PointList());
    misc::qvAutoPointer<Mesh::TriangleList> triangles(new Mesh::TriangleList());
    for (unsigned i = 0; i < n; ++i)
    {
        const float z = static_cast<float>(i);
        points->push_back(Point(0, 0, z));
        points->push_back(Point(1, 0, z));
        points->push_back(Point(0, 1, z));
        triangles->push_back(
            cadcam::qvMeshTriangle<Point>(3 * i, 3 * i + 1, 3 * i + 2, Point(0, 0, 1)));
    }
    return mkdMeshPointer(new Mesh(points, triangles, kMetric));
}

mmedia::qvAppearance Appearance(float red, float green, float blue, float alpha, float reflectivity)
{
    mmedia::qvAppearance appearance;
    appearance.SetColor(mmedia::qvColor(red, green, blue));
    appearance.SetAlpha(alpha);
    appearance.SetReflectivity(reflectivity);
    return appearance;
}

// Kind needs a constructor taking name, mesh, file and units, which is why the wire EDM head, with
// its extra argument, is built without this helper. The appearance values are fractions that a
// float holds exactly, so their eight printed decimals have no rounding error. Red, green and blue
// differ, so a swapped pair would show in the document.
template <class Kind>
Pointer Geometry(const std::string& name, const mkdMeshPointer& mesh, const std::string& file)
{
    Kind* object = new Kind(name, mesh, file, kMetric);
    object->SetAppearance(Appearance(0.25f, 0.5f, 1.0f, 0.25f, 0.125f));
    return Pointer(object);
}

Pointer Transform(const std::string& name, const Matrix& initial = veskan::IdentityMatrix())
{
    veskan::mkdCoordinateTransform* transform = new veskan::mkdCoordinateTransform(name, kMetric);
    transform->SetInitialValue(initial);
    return Pointer(transform);
}

Pointer HeldTool(const std::string& name)
{
    // The tool goes in with four appearances whose order matters: holder, arbor, non-cutting part,
    // cutter. The expected document shows the mapping, for instance holderg 1.0 from the first and
    // cuttr 1.0 from the last. The element's own alpha and reflectivity, 0.5 and 0.75, equal those
    // of the holder.
    const misc::qvAutoPointer<cadcam::qvTool> tool(new cadcam::qvEndMill(
        10.0, cadcam::qvHolderDefinition<double>(40.0, 30.0, kMetric), 30.0, 20.0,
        cadcam::qvArborDefinition<double>(8.0, 10.0, kMetric), kMetric));
    return Pointer(new veskan::mkdHeldTool(
        name, tool, 1.0, "", Appearance(0, 1, 1, 0.5f, 0.75f), Appearance(0.5f, 0.5f, 0.5f, 0, 0),
        Appearance(0.25f, 0.25f, 0.25f, 0, 0), Appearance(1, 0.5f, 0, 0.375f, 0), kMetric));
}

// Gives the full message of error 12 around a detail, in the form "text (detail)". Taking the text
// from the exception class keeps the tests independent of its wording. Calls can be nested when an
// error is wrapped more than once.
std::string KindTwo(const std::string& detail)
{
    return exceptions::qvVeskanException::GetMessageText(12) + " (" + detail + ")";
}

// The error of a write, as text; "" when it succeeds.
std::string WriteError(const std::string& xml, qvVeskinMachDef& machine)
{
    // Only the simulator exception is turned into text, and its code must be 12. An exception of
    // another type leaves this function and fails the calling test.
    try
    {
        veskan::qvV2XMLWriter(xml, &machine).Write();
    }
    catch (const veskan::qvMachineSimulatorException& error)
    {
        EXPECT_EQ(error.GetErrorCode(), 12u);
        return error.GetErrorMessage();
    }
    return "";
}

// A machine of every kind of element: two axes under a transform, a held
// tool, a workpiece, a stock, a tool path, a collision check, a preprocessor
// and a magazine head. The mesh files go beside the XML, the copied files
// come from the sources folder.
struct Machine
{
    // The sources folder must exist already and its path must end in a slash, since file names are
    // simply appended. WorkPiece.STL is not created here, because the workpiece file is produced
    // from the mesh in memory and not copied.
    explicit Machine(const std::string& sources) : definition(kMetric, true)
    {
        qvtest::WriteFileBytes(sources + "stock.stl", "stock bytes");
        qvtest::WriteFileBytes(sources + "path.asc", "path bytes");
        qvtest::WriteFileBytes(sources + "Pre.pp", "pre bytes");
        definition.SetName("mill \"A\"");
        // The expected document carries version 1.7 for this 1.3, so the written version is not
        // simply the one set here.
        definition.SetVersion(1.3f);

        Matrix initial = veskan::IdentityMatrix();
        // Indices are row, then column, so this is a shift of 1.5 in x and -2 in z. The matrix is
        // written row by row, which makes these the fourth and the twelfth number of initialvalue.
        initial(0, 3) = 1.5f;
        initial(2, 3) = -2.0f;
        const Pointer base = Transform("base", initial);
        // The second argument is the parent. A null pointer puts the object at the top level,
        // while the axes below name base and so become nested elements of its transform.
        definition.AddObject(base, Pointer(), kMain);
        // Added in reverse: siblings are written in name order.
        veskan::mkdRotationalAxis* c =
            new veskan::mkdRotationalAxis("C", Point(0, 0, 1), Point(10, 20, 0), kMetric);
        // Limits and initial value are expected with six decimals, whereas the direction, the
        // point on the axis and the listed values have eight. The 90 here therefore appears as
        // 90.000000 but the 90.5 below as 90.50000000.
        c->SetMinValue(-360);
        c->SetMaxValue(360);
        c->SetInitialAxisValue(90);
        misc::qvListBasedDiscreteValueValidator<double>* values =
            new misc::qvListBasedDiscreteValueValidator<double>();
        values->AddValue(0);
        values->AddValue(90.5);
        // The list validator makes the axis "discrete_list" and supplies its values attribute. The
        // X axis gets no validator here and is written as "cont", without values.
        c->GetValueValidator() = veskan::mkdAxis::ValueValidatorPointer(values);
        definition.AddObject(Pointer(c), base, kMain);
        veskan::mkdTranslationalAxis* x =
            new veskan::mkdTranslationalAxis("X", Point(1, 0, 0), kMetric);
        x->SetMinValue(-500);
        x->SetMaxValue(500.25);
        const Pointer xAxis(x);
        definition.AddObject(xAxis, base, kMain);
        // The slider is addressed by the axis name, not by the object. It adds show_slider="false"
        // to X, while C, left alone, has no such attribute at all.
        definition.SetSliderHidden("X", true);
        // The mixed-case file name is deliberate input: both the geo attribute and the file in the
        // target folder are expected as workpiece.stl.
        definition.AddObject(
            Geometry<veskan::mkdWorkPiece>("workpiece", Triangles(2), sources + "WorkPiece.STL"),
            xAxis, kMain);
        definition.AddObject(
            Geometry<veskan::mkdStockGeometry>("stock", Triangles(1), sources + "stock.stl"),
            Pointer(), kMain);
        // A tool path has no mesh, just a file to copy. Its reflection bitmap is copied as well
        // but keeps its case, Shine.bmp, unlike the lower-cased mesh and preprocessor names.
        veskan::mkdToolpathGeometry* path =
            new veskan::mkdToolpathGeometry("path", sources + "path.asc", kMetric);
        mmedia::qvAppearance shiny = Appearance(1, 0, 0, 0, 0);
        shiny.SetReflectionFileName(misc::qvFileName(sources + "Shine.bmp", false));
        qvtest::WriteFileBytes(sources + "Shine.bmp", "bitmap bytes");
        path->SetAppearance(shiny);
        definition.AddObject(Pointer(path), Pointer(), kMain);
        definition.AddObject(HeldTool("tool"), Pointer(), "head1");

        // Group names are joined with commas into group1 and group2. Flag 1 is written as dynamic
        // "true" and 0 as "false"; the failure table below shows that 2 is refused.
        veskan::qvCollisionCheck::Group first;
        first.m_names = {"workpiece", "stock"};
        first.m_flag = 1;
        veskan::qvCollisionCheck::Group second;
        second.m_names = {"path"};
        second.m_flag = 0;
        definition.AddCollisionCheck("check", first, second);
        // The three values are the source file, the instance name and a kind, where 1 is written
        // as "inserter". The file name is lower-cased to pre.pp on the way.
        definition.AddPreprocessorEntry({sources + "Pre.pp", "pre", 1});
    }

    qvVeskinMachDef definition;
};

// Googletest makes a new fixture object for each test, so SetUp lays out both folders afresh.
// Keeping sources and target apart means that a file found in target was put there by the test or
// by the write. Both paths keep their trailing slash because names are appended to them directly.
class XMLWriter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sources = folder.File("sources/");
        target = folder.File("target/");
        std::filesystem::create_directory(sources);
        std::filesystem::create_directory(target);
        xml = target + "mill.xml";
    }

    qvtest::TempFolder folder;
    std::string sources;
    std::string target;
    std::string xml;
};

// Checks the whole document at once: machine data, preprocessor, objects, collision checks, then
// the magazine. The top-level objects appear as base, path, stock although stock was added before
// path, and C precedes X under base for the same reason.
TEST_F(XMLWriter, WritesTheElementsInOrderWithTheirNumberFormats)
{
    Machine machine(sources);
    ASSERT_EQ(WriteError(xml, machine.definition), "");
    const std::string expected =
        kDeclaration +
        "<machine_definition>\n"
        // TinyXML quotes a value holding '"' with apostrophes.
        "    <machine_data name='mill &quot;A&quot;' version=\"1.7\" units=\"metric\" />\n"
        "    <preprocessor fileName=\"pre.pp\" instance=\"pre\" type=\"inserter\" />\n"
        "    <transform id=\"base\" initialvalue=\"1.00000000,0.00000000,0.00000000,1.50000000,"
        "0.00000000,1.00000000,0.00000000,0.00000000,"
        "0.00000000,0.00000000,1.00000000,-2.00000000,"
        "0.00000000,0.00000000,0.00000000,1.00000000\">\n"
        "        <axis id=\"C\" type=\"rotation\" x=\"0.00000000\" y=\"0.00000000\" "
        "z=\"1.00000000\" minvalue=\"-360.000000\" maxvalue=\"360.000000\" "
        "valuetype=\"discrete_list\" values=\"0.00000000,90.50000000\" "
        "initial_value=\"90.000000\" rzx=\"10.00000000\" rzy=\"20.00000000\" "
        "rzz=\"0.00000000\" />\n"
        "        <axis id=\"X\" type=\"translation\" x=\"1.00000000\" y=\"0.00000000\" "
        "z=\"0.00000000\" minvalue=\"-500.000000\" maxvalue=\"500.250000\" valuetype=\"cont\" "
        "show_slider=\"false\" initial_value=\"0.000000\">\n"
        "            <geometry name=\"workpiece\" geo=\"workpiece.stl\" clrr=\"0.25000000\" "
        "clrg=\"0.50000000\" clrb=\"1.00000000\" alpha=\"0.25000000\" "
        "reflectivity=\"0.12500000\" reflectivityBitmapFileName=\"\" objtype=\"workpiece\" />\n"
        "        </axis>\n"
        "    </transform>\n"
        "    <geometry name=\"path\" geo=\"path.asc\" clrr=\"1.00000000\" clrg=\"0.00000000\" "
        "clrb=\"0.00000000\" alpha=\"0.00000000\" reflectivity=\"0.00000000\" "
        "reflectivityBitmapFileName=\"Shine.bmp\" objtype=\"toolpath\" />\n"
        "    <geometry name=\"stock\" geo=\"stock.stl\" clrr=\"0.25000000\" clrg=\"0.50000000\" "
        "clrb=\"1.00000000\" alpha=\"0.25000000\" reflectivity=\"0.12500000\" "
        "reflectivityBitmapFileName=\"\" objtype=\"stock\" />\n"
        "    <collcheck id=\"check\" name=\"check\" group1=\"workpiece,stock\" dynamic1=\"true\" "
        "dynamic2=\"false\" active=\"true\" group2=\"path\" />\n"
        "    <magazine>\n"
        "        <head name=\"head1\">\n"
        "            <geometry name=\"tool\" geo=\"\" alpha=\"0.50000000\" "
        "reflectivity=\"0.75000000\" reflectivityBitmapFileName=\"\" objtype=\"tool\" "
        "cuttr=\"1.00000000\" cuttg=\"0.50000000\" cuttb=\"0.00000000\" cutta=\"0.37500000\" "
        "cuttrefl=\"0.00000000\" noncuttr=\"0.25000000\" noncuttg=\"0.25000000\" "
        "noncuttb=\"0.25000000\" noncutta=\"0.00000000\" noncuttrefl=\"0.00000000\" "
        "arborr=\"0.50000000\" arborg=\"0.50000000\" arborb=\"0.50000000\" "
        "arbora=\"0.00000000\" arborrefl=\"0.00000000\" holderr=\"0.00000000\" "
        "holderg=\"1.00000000\" holderb=\"1.00000000\" holdera=\"0.50000000\" "
        "holderrefl=\"0.75000000\" />\n"
        "        </head>\n"
        "    </magazine>\n"
        "</machine_definition>\n";
    // Indentation, attribute order, the choice of quotes and the final newline all count here,
    // since the comparison is of bytes and not of parsed XML.
    EXPECT_EQ(qvtest::ReadFileBytes(xml), expected);

    // Meshes as binary STL: 84 bytes and 50 per triangle; the rest copied.
    EXPECT_EQ(std::filesystem::file_size(target + "workpiece.stl"), 84u + 50u * 2u);
    // The stock object also has a one-triangle mesh, which as STL would take 134 bytes. Finding
    // the source's text instead proves that the file was copied and the mesh not used.
    EXPECT_EQ(qvtest::ReadFileBytes(target + "stock.stl"), "stock bytes");
    EXPECT_EQ(qvtest::ReadFileBytes(target + "path.asc"), "path bytes");
    EXPECT_EQ(qvtest::ReadFileBytes(target + "pre.pp"), "pre bytes");
    EXPECT_EQ(qvtest::ReadFileBytes(target + "Shine.bmp"), "bitmap bytes");
    // The copy exists only under its lower-cased name. This check relies on a file system that
    // tells case apart, as otherwise pre.pp would answer for Pre.pp.
    EXPECT_FALSE(std::filesystem::exists(target + "Pre.pp"));
}

// The second write meets all files of the first one in the target folder, so this also covers
// replacing existing output. The same definition is used twice, which would reveal a write that
// changes it.
TEST_F(XMLWriter, ASecondWriteIsByteIdentical)
{
    Machine machine(sources);
    ASSERT_EQ(WriteError(xml, machine.definition), "");
    const std::string document = qvtest::ReadFileBytes(xml);
    const std::string mesh = qvtest::ReadFileBytes(target + "workpiece.stl");
    ASSERT_EQ(WriteError(xml, machine.definition), "");
    EXPECT_EQ(qvtest::ReadFileBytes(xml), document);
    EXPECT_EQ(qvtest::ReadFileBytes(target + "workpiece.stl"), mesh);
    // No temporary file is left beside the document.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target),
                            std::filesystem::directory_iterator()),
              6);
}

TEST_F(XMLWriter, XmllintAcceptsTheDocument)
{
    // A non-zero result is taken as a missing tool and skips the test instead of failing it. The
    // later call with --noout only parses the document, so it checks that the XML is well formed
    // and not that the elements make sense.
    if (qvtest::RunProgram({"xmllint", "--version"}) != 0)
        GTEST_SKIP() << "xmllint is not installed";
    Machine machine(sources);
    ASSERT_EQ(WriteError(xml, machine.definition), "");
    EXPECT_EQ(qvtest::RunProgram({"xmllint", "--noout", xml}), 0);
}

TEST_F(XMLWriter, MachineDataCarriesTheVersionAndUnits)
{
    struct Case
    {
        float version;
        measures::qvUnitsFactory::Units units;
        std::string data;
    };
    // Version 1.3 comes out as 1.7, 1.7 stays and 2.0 is kept, so older versions are raised and
    // newer ones are not lowered. The units vary as well, to show that the attribute follows the
    // definition.
    const std::vector<Case> cases = {
        {1.3f, measures::qvUnitsFactory::METRIC, "name=\"\" version=\"1.7\" units=\"metric\""},
        {1.7f, measures::qvUnitsFactory::INCH, "name=\"\" version=\"1.7\" units=\"inch\""},
        {2.0f, measures::qvUnitsFactory::METRIC, "name=\"\" version=\"2.0\" units=\"metric\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.data);
        qvVeskinMachDef machine(c.units, true);
        machine.SetVersion(c.version);
        // Every case writes to the same path, so each document must fully replace the one before
        // it.
        ASSERT_EQ(WriteError(xml, machine), "");
        // Without heads there is no "magazine" element.
        EXPECT_EQ(qvtest::ReadFileBytes(xml), kDeclaration + "<machine_definition>\n" +
                                                  "    <machine_data " + c.data + " />\n" +
                                                  "</machine_definition>\n");
    }
}

TEST_F(XMLWriter, ATransformThatChangesConformationStopsTheWrite)
{
    // Each matrix breaks one condition of a rigid motion: the mirror has determinant -1, the
    // scaling has determinant 2, and the projective one has a non-zero entry in its bottom row.
    Matrix mirror = veskan::IdentityMatrix();
    mirror(0, 0) = -1.0f;
    Matrix scaled = veskan::IdentityMatrix();
    scaled(1, 1) = 2.0f;
    Matrix projective = veskan::IdentityMatrix();
    projective(3, 0) = 0.5f;
    const std::string old = "old document";
    for (const Matrix& matrix : {mirror, scaled, projective})
    {
        qvtest::WriteFileBytes(xml, old);
        qvVeskinMachDef machine(kMetric, true);
        // This identity transform precedes the bad one by name, so the write has already accepted
        // an object when it stops. The message must still name spindle, and the old document must
        // still be whole.
        machine.AddObject(Transform("a"), Pointer(), kMain);
        machine.AddObject(Transform("spindle", matrix), Pointer(), kMain);
        EXPECT_EQ(WriteError(xml, machine),
                  KindTwo("Given matrix determines conformation changes: spindle"));
        EXPECT_EQ(qvtest::ReadFileBytes(xml), old);
    }
    // A proper rotation passes.
    Matrix quarter = veskan::IdentityMatrix();
    // A quarter turn about z, taking the x axis to the y axis. Its determinant is 0 * 0 - (-1) * 1
    // = 1 and lengths are unchanged, so it must not be mistaken for a mirror in spite of its -1
    // entry.
    quarter(0, 0) = 0.0f;
    quarter(0, 1) = -1.0f;
    quarter(1, 0) = 1.0f;
    quarter(1, 1) = 0.0f;
    qvVeskinMachDef machine(kMetric, true);
    machine.AddObject(Transform("spindle", quarter), Pointer(), kMain);
    EXPECT_EQ(WriteError(xml, machine), "");
}

TEST_F(XMLWriter, EachGeometryKindHasItsObjtypeAndItsFile)
{
    struct Case
    {
        std::string objtype;
        // Builds the object from the file path, because the sources folder is known only once the
        // test runs.
        std::function<Pointer(const std::string& file)> make;
        // Meshes are written (84 + 50 n bytes), other files copied.
        bool written;
    };
    // Geometry, workpiece and fixture are written from their meshes; the stock kinds and the wire
    // EDM head are copied although they hold a mesh too. All use four triangles, so a written file
    // has 84 + 200 = 284 bytes and cannot be confused with the short source text.
    const std::vector<Case> cases = {
        {"geometry",
         [](const std::string& f)
         { return Geometry<veskan::mkdPolygonalGeometry>("g", Triangles(4), f); },
         true},
        {"workpiece",
         [](const std::string& f) { return Geometry<veskan::mkdWorkPiece>("g", Triangles(4), f); },
         true},
        {"fixture",
         [](const std::string& f) { return Geometry<veskan::mkdFixture>("g", Triangles(4), f); },
         true},
        {"stock",
         [](const std::string& f)
         { return Geometry<veskan::mkdStockGeometry>("g", Triangles(4), f); },
         false},
        {"initialstock",
         [](const std::string& f)
         { return Geometry<veskan::mkdInitialStock>("g", Triangles(4), f); },
         false},
        {"wireedmhead",
         [](const std::string& f)
         { return Pointer(new veskan::mkdWireEDMHead("g", Triangles(4), f, "upper", kMetric)); },
         false},
    };
    qvtest::WriteFileBytes(sources + "G.Stl", "source bytes");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.objtype);
        // Without this, the file left by the previous case could satisfy the check of a case that
        // wrote nothing.
        std::filesystem::remove(target + "g.stl");
        qvVeskinMachDef machine(kMetric, true);
        machine.AddObject(c.make(sources + "G.Stl"), Pointer(), kMain);
        ASSERT_EQ(WriteError(xml, machine), "");
        const std::string document = qvtest::ReadFileBytes(xml);
        EXPECT_NE(document.find("<geometry name=\"g\" geo=\"g.stl\" "), std::string::npos);
        // The wire EDM head has one more attribute after objtype, the name of its associated head.
        // The closing "/>" in both forms pins down that nothing else follows.
        const std::string tail = c.objtype == "wireedmhead"
                                     ? "objtype=\"wireedmhead\" associatedheadname=\"upper\" />"
                                     : "objtype=\"" + c.objtype + "\" />";
        EXPECT_NE(document.find(tail), std::string::npos) << document;
        if (c.written)
            EXPECT_EQ(std::filesystem::file_size(target + "g.stl"), 84u + 50u * 4u);
        else
            EXPECT_EQ(qvtest::ReadFileBytes(target + "g.stl"), "source bytes");
    }
}

TEST(XMLTreeFillVisitor, AnObjectOfNoKnownKindIsRefused)
{
    // A minimal object that presents itself to visitors only as the base type. The casts in both
    // Accept methods select the Visit overload for that base, which is the one expected to throw.
    struct Unknown : veskan::mkdKinematicObject
    {
        Unknown() : veskan::mkdKinematicObject("odd", kMetric) {}
        void Scale(measures::qvUnitsFactory::Units, const double&) override {}
        void Accept(veskan::mkdKOConstVisitor& visitor) const override
        {
            visitor.Visit(static_cast<const veskan::mkdKinematicObject&>(*this));
        }
        void Accept(veskan::mkdKOVisitor& visitor) override
        {
            visitor.Visit(static_cast<veskan::mkdKinematicObject&>(*this));
        }
    };
    TiXmlElement root("machine_definition");
    const qvVeskinMachDef machine(kMetric, true);
    veskan::XML2TreeFillVisitor visitor(&root, &machine, misc::qvFileName("/tmp/m.xml", false));
    const Unknown object;
    try
    {
        object.Accept(visitor);
        // Reached only if Accept returns normally, so a visitor that silently ignores the object
        // also fails the test.
        ADD_FAILURE() << "nothing was thrown";
    }
    catch (const misc::qvException& error)
    {
        // Without the writer around it, the visitor's error arrives as a plain exception with code
        // 0 and not as the simulator error 12 that WriteError expects.
        EXPECT_EQ(error.GetErrorCode(), 0u);
        EXPECT_EQ(error.GetErrorMessage(), "Cannot visit abstract class");
    }
    // The refusal must come before anything is attached to the tree, so no half-filled element
    // remains.
    EXPECT_EQ(root.FirstChild(), nullptr);
}

// A failed step leaves the old document as it was.
struct FailureCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    // Fills the machine and may also prepare the target folder, for instance by placing an
    // obstacle there. It runs just before the write, when both folders exist.
    std::function<void(qvVeskinMachDef&, const std::string& sources, const std::string& target)>
        build;
    // Gives the text expected inside the parentheses of the error. It is a function because
    // messages can contain paths of a temporary folder that differs from run to run.
    std::function<std::string(const std::string& sources, const std::string& target)> detail;
};

// XMLWriter already derives from the googletest base class, so only the parameter interface is
// added here.
class XMLWriterFailure : public XMLWriter, public ::testing::WithParamInterface<FailureCase>
{
};

// The old document is placed first, then the machine is built, then the write must fail with
// exactly the expected message. A writer that opened the destination before all steps had
// succeeded would lose the old bytes.
TEST_P(XMLWriterFailure, StopsTheWriteAndKeepsTheOldDocument)
{
    const std::string old = "old document";
    qvtest::WriteFileBytes(xml, old);
    qvVeskinMachDef machine(kMetric, true);
    GetParam().build(machine, sources, target);
    EXPECT_EQ(WriteError(xml, machine), KindTwo(GetParam().detail(sources, target)));
    EXPECT_EQ(qvtest::ReadFileBytes(xml), old);
}

const FailureCase kFailures[] = {
    {"MissingCopySource",
     [](qvVeskinMachDef& m, const std::string& s, const std::string&)
     {
         m.AddObject(Geometry<veskan::mkdStockGeometry>("stock", Triangles(1), s + "gone.stl"),
                     Pointer(), kMain);
     },
     [](const std::string& s, const std::string&)
     { return "Source file not found: " + s + "gone.stl"; }},
    {"RelativeCopySource",
     [](qvVeskinMachDef& m, const std::string&, const std::string&)
     {
         // Kinds that are copied need a full path to their source. Kinds written from a mesh do
         // not: the fixture further down gets as far as its destination with the bare name
         // fixture.stl.
         m.AddObject(Geometry<veskan::mkdInitialStock>("blank", Triangles(1), "blank.stl"),
                     Pointer(), kMain);
     },
     [](const std::string&, const std::string&)
     { return std::string("Source file has no full path: blank.stl"); }},
    {"MissingReflectionFile",
     [](qvVeskinMachDef& m, const std::string& s, const std::string&)
     {
         // The mesh is in memory, so part.stl need not exist as a source. Only the reflection
         // bitmap is absent, which makes it the sole cause of the error.
         veskan::mkdPolygonalGeometry* g =
             new veskan::mkdPolygonalGeometry("part", Triangles(1), s + "part.stl", kMetric);
         mmedia::qvAppearance appearance;
         appearance.SetReflectionFileName(misc::qvFileName(s + "Shine.bmp", false));
         g->SetAppearance(appearance);
         m.AddObject(Pointer(g), Pointer(), kMain);
     },
     [](const std::string& s, const std::string&)
     { return "Source file not found: " + s + "Shine.bmp"; }},
    {"MissingPreprocessorSource",
     [](qvVeskinMachDef& m, const std::string& s, const std::string&) {
         m.AddPreprocessorEntry({s + "gone.pp", "pre", 0});
     },
     [](const std::string& s, const std::string&)
     { return "Source file not found: " + s + "gone.pp"; }},
    {"STLDestinationIsAFolder",
     [](qvVeskinMachDef& m, const std::string&, const std::string& t)
     {
         // A folder already holds the name of the mesh file, so the file cannot be written
         // whatever rights the user has. The test with file permissions, in contrast, has to be
         // skipped for root.
         std::filesystem::create_directory(t + "fixture.stl");
         m.AddObject(Geometry<veskan::mkdFixture>("fixture", Triangles(1), "fixture.stl"),
                     Pointer(), kMain);
     },
     [](const std::string&, const std::string& t)
     { return "Cannot write " + t + "fixture.stl: Unexpected end of output stream!"; }},
    {"MeshWithoutFileName",
     [](qvVeskinMachDef& m, const std::string&, const std::string&)
     { m.AddObject(Geometry<veskan::mkdFixture>("clamp", Triangles(1), ""), Pointer(), kMain); },
     [](const std::string&, const std::string&)
     { return std::string("Geometry without file name: clamp"); }},
    {"MeshMissing",
     [](qvVeskinMachDef& m, const std::string&, const std::string&)
     {
         // The null mesh is accepted when the object is built and added; the error appears during
         // the write, wrapped like the others.
         m.AddObject(Geometry<veskan::mkdWorkPiece>("workpiece", mkdMeshPointer(), "w.stl"),
                     Pointer(), kMain);
     },
     [](const std::string&, const std::string&)
     { return std::string("Accessing QV_NULL pointer"); }},
    {"UnknownCollisionGroupKind",
     [](qvVeskinMachDef& m, const std::string&, const std::string&)
     {
         // Flags 0 and 1 are the ones that can be written, so 2 is the smallest value outside
         // them. The second group stays default, as the first alone must stop the write.
         veskan::qvCollisionCheck::Group first;
         first.m_names = {"a"};
         first.m_flag = 2;
         m.AddCollisionCheck("check", first, veskan::qvCollisionCheck::Group());
     },
     [](const std::string&, const std::string&)
     { return std::string("Undefined implementation of collision group type! "); }},
    {"FailureInsideAHead",
     [](qvVeskinMachDef& m, const std::string&, const std::string&)
     {
         // Mirroring z gives determinant -1. Because the transform sits in a head, its error
         // passes through two wrappers: the detail returned below has one, and the test adds the
         // other.
         Matrix mirror = veskan::IdentityMatrix();
         mirror(2, 2) = -1.0f;
         m.AddObject(Transform("holder", mirror), Pointer(), "head1");
     },
     [](const std::string&, const std::string&)
     {
         // Wrapped by the magazine's writer, then by the document's.
         return KindTwo("Given matrix determines conformation changes: holder");
     }},
};

// The generator replaces the numeric suffix by the case name, so a failing case can be recognised
// and selected by name.
INSTANTIATE_TEST_SUITE_P(Steps, XMLWriterFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info)
                         { return std::string(info.param.name); });

TEST_F(XMLWriter, AReadOnlySTLDestinationStopsTheWrite)
{
    qvtest::WriteFileBytes(target + "fixture.stl", "old mesh");
    // The permissions are replaced, not added to: the owner can read and nobody can write. Reading
    // must stay possible for the final check that the old mesh is unchanged.
    std::filesystem::permissions(target + "fixture.stl", std::filesystem::perms::owner_read);
    // Root may write despite the permissions, so the expected error would not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind this user (root)";
    qvtest::WriteFileBytes(xml, "old document");
    qvVeskinMachDef machine(kMetric, true);
    machine.AddObject(Geometry<veskan::mkdFixture>("fixture", Triangles(1), "fixture.stl"),
                      Pointer(), kMain);
    const std::string message = WriteError(xml, machine);
    EXPECT_EQ(message, KindTwo("The file " + target + "fixture.stl cannot be opened for writing"));
    EXPECT_EQ(qvtest::ReadFileBytes(xml), "old document");
    EXPECT_EQ(qvtest::ReadFileBytes(target + "fixture.stl"), "old mesh");
}

// Source and target folder are the same here, and the machine names its files in lower case while
// the disk has Stock.STL and Part.STL. The stock would be copied onto itself and must survive
// that, whereas the part must be replaced by its mesh.
TEST_F(XMLWriter, WritingBackIntoTheSourceFolderRewritesMeshesAndKeepsCopiedFiles)
{
    qvtest::WriteFileBytes(target + "Stock.STL", "stock bytes");
    qvtest::WriteFileBytes(target + "Part.STL", "ascii text");
    qvVeskinMachDef machine(kMetric, true);
    machine.AddObject(
        Geometry<veskan::mkdStockGeometry>("stock", Triangles(1), target + "stock.stl"), Pointer(),
        kMain);
    machine.AddObject(
        Geometry<veskan::mkdPolygonalGeometry>("part", Triangles(3), target + "part.stl"),
        Pointer(), kMain);
    // Empty meshes write no file.
    machine.AddObject(
        Geometry<veskan::mkdWorkPiece>("workpiece", Triangles(0), target + "workpiece.stl"),
        Pointer(), kMain);
    ASSERT_EQ(WriteError(xml, machine), "");
    // The files found under another case are the ones rewritten or kept.
    EXPECT_EQ(qvtest::ReadFileBytes(target + "Stock.STL"), "stock bytes");
    // The ten bytes of text have become a binary STL of three triangles, 84 + 150 = 234 bytes,
    // under the existing spelling of the name.
    EXPECT_EQ(std::filesystem::file_size(target + "Part.STL"), 84u + 50u * 3u);
    EXPECT_FALSE(std::filesystem::exists(target + "stock.stl"));
    EXPECT_FALSE(std::filesystem::exists(target + "part.stl"));
    EXPECT_FALSE(std::filesystem::exists(target + "workpiece.stl"));
    // The empty mesh leaves no file, yet its element still names workpiece.stl.
    EXPECT_NE(qvtest::ReadFileBytes(xml).find("<geometry name=\"workpiece\" geo=\"workpiece.stl\""),
              std::string::npos);
}

// Objects naming one STL file leave in it what the last of them (in writing
// order) puts there, also when a copied file came in between, or a magazine
// head's object.
TEST_F(XMLWriter, AFileSharedByObjectsHoldsWhatTheLastOfThemWrites)
{
    qvtest::WriteFileBytes(sources + "shared.stl", "stock bytes");
    // Several objects hold this same mesh. A writer that skipped a mesh it had already written
    // would go wrong when a copy has replaced the file in the meantime.
    const mkdMeshPointer shared = Triangles(3);
    // The meshes name Shared.stl and the stock shared.stl, but both lead to shared.stl in the
    // target folder, so they compete for one file.
    const auto mesh = [&](const std::string& name, const mkdMeshPointer& m)
    { return Geometry<veskan::mkdPolygonalGeometry>(name, m, sources + "Shared.stl"); };
    const auto stock = [&](const std::string& name)
    { return Geometry<veskan::mkdStockGeometry>(name, Triangles(1), sources + "shared.stl"); };
    const struct
    {
        const char* what;
        std::function<void(qvVeskinMachDef&)> build;
        // A single character is a triangle count, meaning that a mesh must be in the file;
        // anything longer is the literal content expected from a copy.
        std::string bytes;
    } cases[] = {
        {"one mesh, a copy between its objects",
         [&](qvVeskinMachDef& m)
         {
             m.AddObject(mesh("a", shared), Pointer(), kMain);
             m.AddObject(stock("b"), Pointer(), kMain);
             m.AddObject(mesh("c", shared), Pointer(), kMain);
         },
         "3"},
        {"one mesh, the copy last",
         [&](qvVeskinMachDef& m)
         {
             m.AddObject(mesh("a", shared), Pointer(), kMain);
             m.AddObject(mesh("b", shared), Pointer(), kMain);
             m.AddObject(stock("c"), Pointer(), kMain);
         },
         "stock bytes"},
        {"two meshes",
         [&](qvVeskinMachDef& m)
         {
             m.AddObject(mesh("a", shared), Pointer(), kMain);
             m.AddObject(mesh("b", Triangles(2)), Pointer(), kMain);
         },
         "2"},
        {"a head copies over the main tree's mesh, then writes it again",
         [&](qvVeskinMachDef& m)
         {
             m.AddObject(mesh("a", shared), Pointer(), kMain);
             m.AddObject(stock("s"), Pointer(), "head1");
             m.AddObject(mesh("h", shared), Pointer(), "head1");
         },
         "3"},
        {"a head copies over the main tree's mesh",
         [&](qvVeskinMachDef& m)
         {
             // Heads are written after the main tree, and head2 after head1, so the stock's copy
             // is the last to reach the file.
             m.AddObject(mesh("a", shared), Pointer(), kMain);
             m.AddObject(mesh("h", shared), Pointer(), "head1");
             m.AddObject(stock("s"), Pointer(), "head2");
         },
         "stock bytes"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts without the shared file, so its content comes from this write and not
        // from an earlier case.
        std::filesystem::remove(target + "shared.stl");
        qvVeskinMachDef machine(kMetric, true);
        c.build(machine);
        ASSERT_EQ(WriteError(xml, machine), "");
        const std::string bytes = qvtest::ReadFileBytes(target + "shared.stl");
        // For example "3" demands 234 bytes and "2" demands 184, while "stock bytes" is compared
        // as it stands.
        if (c.bytes.size() == 1)
            EXPECT_EQ(bytes.size(), 84u + 50u * std::stoul(c.bytes));
        else
            EXPECT_EQ(bytes, c.bytes);
    }
}

} // namespace

} // namespace test_xml_writer
