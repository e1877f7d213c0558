#include "verifier/tests/qvvDebugCapture.h"
#include "verifier/tests/qvvScopedDebugSettings.h"
#include "verifier/workpiece/qvvListSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test_list_surface_chunks
{

namespace
{

using Verifier::qvvListSurface;
using Verifier::qvvSurfaceElement;
using Verifier::qvvSurfaceElementList;
using Verifier::qvvVertexData;
typedef cadcam::qvTPoint3d<float> P3;
typedef std::vector<std::pair<float, float>> Segments;

// nx x ny cells of size 1 (ny >= 2), nails along z from 0.
std::unique_ptr<qvvListSurface> MakeSurface(int nx, int ny, float precision = 1.0f)
{
    const float extent[3] = {(nx - 1) * precision, (ny - 1) * precision, 20.0f};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<qvvListSurface> surface(new qvvListSurface(2));
    surface->Initialize(extent, origin, precision, precision);
    return surface;
}

qvvSurfaceElement Boundary(float height, bool entry)
{
    qvvSurfaceElement element(height, 0.0f, 0.0f, entry ? -1.0f : 1.0f, 0);
    return element;
}

void SetCell(qvvListSurface& surface, int x, int y, const Segments& segments)
{
    qvvSurfaceElementList* nail = surface.GetNailForWrite(x, y);
    nail->Clear();
    for (const auto& segment : segments)
    {
        nail->push_back(Boundary(segment.first, true));
        nail->push_back(Boundary(segment.second, false));
    }
    nail->UpdateTopHeight();
}

std::vector<float> Markers(const qvvListSurface& surface, int x, int y)
{
    std::vector<float> markers;
    for (const qvvSurfaceElement& element : *surface.GetNail(x, y))
        markers.push_back(element.m_data.m_marker);
    return markers;
}

// ---------------------------------------------------------------------------
// Oracles written apart from the code under test.

// The labelling as first designed: markers on every nail, a conflict
// relabels the cells visited so far and repeats the cell. Quadratic, but its
// numbering is the reference.
struct RefCell
{
    std::vector<float> h;
    std::vector<int> m;
};

int ReferenceLabel(std::vector<RefCell>& cells, int nx, int ny, int offset)
{
    for (RefCell& cell : cells)
        cell.m.assign(cell.h.size(), -1);
    std::vector<int> list;
    auto newLabel = [&list]()
    {
        const int label = list.empty() ? 1 : list.back() + 1;
        list.push_back(label);
        return label;
    };
    auto connect = [&](RefCell& n, RefCell& e, int& oldLabel, int& newL)
    {
        if (n.h.size() < 2 || e.h.size() < 2 || e.h.size() % 2 != 0)
            return false;
        for (size_t s = 0; s + 1 < n.h.size(); s += 2)
        {
            const int own = n.m[s + 1];
            for (size_t t = 0; t + 1 < e.h.size(); t += 2)
            {
                const bool overlap = std::max(n.h[s], e.h[t]) <= std::min(n.h[s + 1], e.h[t + 1]);
                if (!overlap)
                    continue;
                const int other = e.m[t + 1];
                if (other != -1 && other != own)
                {
                    oldLabel = other;
                    newL = own;
                    return false;
                }
                e.m[t] = e.m[t + 1] = own;
            }
        }
        for (size_t t = 0; t + 1 < e.h.size(); t += 2)
            if (e.m[t] < 0)
                e.m[t] = e.m[t + 1] = newLabel();
        return true;
    };
    auto relabel = [&cells](int oldLabel, int newL, size_t n)
    {
        for (size_t i = 0; i < std::min(n, cells.size()); ++i)
            for (int& m : cells[i].m)
                if (m == oldLabel)
                    m = newL;
    };
    for (int y = 0; y < ny; ++y)
    {
        for (int x = 0; x < nx; ++x)
        {
            const size_t index = static_cast<size_t>(x + nx * y);
            RefCell& n = cells[index];
            if (n.h.size() < 2)
                continue;
            for (bool again = true; again;)
            {
                again = false;
                if (!(n.m[0] > 0))
                    for (size_t s = 0; s + 1 < n.h.size(); s += 2)
                        n.m[s] = n.m[s + 1] = newLabel();
                const size_t neighbours[2] = {index + 1, index + static_cast<size_t>(nx)};
                const bool exists[2] = {x < nx - 1, y < ny - 1};
                for (int d = 0; d < 2 && !again; ++d)
                {
                    if (!exists[d] || cells[neighbours[d]].h.size() < 2)
                        continue;
                    int g = 0;
                    int h = 0;
                    if (connect(n, cells[neighbours[d]], g, h) || g == h)
                        continue;
                    relabel(g, h, d == 0 ? index + nx + 1 : neighbours[d] + 1);
                    list.erase(std::remove(list.begin(), list.end(), g), list.end());
                    again = true;
                }
            }
        }
    }
    for (size_t i = 1; i <= list.size(); ++i)
    {
        relabel(list[i - 1], static_cast<int>(i), cells.size());
        list[i - 1] = static_cast<int>(i);
    }
    for (RefCell& cell : cells)
        for (int& m : cell.m)
            if (m > 0)
                m += offset;
    return static_cast<int>(list.size());
}

// Connected components of the segments by breadth-first search over the four
// neighbours; the result is the component of every segment.
std::vector<std::vector<int>> FloodFill(const std::vector<Segments>& cells, int nx, int ny,
                                        int& components)
{
    std::vector<std::vector<int>> component(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        component[i].assign(cells[i].size(), -1);
    components = 0;
    for (size_t start = 0; start < cells.size(); ++start)
    {
        for (size_t s = 0; s < cells[start].size(); ++s)
        {
            if (component[start][s] >= 0)
                continue;
            std::vector<std::pair<int, int>> queue{{static_cast<int>(start), static_cast<int>(s)}};
            component[start][s] = components;
            while (!queue.empty())
            {
                const std::pair<int, int> at = queue.back();
                queue.pop_back();
                const int x = at.first % nx;
                const int y = at.first / nx;
                const int dx[4] = {1, -1, 0, 0};
                const int dy[4] = {0, 0, 1, -1};
                for (int d = 0; d < 4; ++d)
                {
                    const int cx = x + dx[d];
                    const int cy = y + dy[d];
                    if (cx < 0 || cy < 0 || cx >= nx || cy >= ny)
                        continue;
                    const int other = cx + nx * cy;
                    const std::pair<float, float>& a = cells[at.first][at.second];
                    for (size_t t = 0; t < cells[other].size(); ++t)
                    {
                        const std::pair<float, float>& b = cells[other][t];
                        if (component[other][t] >= 0 ||
                            std::max(a.first, b.first) > std::min(a.second, b.second))
                            continue;
                        component[other][t] = components;
                        queue.push_back({other, static_cast<int>(t)});
                    }
                }
            }
            ++components;
        }
    }
    return component;
}

// A random field of blobs: some cells keep the shared default nail [2, 7],
// some are emptied, the others get one to three segments on a coarse set of
// heights, so that touching, overlapping and separate segments all occur.
struct BlobField
{
    int nx = 0;
    int ny = 0;
    std::vector<Segments> cells;
    std::unique_ptr<qvvListSurface> surface;
};

BlobField MakeBlobField(std::mt19937& random)
{
    BlobField field;
    field.nx = std::uniform_int_distribution<int>(2, 14)(random);
    field.ny = std::uniform_int_distribution<int>(2, 14)(random);
    field.surface = MakeSurface(field.nx, field.ny);
    field.surface->FillWithDefaultNail(2.0f, 7.0f);
    field.cells.assign(static_cast<size_t>(field.nx * field.ny), Segments{{2.0f, 7.0f}});
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> level(0, 12);
    for (int y = 0; y < field.ny; ++y)
    {
        for (int x = 0; x < field.nx; ++x)
        {
            const int k = kind(random);
            Segments& segments = field.cells[static_cast<size_t>(x + field.nx * y)];
            if (k < 4)
                continue;
            if (k < 6)
            {
                field.surface->ResetCell(x, y);
                segments.clear();
                continue;
            }
            std::vector<int> heights;
            const int count = 2 * std::uniform_int_distribution<int>(1, 3)(random);
            for (int i = 0; i < count; ++i)
                heights.push_back(level(random));
            std::sort(heights.begin(), heights.end());
            segments.clear();
            for (int i = 0; i < count; i += 2)
                segments.push_back(
                    {static_cast<float>(heights[i]), static_cast<float>(heights[i + 1]) + 0.5f});
            // Overlapping pairs in one nail are outside the model.
            Segments clean;
            for (const auto& s : segments)
                if (clean.empty() || s.first > clean.back().second)
                    clean.push_back(s);
            segments = clean;
            SetCell(*field.surface, x, y, segments);
        }
    }
    return field;
}

// ---------------------------------------------------------------------------

TEST(ListSurfaceChunks, EmptyGridHasNoChunks)
{
    qvvListSurface surface(2);
    EXPECT_EQ(0, surface.LabelChunks(0));
    std::unique_ptr<qvvListSurface> empty = MakeSurface(3, 3);
    EXPECT_EQ(0, empty->LabelChunks(0));
}

TEST(ListSurfaceChunks, OffsetKeepsChunksOfViewsApart)
{
    struct Case
    {
        int offset;
        std::vector<float> expected;
    };
    // One chunk in the left column, two stacked ones in the right column.
    const Case cases[] = {
        {0, {1, 1, 2, 2, 3, 3}}, {1, {2, 2, 3, 3, 4, 4}}, {5, {6, 6, 7, 7, 8, 8}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        std::unique_ptr<qvvListSurface> surface = MakeSurface(3, 2);
        SetCell(*surface, 0, 0, {{0, 1}});
        SetCell(*surface, 2, 0, {{0, 1}, {3, 4}});
        EXPECT_EQ(3, surface->LabelChunks(c.offset));
        std::vector<float> markers = Markers(*surface, 0, 0);
        const std::vector<float> right = Markers(*surface, 2, 0);
        markers.insert(markers.end(), right.begin(), right.end());
        EXPECT_EQ(c.expected, markers);
    }
    std::unique_ptr<qvvListSurface> one = MakeSurface(2, 2);
    one->FillWithDefaultNail(1.0f, 5.0f);
    EXPECT_EQ(1, one->LabelChunks(5));
    EXPECT_EQ((std::vector<float>{6, 6}), Markers(*one, 1, 1));
}

// A cell whose two segments both touch one segment of its neighbour joins
// their labels; the chunk met later in the grid numbers after it.
TEST(ListSurfaceChunks, TwoSegmentsMeetingOneNeighbourSegmentBecomeOneChunk)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface(3, 2);
    SetCell(*surface, 0, 0, {{0, 2}, {4, 6}});
    SetCell(*surface, 1, 0, {{1, 5}});
    SetCell(*surface, 2, 1, {{0, 1}});
    // The lower neighbour meets the upper segment only.
    SetCell(*surface, 0, 1, {{4, 6}});
    EXPECT_EQ(2, surface->LabelChunks(0));
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), Markers(*surface, 0, 0));
    EXPECT_EQ((std::vector<float>{1, 1}), Markers(*surface, 1, 0));
    EXPECT_EQ((std::vector<float>{1, 1}), Markers(*surface, 0, 1));
    EXPECT_EQ((std::vector<float>{2, 2}), Markers(*surface, 2, 1));
}

// Untouched regions share the default nail; when a wall separates them they
// are two chunks. The larger region keeps the shared nail, the smaller one
// gets nails of its own.
TEST(ListSurfaceChunks, SeparateUntouchedRegionsOnTheDefaultNailGetTheirOwnLabels)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface(9, 3);
    surface->FillWithDefaultNail(1.0f, 5.0f);
    for (int y = 0; y < 3; ++y)
        surface->ResetCell(3, y);
    EXPECT_EQ(2, surface->LabelChunks(0));
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 9; ++x)
        {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            if (x == 3)
                continue;
            EXPECT_EQ((std::vector<float>(2, x < 3 ? 1.0f : 2.0f)), Markers(*surface, x, y));
            EXPECT_EQ(x > 3, surface->GetNail(x, y) == &surface->GetDefaultNail());
        }
    }
}

