#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvThreadPools.h"
#include "foundation/post/qvToolPath.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/library/qv5axMachDef.h"
#include "post/library/qv5axPostSolver.h"
#include "post/library/qvPostedLists.h"

#include <cstdint>
#include <utility>

template <class T> class qvPostedRunWriter;
namespace post
{
struct qvTransformation3d;
class qvPostedListLimits;
} // namespace post

// Posts tool paths for a machine with two rotary axes. A tool path that
// keeps one orientation goes through the 3-axis creator at fixed angles, and
// one along a table axis that is the spindle through the 4-axis creator.
// Otherwise every move is posted with both rotary solutions, one is chosen
// by the limits, the preferences and continuity, and the loop backtracks to
// the other solution where a large jump cannot be avoided. The whole list
// then gets blending, winding, retracts around large jumps, limit checks
// with rewinding and one retry, dynamics and the control's angle modes.
class qvPosted5axTPCreator : public qvPostedTPCreator
{
public:
    typedef post::qvPosted5axList PostedList;
    typedef post::qvPosted5axListPointer PostedListPointer;
    typedef misc::qvAutoPointer<post::qvPosted5axMove> PostedMovePointer;

    // Only a 5-axis definition: another kind throws post error 5043, a null
    // pointer "Accessing QV_NULL pointer".
    qvPosted5axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                         const post::qv5axControlDef& controlDef,
                         const post::qvLTXParam& parameters,
                         const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                         const post::qvMachDynamics& dynamics);
    qvPosted5axTPCreator(const post::qv5axMachDef& definition,
                         const post::qv5axControlDef& controlDef,
                         const post::qvLTXParam& parameters,
                         const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                         const post::qvMachDynamics& dynamics);
    // The copy has its own pools and no posted list.
    qvPosted5axTPCreator(const qvPosted5axTPCreator& other);
    // Settings and definition; the engine is rebuilt for them, the posted
    // list stays.
    qvPosted5axTPCreator& operator=(const qvPosted5axTPCreator& other);
    // Empties the posted list, so a holder of the list finds it empty.
    ~qvPosted5axTPCreator() override;

    // Same settings and definition, and the same posted-list object.
    bool operator==(const qvPosted5axTPCreator& other) const;
    bool operator!=(const qvPosted5axTPCreator& other) const { return !(*this == other); }

    // The engine is rebuilt, so it posts for the machine that the checks use.
    void SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition);
    void SetMachDef(const post::qv5axMachDef& definition);
    const post::qv5axMachDef& GetMachDef() const { return m_definition; }
    misc::qvAutoPointer<post::qvMachDef> GetMachDefPtr() const override;
    InstanceType GetInstanceType() const override { return INSTANCE_5AX; }

    void PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append) override;
    // The moves of the run join the moves of earlier runs; a failed run
    // leaves what it posted. The creator's parameters stay as they are: the
    // retry and backtracking change a copy that lives for the run.
    PostedListPointer Post(const cadcam::qvToolPath& toolPath, bool compact);

    const PostedListPointer& GetPostedList() const { return m_postedList; }
    PostedListPointer& GetPostedList() { return m_postedList; }
    // A new list on the creator's pool holding copies of the given moves.
    void SetPostedList(const PostedListPointer& list);
    void ClearPostedList() override;
    // Drops every move whose angles and machine x, y, z lie within 1e-12 of
    // the last kept move's.
    void FilterDuplicateMoves() override;

    // Recomputes whether a tool path along the spindle may go through the
    // 4-axis creator: interpolation type 4 and a table axis along the spindle.
    void CheckTableRotation();
    bool Is4axCapable() const { return m_4axCapable; }

    // Both solutions of one move as the engine gives them, single move, no
    // align matrix.
    std::pair<post::qvPosted5axMove, post::qvMirrorAngle>
    PostMove2(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
              post::qvPostedMove::Types type) const;
    // Primary and mirror move.
    std::pair<post::qvPosted5axMove, post::qvPosted5axMove>
    PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
             post::qvPostedMove::Types type) const;
    // Primary and mirror fitted into the rotary limits, wrapped by the
    // control's modes and checked by the limit mode; a solution outside is a
    // null pointer, both outside throw post error 5008, an unknown limit mode
    // 5046.
    std::pair<PostedMovePointer, PostedMovePointer>
    PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                             post::qvPostedMove::Types type) const;

    // How much a move of the type is worth as a backtrack point: a link
    // approach (2) more than a retract (0); a cutting move (6) nothing.
    static uint16_t PostedMoveTypes2Importance(post::qvPostedMove::Types type);

