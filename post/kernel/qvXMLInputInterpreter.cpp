/*
 * Collects axes, tool, workpiece and transforms as the tree walk visits them, then resolves them
 * into a three- to six-axis machine definition. With axis names given, an axis goes to the place
 * its name has in the list; without names, axes that carry neither tool nor workpiece are dropped
 * and the rest are matched by name, direction and elimination. The visits only gather data in
 * slots and records, so the complete walk must precede the first call for names or definition,
 * which runs the analysis and keeps its outcome.
 */
#include "post/kernel/qvXMLInputInterpreter.h"

#include "foundation/misc/qvException.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostException.h"
#include "post/machine/mkdAxis.h"
#include "post/machine/mkdCoordinateTransform.h"
#include "post/machine/mkdHeldTool.h"
#include "post/machine/mkdPolygonalGeometry.h"

namespace
{

constexpr uint32_t kDuplicateAxis = 5036;
constexpr uint32_t kTranslationMissing = 5037;
constexpr uint32_t kTooManyTranslations = 5038;
constexpr uint32_t kTooManyRotations = 5040;
constexpr uint32_t kRotationMissing = 5066;
constexpr uint32_t kUnknownMachineType = 5031;
constexpr uint32_t kDuplicateTool = 5072;
constexpr uint32_t kDuplicateWorkpiece = 5073;

// Files up to this version carry no signed translation directions.
// The machine's translation axes that the file gives, after the table's
// text: the user sees which of the three is missing.
[[noreturn]] void ThrowTranslationMissing(const std::vector<std::string>& found,
                                          const char* why = nullptr)
{
    post::qvPostException error(kTranslationMissing);
    std::string names;
    for (const std::string& name : found)
        names += (names.empty() ? "" : " ") + name;
    // An explicit reason wins; otherwise the text depends on how many axes were found. For X and Y
    // alone it reads: the file gives the translation axes X Y, the machine needs three.
    const std::string detail =
        why != nullptr  ? std::string(why)
        : names.empty() ? "the file gives no translation axis, the machine needs three"
        : found.size() < 3
            ? "the file gives the translation axes " + names + ", the machine needs three"
            : "the translation axes " + names + " do not run along X, Y and Z";
    error.SetErrorMessage(error.GetErrorMessage() + ": " + detail);
    throw error;
}

// Tested with greater-than, so a file of exactly this version still keeps the default directions
// and head positions. The two limits below are tested with less-than, so their features start at
// the named version itself.
constexpr float kSignedDirectionsAbove = 1.3f;
// Transforms of tools and workpieces are read from this version on.
constexpr float kTransformsSince = 1.5f;
// Below this version the workpiece's own transform is not applied.
constexpr float kWorkpieceTransformSince = 1.7f;

const char* const kAdapterMarker = "adapter";
const char* const kAxisLetters[3] = {"X", "Y", "Z"};
const char* const kLowerAxisLetters[3] = {"x", "y", "z"};

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Exactly plus or minus the unit vector of the axis, without tolerance.
bool IsAlongAxis(const qvXMLInputInterpreter::Point& direction, int axis)
{
    // A direction of (0, -1, 0) lies along axis 1, while (0, 0.9999, 0) lies along none. Negative
    // zero, which the sign change of table axes can produce, compares equal to zero and passes.
    for (int i = 0; i < 3; ++i)
    {
        const double value = direction[i];
        if (i == axis ? (value != 1.0 && value != -1.0) : value != 0.0)
            return false;
    }
    return true;
}

bool BeginsWithLetter(const std::string& name, int axis)
{
    return !name.empty() &&
           (name[0] == kAxisLetters[axis][0] || name[0] == kLowerAxisLetters[axis][0]);
}

} // namespace