TEST(ListSurfaceChunks, LabelsMatchFloodFillAndTheReferenceNumbering)
{
    std::mt19937 random(4711);
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE(round);
        BlobField field = MakeBlobField(random);
        const int offset = round % 3 == 0 ? 0 : round % 7;
        const int count = field.surface->LabelChunks(offset);

        int components = 0;
        const std::vector<std::vector<int>> component =
            FloodFill(field.cells, field.nx, field.ny, components);
        ASSERT_EQ(components, count);

        std::vector<RefCell> reference(field.cells.size());
        for (size_t i = 0; i < field.cells.size(); ++i)
            for (const auto& s : field.cells[i])
            {
                reference[i].h.push_back(s.first);
                reference[i].h.push_back(s.second);
            }
        ASSERT_EQ(count, ReferenceLabel(reference, field.nx, field.ny, offset));

        // Same component <=> same label, and the labels are those of the
        // reference.
        std::vector<float> labelOf(static_cast<size_t>(components), -100.0f);
        for (int y = 0; y < field.ny; ++y)
        {
            for (int x = 0; x < field.nx; ++x)
            {
                const size_t index = static_cast<size_t>(x + field.nx * y);
                const std::vector<float> markers = Markers(*field.surface, x, y);
                ASSERT_EQ(2 * field.cells[index].size(), markers.size());
                for (size_t s = 0; s < field.cells[index].size(); ++s)
                {
                    ASSERT_EQ(markers[2 * s], markers[2 * s + 1]);
                    ASSERT_EQ(static_cast<float>(reference[index].m[2 * s]), markers[2 * s]);
                    float& known = labelOf[static_cast<size_t>(component[index][s])];
                    if (known == -100.0f)
                        known = markers[2 * s];
                    ASSERT_EQ(known, markers[2 * s]);
                }
            }
        }
        const std::set<float> distinct(labelOf.begin(), labelOf.end());
        ASSERT_EQ(static_cast<size_t>(components), distinct.size());
        if (!distinct.empty())
        {
            EXPECT_EQ(offset + 1.0f, *distinct.begin());
            EXPECT_EQ(static_cast<float>(offset + components), *distinct.rbegin());
        }
    }
}

