/*
 * Builds the engine's default settings, hands the host its colour-scale handles and works out the
 * tolerances a simulation uses. The constructor fills the workpiece set's scales from the constant
 * tables below and then wraps each scale in a handle that points into that set, so the set has to
 * outlive the handles. Handle slots are found by fixed numbers, which the constructor and the
 * draw-mode lookup must agree on. Tolerances are not cached: each query reads the current debug
 * settings first, then the stored override, and falls back to a value scaled by the workpiece's
 * size.
 */
#include "verifier/engine/qvvEngineSettings.h"

#include "verifier/api/qvVeskanVerifier.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvTool.h"
#include "verifier/workpiece/qvvWorkpiece.h"

#include <algorithm>
#include <cstddef>

namespace Verifier
{
namespace
{

constexpr float kCollisionToleranceFactor = 1e-4f;
constexpr float kRapidToleranceFactor = 1e-6f;
// Equal to the rapid factor but used separately, as a lower bound and not as a default.
constexpr float kRapidAccelerationFloorFactor = 1e-6f;

// One table row in plain bytes; it becomes a qvvColor entry only when it is appended to a scale.
struct DefaultEntry
{
    float value;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// The cycle the tool and operation scales share, entry k taking colour k mod 8.
const uint8_t kCycleColours[8][3] = {{247, 202, 98}, {98, 247, 127}, {98, 143, 247},
                                     {247, 98, 218}, {179, 247, 98}, {98, 247, 240},
                                     {165, 98, 247}, {247, 98, 105}};
// Three rounds of the eight colours, so entries 0, 8 and 16 look the same.
constexpr int kCycleScaleLength = 24;

// The limits double away from zero on both sides, and the open-ended row has to stay last because
// rows are appended in table order.
const DefaultEntry kDeviationScale[] = {
    {-8.0f, 127, 0, 0},   {-4.0f, 255, 0, 0}, {-2.0f, 255, 127, 0},
    {-1.0f, 255, 255, 0}, {1.0f, 0, 127, 0},  {2.0f, 0, 255, 255},
    {4.0f, 0, 127, 255},  {8.0f, 0, 0, 255},  {qvvColorScheme::kOpenEndValue, 0, 0, 127}};

const DefaultEntry kSegmentLengthScale[] = {
    {0.0f, 255, 25, 25},  {0.1f, 255, 51, 25},   {0.2f, 255, 102, 25},
    {0.3f, 255, 153, 25}, {0.4f, 255, 204, 25},  {0.5f, 255, 255, 25},
    {0.6f, 204, 204, 51}, {0.7f, 153, 153, 102}, {0.8f, 102, 102, 153},
    {0.9f, 51, 51, 204},  {1.0f, 25, 25, 255},   {qvvColorScheme::kOpenEndValue, 0, 25, 255}};

// Red fades to grey at 0 and grey turns to blue above it, in steps of 0.2.
const DefaultEntry kHeightChangeScale[] = {
    {-1.0f, 153, 25, 25},   {-0.8f, 153, 51, 51},   {-0.6f, 153, 76, 76},
    {-0.4f, 153, 102, 102}, {-0.2f, 153, 127, 127}, {0.0f, 153, 153, 153},
    {0.2f, 127, 127, 153},  {0.4f, 102, 102, 153},  {0.6f, 76, 76, 153},
    {0.8f, 51, 51, 153},    {1.0f, 25, 25, 153},    {qvvColorScheme::kOpenEndValue, 0, 25, 153}};

const DefaultEntry kOrientationChangeScale[] = {
    {0.0f, 0, 127, 255},   {0.1f, 25, 127, 229},  {0.2f, 51, 127, 204},
    {0.3f, 76, 127, 178},  {0.4f, 102, 127, 153}, {0.5f, 127, 127, 127},
    {0.6f, 153, 127, 102}, {0.7f, 178, 127, 76},  {0.8f, 204, 127, 51},
    {0.9f, 229, 127, 25},  {1.0f, 255, 127, 25},  {qvvColorScheme::kOpenEndValue, 255, 0, 0}};

// Whole numbers 1 to 20 with no open-ended row. Three pairs share a colour: 8 and 11, 12 and 18,
// 15 and 17.
const DefaultEntry kChunkScale[] = {
    {1.0f, 255, 0, 127},    {2.0f, 255, 127, 0},    {3.0f, 0, 255, 127},    {4.0f, 0, 127, 25},
    {5.0f, 127, 0, 255},    {6.0f, 127, 255, 0},    {7.0f, 127, 0, 0},      {8.0f, 127, 127, 0},
    {9.0f, 127, 127, 127},  {10.0f, 127, 0, 127},   {11.0f, 127, 127, 0},   {12.0f, 0, 127, 127},
    {13.0f, 0, 0, 127},     {14.0f, 127, 255, 255}, {15.0f, 127, 127, 255}, {16.0f, 127, 255, 127},
    {17.0f, 127, 127, 255}, {18.0f, 0, 127, 127},   {19.0f, 255, 255, 127}, {20.0f, 255, 0, 0}};

// Adds at the end without sorting or checking for duplicates, so the order of the calls is the
// order of the scale.
void Append(qvvColorScheme& scale, float value, uint8_t red, uint8_t green, uint8_t blue)
{
    scale.push_back(qvvColorScheme::Entry(value, qvvColor(red, green, blue)));
}

// The array reference lets the compiler deduce the row count, so a table can gain or lose rows
// without a count to update.
template <std::size_t N> void AppendTable(qvvColorScheme& scale, const DefaultEntry (&table)[N])
{
    for (const DefaultEntry& entry : table)
        Append(scale, entry.value, entry.red, entry.green, entry.blue);
}

// The first value shifts the numbers but not the colours: tool 0 and operation 1 both get (247,
// 202, 98), and the scales end at 23 and 24.
void AppendCycle(qvvColorScheme& scale, int firstValue)
{
    for (int k = 0; k < kCycleScaleLength; ++k)
    {
        const uint8_t* colour = kCycleColours[k % 8];
        Append(scale, static_cast<float>(firstValue + k), colour[0], colour[1], colour[2]);
    }
}

// Starting from 1 keeps the result at 1 or more: sizes 200, 150, 40 give 200, while a part smaller
// than 1 in each direction, or no workpiece, gives 1.
float LargestExtent(const misc::qvAutoPointer<qvvWorkpiece>& workpiece)
{
    float extent = 1.0f;
    if (!workpiece.IsNull())
    {
        const float* size = workpiece->GetSize();
        extent = std::max({extent, size[0], size[1], size[2]});
    }
    return extent;
}

} // namespace

// The three overrides start unset, so the tolerances follow the workpiece until one is stored. The
// body relies on the colours and the three sets made in this list.
qvvEngineSettings::qvvEngineSettings()
    : m_engineSwitch(false), m_markCollidingElementsOnly(false), m_stockFlagA(false),
      m_stockFlagB(false), m_precision(1.0f), m_precisionFactor(0.125f),
      m_collisionTolerance(kUnsetTolerance), m_rapidTolerance(kUnsetTolerance),
      m_rapidAccelerationTolerance(kUnsetTolerance), m_targetTolerance(0.0f),
      m_initialStockTolerance(0.0f), m_showTarget(false), m_showTool(false), m_showWorkpiece(true),
      m_engineFlag(true), m_colors{qvvColor(uint8_t(255), uint8_t(127), uint8_t(127)),
                                   qvvColor(uint8_t(0), uint8_t(0), uint8_t(0)),
                                   qvvColor(uint8_t(227), uint8_t(200), uint8_t(127)),
                                   qvvColor(uint8_t(227), uint8_t(227), uint8_t(227)),
                                   qvvColor(uint8_t(153), uint8_t(51), uint8_t(0)),
                                   qvvColor(uint8_t(111), uint8_t(111), uint8_t(111))},
      m_customToolDrawing(false), m_engineValue(1), m_workpieceSchemes(new qvvEngineColorSchemes()),
      m_secondSchemes(new qvvEngineColorSchemes()), m_targetSchemes(new qvvEngineColorSchemes())
{
    m_targetSchemes->SetMeshColor(m_colors[0]);
    m_workpieceSchemes->SetMeshColor(m_colors[2]);
    m_targetSchemes->SetScheme(qvvVertexDataVisualizer::kSolidScheme);
    m_secondSchemes->SetScheme(qvvVertexDataVisualizer::kSolidScheme);
    m_workpieceSchemes->SetSecondColor(qvvColor(uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(255)));
    m_workpieceSchemes->SetScheme(qvvVertexDataVisualizer::kToolScheme);

    qvvEngineColorSchemes& schemes = *m_workpieceSchemes;
    AppendTable(schemes.GetScale(qvvVertexDataVisualizer::DEVIATION_SCALE), kDeviationScale);
    AppendCycle(schemes.GetScale(qvvVertexDataVisualizer::TOOL_SCALE), 0);
    AppendCycle(schemes.GetScale(qvvVertexDataVisualizer::OPERATION_SCALE), 1);
    AppendTable(schemes.GetScale(qvvVertexDataVisualizer::SEGMENT_LENGTH_SCALE),
                kSegmentLengthScale);
    AppendTable(schemes.GetScale(qvvVertexDataVisualizer::HEIGHT_CHANGE_SCALE), kHeightChangeScale);
    AppendTable(schemes.GetScale(qvvVertexDataVisualizer::ORIENTATION_CHANGE_SCALE),
                kOrientationChangeScale);
    AppendTable(schemes.GetScale(qvvVertexDataVisualizer::CHUNK_SCALE), kChunkScale);

    // The position here is the slot number that GetColorSchemeIface returns by literal index;
    // reordering one without the other would hand out the wrong scale.
    const qvvVertexDataVisualizer::ScaleIndex order[7] = {
        qvvVertexDataVisualizer::DEVIATION_SCALE,
        qvvVertexDataVisualizer::TOOL_SCALE,
        qvvVertexDataVisualizer::OPERATION_SCALE,
        qvvVertexDataVisualizer::SEGMENT_LENGTH_SCALE,
        qvvVertexDataVisualizer::HEIGHT_CHANGE_SCALE,
        qvvVertexDataVisualizer::ORIENTATION_CHANGE_SCALE,
        qvvVertexDataVisualizer::CHUNK_SCALE};
    // Each handle keeps the address of a scale inside the workpiece set, so that set must not be
    // replaced while the handles exist.
    for (int i = 0; i < 7; ++i)
        m_interfaces[i].reset(new qvvColorSchemeIface(&schemes.GetScale(order[i]), this));

    // Off in the initialiser list and turned on only once the sets, scales and handles are
    // complete.
    m_engineSwitch = true;
}

// The handles go first: they point into the workpiece set.
qvvEngineSettings::~qvvEngineSettings()
{
    // Members are destroyed in reverse order of declaration, which already puts the handles first;
    // the loop keeps that true if the members are ever reordered.
    for (std::unique_ptr<qvvColorSchemeIface>& handle : m_interfaces)
        handle.reset();
}

// The record is const here but the handle is not: a unique_ptr does not pass its constness on to
// what it points to.
qvVeskanVerifierColorScheme* qvvEngineSettings::GetColorSchemeIface(int32_t drawMode) const
{
    switch (drawMode)
    {
    case qvVeskanVerifier::WDM_DEVIATION:
        return m_interfaces[0].get();
    case qvVeskanVerifier::WDM_OPERATION:
        return m_interfaces[2].get();
    case qvVeskanVerifier::WDM_TOOL_PATH_SEGMENT_LENGTH:
        return m_interfaces[3].get();
    case qvVeskanVerifier::WDM_HEIGHT_CHANGE:
        return m_interfaces[4].get();
    case qvVeskanVerifier::WDM_ORIENTATION_CHANGE:
        return m_interfaces[5].get();
    case qvVeskanVerifier::WDM_CHUNKS:
        return m_interfaces[6].get();
    // An unknown mode also ends here, so no draw mode yields a null handle.
    default:
        return m_interfaces[1].get();
    }
}

misc::qvAutoPointer<qvvEngineColorSchemes> qvvEngineSettings::GetWorkpieceColorSchemes() const
{
    return m_workpieceSchemes;
}

misc::qvAutoPointer<qvvEngineColorSchemes> qvvEngineSettings::GetSecondColorSchemes() const
{
    return m_secondSchemes;
}

misc::qvAutoPointer<qvvEngineColorSchemes> qvvEngineSettings::GetTargetColorSchemes() const
{
    return m_targetSchemes;
}

// The exact comparison works because the unset marker is stored and compared unchanged. Zero
// counts as a real override: a first value of 0 returns 0 whatever the second one holds.
float qvvEngineSettings::ResolveTolerance(float first, float second, float factor,
                                          const misc::qvAutoPointer<qvvWorkpiece>& workpiece)
{
    if (first != kUnsetTolerance)
        return first;
    if (second != kUnsetTolerance)
        return second;
    return factor * LargestExtent(workpiece);
}

float qvvEngineSettings::GetCollisionTolerance(
    const misc::qvAutoPointer<qvvWorkpiece>& workpiece) const
{
    // The shared pointer keeps this settings record alive during the read, even if a reload
    // replaces it meanwhile.
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    return ResolveTolerance(debug->CollisionTolerance, m_collisionTolerance,
                            kCollisionToleranceFactor, workpiece);
}

float qvvEngineSettings::GetRapidTolerance(const misc::qvAutoPointer<qvvWorkpiece>& workpiece) const
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    return ResolveTolerance(debug->RapidCollisionTolerance, m_rapidTolerance, kRapidToleranceFactor,
                            workpiece);
}

// ResolveTolerance does not fit here, since the last fallback is the collision tolerance with its
// own overrides rather than a factor of the extent. The rapid tolerance plays no part.
float qvvEngineSettings::GetRapidAccelerationTolerance(
    const misc::qvAutoPointer<qvvWorkpiece>& workpiece) const
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    float tolerance;
    if (debug->RapidAccelerationTolerance != kUnsetTolerance)
        tolerance = debug->RapidAccelerationTolerance;
    else if (m_rapidAccelerationTolerance != kUnsetTolerance)
        tolerance = m_rapidAccelerationTolerance;
    else
        tolerance = GetCollisionTolerance(workpiece);
    // The floor applies to overrides too: at an extent of 200 an override of 0 is raised to
    // 0.0002, while the default collision tolerance of 0.02 passes unchanged.
    return std::max(tolerance, kRapidAccelerationFloorFactor * LargestExtent(workpiece));
}

} // namespace Verifier
