/*
 * Checks the colour scales from the bare list of value and colour entries up to the engine
 * settings that fill the default scales, and then the tolerances, redraw state and display
 * clipping that go with them. A handle from GetColorSchemeIface edits the workpiece set's scale in
 * place, and a successful change to its entries also raises a request in the redraw state of the
 * same settings object. Debug settings apply to the whole process while a ScopedDebugSettings
 * object lives, so tests create it before the calls that depend on it. The selected display box is
 * shared state as well, which is why its tests run in a fixture that puts it back.
 */
#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/engine/qvvEngineSettings.h"
#include "verifier/engine/qvvRedrawState.h"
#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/util/qvvColorScheme.h"
#include "verifier/util/qvvDebugDisplayClip.h"
#include "verifier/workpiece/qvvExtFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_colour_scales
{

using namespace Verifier;

namespace
{

typedef qvVeskanVerifier V;

struct Rgb
{
    int red;
    int green;
    int blue;
};

// Alpha is left out of the comparison, so a test that depends on it checks GetAlphaByte itself.
void ExpectRgb(const Rgb& expected, const qvvColor& colour)
{
    EXPECT_EQ(expected.red, colour.GetRedByte());
    EXPECT_EQ(expected.green, colour.GetGreenByte());
    EXPECT_EQ(expected.blue, colour.GetBlueByte());
}

// Keeps the stored order and does not sort, so comparing the result with a literal list checks the
// order of the entries along with their values.
std::vector<float> ValuesOf(const qvvColorScheme& scale)
{
    std::vector<float> values;
    for (const qvvColorScheme::Entry& entry : scale)
        values.push_back(entry.first);
    return values;
}

// The text of the out_of_range the call throws; empty when it throws none.
std::string OutOfRangeText(const std::function<void()>& call)
{
    // Only out_of_range is turned into text. Another exception type leaves this function and fails
    // the test, so it cannot pass for a call that threw nothing.
    try
    {
        call();
    }
    catch (const std::out_of_range& error)
    {
        return error.what();
    }
    return std::string();
}

// Compared with the whole what() text, so rewording the message breaks the index tests even if the
// exception type stays the same.
const char* const kSubscript = "invalid vector<T> subscript";

// ---------------------------------------------------------------------------
// The scale

TEST(ColourScale, NewScaleIsEmptyWithItsDefaultsAndOpenEndBits)
{
    qvvColorScheme scale;
    EXPECT_EQ(0, scale.GetCount());
    EXPECT_FLOAT_EQ(-0.1f, scale.GetLimit());
    EXPECT_EQ(0.0f, scale.GetOffset());
    scale.Clear();
    EXPECT_EQ(0, scale.GetCount());
    // The bits are those of the float nearest to 3e38, a large finite number and not infinity.
    // Comparing bits pins the exact constant, which the bulk operations have to recognise in order
    // to skip it.
    uint32_t bits = 0;
    std::memcpy(&bits, &qvvColorScheme::kOpenEndValue, sizeof bits);
    EXPECT_EQ(0x7F61B1E6u, bits);
}

TEST(ColourScale, AddClampsChannelsAndInsertsBeforeEqualValues)
{
    qvvColorScheme scale;
    // Add returns the index at which the entry landed. 2 goes to 0, then 1 goes in front of it at
    // 0, and 3 follows both at 2.
    EXPECT_EQ(0, scale.Add(2.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(0, scale.Add(1.0f, 1.5f, -0.2f, 0.5f));
    EXPECT_EQ(2, scale.Add(3.0f, 0.0f, 0.0f, 1.0f));
    ExpectRgb({255, 0, 127}, scale[0].second);
    // Add takes no alpha, so the entry gets the default 127. The blue byte is also 127, but that
    // comes from 0.5.
    EXPECT_EQ(127, scale[0].second.GetAlphaByte());

    // An equal value goes before the entry already there.
    EXPECT_EQ(1, scale.Add(2.0f, 1.0f, 1.0f, 1.0f));
    ExpectRgb({255, 255, 255}, scale[1].second);
    ExpectRgb({0, 0, 0}, scale[2].second);

    float value = 0, red = 0, green = 0, blue = 0;
    // The channels are rebuilt from the stored bytes, so the clamped 1.5 reads back as 1, the
    // clamped -0.2 as 0, and 0.5 as 127/255.
    EXPECT_EQ(0, scale.GetItemData(0, value, red, green, blue));
    EXPECT_EQ(1.0f, value);
    EXPECT_FLOAT_EQ(1.0f, red);
    EXPECT_EQ(0.0f, green);
    EXPECT_FLOAT_EQ(127.0f / 255.0f, blue);
}

TEST(ColourScale, SetItemDataKeepsOrMovesTheEntry)
{
    qvvColorScheme scale;
    scale.Add(-1.0f, 0, 0, 0);
    scale.Add(1.0f, 0, 0, 0);
    scale.Add(5.0f, 0, 0, 0);
    // An entry whose alpha is not the default one: the same value keeps it.
    scale[1].second = qvvColor(uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(200));

    // The value equals the stored 1.0, so the entry stays at index 1 and only red, green and blue
    // are replaced. Building a new colour here would lose the alpha of 200.
    EXPECT_EQ(1, scale.SetItemData(1, 1.0f, 0.5f, 1.0f, 0.0f));
    ExpectRgb({127, 255, 0}, scale[1].second);
    EXPECT_EQ(200, scale[1].second.GetAlphaByte());

    // Channels outside 0..1 are clamped on that path too.
    EXPECT_EQ(1, scale.SetItemData(1, 1.0f, 7.0f, -3.0f, 1.0f));
    ExpectRgb({255, 0, 255}, scale[1].second);
}

TEST(ColourScale, SetItemDataWithANewValueReinsertsInOrder)
{
    qvvColorScheme scale;
    scale.Add(-1.0f, 0, 0, 0);
    scale.Add(1.0f, 0, 0, 0);
    scale.Add(5.0f, 0, 0, 0);
    // A changed value takes the entry out and inserts it again: without -1 the list is 1, 5, and 3
    // lands between them at index 1. Callers must go on with the returned index, since the one
    // they passed may now name another entry.
    EXPECT_EQ(1, scale.SetItemData(0, 3.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ((std::vector<float>{1.0f, 3.0f, 5.0f}), ValuesOf(scale));
    ExpectRgb({0, 255, 0}, scale[1].second);
    EXPECT_EQ(127, scale[1].second.GetAlphaByte());
}

TEST(ColourScale, BulkValueOperationsSkipTheOpenEndAndNeverResort)
{
    qvvColorScheme scale;
    scale.Add(-1.0f, 0, 0, 0);
    scale.Add(1.0f, 0, 0, 0);
    scale.Add(qvvColorScheme::kOpenEndValue, 0, 0, 0);
    // The open end has to be left out, because 3e38 times 2 exceeds the float range and would
    // become infinity.
    scale.MultiplyValues(2.0f);
    EXPECT_EQ((std::vector<float>{-2.0f, 2.0f, 3e38f}), ValuesOf(scale));
    scale.AddToValues(0.5f);
    EXPECT_EQ((std::vector<float>{-1.5f, 2.5f, 3e38f}), ValuesOf(scale));
    // A negative factor reverses the order of the finite values, and they stay that way: -1.5 and
    // 2.5 become 1.5 and -2.5 in the same places. A caller who needs a sorted scale has to see to
    // that itself.
    scale.MultiplyValues(-1.0f);
    EXPECT_EQ((std::vector<float>{1.5f, -2.5f, 3e38f}), ValuesOf(scale));
}

TEST(ColourScale, BadIndicesThrowTheSubscriptErrorAndChangeNothing)
{
    qvvColorScheme scale;
    // The 9s are markers. Finding value still 9 at the end shows that the failing reads did not
    // write to it.
    float value = 9, red = 9, green = 9, blue = 9;
    // A scale that never held an entry.
    EXPECT_EQ(kSubscript, OutOfRangeText([&] { scale.GetItemData(0, value, red, green, blue); }));
    scale.Add(1.0f, 1, 0, 0);
    scale.Add(2.0f, 0, 1, 0);
    // With two entries, 2 is the first bad index and 0xFFFFFFFF the largest a 32-bit index can
    // hold. SetItemData with 5.0 would have to move an entry, so the index must be checked before
    // anything is taken out.
    const std::vector<std::function<void()>> calls = {
        [&] { scale.GetItemData(2, value, red, green, blue); },
        [&] { scale.SetItemData(2, 5.0f, 0, 0, 1); },
        [&] { scale.SetItemData(0xFFFFFFFFu, 1.0f, 0, 0, 1); },
        [&] { scale.Remove(2); },
        [&] { scale.Remove(0xFFFFFFFFu); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kSubscript, OutOfRangeText(calls[i]));
        // Checked after every call and not once at the end, so a call that damages the scale is
        // named by its own trace index.
        EXPECT_EQ((std::vector<float>{1.0f, 2.0f}), ValuesOf(scale));
        ExpectRgb({255, 0, 0}, scale[0].second);
    }
    EXPECT_EQ(9.0f, value);
    scale.Remove(0);
    EXPECT_EQ((std::vector<float>{2.0f}), ValuesOf(scale));
}

TEST(ColourScale, TraceLinesOnlyWithDebugMessages)
{
    // The same three calls run once without and once with debug messages, so the setting is the
    // only difference between the two results.
    const auto run = []
    {
        qvvColorScheme scale;
        scale.Add(1.5f, 0.25f, 0, 1);
        scale.SetItemData(0, 1.5f, 1, 0, 0);
        float value = 2, red = 3, green = 4, blue = 5;
        scale.GetItemData(0, value, red, green, blue);
    };
    {
        // The inner block ends this capture before the debug settings and the second capture are
        // created, so the two runs do not share lines.
        qvvtest::DebugCapture capture;
        run();
        EXPECT_TRUE(capture.Lines().empty());
    }
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    run();
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(3u, lines.size());
    const char* const expected[3] = {"):\t virtual int QVVKV_API Add(1.5,0.25,0,1)\n",
                                     "):\t virtual int QVVKV_API SetItemData(0,1.5,1,0,0)\n",
                                     // The output arguments as they were before the call.
                                     "):\t virtual int QVVKV_API GetItemData(0,2,3,4,5)\n"};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const std::string& line = lines[i];
        // Only the start and the end of each line are compared. The text between the opening
        // bracket and the expected tail may vary.
        EXPECT_EQ(0u, line.find("ORIBEL: qvvColorScheme.cpp ("));
        // Must stop the test when the line is too short: the sizes are unsigned, so the
        // subtraction below would wrap to a huge position and substr would throw.
        ASSERT_GE(line.size(), std::strlen(expected[i]));
        EXPECT_EQ(expected[i], line.substr(line.size() - std::strlen(expected[i])));
    }
}

// ---------------------------------------------------------------------------
// The engine's settings record and the host's handles

const int32_t kColouringModes[] = {V::WDM_TOOL,          V::WDM_OPERATION,
                                   V::WDM_DEVIATION,     V::WDM_TOOL_PATH_SEGMENT_LENGTH,
                                   V::WDM_HEIGHT_CHANGE, V::WDM_ORIENTATION_CHANGE,
                                   V::WDM_CHUNKS};

TEST(EngineColourSchemes, DefaultScalesHaveTheirCountsPerDrawMode)
{
    qvvEngineSettings settings;
    // Runs parallel to kColouringModes: the entry at i is the size of the scale for the mode at i,
    // so a change to one list needs the same change in the other.
    const int counts[] = {24, 24, 9, 12, 12, 12, 20};
    std::vector<qvVeskanVerifierColorScheme*> handles;
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(kColouringModes[i]);
        qvVeskanVerifierColorScheme* handle = settings.GetColorSchemeIface(kColouringModes[i]);
        ASSERT_NE(nullptr, handle);
        EXPECT_EQ(counts[i], handle->GetCount());
        // Compares the handle with all earlier ones, so two modes that share a scale are caught
        // even if their counts are equal, as with the three scales of 12.
        for (qvVeskanVerifierColorScheme* other : handles)
            EXPECT_NE(other, handle);
        handles.push_back(handle);
    }
    // Modes without a scale of their own get the tool handle and not null, and this holds for
    // negative and large numbers too.
    for (int32_t mode : {int32_t(V::WDM_SOLID), int32_t(99), int32_t(-1), int32_t(8)})
        EXPECT_EQ(handles[0], settings.GetColorSchemeIface(mode)) << mode;
}

TEST(EngineColourSchemes, DefaultDeviationScaleColoursDeviations)
{
    qvvEngineSettings settings;
    // The reference stays valid after the temporary pointer is gone, because settings holds its
    // own reference to the set. It must not be used after settings is destroyed.
    const qvvColorScheme& deviation =
        settings.GetWorkpieceColorSchemes()->GetScale(qvvVertexDataVisualizer::DEVIATION_SCALE);
    // An entry's value is the inclusive upper bound of its colour. The bounds are -8, -4, -2, -1,
    // 1, 2, 4, 8 and 3e38, so -3 takes the colour of -2, 1 still takes that of 1, and 1.5 takes
    // that of 2. Infinity lies above even the last bound and still gets the last colour.
    const struct
    {
        float deviation;
        Rgb colour;
    } cases[] = {{-10.0f, {127, 0, 0}},
                 {-8.0f, {127, 0, 0}},
                 {-3.0f, {255, 127, 0}},
                 {0.0f, {0, 127, 0}},
                 {1.0f, {0, 127, 0}},
                 {1.5f, {0, 255, 255}},
                 {8.0f, {0, 0, 255}},
                 {100.0f, {0, 0, 127}},
                 {std::numeric_limits<float>::infinity(), {0, 0, 127}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.deviation);
        qvvColor colour;
        ASSERT_TRUE(deviation.GetValueColor(c.deviation, colour));
        ExpectRgb(c.colour, colour);
        EXPECT_EQ(127, colour.GetAlphaByte());
    }
}

TEST(EngineColourSchemes, DefaultScalesHoldTheirTables)
{
    qvvEngineSettings settings;
    const qvvEngineColorSchemes& set = *settings.GetWorkpieceColorSchemes();
    // The tool and operation scales repeat these eight colours three times to fill 24 entries, so
    // entry 9 has the colour of entry 1.
    const Rgb cycle[8] = {{247, 202, 98}, {98, 247, 127}, {98, 143, 247}, {247, 98, 218},
                          {179, 247, 98}, {98, 247, 240}, {165, 98, 247}, {247, 98, 105}};
    const qvvColorScheme& tool = set.GetScale(qvvVertexDataVisualizer::TOOL_SCALE);
    const qvvColorScheme& operation = set.GetScale(qvvVertexDataVisualizer::OPERATION_SCALE);
    for (int k = 0; k < 24; ++k)
    {
        SCOPED_TRACE(k);
        // Tool values start at 0 and operation values at 1, while the colours go by position. Tool
        // 0 and operation 1 therefore share a colour, but tool 1 and operation 1 do not.
        EXPECT_EQ(static_cast<float>(k), tool[k].first);
        EXPECT_EQ(static_cast<float>(k + 1), operation[k].first);
        ExpectRgb(cycle[k % 8], tool[k].second);
        ExpectRgb(cycle[k % 8], operation[k].second);
    }
    // Spot checks of the other tables: first, a middle one and the open end.
    const struct
    {
        qvvVertexDataVisualizer::ScaleIndex scale;
        int index;
        float value;
        Rgb colour;
    } cases[] = {
        {qvvVertexDataVisualizer::SEGMENT_LENGTH_SCALE, 0, 0.0f, {255, 25, 25}},
        {qvvVertexDataVisualizer::SEGMENT_LENGTH_SCALE, 7, 0.7f, {153, 153, 102}},
        {qvvVertexDataVisualizer::SEGMENT_LENGTH_SCALE, 11, 3e38f, {0, 25, 255}},
        {qvvVertexDataVisualizer::HEIGHT_CHANGE_SCALE, 0, -1.0f, {153, 25, 25}},
        {qvvVertexDataVisualizer::HEIGHT_CHANGE_SCALE, 6, 0.2f, {127, 127, 153}},
        {qvvVertexDataVisualizer::HEIGHT_CHANGE_SCALE, 11, 3e38f, {0, 25, 153}},
        {qvvVertexDataVisualizer::ORIENTATION_CHANGE_SCALE, 0, 0.0f, {0, 127, 255}},
        {qvvVertexDataVisualizer::ORIENTATION_CHANGE_SCALE, 10, 1.0f, {255, 127, 25}},
        {qvvVertexDataVisualizer::ORIENTATION_CHANGE_SCALE, 11, 3e38f, {255, 0, 0}},
        {qvvVertexDataVisualizer::CHUNK_SCALE, 0, 1.0f, {255, 0, 127}},
        {qvvVertexDataVisualizer::CHUNK_SCALE, 13, 14.0f, {127, 255, 255}},
        {qvvVertexDataVisualizer::CHUNK_SCALE, 19, 20.0f, {255, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.scale) + "/" + std::to_string(c.index));
        const qvvColorScheme::Entry& entry = set.GetScale(c.scale)[c.index];
        EXPECT_EQ(c.value, entry.first);
        ExpectRgb(c.colour, entry.second);
    }
    // 0.1 is the nearest float, not a rounded sum.
    uint32_t bits = 0;
    const float tenth = set.GetScale(qvvVertexDataVisualizer::SEGMENT_LENGTH_SCALE)[1].first;
    std::memcpy(&bits, &tenth, sizeof bits);
    EXPECT_EQ(0x3DCCCCCDu, bits);
}

TEST(EngineColourSchemes, SetsGetTheirBaseColoursAndModes)
{
    qvvEngineSettings settings;
    const misc::qvAutoPointer<qvvEngineColorSchemes> workpiece =
        settings.GetWorkpieceColorSchemes();
    const misc::qvAutoPointer<qvvEngineColorSchemes> second = settings.GetSecondColorSchemes();
    const misc::qvAutoPointer<qvvEngineColorSchemes> target = settings.GetTargetColorSchemes();
    // One reference belongs to settings and one to the local pointer, so the set lives on when
    // either of them lets go.
    EXPECT_EQ(2, workpiece.GetCount()) << "the getter adds one reference";
    EXPECT_EQ(1, workpiece->GetScheme());
    EXPECT_EQ(-1, second->GetScheme());
    EXPECT_EQ(-1, target->GetScheme());
    EXPECT_EQ(qvvColor(uint8_t(227), uint8_t(200), uint8_t(127), uint8_t(127)),
              workpiece->GetMeshColor());
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(127)), second->GetMeshColor());
    EXPECT_EQ(qvvColor(uint8_t(255), uint8_t(127), uint8_t(127), uint8_t(127)),
              target->GetMeshColor());
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(255)),
              workpiece->GetSecondColor());
    EXPECT_EQ(qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(204)), second->GetSecondColor());
    EXPECT_FALSE(second->GetSharpEdgesVisible());
    EXPECT_FLOAT_EQ(0.8f, second->GetSharpEdgeThreshold());
    // Unlike the workpiece set, the target and second sets start with no entries in the scales
    // looked at here, so code reading them must cope with a count of 0.
    EXPECT_EQ(0, target->GetScale(qvvVertexDataVisualizer::DEVIATION_SCALE).GetCount());
    EXPECT_EQ(0, second->GetScale(qvvVertexDataVisualizer::TOOL_SCALE).GetCount());
}