qvXMLInputInterpreter::qvXMLInputInterpreter(const veskan::qvObjectMap& objectMap,
                                             const std::vector<std::string>& axisNames,
                                             const Point& spindle,
                                             std::vector<std::string>& rotationNamesFound,
                                             std::vector<std::string>& translationNamesFound,
                                             float version, std::string genericWorkpiece,
                                             bool validate)
    : m_objectMap(objectMap), m_givenNames(axisNames), m_rotationNamesFound(rotationNamesFound),
      m_translationNamesFound(translationNamesFound), m_namesGiven(0),
      m_units(measures::qvUnitsFactory::METRIC), m_recordCount(0), m_rotationCount(0),
      m_toolFirst(false), m_workpieceFirst(false), m_table4ax(false), m_configuration(0),
      m_genericWorkpiece(std::move(genericWorkpiece)), m_workpieceSubstituted(false),
      m_version(version), m_transforms(new qvTransfMatrix()), m_analysed(false),
      m_validate(validate)
{
    // The list is either empty or holds X, Y, Z in places 0 to 2, followed by up to three
    // rotations. One, two or more than six names are refused, which also keeps the later size
    // minus 3 from wrapping round.
    const size_t count = axisNames.size();
    if (count == 0)
        m_expectedNames.resize(3);
    else if (count >= 3 && count <= 6)
    {
        m_namesGiven = 1;
        m_expectedNames.resize(count);
    }
    else
        throw post::qvPostException(kTooManyTranslations);

    // Without given names the caller's spindle is ignored and plus Z is used.
    m_spindle = m_namesGiven != 0 ? spindle : Point(0.0, 0.0, 1.0);
    m_directions[0] = Point(1.0, 0.0, 0.0);
    m_directions[1] = Point(0.0, 1.0, 0.0);
    m_directions[2] = Point(0.0, 0.0, 1.0);
    for (int i = 0; i < 3; ++i)
    {
        m_found[i] = false;
        m_positions[i] = post::TRANSLATION_ON_HEAD;
    }

    m_toolName = veskan::FindToolName(objectMap);
    if (!m_genericWorkpiece.empty())
    {
        m_workpieceName = veskan::FindWorkpieceFor(objectMap, m_genericWorkpiece);
        m_workpieceSubstituted = m_genericWorkpiece != m_workpieceName;
    }
    else
        m_workpieceName = veskan::FindWorkpieceName(objectMap);
}

qvXMLInputInterpreter::qvXMLInputInterpreter(const qvXMLInputInterpreter& other) = default;

qvXMLInputInterpreter::~qvXMLInputInterpreter() = default;

bool qvXMLInputInterpreter::HasGivenChildren(const std::string& name, int kind,
                                             std::string& child) const
{
    return veskan::FindChildOfKind(m_objectMap, name, kind, child);
}

bool qvXMLInputInterpreter::HasGivenDescendant(const std::string& ancestor,
                                               const std::string& name) const
{
    return ancestor != name && veskan::IsObjectOrDescendant(m_objectMap, ancestor, name);
}

bool qvXMLInputInterpreter::IsCarrying(const std::string& axisName) const
{
    return HasGivenDescendant(axisName, m_toolName) ||
           HasGivenDescendant(axisName, m_workpieceName);
}

qvXMLInputInterpreter::Point
qvXMLInputInterpreter::ConvertFToD(const cadcam::qvTPoint3d<float>& point)
{
    return Point(point.x, point.y, point.z);
}

qvXMLInputInterpreter::Matrix
qvXMLInputInterpreter::ConvertFToD(const cadcam::qvMatrix<float, 4, 4>& matrix)
{
    Matrix result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result(row, column) = matrix(row, column);
    return result;
}

// --- visits -----------------------------------------------------------------

void qvXMLInputInterpreter::Visit(const veskan::mkdWireEDMHead&) {}
// These kinds add nothing to the machine, but the walk still descends into their children, because
// the recursion lies with the caller and not here.
void qvXMLInputInterpreter::Visit(const veskan::mkdInitialStock&) {}
void qvXMLInputInterpreter::Visit(const veskan::mkdStockGeometry&) {}
void qvXMLInputInterpreter::Visit(const veskan::mkdFixture&) {}
void qvXMLInputInterpreter::Visit(const veskan::mkdToolpathGeometry&) {}
void qvXMLInputInterpreter::Visit(const veskan::mkdPolygonalGeometry&) {}
void qvXMLInputInterpreter::Visit(const veskan::mkdKinematicObject&) {}

