#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"
#include "verifier/util/qvvToolElement.h"

#include <array>
#include <cstdint>

namespace Verifier
{

// The verifier's wrapper of a foundation tool: its four elements, the
// host's tool id, its place in the engine's tool list and, per element,
// whether it cuts and whether it is simulated at all.
class qvvTool
{
public:
    typedef std::array<bool, kToolElementCount> ElementFlags;

    // An empty tool is refused; the elements get their dimensions at once.
    explicit qvvTool(const cadcam::qvConstToolPtr& tool);
    ~qvvTool();
    // The elements point back to their tool.
    qvvTool(const qvvTool&) = delete;
    qvvTool& operator=(const qvvTool&) = delete;

    const cadcam::qvConstToolPtr& GetTool() const { return m_tool; }
    // Index = element type; an index outside 0 to 3 throws std::out_of_range.
    const misc::qvAutoPointer<qvvToolElement>& GetElement(int32_t type) const
    {
        return m_elements.at(static_cast<size_t>(type));
    }

    int32_t GetToolId() const { return m_toolId; }
    void SetToolId(int32_t id) { m_toolId = id; }
    int32_t GetToolIndex() const { return m_toolIndex; }
    // Also gives each element its instance-id base index x 48 + type x 12.
    void SetToolIndex(int32_t index);

    // True: material the element removes is cut, not a collision.
    ElementFlags& GetCuttingPartFlags() { return m_cuttingPart; }
    const ElementFlags& GetCuttingPartFlags() const { return m_cuttingPart; }
    // True: the element is simulated even when it does not cut.
    ElementFlags& GetMoveModeFlags() { return m_moveMode; }
    const ElementFlags& GetMoveModeFlags() const { return m_moveMode; }

    // Defined with the archives (the foundation tool is construction data).
    template <class Archive> void serialize(Archive& archive, unsigned int version);

private:
    friend class boost::serialization::access;

    cadcam::qvConstToolPtr m_tool;
    std::array<misc::qvAutoPointer<qvvToolElement>, kToolElementCount> m_elements;
    int32_t m_toolId;
    int32_t m_toolIndex;
    ElementFlags m_cuttingPart;
    ElementFlags m_moveMode;
};

} // namespace Verifier
