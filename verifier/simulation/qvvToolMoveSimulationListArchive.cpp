// The archive forms of the move list, its moves and its replay events, and
// the move-list files.

#include "verifier/simulation/qvvArchiveRegistrations.h"
#include "verifier/simulation/qvvConstructionStorage.h"
#include "verifier/simulation/qvvMoveListArchive.h"
#include "verifier/util/qvvBinStreams.h"

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/split_member.hpp>

#include <memory>
#include <type_traits>
#include <unordered_set>

namespace
{

// A collection framed as boost frames a standard one: the class preamble
// (once per collection type), count, item version, the items. Loading
// reserves nothing for the count: the items are taken one by one as the
// bytes hold them, so a count beyond the data ends at the first short read
// instead of taking memory the file never fills. A pointer met twice is
// taken once, the repeat as null, so no object gets two owners.
template <class TItems> struct ItemsOf
{
    typedef typename TItems::value_type Item;

    // Only borrowed: the wrapped container must outlive the wrapper. Saving may wrap a const
    // container, since load is instantiated only when used.
    TItems& m_items;

    // Writes count, item version, then the items; load reads in this same order, so the two must
    // change together.
    template <class TArchive> void save(TArchive& archive, unsigned int) const
    {
        const boost::serialization::collection_size_type count(m_items.size());
        const boost::serialization::item_version_type version(
            boost::serialization::version<Item>::value);
        archive << count;
        archive << version;
        for (const Item& item : m_items)
            archive << item;
    }

    template <class TArchive> void load(TArchive& archive, unsigned int)
    {
        boost::serialization::collection_size_type count;
        boost::serialization::item_version_type version;
        archive >> count;
        archive >> version;
        std::unordered_set<const void*> seen;
        // The count from the file only bounds the loop. If the file claims a million items but
        // holds three, the fourth read fails with three items stored.
        for (size_t i = 0; i < count; ++i)
        {
            // A fresh item for each round, so nothing carries over from the previous one; raw
            // pointers start as null.
            Item item{};
            archive >> item;
            // Applies to raw pointer items such as moves. Pointers read as A, B, A are stored as
            // A, B, null, and CheckConsistency then refuses the move list because of the null.
            if constexpr (std::is_pointer<Item>::value)
                if (item != nullptr && !seen.insert(item).second)
                    item = nullptr;
            // This form of insert fits both a vector and a multiset. With the end as hint, a
            // multiset puts an item behind its equal keys, so events of one move index keep their
            // file order.
            m_items.insert(m_items.end(), item);
        }
    }

    // Supplies the serialize member, which forwards to save or load depending on the direction of
    // the archive.
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// Deduces the container type, constness included, so callers need not spell it out.
template <class TItems> ItemsOf<TItems> Items(TItems& items)
{
    return ItemsOf<TItems>{items};
}

// Traces already owned by a loaded move: a file that names one trace for two
// moves gives the second none (and the list is refused), never two owners.
struct OwnedTraces
{
    // Addresses for comparison only; the set does not own the traces.
    std::unordered_set<const void*> m_traces;
};

} // namespace

namespace boost
{
namespace serialization
{

// One function serves both directions, so the order of these lines is the file layout. Moving,
// adding or removing a field makes existing files unreadable unless the version is taken into
// account.
template <class TArchive>
void serialize(TArchive& archive, Verifier::qvvAdditionalMoveParameters& parameters,
               const unsigned int)
{
    archive& parameters.m_sequenceNumber;
    archive& parameters.m_moveId;
    archive& parameters.m_description;
    archive& parameters.m_toolIndex;
    archive& parameters.m_operation;
    archive& parameters.m_rapid;
}

// Boost calls this when a move is saved through a pointer, ahead of the move's own serialize. The
// constructor needs the trace and the parameters, so they have to come first in the file.
template <class TArchive>
void save_construct_data(TArchive& archive, const Verifier::qvvToolMove* move, const unsigned int)
{
    const Verifier::qvvToolTrace* trace = move->GetTrace();
    archive << trace;
    archive << move->GetParameters();
}

// Counterpart of save_construct_data: reads the trace, then the parameters, and builds the move
// from them in the memory Boost supplies. The move does not exist until Construct has run, so its
// members must not be touched before.
template <class TArchive>
void load_construct_data(TArchive& archive, Verifier::qvvToolMove* move, const unsigned int)
{
    // Only the address matters: it is the key under which the archive keeps its OwnedTraces
    // helper. The helper lives with the archive, so all moves of one load share the same set.
    static const char tag = 0;
    Verifier::qvvConstructionStorage<Verifier::qvvToolMove> storage(move);
    Verifier::qvvToolTrace* trace = nullptr;
    archive >> trace;
    OwnedTraces& owned = archive.template get_helper<OwnedTraces>(const_cast<char*>(&tag));
    // Boost returns the same address when a file refers to a tracked object again. The second move
    // then gets a null trace, which CheckConsistency reports as a move without a trace.
    if (trace != nullptr && !owned.m_traces.insert(trace).second)
        trace = nullptr;
    // Owns the trace while the parameters are read, since that read can throw. It must be created
    // after the duplicate test, or it could delete a trace that belongs to an earlier move.
    std::unique_ptr<Verifier::qvvToolTrace> guard(trace);
    Verifier::qvvAdditionalMoveParameters parameters;
    archive >> parameters;
    storage.Construct(archive, guard.get(), parameters);
    // Released only after Construct has returned, when the move owns the trace; keeping the guard
    // would delete it a second time.
    guard.release();
}

template <class TArchive>
void serialize(TArchive& archive, Verifier::qvvToolMoveSimulationList::ToolContainerEntry& entry,
               const unsigned int)
{
    archive& entry.m_tool;
    archive& entry.m_lastToolPosition;
}

// The event is stored through a pointer to its abstract base, so the concrete class must be among
// the exports at the end of the file.
template <class TArchive>
void serialize(TArchive& archive, Verifier::qvvToolMoveSimulationList::IndexedReplayEvent& indexed,
               const unsigned int)
{
    archive& indexed.m_moveIndex;
    archive& indexed.m_event;
}

// Writes the constructor's arguments in the constructor's order. The applied flag is not among
// them; it follows with the Event base in serialize.
template <class TArchive>
void save_construct_data(TArchive& archive,
                         const Verifier::qvvToolMoveSimulationList::DeleteOrKeepChunksEvent* event,
                         const unsigned int)
{
    const Verifier::qvvTurningSpindleState state = event->GetSpindleState();
    const qvVeskanVerifier::TurningRotaryAxis axis = event->GetAxis();
    const float distance = event->GetDistance();
    const bool keep = event->GetKeep();
    archive << state;
    archive << axis;
    // Bound to the const vector, so Items wraps the event's own points without copying them.
    const auto& points = event->GetPoints();
    archive << Items(points);
    archive << distance;
    archive << keep;
}

template <class TArchive>
void load_construct_data(TArchive& archive,
                         Verifier::qvvToolMoveSimulationList::DeleteOrKeepChunksEvent* event,
                         const unsigned int)
{
    Verifier::qvvConstructionStorage<Verifier::qvvToolMoveSimulationList::DeleteOrKeepChunksEvent>
        storage(event);
    // The starting values only keep the variables defined; each is overwritten by its read below
    // before Construct uses it.
    Verifier::qvvTurningSpindleState state;
    qvVeskanVerifier::TurningRotaryAxis axis = qvVeskanVerifier::TRA_X;
    std::vector<cadcam::qvTPoint3d<float>> points;
    float distance = 0.0f;
    bool keep = false;
    archive >> state;
    archive >> axis;
    auto items = Items(points);
    archive >> items;
    archive >> distance;
    archive >> keep;
    storage.Construct(archive, state, axis, points, distance, keep);
}

// The event adds no members of its own, so there are no constructor arguments to read; its base
// flag comes later through serialize.
template <class TArchive>
void load_construct_data(TArchive& archive,
                         Verifier::qvvToolMoveSimulationList::ToolChangeEvent* event,
                         const unsigned int)
{
    Verifier::ConstructByDefault(archive, event);
}

template <class TArchive>
void load_construct_data(TArchive& archive,
                         Verifier::qvvToolMoveSimulationList::ResetTurningSpindleModeEvent* event,
                         const unsigned int)
{
    Verifier::ConstructByDefault(archive, event);
}

} // namespace serialization
} // namespace boost

namespace Verifier
{

// The construction data carry the trace and the parameters.
template <class TArchive> void qvvToolMove::serialize(TArchive& archive, unsigned int)
{
    // The cut state is not written, so a loaded move starts at -1, as if it had not been
    // simulated.
    FinishLoading(archive, this);
}

template <class TArchive>
void qvvToolMoveSimulationList::Event::serialize(TArchive& archive, unsigned int)
{
    // An event saved as applied loads as applied, and ApplyEvents passes over it until ResetEvents
    // clears the flag.
    archive& m_applied;
}

template <class TArchive>
void qvvToolMoveSimulationList::ToolChangeEvent::serialize(TArchive& archive, unsigned int)
{
    // Going through base_object, rather than a plain cast, also tells Boost how the two classes
    // are related, which it needs to handle the event through an Event pointer.
    archive& boost::serialization::base_object<Event>(*this);
    FinishLoading(archive, this);
}

// The construction data carry the members; the object adds its base.
template <class TArchive>
void qvvToolMoveSimulationList::DeleteOrKeepChunksEvent::serialize(TArchive& archive, unsigned int)
{
    archive& boost::serialization::base_object<Event>(*this);
    FinishLoading(archive, this);
}

template <class TArchive>
void qvvToolMoveSimulationList::ResetTurningSpindleModeEvent::serialize(TArchive& archive,
                                                                        unsigned int)
{
    archive& boost::serialization::base_object<Event>(*this);
    FinishLoading(archive, this);
}

// The order here is the file layout and must match load. Moves are written as pointers, so each
// one passes through save_construct_data.
template <class TArchive>
void qvvToolMoveSimulationList::save(TArchive& archive, unsigned int) const
{
    archive << Items(m_moves);
    archive << Items(m_tools);
    archive << m_nextMoveToSimulate;
    archive << m_activeToolBaseIndex;
    archive << Items(m_events);
}

// Loads into an emptied list; what the file holds is judged by
// CheckConsistency.
template <class TArchive> void qvvToolMoveSimulationList::load(TArchive& archive, unsigned int)
{
    // Items adds to what a container already holds, so old entries have to go first. If a later
    // read throws, the list stays partly filled; LoadMoveList clears it.
    Clear();
    auto moves = Items(m_moves);
    archive >> moves;
    auto tools = Items(m_tools);
    archive >> tools;
    archive >> m_nextMoveToSimulate;
    archive >> m_activeToolBaseIndex;
    auto events = Items(m_events);
    archive >> events;
}

template <class TArchive>
void qvvToolMoveSimulationList::serialize(TArchive& archive, unsigned int version)
{
    boost::serialization::split_member(archive, *this, version);
}

// The serialize templates are defined in this source only, so other sources can link to them only
// for the archive types instantiated here. A new event class needs its own line in this macro and
// an export below.
#define QVV_INSTANTIATE_LIST(A)                                                                    \
    template void qvvToolMove::serialize(A&, unsigned int);                                        \
    template void qvvToolMoveSimulationList::Event::serialize(A&, unsigned int);                   \
    template void qvvToolMoveSimulationList::ToolChangeEvent::serialize(A&, unsigned int);         \
    template void qvvToolMoveSimulationList::DeleteOrKeepChunksEvent::serialize(A&, unsigned int); \
    template void qvvToolMoveSimulationList::ResetTurningSpindleModeEvent::serialize(              \
        A&, unsigned int);                                                                         \
    template void qvvToolMoveSimulationList::serialize(A&, unsigned int);
QVV_FOR_EACH_ARCHIVE(QVV_INSTANTIATE_LIST)
#undef QVV_INSTANTIATE_LIST

// Move-list files

void SaveMoveList(VerifierUtil::qvvBinOutputStream& stream, const qvvToolMoveSimulationList& list)
{
    qvvBOBoostArchive archive(stream.GetBinStream(), stream.GetBasicWriter(),
                              stream.GetCadcamWriter());
    archive << list;
}

// The caller ends up with either a list that passed CheckConsistency or an empty one together with
// the exception. The former contents are lost in both cases.
void LoadMoveList(VerifierUtil::qvvBinInputStream& stream, qvvToolMoveSimulationList& list)
{
    try
    {
        qvvBIBoostArchive archive(stream.GetBinStream(), stream.GetBasicReader(),
                                  stream.GetCadcamReader());
        archive >> list;
        list.CheckConsistency();
    }
    catch (...)
    {
        // Clearing copes with a half-loaded list, since deleting null moves does nothing.
        list.Clear();
        throw;
    }
}

} // namespace Verifier

// Events are saved and loaded through Event pointers; without its export, Boost could not identify
// the derived class and would throw.
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvToolMoveSimulationList::ToolChangeEvent)
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvToolMoveSimulationList::DeleteOrKeepChunksEvent)
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvToolMoveSimulationList::ResetTurningSpindleModeEvent)
