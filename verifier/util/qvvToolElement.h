#pragma once

#include "foundation/geometry/qvTMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvRevolvedToolApproximation.h"
#include "verifier/util/qvvDisplayListOwner.h"

#include <cstdint>

namespace boost
{
namespace serialization
{
class access;
} // namespace serialization
} // namespace boost

namespace cadcam
{
template <class T> class qv2dContour;
} // namespace cadcam

namespace Verifier
{

class qvvTool;

// The four parts of a verifier tool; the value fixes an element's place in
// flag arrays, result bits and instance ids.
enum ToolElementType : int32_t
{
    CuttingEdge = 0,
    NonCuttingEdge = 1,
    Arbor = 2,
    Holder = 3,
};

constexpr int kToolElementCount = 4;

// One part of a verifier tool: simulated, reported and drawn on its own.
class qvvToolElement
{
public:
    // Ids per element: 2 (first) x 2 (second) x 3 (offset).
    static constexpr int32_t kIdsPerElement = 12;
    static constexpr int32_t kIdsPerTool = kIdsPerElement * kToolElementCount;
    static constexpr int32_t kNoDisplayList = -1;

    explicit qvvToolElement(ToolElementType type, qvvTool* ownerTool = nullptr);
    // Releases the display list first.
    ~qvvToolElement();
    qvvToolElement(const qvvToolElement&) = delete;
    qvvToolElement& operator=(const qvvToolElement&) = delete;

    // Base + (first ? 6 : 0) + (second ? 3 : 0) + k, k the first of the three
    // offsets equal to toolOffset (exact comparison).
    int32_t GetUniqueInstanceId(bool first, bool second, float toolOffset, float offset0,
                                float offset1, float offset2) const;

    // The part selection of the element's own part.
    cadcam::qvProfilePartFlags GetPartFlags() const;
    // Profiles of the own part and of the parts below (nearer the tip) and
    // above it; lower and upper may be null. All stay empty for a tool that
    // is not revolved.
    void GetProfileContours(cadcam::qv2dContour<double>& own, cadcam::qv2dContour<double>* lower,
                            cadcam::qv2dContour<double>* upper) const;

    // Diameter, height and distance to tip from the own profile (the wire's
    // dimensions for a wire tool).
    void ComputeDimensions();
    // Builds the mesh once, then drops the display list of the old one.
    void InitMesh();
    misc::qvAutoPointer<cadcam::qvTMesh<float>> GetMesh();

    // Releases the current list, then keeps the new owner.
    void SetDisplayListOwner(const misc::qvAutoPointer<qvvDisplayListOwner>& owner);
    // Builds the mesh, then keeps the output that holds the element's list.
    void SetMeshVisualizer(misc::qvAutoPointer<qvvDisplayListOwner> output);
    const misc::qvAutoPointer<qvvDisplayListOwner>& GetMeshVisualizer() const
    {
        return m_displayListOwner;
    }
    // Hands the list back to its owner; without an owner nothing can be
    // released and the id stays.
    void ReleaseDisplayList();
    int32_t GetDisplayList() const { return m_displayList; }
    void SetDisplayList(int32_t list) { m_displayList = list; }

    bool IsMeshReady() const { return m_meshReady; }
    ToolElementType GetType() const { return m_type; }
    qvvTool* GetOwnerTool() const { return m_ownerTool; }
    // The tool clears it when it goes before an element that is still shared.
    void SetOwnerTool(qvvTool* tool) { m_ownerTool = tool; }
    int32_t GetInstanceIdBase() const { return m_instanceIdBase; }
    void SetInstanceIdBase(int32_t base) { m_instanceIdBase = base; }
    float GetDiameter() const { return m_diameter; }
    float GetHeight() const { return m_height; }
    float GetDistanceToTip() const { return m_distanceToTip; }

    // Defined with the archives.
    template <class Archive> void serialize(Archive& archive, unsigned int version);

private:
    friend class boost::serialization::access;

    misc::qvAutoPointer<cadcam::qvTMesh<float>> m_mesh;
    bool m_meshReady;
    int32_t m_displayList;
    misc::qvAutoPointer<qvvDisplayListOwner> m_displayListOwner;
    qvvTool* m_ownerTool;
    ToolElementType m_type;
    int32_t m_instanceIdBase;
    float m_diameter;
    float m_height;
    float m_distanceToTip;
};

} // namespace Verifier
