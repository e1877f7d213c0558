/*
 * Builds the analytic 3-axis intersectors that cut with one tool element in a height field.
 * Create3xIntersectors has a visitor split the whole tool into lists of simple solids, picks the
 * list for the element's type and hands its primitives one by one to CreatePart, which grows each
 * by the tool offset and wraps it in an intersector. A part is kept only if it is wider than the
 * widest kept before it, so the order of the list decides the outcome. Unique pointers hold the
 * objects until they are handed on, so an exception on the way frees them.
 */
#include "foundation/misc/qvException.h"
#include "verifier/collision/qvCollKinds.h"
#include "verifier/collision/qvPrimitiveVector.h"
#include "verifier/collision/qvTolerance.h"
#include "verifier/collision/qvTool2PrimitiveConversionFactory.h"
#include "verifier/intersection/qvvSISweepersFactory.h"
#include "verifier/intersection/qvvSolidBallIntersector.h"
#include "verifier/intersection/qvvSolidCylinderIntersector.h"
#include "verifier/intersection/qvvSolidIntersectorCollection.h"
#include "verifier/intersection/qvvSolidIntersectorFactory.h"
#include "verifier/intersection/qvvSolidIntersectorOneSide.h"
#include "verifier/intersection/qvvSolidTorusIntersector.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolElement.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace Verifier
{
namespace qvvSolidIntersectorFactory
{

namespace
{

// The decomposition tolerance, in single precision as the tools give it.
constexpr float kDecompositionTolerance = 0.01f;
// Parts no higher or no wider than this cut nothing.
constexpr float kZeroSize = 1e-6f;
// A part must be this much wider than every one below it to cut more.
constexpr float kWiderThan = 1e-6f;
const char* const kNoThreeAxisSolidText = "Solid-part has no 3x-intersector";

struct Lines
{
    // Needs both switches, the creation trace and the debug messages in general.
    bool sizes;
    // Needs the general switch alone, so refused solids and unknown element types are logged even
    // without the creation trace.
    bool any;
};

Lines LinesOn()
{
    const std::shared_ptr<const qvvEngineDebug> debug = qvvEngineDebug::GetInstance();
    return {debug->PrintIntersectorCreation && debug->ShowDebugMessages,
            debug->ShowDebugMessages != 0};
}

void Line(bool on, const std::string& text)
{
    if (on)
        qvvDebugLog(__FILE__, __LINE__, text);
}

// Uses the stream's default of six significant digits: 12.34567 is logged as 12.3457.
std::string Text(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The intersector of one primitive, or null when the primitive cuts nothing
// or has no intersector; its diameter goes to `diameter`.
qvvSolidIntersectorInterface* CreatePart(cc::qvCollPrimitiveGeo& primitive,
                                         qvvFieldWorkpiece& workpiece,
                                         const qvvSolidIntersectorSubtractionOptions& options,
                                         const Lines& lines, float& diameter)
{
    // The offset grows the part on every side: the bottom moves down by t, heights and diameters
    // gain 2 * t. With t = 0.5 a cylinder of radius 5 from 3 to 13 becomes one of diameter 11 from
    // 2.5 to 13.5. A negative offset shrinks it the same way.
    const float t = options.m_toolOffset;
    const float b = static_cast<float>(primitive.GetBottom()) - t;
    const cc::qvPrimitiveTypeInfo kind(primitive);
    std::unique_ptr<qvvSolidIntersector> analytic;
    if (kind.IsSphere())
    {
        const float r = static_cast<float>(static_cast<cc::qvCollSphere&>(primitive).GetRadius());
        // A negative offset can outweigh the radius: radius 1 with t = -2 gives -2, held at 0.
        // Such a part is still built, but Create3xIntersectors discards it because 0 is not wider
        // than its starting width.
        diameter = std::max(0.0f, 2.0f * r + 2.0f * t);
        Line(lines.sizes, "Sphere  diameter :" + Text(diameter) + " DistToTip:" + Text(b));
        analytic.reset(new qvvSolidBallIntersector(workpiece, options.m_interleaving, diameter,
                                                   0.0f, 0.0f, b));
    }
    else if (kind.IsCylinder())
    {
        const cc::qvCollCylinder& cylinder = static_cast<cc::qvCollCylinder&>(primitive);
        const float height = static_cast<float>(cylinder.GetHeight()) + 2.0f * t;
        // A shrinking offset can use up the height: 1 with t = -0.5 leaves 0. Written as a negated
        // comparison, the test also drops a NaN.
        if (!(height > kZeroSize))
        {
            Line(lines.sizes, "Cylinder with height " + Text(height) + " dropped!");
            return nullptr;
        }
        diameter = std::max(0.0f, 2.0f * static_cast<float>(cylinder.GetRadius()) + 2.0f * t);
        // The cylinder takes its height before its distance to the tip.
        Line(lines.sizes, "Cylinder  diameter :" + Text(diameter) + " DistToTip:" + Text(b) +
                              " Height:" + Text(height));
        analytic.reset(new qvvSolidCylinderIntersector(workpiece, options.m_interleaving, diameter,
                                                       0.0f, height, b));
    }
    else if (kind.IsTorus())
    {
        const cc::qvCollTorus& torus = static_cast<cc::qvCollTorus&>(primitive);
        const float outer = static_cast<float>(torus.GetOuterRadius());
        const float tube = static_cast<float>(torus.GetTubeRadius());
        diameter = std::max(0.0f, 2.0f * outer + 2.0f * t);
        // The tube radius gains t once while the diameter gains it twice: outer radius 5, tube 1
        // and t = 0.5 give diameter 11 and corner 1.5.
        const float corner = std::max(0.0f, tube + t);
        Line(lines.sizes, "Torus  diameter :" + Text(diameter) + " CornerRadius:" + Text(corner) +
                              " DistToTip:" + Text(b));
        analytic.reset(new qvvSolidTorusIntersector(workpiece, options.m_interleaving, diameter,
                                                    corner, 0.0f, b));
    }
    else if (kind.IsCone())
    {
        const cc::qvCollCone& cone = static_cast<cc::qvCollCone&>(primitive);
        // Each radius is clamped on its own, so a cone may shrink to a point at one end and still
        // be kept: radii 1 and 5 with t = -2 become 0 and 3, diameter 6.
        const float bottom = std::max(0.0f, static_cast<float>(cone.GetBottomRadius()) + t);
        const float top = std::max(0.0f, static_cast<float>(cone.GetTopRadius()) + t);
        const float height = static_cast<float>(cone.GetHeight()) + 2.0f * t;
        diameter = 2.0f * std::max(bottom, top);
        if (!(height > kZeroSize && diameter > kZeroSize))
        {
            Line(lines.sizes, "Cone with zero height or diameter -> skipped.");
            return nullptr;
        }
        Line(lines.sizes, "Cone TopDiameter :" + Text(2.0f * top) + " BottomDiameter" +
                              Text(2.0f * bottom) + " ConeHeight:" + Text(height) +
                              " DistToTip:" + Text(b));
        // The intersector is declared before the sweeper that is built on it, so if a later step
        // throws, the sweeper is destroyed first.
        std::unique_ptr<qvvSolidIntersectorOneSide> oneSide(
            new qvvSolidIntersectorOneSide(workpiece, options));
        const qvvConeSweeperParams params = {std::max(bottom, top), b, height, bottom, top};
        std::unique_ptr<SI::Solid::qvvSweeper> sweeper(
            qvvSISweepersFactory::CreateConeSweeperOneSide(params, *oneSide));
        sweeper->SetBottomCapped(true);
        sweeper->SetTopCapped(true);
        // The local pointer lets go only after AddSweeper has returned; if that throws, the
        // sweeper is still deleted here.
        oneSide->AddSweeper(sweeper.get());
        sweeper.release();
        // Returns past AdoptStaticOptions below, because this intersector received the full
        // options in its constructor.
        return oneSide.release();
    }
    else
    {
        // Truncated arcs, barrels and lenses have no analytic 3-axis
        // intersector: dropping them would cut only the parts above them, so
        // the element is refused and the general intersector cuts it.
        Line(lines.any, "Unknown Solid");
        throw misc::qvException(0, kNoThreeAxisSolidText, nullptr);
    }
    // The analytic constructors were given only the interleaving from the options, so the static
    // options are handed over here.
    analytic->AdoptStaticOptions(options);
    return analytic.release();
}

} // namespace

qvvSolidIntersectorInterface*
Create3xIntersectors(const qvvToolElement& element,
                     const qvvSolidIntersectorSubtractionOptions& options,
                     const qvvSolidIntersectorMap::Context& context)
{
    // The cast yields null for a workpiece of another kind and also for a context that carries
    // only a surface view.
    qvvFieldWorkpiece* workpiece = dynamic_cast<qvvFieldWorkpiece*>(context.m_workpiece);
    if (workpiece == nullptr)
        misc::ThrowNullPointerAccess();
    std::unique_ptr<qvvSolidIntersectorCollection> collection(
        new qvvSolidIntersectorCollection(options));
    const Lines lines = LinesOn();

    const cc::qvTolerance tolerance(measures::qvUnitsFactory::METRIC, kDecompositionTolerance);
    cc::qvPrimitiveVector holder(tolerance, true);
    cc::qvPrimitiveVector arbor(tolerance, true);
    cc::qvPrimitiveVector tip(tolerance, true);
    cc::qvPrimitiveVector side(tolerance, true);
    cc::qvPrimitiveVector nonCutting(tolerance, true);
    cc::qvPrimitiveVector spare(tolerance, true);
    {
        // The conversion writes to the six lists through pointers, so they are declared outside
        // the braces and outlive it.
        cc::qvTool2PrimitiveConversionFactory conversion(&holder, &arbor, &tip, &side, &nonCutting,
                                                         &spare, true);
        if (element.GetOwnerTool() == nullptr)
            misc::ThrowNullPointerAccess();
        const cadcam::qvConstToolPtr& tool = element.GetOwnerTool()->GetTool();
        tool->AcceptVisitor(conversion);
    }
    const std::unique_ptr<cc::qvPrimitiveVector> cutting = cc::JoinPrimitiveVectors(tip, side);

    const cc::qvPrimitiveVector* selected = nullptr;
    switch (element.GetType())
    {
    case CuttingEdge:
        Line(lines.sizes, "3x-CuttingEdge ");
        selected = cutting.get();
        break;
    case NonCuttingEdge:
        Line(lines.sizes, "3x-Non CuttingEdge");
        selected = &nonCutting;
        break;
    case Arbor:
        Line(lines.sizes, "3x-Arbor");
        selected = &arbor;
        break;
    case Holder:
        Line(lines.sizes, "3x-Holder");
        selected = &holder;
        break;
    default:
        Line(lines.any, "Unknown tool-element!");
        break;
    }
    // An unknown type or an empty list gives an empty collection rather than null.
    if (selected == nullptr || selected->Count() == 0)
    {
        Line(lines.sizes, "Element is emtpy ");
        return collection.release();
    }

    // In a 3-axis move a part no wider than one below it only passes over nails that the lower
    // part cuts deeper. Diameters 6, 10, 10, 8, 12 keep 6, 10 and 12. The test looks at earlier
    // parts only, so it relies on the list running from the tip upward.
    float widest = 0.0f;
    for (size_t i = 0; i < selected->Count(); ++i)
    {
        float diameter = 0.0f;
        // The part must be built before it can be compared, since CreatePart also works out the
        // diameter. A rejected part is deleted at the end of the pass.
        std::unique_ptr<qvvSolidIntersectorInterface> part(
            CreatePart(*selected->At(i), *workpiece, options, lines, diameter));
        if (!part)
            continue;
        if (widest + kWiderThan < diameter)
        {
            collection->AppendIntersector(part.get());
            // The collection owns the part from here on; the address is kept for the log only.
            const void* address = part.release();
            widest = diameter;
            std::ostringstream text;
            text << "Created 3x intersector " << address;
            Line(lines.sizes, text.str());
        }
        else
        {
            Line(lines.sizes, "Solid-part (diameter " + Text(diameter) + " <= " + Text(widest) +
                                  ") of tool-element skipped in 3-axis-intersection.");
        }
    }
    return collection.release();
}

} // namespace qvvSolidIntersectorFactory
} // namespace Verifier