TEST(ListSurfaceChunks, OddNeighbourIsNotConnectedAndLogged)
{
    qvvtest::ScopedDebugSettings settings("[DebugEngine]\nShowDebugMessages=1\n");
    qvvtest::DebugCapture capture;
    std::unique_ptr<qvvListSurface> surface = MakeSurface(2, 2);
    SetCell(*surface, 0, 0, {{0, 4}});
    qvvSurfaceElementList* odd = surface->GetNailForWrite(1, 0);
    odd->push_back(Boundary(1.0f, true));
    odd->push_back(Boundary(3.0f, false));
    odd->push_back(Boundary(5.0f, true));
    EXPECT_EQ(2, surface->LabelChunks(0));
    EXPECT_EQ((std::vector<float>{1, 1}), Markers(*surface, 0, 0));
    // Its pairs are labelled when it is visited; the unpaired boundary is in
    // no segment.
    EXPECT_EQ((std::vector<float>{2, 2, -1}), Markers(*surface, 1, 0));
    int logged = 0;
    for (const std::string& line : capture.Lines())
        if (line.find("MarkNeighborNail in X failed for Nail X = 0 Y = 0") != std::string::npos)
            ++logged;
    EXPECT_EQ(1, logged);
}

TEST(ListSurfaceChunks, RelabelFirstNailsLeavesLaterCellsOfASharedNail)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface(4, 2);
    surface->FillWithDefaultNail(1.0f, 5.0f);
    ASSERT_EQ(1, surface->LabelChunks(0));
    surface->RelabelFirstNails(1, 9, 2);
    EXPECT_EQ((std::vector<float>{9, 9}), Markers(*surface, 1, 0));
    EXPECT_EQ((std::vector<float>{1, 1}), Markers(*surface, 2, 0));
    EXPECT_EQ(surface->GetNail(3, 0), &surface->GetDefaultNail());
    // Over every cell the shared nail changes in place.
    surface->RelabelAll(1, 3);
    EXPECT_EQ((std::vector<float>{3, 3}), Markers(*surface, 3, 0));
    EXPECT_EQ((std::vector<float>{9, 9}), Markers(*surface, 0, 0));
    surface->RelabelAll(9, 9);
    EXPECT_EQ((std::vector<float>{9, 9}), Markers(*surface, 0, 0));
}

