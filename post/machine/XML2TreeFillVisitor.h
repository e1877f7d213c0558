#pragma once

#include "foundation/misc/qvFileName.h"
#include "platform/qvFiles.h"
#include "post/machine/mkdKOVisitors.h"

#include <map>
#include <memory>
#include <string>

class TiXmlElement;
class TiXmlNode;

namespace veskan
{

class mkdAxis;

// Writes one element per visited object, nested like the tree: the element
// of an object goes into its parent's element, objects without a written
// parent go under the root. Files the elements name are put into the folder
// of the target.
class XML2TreeFillVisitor : public mkdKOSimConstVisitor
{
public:
    // What one write has put into the target's folder, for its visitors to
    // share: the folder's files, listed once, and the mesh each STL file
    // written holds.
    struct TargetFiles
    {
        explicit TargetFiles(const misc::qvFileName& target);

        platform::FolderFiles m_files;
        std::map<std::string, const void*> m_meshes;
    };

    // Neither root nor machine is owned. The target's folder is used as it is
    // written; the names of files put there are lower case. The files, not
    // owned, are shared with the write's other visitors; without them the
    // visitor keeps its own.
    XML2TreeFillVisitor(TiXmlNode* root, const qvVeskinMachDef* machineDefinition,
                        const misc::qvFileName& target, TargetFiles* files = nullptr);

    void Visit(const mkdWireEDMHead& object) override;
    void Visit(const mkdInitialStock& object) override;
    void Visit(const mkdStockGeometry& object) override;
    void Visit(const mkdFixture& object) override;
    void Visit(const mkdWorkPiece& object) override;
    void Visit(const mkdTranslationalAxis& object) override;
    void Visit(const mkdRotationalAxis& object) override;
    void Visit(const mkdCoordinateTransform& object) override;
    void Visit(const mkdHeldTool& object) override;
    void Visit(const mkdToolpathGeometry& object) override;
    void Visit(const mkdPolygonalGeometry& object) override;
    // Throws "Cannot visit abstract class" (code 0).
    void Visit(const mkdKinematicObject& object) override;

    // Links the element below its parent's element and gives it the object's
    // name as its first attribute.
    void AttachElement(TiXmlElement* element, const mkdKinematicObject& object,
                       const std::string& attributeName);
    void WriteAxisAttributes(TiXmlElement* element, const mkdAxis& axis, const std::string& type);
    template <class Geometry>
    void WriteGeometry(TiXmlElement* element, const Geometry& object, const std::string& objtype);

private:
    // Geometries, workpieces and fixtures: the mesh as binary STL.
    void WriteMeshFile(const mkdPolygonalGeometry& object, const std::string& fileName,
                       const std::string& objtype);
    // Copies a file named by an element into the target's folder.
    void CopyIntoTarget(const std::string& source, const std::string& fileName);

    misc::qvFileName m_target;
    std::unique_ptr<TargetFiles> m_ownFiles;
    TargetFiles* m_files;
    TiXmlNode* m_root;
    std::map<const mkdKinematicObject*, TiXmlNode*> m_elements;
    const qvVeskinMachDef* m_machineDefinition;
};

} // namespace veskan
