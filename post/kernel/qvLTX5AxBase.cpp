#include "post/kernel/qvLTX5AxBase.h"

#include "foundation/misc/qvException.h"
#include "foundation/misc/qvMemoryPool.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/library/qvMachDefUtils.h"
#include "post/library/qvPostException.h"

#include <cstddef>
#include <new>
#include <utility>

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

typedef misc::qvAutoPointer<misc::qvMemoryPool> PoolPointer;

// A posted move of the facade's result that lives in a node of the pool the
// creator's list took its nodes from: the node of the creator's move is
// reused for it, so the result costs no fresh memory for its moves. The node
// holds the pool in front of the move; the move frees its node when it is
// deleted, on whichever thread, and the last move of a pool lets the pool go.
// To everyone else it is a move of its kind like any other.
template <class Move> class qvPooledPostedMove final : public Move
{
public:
    explicit qvPooledPostedMove(Move&& move) : Move(std::move(move)) {}

    // The node's size is that of the creator's list: the pool and the move
    // fit in it.
    static void* operator new(std::size_t size, const PoolPointer& pool)
    {
        void* node = pool->Alloc(sizeof(Header) + size);
        return new (node) Header{pool} + 1;
    }
    // A constructor that throws.
    static void operator delete(void* move, const PoolPointer&) { Release(move); }
    static void operator delete(void* move) { Release(move); }

private:
    struct Header
    {
        PoolPointer m_pool;
    };
    static_assert(alignof(Move) <= alignof(Header), "the move follows the pool in its node");

    static void Release(void* move) noexcept
    {
        Header* header = static_cast<Header*>(move) - 1;
        // Kept until the node is back: the last move may hold the pool's
        // last share.
        const PoolPointer pool = header->m_pool;
        header->~Header();
        try
        {
            pool->Free(header);
        }
        catch (const misc::qvException&)
        {
            // Only a node of another pool could get here.
        }
    }
};

// The creator's moves become the result's, in order: each leaves the
// creator's list and takes its node again as a move of its own, its records
// going with it. The creator's list is empty afterwards.
template <class Move> void TakeMoves(misc::qvMemoryPoolList<Move>& list, post::qvPostedTP& target)
{
    typedef qvPooledPostedMove<Move> Pooled;
    static_assert(sizeof(PoolPointer) + sizeof(Pooled) <=
                      misc::qvMemoryPoolList<Move>::GetNodeSize(),
                  "a result move fits in a node of the creator's list");
    const PoolPointer pool = list.GetPool();
    try
    {
        for (auto it = list.begin(); it != list.end();)
        {
            Move taken(std::move(*it));
            it = list.Erase(it);
            // The node just given back is the one the pool hands out next.
            Pooled* placed = new (pool) Pooled(std::move(taken));
            post::qvPostedTP::MovePointer pointer;
            try
            {
                pointer = post::qvPostedTP::MovePointer(placed);
            }
            catch (...)
            {
                delete placed;
                throw;
            }
            target.PushBack(pointer);
        }
    }
    catch (...)
    {
        // Nothing of a run that failed on its way.
        target.Clear();
        throw;
    }
}

// The dynamics the facade's creators post with.
post::qvMachDynamics DefaultDynamics()
{
    return post::qvMachDynamics(measures::qvUnitsFactory::METRIC, 5000.0, 10000.0, 5.0);
}

// True when the creators have nothing to post.
bool IsEmptyToolPath(const cadcam::qvToolPath& toolPath)
{
    const cadcam::qvTPPassList& passes = toolPath.GetContainers();
    if (passes.empty())
        return true;
    const cadcam::qvTPPassPointer& first = passes.front();
    return first.IsNull() || first->begin() == first->end();
}

// Each machine kind's creator and the cast of the definition it takes.
struct Axes3
{
    typedef qvPosted3axTPCreator Creator;
    static post::qv3axMachDef Cast(const post::qvMachDef& definition)
    {
        return post::qvMachDefUtils::Cast3axMachDef(definition);
    }
};

struct Axes4
{
    typedef qvPosted4axTPCreator Creator;
    static post::qv4axMachDef Cast(const post::qvMachDef& definition)
    {
        return post::qvMachDefUtils::Cast4axMachDef(definition);
    }
};

struct Axes5
{
    typedef qvPosted5axTPCreator Creator;
    static post::qv5axMachDef Cast(const post::qvMachDef& definition)
    {
        return post::qvMachDefUtils::Cast5axMachDef(definition);
    }
};

struct Axes6
{
    typedef qvPosted6axTPCreator Creator;
    static post::qv6axMachDef Cast(const post::qvMachDef& definition)
    {
        return post::qvMachDefUtils::Cast6axMachDef(definition);
    }
};

template <class Axes> typename Axes::Creator MakeCreator(const qvLTX5AxBase& facade)
{
    return typename Axes::Creator(Axes::Cast(facade.GetMachDef()), facade.GetControlDef(),
                                  facade.GetPar(), facade.GetPartOrigin(),
                                  facade.GetToolLengthCompensationValue(), DefaultDynamics());
}

