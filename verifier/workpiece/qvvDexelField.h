#pragma once

#include "verifier/api/qvVeskanVerifier.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Verifier
{

class qvvListSurface;
class qvvSurfaceElementList;

// The cell [line c, line c + 1) of the scaling that holds t, a coordinate
// relative to the scaling's origin. Cell borders are computed as the line
// coordinates are (in single precision, through the origin), so a t exactly on
// a line lies in the cell above it. Negative t gives negative cells; far
// beyond int range (or NaN) the answer saturates.
int32_t CellIndexOf(float t, const qvVeskanVerifier::FieldCoordinateScaling& scaling);
// The same with a first guess truncated toward zero.
int32_t CellIndexOfTruncated(float t, const qvVeskanVerifier::FieldCoordinateScaling& scaling);

// One row of nails: line i at i * step + origin, its nail along the
// perpendicular direction. The field owns its nails.
class qvvDexelField1d
{
public:
    // count nails, each holding the one material interval [rangeMin, rangeMax].
    qvvDexelField1d(const qvVeskanVerifier::FieldCoordinateScaling& scaling, float offset,
                    float rangeMin, float rangeMax);
    ~qvvDexelField1d();
    qvvDexelField1d(qvvDexelField1d&& other) noexcept;
    qvvDexelField1d& operator=(qvvDexelField1d&& other) noexcept;
    qvvDexelField1d(const qvvDexelField1d&) = delete;
    qvvDexelField1d& operator=(const qvvDexelField1d&) = delete;

    const qvVeskanVerifier::FieldCoordinateScaling& GetScaling() const { return m_scaling; }
    int32_t GetCount() const { return m_scaling.m_count; }
    // Added to element heights to get the coordinate along the nails.
    float GetOffset() const { return m_offset; }
    float GetRangeMinimum() const { return m_rangeMinimum; }
    float GetRangeMaximum() const { return m_rangeMaximum; }
    void SetRange(float minimum, float maximum);

    // Line i must lie in [0, count): "Index for 1d-dexelfield is out of range!".
    qvvSurfaceElementList* GetNail(int32_t i);
    const qvvSurfaceElementList* GetNail(int32_t i) const;
    const std::vector<qvvSurfaceElementList*>& GetNails() const { return m_nails; }

private:
    void FreeNails();

    qvVeskanVerifier::FieldCoordinateScaling m_scaling;
    float m_offset;
    std::vector<qvvSurfaceElementList*> m_nails;
    float m_rangeMinimum;
    float m_rangeMaximum;
};

// Two 1d fields in one plane whose nails cross: field X has lines at x
// positions and nails along y, field Y lines at y positions and nails along x.
class qvvDexelField2d
{
public:
    qvvDexelField2d(qvvDexelField1d&& fieldX, qvvDexelField1d&& fieldY)
        : m_fieldX(std::move(fieldX)), m_fieldY(std::move(fieldY))
    {
    }

    qvvDexelField1d& GetFieldX() { return m_fieldX; }
    qvvDexelField1d& GetFieldY() { return m_fieldY; }
    const qvvDexelField1d& GetFieldX() const { return m_fieldX; }
    const qvvDexelField1d& GetFieldY() const { return m_fieldY; }

private:
    qvvDexelField1d m_fieldX;
    qvvDexelField1d m_fieldY;
};

// A list surface read as a 2d grid of nails; it borrows the surface, which
// must outlive it. A swapped view reads the surface transposed: its X is the
// surface's second grid axis, its Y the first, and its nail (i, j) is the
// surface's nail (j, i); readers exchange the x and y components of element
// normals themselves.
class qvvListSurfaceView
{
public:
    enum Orientation
    {
        DIRECT = 0,
        SWAPPED = 1
    };

    explicit qvvListSurfaceView(qvvListSurface& surface);
    qvvListSurfaceView(qvvListSurface& surface, Orientation orientation);

    const qvVeskanVerifier::FieldCoordinateScaling& GetXScaling() const { return m_xScaling; }
    const qvVeskanVerifier::FieldCoordinateScaling& GetYScaling() const { return m_yScaling; }
    // Added to element heights.
    float GetZOffset() const { return m_zOffset; }
    qvvListSurface* GetSurface() const { return m_surface; }
    Orientation GetOrientation() const { return m_orientation; }
    bool IsSwapped() const { return m_orientation == SWAPPED; }

    // Null outside the grid; the write form makes a shared nail private.
    const qvvSurfaceElementList* GetNail(int32_t i, int32_t j) const;
    qvvSurfaceElementList* GetNailForWrite(int32_t i, int32_t j) const;

private:
    qvVeskanVerifier::FieldCoordinateScaling m_xScaling;
    qvVeskanVerifier::FieldCoordinateScaling m_yScaling;
    float m_zOffset;
    qvvListSurface* m_surface;
    Orientation m_orientation;
};

// One row (fixed y) or column (fixed x) of a view, read as a 1d field. It
// borrows the view.
class qvvListSurfaceLine
{
public:
    enum Direction
    {
        ROW = 0,
        COLUMN = 1
    };

    qvvListSurfaceLine(const qvvListSurfaceView& view, Direction direction, int32_t fixedIndex);

    // The view's X scaling for a row, its Y scaling for a column.
    const qvVeskanVerifier::FieldCoordinateScaling& GetScaling() const { return m_scaling; }
    int32_t GetCount() const { return m_scaling.m_count; }
    float GetOffset() const { return m_offset; }
    int32_t GetFixedIndex() const { return m_fixedIndex; }
    Direction GetDirection() const { return m_direction; }
    const qvvListSurfaceView& GetView() const { return *m_view; }

    // Nail i of the line, made private for writing; outside the surface:
    // "Could not get dexel from dexelfield! Coordinates out of range!".
    qvvSurfaceElementList* GetNail(int32_t i) const;

private:
    qvVeskanVerifier::FieldCoordinateScaling m_scaling;
    float m_offset;
    int32_t m_fixedIndex;
    const qvvListSurfaceView* m_view;
    Direction m_direction;
};

} // namespace Verifier
