/*
 * Checks how a visualizer turns the data of one mesh vertex into a colour. The vertex value is a
 * position in a move list; the scheme decides whether the key comes from the move there or from
 * the vertex marker, and a colour scale usually maps that key to a colour. The fixture supplies
 * three moves of known geometry, and several tests fill the scale with a narrow probe that shows
 * the expected colour just for the right key. The mesh colour is the fallback for missing moves,
 * unset markers and empty scales, and its alpha carries over to the coloured results.
 */
#include "verifier/workpiece/qvvVertexDataVisualizer.h"

#include "foundation/misc/qvException.h"
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvEngineDebug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace test_vertex_colouring
{

namespace
{

using Verifier::qvvColor;
using Verifier::qvvColorScheme;
using Verifier::qvvVertexData;
using Verifier::qvvVertexDataVisualizer;
using Point = cadcam::qvTPoint3d<float>;
using Visualizer = qvvVertexDataVisualizer;

// Both sentinels are powers of two (-2^31 and 2^31), so a float holds them exactly and they
// survive the trip through the marker field unchanged.
constexpr float kUnset = -2147483648.0f;
// Not the same as unset: the deviation scheme replaces it by a substitute key, while the chunk
// scheme keeps the mesh colour for it.
constexpr float kNoDeviation = 2147483648.0f;
// Close to the largest float, so the last entry of a scale takes in practically every finite key
// above the one before it.
constexpr float kOpenEnd = 3e38f;
constexpr double kPi = 3.141592653589793;

// Three colours that no rule produces by itself.
const qvvColor kBelow(uint8_t(10), uint8_t(20), uint8_t(30));
const qvvColor kInside(uint8_t(40), uint8_t(50), uint8_t(60));
const qvvColor kAbove(uint8_t(70), uint8_t(80), uint8_t(90));
// Alpha 77 differs from the 127 that Add gives its entries and from the 204 of a fresh second
// colour, so an alpha taken from the wrong place shows up.
const qvvColor kMesh(uint8_t(200), uint8_t(190), uint8_t(180), uint8_t(77));

// Builds the expected result of a scale lookup: red, green and blue come from the entry, alpha
// comes from the mesh colour.
qvvColor WithMeshAlpha(const qvvColor& colour)
{
    return qvvColor(colour.GetRedByte(), colour.GetGreenByte(), colour.GetBlueByte(),
                    kMesh.GetAlphaByte());
}

// Appends at the end and does not sort as Add does, so callers must add ascending values wherever
// the scale is searched by value.
void AddEntry(qvvColorScheme& scale, float value, const qvvColor& colour)
{
    scale.push_back(qvvColorScheme::Entry(value, colour));
}

// A scale that gives kInside exactly for keys in (low, high], kBelow below
// and kAbove above (and for NaN).
void MakeProbe(qvvColorScheme& scale, float low, float high)
{
    scale.clear();
    // An entry colours the keys up to and including its own value. The key low is therefore still
    // kBelow, and high is still kInside.
    AddEntry(scale, low, kBelow);
    AddEntry(scale, high, kInside);
    AddEntry(scale, kOpenEnd, kAbove);
}

// A probe that accepts only the float `key` itself.
void MakeExactProbe(qvvColorScheme& scale, float key)
{
    // The lower bound is the next float below the key, so the half-open interval holds a single
    // value. For key 0 the bound is the smallest negative denormal.
    MakeProbe(scale, std::nextafter(key, -std::numeric_limits<float>::infinity()), key);
}

// A probe that accepts keys within a relative band around `key`.
void MakeNearProbe(qvvColorScheme& scale, double key)
{
    // The band allows for rounding in keys that go through roots or angles. Key 5 gets 0.00005 on
    // each side and key 900000 gets 9; the floor of 1e-9 keeps the band from closing for keys near
    // zero.
    const double band = std::max(1e-9, std::fabs(key) * 1e-5);
    MakeProbe(scale, static_cast<float>(key - band), static_cast<float>(key + band));
}

// SetUp and some tests fill this by position in braces, so a new or moved field changes the
// meaning of those lists.
struct Move
{
    // Flagged vertices get the mark colour on moves of kind 1; the tests use kind 0 as the
    // counterexample.
    int32_t kind;
    int32_t operationId;
    int32_t toolId;
    // When false, asking for the tool id throws instead of returning toolId.
    bool hasTool;
    Point start;
    Point end;
    Point startAxis;
    Point endAxis;
};

// The move list as the engine's list answers: positions within
// [-1e-6, count + 1e-6] are valid, the index is truncated and clamped.
class FakeMoves : public Verifier::qvvColoringMoveList
{
public:
    // Public so that a test can append or edit moves after SetUp. The visualizer was given the
    // address of the list, so it sees such changes.
    std::vector<Move> m_moves;

    bool IsValidMovePosition(float position) const override
    {
        // The empty check comes first because GetMoveIndex needs at least one move. NaN fails both
        // comparisons and is invalid too. With three moves 3.0000005 is accepted and 3.1 is not.
        return !m_moves.empty() && position >= -1e-6f &&
               position <= static_cast<float>(m_moves.size()) + 1e-6f;
    }
    uint32_t GetMoveIndex(float position) const override
    {
        const double index = std::trunc(static_cast<double>(position));
        const double last = static_cast<double>(m_moves.size() - 1);
        // With three moves, 3.0000005 truncates to 3 and is clamped to 2, the last move; -5e-7
        // truncates to zero and gives move 0. A position on a whole number belongs to the move
        // that starts there.
        return static_cast<uint32_t>(std::min(last, std::max(0.0, index)));
    }
    uint32_t GetMoveCount() const override { return static_cast<uint32_t>(m_moves.size()); }
    int32_t GetMoveKind(uint32_t move) const override { return m_moves.at(move).kind; }
    int32_t GetMoveOperationId(uint32_t move) const override
    {
        return m_moves.at(move).operationId;
    }
    int32_t GetMoveToolId(uint32_t move) const override
    {
        // The test for a tool-less move expects this text to arrive unchanged through
        // ComputeColor.
        if (!m_moves.at(move).hasTool)
            throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
        return m_moves.at(move).toolId;
    }
    void GetMoveTrace(uint32_t move, Point& start, Point& end, Point& startAxis,
                      Point& endAxis) const override
    {
        const Move& m = m_moves.at(move);
        start = m.start;
        end = m.end;
        startAxis = m.startAxis;
        endAxis = m.endAxis;
    }
};

const Point kZ(0.0f, 0.0f, 1.0f);
const Point kOrigin(0.0f, 0.0f, 0.0f);

// Gives each test a fresh visualizer wired to the same three moves. The scales are left for the
// test to fill.
class VertexColouring : public ::testing::Test
{
protected:
    // The whole part of a vertex value picks the move: 0.5 lies in move 0, 1.5 in move 1 and 2.9
    // in move 2. The expected keys in the tests are worked out from these three traces, so
    // changing one of them invalidates those numbers.
    void SetUp() override
    {
        // 0: a kind-1 move of length 5 along (3, 4, 0), vertical axis.
        m_moves.m_moves.push_back({1, 7, 3, true, kOrigin, Point(3, 4, 0), kZ, kZ});
        // 1: a turn on the spot from +z to +x.
        m_moves.m_moves.push_back(
            {0, 8, 4, true, Point(1, 1, 1), Point(1, 1, 1), kZ, Point(1, 0, 0)});
        // 2: a 45 degree climb with a vertical axis.
        m_moves.m_moves.push_back({0, 9, 5, true, kOrigin, Point(1, 0, 1), kZ, kZ});
        m_visualizer.SetMeshColor(kMesh);
        m_visualizer.SetMoveList(&m_moves);
    }

    // Sets the three fields that the colouring tests vary. By default a vertex has an unset marker
    // and no flag, so schemes that read the marker have nothing to show.
    static qvvVertexData Vertex(float value, float marker = kUnset, uint8_t flag = 0)
    {
        qvvVertexData data;
        data.m_value = value;
        data.m_marker = marker;
        data.m_flag = flag;
        return data;
    }

    // Passes default points for the two position arguments, since the expected colours here rest
    // on the vertex data and the moves alone.
    qvvColor Colour(const qvvVertexData& data) const
    {
        qvvColor colour;
        m_visualizer.ComputeColor(data, Point(), Point(), colour);
        return colour;
    }

    // Returns a reference, so entries added or cleared through it act on the next colour computed.
    qvvColorScheme& Scale(Visualizer::ScaleIndex index) { return m_visualizer.GetScale(index); }

    // Declared before the visualizer and so destroyed after it: the visualizer never holds the
    // address of a dead list.
    FakeMoves m_moves;
    Visualizer m_visualizer;
};

// Solid mode and the values 8 and -1 have no scheme and answer -1, which is also the scheme a new
// visualizer starts with.
TEST(VertexColouringSetup, DrawModesSelectTheirSchemes)
{
    const struct
    {
        int32_t drawMode;
        int32_t scheme;
    } cases[] = {
        {qvVeskanVerifier::WDM_SOLID, -1},
        {qvVeskanVerifier::WDM_DEVIATION, 2},
        {qvVeskanVerifier::WDM_TOOL, 1},
        {qvVeskanVerifier::WDM_OPERATION, 9},
        {qvVeskanVerifier::WDM_TOOL_PATH_SEGMENT_LENGTH, 3},
        {qvVeskanVerifier::WDM_HEIGHT_CHANGE, 7},
        {qvVeskanVerifier::WDM_ORIENTATION_CHANGE, 4},
        {qvVeskanVerifier::WDM_CHUNKS, 10},
        {8, -1},
        {-1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.drawMode);
        EXPECT_EQ(c.scheme, Visualizer::GetSchemeOfDrawMode(c.drawMode));
    }

    const Visualizer fresh;
    EXPECT_EQ(-1, fresh.GetScheme());
    EXPECT_EQ(nullptr, fresh.GetMoveList());
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(204)), fresh.GetSecondColor());
    // SCALE_COUNT is one past the last index, so it is the first value that the bounds check has
    // to refuse.
    EXPECT_THROW(fresh.GetScale(Visualizer::SCALE_COUNT), std::out_of_range);
}

