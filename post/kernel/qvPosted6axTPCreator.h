#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/post/qvToolPath.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qv6axMachDef.h"
#include "post/library/qvPostedLists.h"

#include <utility>

// Posts tool paths for a machine with a third rotary axis held at one angle
// for the whole job. The job is posted by a 5-axis creator on a derived
// 5-axis definition: a third head axis turns the spindle (and the tool about
// its line), a third table axis turns the tool path before posting, and the
// part positions and orientations are turned back afterwards.
class qvPosted6axTPCreator : public qvPostedTPCreator
{
public:
    typedef post::qvPosted6axList PostedList;
    typedef post::qvPosted6axListPointer PostedListPointer;
    typedef misc::qvAutoPointer<post::qvPosted6axMove> PostedMovePointer;

    // Only a 6-axis definition: another kind throws post error 5043, a null
    // pointer "Accessing QV_NULL pointer".
    qvPosted6axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                         const post::qv5axControlDef& controlDef,
                         const post::qvLTXParam& parameters,
                         const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                         const post::qvMachDynamics& dynamics);
    qvPosted6axTPCreator(const post::qv6axMachDef& definition,
                         const post::qv5axControlDef& controlDef,
                         const post::qvLTXParam& parameters,
                         const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                         const post::qvMachDynamics& dynamics);
    // The copy has its own pools and no posted list.
    qvPosted6axTPCreator(const qvPosted6axTPCreator& other);
    // Settings and definition; the engine is rebuilt for them, the posted
    // list stays.
    qvPosted6axTPCreator& operator=(const qvPosted6axTPCreator& other);
    // Empties the posted list, so a holder of the list finds it empty.
    ~qvPosted6axTPCreator() override;

    // Same settings and definition, and the same posted-list object.
    bool operator==(const qvPosted6axTPCreator& other) const;
    bool operator!=(const qvPosted6axTPCreator& other) const { return !(*this == other); }

    // The engine is rebuilt, so single moves post for the new machine too.
    void SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition);
    void SetMachDef(const post::qv6axMachDef& definition);
    const post::qv6axMachDef& GetMachDef() const { return m_definition; }
    misc::qvAutoPointer<post::qvMachDef> GetMachDefPtr() const override;
    InstanceType GetInstanceType() const override { return INSTANCE_6AX; }

    void PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append) override;
    // The run's moves join the list behind its moves (append) or in front of
    // them; a failed run adds nothing.
    PostedListPointer Post(const cadcam::qvToolPath& toolPath, bool compact);

    const PostedListPointer& GetPostedList() const { return m_postedList; }
    PostedListPointer& GetPostedList() { return m_postedList; }
    // A new list on the creator's pool holding copies of the given moves.
    void SetPostedList(const PostedListPointer& list);
    void ClearPostedList() override;
    // Drops every move whose three angles and machine x, y, z lie within
    // 1e-12 of the last kept move's.
    void FilterDuplicateMoves() override;

    // The 5-axis machine the job is posted on: configuration by the first two
    // axes' sides, the spindle (and the holder's offset) turned by a third
    // head axis, the transforms kept, the third angle left out. A head axis
    // first and a table axis second has no 5-axis configuration: post error
    // 5031, from here and from every posting of such a definition.
    static post::qv5axMachDef Get5axMachDef(const post::qv6axMachDef& definition);
    static post::qv5axMachDef Get5axMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition);

    // The 5-axis move with the definition's third angle; every record of the
    // move is kept.
    post::qvPosted6axMove Create6axMove(const post::qvPosted5axMove& move) const;

    // Both solutions of one move (in the workpiece frame), single move.
    std::pair<post::qvPosted6axMove, post::qvMirrorAngle>
    PostMove2(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
              post::qvPostedMove::Types type) const;
    // Primary and mirror move.
    std::pair<post::qvPosted6axMove, post::qvPosted6axMove>
    PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
             post::qvPostedMove::Types type) const;
    // Primary and mirror within the machine's limits, each null when outside.
    std::pair<PostedMovePointer, PostedMovePointer>
    PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                             post::qvPostedMove::Types type) const;

    // Shifts the machine position of a move posted without the third angle by
    // what the third angle adds; limit modes 1 and 3 then check the
    // translation limits (post error 5008).
    void RotatePos(post::qvPosted6axMove& move) const;

private:
    // What a third table axis does to a run: R turns the path, its inverse
    // turns the results back, the part origin turns about the axis line.
    struct TableTurn
    {
        bool m_active = false;
        Matrix m_rotation;
        Matrix m_back;
        cadcam::qvTPoint3d<double> m_partOrigin;
    };

    // Get5axMachDef without the refusal, for the engine every creator holds.
    static post::qv5axMachDef Derive5axMachDef(const post::qv6axMachDef& definition, bool validate);
    // Post error 5031 for a head axis first and a table axis second.
    static void RefuseUnpostableSides(const post::qv6axMachDef& definition);

    TableTurn MakeTableTurn() const;
    post::qv5axPostSolver MakeEngine() const;
    void NewPostedList();
    // The CNC move turned by a third table axis.
    misc::qvAutoPointer<cadcam::qvCNCMove>
    TurnedMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move, const TableTurn& turn) const;
    void TurnBack(post::qvPosted6axMove& move, const TableTurn& turn) const;

    post::qv6axMachDef m_definition;
    post::qv5axPostSolver m_engine;
    PostedListPointer m_postedList;
    misc::qvThreadPools m_pools;
};
