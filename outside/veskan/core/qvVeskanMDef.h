#pragma once

#include <string>
#include <vector>

// A node of the machine definition as the client reads and writes it: the
// client fills its name and type and asks the definition for the rest.
class qvVeskanMDefNode
{
public:
    // Nodes cross the library's boundary: the client takes them from here
    // and gives them back here.
    static qvVeskanMDefNode* Alloc() { return new qvVeskanMDefNode; }
    static void Free(qvVeskanMDefNode* node) { delete node; }

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    // Whether the node has something to show.
    bool HasGeometry() const { return m_hasGeometry; }
    void SetGeometry(bool has) { m_hasGeometry = has; }

private:
    qvVeskanMDefNode() = default;

    std::string m_name;
    int m_type = 0;
    bool m_hasGeometry = false;
};

// The machine definition: named nodes of a few kinds. The stand-in keeps
// the nodes its client adds and records the node reads.
class qvVeskanMDef
{
public:
    // Node types.
    static constexpr int kMachineHousing = 3;
    static constexpr int kWorkpiece = 6;
    static constexpr int kStock = 7;
    static constexpr int kInitialStock = 9;

    std::vector<std::string> GetMachineHousing() const { return NamesOf(kMachineHousing); }
    std::vector<std::string> GetWorkpieces() const { return NamesOf(kWorkpiece); }
    std::vector<std::string> GetStocks() const { return NamesOf(kStock); }
    std::vector<std::string> GetInitialStocks() const { return NamesOf(kInitialStock); }

    // Fills the node of that name and type; a node not held is left as it is.
    void GetNodeData(qvVeskanMDefNode& node) const
    {
        m_reads.push_back(node.GetName());
        for (const Entry& entry : m_nodes)
            if (entry.name == node.GetName() && entry.type == node.GetType())
                node.SetGeometry(entry.geometry);
    }

    void AddNode(const std::string& name, int type, bool geometry)
    {
        m_nodes.push_back(Entry{name, type, geometry});
    }
    void Clear() { m_nodes.clear(); }
    // The names of the nodes read, in order.
    const std::vector<std::string>& GetReads() const { return m_reads; }
    void ClearReads() { m_reads.clear(); }

private:
    struct Entry
    {
        std::string name;
        int type;
        bool geometry;
    };

    std::vector<std::string> NamesOf(int type) const
    {
        std::vector<std::string> names;
        for (const Entry& entry : m_nodes)
            if (entry.type == type)
                names.push_back(entry.name);
        return names;
    }

    std::vector<Entry> m_nodes;
    mutable std::vector<std::string> m_reads;
};
