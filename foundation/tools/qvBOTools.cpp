/*
 * Builds the binary record of a tool, a solid or a tool part in memory and copies it to the output
 * stream in one piece. The element's AcceptVisitor selects the overload that knows its fields;
 * tool records pass their solids on to a SolidWriter that works on the same helper, so all parts
 * land in one buffer in call order. An exception on the way skips the copy. Tags, kinds and field
 * order make up the format and must match what a reader expects.
 */
#include "foundation/tools/qvBOTools.h"

#include "foundation/misc/qvcadcamException.h"
#include "foundation/tools/qvBOHelper.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolShaft.h"
#include "foundation/tools/qvToolVisitor.h"
#include "foundation/tools/qvWireTool.h"

#include <string>

namespace cadcam
{
namespace
{

// Marked noreturn because callers dereference the tested pointer right after the check.
[[noreturn]] void NullAccess()
{
    throw misc::qvException(0, "Accessing QV_NULL pointer", nullptr);
}

// Holds a record until it is complete.
class BufferStream : public misc::qvBinOutputStream
{
public:
    void Write(const void* buffer, uint64_t& count) override
    {
        // The length is passed along, so zero bytes inside a record are kept. The count stays as
        // it came, since every byte is taken.
        m_bytes.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    }
    void CopyTo(misc::qvBinOutputStream& target) const
    {
        // Write takes its count by reference, so it needs a variable of its own. An empty buffer
        // makes no call on the target.
        uint64_t count = m_bytes.size();
        if (count != 0)
            target.Write(m_bytes.data(), count);
    }

private:
    std::string m_bytes;
};

// Writes a solid as units, kind and body, with kind 0 for revolved, 1 for extruded and 2 for mesh.
// The kind decides how the body is read, so the number and the body of an overload belong
// together.
class SolidWriter : public qvSolidDefinitionVisitorGetter<double>
{
public:
    explicit SolidWriter(qvBOHelper& helper) : m_helper(helper) {}

    void Visit(const qvMeshSolidDefinition<double>& solid) override
    {
        Head(solid, 2);
        // The mesh body starts with the mesh's own units, so units appear twice: the solid's in
        // the head, then the mesh's.
        m_helper.WriteMesh(solid.GetMesh());
    }
    void Visit(const qvExtrudedSolidDefinition<double>& solid) override
    {
        Head(solid, 1);
        const auto& contours = solid.GetContourSet().m_contours;
        // The count marks where the polylines end; an empty set gives 0, followed directly by the
        // base level.
        m_helper.WriteUInt32(contours.size());
        for (const auto& polyline : contours)
            m_helper.WritePolyLine(polyline);
        m_helper.WriteDouble(solid.GetContourSet().m_baseLevel);
        const qv3dPoint<double>& direction = solid.GetExtrusionVector();
        // WritePoint takes a qvTPoint3d, so the vector is rebuilt from its three coordinates.
        m_helper.WritePoint(
            qvTPoint3d<double>(direction.GetX(), direction.GetY(), direction.GetZ()));
    }
    void Visit(const qvRevolvedSolidDefinition<double>& solid) override
    {
        Head(solid, 0);
        // A revolved solid has exactly one contour, so no count is written.
        m_helper.WriteContour(solid.GetContour());
    }
    void Visit(const qvSolidDefinition<double>&) override
    {
        // Thrown before Head runs, so no units or kind are written for a solid without an overload
        // of its own.
        throw qvcadcamException(qvcadcamException::UNKNOWN_SOLID_DEFINITION);
    }

private:
    void Head(const qvSolidDefinition<double>& solid, uint32_t kind)
    {
        m_helper.WriteUInt32(static_cast<uint32_t>(solid.GetUnits()));
        m_helper.WriteUInt32(kind);
    }