TEST(VertexColouringScale, StepsCoverHalfOpenIntervals)
{
    qvvColorScheme scale;
    qvvColor colour = kMesh;
    // An empty scale answers false and leaves the output as it was. Callers rely on this to keep a
    // colour they set beforehand.
    EXPECT_FALSE(scale.GetValueColor(1.0f, colour));
    EXPECT_EQ(kMesh, colour);

    AddEntry(scale, -1.0f, kBelow);
    EXPECT_TRUE(scale.GetValueColor(1e30f, colour));
    EXPECT_EQ(kBelow, colour) << "one entry colours every value";

    AddEntry(scale, 1.0f, kInside);
    AddEntry(scale, kOpenEnd, kAbove);
    // The entries now stand at -1, 1 and 3e38. A value equal to an entry belongs to that entry,
    // and the next float above -1 already belongs to the following one. Infinity and NaN match no
    // upper bound and end at the last colour.
    const struct
    {
        float value;
        qvvColor expected;
    } cases[] = {
        {-5.0f, kBelow},
        {-1.0f, kBelow},
        {std::nextafter(-1.0f, 0.0f), kInside},
        {0.0f, kInside},
        {1.0f, kInside},
        {1.0001f, kAbove},
        {std::numeric_limits<float>::infinity(), kAbove},
        {std::numeric_limits<float>::quiet_NaN(), kAbove},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(scale.GetValueColor(c.value, colour));
        EXPECT_EQ(c.expected, colour);
    }
}

