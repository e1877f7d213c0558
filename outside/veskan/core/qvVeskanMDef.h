#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/misc/qvColor.h"

namespace post
{
class qvMachDef;
} // namespace post

namespace veskan
{
class mkdKinematicObject;
class qvVeskinMachDef;
} // namespace veskan

// One node of the machine definition as the client reads and writes it. The
// client names a node by kind, ID and owner and asks the definition for the
// rest; it writes the fields it changed and hands the node back. Nodes cross
// the library's boundary: they are made and released here.
class qvVeskanMDefNode
{
public:
    // Node kinds.
    enum Kind : int32_t
    {
        kMachine = 0,
        kTranslationAxis = 1,
        kRotationAxis = 2,
        kGeometry = 3,
        kTool = 4,
        kTransformation = 5,
        kWorkpiece = 6,
        kStock = 7,
        kToolPath = 8,
        kInitialStock = 9,
        kCollisionCheck = 10,
        kMagazine = 11,
        kHead = 12,
        kFixture = 13,
        // The parts of a tool: the client's alone, the definition keeps the
        // tool whose ID and owner they carry.
        kToolExtension = 14,
        kToolHolder = 15,
        kToolCutting = 16,
        kToolShank = 17,
    };

    static qvVeskanMDefNode* Alloc() { return new qvVeskanMDefNode; }
    static qvVeskanMDefNode* Alloc(const qvVeskanMDefNode& copy)
    {
        return new qvVeskanMDefNode(copy);
    }
    static void Free(qvVeskanMDefNode* node) { delete node; }
    // A colour of the record (COLORREF) with components 0 to 1.
    static mmedia::qvColor ToColor(uint32_t colorRef);

    qvVeskanMDefNode(const qvVeskanMDefNode&) = default;
    qvVeskanMDefNode& operator=(const qvVeskanMDefNode&) = default;

    int32_t m_kind = kMachine;
    std::string m_id;
    // The ID of the head the node belongs to; empty for the machine's own.
    std::string m_owner;
    // A rename asked for: SetNodeData renames the node and clears it.
    std::string m_newId;
    // The machine's name (kind 0) or a head's (kind 12).
    std::string m_displayName;
    bool m_visible = true;
    // COLORREF: 0x00BBGGRR.
    uint32_t m_color = 0xC0C0C0;
    float m_direction[3] = {1.0f, 0.0f, 0.0f};
    float m_center[3] = {0.0f, 0.0f, 0.0f};
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_startValue = 0.0;
    uint32_t m_cuttingColor = 0xC0C0C0;
    uint32_t m_shaftColor = 0xC0C0C0;
    uint32_t m_extensionColor = 0xC0C0C0;
    uint32_t m_holderColor = 0xC0C0C0;
    // Row by row; [r][3] of rows 0 to 2 is the offset.
    float m_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Percent.
    float m_transparency = 0.0f;
    float m_reflectivity = 0.0f;
    // A collision check's two object lists.
    std::vector<std::string> m_group1;
    std::vector<std::string> m_group2;
    // Full paths.
    std::string m_geometryFile;
    std::string m_reflectionBitmap;
    // The id of the tool type's text in "ToolTypes".
    int32_t m_toolType = 0;
    double m_toolDiameter = 0.0;
    bool m_showSlider = false;

private:
    qvVeskanMDefNode() = default;
};

// The machine definition as a tree of nodes over the post library's machine
// model. Every change goes to the model at once; errors are misc::qvException
// and leave the definition as it was.
class qvVeskanMDef
{
public:
    qvVeskanMDef();
    ~qvVeskanMDef();
    qvVeskanMDef(const qvVeskanMDef&) = delete;
    qvVeskanMDef& operator=(const qvVeskanMDef&) = delete;