    qvBOHelper& m_helper;
};

// The stored kind of a part; inside a tool's part list arbors and holders
// cannot be read back and are refused.
class PartKind : public qvToolPartDefinitionVisitor<double>
{
public:
    // The default suits the parts of a generic tool; WriteToolPartDefinition passes true, because
    // a part written alone may be an arbor or a holder.
    explicit PartKind(bool mountsAllowed = false) : m_mountsAllowed(mountsAllowed) {}

    void Visit(const qvHolderDefinition<double>&) override { Mount(3); }
    void Visit(const qvArborDefinition<double>&) override { Mount(2); }
    void Visit(const qvNonCuttingPartDefinition<double>&) override { m_kind = 1; }
    void Visit(const qvCuttingPartDefinition<double>&) override { m_kind = 0; }
    void Visit(const qvToolPartDefinition<double>&) override { Refuse(); }

    // The result of the visit. It starts at 0, which is also the cutting kind, so it means
    // something only after AcceptVisitor has returned.
    uint32_t m_kind = 0;

private:
    void Mount(uint32_t kind)
    {
        // Refuse throws, so m_kind is set only when mounts are allowed.
        if (!m_mountsAllowed)
            Refuse();
        m_kind = kind;
    }
    [[noreturn]] void Refuse()
    {
        throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_PART_DEFINITION);
    }

    bool m_mountsAllowed;
};

// Writes one tool per visit: tag, units, the values special to its type and, for most types, the
// common block. The tags run from 0 to 23, one per type, and the field order differs between types
// that look alike, so the overloads cannot be merged by their parameters alone.
class ToolWriter : public qvToolVisitor
{
public:
    explicit ToolWriter(qvBOHelper& helper) : m_helper(helper), m_solids(helper) {}

