#pragma once

// What every archive source file of the verifier shares: the archives, the
// export keys, the class versions and the declarations of the non-intrusive
// serialisations (each defined, and instantiated for every archive below, in
// one archive source file). Include only in archive code and its tests.

#include "foundation/misc/qvAutoPointer.h"
#include "verifier/api/qvvQuaternion.h"
#include "verifier/simulation/qvvBoostArchive.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/util/qvvTurningSpindleState.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/detail/helper_collection.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/version.hpp>

#include <map>

// The archives every serialisation is instantiated for. The system's files
// use the verifier's own; boost's text and binary archives serve readable
// dumps and tests.
#define QVV_FOR_EACH_ARCHIVE(X)                                                                    \
    X(Verifier::qvvBOBoostArchive)                                                                 \
    X(Verifier::qvvBIBoostArchive)                                                                 \
    X(boost::archive::text_oarchive)                                                               \
    X(boost::archive::text_iarchive)                                                               \
    X(boost::archive::binary_oarchive)                                                             \
    X(boost::archive::binary_iarchive)

BOOST_CLASS_EXPORT_KEY2(Verifier::qvvToolTrace, "qvvToolTrace")
BOOST_CLASS_EXPORT_KEY2(Verifier::qvvLinearToolTrace, "qvvLinearToolTrace")
BOOST_CLASS_EXPORT_KEY2(Verifier::qvvGeneralLinearToolTrace, "qvvGeneralLinearToolTrace")
BOOST_CLASS_EXPORT_KEY2(Verifier::qvvRevolvedLinearToolTrace, "qvvRevolvedLinearToolTrace")
BOOST_CLASS_EXPORT_KEY2(Verifier::qvvHelixToolTrace, "qvvHelixToolTrace")
BOOST_CLASS_EXPORT_KEY2(Verifier::qvvThreadToolTrace, "qvvThreadToolTrace")
BOOST_CLASS_EXPORT_KEY2(Verifier::qvvToolMoveSimulationList::ToolChangeEvent,
                        "qvvToolMoveSimulationList::ToolChangeEvent")
BOOST_CLASS_EXPORT_KEY2(Verifier::qvvToolMoveSimulationList::DeleteOrKeepChunksEvent,
                        "qvvToolMoveSimulationList::DeleteOrKeepChunksEvent")
BOOST_CLASS_EXPORT_KEY2(Verifier::qvvToolMoveSimulationList::ResetTurningSpindleModeEvent,
                        "qvvToolMoveSimulationList::ResetTurningSpindleModeEvent")

BOOST_CLASS_VERSION(Verifier::qvvToolMove, 1)
BOOST_CLASS_VERSION(Verifier::qvvToolElement, 1)
// Version 1 adds the no-helix flag, so a turning thread stays one.
BOOST_CLASS_VERSION(Verifier::qvvThreadToolTrace, 1)

namespace boost
{
namespace serialization
{

template <class TArchive>
void serialize(TArchive& archive, cadcam::qvTPoint3d<float>& point, const unsigned int version);
template <class TArchive>
void serialize(TArchive& archive, MATH::Quaternion<float>& quaternion, const unsigned int version);
template <class TArchive>
void serialize(TArchive& archive, MATH::Frame<float>& frame, const unsigned int version);
template <class TArchive>
void serialize(TArchive& archive, Verifier::qvvTurningSpindleState& state,
               const unsigned int version);

template <class TArchive>
void save_construct_data(TArchive& archive, const Verifier::qvvTool* tool,
                         const unsigned int version);
template <class TArchive>
void load_construct_data(TArchive& archive, Verifier::qvvTool* tool, const unsigned int version);

// A loaded pointer met again in the same archive shares the count of the
// first one, so one object never has two owners.
struct qvvAutoPointerLoadHelper
{
    std::map<const void*, misc::qvAutoPointerBlock*> m_blocks;
};

template <class TArchive, class T>
void save(TArchive& archive, const misc::qvAutoPointer<T>& pointer, const unsigned int)
{
    if (pointer.IsNull())
        misc::ThrowNullPointerAccess();
    const T* object = pointer.GetPointer();
    archive << object;
}

template <class TArchive, class T>
void load(TArchive& archive, misc::qvAutoPointer<T>& pointer, const unsigned int)
{
    static const char tag = 0;
    T* object = nullptr;
    archive >> object;
    qvvAutoPointerLoadHelper& helper =
        archive.template get_helper<qvvAutoPointerLoadHelper>(const_cast<char*>(&tag));
    if (object == nullptr)
    {
        pointer = misc::qvAutoPointer<T>();
        return;
    }
    auto known = helper.m_blocks.find(object);
    if (known != helper.m_blocks.end())
    {
        pointer = misc::qvAutoPointer<T>(known->second, object);
        return;
    }
    pointer = misc::qvAutoPointer<T>(object);
    helper.m_blocks[object] = pointer.GetBlock();
}

template <class TArchive, class T>
void serialize(TArchive& archive, misc::qvAutoPointer<T>& pointer, const unsigned int version)
{
    split_free(archive, pointer, version);
}

} // namespace serialization
} // namespace boost