// A nail of the first view at height position b crosses the cells of the
// other view that its segment spans; the smaller label wins there and in
// every other cell of the other view that carries the larger one.
TEST(ListSurfaceChunks, UnifyAcrossViewsGivesTheSmallerLabel)
{
    std::unique_ptr<qvvListSurface> other = MakeSurface(6, 4);
    SetCell(*other, 2, 1, {{0, 3}});    // contains 2 = b / c: label 7 -> 4
    SetCell(*other, 3, 1, {{2.5f, 5}}); // does not contain 2
    SetCell(*other, 4, 1, {{0, 3}});    // beyond the segment's cells
    SetCell(*other, 5, 3, {{8, 9}});    // same label elsewhere: follows
    auto setMarkers = [&other](int x, int y, float marker)
    {
        for (qvvSurfaceElement& element : *other->GetNailForWrite(x, y))
            element.m_data.m_marker = marker;
    };
    setMarkers(2, 1, 7);
    setMarkers(3, 1, 8);
    setMarkers(4, 1, 7);
    setMarkers(5, 3, 7);

    qvvSurfaceElementList nail;
    nail.push_back(Boundary(1.0f, true));
    nail.push_back(Boundary(4.0f, false));
    for (qvvSurfaceElement& element : nail)
        element.m_data.m_marker = 4;
    // Cells per unit 1: i from 1 to 3, row 1; crossing at b / c = 2.
    other->UnifyAcrossViewX(nail, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ((std::vector<float>{4, 4}), Markers(*other, 2, 1));
    EXPECT_EQ((std::vector<float>{8, 8}), Markers(*other, 3, 1));
    EXPECT_EQ((std::vector<float>{4, 4}), Markers(*other, 4, 1));
    EXPECT_EQ((std::vector<float>{4, 4}), Markers(*other, 5, 3));

    // The larger label of the nail changes nothing; Y addresses (a, i).
    for (qvvSurfaceElement& element : nail)
        element.m_data.m_marker = 9;
    SetCell(*other, 1, 2, {{0, 3}});
    setMarkers(1, 2, 5);
    other->UnifyAcrossViewY(nail, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ((std::vector<float>{5, 5}), Markers(*other, 1, 2));
    for (qvvSurfaceElement& element : nail)
        element.m_data.m_marker = 2;
    other->UnifyAcrossViewY(nail, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ((std::vector<float>{2, 2}), Markers(*other, 1, 2));
}

TEST(ListSurfacePick, ClosestBoundaryToTheMiddle)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface(4, 4, 0.5f);
    SetCell(*surface, 2, 1, {{1.0f, 3.0f}, {4.5f, 7.0f}});
    (*surface->GetNailForWrite(2, 1))[2].m_data.m_value = 12.0f;
    qvvListSurface::PickResult result;
    // Middle 4; 3 first, then 4.5 improves; 1 and 7 lie outside [1.5, 6.5].
    EXPECT_EQ(2, surface->PickBoundary(P3(2.7f, 1.2f, 2.0f), P3(2.7f, 1.2f, 6.0f), result));
    EXPECT_FLOAT_EQ(2.7f, result.x);
    EXPECT_FLOAT_EQ(1.2f, result.y);
    EXPECT_FLOAT_EQ(4.5f, result.z);
    EXPECT_EQ(12.0f, result.m_data.m_value);
    EXPECT_EQ(-1.0f, result.m_data.m_normalZ);
}

TEST(ListSurfacePick, NothingFoundAnswersOneWithValueMinus42)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface(4, 4, 0.5f);
    SetCell(*surface, 1, 1, {{1.0f, 3.0f}});
    const P3 ends[][2] = {
        {P3(1.5f, 1.5f, 4.0f), P3(1.5f, 1.5f, 6.0f)},   // boundaries out of range
        {P3(0.5f, 0.5f, 0.0f), P3(0.5f, 0.5f, 4.0f)},   // empty cell
        {P3(-7.0f, 1.0f, 0.0f), P3(-7.0f, 1.0f, 4.0f)}, // outside the grid
    };
    for (const auto& e : ends)
    {
        SCOPED_TRACE(e[0].x);
        qvvListSurface::PickResult result;
        result.m_data.m_marker = 33.0f;
        EXPECT_EQ(1, surface->PickBoundary(e[0], e[1], result));
        EXPECT_EQ(-42.0f, result.m_data.m_value);
        EXPECT_EQ(33.0f, result.m_data.m_marker);
        EXPECT_FLOAT_EQ(e[0].x, result.x);
        EXPECT_FLOAT_EQ(e[0].y, result.y);
        EXPECT_FLOAT_EQ((e[0].z + e[1].z) / 2, result.z);
    }
}

TEST(ListSurfaceDeviations, FindNeighbourSegment)
{
    qvvSurfaceElementList nail;
    const float heights[] = {1, 2, 4, 6, 8, 9};
    for (int i = 0; i < 6; ++i)
    {
        nail.push_back(Boundary(heights[i], i % 2 == 0));
        nail.back().m_data.m_value = static_cast<float>(10 + i);
    }
    struct Case
    {
        float a, b, c;
        bool found;
        float first, second, value;
    };
    const Case cases[] = {
        // Entries (a <= b): the segment holding a, or starting inside [a, b].
        {1.5f, 3.0f, -3e38f, true, 1, 2, 10},
        {3.0f, 5.0f, -3e38f, true, 4, 6, 12},
        // A lower segment that starts below c is passed over.
        {4.5f, 7.0f, 3.0f, true, 4, 6, 12},
        {7.0f, 8.5f, 3.0f, true, 8, 9, 14},
        {6.5f, 7.5f, 3.0f, false, 0, 0, 0},
        // Nothing above or below the nail.
        {9.5f, 12.0f, 3.0f, false, 0, 0, 0},
        {-2.0f, 0.5f, -3e38f, false, 0, 0, 0},
        // Exits (a > b): the segment holding a at once, else the last whose
        // exit lies in [b, a] below c.
        {5.0f, 3.0f, 3e38f, true, 6, 4, 13},
        {7.0f, 1.5f, 3e38f, true, 6, 4, 13},
        {7.0f, 1.5f, 5.0f, true, 2, 1, 11},
        {3.0f, 2.5f, 3e38f, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b) + " " + std::to_string(c.c));
        float first = 0.0f;
        float second = 0.0f;
        qvvVertexData data;
        EXPECT_EQ(c.found,
                  qvvListSurface::FindNeighbourSegment(nail, c.a, c.b, c.c, first, second, data));
        if (!c.found)
            continue;
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.second, second);
        EXPECT_EQ(c.value, data.m_value);
    }
    qvvSurfaceElementList single;
    single.push_back(Boundary(1.0f, true));
    float first = 0.0f;
    float second = 0.0f;
    qvvVertexData data;
    EXPECT_FALSE(
        qvvListSurface::FindNeighbourSegment(single, 1.0f, 2.0f, -3e38f, first, second, data));
}

