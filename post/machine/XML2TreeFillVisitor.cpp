/*
 * Turns a machine's kinematic tree into XML elements and puts the geometry files they name into
 * the target's folder. The concrete Visit methods create an element, and AttachElement links it
 * below the element recorded for the current parent, so a parent has to be visited before its
 * children or they end up under the root. Some kinds have their mesh written as STL, others have
 * their source file copied. A TargetFiles record, which several visitors can share, holds the
 * folder listing and remembers which mesh each written file contains. Failures are thrown, and
 * elements linked by then stay in the tree.
 */
#include "post/machine/XML2TreeFillVisitor.h"

#include "foundation/misc/qvConversions.h"
#include "foundation/misc/qvException.h"
#include "foundation/post/qvFrameHelpers.h"
#include "platform/qvFiles.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdDynamicGeometry.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdPolygonalGeometry.h"
#include "post/machine/mkdToolpathGeometry.h"
#include "post/machine/qvAppearance.h"
#include "post/machine/qvDiscreteValueValidatorWriter.h"
#include "post/machine/qvFileAccessException.h"
#include "post/machine/qvMachineFiles.h"
#include "post/machine/qvParserSTL.h"
#include "post/machine/qvVeskanException.h"
#include "post/machine/qvVeskinMachDef.h"

#include <tinyxml.h>

#include <type_traits>