private:
    struct RunState;
    struct qv5axSolutions;
    typedef misc::qvAutoPointer<post::qvPostedArcMove> ArcPointer;
    typedef misc::qvAutoPointer<post::qvTransformation3d> Transformation3dPointer;

    void NewPostedList();
    post::qv5axPostSolver MakeEngine(const post::qvLTXParam& parameters) const;
    // The parameters of the running Post.
    const post::qvLTXParam& RunPar() const;
    // Both switches of the solution choice for the rest of the run.
    void SetRunChoice(bool automatic, bool preferMirror);

    void PostMain(const cadcam::qvToolPath& toolPath, bool compact, bool& fallback);
    void CheckLimits(post::qvPostedListLimits& checker, bool compact, bool fallback) const;
    bool RunSmallPost(const cadcam::qvToolPath& toolPath, bool compact, const qvRunMoves& moves,
                      bool& fallback);
    bool IsToolpathFor3AxisMachine(const qvRunMoves& moves) const;
    bool IsToolpathFor3AxisMachine(const qvRunMoves& moves, Transformation3dPointer& transformation,
                                   double& firstAngle, double& secondAngle);
    bool CanRun4axPosting(const qvRunMoves& moves) const;
    void Create3axPostedTP(const cadcam::qvToolPath& toolPath,
                           const Transformation3dPointer& transformation, double firstAngle,
                           double secondAngle, bool compact);
    void Create4axPostedTP(const cadcam::qvToolPath& toolPath, bool compact);

    void BuildPostedMoves(const qvRunMoves& moves, bool compact, const qvArcListPointer& arcs);
    post::qvPosted5axMove SelectPostedMoveFirstTime(const post::qvPosted5axPair& pair,
                                                    post::qvValidSolutions& valid) const;
    void ValidateSolutions(PostedList::iterator position, post::qvValidSolutions valid,
                           qv5axSolutions& record, int64_t i, bool primaryChosen) const;
    void ExtractASolution(bool primary, qv5axSolutions& record, int64_t& i);
    bool Interpolate(const post::qvPosted5axMove& last, const post::qvPosted5axMove& current,
                     const post::qvValidSolutions& valid, const qv5axSolutions& record,
                     const ArcPointer& arc);
    // Under table placement with a translational check: whether the move
    // leaves the box, so that the run starts over (post error 5008 after the
    // last restart).
    bool LeavesBoxWhilePlaced(const post::qvPosted5axMove& move) const;
    bool IsGap(const post::qvPosted5axMove& a, const post::qvPosted5axMove& b) const;
    bool GetFirstDeterminedPostedMoveAndFixAngles(post::qvPosted5axMove& first);
    void SetArcCenterAbsolutePosition(const ArcPointer& arc, const post::qvPosted5axMove& current,
                                      const post::qvPosted5axMove& previousReference,
                                      double previousAngle) const;

    void CalcWindedAngles();
    void HandleLargeAngleJumps();
    void ApplyControlLimitations();

    post::qv5axMachDef m_definition;
    post::qv5axPostSolver m_engine;
    PostedListPointer m_postedList;
    misc::qvThreadPools m_pools;
    bool m_4axCapable;
    // Set while Post runs.
    RunState* m_run;
};
