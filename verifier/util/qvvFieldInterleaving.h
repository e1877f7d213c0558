#pragma once

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cstdint>

// Tiles of whole columns of a height field dealt out to the threads in turn:
// column c lies in tile (c - origin) / width, which thread
// ((c - origin) / width) % count owns. A thread owning a tile owns all its
// rows, so a move that meets none of its tiles can be left out on that thread
// before any set-up. The origin, below the width, lets the tiles lie over the
// columns a batch reaches rather than over the whole grid.
struct ColumnTiles
{
    int32_t m_width = 1;
    int32_t m_count = 1;
    int32_t m_origin = 0;

    // Tiles per thread that the width aims at over the whole grid.
    static constexpr int32_t kTilesPerThread = 1;

    int32_t OwnerOf(int32_t column) const
    {
        const int64_t tile = FloorDivide(int64_t(column) - m_origin, m_width);
        const int64_t owner = tile % m_count;
        return static_cast<int32_t>(owner < 0 ? owner + m_count : owner);
    }

    // Whether `thread` owns a column of [first, last].
    bool OwnsAnyColumn(int32_t thread, int32_t first, int32_t last) const
    {
        if (last < first)
            return false;
        const int64_t firstTile = FloorDivide(int64_t(first) - m_origin, m_width);
        const int64_t lastTile = FloorDivide(int64_t(last) - m_origin, m_width);
        if (lastTile - firstTile + 1 >= m_count)
            return true;
        for (int64_t tile = firstTile; tile <= lastTile; ++tile)
            if (((tile % m_count) + m_count) % m_count == thread)
                return true;
        return false;
    }

    // The width for `count` threads over `columns` columns cut into nail
    // groups of `groupSize` columns: a whole number of groups, so that every
    // group belongs to one thread. A thread sets up every move that reaches
    // its tiles, so one tile per thread, far wider than a tool's sweep, lets
    // most moves reach one thread only; more, narrower tiles would spread a
    // batch crowded into part of the grid better but make each move reach
    // more threads (8 per thread made a 2.5 mm tool's moves reach two).
    static ColumnTiles Choose(int32_t columns, int32_t groupSize, int32_t count)
    {
        ColumnTiles tiles;
        tiles.m_count = count < 1 ? 1 : count;
        const int32_t group = groupSize < 1 ? 1 : groupSize;
        const int64_t wanted = int64_t(columns) / (int64_t(tiles.m_count) * kTilesPerThread);
        const int64_t groups = std::max<int64_t>(1, (wanted + group / 2) / group);
        tiles.m_width = static_cast<int32_t>(std::min<int64_t>(groups * group, INT32_MAX));
        return tiles;
    }

    // A thread's own columns counted in order, tile after tile, from its
    // first column at or after grid column 0: own column `cell` of `thread`
    // is this grid column.
    int64_t ToGridColumn(int32_t thread, int64_t cell) const
    {
        const int64_t counted = cell - Lead(thread);
        const int64_t round = FloorDivide(counted, m_width);
        return m_origin + (round * m_count + thread) * m_width + (counted - round * m_width);
    }
    // The first own column of `thread` at or after grid column `column`, and
    // the last one at or before it, as own column numbers.
    int64_t CeilOwnColumn(int32_t thread, int64_t column) const
    {
        return Lead(thread) + CeilCounted(thread, column - m_origin);
    }
    int64_t FloorOwnColumn(int32_t thread, int64_t column) const
    {
        const int64_t shifted = column - m_origin;
        const int64_t tile = FloorDivide(shifted, m_width);
        const int64_t round = FloorDivide(tile, m_count);
        const int64_t owner = tile - round * m_count;
        if (owner == thread)
            return Lead(thread) + round * m_width + (shifted - tile * m_width);
        return Lead(thread) + (owner > thread ? round + 1 : round) * m_width - 1;
    }
    // How many of `columns` grid columns `thread` owns.
    int32_t CountOwnColumns(int32_t thread, int32_t columns) const
    {
        return static_cast<int32_t>(CeilOwnColumn(thread, std::max(columns, 0)));
    }
    // The last own column of the tile that holds own column `cell`, at most
    // `last`: own columns of one tile are neighbouring grid columns.
    int32_t OwnRunEnd(int32_t thread, int32_t cell, int32_t last) const
    {
        const int64_t counted = cell - Lead(thread);
        const int64_t end = Lead(thread) + FloorDivide(counted, m_width) * m_width + m_width - 1;
        return static_cast<int32_t>(std::min<int64_t>(last, end));
    }

private:
    static int64_t FloorDivide(int64_t a, int64_t b)
    {
        const int64_t q = a / b;
        return (a % b != 0 && a < 0) ? q - 1 : q;
    }
    // Own columns counted from the start of the thread's tile of round 0,
    // `shifted` measured from the origin.
    int64_t CeilCounted(int32_t thread, int64_t shifted) const
    {
        const int64_t tile = FloorDivide(shifted, m_width);
        const int64_t round = FloorDivide(tile, m_count);
        const int64_t owner = tile - round * m_count;
        if (owner == thread)
            return round * m_width + (shifted - tile * m_width);
        return (owner < thread ? round : round + 1) * m_width;
    }
    // What makes the thread's first column at or after grid column 0 its own
    // column 0: an origin inside the first tile starts the last thread's
    // tile of round -1 before column 0. Read for every cell, so in closed form.
    int64_t Lead(int32_t thread) const
    {
        if (m_origin == 0)
            return 0;
        if (m_origin > 0 && m_origin < m_width)
            return thread == m_count - 1 ? m_origin : 0;
        return -CeilCounted(thread, -int64_t(m_origin));
    }
};

