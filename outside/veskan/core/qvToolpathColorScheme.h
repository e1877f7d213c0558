#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "foundation/misc/qvColor.h"

namespace tpgraphic
{

// Which colour the tool path takes for which value of the quantity a draw
// mode measures: an ordered list of (key text, colour). Keys are unique; two
// number keys of the same value count as the same key.
class qvToolpathColorScheme
{
public:
    // How the tool path is coloured. Modes 0 to 17 are offered to the user;
    // 18 is kept for the core's own use.
    enum ToolpathDrawModes
    {
        kPlain = 0,
        kByTool = 1,
        kByOperation = 2,
        kSequence = 3,
        kAngleScaleAxis1 = 4,
        kAngleScaleAxis2 = 5,
        kRotaryReversalAxis1 = 6,
        kRotaryReversalAxis2 = 7,
        kAngleChangeAxis1 = 8,
        kAngleChangeAxis2 = 9,
        kLinearReversal = 10,
        kOrientationChange = 11,
        kSegmentLength = 12,
        kMoveKind = 13,
        kLeadLink = 14,
        kCutting = 15,
        kAxisPole = 16,
        kToolAxisChange = 17,
        kReserved = 18
    };
    static constexpr int kLastDrawMode = kReserved;

    // What the per-tool and per-operation schemes know of one operation.
    struct OpInfoStruct
    {
        int m_operationIndex = 0; // 0-based
        int m_operationNumber = 0;
        int m_toolIndex = 0;
        int m_toolNumber = 0;
        std::string m_operationText;
        std::string m_toolText;

        bool operator==(const OpInfoStruct& other) const;
    };

    typedef std::pair<std::string, mmedia::qvColor> Entry;
    typedef std::vector<Entry>::const_iterator const_iterator;

    explicit qvToolpathColorScheme(int drawMode = kPlain) : m_drawMode(drawMode) {}

    int GetDrawMode() const { return m_drawMode; }
    void SetDrawMode(int mode) { m_drawMode = mode; }

    std::size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    const_iterator GetListBegin() const { return m_entries.begin(); }
    const_iterator GetListEnd() const { return m_entries.end(); }

    // False, with the outputs untouched, for an index outside the scheme.
    bool GetRGB(int index, std::string& key, float& red, float& green, float& blue) const;
    // Refuses an empty key and a key the scheme already holds.
    bool AddRGB(const std::string& key, float red, float green, float blue);
    // False when no entry has the key.
    bool EditRGB(const std::string& key, float red, float green, float blue);
    bool RemoveRGB(const std::string& key);
    // Renames an entry; refuses an empty new key and one another entry holds,
    // so that keys keep addressing one entry each.
    bool SetRGBProperty(const std::string& oldKey, const std::string& newKey);
    // Orders by key: numbers by value before texts, texts by text; equal
    // keys keep their order. With keysOnly the keys move and the colours
    // stay in place, so the n-th interval keeps its colour.
    void Sort(bool ascending, bool keysOnly);

    bool GetOpInfo(int index, OpInfoStruct& info) const;
    const std::vector<OpInfoStruct>& GetOpInfoList() const { return m_opInfo; }
    void SetOpInfoList(const std::vector<OpInfoStruct>& list) { m_opInfo = list; }

    bool operator==(const qvToolpathColorScheme& other) const;
    bool operator!=(const qvToolpathColorScheme& other) const { return !(*this == other); }

private:
    std::vector<Entry>::iterator Find(const std::string& key);
    bool Holds(const std::string& key, const Entry* except) const;

    int m_drawMode;
    std::vector<Entry> m_entries;
    std::vector<OpInfoStruct> m_opInfo;
};

} // namespace tpgraphic