TEST(EngineColourSchemes, HandleMultiplyKeepsTheOpenEndAndRequestsARedraw)
{
    qvvEngineSettings settings;
    qvVeskanVerifierColorScheme* deviation = settings.GetColorSchemeIface(V::WDM_DEVIATION);
    // A new settings object has state 0, and filling the default scales must not count as a change
    // that needs a redraw.
    EXPECT_EQ(0, settings.GetRedrawState().GetState());
    deviation->MultiplyValues(0.5f);
    EXPECT_EQ(3, settings.GetRedrawState().GetState());
    // Halves of the default bounds -8 to 8. Halving a power of two is exact in float, so plain
    // equality is enough here.
    const float expected[9] = {-4, -2, -1, -0.5f, 0.5f, 1, 2, 4, 3e38f};
    for (uint32_t i = 0; i < 9; ++i)
    {
        float value, red, green, blue;
        EXPECT_EQ(0, deviation->GetItemData(i, value, red, green, blue));
        EXPECT_EQ(expected[i], value) << i;
    }
}

// Request(2) turns a drawn state (1) into 3; anything else leaves it at 1.
TEST(EngineColourSchemes, RedrawIsRequestedExactlyByTheMutators)
{
    // The scale holds nine entries starting at -8. Setting -8 again recolours in place, -9 takes
    // the reinsertion path, and index 9 is the first bad one. A call that throws must leave no
    // request behind, so the request may only follow a successful change. SetLimit and SetOffset
    // store a value but are expected to request nothing.
    const struct
    {
        const char* name;
        std::function<void(qvVeskanVerifierColorScheme&)> call;
        bool requests;
    } cases[] = {
        {"GetItemData",
         [](qvVeskanVerifierColorScheme& s)
         {
             float v, r, g, b;
             s.GetItemData(0, v, r, g, b);
         },
         false},
        {"SetItemData same value",
         [](qvVeskanVerifierColorScheme& s) { s.SetItemData(0, -8.0f, 0, 1, 0); }, true},
        {"SetItemData new value",
         [](qvVeskanVerifierColorScheme& s) { s.SetItemData(0, -9.0f, 0, 1, 0); }, true},
        {"MultiplyValues", [](qvVeskanVerifierColorScheme& s) { s.MultiplyValues(2.0f); }, true},
        {"AddToValues", [](qvVeskanVerifierColorScheme& s) { s.AddToValues(1.0f); }, true},
        {"Add", [](qvVeskanVerifierColorScheme& s) { s.Add(0.0f, 1, 1, 1); }, true},
        {"Remove", [](qvVeskanVerifierColorScheme& s) { s.Remove(0); }, true},
        {"GetCount", [](qvVeskanVerifierColorScheme& s) { s.GetCount(); }, false},
        {"Clear", [](qvVeskanVerifierColorScheme& s) { s.Clear(); }, true},
        {"SetLimit", [](qvVeskanVerifierColorScheme& s) { s.SetLimit(3.0f); }, false},
        {"GetLimit", [](qvVeskanVerifierColorScheme& s) { s.GetLimit(); }, false},
        {"SetOffset", [](qvVeskanVerifierColorScheme& s) { s.SetOffset(3.0f); }, false},
        {"GetOffset", [](qvVeskanVerifierColorScheme& s) { s.GetOffset(); }, false},
        {"Remove out of range",
         [](qvVeskanVerifierColorScheme& s) { EXPECT_THROW(s.Remove(9), std::out_of_range); },
         false},
        {"SetItemData out of range",
         [](qvVeskanVerifierColorScheme& s)
         { EXPECT_THROW(s.SetItemData(9, 1.0f, 0, 0, 0), std::out_of_range); },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own settings, because Clear or Remove would change the scale for the
        // next case and an earlier request would still be in the state.
        qvvEngineSettings settings;
        qvVeskanVerifierColorScheme* handle = settings.GetColorSchemeIface(V::WDM_DEVIATION);
        // Starting from the drawn state separates the outcomes: a mutator's request moves 1 to 3,
        // and a call that requests nothing leaves 1.
        settings.GetRedrawState().Request(qvvRedrawState::REQUEST_DRAWN);
        c.call(*handle);
        EXPECT_EQ(c.requests ? 3 : 1, settings.GetRedrawState().GetState());
    }
}

TEST(EngineColourSchemes, HandlesEditTheWorkpieceScaleWithoutTraceLines)
{
    // Messages are switched on so that the empty capture below means something: the same edits on
    // a bare scale would write lines.
    qvvtest::ScopedDebugSettings debug("[DebugEngine]\nShowDebugMessages=1\n");
    qvvEngineSettings settings;
    qvVeskanVerifierColorScheme* handle = settings.GetColorSchemeIface(V::WDM_CHUNKS);
    // Refers to the scale behind the handle, so edits made through the handle can be checked on
    // the stored entries directly.
    const qvvColorScheme& chunks =
        settings.GetWorkpieceColorSchemes()->GetScale(qvvVertexDataVisualizer::CHUNK_SCALE);
    qvvtest::DebugCapture capture;
    // The chunk values run from 1 to 20, so 0.5 goes in front of them all at index 0.
    EXPECT_EQ(0, handle->Add(0.5f, 1.5f, -0.2f, 0.5f));
    ExpectRgb({255, 0, 127}, chunks[0].second);
    EXPECT_EQ(127, chunks[0].second.GetAlphaByte());
    // Taking out the 0.5 leaves 1, 2, 3 and so on. The new 2 is inserted before the equal one,
    // which gives index 1 and leaves the old 1 at index 0.
    EXPECT_EQ(1, handle->SetItemData(0, 2.0f, 0, 0, 1)) << "before the old 2";
    // Index 0 now holds 1.0, so this is the in-place path, and the channels 2, 0.5 and -1 become
    // 255, 127 and 0.
    EXPECT_EQ(0, handle->SetItemData(0, 1.0f, 2.0f, 0.5f, -1.0f));
    ExpectRgb({255, 127, 0}, chunks[0].second);
    float value, red, green, blue;
    handle->GetItemData(1, value, red, green, blue);
    EXPECT_EQ(2.0f, value);
    EXPECT_FLOAT_EQ(1.0f, blue);
    handle->SetLimit(-4.0f);
    handle->SetOffset(0.25f);
    EXPECT_EQ(-4.0f, chunks.GetLimit());
    EXPECT_EQ(0.25f, handle->GetOffset());
    EXPECT_TRUE(capture.Lines().empty());
    handle->Clear();
    EXPECT_EQ(0, chunks.GetCount());
}

// A workpiece of given extents, without a grid.
class SizedWorkpiece : public qvvExtFieldWorkpiece
{
public:
    SizedWorkpiece(float x, float y, float z)
    {
        // The extents are set in the body because m_size is inherited, and a constructor's
        // initializer list can only name the class's own members and bases.
        m_size[0] = x;
        m_size[1] = y;
        m_size[2] = z;
    }
};

TEST(EngineColourSchemes, TolerancesFollowOverridesThenTheLargestExtent)
{
    // An empty pointer stands for having no workpiece. The tolerance getters accept it and work as
    // if the extent were 1.
    const misc::qvAutoPointer<qvvWorkpiece> none;
    const misc::qvAutoPointer<qvvWorkpiece> sized(new SizedWorkpiece(200, 100, 50));
    const misc::qvAutoPointer<qvvWorkpiece> small(new SizedWorkpiece(0.5f, 0.25f, 0.1f));
    {
        // The block ends these settings before the debug overrides below are installed, so the
        // first group shows the defaults and stored values alone.
        qvvEngineSettings settings;
        EXPECT_FLOAT_EQ(0.0001f, settings.GetCollisionTolerance(none));
        // The default is a factor times the largest extent: 0.0001 x 200 is 0.02. The small
        // workpiece has 0.5 as its largest extent, which is raised to 1 and gives 0.0001. The
        // rapid factor is 0.000001, so 200 gives 0.0002.
        EXPECT_FLOAT_EQ(0.02f, settings.GetCollisionTolerance(sized));
        EXPECT_FLOAT_EQ(0.0001f, settings.GetCollisionTolerance(small)) << "extent at least 1";
        EXPECT_FLOAT_EQ(0.0002f, settings.GetRapidTolerance(sized));
        EXPECT_FLOAT_EQ(0.02f, settings.GetRapidAccelerationTolerance(sized));
        settings.m_rapidAccelerationTolerance = 0.0f;
        // The rapid acceleration tolerance does not go below 0.000001 times the extent, so a
        // stored 0 comes back as 0.0002 for an extent of 200.
        EXPECT_FLOAT_EQ(0.0002f, settings.GetRapidAccelerationTolerance(sized));
        settings.m_collisionTolerance = 0.5f;
        settings.m_rapidTolerance = 0.0f;
        // Stored overrides are returned as they are, without scaling by the extent. For the rapid
        // tolerance 0 is a valid override and does not mean that the value is unset.
        EXPECT_EQ(0.5f, settings.GetCollisionTolerance(sized));
        EXPECT_EQ(0.0f, settings.GetRapidTolerance(sized));
    }
    // The debug settings come before the stored overrides.
    qvvtest::ScopedDebugSettings debug("[DebugEngine]\nCollisionTolerance=0.25\n"
                                       "RapidCollisionTolerance=0.125\n"
                                       "RapidAccelerationTolerance=0.0000001\n");
    qvvEngineSettings settings;
    settings.m_collisionTolerance = 0.5f;
    settings.m_rapidTolerance = 0.5f;
    settings.m_rapidAccelerationTolerance = 0.5f;
    EXPECT_EQ(0.25f, settings.GetCollisionTolerance(sized));
    // With an override in force the result does not depend on the extent, so the empty pointer
    // gives the same 0.125 that a workpiece would.
    EXPECT_EQ(0.125f, settings.GetRapidTolerance(none));
    EXPECT_FLOAT_EQ(0.0002f, settings.GetRapidAccelerationTolerance(sized)) << "floor 1e-6 x 200";
}

// ---------------------------------------------------------------------------
// The redraw state

TEST(RedrawState, RequestsMergeByTheStateTable)
{
    // Rows: state before 0..5; columns: request 0..3.
    const int32_t table[6][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4},
                                 {1, 3, 3, 4}, {5, 3, 3, 4}, {5, 3, 3, 4}};
    // The shortest request sequence that reaches each state from 0.
    const std::vector<int32_t> paths[6] = {{}, {0}, {1}, {2}, {3}, {3, 0}};
    for (int32_t before = 0; before < 6; ++before)
    {
        // Runs one step past both ends of the valid requests 0 to 3. Requests -1 and 4 must be
        // ignored and leave the state as it was.
        for (int32_t request = -1; request <= 4; ++request)
        {
            SCOPED_TRACE(std::to_string(before) + " <- " + std::to_string(request));
            qvvRedrawState state;
            // Reaches the starting state through requests alone: for state 5, request 3 leads from
            // 0 to 4 and request 0 then leads from 4 to 5. The paths thus rely on the same table
            // that is under test.
            for (int32_t step : paths[before])
                state.Request(step);
            // Stops the test if the starting state was not reached, since the comparison with that
            // table row would then say nothing.
            ASSERT_EQ(before, state.GetState());
            const int32_t expected = (request < 0 || request > 3) ? before : table[before][request];
            EXPECT_EQ(expected, state.Request(request));
            EXPECT_EQ(expected, state.GetState());
        }
    }
}

