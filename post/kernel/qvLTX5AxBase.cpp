#include "post/kernel/qvLTX5AxBase.h"

#include "foundation/misc/qvException.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"

namespace
{

const int kUnknownMachineKind = 5031;
const int kUnknownMoveType = 2637;

// A copy of the definition that shares nothing with the caller's, its
// transforms included.
misc::qvAutoPointer<post::qvMachDef> OwnCopy(const post::qvMachDef& definition)
{
    misc::qvAutoPointer<post::qvMachDef> copy;
    definition.Clone(copy);
    typedef post::qvMachDef::Matrix Matrix;
    if (!definition.GetWorkpieceTransform().IsNull())
        copy->SetWorkpieceTransform(
            post::qvMachDef::MatrixPointer(new Matrix(*definition.GetWorkpieceTransform())));
    if (!definition.GetHolderTransform().IsNull())
        copy->SetHolderTransform(
            post::qvMachDef::MatrixPointer(new Matrix(*definition.GetHolderTransform())));
    return copy;
}

const post::qvMachDef& Required(const misc::qvAutoPointer<post::qvMachDef>& definition)
{
    if (definition.IsNull())
        misc::ThrowNullPointerAccess();
    return *definition;
}

qvLTX5AxBase::PostedMovePointer HeapCopy(const post::qvPostedMove& move)
{
    qvLTX5AxBase::PostedMovePointer copy;
    move.Clone(copy);
    return copy;
}

template <class List> void AppendCopies(const List& list, post::qvPostedTP& target)
{
    for (const auto& move : list)
        target.PushBack(HeapCopy(move));
}

// The dynamics the facade's creators post with.
post::qvMachDynamics DefaultDynamics()
{
    return post::qvMachDynamics(measures::qvUnitsFactory::METRIC, 5000.0, 10000.0, 5.0);
}

} // namespace

qvLTX5AxBase::qvLTX5AxBase(const misc::qvAutoPointer<post::qvMachDef>& definition,
                           const post::qv5axControlDef& controlDef,
                           const post::qvLTXParam& parameters,
                           const cadcam::qvTPoint3d<double>& partOrigin, double toolLength)
    : qvLTX5AxBase(Required(definition), controlDef, parameters, partOrigin, toolLength)
{
}

qvLTX5AxBase::qvLTX5AxBase(const post::qvMachDef& definition,
                           const post::qv5axControlDef& controlDef,
                           const post::qvLTXParam& parameters,
                           const cadcam::qvTPoint3d<double>& partOrigin, double toolLength)
    : m_definition(OwnCopy(definition)), m_controlDef(controlDef), m_parameters(parameters),
      m_partOrigin(partOrigin), m_toolLength(toolLength)
{
}

// The definition is never changed, so the copy may share it.
qvLTX5AxBase::qvLTX5AxBase(const qvLTX5AxBase& other)
    : m_definition(other.m_definition), m_controlDef(other.m_controlDef),
      m_parameters(other.m_parameters), m_partOrigin(other.m_partOrigin),
      m_toolLength(other.m_toolLength)
{
}

qvLTX5AxBase::~qvLTX5AxBase() = default;

bool qvLTX5AxBase::IsEmptyToolPath(const cadcam::qvToolPath& toolPath)
{
    const cadcam::qvTPPassList& passes = toolPath.GetContainers();
    if (passes.empty())
        return true;
    const cadcam::qvTPPassPointer& first = passes.front();
    return first.IsNull() || first->begin() == first->end();
}

post::qvPostedTP& qvLTX5AxBase::Post(const cadcam::qvToolPath& toolPath)
{
    switch (m_definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        Creator3ax(toolPath);
        break;
    case post::qvMachDef::AXES_4:
        Creator4ax(toolPath);
        break;
    case post::qvMachDef::AXES_5:
        Creator5ax(toolPath);
        break;
    case post::qvMachDef::AXES_6:
        Creator6ax(toolPath);
        break;
    default:
        throw post::qvPostException(kUnknownMachineKind);
    }
    return m_postedTP;
}

