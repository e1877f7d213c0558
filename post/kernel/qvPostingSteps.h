#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/post/qvAngleHelpers.h"
#include "foundation/tools/qvCNCMove.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/library/qvMachDef.h"
#include "post/library/qvMachDynamics.h"
#include "post/library/qvMoveTimes.h"
#include "post/library/qvPostedMove.h"

#include <cstdint>
#include <iterator>
#include <utility>

// The steps that the posting creators of every machine kind repeat, over
// their posted move type.

// Posted moves whose machine coordinates differ by at most this are one.
constexpr double kDuplicateMoveTolerance = 1e-12;
// Tolerance of the translational limit checks of the creators.
constexpr double kTranslationalLimitTolerance = 1e-12;

// Whether machine x, y and z of the two moves each differ by at most the
// duplicate tolerance.
bool IsSameMachinePosition(const post::qvPostedMove& a, const post::qvPostedMove& b);

// A new five-axis copy of the move with its position turned by the align
// matrix as a point and its orientation as a direction (no translation).
// A null move throws "Accessing QV_NULL pointer".
misc::qvAutoPointer<cadcam::qvCNCMove>
AlignedMoveCopy(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                const cadcam::qvMatrix<double, 4, 4>& align);

// A tool path without passes, or whose first pass holds no move, posts
// nothing. A null first pass throws "Accessing QV_NULL pointer".
bool IsFirstPassEmpty(const cadcam::qvToolPath& toolPath);

// A copy of the machine definition, normalised.
template <class Definition> Definition NormalisedMachDef(const Definition& definition)
{
    Definition copy(definition);
    copy.Normalize();
    return copy;
}

// A null definition throws "Accessing QV_NULL pointer".
template <class Definition>
const Definition& PointedMachDef(const misc::qvAutoPointer<Definition>& definition)
{
    if (definition.IsNull())
        misc::ThrowNullPointerAccess();
    return *definition;
}

// Whether the angle lies outside the range widened by the tolerance; a NaN
// lies outside every range.
inline bool IsOutsideLimits(double angle, double minimum, double maximum, double tolerance)
{
    return !(angle >= minimum - tolerance && angle <= maximum + tolerance);
}

// A new empty list whose nodes come from this thread's pool.
template <class T>
misc::qvAutoPointer<misc::qvMemoryPoolList<T>> NewPooledPostedList(misc::qvThreadPools& pools)
{
    typedef misc::qvMemoryPoolList<T> List;
    return misc::qvAutoPointer<List>(new List(pools.GetThreadPool(List::GetNodeSize())));
}

// The creator's list becomes a copy of the given one, which is copied first:
// it may be the creator's own. The old list is cleared.
template <class T>
void ReplacePostedList(misc::qvAutoPointer<misc::qvMemoryPoolList<T>>& own,
                       const misc::qvAutoPointer<misc::qvMemoryPoolList<T>>& given,
                       misc::qvThreadPools& pools)
{
    misc::qvAutoPointer<misc::qvMemoryPoolList<T>> fresh = NewPooledPostedList<T>(pools);
    if (!given.IsNull())
        for (const T& move : *given)
            fresh->Append(move);
    if (!own.IsNull())
        own->Clear();
    own = fresh;
}

// What a creator's destructor does with its list: the nodes go back to the
// pool before the thread record is let go. Lets nothing out.
template <class T>
void ReleasePostedList(misc::qvAutoPointer<misc::qvMemoryPoolList<T>>& own,
                       misc::qvThreadPools& pools)
{
    try
    {
        if (!own.IsNull())
            own->Clear();
        own = misc::qvAutoPointer<misc::qvMemoryPoolList<T>>();
        pools.ReleaseThreadRecord();
    }
    catch (const misc::qvException&)
    {
        // Only a foreign node could get here.
    }
}

// Keeps the first move and every move that is not the same as the last kept
// one; same(kept, move) decides. A null list throws "Accessing QV_NULL pointer".
template <class T, class Same>
void FilterDuplicatePostedMoves(const misc::qvAutoPointer<misc::qvMemoryPoolList<T>>& list,
                                Same same)
{
    if (list.IsNull())
        misc::ThrowNullPointerAccess();
    if (list->GetCount() < 2)
        return;
    auto kept = list->begin();
    for (auto it = std::next(kept); it != list->end();)
    {
        if (same(*kept, *it))
            it = list->Erase(it);
        else
            kept = it++;
    }
}

// Where the posted moves of one run enter the list: behind the moves already
// there, or, with append off, in their order in front of them. The moves
// already in the list stay where they are either way.
template <class T> class qvPostedRunWriter
{
public:
    typedef misc::qvMemoryPoolList<T> List;
    typedef typename List::iterator iterator;

    // A null list throws "Accessing QV_NULL pointer".
    qvPostedRunWriter(const misc::qvAutoPointer<List>& list, bool append)
        : m_list(Checked(list)), m_anchor(append ? m_list.end() : m_list.begin()),
          m_runFirst(m_anchor), m_hasMoves(false)
    {
    }

    T& Add(const T& move) { return Placed(m_list.Insert(m_anchor, move)); }
    // The move's records go into the list with it.
    T& Add(T&& move) { return Placed(m_list.Insert(m_anchor, std::move(move))); }

    // The moves of this run, in order.
    iterator RunBegin() const { return m_hasMoves ? m_runFirst : m_anchor; }
    iterator RunEnd() const { return m_anchor; }

    // Takes this run's moves out again (a run that starts over).
    void EraseRun() { EraseFrom(RunBegin()); }

    // Takes this run's moves from first on out (a run that goes back to an
    // earlier move); first must be one of them or RunEnd().
    void EraseFrom(iterator first)
    {
        const bool all = first == RunBegin();
        for (iterator it = first; it != m_anchor;)
            it = m_list.Erase(it);
        if (all)
        {
            m_runFirst = m_anchor;
            m_hasMoves = false;
        }
    }

    bool HasMoves() const { return m_hasMoves; }
    // The last move of this run; only when it has moves.
    iterator Last() const { return std::prev(m_anchor); }

private:
    T& Placed(iterator placed)
    {
        if (!m_hasMoves)
        {
            m_runFirst = placed;
            m_hasMoves = true;
        }
        return *placed;
    }

    static List& Checked(const misc::qvAutoPointer<List>& list)
    {
        if (list.IsNull())
            misc::ThrowNullPointerAccess();
        return *list;
    }

    List& m_list;
    iterator m_anchor;
    iterator m_runFirst;
    bool m_hasMoves;
};