// The interleaved sub-grid one thread works on: of a division into
// DivisionCount sub-grids, number DivisionNumber takes every DivisionCount-th
// nail of an axis starting at nail DivisionNumber, or, with a column-tile
// width, the columns of its ColumnTiles with all their rows. The sub-grids of
// one division are disjoint, so parallel cutters never share a nail.
class FieldInterleaving
{
public:
    // The whole grid.
    FieldInterleaving() = default;

    FieldInterleaving(int32_t divisionCount, int32_t divisionNumber)
    {
        if (divisionCount < 1)
        {
            throw misc::qvException(0, "Division-count smaller 1 in FieldInterleaving!", nullptr);
        }
        m_divisionCount = divisionCount;
        SetDivisionNumber(divisionNumber);
    }
    // Tiles of whole columns of this width, from the origin column on,
    // instead of interleaved rows.
    FieldInterleaving(int32_t divisionCount, int32_t divisionNumber, int32_t columnTileWidth,
                      int32_t columnTileOrigin = 0)
        : FieldInterleaving(divisionCount, divisionNumber)
    {
        if (columnTileWidth < 0)
        {
            throw misc::qvException(0, "Column-tile width smaller 0 in FieldInterleaving!",
                                    nullptr);
        }
        if (columnTileOrigin < 0 || (columnTileOrigin > 0 && columnTileOrigin >= columnTileWidth))
        {
            throw misc::qvException(0,
                                    "Column-tile origin outside the first tile in "
                                    "FieldInterleaving!",
                                    nullptr);
        }
        m_columnTileWidth = columnTileWidth;
        m_columnTileOrigin = columnTileOrigin;
    }

    void SetDivisionNumber(int32_t divisionNumber)
    {
        if (divisionNumber < 0)
        {
            throw misc::qvException(0, "Division-number smaller than 0 in FieldInterleaving!",
                                    nullptr);
        }
        if (divisionNumber >= m_divisionCount)
        {
            throw misc::qvException(
                0, "Division-number bigger than DivisionCount in FieldInterleaving!", nullptr);
        }
        m_divisionNumber = divisionNumber;
    }

    int32_t GetDivisionCount() const { return m_divisionCount; }
    int32_t GetDivisionNumber() const { return m_divisionNumber; }
    // 0 for interleaved rows.
    int32_t GetColumnTileWidth() const { return m_columnTileWidth; }
    int32_t GetColumnTileOrigin() const { return m_columnTileOrigin; }
    bool IsColumnTiled() const { return m_columnTileWidth > 0; }
    // The tiles of a column-tiled division; every column is its own tile of a
    // single owner otherwise.
    ColumnTiles GetColumnTiles() const
    {
        ColumnTiles tiles;
        if (IsColumnTiled())
        {
            tiles.m_width = m_columnTileWidth;
            tiles.m_count = m_divisionCount;
            tiles.m_origin = m_columnTileOrigin;
        }
        return tiles;
    }
    // The thread number the column tiles count with: 0 for interleaved rows,
    // whose columns all belong to every thread.
    int32_t GetColumnTileNumber() const { return IsColumnTiled() ? m_divisionNumber : 0; }

    bool operator==(const FieldInterleaving& other) const
    {
        return m_divisionCount == other.m_divisionCount &&
               m_divisionNumber == other.m_divisionNumber &&
               m_columnTileWidth == other.m_columnTileWidth &&
               m_columnTileOrigin == other.m_columnTileOrigin;
    }
    bool operator!=(const FieldInterleaving& other) const { return !(*this == other); }

private:
    int32_t m_divisionCount = 1;
    int32_t m_divisionNumber = 0;
    int32_t m_columnTileWidth = 0;
    int32_t m_columnTileOrigin = 0;
};
