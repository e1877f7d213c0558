#pragma once

#include "foundation/geometry/qvTPoint3d.h"
#include "foundation/geometry/qvTPointData.h"
#include "foundation/geometry/qvvVertexData.h"
#include "verifier/util/qvvColor.h"
#include "verifier/util/qvvColorScheme.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Verifier
{

// What the vertex colouring reads of the engine's simulated move list: the
// move a vertex value points at, and of that move its kind, operation, tool
// and the start and end of its tool trace. The move list provides it.
class qvvColoringMoveList
{
public:
    virtual ~qvvColoringMoveList() = default;

    // True when the list is not empty and the position lies within
    // [-1e-6, move count + 1e-6].
    virtual bool IsValidMovePosition(float position) const = 0;
    // The position truncated and clamped to [0, move count - 1].
    virtual uint32_t GetMoveIndex(float position) const = 0;
    virtual uint32_t GetMoveCount() const = 0;

    // The first field of the move record; 1 is the kind whose flagged
    // vertices are marked.
    virtual int32_t GetMoveKind(uint32_t move) const = 0;
    virtual int32_t GetMoveOperationId(uint32_t move) const = 0;
    // The integer id of the move's tool; an entry without a tool throws
    // misc::qvException "Accessing QV_NULL pointer".
    virtual int32_t GetMoveToolId(uint32_t move) const = 0;
    // The positions of the trace's start and end frames, and the tool axis
    // (0, 0, 1) turned by the orientation of each.
    virtual void GetMoveTrace(uint32_t move, cadcam::qvTPoint3d<float>& startPosition,
                              cadcam::qvTPoint3d<float>& endPosition,
                              cadcam::qvTPoint3d<float>& startAxis,
                              cadcam::qvTPoint3d<float>& endAxis) const = 0;
    // The centre of the move's trace when it is a helix; false for every
    // other trace kind.
    virtual bool GetMoveHelixCentre(uint32_t move, cadcam::qvTPoint3d<float>& centre) const
    {
        (void)move;
        (void)centre;
        return false;
    }
    // The radius of the move's tool; an entry without a tool throws
    // misc::qvException "Accessing QV_NULL pointer".
    virtual float GetMoveToolRadius(uint32_t move) const
    {
        (void)move;
        return 0.0f;
    }
};

// A mesh point followed by a second normal, as some triangulations emit it.
struct qvvExtendedMeshPoint : public cadcam::qvTPointData<float, qvvVertexData>
{
    float m_secondNormalX = 0.0f;
    float m_secondNormalY = 0.0f;
    float m_secondNormalZ = 1.0f;
};

// Turns the data of a workpiece vertex into its display colour for the
// active colour scheme. The engine owns one and sets its scheme, scales,
// mesh colour and move list; the renderers call ComputeColor per vertex,
// which only reads, so several threads may colour at once.
class qvvVertexDataVisualizer
{
public:
    typedef cadcam::qvTPoint3d<float> Vector;
    typedef cadcam::qvTPointData<float, qvvVertexData> MeshPoint;

    // The seven scales, in this order.
    enum ScaleIndex : int
    {
        TOOL_SCALE = 0,
        OPERATION_SCALE,
        DEVIATION_SCALE,
        SEGMENT_LENGTH_SCALE,
        HEIGHT_CHANGE_SCALE,
        ORIENTATION_CHANGE_SCALE,
        CHUNK_SCALE,
        SCALE_COUNT
    };

    // Scheme ids.
    static constexpr int32_t kSolidScheme = -1;
    static constexpr int32_t kToolScheme = 1;
    static constexpr int32_t kDeviationScheme = 2;
    static constexpr int32_t kSegmentLengthScheme = 3;
    static constexpr int32_t kOrientationChangeScheme = 4;
    static constexpr int32_t kStartAxisScheme = 5;
    static constexpr int32_t kOrientationDirectionScheme = 6;
    static constexpr int32_t kHeightChangeScheme = 7;
    static constexpr int32_t kMovePositionScheme = 8;
    static constexpr int32_t kOperationScheme = 9;
    static constexpr int32_t kChunkScheme = 10;

    // Scheme -1, empty scales, the default colour, no move list.
    qvvVertexDataVisualizer();

    // The scheme of a draw mode (qvVeskanVerifier::WorkpieceDrawModes); -1
    // for WDM_SOLID and for values outside the modes.
    static int32_t GetSchemeOfDrawMode(int32_t drawMode);

    void SetScheme(int32_t scheme) { m_scheme = scheme; }
    int32_t GetScheme() const { return m_scheme; }

    // An index outside the seven throws std::out_of_range.
    qvvColorScheme& GetScale(ScaleIndex index);
    const qvvColorScheme& GetScale(ScaleIndex index) const;

    // The start colour of every vertex and the alpha of every result.
    void SetMeshColor(const qvvColor& colour) { m_meshColor = colour; }
    const qvvColor& GetMeshColor() const { return m_meshColor; }

    // Not owned; null detaches. Must outlive its use here.
    void SetMoveList(const qvvColoringMoveList* moveList) { m_moveList = moveList; }
    const qvvColoringMoveList* GetMoveList() const { return m_moveList; }

    // Kept for the engine; the colouring does not read it.
    void SetSecondColor(const qvvColor& colour) { m_secondColor = colour; }
    const qvvColor& GetSecondColor() const { return m_secondColor; }

    // Read by the renderers' sharp-edge lines; the colouring does not read
    // them either.
    void SetSharpEdgesVisible(bool visible) { m_sharpEdges = visible ? 1 : 0; }
    bool GetSharpEdgesVisible() const { return m_sharpEdges != 0; }
    void SetSharpEdgeThreshold(float threshold) { m_sharpEdgeThreshold = threshold; }
    float GetSharpEdgeThreshold() const { return m_sharpEdgeThreshold; }

    // The value that deviation colouring uses for a vertex whose deviation
    // cannot be given (+2147483648): the smaller of the deviation scale's
    // offset and this process-wide value, which the height-field comparer
    // stores (the stock precision) before each calculation; 0 until then.
    static void SetComparerStockPrecision(float precision);
    static float GetComparerStockPrecision();

    // Writes the colour of the vertex for the current scheme. The two
    // vectors are not read. Nothing is written when the move list throws.
    void ComputeColor(const qvvVertexData& data, const Vector& position, const Vector& normal,
                      qvvColor& colour) const;
    void ComputeColor(const MeshPoint& point, const Vector& position, const Vector& normal,
                      qvvColor& colour) const;

    // The tool id of the move at this move position; -1 without a move list
    // or for a value that is no valid move position.
    int32_t GetMoveToolId(float value) const;

    // Accessors over point arrays; an index outside the array throws
    // std::out_of_range.
    static const qvvVertexData& GetVertexData(const std::vector<MeshPoint>& points,
                                              std::size_t index);
    static const MeshPoint& GetPoint(const std::vector<MeshPoint>& points, std::size_t index);
    static Vector GetPosition(const std::vector<MeshPoint>& points, std::size_t index);
    static void SetPosition(std::vector<MeshPoint>& points, std::size_t index,
                            const Vector& position);
    // Position, normal, value, marker and both flags.
    static void CopyPoint(std::vector<MeshPoint>& points, std::size_t index,
                          const MeshPoint& point);
    // The record's vertex data with its normal replaced by the second normal.
    // Returned by value: callers on several threads get their own copy.
    static qvvVertexData GetSecondNormalVertexData(const qvvExtendedMeshPoint& point);

private:
    // True when the mark rule applies: a move of kind 1 and a flagged vertex.
    bool IsMarked(const qvvVertexData& data, bool hasMove, uint32_t move) const;

    int32_t m_scheme;
    qvvColorScheme m_scales[SCALE_COUNT];
    qvvColor m_meshColor;
    const qvvColoringMoveList* m_moveList;
    // Set at construction and kept for the renderers' sharp edges; not read
    // by the colouring.
    int32_t m_sharpEdges;
    float m_sharpEdgeThreshold;
    qvvColor m_secondColor;
};

} // namespace Verifier
