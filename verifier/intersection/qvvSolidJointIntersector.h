#pragma once

#include "verifier/intersection/qvvColumnBorderBuffers.h"
#include "verifier/intersection/qvvSolidIntersector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Verifier
{

// A 3-axis cutter whose tool at rest is stamped at a joint only where
// neither neighbouring sweep reaches: the column border buffers (y-sets of
// type I) carry each sweep's end sides from one move to the next.
template <class I> class qvvSolidJointIntersector : public qvvSolidIntersector
{
public:
    typedef qvvColumnBorderBuffer<I> Buffer;

    qvvSolidJointIntersector(qvvFieldWorkpiece& workpiece, const FieldInterleaving& interleaving,
                             float diameter, float second, float third, float distToTip)
        : qvvSolidIntersector(workpiece, interleaving, diameter, second, third, distToTip)
    {
        const qvvHeightFieldView& view = GetViewByIndex(0);
        const float step = std::min(view.GetColumnStep(), view.GetRowStep());
        m_buffers.Allocate(static_cast<int32_t>(diameter / step) + 3);
    }

    const qvvColumnBorderBuffers<I>& GetBuffers() const { return m_buffers; }

protected:
    // The sweep of a move with a horizontal part; it fills both end sides.
    virtual void CutSweep(qvvHeightFieldView& view, const qvvMoveGeometry& g) = 0;
    // The tool at rest at p, only where neither buffer reaches.
    virtual void Stamp(qvvHeightFieldView& view, const float p[3], const Buffer& before,
                       const Buffer& after) = 0;

    void CutMove(bool swapped, bool nailGroups, qvvMoveGeometry& g) override
    {
        qvvHeightFieldView& view = GetView(swapped, nailGroups);
        UseCurrentCutMarker();
        if (g.m_horizontalLength == 0.0f)
            OpenForVerticalMove(g.m_d[2] >= 0.0f);
        else
            CutSweep(view, g);
        UsePreviousCutMarker();
        Stamp(view, g.m_start, m_buffers.PreviousEndSide(), m_buffers.StartSide());
        m_buffers.Flip();
    }
    void StampPendingEnd(bool nailGroups) override
    {
        m_buffers.StartSide().Reset();
        Stamp(GetView(WasLastSwapped(), nailGroups), GetMoveGeometry().m_end,
              m_buffers.PreviousEndSide(), m_buffers.StartSide());
        m_buffers.ResetAll();
    }
    void ForgetJoint() override { m_buffers.ResetAll(); }

    static int32_t LastColumn(const Buffer& b) { return b.m_first + b.m_count - 1; }

    // The y-sets of a border over the view's columns in its x range.
    template <class Border>
    static void FillBuffer(const qvvHeightFieldView& view, Buffer& buffer, const Border& border)
    {
        int32_t first, last;
        view.GetColumnRange(border.GetXRange(), first, last);
        buffer.m_first = first;
        buffer.m_count = last >= first ? last - first + 1 : 0;
        buffer.m_openBefore = border.FacesPositiveX();
        buffer.m_openAfter = border.FacesNegativeX();
        const int32_t from = std::max(first, 0);
        const int32_t to = std::min(last, view.GetColumnCount() - 1);
        if (to >= from && to - first + 1 > static_cast<int32_t>(buffer.m_columns.size()))
            buffer.m_columns.resize(static_cast<size_t>(to - first + 1));
        for (int32_t column = from; column <= to; ++column)
            buffer.At(column) = I(border.GetYRange(view.ColumnX(column)));
    }

    // Both end sides of a move along y cover the same columns.
    void CoverColumns(int32_t first, int32_t last)
    {
        for (Buffer* b : {&m_buffers.StartSide(), &m_buffers.EndSide()})
        {
            b->Reset();
            b->m_first = first;
            b->m_count = last >= first ? last - first + 1 : 0;
            if (b->m_count > static_cast<int32_t>(b->m_columns.size()))
                b->m_columns.resize(static_cast<size_t>(b->m_count));
        }
    }

    // The cells a stamp of radius R at p may lower: the columns of its x
    // range that no closed buffer excludes, the rows within R of p, narrowed
    // to the groups reaching below bottom.
    static qvvCellWindow StampWindow(qvvHeightFieldView& view,
                                     const SI::qvvScalarInterval<float>& xRange, const float p[3],
                                     float R, float bottom, const Buffer& before,
                                     const Buffer& after, int32_t& first, int32_t& last)
    {
        view.GetColumnRange(xRange, first, last);
        view.ClampColumns(first, last);
        for (const Buffer* b : {&before, &after})
        {
            if (!b->m_openBefore)
                first = std::max(first, b->m_first);
            if (!b->m_openAfter)
                last = std::min(last, LastColumn(*b));
        }
        qvvCellWindow window;
        window.m_firstColumn = first;
        window.m_lastColumn = last;
        window.m_firstRow = view.CeilRow(p[1] - R);
        window.m_lastRow = view.FloorRow(p[1] + R);
        view.NarrowToGroups(window, first, last, bottom);
        return window;
    }

    qvvColumnBorderBuffers<I> m_buffers;

private:
    // A plunge leaves its bottom to the next joint and suppresses its top; a
    // rise stamps its bottom now and suppresses its top.
    void OpenForVerticalMove(bool rises)
    {
        Buffer& start = m_buffers.StartSide();
        Buffer& end = m_buffers.EndSide();
        start.Reset();
        end.Reset();
        start.m_openBefore = start.m_openAfter = rises;
        end.m_openBefore = end.m_openAfter = !rises;
    }
};

} // namespace Verifier
