#pragma once

#include "post/library/qv3axMachDef.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qvLTXParam.h"
#include "post/library/qvPostLimitType.h"
#include "post/library/qvPostedLists.h"
#include "post/library/qvPostedMove.h"

#include "foundation/misc/qvAutoPointer.h"

namespace post
{

// The limit checks of a whole posted list after a posting run. Rotary
// angles outside their travel are first shifted by whole turns and, when
// that is not enough, rewound. A 3-axis list has no rotary axis: its rotary
// checks find nothing and change nothing.
class qvPostedListLimits
{
public:
    // An empty list throws "Accessing QV_NULL pointer". The definition, the
    // parameters and the origin are referenced, not copied.
    qvPostedListLimits(const misc::qvAutoPointer<qvPosted3axList>& list,
                       const qv3axMachDef& definition, const qvLTXParam& parameters,
                       const qvMachDef::Point& partOrigin, double toolLength);
    qvPostedListLimits(const misc::qvAutoPointer<qvPosted4axList>& list,
                       const qv4axMachDef& definition, const qvLTXParam& parameters,
                       const qvMachDef::Point& partOrigin, double toolLength);
    qvPostedListLimits(const misc::qvAutoPointer<qvPosted5axList>& list,
                       const qv5axMachDef& definition, const qvLTXParam& parameters,
                       const qvMachDef::Point& partOrigin, double toolLength);

    // Each check records every move's violations and answers whether there
    // was any.
    bool CheckListTranslational(qvPostLimitType& record) const;
    bool CheckListRotary(qvPostLimitType& record) const;
    bool ListExceedsRotary() const;
    // Brings the angles into their travel by whole turns; true when that is
    // not possible. A first axis shifted stays shifted when the second fails.
    bool ShiftByTurns();
    void RewindList(bool keepRecords);
    // Translational check, repair of the rotary angles, rotary check. A
    // rewind inserts moves, which are checked against the box as well.
    bool CheckListAll(qvPostLimitType& record, bool keepRecords);
    bool CheckListRotaryAll(qvPostLimitType& record, bool keepRecords);

private:
    // min and max of one axis over the list against its travel [lo, hi].
    bool FitRangeByTurns(double minimum, double maximum, double lo, double hi, int axis);
    void ShiftAxis(double shift, int axis);

    misc::qvAutoPointer<qvPosted3axList> m_list3;
    misc::qvAutoPointer<qvPosted4axList> m_list4;
    misc::qvAutoPointer<qvPosted5axList> m_list5;
    const qvMachDef& m_definition;
    const qvLTXParam& m_parameters;
    const qvMachDef::Point& m_partOrigin;
    double m_toolLength;
};

} // namespace post