void qvXMLInputInterpreter::Visit(const veskan::mkdTranslationalAxis& object)
{
    const std::string& name = object.GetName();
    m_translationNamesFound.push_back(name);
    // Without given names the units come from the first carrying axis: the count is still 0 when
    // it arrives and is raised afterwards. With names each translation axis overwrites them, so
    // the last one visited decides.
    if (m_namesGiven != 0 || m_recordCount == 0)
        m_units = object.GetUnits();
    const bool toolBelow = HasGivenDescendant(name, m_toolName);
    // An axis with the tool below it moves the tool; any other is taken to move the workpiece, and
    // its direction is reversed to express the tool's motion relative to the workpiece. A table
    // axis along (1, 0, 0) is thus kept as (-1, 0, 0).
    const double sign = toolBelow ? 1.0 : -1.0;
    const Point direction = ConvertFToD(object.GetLocalDirection());

    if (m_namesGiven != 0)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            if (m_givenNames[axis] != name)
                continue;
            m_minimum[axis] = object.GetMinValue();
            m_maximum[axis] = object.GetMaxValue();
            m_expectedNames[axis] = name;
            if (m_version > kSignedDirectionsAbove)
            {
                m_directions[axis] =
                    Point(direction.x * sign, direction.y * sign, direction.z * sign);
                m_positions[axis] =
                    toolBelow ? post::TRANSLATION_ON_HEAD : post::TRANSLATION_ON_TABLE;
            }
            // A second axis of the same name in the file ends here; the analysis later uses the
            // same flags to detect missing axes.
            if (m_found[axis])
                throw post::qvPostException(kDuplicateAxis);
            m_found[axis] = true;
        }
        return;
    }

    if (!IsCarrying(name))
        return;
    // The analysis works on exactly three records, so a fourth carrying translation must be
    // refused before the count is used as an index.
    if (m_recordCount == 3)
        throw post::qvPostException(kTooManyTranslations);
    TranslationRecord& record = m_records[m_recordCount++];
    record.m_name = name;
    record.m_maximum = object.GetMaxValue();
    record.m_minimum = object.GetMinValue();
    record.m_onTable = !toolBelow;
    record.m_direction = Point(direction.x * sign, direction.y * sign, direction.z * sign);
}

void qvXMLInputInterpreter::Visit(const veskan::mkdRotationalAxis& object)
{
    const std::string& name = object.GetName();
    m_rotationNamesFound.push_back(name);
    const auto fill = [&](RotationSlot& slot)
    {
        slot.m_direction = ConvertFToD(object.GetLocalDirection());
        slot.m_basePoint = ConvertFToD(object.GetBasePoint());
        slot.m_minimum = object.GetMinValue();
        slot.m_maximum = object.GetMaxValue();
        slot.m_onTable = HasGivenDescendant(name, m_toolName) ? 0 : 1;
    };

    if (m_namesGiven != 0)
    {
        // The slot follows the place in the given list, not the order in the file: with names X,
        // Y, Z, B, C the axis C fills slot 1 even if it is met before B.
        const size_t rotations = m_givenNames.size() - 3;
        for (size_t k = 0; k < rotations; ++k)
        {
            if (m_givenNames[3 + k] != name)
                continue;
            fill(m_slots[k]);
            m_expectedNames[3 + k] = name;
            if (m_rotationCount < 3)
                ++m_rotationCount;
        }
        return;
    }

    if (!IsCarrying(name))
        return;
    // Without given names at most two carrying rotations are accepted, so a six-axis machine
    // requires names.
    if (m_rotationCount == 2)
        throw post::qvPostException(kTooManyRotations);
    fill(m_slots[m_rotationCount]);
    ++m_rotationCount;
    m_expectedNames.push_back(name);
}