void qvLTX5AxBase::Creator3ax(const cadcam::qvToolPath& toolPath)
{
    m_postedTP = post::qvPostedTP();
    if (IsEmptyToolPath(toolPath))
        return;
    qvPosted3axTPCreator creator(post::qvMachDefUtils::Cast3axMachDef(*m_definition), m_controlDef,
                                 m_parameters, m_partOrigin, m_toolLength, DefaultDynamics());
    const qvPosted3axTPCreator::PostedListPointer& list = creator.Post(toolPath, false);
    AppendCopies(*list, m_postedTP);
    if (creator.IsAlignMatrixValide())
    {
        m_alignMatrix = creator.GetAlignMatrix();
        m_postedTP.SetAlignMatrix(m_alignMatrix);
    }
}

void qvLTX5AxBase::Creator4ax(const cadcam::qvToolPath& toolPath)
{
    m_postedTP = post::qvPostedTP();
    if (IsEmptyToolPath(toolPath))
        return;
    qvPosted4axTPCreator creator(post::qvMachDefUtils::Cast4axMachDef(*m_definition), m_controlDef,
                                 m_parameters, m_partOrigin, m_toolLength, DefaultDynamics());
    const qvPosted4axTPCreator::PostedListPointer& list = creator.Post(toolPath, false);
    AppendCopies(*list, m_postedTP);
    if (creator.IsAlignMatrixValide())
    {
        m_alignMatrix = creator.GetAlignMatrix();
        m_postedTP.SetAlignMatrix(m_alignMatrix);
    }
}

void qvLTX5AxBase::Creator5ax(const cadcam::qvToolPath& toolPath)
{
    m_postedTP = post::qvPostedTP();
    if (IsEmptyToolPath(toolPath))
        return;
    qvPosted5axTPCreator creator(post::qvMachDefUtils::Cast5axMachDef(*m_definition), m_controlDef,
                                 m_parameters, m_partOrigin, m_toolLength, DefaultDynamics());
    const qvPosted5axTPCreator::PostedListPointer list = creator.Post(toolPath, false);
    AppendCopies(*list, m_postedTP);
}

void qvLTX5AxBase::Creator6ax(const cadcam::qvToolPath& toolPath)
{
    m_postedTP = post::qvPostedTP();
    if (IsEmptyToolPath(toolPath))
        return;
    qvPosted6axTPCreator creator(post::qvMachDefUtils::Cast6axMachDef(*m_definition), m_controlDef,
                                 m_parameters, m_partOrigin, m_toolLength, DefaultDynamics());
    const qvPosted6axTPCreator::PostedListPointer list = creator.Post(toolPath, false);
    AppendCopies(*list, m_postedTP);
}

qvLTX5AxBase::PostedMovePair
qvLTX5AxBase::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                       post::qvPostedMove::Types type) const
{
    switch (m_definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
    {
        qvPosted3axTPCreator creator(post::qvMachDefUtils::Cast3axMachDef(*m_definition),
                                     m_controlDef, m_parameters, m_partOrigin, m_toolLength,
                                     DefaultDynamics());
        if (IsAlignMatrixValide())
            creator.SetAlignMatrix(m_alignMatrix);
        return PostedMovePair(HeapCopy(creator.PostMove(move, type)), MirrorPointer());
    }
    case post::qvMachDef::AXES_4:
    {
        qvPosted4axTPCreator creator(post::qvMachDefUtils::Cast4axMachDef(*m_definition),
                                     m_controlDef, m_parameters, m_partOrigin, m_toolLength,
                                     DefaultDynamics());
        if (IsAlignMatrixValide())
            creator.SetAlignMatrix(m_alignMatrix);
        return PostedMovePair(HeapCopy(creator.PostMove(move, type)), MirrorPointer());
    }
    case post::qvMachDef::AXES_5:
    {
        qvPosted5axTPCreator creator(post::qvMachDefUtils::Cast5axMachDef(*m_definition),
                                     m_controlDef, m_parameters, m_partOrigin, m_toolLength,
                                     DefaultDynamics());
        const auto pair = creator.PostMove2(move, type);
        return PostedMovePair(HeapCopy(pair.first),
                              MirrorPointer(new post::qvMirrorAngle(pair.second)));
    }
    case post::qvMachDef::AXES_6:
    {
        qvPosted6axTPCreator creator(post::qvMachDefUtils::Cast6axMachDef(*m_definition),
                                     m_controlDef, m_parameters, m_partOrigin, m_toolLength,
                                     DefaultDynamics());
        const auto pair = creator.PostMove2(move, type);
        return PostedMovePair(HeapCopy(pair.first),
                              MirrorPointer(new post::qvMirrorAngle(pair.second)));
    }
    default:
        throw post::qvPostException(kUnknownMachineKind);
    }
}