template <class Pointer> qvLTX5AxBase::PostedMovePointer CopyOrNull(const Pointer& move)
{
    return move.IsNull() ? qvLTX5AxBase::PostedMovePointer() : HeapCopy(*move);
}

// 3 and 4 axes: the creator's align matrix passes to the facade and the
// result.
template <class Axes>
void PostAligned(const qvLTX5AxBase& facade, const cadcam::qvToolPath& toolPath,
                 post::qvPostedTP& result, qvLTX5AxBase::MatrixPointer& alignMatrix)
{
    result = post::qvPostedTP();
    if (IsEmptyToolPath(toolPath))
        return;
    typename Axes::Creator creator = MakeCreator<Axes>(facade);
    TakeMoves(*creator.Post(toolPath, false), result);
    if (creator.IsAlignMatrixValide())
    {
        alignMatrix = creator.GetAlignMatrix();
        result.SetAlignMatrix(alignMatrix);
    }
}

// 5 and 6 axes: the solver picks the tool's orientation, no align matrix.
template <class Axes>
void PostMirrored(const qvLTX5AxBase& facade, const cadcam::qvToolPath& toolPath,
                  post::qvPostedTP& result)
{
    result = post::qvPostedTP();
    if (IsEmptyToolPath(toolPath))
        return;
    typename Axes::Creator creator = MakeCreator<Axes>(facade);
    TakeMoves(*creator.Post(toolPath, false), result);
}

template <class Axes>
qvLTX5AxBase::PostedMovePair PostMoveAligned(const qvLTX5AxBase& facade,
                                             const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                             post::qvPostedMove::Types type)
{
    typename Axes::Creator creator = MakeCreator<Axes>(facade);
    if (facade.IsAlignMatrixValide())
        creator.SetAlignMatrix(facade.GetAlignMatrix());
    return qvLTX5AxBase::PostedMovePair(HeapCopy(creator.PostMove(move, type)),
                                        qvLTX5AxBase::MirrorPointer());
}

template <class Axes>
qvLTX5AxBase::PostedMovePair PostMoveMirrored(const qvLTX5AxBase& facade,
                                              const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                                              post::qvPostedMove::Types type)
{
    typename Axes::Creator creator = MakeCreator<Axes>(facade);
    const auto pair = creator.PostMove2(move, type);
    return qvLTX5AxBase::PostedMovePair(
        HeapCopy(pair.first), qvLTX5AxBase::MirrorPointer(new post::qvMirrorAngle(pair.second)));
}

// The 3 and 4 axes creators give a null second move.
template <class Axes>
qvLTX5AxBase::PostedMovesWithinLimits
WithinLimits(const qvLTX5AxBase& facade, const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
             post::qvPostedMove::Types type)
{
    typename Axes::Creator creator = MakeCreator<Axes>(facade);
    const auto moves = creator.PostMoveWithinMachLimits(move, type);
    return qvLTX5AxBase::PostedMovesWithinLimits(CopyOrNull(moves.first), CopyOrNull(moves.second));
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

post::qvPostedTP& qvLTX5AxBase::Post(const cadcam::qvToolPath& toolPath)
{
    switch (m_definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        PostAligned<Axes3>(*this, toolPath, m_postedTP, m_alignMatrix);
        break;
    case post::qvMachDef::AXES_4:
        PostAligned<Axes4>(*this, toolPath, m_postedTP, m_alignMatrix);
        break;
    case post::qvMachDef::AXES_5:
        PostMirrored<Axes5>(*this, toolPath, m_postedTP);
        break;
    case post::qvMachDef::AXES_6:
        PostMirrored<Axes6>(*this, toolPath, m_postedTP);
        break;
    default:
        throw post::qvPostException(kUnknownMachineKind);
    }
    return m_postedTP;
}

qvLTX5AxBase::PostedMovePair
qvLTX5AxBase::PostMove(const misc::qvAutoPointer<cadcam::qvCNCMove>& move,
                       post::qvPostedMove::Types type) const
{
    switch (m_definition->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        return PostMoveAligned<Axes3>(*this, move, type);
    case post::qvMachDef::AXES_4:
        return PostMoveAligned<Axes4>(*this, move, type);
    case post::qvMachDef::AXES_5:
        return PostMoveMirrored<Axes5>(*this, move, type);
    case post::qvMachDef::AXES_6:
        return PostMoveMirrored<Axes6>(*this, move, type);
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
        return WithinLimits<Axes3>(*this, move, type);
    case post::qvMachDef::AXES_4:
        return WithinLimits<Axes4>(*this, move, type);
    case post::qvMachDef::AXES_5:
        return WithinLimits<Axes5>(*this, move, type);
    case post::qvMachDef::AXES_6:
        return WithinLimits<Axes6>(*this, move, type);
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