// Add returns the index at which it inserted. 2 goes to 0, then 1 goes before it at 0, and the
// second 2 lands at 1, ahead of the older 2, which moves to index 2.
TEST(VertexColouringScale, AddKeepsOrderAndClampsChannels)
{
    qvvColorScheme scale;
    EXPECT_EQ(0, scale.Add(2.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(0, scale.Add(1.0f, 0.0f, 0.0f, 0.0f));
    // An equal value goes before the entries it equals.
    EXPECT_EQ(1, scale.Add(2.0f, 1.5f, -0.2f, 0.5f));
    ASSERT_EQ(3, scale.GetCount());
    // Channels are clamped to 0..1 and then truncated: 1.5 gives 255, -0.2 gives 0, and 0.5 * 255
    // = 127.5 gives 127. The alpha is 127 for each added entry, whatever its colour.
    EXPECT_EQ(qvvColor(uint8_t(255), uint8_t(0), uint8_t(127), uint8_t(127)), scale[1].second);
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(127)), scale[2].second);
    // Neither the limit nor the offset was set here, so these are the values a scale shows after
    // additions alone.
    EXPECT_FLOAT_EQ(-0.1f, scale.GetLimit());
    EXPECT_FLOAT_EQ(0.0f, scale.GetOffset());
}