// ---------------------------------------------------------------------------
// The display clip box

class DisplayClip : public ::testing::Test
{
protected:
    // Runs even after a failed assertion, so a test that stops early cannot leave its box active
    // for the next one. The box is opened to the full float range as well, so that activating it
    // without a new one clips no finite point.
    void TearDown() override
    {
        SetSelectedDebugDisplayBoxActive(false);
        const float big = std::numeric_limits<float>::max();
        SetSelectedDebugDisplayBox({{-big, -big, -big}, {big, big, big}});
    }
};

TEST_F(DisplayClip, ClampTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const char* const box = "[DebugEngine]\nClipDisplay=1\nDisplayMinX=0\nDisplayMinY=-1\n"
                            "DisplayMinZ=2\nDisplayMaxX=10\nDisplayMaxY=1\nDisplayMaxZ=3\n";
    const char* const inverted = "[DebugEngine]\nClipDisplay=1\nDisplayMinX=5\nDisplayMaxX=1\n";
    const char* const off = "[DebugEngine]\nClipDisplay=0\nDisplayMinX=0\nDisplayMaxX=1\n"
                            "DisplayMinY=0\nDisplayMaxY=1\nDisplayMinZ=0\nDisplayMaxZ=1\n";
    // The inverted rows fix the order of the two steps. With minimum 5 and maximum 1, 0 is raised
    // to 5 and then lowered to 1, and 3 goes the same way. Applying the maximum first would give 5
    // instead. Bounds missing from the text are unlimited, so y and z stay 0 in those rows.
    const struct
    {
        const char* name;
        const char* ini;
        cadcam::qvTPoint3d<float> in;
        cadcam::qvTPoint3d<float> out;
    } cases[] = {
        {"off", off, {-5, 7, 9}, {-5, 7, 9}},
        {"inside", box, {5, 0.5f, 2.5f}, {5, 0.5f, 2.5f}},
        {"on the bounds", box, {0, 1, 3}, {0, 1, 3}},
        {"below", box, {-4, -2, 1}, {0, -1, 2}},
        {"above", box, {11, 2, 30}, {10, 1, 3}},
        {"mixed", box, {-1, 5, 2.5f}, {0, 1, 2.5f}},
        {"inverted: below ends at the maximum", inverted, {0, 0, 0}, {1, 0, 0}},
        {"inverted: above ends at the maximum", inverted, {7, 0, 0}, {1, 0, 0}},
        {"inverted: between ends at the maximum", inverted, {3, 0, 0}, {1, 0, 0}},
        {"unbounded defaults",
         "[DebugEngine]\nClipDisplay=1\n",
         {-3e38f, 1, 3e38f},
         {-3e38f, 1, 3e38f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so the bounds of one case are gone before the next case
        // sets its own.
        qvvtest::ScopedDebugSettings settings(c.ini);
        cadcam::qvTPoint3d<float> point = c.in;
        ClampToDebugDisplayBox(point);
        EXPECT_EQ(c.out.x, point.x);
        EXPECT_EQ(c.out.y, point.y);
        EXPECT_EQ(c.out.z, point.z);
    }
    qvvtest::ScopedDebugSettings settings(box);
    // Comparisons with NaN are false, so such a coordinate passes through unchanged, while y is
    // still clamped from 5 to 1. Code that receives the point cannot count on every coordinate
    // lying inside the box.
    cadcam::qvTPoint3d<float> point(nan, 5, nan);
    ClampToDebugDisplayBox(point);
    EXPECT_TRUE(std::isnan(point.x));
    EXPECT_EQ(1.0f, point.y);
    EXPECT_TRUE(std::isnan(point.z));
}

TEST_F(DisplayClip, SelectedBoxWinsWhileActive)
{
    // Held by pointer so that it can be dropped in the middle of the test, before the settings
    // that switch clipping off are installed.
    std::unique_ptr<qvvtest::ScopedDebugSettings> settings(new qvvtest::ScopedDebugSettings(
        "[DebugEngine]\nClipDisplay=1\nDisplayMinX=0\nDisplayMaxX=10\n"));
    SetSelectedDebugDisplayBox({{2, 3, 4}, {5, 6, 7}});
    const auto clamp = [](float x, float y, float z)
    {
        cadcam::qvTPoint3d<float> point(x, y, z);
        ClampToDebugDisplayBox(point);
        return point;
    };
    // Stored, not yet active: the settings apply.
    EXPECT_EQ(10.0f, clamp(20, 0, 0).x);
    // The settings limit only x, so y stays 0. The stored box would have raised it to 3, which
    // shows that it is not in use yet.
    EXPECT_EQ(0.0f, clamp(20, 0, 0).y);
    SetSelectedDebugDisplayBoxActive(true);
    EXPECT_TRUE(IsSelectedDebugDisplayBoxActive());
    // The active box replaces the settings on all three axes: x stops at 5 and not at 10, y rises
    // to 3, and z drops to 7.
    const cadcam::qvTPoint3d<float> inside = clamp(20, 0, 100);
    EXPECT_EQ(5.0f, inside.x);
    EXPECT_EQ(3.0f, inside.y);
    EXPECT_EQ(7.0f, inside.z);
    // Deactivating brings the limits from the settings back, so the selection covers them without
    // overwriting them.
    SetSelectedDebugDisplayBoxActive(false);
    EXPECT_EQ(10.0f, clamp(20, 0, 0).x);
    // Off means off, even with an active selection.
    SetSelectedDebugDisplayBoxActive(true);
    // The old settings go first, so that the two objects do not overlap and ClipDisplay=0 is the
    // only value in force for the last check.
    settings.reset();
    qvvtest::ScopedDebugSettings off("[DebugEngine]\nClipDisplay=0\n");
    EXPECT_EQ(20.0f, clamp(20, 0, 0).x);
}

} // namespace

} // namespace test_colour_scales