    // The machine the facade loaded (a copy is kept), or an empty machine.
    // A posting definition alone makes its axis chain with a tool and a
    // workpiece, as the post library's machine-simulation export lays it out.
    void Load(const post::qvMachDef& definition);
    // The machine-simulation model as the library's XML reader made it (its
    // objects are shared, never changed: an edit replaces the object). The
    // posting definition then follows from the model's tree, unless it is
    // given with its axis names; it follows from the tree again after the
    // first change of the kinematics.
    void Load(const veskan::qvVeskinMachDef& machine);
    void Load(const veskan::qvVeskinMachDef& machine, const post::qvMachDef& definition,
              const std::vector<std::string>& axisNames);
    void New();
    // The tool the loaded tool path starts with: its type (the id of its text
    // in "ToolTypes") and diameter, given for every tool node the machine
    // holds; a machine file names its tools without their geometry.
    void SetLoadedTool(int32_t type, double diameter);
    void ClearLoadedTool();
    // Writes the definition with the post library's XML writer. Files the
    // definition names are put beside the document as the writer does; a
    // name whose file is not there (a relative name, or a file gone) is
    // written as a name only.
    void Save(const std::string& path) const;
    // The model as edited, for the facade's kinematics and drawing. A tree
    // that makes no posting machine throws.
    const post::qvMachDef& GetDefinition() const;
    // X, Y and Z, then the rotations, in GetDefinition's order; throws as it.
    const std::vector<std::string>& GetAxisNames() const;
    // The machine-simulation model as edited. An edit replaces it: a
    // reference lasts until the next change.
    const veskan::qvVeskinMachDef& GetMachine() const;
    // One node of the machine's own kinematic tree as a view draws it.
    struct SceneNode
    {
        // As GetNodeData gives it (not counted as a read).
        qvVeskanMDefNode m_record;
        // A tool's parts, kinds 14 to 17 in that order; empty for other kinds.
        std::vector<qvVeskanMDefNode> m_parts;
        // GetMachine's object; valid until the next change.
        const veskan::mkdKinematicObject* m_object = nullptr;
        // Its place in the list, -1 at the top of the tree.
        int m_parent = -1;
    };
    // In tree order, every parent before its children.
    std::vector<SceneNode> GetSceneNodes() const;
    // Counts every change of the definition, visibility included.
    uint32_t GetRevision() const;
    // Counts the changes of what the kinematics follow from: the tree's
    // shape, IDs, axes (slider flags included) and transformations. Colours,
    // files, visibility and highlights leave it.
    uint32_t GetKinematicsRevision() const;

    // Fills every field of the node named by its kind, ID and owner (the
    // machine: kind 0 alone). A node not held throws.
    void GetNodeData(qvVeskanMDefNode& node) const;
    // Takes the node's fields over; a non-empty new ID renames the node when
    // that ID is free. The node then holds the ID the definition kept and an
    // empty new ID.
    void SetNodeData(qvVeskanMDefNode& node);
    // Adds the node as the last child of the parent; a taken ID or a kind the
    // parent cannot hold throws.
    void AddNode(const qvVeskanMDefNode& parent, qvVeskanMDefNode& node);
    // Removes the node and its subtree.
    void RemoveNode(const qvVeskanMDefNode& node);
    bool IsCanDelete(const qvVeskanMDefNode& node) const;
    // The node's children in the definition's order, as new nodes the caller
    // owns (appended to the list).
    void GetChildren(const qvVeskanMDefNode& node, std::vector<qvVeskanMDefNode*>& children) const;

    // The node's field is updated too.
    void TogleVisibility(qvVeskanMDefNode& node);
    // Between 0 and the definition's transparency for a see-through node.
    void TogleTransparency(qvVeskanMDefNode& node);
    void SetVisibility(qvVeskanMDefNode& node, bool visible);
    void Highlight(const qvVeskanMDefNode& node);
    void UnhighlightAll();
    // The IDs highlighted, in order.
    std::vector<std::string> GetHighlighted() const;

    // IDs by kind, in tree order, of the machine's own nodes (owner empty):
    // housing kind 3, workpieces 6, stocks 7, initial stocks 9, tools 4;
    // geometries every node with a body (kinds 3, 4, 6, 7, 9 and 13); head
    // adapters the transformations whose ID begins with "head_adapter".
    std::vector<std::string> GetMachineHousing() const;
    std::vector<std::string> GetWorkpieces() const;
    std::vector<std::string> GetStocks() const;
    std::vector<std::string> GetInitialStocks() const;
    std::vector<std::string> GetTools() const;
    std::vector<std::string> GetGeometries() const;
    std::vector<std::string> GetHeadAdapters() const;

    // The IDs of the nodes read by GetNodeData, in order.
    const std::vector<std::string>& GetReads() const;
    void ClearReads();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
