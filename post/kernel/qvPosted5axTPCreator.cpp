#include "post/kernel/qvPosted5axTPCreator.h"

#include "foundation/misc/qvException.h"
#include "post/kernel/qvPostingSteps.h"
#include "post/library/qv4axKinematics.h"
#include "post/library/qvMachDefUtils.h"

#include <cmath>

namespace
{

// The engine's own tolerance for the pole angle.
constexpr double kUseParameterSnap = 1e308;
// Angles within this of each other are one for the duplicate filter.
constexpr double kDuplicateAngleTolerance = 1e-12;
constexpr int32_t kTableRotationInterpolation = 4;

post::qv5axMachDef Normalised(const post::qv5axMachDef& definition)
{
    post::qv5axMachDef copy(definition);
    copy.Normalize();
    return copy;
}

const post::qv5axMachDef& Pointed(const misc::qvAutoPointer<post::qv5axMachDef>& definition)
{
    if (definition.IsNull())
        misc::ThrowNullPointerAccess();
    return *definition;
}

} // namespace

struct qvPosted5axTPCreator::RunState
{
};

qvPosted5axTPCreator::qvPosted5axTPCreator(const misc::qvAutoPointer<post::qvMachDef>& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const cadcam::qvTPoint3d<double>& partOrigin,
                                           double toolLength, const post::qvMachDynamics& dynamics)
    : qvPosted5axTPCreator(Pointed(post::qvMachDefUtils::SafeCast5axMachDef(definition)),
                           controlDef, parameters, partOrigin, toolLength, dynamics)
{
}

qvPosted5axTPCreator::qvPosted5axTPCreator(const post::qv5axMachDef& definition,
                                           const post::qv5axControlDef& controlDef,
                                           const post::qvLTXParam& parameters,
                                           const cadcam::qvTPoint3d<double>& partOrigin,
                                           double toolLength, const post::qvMachDynamics& dynamics)
    : qvPostedTPCreator(controlDef, parameters, partOrigin, toolLength, dynamics),
      m_definition(Normalised(definition)),
      m_engine(m_definition, parameters, partOrigin, toolLength), m_pools(true),
      m_4axCapable(false), m_run(nullptr)
{
    CheckTableRotation();
}

qvPosted5axTPCreator::qvPosted5axTPCreator(const qvPosted5axTPCreator& other)
    : qvPostedTPCreator(other), m_definition(other.m_definition), m_engine(other.m_engine),
      m_pools(true), m_4axCapable(other.m_4axCapable), m_run(nullptr)
{
}

qvPosted5axTPCreator& qvPosted5axTPCreator::operator=(const qvPosted5axTPCreator& other)
{
    if (this == &other)
        return *this;
    qvPostedTPCreator::operator=(other);
    m_definition = Normalised(other.m_definition);
    m_engine = MakeEngine(GetPar());
    CheckTableRotation();
    return *this;
}

qvPosted5axTPCreator::~qvPosted5axTPCreator()
{
    try
    {
        if (!m_postedList.IsNull())
            m_postedList->Clear();
        m_postedList = PostedListPointer();
        m_pools.ReleaseThreadRecord();
    }
    catch (const misc::qvException&)
    {
        // A destructor lets nothing out; only a foreign node could get here.
    }
}

bool qvPosted5axTPCreator::operator==(const qvPosted5axTPCreator& other) const
{
    if (this == &other)
        return true;
    return qvPostedTPCreator::operator==(other) && m_definition == other.m_definition &&
           m_postedList == other.m_postedList;
}

post::qv5axPostSolver qvPosted5axTPCreator::MakeEngine(const post::qvLTXParam& parameters) const
{
    return post::qv5axPostSolver(m_definition, parameters, GetPartOrigin(),
                                 GetToolLengthCompensationValue());
}

void qvPosted5axTPCreator::SetMachDef(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    SetMachDef(Pointed(post::qvMachDefUtils::SafeCast5axMachDef(definition)));
}

void qvPosted5axTPCreator::SetMachDef(const post::qv5axMachDef& definition)
{
    m_definition = Normalised(definition);
    m_engine = MakeEngine(GetPar());
    CheckTableRotation();
}

misc::qvAutoPointer<post::qvMachDef> qvPosted5axTPCreator::GetMachDefPtr() const
{
    misc::qvAutoPointer<post::qvMachDef> copy;
    m_definition.Clone(copy);
    return copy;
}

void qvPosted5axTPCreator::CheckTableRotation()
{
    m_4axCapable = GetPar().GetInterpolationType() == kTableRotationInterpolation &&
                   post::HasTableAxisAlongSpindle(m_definition);
}

void qvPosted5axTPCreator::PostRun(const cadcam::qvToolPath& toolPath, bool compact, bool append)
{
    SetAppendFlag(append);
    Post(toolPath, compact);
}

qvPosted5axTPCreator::PostedListPointer
qvPosted5axTPCreator::Post(const cadcam::qvToolPath& toolPath, bool compact)
{
    if (m_postedList.IsNull())
        NewPostedList();
    if (IsFirstPassEmpty(toolPath))
        return m_postedList;
    (void)compact;
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

void qvPosted5axTPCreator::NewPostedList()
{
    m_postedList =
        PostedListPointer(new PostedList(m_pools.GetThreadPool(PostedList::GetNodeSize())));
}

void qvPosted5axTPCreator::SetPostedList(const PostedListPointer& list)
{
    // Copied first: the given list may be this creator's own.
    PostedListPointer fresh(new PostedList(m_pools.GetThreadPool(PostedList::GetNodeSize())));
    if (!list.IsNull())
        for (const post::qvPosted5axMove& move : *list)
            fresh->Append(move);
    ClearPostedList();
    m_postedList = fresh;
}

void qvPosted5axTPCreator::ClearPostedList()
{
    if (!m_postedList.IsNull())
        m_postedList->Clear();
}

void qvPosted5axTPCreator::FilterDuplicateMoves()
{
    FilterDuplicatePostedMoves(
        m_postedList,
        [](const post::qvPosted5axMove& kept, const post::qvPosted5axMove& move)
        {
            return IsSameMachinePosition(kept, move) &&
                   std::fabs(kept.GetAngle(0) - move.GetAngle(0)) <= kDuplicateAngleTolerance &&
                   std::fabs(kept.GetAngle(1) - move.GetAngle(1)) <= kDuplicateAngleTolerance;
        });
}

std::pair<post::qvPosted5axMove, post::qvMirrorAngle>
qvPosted5axTPCreator::PostMove2(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                post::qvPostedMove::Types type) const
{
    return m_engine.PostCNCMove(move, type, 0, true, kUseParameterSnap, false, 0.0, false);
}

std::pair<post::qvPosted5axMove, post::qvPosted5axMove>
qvPosted5axTPCreator::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                               post::qvPostedMove::Types type) const
{
    const post::qvPosted5axPair pair = PostMove2(move, type);
    return std::make_pair(pair.first, post::GetMirrorMove(pair));
}

std::pair<qvPosted5axTPCreator::PostedMovePointer, qvPosted5axTPCreator::PostedMovePointer>
qvPosted5axTPCreator::PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                               post::qvPostedMove::Types type) const
{
    (void)move;
    (void)type;
    throw misc::qvException(0, "Not implemented yet", nullptr);
}

uint16_t qvPosted5axTPCreator::PostedMoveTypes2Importance(post::qvPostedMove::Types type)
{
    switch (static_cast<int>(type))
    {
    case 6:
        return 0;
    case 1:
        return 1;
    case 0:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    case 2:
        return 5;
    default:
        return 6;
    }
}