TEST(ListSurfaceDeviations, UniteIds)
{
    typedef qvvListSurface::IdGroups G;
    struct Case
    {
        G before;
        int x, y;
        G after;
    };
    const Case cases[] = {
        {{}, 1, 2, {{1, 2}}},
        {{{5, 6}}, 1, 2, {{5, 6}, {1, 2}}},
        {{{5, 6}}, 6, 2, {{5, 6, 2}}},
        {{{5, 6}}, 2, 5, {{5, 6, 2}}},
        {{{5, 6}}, 6, 5, {{5, 6}}},
        {{{1, 2}, {3}, {4, 5}}, 4, 1, {{3}, {4, 5, 1, 2}}},
        // Several groups with the id: the last one counts.
        {{{1, 2}, {1, 3}}, 1, 7, {{1, 2}, {1, 3, 7}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        G groups = c.before;
        qvvListSurface::UniteIds(groups, c.x, c.y);
        EXPECT_EQ(c.after, groups);
    }
}

// Gouges of moves 3 and 4 touch; the right neighbour of move 4 has no
// deviation and joins no group; a deviation over the limit and a boundary
// without a move are no gouges; move 5 touches nothing.
TEST(ListSurfaceDeviations, CollectsPointsAndGroupsTouchingMoves)
{
    std::unique_ptr<qvvListSurface> surface = MakeSurface(4, 2, 0.5f);
    SetCell(*surface, 0, 0, {{1.0f, 3.0f}});
    SetCell(*surface, 1, 0, {{1.5f, 3.5f}});
    SetCell(*surface, 2, 0, {{1.0f, 3.0f}});
    SetCell(*surface, 3, 0, {{1.2f, 3.0f}});
    auto set = [&surface](int x, int k, float value, float marker)
    {
        qvvVertexData& data = (*surface->GetNailForWrite(x, 0))[static_cast<size_t>(k)].m_data;
        data.m_value = value;
        data.m_marker = marker;
    };
    set(0, 0, 3.7f, 0.01f);          // gouge of move 3
    set(0, 1, 3.0f, 5.0f);           // over the limit
    set(1, 0, 4.2f, -0.2f);          // gouge of move 4, touches move 3 on the left
    set(1, 1, -1.0f, 0.0f);          // no move
    set(2, 0, 9.0f, -2147483648.0f); // unset: no gouge, no group
    set(3, 0, 5.5f, 0.02f);          // gouge of move 5; its left neighbour is unset
    std::vector<qvVeskanVerifier::GougeReport> points;
    qvvListSurface::IdGroups groups;
    surface->CollectDeviationPoints(0.1f, groups, points);
    ASSERT_EQ(3u, points.size());
    EXPECT_EQ(0.01f, points[0].deviation);
    EXPECT_EQ(3u, points[0].moveId);
    EXPECT_FLOAT_EQ(0.0f, points[0].position.x);
    EXPECT_FLOAT_EQ(1.0f, points[0].position.z);
    EXPECT_EQ("", points[0].description);
    EXPECT_EQ(1, points[0].toolId);
    EXPECT_EQ(4u, points[1].moveId);
    EXPECT_FLOAT_EQ(0.5f, points[1].position.x);
    EXPECT_EQ(5u, points[2].moveId);
    EXPECT_FLOAT_EQ(1.5f, points[2].position.x);
    EXPECT_EQ((qvvListSurface::IdGroups{{3, 4}}), groups);
}

} // namespace

} // namespace test_list_surface_chunks