void qvXMLInputInterpreter::Visit(const veskan::mkdHeldTool& object)
{
    if (object.GetName() != m_toolName || m_workpieceFirst)
        return;
    m_toolFirst = true;
    m_table4ax = m_rotationCount == 0;
    // Rotations met before the tool are taken to be on the head, and those still to come on the
    // table. None gives 3 (both on the table), one gives 2 (one on each side), two or more give 1
    // (both on the head).
    m_configuration = m_rotationCount == 0 ? 3 : (m_rotationCount == 1 ? 2 : 1);
}

void qvXMLInputInterpreter::Visit(const veskan::mkdWorkPiece& object)
{
    if (object.GetName() != m_workpieceName)
        return;
    if (!m_toolFirst)
    {
        m_workpieceFirst = true;
        m_table4ax = m_rotationCount != 0;
        // The mirror image of the tool case: rotations met before the workpiece count as table
        // rotations, so none gives 1 and two give 3.
        m_configuration = m_rotationCount == 0 ? 1 : (m_rotationCount == 1 ? 2 : 3);
        // Only two table rotations met before the workpiece need turning round
        // (the one nearest the workpiece first); with fewer, the head rotations
        // still to come land in their slots in order.
        if (m_namesGiven == 0 && m_rotationCount == 2)
            Switch();
        return;
    }
    // The tool came first here. In layout 2 the head rotation took slot 0 and the table rotation
    // slot 1; swapping puts the table one first, as it also stands when the workpiece is met
    // first. In layout 3 both are table rotations met from the root outwards, and swapping puts
    // the one nearest the workpiece first. Given names already fix the order, so they are left
    // alone.
    if (m_namesGiven == 0 && m_rotationCount == 2 && (m_configuration == 2 || m_configuration == 3))
        Switch();
}

void qvXMLInputInterpreter::Visit(const veskan::mkdCoordinateTransform& object)
{
    if (m_version < kTransformsSince)
        return;
    const std::string& name = object.GetName();
    std::string child;
    if (m_workpieceSubstituted)
    {
        std::string adapter;
        // For a chain of mount, adapter and workpiece, the mount's matrix is stored under the
        // workpiece's name when the mount is visited, and the adapter's own visit then stores
        // nothing. The adapter's matrix is thus left out.
        if (HasGivenChildren(name, veskan::qvMapValue::COORDINATE_TRANSFORM, adapter))
        {
            if (Contains(adapter, kAdapterMarker) &&
                HasGivenChildren(adapter, veskan::qvMapValue::WORKPIECE, child))
            {
                m_transforms->SetWorkpieceMatrix(child, object.GetInitialValue());
                return;
            }
        }
        else if (Contains(name, kAdapterMarker))
            return;
    }
    if (HasGivenChildren(name, veskan::qvMapValue::WORKPIECE, child))
    {
        m_transforms->CheckWorkpieceAbsent(child, kDuplicateWorkpiece);
        cadcam::qvMatrix<float, 4, 4> matrix = object.GetInitialValue();
        // A version 1.6 file has its transforms read, but the chosen workpiece gets the identity,
        // while other workpieces keep their own matrix.
        if (child == m_workpieceName && m_version < kWorkpieceTransformSince)
            matrix.SetIdentity();
        m_transforms->SetWorkpieceMatrix(child, matrix);
    }
    else if (HasGivenChildren(name, veskan::qvMapValue::HELD_TOOL, child))
    {
        m_transforms->CheckToolAbsent(child, kDuplicateTool);
        m_transforms->SetToolMatrix(child, object.GetInitialValue());
    }
}

// --- analysis ---------------------------------------------------------------

void qvXMLInputInterpreter::Switch()
{
    // Everything in a slot changes places except m_onTable, which is read only when a
    // three-rotation machine is built; swaps happen only with two rotations and without given
    // names.
    std::swap(m_slots[0].m_direction, m_slots[1].m_direction);
    std::swap(m_slots[0].m_basePoint, m_slots[1].m_basePoint);
    std::swap(m_slots[0].m_minimum, m_slots[1].m_minimum);
    std::swap(m_slots[0].m_maximum, m_slots[1].m_maximum);
    if (m_expectedNames.size() >= 5)
        std::swap(m_expectedNames[3], m_expectedNames[4]);
}

