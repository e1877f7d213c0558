#pragma once

#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostedListLimits.h"
#include "post/library/qvPostedMove.h"

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvMemoryPoolList.h"

#include <vector>

namespace post
{

// Splits a posted list into runs that fit the travel of a rotary axis after
// whole turns, shifts the list so that the first run fits and puts a rewind
// (retract, turn back in angle steps, approach) before every later run that
// needs other turns. Only axes whose travel spans a whole turn rewind.
template <class Move> class qvListRewinder
{
public:
    typedef misc::qvMemoryPoolList<Move> List;
    typedef typename List::iterator Position;

    virtual ~qvListRewinder() = default;

    void Rewind();
    virtual bool IsRewindApplicable() const = 0;
    // The run from start and the shift that brings it into the travel; false
    // when no move from start on touches or passes an end of the travel.
    bool FindRun(Position start, int axis, Position& runEnd, double& shift) const;
    // Adds shift to the axis angle of every move from start up to end.
    void ShiftAngles(Position start, Position end, double shift, int axis);

protected:
    // An empty list throws "Accessing QV_NULL pointer".
    qvListRewinder(const misc::qvAutoPointer<List>& list, const qvLTXParam& parameters,
                   const qvMachDef::Point& partOrigin, double toolLength, bool keepRecords);

    virtual int GetAxisCount() const = 0;
    virtual double GetMinimum(int axis) const = 0;
    virtual double GetMaximum(int axis) const = 0;
    // The shift corrected for the sequence after place.
    virtual double CorrectShift(double shift, Position place, Position runStart,
                                int axis) const = 0;
    virtual bool AcceptsPlace(const Move& place, double shift, int axis) const = 0;
    // The move between a and b where the axis meets the end of its travel;
    // false when that is a itself.
    virtual bool FindLimitCrossing(const Move& a, const Move& b, int axis,
                                   Move& crossing) const = 0;
    virtual Move CreateRetract(Position place) const = 0;
    // Part position and orientation from the machine position and angles.
    virtual void RecomputeFromMachine(Move& move) const = 0;
    // Where the next run search starts after a rewind with a place.
    virtual Position NextSearchStart(Position runStart, Position runEnd, int axis) const = 0;

    bool CanRewind(int axis) const;
    bool AllWithinLimits(int axis) const;
    static double GetAngle(const Move& move, int axis);
    static void SetAngle(Move& move, double angle, int axis);
    static Position Next(Position position) { return ++position; }
    static Position Previous(Position position) { return --position; }

    misc::qvAutoPointer<List> m_list;
    qvLTXParam m_parameters;
    qvMachDef::Point m_partOrigin;
    double m_toolLength;

private:
    struct Range
    {
        Position first;
        Position end;
        qvPostedMove::Types type;
    };

    // The next run search start.
    Position RewindBeforeRun(Position runStart, Position previousRunStart, Position runEnd,
                             double shift, int axis);
    bool FindRewindPlace(Position runStart, Position previousRunStart, double shift, int axis,
                         Position& place) const;
    bool FindMoveOfType(qvPostedMove::Types type, Position start, bool back, Position& found) const;
    void MarkInserted(Move& inserted, const Move& source) const;

    bool m_keepRecords;
    std::vector<Range> m_ranges;
};

class qv4axRewinder : public qvListRewinder<qvPosted4axMove>
{
public:
    qv4axRewinder(const misc::qvAutoPointer<List>& list, const qv4axMachDef& definition,
                  const qvLTXParam& parameters, const qvMachDef::Point& partOrigin,
                  double toolLength, bool keepRecords);

    bool IsRewindApplicable() const override;

protected:
    int GetAxisCount() const override { return 1; }
    double GetMinimum(int axis) const override;
    double GetMaximum(int axis) const override;
    double CorrectShift(double shift, Position place, Position runStart, int axis) const override;
    bool AcceptsPlace(const qvPosted4axMove& place, double shift, int axis) const override;
    bool FindLimitCrossing(const qvPosted4axMove& a, const qvPosted4axMove& b, int axis,
                           qvPosted4axMove& crossing) const override;
    qvPosted4axMove CreateRetract(Position place) const override;
    void RecomputeFromMachine(qvPosted4axMove& move) const override;
    Position NextSearchStart(Position runStart, Position runEnd, int axis) const override;

private:
    qv4axMachDef m_definition;
    qv4axMovePoster m_poster;
};

class qv5axRewinder : public qvListRewinder<qvPosted5axMove>
{
public:
    qv5axRewinder(const misc::qvAutoPointer<List>& list, const qv5axMachDef& definition,
                  const qvLTXParam& parameters, const qvMachDef::Point& partOrigin,
                  double toolLength, bool keepRecords);

    bool IsRewindApplicable() const override;

protected:
    int GetAxisCount() const override { return 2; }
    double GetMinimum(int axis) const override;
    double GetMaximum(int axis) const override;
    double CorrectShift(double shift, Position place, Position runStart, int axis) const override;
    bool AcceptsPlace(const qvPosted5axMove& place, double shift, int axis) const override;
    bool FindLimitCrossing(const qvPosted5axMove& a, const qvPosted5axMove& b, int axis,
                           qvPosted5axMove& crossing) const override;
    qvPosted5axMove CreateRetract(Position place) const override;
    void RecomputeFromMachine(qvPosted5axMove& move) const override;
    Position NextSearchStart(Position runStart, Position runEnd, int axis) const override;

private:
    qv5axMachDef m_definition;
    qv5axPostSolver m_solver;
};

} // namespace post