// Walks the arc ranges of the move array beside the posting loop and keeps
// the arc record of the move being posted: first move of an arc place 0,
// inner moves 1, last move 2. Moves outside every arc have none.
class qvArcCursor
{
public:
    typedef misc::qvAutoPointer<post::qvPostedArcMove> ArcPointer;

    explicit qvArcCursor(const qvPostedTPCreator::qvArcListPointer& arcs);

    // Before the moves between the previous move and move i are inserted
    // (i > 0): an inner move sets place 1, a move past the current arc
    // leaves it. Gives the record those moves carry (null outside an arc).
    const ArcPointer& BeforeInterpolation(uint64_t i);
    // For move i itself: true when an arc starts there, whose record the
    // caller then gives its machine centre through GetArc.
    bool StartsArc(uint64_t i);
    // After StartsArc: place 0 for the first move, 2 for the last.
    const ArcPointer& ForMove(uint64_t i);
    const ArcPointer& GetArc() const { return m_arc; }

    // Back to the first arc, without a record (a run that starts over).
    void Restart();
    // The state in which move i is reached (a run that goes back to move i).
    void Seek(uint64_t i);

private:
    bool AtArc() const;

    qvPostedTPCreator::qvArcListPointer m_arcs;
    qvPostedTPCreator::qvArcList::const_iterator m_cursor;
    ArcPointer m_arc;
};

// Adds the moves between two posted moves, each with a copy of the arc
// record when there is one.
template <class T, class MoveList>
void AddInterpolatedMoves(qvPostedRunWriter<T>& writer, const misc::qvAutoPointer<MoveList>& moves,
                          const misc::qvAutoPointer<post::qvPostedArcMove>& arc)
{
    if (moves.IsNull())
        return;
    // The list is the caller's temporary: its moves go in as they are.
    for (T& move : *moves)
    {
        T& placed = writer.Add(std::move(move));
        if (!arc.IsNull())
            placed.SetArcMove(arc);
    }
}

// The move times of the whole list, over a copy of the definition.
template <class T>
void ApplyMachDynamics(const misc::qvAutoPointer<misc::qvMemoryPoolList<T>>& list,
                       const post::qvMachDynamics& dynamics, const post::qvMachDef& definition,
                       double toolLength)
{
    if (list.IsNull())
        misc::ThrowNullPointerAccess();
    misc::qvAutoPointer<post::qvMachDef> copy;
    definition.Clone(copy);
    post::ComputeMoveTimes(*list, dynamics, copy, toolLength);
}

// A move inserted beside a source move takes its block and is marked
// inserted, when the source carries an extended record.
void MarkInsertedFrom(post::qvPostedMove& move, const post::qvPostedMove& source);

// Winds the angles of the whole list so that every step between neighbours
// is at most half a turn, while the turns add up: for each of the count
// angles (1 or 2), get(move, k) reads angle k and addTurns(move, k, n) adds
// n turns.
template <class T, class Get, class AddTurns>
void WindPostedAngles(const misc::qvAutoPointer<misc::qvMemoryPoolList<T>>& list, int count,
                      Get get, AddTurns addTurns)
{
    if (list.IsNull())
        misc::ThrowNullPointerAccess();
    if (list->GetCount() < 2 || count < 1 || count > 2)
        return;
    int turns[2] = {0, 0};
    auto previous = list->begin();
    for (auto it = std::next(previous); it != list->end(); previous = it++)
        for (int k = 0; k < count; ++k)
        {
            turns[k] += AngleTurnCount(get(*previous, k), get(*it, k) + 360.0 * turns[k]);
            if (turns[k] != 0)
                addTurns(*it, k, turns[k]);
        }
}

// Puts a retract from the previous move and an approach to the move before
// every move that is not rapid and whose angle step from its predecessor is
// larger than the threshold. step(previous, move) gives the step,
// retract(move) the move lifted away from it.
template <class T, class Step, class Retract>
void InsertLargeJumpRetracts(const misc::qvAutoPointer<misc::qvMemoryPoolList<T>>& list,
                             double threshold, Step step, Retract retract)
{
    if (list.IsNull())
        misc::ThrowNullPointerAccess();
    if (list->GetCount() < 2)
        return;
    auto previous = list->begin();
    for (auto it = std::next(previous); it != list->end(); previous = it++)
    {
        if (it->IsRapid() || !(step(*previous, *it) > threshold))
            continue;
        T away = retract(*previous);
        T back = retract(*it);
        if (!it->HasNoInput())
        {
            MarkInsertedFrom(away, *previous);
            MarkInsertedFrom(back, *it);
        }
        list->Insert(it, away);
        list->Insert(it, back);
    }
}
