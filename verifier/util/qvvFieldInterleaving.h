#pragma once

#include "foundation/misc/qvException.h"

#include <algorithm>
#include <cstdint>

// Tiles of whole columns of a height field dealt out to the threads in turn:
// column c lies in tile c / width, which thread (c / width) % count owns. A
// thread owning a tile owns all its rows, so a move that meets none of its
// tiles can be left out on that thread before any set-up.
struct ColumnTiles
{
    int32_t m_width = 1;
    int32_t m_count = 1;

    // Tiles per thread that the width aims at over the whole grid.
    static constexpr int32_t kTilesPerThread = 1;

    int32_t OwnerOf(int32_t column) const
    {
        const int32_t tile = column >= 0 ? column / m_width : -1 - (-1 - column) / m_width;
        const int32_t owner = tile % m_count;
        return owner < 0 ? owner + m_count : owner;
    }

    // Whether `thread` owns a column of [first, last].
    bool OwnsAnyColumn(int32_t thread, int32_t first, int32_t last) const
    {
        if (last < first)
            return false;
        const int64_t firstTile = FloorDivide(first, m_width);
        const int64_t lastTile = FloorDivide(last, m_width);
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

    // A thread's own columns counted in order, tile after tile: own column
    // `cell` of `thread` is this grid column.
    int64_t ToGridColumn(int32_t thread, int64_t cell) const
    {
        const int64_t round = FloorDivide(cell, m_width);
        return (round * m_count + thread) * m_width + (cell - round * m_width);
    }
    // The first own column of `thread` at or after grid column `column`, and
    // the last one at or before it, as own column numbers.
    int64_t CeilOwnColumn(int32_t thread, int64_t column) const
    {
        const int64_t tile = FloorDivide(column, m_width);
        const int64_t round = FloorDivide(tile, m_count);
        const int64_t owner = tile - round * m_count;
        if (owner == thread)
            return round * m_width + (column - tile * m_width);
        return (owner < thread ? round : round + 1) * m_width;
    }
    int64_t FloorOwnColumn(int32_t thread, int64_t column) const
    {
        const int64_t tile = FloorDivide(column, m_width);
        const int64_t round = FloorDivide(tile, m_count);
        const int64_t owner = tile - round * m_count;
        if (owner == thread)
            return round * m_width + (column - tile * m_width);
        return (owner > thread ? round + 1 : round) * m_width - 1;
    }
    // How many of `columns` grid columns `thread` owns.
    int32_t CountOwnColumns(int32_t thread, int32_t columns) const
    {
        const int32_t tiles = columns / m_width;
        const int32_t rest = columns % m_width;
        const int32_t full = (tiles / m_count) * m_width;
        return full + (thread < tiles % m_count ? m_width : 0) +
               (thread == tiles % m_count ? rest : 0);
    }

private:
    static int64_t FloorDivide(int64_t a, int64_t b)
    {
        const int64_t q = a / b;
        return (a % b != 0 && a < 0) ? q - 1 : q;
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
    // Tiles of whole columns of this width instead of interleaved rows.
    FieldInterleaving(int32_t divisionCount, int32_t divisionNumber, int32_t columnTileWidth)
        : FieldInterleaving(divisionCount, divisionNumber)
    {
        if (columnTileWidth < 0)
        {
            throw misc::qvException(0, "Column-tile width smaller 0 in FieldInterleaving!",
                                    nullptr);
        }
        m_columnTileWidth = columnTileWidth;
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
               m_columnTileWidth == other.m_columnTileWidth;
    }
    bool operator!=(const FieldInterleaving& other) const { return !(*this == other); }

private:
    int32_t m_divisionCount = 1;
    int32_t m_divisionNumber = 0;
    int32_t m_columnTileWidth = 0;
};