void qvXMLInputInterpreter::AnalyzeAxis()
{
    if (m_analysed)
        return;
    if (m_translationNamesFound.size() < 3)
        ThrowTranslationMissing(m_translationNamesFound);

    if (m_namesGiven != 0)
    {
        if (!m_found[0] || !m_found[1] || !m_found[2])
            ThrowTranslationMissing(m_translationNamesFound,
                                    "a translation axis named for the post is not in the file");
        // A given rotation that the file lacks would leave its slot empty and
        // shift the machine kind.
        for (size_t k = 3; k < m_givenNames.size(); ++k)
            if (m_expectedNames[k].empty())
                throw post::qvPostException(kRotationMissing);
        m_analysed = true;
        return;
    }

    // Only records filled by a carrying translation can be assigned.
    if (m_recordCount < 3)
        ThrowTranslationMissing(m_translationNamesFound,
                                "fewer than three translation axes carry the tool or the "
                                "workpiece (geometry of objtype tool or workpiece)");

    int assigned[3] = {-1, -1, -1};
    // Each record is tried against three rules in turn: the exact name X, Y or Z, the exact
    // direction, then the first letter of the name. A rule counts only if neither of the other two
    // records also meets it, so an ambiguous match stays open.
    for (int i = 0; i < 3; ++i)
    {
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        const TranslationRecord& ri = m_records[i];
        const TranslationRecord& rj = m_records[j];
        const TranslationRecord& rk = m_records[k];
        bool decided = false;
        for (int axis = 0; axis < 3 && !decided; ++axis)
        {
            const char* letter = kAxisLetters[axis];
            if (ri.m_name == letter && rj.m_name != letter && rk.m_name != letter)
            {
                // Happens when an earlier record took the axis by another rule: record 0 named U
                // along X takes axis 0, then record 1 named X but running along Y finds it
                // occupied.
                if (assigned[axis] != -1)
                    throw post::qvPostException(kDuplicateAxis);
                assigned[axis] = i;
                decided = true;
            }
        }
        for (int axis = 0; axis < 3 && !decided; ++axis)
        {
            if (assigned[axis] == -1 && IsAlongAxis(ri.m_direction, axis) &&
                !IsAlongAxis(rj.m_direction, axis) && !IsAlongAxis(rk.m_direction, axis))
            {
                assigned[axis] = i;
                decided = true;
            }
        }
        for (int axis = 0; axis < 3 && !decided; ++axis)
        {
            if (BeginsWithLetter(ri.m_name, axis) && !BeginsWithLetter(rj.m_name, axis) &&
                !BeginsWithLetter(rk.m_name, axis))
            {
                assigned[axis] = i;
                decided = true;
            }
        }
    }

    int left = -1;
    int leftCount = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (assigned[axis] == -1)
        {
            left = axis;
            ++leftCount;
        }
    // With two or more axes open, the leftover records could be paired with them in more than one
    // way, so nothing is guessed.
    if (leftCount > 1)
        ThrowTranslationMissing(m_translationNamesFound);
    if (leftCount == 1)
    {
        // The one open axis takes the record that no other axis uses. With assigned at 0, -1, 2,
        // records 0 and 2 are used and record 1 becomes Y.
        bool used[3] = {false, false, false};
        for (int axis = 0; axis < 3; ++axis)
            if (axis != left)
                used[assigned[axis]] = true;
        for (int record = 0; record < 3; ++record)
            if (!used[record])
                assigned[left] = record;
    }

    for (int axis = 0; axis < 3; ++axis)
    {
        const TranslationRecord& record = m_records[assigned[axis]];
        m_expectedNames[axis] = record.m_name;
        m_minimum[axis] = record.m_minimum;
        m_maximum[axis] = record.m_maximum;
        // Older files say nothing of the mounting, as in the names mode.
        if (m_version > kSignedDirectionsAbove)
        {
            m_positions[axis] =
                record.m_onTable ? post::TRANSLATION_ON_TABLE : post::TRANSLATION_ON_HEAD;
            m_directions[axis] = record.m_direction;
        }
    }
    // The caller's list is brought into X, Y, Z order as well, for example from Z, X, Y; the size
    // test at the top makes sure the three places exist.
    for (int axis = 0; axis < 3; ++axis)
        m_translationNamesFound[axis] = m_expectedNames[axis];
    m_analysed = true;
}

