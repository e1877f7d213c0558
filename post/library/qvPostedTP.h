#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/misc/qvAutoPointer.h"
#include "post/library/qvPostedMove.h"
#include "post/library/qvPostedVisitor.h"

#include <list>
#include <vector>

namespace post
{

// The posted moves of one tool path in order, with the alignment matrix
// applied to the tool path before posting. Copies share the moves.
class qvPostedTP
{
public:
    typedef misc::qvAutoPointer<qvPostedMove> MovePointer;
    typedef std::list<MovePointer> MoveList;
    typedef misc::qvAutoPointer<cadcam::qvMatrix<double, 4, 4>> MatrixPointer;

    qvPostedTP() = default;
    qvPostedTP(const qvPostedTP& other) = default;
    qvPostedTP& operator=(const qvPostedTP& other) = default;
    virtual ~qvPostedTP();

    virtual size_t Size() const;
    virtual MoveList::const_iterator Begin() const;
    virtual MoveList::iterator Begin();
    virtual MoveList::const_iterator End() const;
    virtual MoveList::iterator End();
    // Inserts before position; returns the position of the new move.
    virtual MoveList::iterator Insert(MoveList::iterator position, const MovePointer& move);
    virtual void PushBack(const MovePointer& move);
    // Per-value minimum and maximum over all moves: x, y, z and the rotary
    // angles of the moves' kind; empty for an empty path or 6-axis moves.
    virtual std::vector<double> GetMachMin() const;
    virtual std::vector<double> GetMachMax() const;
    virtual std::vector<double> GetPartMin() const;
    virtual std::vector<double> GetPartMax() const;

    void SetAlignMatrix(const MatrixPointer& matrix) { m_alignMatrix = matrix; }
    MatrixPointer GetAlignMatrix() const { return m_alignMatrix; }
    bool HasAlignMatrix() const { return !m_alignMatrix.IsNull(); }

    void Clear() { m_moves.clear(); }

private:
    MoveList m_moves;
    MatrixPointer m_alignMatrix;
};

// Range visitors: fold the visited move's values into the bound vector. A
// 6-axis move leaves it unchanged; a plain posted move is post error 2503.
class qvPostedVisitorRange : public qvPostedVisitor
{
public:
    void Visit(qvPosted6axMove& move) override;
    void Visit(qvPosted5axMove& move) override;
    void Visit(qvPosted4axMove& move) override;
    void Visit(qvPosted3axMove& move) override;
    void Visit(qvPostedMove& move) override;

protected:
    qvPostedVisitorRange(std::vector<double>& range, bool machine, bool minimum)
        : m_range(range), m_machine(machine), m_minimum(minimum)
    {
    }
    ~qvPostedVisitorRange() = default;

private:
    void Fold(const qvPostedMove& move, const double* angles, size_t angleCount);

    std::vector<double>& m_range;
    bool m_machine;
    bool m_minimum;
};

class qvPostedVisitorMachMin : public qvPostedVisitorRange
{
public:
    explicit qvPostedVisitorMachMin(std::vector<double>& range)
        : qvPostedVisitorRange(range, true, true)
    {
    }
};

class qvPostedVisitorMachMax : public qvPostedVisitorRange
{
public:
    explicit qvPostedVisitorMachMax(std::vector<double>& range)
        : qvPostedVisitorRange(range, true, false)
    {
    }
};

class qvPostedVisitorPartMin : public qvPostedVisitorRange
{
public:
    explicit qvPostedVisitorPartMin(std::vector<double>& range)
        : qvPostedVisitorRange(range, false, true)
    {
    }
};

class qvPostedVisitorPartMax : public qvPostedVisitorRange
{
public:
    explicit qvPostedVisitorPartMax(std::vector<double>& range)
        : qvPostedVisitorRange(range, false, false)
    {
    }
};

} // namespace post