namespace veskan
{

namespace
{

// Colours, directions, base points, matrix entries, alpha and reflectivity.
constexpr unsigned short kFloatDecimals = 8;
// The version this writer writes; tools carry "clrr" and kin only below 1.2.
constexpr float kWrittenVersion = 1.7f;
constexpr float kToolPartColoursVersion = 1.2f;
constexpr uint32_t kConformationChangeCode = 161;

void SetText(TiXmlElement* element, const std::string& name, const std::string& value)
{
    element->SetAttribute(name, value);
}

void SetFloat(TiXmlElement* element, const std::string& name, float value)
{
    SetText(element, name, misc::from_value(value, kFloatDecimals));
}

void SetDouble(TiXmlElement* element, const std::string& name, double value)
{
    SetText(element, name, misc::from_value(value, 0));
}

void SetPoint(TiXmlElement* element, const char* const names[3],
              const cadcam::qvTPoint3d<float>& point)
{
    SetFloat(element, names[0], point.x);
    SetFloat(element, names[1], point.y);
    SetFloat(element, names[2], point.z);
}

// The prefix is joined to fixed endings: "cutt" gives cuttr, cuttg, cuttb, cutta and cuttrefl.
void SetToolPart(TiXmlElement* element, const std::string& prefix,
                 const mmedia::qvAppearance& appearance)
{
    SetFloat(element, prefix + "r", appearance.GetColor().GetRed());
    SetFloat(element, prefix + "g", appearance.GetColor().GetGreen());
    SetFloat(element, prefix + "b", appearance.GetColor().GetBlue());
    SetFloat(element, prefix + "a", appearance.GetAlpha());
    SetFloat(element, prefix + "refl", appearance.GetReflectivity());
}

const mmedia::qvAppearance& WrittenAppearance(const mkdGeometry& object)
{
    return object.GetDefaultAppearance();
}

// WriteGeometry picks this overload for a held tool, so the element's plain alpha and reflectivity
// are those of the holder.
const mmedia::qvAppearance& WrittenAppearance(const mkdHeldTool& object)
{
    return object.GetHolderAppearance();
}

// These kinds get their mesh written out by WriteMeshFile. The others, such as "stock" or "tool",
// are copied from their source file.
bool IsMeshKind(const std::string& objtype)
{
    return objtype == "geometry" || objtype == "workpiece" || objtype == "fixture";
}

// A file of the target's folder must be writable before it is replaced.
void CheckDestinationWritable(const std::string& destination, const std::string& objtype)
{
    try
    {
        // A destination that does not exist yet passes without a check.
        if (platform::IsExistingFile(destination))
            CheckFileWritable(destination);
    }
    catch (const exceptions::qvFileAccessException&)
    {
        // Rethrown unchanged so that callers still see the access error's own type; without this
        // handler one of those below would replace it with a general exception.
        throw;
    }
    catch (const misc::qvException& error)
    {
        throw misc::qvException(0, objtype + "::" + error.GetErrorMessage(), nullptr);
    }
    catch (...)
    {
        throw misc::qvException(0, "Unknwn exception when checking file attributes", nullptr);
    }
}

} // namespace

XML2TreeFillVisitor::TargetFiles::TargetFiles(const misc::qvFileName& target)
    : m_files(platform::ToSystemPath(target.GetFileDirectory()))
{
}

// Members are initialized in the order of their declaration, so m_ownFiles must stay declared
// before m_files, which takes its pointer from it. When files are passed in, m_ownFiles stays null
// and the caller has to keep them alive as long as the visitor.
XML2TreeFillVisitor::XML2TreeFillVisitor(TiXmlNode* root, const qvVeskinMachDef* machineDefinition,
                                         const misc::qvFileName& target, TargetFiles* files)
    : m_target(target), m_ownFiles(files == nullptr ? new TargetFiles(target) : nullptr),
      m_files(files == nullptr ? m_ownFiles.get() : files), m_root(root),
      m_machineDefinition(machineDefinition)
{
}

// A parent that was not written by this visitor is not in m_elements, so the element goes under
// the root in that case as well as when there is no parent.
void XML2TreeFillVisitor::AttachElement(TiXmlElement* element, const mkdKinematicObject& object,
                                        const std::string& attributeName)
{
    TiXmlNode* parent = m_root;
    if (!GetParent().IsNull())
    {
        const auto found = m_elements.find(GetParent().GetPointer());
        if (found != m_elements.end())
            parent = found->second;
    }
    // Recorded under the object's address so that its children find this element when they are
    // visited.
    m_elements[&object] = element;
    // From here on the TinyXML tree owns the element. It is linked itself, not as a copy, so
    // attributes set later still reach the document.
    parent->LinkEndChild(element);
    SetText(element, attributeName, object.GetName());
}

void XML2TreeFillVisitor::WriteAxisAttributes(TiXmlElement* element, const mkdAxis& axis,
                                              const std::string& type)
{
    static const char* const kDirection[3] = {"x", "y", "z"};
    AttachElement(element, axis, "id");
    SetText(element, "type", type);
    // The local direction is written because mkdAxis::SetMatrix turns the other one with the
    // axis's placement, and the file needs the value that does not depend on it.
    SetPoint(element, kDirection, axis.GetLocalDirection());
    SetDouble(element, "minvalue", axis.GetMinValue());
    SetDouble(element, "maxvalue", axis.GetMaxValue());
    if (axis.HasValueValidator())
    {
        qvV2XMLWriter::qvDiscreteValueValidatorWriter writer(element);
        axis.GetValueValidator()->Accept(writer);
    }
    else
        SetText(element, "valuetype", "cont");
    // Looked up, not indexed: a name must not be added to the machine's flags.
    const qvVeskinMachDef::SliderHiddenFlags& hidden = m_machineDefinition->GetSliderHiddenFlags();
    const auto flag = hidden.find(axis.GetName());
    // The attribute appears only for a hidden slider; a missing flag and a false one both leave it
    // out.
    if (flag != hidden.end() && flag->second)
        SetText(element, "show_slider", "false");
    SetDouble(element, "initial_value", axis.GetInitialAxisValue());
}

void XML2TreeFillVisitor::WriteMeshFile(const mkdPolygonalGeometry& object,
                                        const std::string& fileName, const std::string& objtype)
{
    const mkdMeshPointer& mesh = object.GetMesh();
    if (mesh.IsNull())
        misc::ThrowNullPointerAccess();
    // This comes before the name test, so an object without triangles may also lack a file name.
    // Its element is written all the same, but no file is.
    if (mesh->GetNumberOfTriangles() == 0)
        return;
    if (fileName.empty())
        throw misc::qvException(0, "Geometry without file name: " + object.GetName(), nullptr);
    const std::string destination =
        MachineFileInFolder(m_target.GetFileDirectory(), fileName, &m_files->m_files);
    // Objects sharing a mesh name one file: writing it again would give the
    // same bytes.
    const auto written = m_files->m_meshes.find(destination);
    if (written != m_files->m_meshes.end() && written->second == mesh.GetPointer())
        return;
    // Forgotten before the write: if the check or the write throws, no record claims that the file
    // holds this mesh, and a later object will write it again.
    m_files->m_meshes.erase(destination);
    CheckDestinationWritable(destination, objtype);
    try
    {
        cadcam::WriteSTLFile(misc::qvFileName(destination, false), *mesh, true);
    }
    catch (const misc::qvException& error)
    {
        throw misc::qvException(0, "Cannot write " + destination + ": " + error.GetErrorMessage(),
                                &error);
    }
    // Listed only after the write succeeded, so that later name lookups in the folder know the new
    // file.
    m_files->m_files.Add(destination);
    // Meshes are told apart by address, not by content, and the record does not own them. They
    // must stay alive while it is in use, or a new mesh at an old address would be taken for one
    // already written.
    m_files->m_meshes[destination] = mesh.GetPointer();
}

// If mesh A is written to part.stl and a copy then replaces that file, a second object with mesh A
// has to write it again. Dropping the record makes that happen; otherwise WriteMeshFile would
// return early and leave the copied content.
void XML2TreeFillVisitor::CopyIntoTarget(const std::string& source, const std::string& fileName)
{
    // The copy replaces whatever mesh was written under that name.
    m_files->m_meshes.erase(
        MachineFileInFolder(m_target.GetFileDirectory(), fileName, &m_files->m_files));
    CopyMachineFile(source, m_target.GetFileDirectory(), fileName, &m_files->m_files);
}

template <class Geometry>
void XML2TreeFillVisitor::WriteGeometry(TiXmlElement* element, const Geometry& object,
                                        const std::string& objtype)
{
    static const char* const kColour[3] = {"clrr", "clrg", "clrb"};
    // Attached before any file work, so the tree already owns the element if a write or copy
    // throws.
    AttachElement(element, object, "name");
    // Only the name goes into the element, without its folder, because the file itself is put into
    // the target's folder.
    const std::string fileName = misc::qvFileName(object.GetFileName(), true).GetFileName();
    SetText(element, "geo", fileName);
    bool written = false;
    if constexpr (std::is_base_of_v<mkdPolygonalGeometry, Geometry>)
    {
        // The compile-time test keeps GetMesh away from types that have no mesh, and the test at
        // run time then selects by the written kind.
        if (IsMeshKind(objtype))
        {
            WriteMeshFile(object, fileName, objtype);
            // Set even when WriteMeshFile returned early, so a mesh kind is not followed by a copy
            // of its source file.
            written = true;
        }
    }
    // Nothing to copy for an object built without a file.
    if (!written && !object.GetFileName().empty())
        CopyIntoTarget(object.GetFileName(), fileName);

    const mmedia::qvAppearance& appearance = WrittenAppearance(object);
    // With 1.7 written and 1.2 as the limit, a tool gets no clrr, clrg and clrb; its Visit adds a
    // colour group for each tool part instead.
    if (objtype != "tool" || kWrittenVersion < kToolPartColoursVersion)
    {
        const mmedia::qvColor& colour = appearance.GetColor();
        SetPoint(element, kColour,
                 cadcam::qvTPoint3d<float>(colour.GetRed(), colour.GetGreen(), colour.GetBlue()));
    }
    // Eight decimals, as the colours: one would lose what the reader accepts.
    SetFloat(element, "alpha", appearance.GetAlpha());
    SetFloat(element, "reflectivity", appearance.GetReflectivity());

    const misc::qvFileName& reflection = appearance.GetReflectionFileName();
    const std::string reflectionName = reflection.GetFileName();
    // Written even when empty; only the copy depends on there being a name.
    SetText(element, "reflectivityBitmapFileName", reflectionName);
    if (!reflectionName.empty())
        CopyIntoTarget(reflection.GetFilePath(), reflectionName);
    SetText(element, "objtype", objtype);
}

void XML2TreeFillVisitor::Visit(const mkdWireEDMHead& object)
{
    TiXmlElement* element = new TiXmlElement("geometry");
    WriteGeometry(element, object, "wireedmhead");
    SetText(element, "associatedheadname", object.GetAssociatedHeadName());
}

void XML2TreeFillVisitor::Visit(const mkdInitialStock& object)
{
    WriteGeometry(new TiXmlElement("geometry"), object, "initialstock");
}

void XML2TreeFillVisitor::Visit(const mkdStockGeometry& object)
{
    WriteGeometry(new TiXmlElement("geometry"), object, "stock");
}

void XML2TreeFillVisitor::Visit(const mkdFixture& object)
{
    WriteGeometry(new TiXmlElement("geometry"), object, "fixture");
}

void XML2TreeFillVisitor::Visit(const mkdWorkPiece& object)
{
    WriteGeometry(new TiXmlElement("geometry"), object, "workpiece");
}

void XML2TreeFillVisitor::Visit(const mkdTranslationalAxis& object)
{
    WriteAxisAttributes(new TiXmlElement("axis"), object, "translation");
}

void XML2TreeFillVisitor::Visit(const mkdRotationalAxis& object)
{
    static const char* const kBasePoint[3] = {"rzx", "rzy", "rzz"};
    TiXmlElement* element = new TiXmlElement("axis");
    WriteAxisAttributes(element, object, "rotation");
    // The direction alone does not fix a rotation: mkdRotationalAxis turns about the line through
    // this point.
    SetPoint(element, kBasePoint, object.GetBasePoint());
}

void XML2TreeFillVisitor::Visit(const mkdCoordinateTransform& object)
{
    const mkdMatrix& matrix = object.GetInitialValue();
    // The reader refuses such matrices, so the file would not read back.
    if (ChangesConformation(matrix))
        throw exceptions::qvVeskanException(kConformationChangeCode,
                                            "Given matrix determines conformation changes: " +
                                                object.GetName());
    // The sixteen entries are joined by commas in the storage order of m_values, so a reader has
    // to fill the matrix in that same order.
    std::string values;
    for (int i = 0; i < 16; ++i)
    {
        if (i > 0)
            values += ',';
        values += misc::from_value(matrix.m_values[i], kFloatDecimals);
    }
    // Created only after the check and the conversion, so a refused matrix leaves no element
    // behind.
    TiXmlElement* element = new TiXmlElement("transform");
    AttachElement(element, object, "id");
    SetText(element, "initialvalue", values);
}

void XML2TreeFillVisitor::Visit(const mkdHeldTool& object)
{
    TiXmlElement* element = new TiXmlElement("geometry");
    WriteGeometry(element, object, "tool");
    if (kWrittenVersion >= kToolPartColoursVersion)
    {
        SetToolPart(element, "cutt", object.GetCuttingAppearance());
        SetToolPart(element, "noncutt", object.GetNonCuttingAppearance());
        SetToolPart(element, "arbor", object.GetArborAppearance());
    }
    // Outside the version test, so the holder's values are written at every version. Its alpha and
    // reflectivity thus appear twice, here and in the plain attributes from WriteGeometry.
    SetToolPart(element, "holder", object.GetHolderAppearance());
}

void XML2TreeFillVisitor::Visit(const mkdToolpathGeometry& object)
{
    WriteGeometry(new TiXmlElement("geometry"), object, "toolpath");
}

void XML2TreeFillVisitor::Visit(const mkdPolygonalGeometry& object)
{
    WriteGeometry(new TiXmlElement("geometry"), object, "geometry");
}

void XML2TreeFillVisitor::Visit(const mkdKinematicObject&)
{
    throw misc::qvException(0, "Cannot visit abstract class", nullptr);
}

} // namespace veskan
