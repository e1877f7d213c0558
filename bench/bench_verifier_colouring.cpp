// Cost of colouring one workpiece vertex: the renderers call ComputeColor
// once per emitted vertex, millions of times per frame.

#include "verifier/workpiece/qvvVertexDataVisualizer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace bench_verifier_colouring
{

using Verifier::qvvColor;
using Verifier::qvvVertexData;
using Verifier::qvvVertexDataVisualizer;

namespace
{

using Point = cadcam::qvTPoint3d<float>;

// Moves fills this by aggregate initialisation, so the order of the fields must match the list in
// its constructor.
struct Move
{
    int32_t kind;
    int32_t operationId;
    int32_t toolId;
    Point start;
    Point end;
    Point startAxis;
    Point endAxis;
};

// A random but repeatable tool path held in memory. The lookups by move index do not check their
// argument: it must be below GetMoveCount().
class Moves : public Verifier::qvvColoringMoveList
{
public:
    // Kind, operation and tool follow from the index, so neighbouring moves differ in kind and
    // tool while ten in a row share an operation. Move 25 has kind 1, operation 2 and tool 1.
    explicit Moves(std::size_t count)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
        std::uniform_real_distribution<float> tilt(-0.3f, 0.3f);
        Point position;
        Point axis(0.0f, 0.0f, 1.0f);
        for (std::size_t i = 0; i < count; ++i)
        {
            const Point next(coordinate(random), coordinate(random), coordinate(random) * 0.1f);
            const float tx = tilt(random);
            const float ty = tilt(random);
            // Normalises the vector (tx, ty, 1), so the axis has unit length and leans only
            // moderately from z.
            const float length = std::sqrt(tx * tx + ty * ty + 1.0f);
            const Point nextAxis(tx / length, ty / length, 1.0f / length);
            m_moves.push_back({static_cast<int32_t>(i % 3), static_cast<int32_t>(i / 10),
                               static_cast<int32_t>(i % 24), position, next, axis, nextAxis});
            // The end of this move becomes the start of the next, for the position as well as the
            // axis, which makes the path continuous.
            position = next;
            axis = nextAxis;
        }
    }

    // Rejects the value -1 that MakeVertices gives to untouched vertices. The position equal to
    // the move count, the end of the last move, is accepted.
    bool IsValidMovePosition(float position) const override
    {
        return !m_moves.empty() && position >= -1e-6f &&
               position <= static_cast<float>(m_moves.size()) + 1e-6f;
    }
    // The whole part of the position is the move, clamped to the list: with 1000 moves, 12.7 gives
    // 12 and 1000 gives 999. The list must not be empty, since size() - 1 is unsigned and would
    // wrap.
    uint32_t GetMoveIndex(float position) const override
    {
        const double index = std::trunc(static_cast<double>(position));
        const double last = static_cast<double>(m_moves.size() - 1);
        return static_cast<uint32_t>(std::fmin(last, std::fmax(0.0, index)));
    }
    uint32_t GetMoveCount() const override { return static_cast<uint32_t>(m_moves.size()); }
    int32_t GetMoveKind(uint32_t move) const override { return m_moves[move].kind; }
    int32_t GetMoveOperationId(uint32_t move) const override { return m_moves[move].operationId; }
    int32_t GetMoveToolId(uint32_t move) const override { return m_moves[move].toolId; }
    void GetMoveTrace(uint32_t move, Point& start, Point& end, Point& startAxis,
                      Point& endAxis) const override
    {
        const Move& m = m_moves[move];
        start = m.start;
        end = m.end;
        startAxis = m.startAxis;
        endAxis = m.endAxis;
    }

private:
    std::vector<Move> m_moves;
};

// Scales of the sizes the engine's defaults have.
void FillScales(qvvVertexDataVisualizer& visualizer)
{
    // Entry k of a scale lies at first + step * k. The deviation scale therefore runs from -8 to
    // 8, and the markers between -10 and 10 also fall beyond both of its ends.
    const struct
    {
        qvvVertexDataVisualizer::ScaleIndex index;
        int entries;
        float first;
        float step;
    } scales[] = {
        {qvvVertexDataVisualizer::TOOL_SCALE, 24, 0.0f, 1.0f},
        {qvvVertexDataVisualizer::OPERATION_SCALE, 24, 1.0f, 1.0f},
        {qvvVertexDataVisualizer::DEVIATION_SCALE, 9, -8.0f, 2.0f},
        {qvvVertexDataVisualizer::SEGMENT_LENGTH_SCALE, 12, 0.0f, 0.1f},
        {qvvVertexDataVisualizer::HEIGHT_CHANGE_SCALE, 12, -1.0f, 0.2f},
        {qvvVertexDataVisualizer::ORIENTATION_CHANGE_SCALE, 12, 0.0f, 0.1f},
        {qvvVertexDataVisualizer::CHUNK_SCALE, 20, 1.0f, 1.0f},
    };
    for (const auto& scale : scales)
        for (int k = 0; k < scale.entries; ++k)
            visualizer.GetScale(scale.index)
                .Add(scale.first + scale.step * k, k / 24.0f, 1.0f - k / 24.0f, 0.5f);
}

std::vector<qvvVertexData> MakeVertices(std::size_t count, float moves)
{
    std::mt19937 random(11);
    // For 1000 moves the draw runs from -200 to 1000, so about one value in six is negative and
    // becomes -1.
    std::uniform_real_distribution<float> value(-0.2f * moves, moves);
    std::uniform_real_distribution<float> marker(-10.0f, 10.0f);
    std::vector<qvvVertexData> vertices(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // A fifth untouched (value -1), a few flagged.
        const float v = value(random);
        vertices[i].m_value = v < 0.0f ? -1.0f : v;
        vertices[i].m_marker = marker(random);
        vertices[i].m_flag = i % 7 == 0 ? 1 : 0;
    }
    return vertices;
}

void BM_ComputeColor(benchmark::State& state)
{
    constexpr std::size_t kMoves = 1000;
    constexpr std::size_t kVertices = 4096;
    // Declared before the visualizer, which is given its address, and so destroyed after it.
    const Moves moves(kMoves);
    qvvVertexDataVisualizer visualizer;
    FillScales(visualizer);
    visualizer.SetMoveList(&moves);
    visualizer.SetMeshColor(qvvColor(uint8_t(227), uint8_t(200), uint8_t(127)));
    visualizer.SetScheme(static_cast<int32_t>(state.range(0)));
    const std::vector<qvvVertexData> vertices = MakeVertices(kVertices, kMoves);

    const Point unused;
    unsigned sum = 0;
    for (auto _ : state)
    {
        // One benchmark iteration colours all 4096 vertices, so the loop overhead of the library
        // is spread over many calls.
        for (const qvvVertexData& vertex : vertices)
        {
            qvvColor colour;
            visualizer.ComputeColor(vertex, unused, unused, colour);
            // Uses each result, so that the colour computation cannot be dropped as dead code. The
            // sum may wrap, which is well defined for unsigned.
            sum += colour.GetRedByte();
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts vertices, not iterations. The counter below divides the time by vertices * 1e-9: an
    // iteration of 40.96 microseconds shows as 10.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));
    // Shown with the library's "s" suffix for inverted rates; the number is ns.
    state.counters["ns_per_vertex"] = benchmark::Counter(
        static_cast<double>(kVertices) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

// Schemes -1 (solid), 1 tool, 2 deviation, 3 segment length, 4 orientation
// change, 5, 6, 7 height change, 8, 9 operation, 10 chunks.
BENCHMARK(BM_ComputeColor)->ArgName("scheme")->DenseRange(-1, 10, 1);

} // namespace bench_verifier_colouring
