#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/post/qvToolPath.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/library/qv4axMachDef.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostedLists.h"

#include <utility>

template <class T> class qvPostedRunWriter;

// Posts tool paths for a machine with one rotary axis: the rotary check of
// the orientations, table rotation, angle fitting and winding, retract and
// approach around large angle jumps, rotary limits with rewinding and the
// control's angle mode.
class qvPosted4axTPCreator : public qvPostedTPCreator
{
public:
    typedef post::qvPosted4axList PostedList;
    typedef post::qvPosted4axListPointer PostedListPointer;
    typedef misc::qvAutoPointer<post::qvPosted4axMove> PostedMovePointer;

    // Only a 4-axis definition: another kind throws post error 5043, a null
    // pointer "Accessing QV_NULL pointer".
    qvPosted4axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                         const post::qv5axControlDef& controlDef,
                         const post::qvLTXParam& parameters,
                         const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                         const post::qvMachDynamics& dynamics);
    qvPosted4axTPCreator(const post::qv4axMachDef& definition,
                         const post::qv5axControlDef& controlDef,
                         const post::qvLTXParam& parameters,
                         const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                         const post::qvMachDynamics& dynamics);
    // The engine comes with its table-rotation state; the copy has its own
    // pools and no posted list.
    qvPosted4axTPCreator(const qvPosted4axTPCreator& other);
    // The engine is rebuilt for the assigned definition and settings.
    qvPosted4axTPCreator& operator=(const qvPosted4axTPCreator& other);
    // Empties the posted list before letting it go.
    ~qvPosted4axTPCreator() override;

    bool operator==(const qvPosted4axTPCreator& other) const;
    bool operator!=(const qvPosted4axTPCreator& other) const { return !(*this == other); }

    // The engine is rebuilt, so it posts for the machine that the checks use.
    void SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition);
    void SetMachDef(const post::qv4axMachDef& definition);
    const post::qv4axMachDef& GetMachDef() const { return m_definition; }

    misc::qvAutoPointer<post::qvMachDef> GetMachDefPtr() const override;
    InstanceType GetInstanceType() const override { return INSTANCE_4AX; }
    void PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append) override;
    void ClearPostedList() override;
    void FilterDuplicateMoves() override;

    const PostedListPointer& Post(const cadcam::qvToolPath& toolPath, bool compact);
    post::qvPosted4axMove PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                   post::qvPostedMove::Types type) const;
    // The posted move fitted, wrapped and checked by the limit mode; the
    // second pointer is always null.
    std::pair<PostedMovePointer, PostedMovePointer>
    PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                             post::qvPostedMove::Types type) const;

    const PostedListPointer& GetPostedList() const { return m_postedList; }
    PostedListPointer& GetPostedList() { return m_postedList; }
    // A new list on this creator's pool holding copies of the given moves.
    void SetPostedList(const PostedListPointer& list);

private:
    void PostMain(const cadcam::qvToolPath& toolPath, bool compact);
    void AlignToolpath(const cadcam::qvToolPath& toolPath);
    void CheckToolPath(const qvRunMoves& moves);
    void BuildPostedMoves(const qvRunMoves& moves, bool compact, const qvArcListPointer& arcs);
    void Interpolate(qvPostedRunWriter<post::qvPosted4axMove>& writer,
                     const post::qvPosted4axMove& previous, const post::qvPosted4axMove& current,
                     const misc::qvAutoPointer<post::qvPostedArcMove>& arc) const;
    void SetArcCenterAbsolutePosition(const misc::qvAutoPointer<post::qvPostedArcMove>& arc,
                                      const post::qvPosted4axMove& move) const;
    void FixAnglesIfIsPossible();
    void CalcWindedAngles();
    void HandleLargeAngleJumps();
    void ApplyControlLimitations();
    // False when the move leaves the translational limits and the table is
    // turned one step further for the next attempt.
    bool CheckForTableRotation(const post::qvPosted4axMove& move);
    void ActivateTableRotation();
    void CreatePostedList();
    post::qv4axMovePoster MakeEngine() const;

    post::qv4axMachDef m_definition;
    post::qv4axMovePoster m_engine;
    PostedListPointer m_postedList;
    misc::qvThreadPools m_pools;
    bool m_tableRotationAllowed;
};