    void Visit(const qvWireTool& tool) override
    {
        Head(23, tool);
        // These two values go through WriteFloat, unlike the other tools' values, and no arbor,
        // holder or shoulder follows.
        m_helper.WriteFloat(tool.GetFirstValue());
        m_helper.WriteFloat(tool.GetSecondValue());
    }
    void Visit(const qvLatheTool& tool) override
    {
        Head(19, tool);
        // Neither solid carries a part kind; the position alone tells the insert from the holder.
        Solid(tool.GetInsert());
        Solid(tool.GetHolder());
    }
    void Visit(const qvGenericRevolvedTool& tool) override
    {
        // The shaft is tested before the reference below is bound, since the part count is read
        // from it.
        if (tool.GetShaft().IsNull())
            NullAccess();
        const auto& parts = *tool.GetShaft();
        Head(22, tool);
        m_helper.WriteUInt32(parts.size());
        for (const auto& part : parts)
        {
            // A null part may turn up after earlier parts are written; they are only in the
            // buffer, which is then dropped.
            if (part.IsNull())
                NullAccess();
            // A new visitor for each part, with mounts refused: an arbor in this list throws,
            // while a cutting part gives 0 and a non-cutting part 1.
            PartKind kind;
            part->AcceptVisitor(kind);
            m_helper.WriteUInt32(kind.m_kind);
            Solid(*part);
        }
        // Arbor and holder come after the counted parts without a kind, as their place is fixed.
        Solid(tool.GetArbor());
        Solid(tool.GetHolder());
    }
    void Visit(const qvConvexTipMill& tool) override
    {
        Head(21, tool);
        Doubles({tool.GetCornerRadius(), tool.GetConvexTipRadius(), tool.GetFlatnessRadius()});
        Block(tool);
    }
    void Visit(const qvBarrelMill& tool) override
    {
        Head(20, tool);
        Doubles({tool.GetUpperDiameter(), tool.GetCornerRadius(), tool.GetProfileRadius()});
        Block(tool);
    }
    // Right-hand and left-hand taps share one layout and differ only in the tag, 18 against 17.
    void Visit(const qvTapRH& tool) override { Tap(18, tool); }
    void Visit(const qvTapLH& tool) override { Tap(17, tool); }
    void Visit(const qvTaperMill& tool) override
    {
        Head(16, tool);
        Doubles({tool.GetCornerRadius(), tool.GetTaperAngle()});
        Enum(tool.GetCornerRadiusType());
        Block(tool);
    }
    void Visit(const qvSpotDrill& tool) override
    {
        Head(15, tool);
        Doubles({tool.GetTipAngle()});
        Block(tool);
    }
    void Visit(const qvSpherMill& tool) override
    {
        Head(14, tool);
        // This type has no values of its own, so the common block follows the head at once.
        Block(tool);
    }
    void Visit(const qvSlotMill& tool) override
    {
        Head(13, tool);
        Doubles({tool.GetCornerRadius()});
        Enum(tool.GetCornerRadiusType());
        Block(tool);
    }
    void Visit(const qvReamer& tool) override
    {
        Head(12, tool);
        Block(tool);
    }
    void Visit(const qvRadMill& tool) override
    {
        Head(11, tool);
        Doubles({tool.GetCornerRadius()});
        Block(tool);
    }
    void Visit(const qvLolMill& tool) override
    {
        Head(10, tool);
        Doubles({tool.GetOutsideDiameter()});
        Block(tool);
    }
    void Visit(const qvFaceMill& tool) override
    {
        Head(9, tool);
        // Outside diameter goes before taper angle here; the chamfer mill has them the other way
        // round.
        Doubles({tool.GetCornerRadius(), tool.GetOutsideDiameter(), tool.GetTaperAngle()});
        Enum(tool.GetCornerRadiusType());
        Block(tool);
    }
    void Visit(const qvEndMill& tool) override
    {
        Head(8, tool);
        Block(tool);
    }
    void Visit(const qvDrill& tool) override
    {
        Head(7, tool);
        Doubles({tool.GetTipAngle()});
        Block(tool);
    }
    void Visit(const qvDoveMill& tool) override
    {
        Head(6, tool);
        Doubles({tool.GetCornerRadius(), tool.GetTaperAngle()});
        Enum(tool.GetCornerRadiusType());
        Block(tool);
    }
    void Visit(const qvCtrDrill& tool) override
    {
        Head(5, tool);
        Doubles({tool.GetTipAngle(), tool.GetShoulderAngle()});
        Block(tool);
    }
    void Visit(const qvCSink& tool) override
    {
        Head(4, tool);
        // The values are split over two calls because the corner radius type stands between the
        // corner radius and the tip angle.
        Doubles({tool.GetCornerRadius()});
        Enum(tool.GetCornerRadiusType());
        Doubles({tool.GetTipAngle()});
        Block(tool);
    }
    void Visit(const qvCntrBore& tool) override
    {
        Head(3, tool);
        Block(tool);
    }
    void Visit(const qvChamferMill& tool) override
    {
        Head(2, tool);
        Doubles({tool.GetCornerRadius()});
        Enum(tool.GetCornerRadiusType());
        Doubles({tool.GetTaperAngle(), tool.GetOutsideDiameter()});
        Block(tool);
    }
    void Visit(const qvBullMill& tool) override
    {
        Head(1, tool);
        Doubles({tool.GetCornerRadius()});
        Block(tool);
    }
    void Visit(const qvBoreBar& tool) override
    {
        Head(0, tool);
        Doubles({tool.GetCornerRadius(), tool.GetTaperAngle()});
        Enum(tool.GetCornerRadiusType());
        Block(tool);
    }
    void Visit(const qvRevolvedTool&) override
    {
        // Reached by a revolved tool without an overload above; nothing has been written for it
        // yet.
        throw qvcadcamException(qvcadcamException::UNKNOWN_TOOL_TYPE);
    }

private:
    void Head(uint32_t tag, const qvTool& tool)
    {
        m_helper.WriteUInt32(tag);
        m_helper.WriteUInt32(static_cast<uint32_t>(tool.GetUnits()));
    }
    void Doubles(std::initializer_list<double> values)
    {
        // A braced list is evaluated and walked from left to right, so the order at the call is
        // the order in the record.
        for (double value : values)
            m_helper.WriteDouble(value);
    }
    // Enumerated values read back sign-extended from compact streams.
    void Enum(int32_t value)
    {
        // WriteUInt32 would not do here: -1 becomes 4294967295 as unsigned and would be refused in
        // compact mode. The signed range is tested first, and the cast then keeps the low two
        // bytes, which read back as -1.
        if (m_helper.IsCompact() && (value < INT16_MIN || value > INT16_MAX))
            throw misc::qvException(0, "Value does not fit its binary field", nullptr);
        m_helper.GetBasicWriter() << static_cast<uint32_t>(value);
    }
    void Solid(const qvToolPartDefinition<double>& part)
    {
        // A part may have no solid definition; that is refused here, before the pointer is used.
        if (part.GetSolidDefinition().IsNull())
            NullAccess();
        part.GetSolidDefinition()->AcceptVisitor(m_solids);
    }
    // The tail shared by the typed revolved tools: three lengths, the arbor and holder solids,
    // then the shoulder.
    void Block(const qvTypedRevolvedTool& tool)
    {
        Doubles({tool.GetDiameter(), tool.GetFluteLength(), tool.GetShoulderLength()});
        Solid(tool.GetArbor());
        Solid(tool.GetHolder());
        const auto& shoulder = tool.GetShoulderDefinition();
        // The shoulder keeps its own units, written beside the tool's units in the head.
        m_helper.WriteUInt32(static_cast<uint32_t>(shoulder.GetUnits()));
        Doubles({shoulder.GetShoulderDiameter(), shoulder.GetShoulderBaseLength()});
    }
    void Tap(uint32_t tag, const qvTap& tool)
    {
        Head(tag, tool);
        Doubles({tool.GetCornerRadius()});
        Enum(tool.GetCornerRadiusType());
        Doubles({tool.GetTipAngle()});
        // The tap parameter goes through Enum, so a negative value can be written too.
        Enum(tool.GetTapParameter());
        Block(tool);
    }