TEST_F(VertexColouring, ChunkLabelsTakeEntriesModuloTheScaleSize)
{
    m_visualizer.SetScheme(Visualizer::GetSchemeOfDrawMode(qvVeskanVerifier::WDM_CHUNKS));
    const qvvColor entries[] = {kBelow, kInside, kAbove};
    // Entry values do not matter to chunks: only positions do.
    AddEntry(Scale(Visualizer::CHUNK_SCALE), 100.0f, entries[0]);
    AddEntry(Scale(Visualizer::CHUNK_SCALE), 200.0f, entries[1]);
    AddEntry(Scale(Visualizer::CHUNK_SCALE), 300.0f, entries[2]);

    const struct
    {
        // The marker is truncated and taken modulo 3: 5.7 becomes 5 and picks entry 2, 7000000
        // leaves 1, and 2147483520, the largest float below 2^31, leaves 0. -0.5 truncates to 0
        // and still counts as a label, while -1, both sentinels and NaN do not.
        float marker;
        int entry; // -1: the mesh colour
    } cases[] = {
        {0.0f, 0}, {1.0f, 1},          {2.0f, 2},          {3.0f, 0},
        {5.7f, 2}, {-0.5f, 0},         {-1.0f, -1},        {kUnset, -1},
        {7e6f, 1}, {kNoDeviation, -1}, {2147483520.0f, 0}, {std::nanf(""), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.marker);
        const qvvColor expected = c.entry < 0 ? kMesh : WithMeshAlpha(entries[c.entry]);
        // The value -1 means no move, which shows that chunk colours come from the marker alone.
        EXPECT_EQ(expected, Colour(Vertex(-1.0f, c.marker)));
    }

    // With no entries there is nothing to take the modulo by, so the mesh colour has to stay.
    Scale(Visualizer::CHUNK_SCALE).clear();
    EXPECT_EQ(kMesh, Colour(Vertex(-1.0f, 1.0f)));
}

TEST_F(VertexColouring, UnsetDeviationKeepsTheMeshColour)
{
    m_visualizer.SetScheme(Visualizer::GetSchemeOfDrawMode(qvVeskanVerifier::WDM_DEVIATION));
    // The probe accepts just -0.25, so a match proves that the marker itself is the key, with no
    // scaling or offset applied.
    MakeExactProbe(Scale(Visualizer::DEVIATION_SCALE), -0.25f);
    // Were the sentinel looked up as a number, it would lie far below the probe and give kBelow.
    EXPECT_EQ(kMesh, Colour(Vertex(0.5f, kUnset)));
    EXPECT_EQ(WithMeshAlpha(kInside), Colour(Vertex(0.5f, -0.25f)));
    EXPECT_EQ(WithMeshAlpha(kInside), Colour(Vertex(-1.0f, -0.25f)))
        << "without the debug setting untouched areas are not reflected";
}

TEST_F(VertexColouring, UnknownDeviationTakesTheSmallerOfOffsetAndStockPrecision)
{
    m_visualizer.SetScheme(2);
    qvvColorScheme& scale = Scale(Visualizer::DEVIATION_SCALE);
    // The key is min(offset, precision). The third case has a negative offset, which wins over a
    // precision of 0.
    const struct
    {
        float offset;
        float precision;
        float key;
    } cases[] = {{0.5f, 0.2f, 0.2f}, {0.5f, 0.8f, 0.5f}, {-0.3f, 0.0f, -0.3f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.precision);
        // The precision belongs to the class and not to one visualizer.
        Visualizer::SetComparerStockPrecision(c.precision);
        MakeExactProbe(scale, c.key);
        scale.SetOffset(c.offset);
        EXPECT_EQ(WithMeshAlpha(kInside), Colour(Vertex(0.5f, kNoDeviation)));
    }
    // Without this reset the last precision would carry over into later tests of the same process.
    Visualizer::SetComparerStockPrecision(0.0f);
}

