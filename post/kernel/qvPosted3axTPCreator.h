#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvThreadPools.h"
#include "post/kernel/qvPostedTPCreator.h"
#include "post/kernel/qvPostingSteps.h"
#include "post/library/qv3axMachDef.h"
#include "post/library/qvMovePosters.h"
#include "post/library/qvPostedLists.h"

#include <utility>

// Posts tool paths for a machine of three translation axes: every tool
// orientation must be the spindle direction (unless a fixed transformation
// places the part), every move becomes one posted move at its machine x, y, z.
class qvPosted3axTPCreator : public qvPostedTPCreator
{
public:
    typedef post::qvPosted3axList PostedList;
    typedef post::qvPosted3axListPointer PostedListPointer;
    typedef misc::qvAutoPointer<post::qvPosted3axMove> PostedMovePointer;
    typedef misc::qvAutoPointer<post::qvTransformation3d> Transformation3dPointer;

    // Any kind of definition is taken by its common part; a null one throws
    // "Accessing QV_NULL pointer".
    qvPosted3axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                         const post::qv5axControlDef& controlDef,
                         const post::qvLTXParam& parameters,
                         const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                         const post::qvMachDynamics& dynamics);
    qvPosted3axTPCreator(const post::qv3axMachDef& definition,
                         const post::qv5axControlDef& controlDef,
                         const post::qvLTXParam& parameters,
                         const cadcam::qvTPoint3d<double>& partOrigin, double toolLength,
                         const post::qvMachDynamics& dynamics);
    // The copy shares the engine's transformation, has a pool of its own and
    // no posted list.
    qvPosted3axTPCreator(const qvPosted3axTPCreator& other);
    // Empties the posted list, so a holder of the list finds it empty.
    ~qvPosted3axTPCreator() override;
    // Settings and definition; the engine is rebuilt for the new definition,
    // the posted list stays.
    qvPosted3axTPCreator& operator=(const qvPosted3axTPCreator& other);

    // Same settings and definition, and the same posted-list object.
    bool operator==(const qvPosted3axTPCreator& other) const;
    bool operator!=(const qvPosted3axTPCreator& other) const { return !(*this == other); }

    // The engine is rebuilt, so it posts for the machine that the checks use.
    void SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition);
    void SetMachDef(const post::qv3axMachDef& definition);
    const post::qv3axMachDef& GetMachDef() const { return m_definition; }
    misc::qvAutoPointer<post::qvMachDef> GetMachDefPtr() const override;
    InstanceType GetInstanceType() const override { return INSTANCE_3AX; }

    // A transformation set here places the part by itself and lifts the
    // check of the tool orientations.
    Transformation3dPointer GetTransfor3d() const { return m_engine.GetTransfor3d(); }
    void SetTransfor3d(const Transformation3dPointer& transformation);

    void PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append) override;
    // The moves of the run join the moves of earlier runs; a failed run
    // leaves what it posted.
    PostedListPointer Post(const cadcam::qvToolPath& toolPath, bool compact);

    post::qvPosted3axMove PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                   post::qvPostedMove::Types type) const;
    // Post error 5008 when the move leaves the translational limits and the
    // limit mode asks for them.
    std::pair<PostedMovePointer, PostedMovePointer>
    PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                             post::qvPostedMove::Types type) const;

    const PostedListPointer& GetPostedList() const { return m_postedList; }
    PostedListPointer& GetPostedList() { return m_postedList; }
    // A new list on the creator's pool holding copies of the given moves.
    void SetPostedList(const PostedListPointer& list);
    void ClearPostedList() override;
    void FilterDuplicateMoves() override;

private:
    void NewPostedList();
    void RebuildEngine();
    void PostMain(const cadcam::qvToolPath& toolPath, bool compact);
    void AlignToolpath(const cadcam::qvToolPath& toolPath);
    void CheckToolPath(const qvRunMoves& moves) const;
    void BuildPostedMoves(const qvRunMoves& moves, bool compact, const qvArcListPointer& arcs);
    void Interpolate(qvPostedRunWriter<post::qvPosted3axMove>& writer,
                     const post::qvPosted3axMove& previous, const post::qvPosted3axMove& current,
                     bool compact, const qvArcCursor::ArcPointer& arc) const;
    void SetArcCenterAbsolutePosition(const qvArcCursor::ArcPointer& arc,
                                      const post::qvPosted3axMove& move) const;

    post::qv3axMachDef m_definition;
    post::qv3axMovePoster m_engine;
    PostedListPointer m_postedList;
    misc::qvThreadPools m_pools;
};