    qvBOHelper& m_helper;
    // Built on the same helper as the tool, so a solid's bytes fall between the tool's own fields.
    SolidWriter m_solids;
};

} // namespace

// Only the target and the mode are kept; each write call makes its own buffer and helper, so no
// state passes from one record to the next.
qvBOTools::qvBOTools(misc::qvBinOutputStream& stream, bool compact)
    : m_stream(stream), m_compact(compact)
{
}

void qvBOTools::WriteTool(const qvTool& tool)
{
    BufferStream buffer;
    qvBOHelper helper(buffer, m_compact);
    ToolWriter writer(helper);
    tool.AcceptVisitor(writer);
    // Reached only when the whole tool was written without an exception.
    buffer.CopyTo(m_stream);
}

void qvBOTools::WriteSolidDefinition(const qvSolidDefinition<double>& solid)
{
    BufferStream buffer;
    qvBOHelper helper(buffer, m_compact);
    SolidWriter writer(helper);
    solid.AcceptVisitor(writer);
    buffer.CopyTo(m_stream);
}

void qvBOTools::WriteToolPartDefinition(const qvToolPartDefinition<double>& part)
{
    // Mounts are allowed here, so an arbor gives 2 and a holder 3. Kind and solid are both settled
    // before anything is buffered.
    PartKind kind(true);
    part.AcceptVisitor(kind);
    if (part.GetSolidDefinition().IsNull())
        NullAccess();
    BufferStream buffer;
    qvBOHelper helper(buffer, m_compact);
    // The kind goes ahead of the solid record, which starts with its own units and solid kind.
    helper.WriteUInt32(kind.m_kind);
    SolidWriter writer(helper);
    part.GetSolidDefinition()->AcceptVisitor(writer);
    buffer.CopyTo(m_stream);
}

} // namespace cadcam