TEST_F(VertexColouring, EachSchemeColoursByItsHandComputedKey)
{
    const double root2 = std::sqrt(2.0);
    const struct
    {
        const char* name;
        int32_t scheme;
        // Schemes 5 and 8 have no scale of their own and look their keys up in the deviation
        // scale.
        Visualizer::ScaleIndex scale;
        float value;
        // Worked out by hand from the SetUp moves. Scheme 3 takes the length of the whole move, so
        // value 2.9 still gives sqrt(2). Scheme 8 divides the position by the move count: 1.5 / 3
        // = 0.5.
        double key;
    } cases[] = {
        {"tool id", 1, Visualizer::TOOL_SCALE, 0.5f, 3.0},
        {"operation id", 9, Visualizer::OPERATION_SCALE, 1.0f, 8.0},
        {"segment length 3-4-5", 3, Visualizer::SEGMENT_LENGTH_SCALE, 0.2f, 5.0},
        {"segment length of the climb", 3, Visualizer::SEGMENT_LENGTH_SCALE, 2.9f, root2},
        // 90 degrees over no length: the length counts as 0.0001.
        {"turn on the spot", 4, Visualizer::ORIENTATION_CHANGE_SCALE, 1.5f, 90.0 / 0.0001},
        {"no turn", 4, Visualizer::ORIENTATION_CHANGE_SCALE, 2.0f, 0.0},
        {"start axis z / 3", 5, Visualizer::DEVIATION_SCALE, 0.0f, 1.0 / 3.0},
        {"climb of 45 degrees", 7, Visualizer::HEIGHT_CHANGE_SCALE, 2.0f, 45.0},
        {"flat move", 7, Visualizer::HEIGHT_CHANGE_SCALE, 0.0f, 0.0},
        {"no translation", 7, Visualizer::HEIGHT_CHANGE_SCALE, 1.0f, 0.0},
        {"move position share", 8, Visualizer::DEVIATION_SCALE, 1.5f, 0.5},
        // The last valid position lies a little beyond the count.
        {"share clamped to 1", 8, Visualizer::DEVIATION_SCALE, 3.0000005f, 1.0},
        {"share clamped to 0", 8, Visualizer::DEVIATION_SCALE, -5e-7f, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_visualizer.SetScheme(c.scheme);
        // Keys of 0 and 1 must come out exactly, so a single float is accepted. This also proves
        // the clamping: -5e-7 / 3 unclamped would fall below the probe and give kBelow.
        if (c.key == 0.0 || c.key == 1.0)
            MakeExactProbe(Scale(c.scale), static_cast<float>(c.key));
        else
            MakeNearProbe(Scale(c.scale), c.key);
        EXPECT_EQ(WithMeshAlpha(kInside), Colour(Vertex(c.value)));
        // Without a move the schemes that read one keep the mesh colour.
        EXPECT_EQ(kMesh, Colour(Vertex(-1.0f))) << "no move";
        EXPECT_EQ(kMesh, Colour(Vertex(3.1f))) << "beyond the last move";
        // Clearing also matters for the next case, since several cases share a scale.
        Scale(c.scale).clear();
        EXPECT_EQ(kMesh, Colour(Vertex(c.value))) << "empty scale";
    }
}

TEST_F(VertexColouring, OrientationDirectionWritesTheDirectionBytes)
{
    // No scale is filled for this scheme, because the colour is computed straight from the
    // direction of the turn.
    m_visualizer.SetScheme(6);
    // Move 1 turns from +z to +x: d = (1, 0, -1) / sqrt(2), and each byte is
    // trunc((d * 0.5 + 0.5) * 255): 0.85355 * 255 = 217.66, 127.5, 37.34.
    EXPECT_EQ(qvvColor(uint8_t(217), uint8_t(127), uint8_t(37), kMesh.GetAlphaByte()),
              Colour(Vertex(1.0f)));
    // Moves 0 and 2 keep their axis: no direction, so the mesh colour, and no
    // error from a per-vertex call.
    EXPECT_EQ(kMesh, Colour(Vertex(0.0f)));
    EXPECT_EQ(kMesh, Colour(Vertex(2.0f)));
}

TEST_F(VertexColouring, OppositeAxesKeepTheMeshColourForHeightChange)
{
    // Becomes move 3, so the list now has four moves and value 3 lies at its start. The start and
    // end axes add up to zero, which leaves no mean axis to measure a climb against.
    m_moves.m_moves.push_back({0, 0, 0, true, kOrigin, Point(0, 0, 1), kZ, Point(0, 0, -1)});
    m_visualizer.SetScheme(7);
    // The probe is wide enough for any angle in degrees, and NaN would give kAbove. The mesh
    // colour can therefore appear only if no key was looked up.
    MakeProbe(Scale(Visualizer::HEIGHT_CHANGE_SCALE), -1000.0f, 1000.0f);
    EXPECT_EQ(kMesh, Colour(Vertex(3.0f)));
}

TEST_F(VertexColouring, UnitVectorsThatRoundPastOneGiveNoNaN)
{
    // Slightly longer than 1; normalised, its dot product with itself rounds
    // to 1 + 2^-52, outside the domain of acos and asin.
    const Point axis(-0.10922563076019287f, 0.4430801570415497f, 0.889803409576416f);
    const double length =
        std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    const double nx = axis.x / length, ny = axis.y / length, nz = axis.z / length;
    // Guards the premise: if the sum did not exceed 1 on some platform, the checks below would
    // pass without testing the rounding case.
    ASSERT_GT(nx * nx + ny * ny + nz * nz, 1.0) << "the case must round past 1";

    // A move along the axis with the axis unchanged: no orientation change,
    // and a climb of 90 degrees.
    m_moves.m_moves.push_back({0, 0, 0, true, kOrigin, axis, axis, axis});
    const float value = 3.0f;

    m_visualizer.SetScheme(4);
    // An angle from acos of a value above 1 would be NaN and land in kAbove, so this probe tells a
    // clamped 0 from a NaN.
    MakeExactProbe(Scale(Visualizer::ORIENTATION_CHANGE_SCALE), 0.0f);
    EXPECT_EQ(WithMeshAlpha(kInside), Colour(Vertex(value)));

    m_visualizer.SetScheme(7);
    // The climb is the angle between the move and the plane across the axis: 0 for a flat move
    // under a vertical axis, 90 for a move along the axis.
    MakeNearProbe(Scale(Visualizer::HEIGHT_CHANGE_SCALE), 90.0);
    EXPECT_EQ(WithMeshAlpha(kInside), Colour(Vertex(value)));
}

TEST_F(VertexColouring, FlaggedVerticesOfKindOneMovesAreMarked)
{
    // The mark is a fixed red that takes its alpha from the mesh colour, just as scale colours do.
    const qvvColor mark(uint8_t(255), uint8_t(51), uint8_t(51), kMesh.GetAlphaByte());
    // A single entry colours every key, so kInside shows that the scale was used and the mark was
    // not.
    AddEntry(Scale(Visualizer::TOOL_SCALE), 100.0f, kInside);
    AddEntry(Scale(Visualizer::OPERATION_SCALE), 100.0f, kInside);
    AddEntry(Scale(Visualizer::SEGMENT_LENGTH_SCALE), 100.0f, kInside);
    // The mark applies to schemes -1, 1 and 9 and goes ahead of their normal colour. It needs a
    // flag, a valid move and kind 1 together; flag 7 marks as well, so the flag is not compared
    // with 1.
    const struct
    {
        int32_t scheme;
        float value;
        uint8_t flag;
        qvvColor expected;
    } cases[] = {
        {-1, 0.5f, 1, mark},
        {-1, 0.5f, 0, kMesh},
        {-1, 1.5f, 1, kMesh},  // kind 0
        {-1, -1.0f, 1, kMesh}, // no move
        {1, 0.5f, 1, mark},
        {1, 1.5f, 1, WithMeshAlpha(kInside)},
        {9, 0.5f, 7, mark},
        {3, 0.5f, 1, WithMeshAlpha(kInside)}, // no mark rule in the other schemes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.scheme) + " at " + std::to_string(c.value));
        m_visualizer.SetScheme(c.scheme);
        EXPECT_EQ(c.expected, Colour(Vertex(c.value, kUnset, c.flag)));
    }
}

TEST_F(VertexColouring, EverySchemeKeepsTheMeshAlpha)
{
    // Alpha 250 in each scale entry must not reach the result.
    for (int index = 0; index < Visualizer::SCALE_COUNT; ++index)
        AddEntry(Scale(static_cast<Visualizer::ScaleIndex>(index)), 0.0f,
                 qvvColor(uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(250)));
    // The range covers the schemes 1 to 10 and also -2, -1, 0 and 11, which colour by no scale.
    for (int32_t scheme = -2; scheme <= 11; ++scheme)
    {
        // Visits a kind-1 move, where the set flag can bring in the mark, then a turning move,
        // then no move at all.
        for (float value : {0.5f, 1.5f, -1.0f})
        {
            SCOPED_TRACE(std::to_string(scheme) + " at " + std::to_string(value));
            m_visualizer.SetScheme(scheme);
            EXPECT_EQ(kMesh.GetAlphaByte(), Colour(Vertex(value, 1.0f, 1)).GetAlphaByte());
        }
    }
}

TEST_F(VertexColouring, ToolIdsComeFromTheMoveAtTheValue)
{
    EXPECT_EQ(3, m_visualizer.GetMoveToolId(0.0f));
    EXPECT_EQ(4, m_visualizer.GetMoveToolId(1.999f));
    // 3 is still a valid position for three moves and is clamped to the last one, whose tool id is
    // 5.
    EXPECT_EQ(5, m_visualizer.GetMoveToolId(3.0f));
    EXPECT_EQ(-1, m_visualizer.GetMoveToolId(-1.0f));
    EXPECT_EQ(-1, m_visualizer.GetMoveToolId(3.1f));
    // A null list is a permitted state and answers -1, as an invalid position does.
    m_visualizer.SetMoveList(nullptr);
    EXPECT_EQ(-1, m_visualizer.GetMoveToolId(0.0f));
}

TEST_F(VertexColouring, AToolLessMoveFailsAndLeavesTheColourArgument)
{
    m_moves.m_moves[0].hasTool = false;
    m_visualizer.SetScheme(1);
    // Starts from a colour that the mesh fallback cannot produce, so any write before the
    // exception is noticed below.
    qvvColor colour = kAbove;
    try
    {
        m_visualizer.ComputeColor(Vertex(0.5f), Point(), Point(), colour);
        // FAIL returns from the test and throws nothing, so the handler below does not catch it.
        FAIL() << "no error";
    }
    catch (const misc::qvException& e)
    {
        EXPECT_EQ("Accessing QV_NULL pointer", e.GetErrorMessage());
    }
    EXPECT_EQ(kAbove, colour);
}

TEST(VertexColouringPoints, AccessorsCopyEveryFieldAndSecondNormalsReplaceTheNormal)
{
    using MeshPoint = Visualizer::MeshPoint;
    MeshPoint source;
    source.x = 1.0f;
    source.y = 2.0f;
    source.z = 3.0f;
    // In order: normal x, y and z, value, marker, flag and pending. Both bytes are 1 so that a
    // field left at zero by the copy is seen.
    source.m_data = {0.6f, 0.8f, 0.0f, 4.5f, 6.0f, 1, 1};
    std::vector<MeshPoint> points(2);
    Visualizer::CopyPoint(points, 1, source);
    const qvvVertexData& copied = Visualizer::GetVertexData(points, 1);
    EXPECT_EQ(0.6f, copied.m_normalX);
    EXPECT_EQ(0.8f, copied.m_normalY);
    EXPECT_EQ(0.0f, copied.m_normalZ);
    EXPECT_EQ(4.5f, copied.m_value);
    EXPECT_EQ(6.0f, copied.m_marker);
    EXPECT_EQ(1, copied.m_flag);
    EXPECT_EQ(1, copied.m_pending);
    const Point position = Visualizer::GetPosition(points, 1);
    EXPECT_EQ(1.0f, position.x);
    EXPECT_EQ(2.0f, position.y);
    EXPECT_EQ(3.0f, position.z);
    // Index 2 equals the size, the first index out of range; both accessors have to check it and
    // throw.
    EXPECT_THROW(Visualizer::CopyPoint(points, 2, source), std::out_of_range);
    EXPECT_THROW(Visualizer::GetVertexData(points, 2), std::out_of_range);

    Verifier::qvvExtendedMeshPoint extended;
    extended.m_data = source.m_data;
    extended.m_secondNormalX = 0.0f;
    extended.m_secondNormalY = -1.0f;
    extended.m_secondNormalZ = 0.0f;
    // Returns the vertex data by value with the normal swapped for the second one; value, marker,
    // flag and pending stay those of the source.
    const qvvVertexData data = Visualizer::GetSecondNormalVertexData(extended);
    EXPECT_EQ(0.0f, data.m_normalX);
    EXPECT_EQ(-1.0f, data.m_normalY);
    EXPECT_EQ(0.0f, data.m_normalZ);
    EXPECT_EQ(4.5f, data.m_value);
    EXPECT_EQ(6.0f, data.m_marker);
    EXPECT_EQ(1, data.m_flag);
    EXPECT_EQ(1, data.m_pending);

    // A mesh point is coloured by its vertex data.
    Visualizer visualizer;
    // Chunk colouring needs neither a move list nor a mesh colour, so this bare visualizer is
    // enough.
    visualizer.SetScheme(10);
    AddEntry(visualizer.GetScale(Visualizer::CHUNK_SCALE), 0.0f, kBelow);
    AddEntry(visualizer.GetScale(Visualizer::CHUNK_SCALE), 0.0f, kInside);
    qvvColor colour;
    visualizer.ComputeColor(source, Point(), Point(), colour);
    EXPECT_EQ(kBelow, colour) << "marker 6 picks entry 6 mod 2 = 0, with the default alpha";
}

// Colouring with settings of its own folder.
class VertexColouringSettings : public VertexColouring
{
protected:
    // Installs the settings first and clears the capture afterwards, so lines written while the
    // settings load are not counted by the test.
    void Start(const std::string& ini)
    {
        m_settings = std::make_unique<qvvtest::ScopedDebugSettings>(ini);
        m_capture.Clear();
    }
    // Ends the settings before any member is destroyed, while the capture and the visualizer still
    // exist.
    void TearDown() override { m_settings.reset(); }

    qvvtest::DebugCapture m_capture;
    std::unique_ptr<qvvtest::ScopedDebugSettings> m_settings;
};

TEST_F(VertexColouringSettings, UnknownSchemesWarnAndKeepTheMeshColour)
{
    Start("[DebugEngine]\nShowDebugMessages=1\n");
    for (int32_t scheme : {0, 11, -2})
    {
        SCOPED_TRACE(scheme);
        m_capture.Clear();
        m_visualizer.SetScheme(scheme);
        // The vertex is flagged and lies on a kind-1 move, yet an unknown scheme does not mark it.
        // Scheme -1 would.
        EXPECT_EQ(kMesh, Colour(Vertex(0.5f, 1.0f, 1)));
        const std::vector<std::string> lines = m_capture.Lines();
        // One computed colour gives one warning, so a mesh coloured with an unknown scheme warns
        // once per vertex.
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos,
                  lines[0].find(":\t WARNING: Unknown color-scheme! Using default-color!\n"));
    }
    m_capture.Clear();
    // -1 is the regular state without a scheme, so it must stay silent.
    m_visualizer.SetScheme(-1);
    Colour(Vertex(0.5f));
    EXPECT_TRUE(m_capture.Lines().empty());
}