std::vector<std::string> qvXMLInputInterpreter::GetAxisName()
{
    AnalyzeAxis();
    return m_expectedNames;
}

misc::qvAutoPointer<post::qvMachDef> qvXMLInputInterpreter::GetMachDef()
{
    AnalyzeAxis();
    post::qvMachDef::MatrixPointer toolMatrix;
    post::qvMachDef::MatrixPointer workpieceMatrix;
    Matrix found;
    // A missing matrix leaves its pointer null. Each pointer gets a copy of its own, because found
    // is reused for the second lookup.
    if (m_transforms->FindToolMatrix(m_toolName, found))
        toolMatrix = post::qvMachDef::MatrixPointer(new Matrix(found));
    if (m_transforms->FindWorkpieceMatrix(m_workpieceName, found))
        workpieceMatrix = post::qvMachDef::MatrixPointer(new Matrix(found));

    const RotationSlot& first = m_slots[0];
    const RotationSlot& second = m_slots[1];
    const RotationSlot& third = m_slots[2];
    switch (m_rotationCount)
    {
    case 0:
        return misc::qvAutoPointer<post::qvMachDef>(new post::qv3axMachDef(
            m_units, m_spindle, m_minimum, m_maximum, m_directions[0], m_directions[1],
            m_directions[2], workpieceMatrix, toolMatrix, m_validate));
    case 1:
        return misc::qvAutoPointer<post::qvMachDef>(new post::qv4axMachDef(
            m_table4ax ? post::qv4axMachDef::ROTARY_TABLE : post::qv4axMachDef::ROTARY_HEAD,
            m_units, m_spindle, first.m_direction, first.m_basePoint, first.m_minimum,
            first.m_maximum, m_minimum, m_maximum, m_directions[0], m_directions[1],
            m_directions[2], workpieceMatrix, toolMatrix, m_validate));
    case 2:
    {
        // With base points (10, 0, 50) for the first and (10, 0, 200) for the second, layout 1
        // passes (0, 0, -150); the other layouts pass the first point unchanged.
        Point firstPoint = first.m_basePoint;
        // Both on the head: the first rotation's point is kept relative to the second's.
        if (m_configuration == 1)
            firstPoint =
                Point(firstPoint.x - second.m_basePoint.x, firstPoint.y - second.m_basePoint.y,
                      firstPoint.z - second.m_basePoint.z);
        return misc::qvAutoPointer<post::qvMachDef>(new post::qv5axMachDef(
            m_configuration, m_units, m_spindle, first.m_direction, second.m_direction, firstPoint,
            second.m_basePoint, first.m_minimum, second.m_minimum, first.m_maximum,
            second.m_maximum, m_minimum, m_maximum, m_directions[0], m_directions[1],
            m_directions[2], workpieceMatrix, toolMatrix, m_validate));
    }
    case 3:
        // Reached only with given names, so the slots are in the caller's order. Each rotation
        // states its own side through m_onTable, because the layout number describes the sides of
        // two rotations only.
        return misc::qvAutoPointer<post::qvMachDef>(new post::qv6axMachDef(
            first.m_onTable, second.m_onTable, third.m_onTable, m_units, m_spindle,
            first.m_direction, second.m_direction, third.m_direction, first.m_basePoint,
            second.m_basePoint, third.m_basePoint, first.m_minimum, second.m_minimum,
            first.m_maximum, second.m_maximum, 0.0, m_minimum, m_maximum, m_directions[0],
            m_directions[1], m_directions[2], workpieceMatrix, toolMatrix, m_validate));
    default:
        throw post::qvPostException(kUnknownMachineType);
    }
}
