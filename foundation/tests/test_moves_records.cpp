/*
 * Checks knot vectors, matrices, the named mesh record and the markers attached to moves. Zero
 * sizes and indices past the end must raise an error with the expected code and text and leave the
 * object as it was. The mesh record shares meshes and tools through counted pointers but keeps its
 * own copy of the id map. Markers are grouped by move object when they are added, while
 * FindMarkedMove goes the other way and finds the move for a key by searching forward from the
 * previous match.
 */
#include "foundation/tests/test_moves_helpers.h"
#include "foundation/tools/qvCadcamValueRecords.h"
#include "foundation/tools/qvWireTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

namespace test_moves_records
{

using cadcam::qvCNCMove;
using movestest::ExpectError;
using movestest::ExpectPlainError;

namespace
{
const measures::qvUnitsFactory::Units kMm = measures::qvUnitsFactory::METRIC;

// The key is stored as the move's first value. Each call makes a new object, so two moves with the
// same key remain different moves.
misc::qvAutoPointer<qvCNCMove> MoveWithKey(double key)
{
    misc::qvAutoPointer<qvCNCMove> move(new cadcam::qv3axMove);
    move->SetValue1(key);
    return move;
}

misc::qvAutoPointer<cadcam::qvMoveMarker> Marker(int32_t number)
{
    return misc::qvAutoPointer<cadcam::qvMoveMarker>(new cadcam::qvMoveMarker(number));
}

// Reduces a list to its marker numbers in list order, so one comparison checks both content and
// order.
std::vector<int32_t> Numbers(const cadcam::qvMoveMarkerList& list)
{
    std::vector<int32_t> numbers;
    for (const misc::qvAutoPointer<cadcam::qvMoveMarker>& marker : list)
        numbers.push_back(marker->GetNumber());
    return numbers;
}
} // namespace

TEST(MovesRecords, ZeroSizesAreRefusedByKnotVectorsAndEveryMatrix)
{
    // One row for each refused call. The calls capture the objects below by reference, so those
    // objects have to outlive the table.
    struct Case
    {
        const char* name;
        std::function<void()> call;
        int code;
        std::string text;
    };
    cadcam::qvKnotVectorsUV knots;
    cadcam::qvMatrixOfDoubles doubles;
    cadcam::qvMatrixOfPoints3d points3;
    cadcam::qvMatrixOfPoints4d points4;
    const std::string matrixText = "Cannot create a 0 sized matrix";
    const std::string knotText = "Cannot create 0 sized uv knot vectors";
    const std::vector<Case> cases = {
        {"knots 0 x 5", [&] { knots.Resize(0, 5); }, 2501, knotText},
        {"knots 5 x 0", [&] { knots.Resize(5, 0); }, 2501, knotText},
        {"doubles 0 x 3", [&] { doubles.Create(0, 3); }, 2500, matrixText},
        {"doubles 3 x 0", [&] { doubles.Create(3, 0); }, 2500, matrixText},
        {"points3d 3 x 0", [&] { points3.Create(3, 0); }, 2500, matrixText},
        {"points4d 0 x 1", [&] { points4.Create(0, 1); }, 2500, matrixText},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectError(c.call, true, c.code, c.text);
    }
    // The refused calls must not apply half of their arguments: after 5 x 0 the u count is still
    // 0, not 5.
    EXPECT_EQ(knots.GetUCount(), 0u);
    EXPECT_EQ(knots.GetVCount(), 0u);
    EXPECT_EQ(doubles.GetRowCount(), 0u);
    EXPECT_EQ(doubles.GetColumnCount(), 0u);
}

TEST(MovesRecords, MatricesAreCreatedAsRowsOfZeros)
{
    cadcam::qvMatrixOfDoubles doubles;
    doubles.Create(2, 3);
    EXPECT_EQ(doubles.GetRowCount(), 2u);
    EXPECT_EQ(doubles.GetColumnCount(), 3u);
    // Comparing a whole row checks its length and its values together.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(doubles.GetRow(i), std::vector<double>(3, 0.0));

    cadcam::qvMatrixOfPoints3d points3;
    points3.Create(1, 2);
    EXPECT_EQ(points3.GetRow(0)[1].z, 0.0);

    cadcam::qvMatrixOfPoints4d points4;
    points4.Create(3, 1);
    EXPECT_EQ(points4.GetColumnCount(), 1u);
    // Walks through the components of the single point in the last row, so each of them is
    // checked.
    for (double v : points4.GetRow(2)[0])
        EXPECT_EQ(v, 0.0);

    // A second Create keeps stored elements and zeros the new ones.
    doubles.GetRow(0)[0] = 4.0;
    doubles.Create(3, 4);
    // Growing from 2 x 3 to 3 x 4 adds row 2, which has to be as long as the new column count.
    EXPECT_EQ(doubles.GetRow(0)[0], 4.0);
    EXPECT_EQ(doubles.GetRow(2), std::vector<double>(4, 0.0));
}

TEST(MovesRecords, KnotIndicesAreCheckedAtTheirVectorsSize)
{
    cadcam::qvKnotVectorsUV knots;
    // Different lengths for u and v reveal a check that uses the wrong vector's size.
    knots.Resize(3, 2);
    EXPECT_EQ(knots.GetUKnots(), std::vector<double>(3, 0.0));
    knots.SetU(2, 1.5);
    knots.SetV(1, -2.0);
    EXPECT_EQ(knots.GetUKnots()[2], 1.5);
    EXPECT_EQ(knots.GetVKnots()[1], -2.0);
    // 2 is in range for u but not for v: each vector has its own bound.
    ExpectError([&] { knots.SetV(2, 9.0); }, true, 2052, "Index out of bounds");
    ExpectError([&] { knots.SetU(3, 9.0); }, true, 2052, "Index out of bounds");
    // The value 9 appears in neither vector, so the refused calls wrote nothing.
    EXPECT_EQ(knots.GetUKnots(), std::vector<double>({0.0, 0.0, 1.5}));
    EXPECT_EQ(knots.GetVKnots(), std::vector<double>({0.0, -2.0}));
}

TEST(MovesRecords, NamedMeshRecordSharesMeshesAndCopiesItsMap)
{
    const misc::qvAutoPointer<cadcam::qvTMesh<double>> mesh(new cadcam::qvTMesh<double>(kMm));
    const misc::qvAutoPointer<cadcam::qvTMesh<float>> floatMesh(new cadcam::qvTMesh<float>(kMm));
    cadcam::qvNamedMeshRecord::MeshesById meshes;
    meshes[4] = floatMesh;

    cadcam::qvNamedMeshRecord record(mesh, "first", "second", 7, 2.5, meshes);
    // Added after the record was built. The record must still hold one entry, which shows that it
    // copied the map, while the equal pointer for id 4 shows that the mesh itself is shared.
    meshes[5] = floatMesh;
    EXPECT_EQ(record.GetMesh().GetPointer(), mesh.GetPointer());
    EXPECT_TRUE(record.GetTool().IsNull());
    EXPECT_EQ(record.GetFirstName(), "first");
    EXPECT_EQ(record.GetSecondName(), "second");
    EXPECT_EQ(record.GetIntegerValue(), 7);
    EXPECT_EQ(record.GetRealValue(), 2.5);
    ASSERT_EQ(record.GetMeshesById().size(), 1u);
    EXPECT_EQ(record.GetMeshesById().at(4).GetPointer(), floatMesh.GetPointer());

    cadcam::qvNamedMeshRecord copy;
    copy = record;
    // Replaces every part of the original except the mesh, so the checks on the copy would fail if
    // the two records shared their names or map.
    record.Assign(mesh, "", "other", 1, 0.0, cadcam::qvNamedMeshRecord::MeshesById());
    EXPECT_EQ(copy.GetFirstName(), "first");
    EXPECT_EQ(copy.GetIntegerValue(), 7);
    ASSERT_EQ(copy.GetMeshesById().size(), 1u);
    EXPECT_EQ(copy.GetMeshesById().at(4).GetPointer(), floatMesh.GetPointer());
    EXPECT_EQ(copy.GetMesh().GetPointer(), mesh.GetPointer());
    EXPECT_TRUE(record.GetMeshesById().empty());
    EXPECT_EQ(record.GetSecondName(), "other");
}

TEST(MovesRecords, NamedMeshRecordAssignedFromItsOwnPartsKeepsThem)
{
    const misc::qvAutoPointer<cadcam::qvTMesh<double>> mesh(new cadcam::qvTMesh<double>(kMm));
    cadcam::qvNamedMeshRecord::MeshesById meshes;
    meshes[1] = misc::qvAutoPointer<cadcam::qvTMesh<float>>(new cadcam::qvTMesh<float>(kMm));
    cadcam::qvNamedMeshRecord record(mesh, "a", "b", 3, 4.0, meshes);
    // The arguments are read from the record that is being assigned, so they may refer to its own
    // fields. Assign must not clear a field before it has taken the new value, or the names, the
    // mesh or the map could be lost.
    record.Assign(record.GetMesh(), record.GetFirstName(), record.GetSecondName(), 5, 6.0,
                  record.GetMeshesById());
    EXPECT_EQ(record.GetMesh().GetPointer(), mesh.GetPointer());
    EXPECT_EQ(record.GetFirstName(), "a");
    EXPECT_EQ(record.GetSecondName(), "b");
    EXPECT_EQ(record.GetIntegerValue(), 5);
    EXPECT_EQ(record.GetMeshesById().size(), 1u);
}

TEST(MovesRecords, NamedMeshRecordCanHoldAToolInsteadOfAMesh)
{
    const misc::qvAutoPointer<cadcam::qvTMesh<double>> mesh(new cadcam::qvTMesh<double>(kMm));
    cadcam::qvNamedMeshRecord record(mesh, "a", "b", 3, 4.0, {});
    const misc::qvAutoPointer<cadcam::qvTool> tool(new cadcam::qvWireTool);
    // Assigning a tool has to drop the mesh from the constructor, so the record does not hold
    // both.
    record.Assign(tool, "c", "d", 1, 2.0, {});
    EXPECT_TRUE(record.GetMesh().IsNull());
    EXPECT_EQ(record.GetTool().GetPointer(), tool.GetPointer());
    // The two owners are the local pointer and the record.
    EXPECT_EQ(tool.GetCount(), 2);
    EXPECT_EQ(record.GetFirstName(), "c");
    const cadcam::qvNamedMeshRecord fromTool(tool, "e", "f", 2, 3.0, {});
    EXPECT_EQ(fromTool.GetTool().GetPointer(), tool.GetPointer());
    EXPECT_EQ(fromTool.GetSecondName(), "f");
}

TEST(MovesRecords, MarkersAreKeyedByMoveObjectAndKeepTheirOrder)
{
    const cadcam::qvMoveMarker fresh(12);
    EXPECT_EQ(fresh.GetNumber(), 12);
    EXPECT_EQ(fresh.GetKind(), 1);

    const misc::qvAutoPointer<qvCNCMove> first = MoveWithKey(1.0);
    // Has the same key as first but is another object, so it must get its own entry in the map.
    const misc::qvAutoPointer<qvCNCMove> twin = MoveWithKey(1.0);
    cadcam::qvMoveMarkerMap markers;
    cadcam::AddMarker(markers, first, Marker(3));
    cadcam::AddMarker(markers, twin, Marker(4));
    // A second pointer to the same move has to find the existing entry. Marker 1 is appended after
    // marker 3, which shows that the list keeps the order of adding and is not sorted by number.
    cadcam::AddMarker(markers, misc::qvAutoPointer<qvCNCMove>(first), Marker(1));
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(Numbers(markers.at(first)), std::vector<int32_t>({3, 1}));
    EXPECT_EQ(Numbers(markers.at(twin)), std::vector<int32_t>({4}));
}

TEST(MovesRecords, EmptyMovePointersCannotKeyMarkers)
{
    cadcam::qvMoveMarkerMap markers;
    const misc::qvAutoPointer<qvCNCMove> empty;
    // Refused even as the first entry, where no comparison happens.
    ExpectPlainError([&] { cadcam::AddMarker(markers, empty, Marker(1)); },
                     "Accessing QV_NULL pointer");
    // The refused call must not leave an entry with an empty key behind.
    EXPECT_TRUE(markers.empty());
    cadcam::AddMarker(markers, MoveWithKey(0.0), Marker(1));
    ExpectPlainError([&] { cadcam::AddMarker(markers, empty, Marker(2)); },
                     "Accessing QV_NULL pointer");
    // With one entry in the map the lookup has to compare keys, and that comparison refuses the
    // empty pointer.
    ExpectPlainError([&] { markers.find(empty); }, "Accessing QV_NULL pointer");
    EXPECT_EQ(markers.size(), 1u);
}

TEST(MovesRecords, MarkedMovesAreSearchedForwardFromThePreviousRecord)
{
    // Keys in path order: 1, 2, 2, 3; records come in path order.
    const std::vector<misc::qvAutoPointer<qvCNCMove>> path = {MoveWithKey(1.0), MoveWithKey(2.0),
                                                              MoveWithKey(2.0), MoveWithKey(3.0)};
    struct Case
    {
        const char* name;
        std::vector<double> keys;
        std::vector<size_t> found; // index per key; the last may be missing (error)
        bool fails;
    };
    // In the fourth case key 3 matches index 3, the last move, so the next search starts at the
    // end and cannot go back to key 1 at index 0.
    const std::vector<Case> cases = {
        {"each once", {1.0, 2.0, 3.0}, {0, 1, 3}, false},
        {"same key twice goes on to the next move with it", {2.0, 2.0}, {1, 2}, false},
        {"a key once more than its moves", {2.0, 2.0, 2.0}, {1, 2}, true},
        {"key behind the previous record", {3.0, 1.0}, {3}, true},
        {"key in no move", {1.0, 2.5}, {0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto from = path.begin();
        std::vector<size_t> found;
        bool failed = false;
        for (double key : c.keys)
        {
            try
            {
                // As the reader does: the next search starts after the match.
                const auto match = cadcam::FindMarkedMove(from, path.end(), key);
                found.push_back(static_cast<size_t>(match - path.begin()));
                // A key without a match raises an error, so match refers to a real move here and
                // the step forward is valid. For the keys 2 and 2 the first search returns index
                // 1, the second starts at index 2 and matches there.
                from = match + 1;
            }
            catch (const misc::qvException& e)
            {
                EXPECT_EQ(e.GetErrorCode(), 0u);
                EXPECT_EQ(e.GetErrorMessage(),
                          "Error in markers deserialization: marker not found!");
                failed = true;
                // A failed search gives no position to go on from, so the remaining keys are not
                // tried.
                break;
            }
        }
        // The matches made before a failure are compared too, so an error that comes too early or
        // too late is noticed.
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(failed, c.fails);
    }
}

} // namespace test_moves_records