qvLTX5AxBase::PostedMovesWithinLimits
qvLTX5AxBase::PostMoveWithinMachLimits(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                       post::qvPostedMove::Types type) const
{
    switch (m_definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
    {
        qvPosted3axTPCreator creator(post::qvMachDefUtils::Cast3axMachDef(*m_definition),
                                     m_controlDef, m_parameters, m_partOrigin, m_toolLength,
                                     DefaultDynamics());
        const auto moves = creator.PostMoveWithinMachLimits(move, type);
        return PostedMovesWithinLimits(moves.first.IsNull() ? PostedMovePointer()
                                                            : HeapCopy(*moves.first),
                                       PostedMovePointer());
    }
    case post::qvMachDef::AXES_4:
    {
        qvPosted4axTPCreator creator(post::qvMachDefUtils::Cast4axMachDef(*m_definition),
                                     m_controlDef, m_parameters, m_partOrigin, m_toolLength,
                                     DefaultDynamics());
        const auto moves = creator.PostMoveWithinMachLimits(move, type);
        return PostedMovesWithinLimits(moves.first.IsNull() ? PostedMovePointer()
                                                            : HeapCopy(*moves.first),
                                       PostedMovePointer());
    }
    case post::qvMachDef::AXES_5:
    {
        qvPosted5axTPCreator creator(post::qvMachDefUtils::Cast5axMachDef(*m_definition),
                                     m_controlDef, m_parameters, m_partOrigin, m_toolLength,
                                     DefaultDynamics());
        const auto moves = creator.PostMoveWithinMachLimits(move, type);
        return PostedMovesWithinLimits(
            moves.first.IsNull() ? PostedMovePointer() : HeapCopy(*moves.first),
            moves.second.IsNull() ? PostedMovePointer() : HeapCopy(*moves.second));
    }
    case post::qvMachDef::AXES_6:
    {
        qvPosted6axTPCreator creator(post::qvMachDefUtils::Cast6axMachDef(*m_definition),
                                     m_controlDef, m_parameters, m_partOrigin, m_toolLength,
                                     DefaultDynamics());
        const auto moves = creator.PostMoveWithinMachLimits(move, type);
        return PostedMovesWithinLimits(
            moves.first.IsNull() ? PostedMovePointer() : HeapCopy(*moves.first),
            moves.second.IsNull() ? PostedMovePointer() : HeapCopy(*moves.second));
    }
    default:
        throw post::qvPostException(kUnknownMachineKind);
    }
}

post::qvPostedMove::Types
qvLTX5AxBase::GetPostedMoveType(const cadcam::qvToolPath& toolPath,
                                const cadcam::qvTPPassCollection::const_iterator& position) const
{
    // Pass position, then slice position, whose node is the section.
    const cadcam::qvTPSectionPointer& section =
        *position.GetInnerPosition().GetInnerPosition().GetNode();
    cadcam::qvToolPath::qvSectionInfoGetter info;
    section->AcceptVisitor(info);
    if (!info.IsLink())
        return post::qvPostedMove::CONTOUR;
    const int32_t linkType = toolPath.GetLinkType(position);
    if (linkType < 0 || linkType > 5)
        throw qvLintrexException(kUnknownMoveType, nullptr);
    return static_cast<post::qvPostedMove::Types>(linkType);
}
