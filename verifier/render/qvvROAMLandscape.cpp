/*
 * Manages the patches of one terrain landscape, top or bottom, and the node pool they share.
 * UpdateTrees selects the patches a changed rectangle touches, computes their variance in parallel
 * and tessellates them one after another, then returns the patches whose primitives need building.
 * Update builds these at once, while BuildAndWriteSTL can build them as it writes. A full update,
 * due at the start and after a new threshold, also resets the pool and the roots and links the
 * patches. The read-out methods work on the primitives built before.
 */
#include "verifier/render/qvvROAMLandscape.h"

#include "verifier/render/qvvException.h"
#include "verifier/render/qvvParallelFor.h"
#include "verifier/render/qvvROAMGeometry.h"
#include "verifier/render/qvvROAMPatchSmooth.h"
#include "verifier/render/qvvROAMTerrain.h"
#include "verifier/render/qvvROAMVarianceTree.h"
#include "verifier/render/qvvSTLFacetList.h"

#include <algorithm>

namespace Verifier
{
namespace Roam
{
namespace
{

// Triangles per thread whose facets are gathered before they are written:
// the facets of a whole field would not fit in memory.
constexpr size_t kSTLTrianglesPerThread = 8192;
// What a patch still to be built counts for in a run: about what a cut
// patch of a fine field ends with.
constexpr size_t kUnbuiltPatchTriangles = 512;
// Forced splits add to the splits the variance asks for, mostly some tenth
// of them; arenas reserved beyond the need are released again.
constexpr uint64_t kReservedNodesPercentage = 130;

} // namespace

qvvROAMLandscape::qvvROAMLandscape(qvvROAMTerrain* terrain, const qvvROAMGeometry* geometry,
                                   const qvvROAMVarianceTree* varianceTree, uint8_t top,
                                   uint8_t* holesFlags)
    : m_terrain(terrain), m_geometry(geometry), m_varianceTree(varianceTree),
      m_parameters(&terrain->GetParameters()), m_top(top),
      m_pool(terrain->GetParameters().m_arenaSize, terrain->GetParameters().m_nodeLimit),
      m_threshold(0.0f), m_fullUpdate(1), m_holesFlags(holesFlags)
{
    if (!IsValidPatchSize(m_parameters->m_patchSize))
        throw qvvException(0, "Invalid ROAM patch size");
    if (!IsValidFieldSize(m_parameters->m_squareSize, m_parameters->m_patchSize))
        throw qvvException(0, "Invalid field size");

    const size_t count = static_cast<size_t>(std::max(0, geometry->m_patchCount));
    m_changedFlags.reset(new uint8_t[count]());
    // A top landscape works on flags of its own. A bottom one uses the array it is given, which
    // must then hold one entry per patch and outlive the landscape, and makes its own only when
    // given none.
    if (m_top != 0 || m_holesFlags == nullptr)
    {
        m_ownHolesFlags.reset(new uint8_t[count]());
        m_holesFlags = m_ownHolesFlags.get();
    }
    m_patches.resize(count);
    const int32_t columns = geometry->m_patchColumns;
    // Patches are independent until they are linked.
    ParallelFor(static_cast<int64_t>(count), terrain->GetThreadCount(),
                [&](int64_t k)
                {
                    // Patches are numbered row by row: with 3 columns, index 7 is column 1 in row
                    // 2. GetPatchIndex is the inverse.
                    const int32_t index = static_cast<int32_t>(k);
                    std::unique_ptr<qvvROAMPatchBase>& patch = m_patches[static_cast<size_t>(k)];
                    patch.reset(new qvvROAMPatchSmooth(this, m_top));
                    patch->Init(&m_pool, index % columns, index / columns, index);
                });
}

// The body runs before the members are destroyed, so the pool handed to the patches in Init still
// exists while they are cleared.
qvvROAMLandscape::~qvvROAMLandscape()
{
    for (std::unique_ptr<qvvROAMPatchBase>& patch : m_patches)
    {
        if (patch)
            patch->Clear();
        patch.reset();
    }
}

// A new threshold affects the splits of the whole field, so the next UpdateTrees starts again from
// fresh roots, whatever rectangle it is given. An equal value keeps the present trees.
void qvvROAMLandscape::SetThreshold(float threshold)
{
    if (threshold == m_threshold)
        return;
    m_threshold = threshold;
    for (std::unique_ptr<qvvROAMPatchBase>& patch : m_patches)
        patch->SetThreshold(threshold);
    m_fullUpdate = 1;
}

int32_t qvvROAMLandscape::GetPatchIndex(int32_t column, int32_t row) const
{
    return column + row * m_geometry->m_patchColumns;
}

// Turns grid points, ends included, into patch columns and rows. With 32 cells per patch, x0 = x1
// = 64 lies on a border and gives columns 1 to 2.
qvvROAMPatchRectangle qvvROAMLandscape::GetPatchRectangle(int32_t x0, int32_t y0, int32_t x1,
                                                          int32_t y1) const
{
    const int32_t c = m_geometry->m_cellsPerPatch;
    qvvROAMPatchRectangle rectangle;
    rectangle.m_firstColumn = x0 / c;
    rectangle.m_firstRow = y0 / c;
    rectangle.m_lastColumn = x1 / c;
    rectangle.m_lastRow = y1 / c;
    // A border line between two patches belongs to both.
    if (x0 > 0 && x0 % c == 0)
        --rectangle.m_firstColumn;
    if (y0 > 0 && y0 % c == 0)
        --rectangle.m_firstRow;
    // At the far edge there is no further patch to share the line with: in a grid of 3 patches the
    // last column is 96, and 96 / 32 = 3 is taken back to 2.
    if (x1 % c == 0 && x1 >= m_geometry->m_lastColumn)
        --rectangle.m_lastColumn;
    if (y1 % c == 0 && y1 >= m_geometry->m_lastRow)
        --rectangle.m_lastRow;
    // Rectangles reaching past the grid are cut to it.
    rectangle.m_firstColumn = std::max(0, rectangle.m_firstColumn);
    rectangle.m_firstRow = std::max(0, rectangle.m_firstRow);
    // A rectangle wholly beyond the far edge ends with its first column above its last; the loops
    // over it then do not run.
    rectangle.m_lastColumn = std::min(m_geometry->m_patchColumns - 1, rectangle.m_lastColumn);
    rectangle.m_lastRow = std::min(m_geometry->m_patchRows - 1, rectangle.m_lastRow);
    return rectangle;
}

void qvvROAMLandscape::LinkPatches()
{
    const int32_t columns = m_geometry->m_patchColumns;
    const int32_t rows = m_geometry->m_patchRows;
    auto patchAt = [&](int32_t column, int32_t row) -> qvvROAMPatchBase*
    {
        // A null neighbour marks the outer border of the field.
        if (column < 0 || row < 0 || column >= columns || row >= rows)
            return nullptr;
        return m_patches[static_cast<size_t>(GetPatchIndex(column, row))].get();
    };
    for (int32_t i = 0; i < rows; ++i)
    {
        for (int32_t j = 0; j < columns; ++j)
        {
            qvvROAMPatchBase* patch = patchAt(j, i);
            qvvROAMPatchBase* left = patchAt(j - 1, i);
            qvvROAMPatchBase* below = patchAt(j, i - 1);
            qvvROAMPatchBase* right = patchAt(j + 1, i);
            qvvROAMPatchBase* above = patchAt(j, i + 1);
            // The legs of root 0 lie on the left and lower borders of its patch and those of root
            // 1 on the right and upper ones, so a root is linked to the opposite root of the patch
            // next door.
            patch->GetRoot0()->m_leftNeighbor = left != nullptr ? left->GetRoot1() : nullptr;
            patch->GetRoot0()->m_rightNeighbor = below != nullptr ? below->GetRoot1() : nullptr;
            patch->GetRoot1()->m_leftNeighbor = right != nullptr ? right->GetRoot0() : nullptr;
            patch->GetRoot1()->m_rightNeighbor = above != nullptr ? above->GetRoot0() : nullptr;
        }
    }
}

void qvvROAMLandscape::Update(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // The primitives wait until the last tree is done, because a split in one patch can still
    // change a neighbour that was tessellated earlier.
    const std::vector<int32_t> changed = UpdateTrees(x0, y0, x1, y1);
    ParallelFor(
        static_cast<int64_t>(changed.size()), m_terrain->GetThreadCount(),
        [&](int64_t k)
        { m_patches[static_cast<size_t>(changed[static_cast<size_t>(k)])]->BuildPrimitive(); });
}

std::vector<int32_t> qvvROAMLandscape::UpdateTrees(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // An empty rectangle returns before the full-update flag is read, so a pending full update
    // stays pending.
    if (x0 >= x1 || y0 >= y1)
        return std::vector<int32_t>();
    // Kept in a local because the member is cleared just below, while the choice is needed down to
    // the end of the method.
    const bool full = m_fullUpdate != 0;
    if (full)
    {
        x0 = 0;
        y0 = 0;
        x1 = m_geometry->m_lastColumn;
        y1 = m_geometry->m_lastRow;
        m_fullUpdate = 0;
    }
    m_patchRectangle = GetPatchRectangle(x0, y0, x1, y1);
    const qvvROAMPatchRectangle& r = m_patchRectangle;
    const size_t count = m_patches.size();

    if (full)
    {
        // The pool and the roots are reset before linking, since the links are written into the
        // roots themselves.
        m_pool.Reset();
        for (std::unique_ptr<qvvROAMPatchBase>& patch : m_patches)
            patch->ResetRoots();
        LinkPatches();
    }
    for (std::unique_ptr<qvvROAMPatchBase>& patch : m_patches)
        patch->RefreshColorSchemes();
    if (m_top != 0 && m_parameters->m_refreshColorCache != 0)
        m_terrain->RefreshColorCache();

    // Patch indices in processing order.
    std::vector<int32_t> list;
    // Remembers which patches are in the list, so that the closing loop does not add one twice.
    std::vector<uint8_t> listed(count, 0);
    for (int32_t row = r.m_firstRow; row <= r.m_lastRow; ++row)
    {
        for (int32_t column = r.m_firstColumn; column <= r.m_lastColumn; ++column)
        {
            const int32_t index = GetPatchIndex(column, row);
            // A partial update of the bottom only revisits patches with holes.
            if (m_top == 0 && !full && m_holesFlags[index] == 0)
                continue;
            list.push_back(index);
            listed[static_cast<size_t>(index)] = 1;
        }
    }

    // The passes over single patches run on the terrain's threads. The
    // tessellation stays in list order on this thread: a split reaches into
    // neighbouring patches, and once the pool runs dry the order decides
    // which splits were made.
    const int32_t threads = m_terrain->GetThreadCount();
    // Fresh roots make the splits the variance asks for and the forced ones:
    // their arenas are made beforehand, side by side.
    const bool reserve = full && m_parameters->m_mergeSwitch == 0;
    std::vector<int64_t> splits(reserve ? list.size() : 0, 0);
    ParallelFor(static_cast<int64_t>(list.size()), threads,
                [&](int64_t k)
                {
                    // A thread touches its own patch and its own element of splits, so no lock is
                    // needed. The requested splits are counted after the variance they depend on.
                    qvvROAMPatchBase& patch =
                        *m_patches[static_cast<size_t>(list[static_cast<size_t>(k)])];
                    patch.ComputeVariance();
                    if (reserve)
                        splits[static_cast<size_t>(k)] = patch.CountRequestedSplits();
                });

    // In a full update the flags start at 1, which marks the whole field as changed. In a partial
    // one they start at 0, so a flag found set after tessellation stands for a change made by this
    // update.
    std::fill(m_changedFlags.get(), m_changedFlags.get() + count, full ? 1 : 0);
    // The flags of a top landscape are its own and can be cleared here; a bottom one may be
    // working on an array it was given.
    if (full && m_top != 0)
        std::fill(m_holesFlags, m_holesFlags + count, 0);

    if (reserve)
    {
        // A split makes two children, so 1000 requested splits are 2000 nodes, and with the 130
        // percent margin 2600 are reserved.
        uint64_t nodes = 0;
        for (int64_t s : splits)
            nodes += 2 * static_cast<uint64_t>(s);
        m_pool.Reserve(nodes * kReservedNodesPercentage / 100, threads);
    }

    for (int32_t index : std::vector<int32_t>(list))
        m_patches[static_cast<size_t>(index)]->Tessellate();
    if (reserve)
        m_pool.ReleaseUnusedArenas();

    // Patches reached by forced splits are rebuilt too.
    for (size_t index = 0; index < count; ++index)
        if (m_changedFlags[index] != 0 && listed[index] == 0)
            list.push_back(static_cast<int32_t>(index));
    // The patches of the rectangle come first, row by row, followed by those reached only through
    // forced splits, in index order.
    return list;
}

qvvROAMPatchBase* qvvROAMLandscape::GetPatchAtCell(int32_t x, int32_t y) const
{
    const int32_t c = m_geometry->m_cellsPerPatch;
    // Must come before the division, which rounds toward zero: cell -5 would give column 0 and
    // pass for a cell of the first patch.
    if (x < 0 || y < 0)
        return nullptr;
    const int32_t column = x / c;
    const int32_t row = y / c;
    if (column >= m_geometry->m_patchColumns || row >= m_geometry->m_patchRows)
        return nullptr;
    return m_patches[static_cast<size_t>(GetPatchIndex(column, row))].get();
}

void qvvROAMLandscape::Triangulate(qvvTriangulationResult& result, int32_t x, int32_t y)
{
    // An x of -1 stands for the whole landscape, and y is then ignored. Otherwise the one patch
    // holding the cell is written, and a cell outside the grid adds nothing.
    if (x == -1)
    {
        for (std::unique_ptr<qvvROAMPatchBase>& patch : m_patches)
        {
            patch->RefreshColorSchemes();
            patch->WriteTriangulation(result);
        }
        return;
    }
    qvvROAMPatchBase* patch = GetPatchAtCell(x, y);
    if (patch == nullptr)
        return;
    patch->RefreshColorSchemes();
    patch->WriteTriangulation(result);
}

void qvvROAMLandscape::WriteContainerMesh(qvvVertexDataMesh& mesh, int32_t x, int32_t y)
{
    // The same selection as in Triangulate: -1 for the whole landscape, else the patch of the
    // cell.
    if (x == -1)
    {
        for (std::unique_ptr<qvvROAMPatchBase>& patch : m_patches)
        {
            patch->RefreshColorSchemes();
            patch->WriteContainerMesh(mesh);
        }
        return;
    }
    qvvROAMPatchBase* patch = GetPatchAtCell(x, y);
    if (patch == nullptr)
        return;
    patch->RefreshColorSchemes();
    patch->WriteContainerMesh(mesh);
}

void qvvROAMLandscape::WriteSTL(qvvBinarySTLWriter& writer)
{
    // The empty list means that no patch is built on the way, so the primitives must be up to date
    // already.
    BuildAndWriteSTL(writer, std::vector<int32_t>());
}

void qvvROAMLandscape::BuildAndWriteSTL(qvvBinarySTLWriter& writer,
                                        const std::vector<int32_t>& unbuilt)
{
    // Runs of patches with about the same number of triangles: the facets
    // of a run are gathered side by side while the run before is written,
    // in patch order. A landscape of few triangles is one run.
    const int32_t threads = m_terrain->GetThreadCount();
    const size_t count = m_patches.size();
    // One flag per patch makes the lookup in the threads cheap, and an index named twice is still
    // built once. An index out of range throws from at() before anything is written.
    std::vector<uint8_t> build(count, 0);
    for (int32_t index : unbuilt)
        build.at(static_cast<size_t>(index)) = 1;
    // With 8 threads a run aims at 65536 triangles. At least one thread is assumed, so the budget
    // is not zero.
    const size_t budget = kSTLTrianglesPerThread * static_cast<size_t>(std::max(threads, 1));
    std::vector<size_t> runStarts;
    // Starting with a full budget makes the first patch open the first run.
    size_t triangles = budget;
    for (size_t k = 0; k < count; ++k)
    {
        // A run is closed once it has reached the budget, so its last patch may take it over. With
        // one thread and 40 unbuilt patches of 512, a run closes after 16 patches and the starts
        // are 0, 16, 32 and the end mark 40.
        if (triangles >= budget)
        {
            runStarts.push_back(k);
            triangles = 0;
        }
        if (build[k] != 0)
            triangles += kUnbuiltPatchTriangles;
        else if (const auto* smooth = dynamic_cast<const qvvROAMPatchSmooth*>(m_patches[k].get()))
            triangles += static_cast<size_t>(smooth->GetIndexCount() / 3);
    }
    runStarts.push_back(count);
    const size_t runs = runStarts.size() - 1;
    size_t longest = 0;
    for (size_t r = 0; r < runs; ++r)
        longest = std::max(longest, runStarts[r + 1] - runStarts[r]);
    // Two sets of lists take turns by the parity of the run: one is written while the other is
    // filled. Both are sized for the longest run, so they are not resized while threads work on
    // them.
    std::vector<qvvSTLFacetList> facets[2] = {std::vector<qvvSTLFacetList>(longest),
                                              std::vector<qvvSTLFacetList>(longest)};
    const auto gather = [this, &runStarts, &build](size_t run, std::vector<qvvSTLFacetList>* lists)
    {
        const size_t first = runStarts[run];
        // The first index and the list pointer are captured by value because they are locals of
        // the outer call, which has returned by the time the threads run this. The build flags
        // live until the whole method ends.
        return [this, first, lists, &build](int64_t k)
        {
            const size_t index = first + static_cast<size_t>(k);
            if (build[index] != 0)
                m_patches[index]->BuildPrimitive();
            qvvSTLFacetList& list = (*lists)[static_cast<size_t>(k)];
            // The list still holds the facets of the run two before, which have been written by
            // now.
            list.Clear();
            m_patches[index]->WriteSTL(list);
        };
    };
    const auto patchesOf = [&](size_t run)
    { return static_cast<int64_t>(runStarts[run + 1] - runStarts[run]); };
    // Without patches the starts hold nothing but the end mark, and patchesOf(0) would read past
    // it.
    if (runs == 0)
        return;
    // The first run is gathered with nothing beside it, since there is nothing to write yet.
    ParallelFor(patchesOf(0), threads, gather(0, &facets[0]));
    for (size_t run = 0; run < runs; ++run)
    {
        const std::vector<qvvSTLFacetList>& written = facets[run % 2];
        const int64_t n = patchesOf(run);
        const auto write = [&]()
        {
            for (int64_t k = 0; k < n; ++k)
                written[static_cast<size_t>(k)].WriteTo(writer);
        };
        // One thread writes this run while the others gather the next, so the writer is used by a
        // single thread at a time and the patch order is kept. The call returns after both are
        // finished, which frees this run's lists for the run after next. The last run has no
        // successor and is simply written.
        if (run + 1 < runs)
            ParallelForBeside(patchesOf(run + 1), threads, gather(run + 1, &facets[(run + 1) % 2]),
                              write);
        else
            write();
    }
}

} // namespace Roam
} // namespace Verifier