TEST_F(VertexColouringSettings, UntouchedAreasAreReflectedAboveTheOffset)
{
    Start("[DebugEngine]\nGEUntouchedAreasAllwaysExcess=1\n");
    // Stops here if the ini text was not taken over; the reflected keys below would otherwise fail
    // for a misleading reason.
    ASSERT_TRUE(qvvEngineDebug::GetInstance()->GEUntouchedAreasAllwaysExcess);
    m_visualizer.SetScheme(2);
    qvvColorScheme& scale = Scale(Visualizer::DEVIATION_SCALE);
    scale.SetOffset(1.0f);
    // A vertex without a move whose marker lies below the offset gets 2 * offset - marker as its
    // key. With offset 1, a marker of 0.5 becomes 1.5, the same distance above the offset as it
    // was below.
    const struct
    {
        float value;
        float marker;
        float key;
    } cases[] = {
        {-1.0f, -3.0f, 5.0f}, // no move: 2 * 1 - (-3)
        {-1.0f, 0.5f, 1.5f},
        {-1.0f, 2.0f, 2.0f},  // not below the offset
        {0.5f, -3.0f, -3.0f}, // touched by a move
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.marker);
        MakeExactProbe(scale, c.key);
        // Set again after the probe is refilled, so the case does not depend on what clearing a
        // scale does to its offset.
        scale.SetOffset(1.0f);
        EXPECT_EQ(WithMeshAlpha(kInside), Colour(Vertex(c.value, c.marker)));
    }
}

TEST_F(VertexColouringSettings, ScaleAddWritesItsTraceLine)
{
    Start("[DebugEngine]\nShowDebugMessages=1\n");
    qvvColorScheme scale;
    // The trace shows the arguments as passed in, 1.5 and -0.2, and not the clamped channels that
    // are stored.
    scale.Add(2.0f, 1.5f, -0.2f, 0.5f);
    const std::vector<std::string> lines = m_capture.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find(":\t virtual int QVVKV_API Add(2,1.5,-0.2,0.5)\n"));
}

} // namespace

} // namespace test_vertex_colouring
