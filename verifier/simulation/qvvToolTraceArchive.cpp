// The archive forms of the tool traces.

#include "verifier/simulation/qvvArchiveRegistrations.h"
#include "verifier/simulation/qvvConstructionStorage.h"

#include <boost/serialization/base_object.hpp>

namespace Verifier
{

// The base has no fields to store, but the function must exist: the derived traces pass their
// base_object to the archive, and that chain ends here.
template <class TArchive> void qvvToolTrace::serialize(TArchive&, unsigned int) {}

template <class TArchive> void qvvLinearToolTrace::serialize(TArchive& archive, unsigned int)
{
    // Going through base_object instead of calling the base's serialize also registers the
    // relation of derived and base class, which Boost needs to save and load through a base
    // pointer.
    archive& boost::serialization::base_object<qvvToolTrace>(*this);
}

template <class TArchive> void qvvGeneralLinearToolTrace::serialize(TArchive& archive, unsigned int)
{
    archive& boost::serialization::base_object<qvvLinearToolTrace>(*this);
    // The same & operator saves and loads, so the order of these lines is the archive's layout.
    // Swapping two fields of the same type would still read old archives, but into the wrong
    // members.
    archive& m_startFrame;
    archive& m_endFrame;
    // Comes last, so that every field has been read by then.
    FinishLoading(archive, this);
}

template <class TArchive>
void qvvRevolvedLinearToolTrace::serialize(TArchive& archive, unsigned int)
{
    archive& boost::serialization::base_object<qvvLinearToolTrace>(*this);
    archive& m_startPoint;
    archive& m_startAxis;
    archive& m_endPoint;
    archive& m_endAxis;
    FinishLoading(archive, this);
}

template <class TArchive> void qvvHelixToolTrace::serialize(TArchive& archive, unsigned int)
{
    archive& boost::serialization::base_object<qvvToolTrace>(*this);
    archive& m_startFrame;
    archive& m_endFrame;
    archive& m_centre;
    archive& m_normal;
    FinishLoading(archive, this);
}

// Version 0 has no no-helix flag: such a thread is helical.
template <class TArchive>
void qvvThreadToolTrace::serialize(TArchive& archive, unsigned int version)
{
    archive& boost::serialization::base_object<qvvToolTrace>(*this);
    archive& m_startFrame;
    archive& m_endFrame;
    archive& m_pitch;
    archive& m_offset;
    archive& m_turningAxis;
    // An archive of version 0 holds no flag; reading one anyway would consume the data that
    // follows. The flag is set explicitly so that the result does not rest on what the constructor
    // left.
    if (version >= 1)
        archive& m_noHelix;
    else
        m_noHelix = false;
    FinishLoading(archive, this);
}

// The serialize templates are defined in this source file, so other units can link only to what is
// instantiated here. A new trace class needs a line in this list.
#define QVV_INSTANTIATE_TRACES(A)                                                                  \
    template void qvvToolTrace::serialize(A&, unsigned int);                                       \
    template void qvvLinearToolTrace::serialize(A&, unsigned int);                                 \
    template void qvvGeneralLinearToolTrace::serialize(A&, unsigned int);                          \
    template void qvvRevolvedLinearToolTrace::serialize(A&, unsigned int);                         \
    template void qvvHelixToolTrace::serialize(A&, unsigned int);                                  \
    template void qvvThreadToolTrace::serialize(A&, unsigned int);
QVV_FOR_EACH_ARCHIVE(QVV_INSTANTIATE_TRACES)
#undef QVV_INSTANTIATE_TRACES

} // namespace Verifier

namespace boost
{
namespace serialization
{

// Boost calls load_construct_data when it loads through a pointer, with raw memory and before
// serialize, so an object must be constructed there first.
#define QVV_CONSTRUCT_BY_DEFAULT(T)                                                                \
    template <class TArchive>                                                                      \
    void load_construct_data(TArchive& archive, Verifier::T* trace, const unsigned int)            \
    {                                                                                              \
        Verifier::ConstructByDefault(archive, trace);                                              \
    }
QVV_CONSTRUCT_BY_DEFAULT(qvvGeneralLinearToolTrace)
QVV_CONSTRUCT_BY_DEFAULT(qvvRevolvedLinearToolTrace)
QVV_CONSTRUCT_BY_DEFAULT(qvvHelixToolTrace)
QVV_CONSTRUCT_BY_DEFAULT(qvvThreadToolTrace)
#undef QVV_CONSTRUCT_BY_DEFAULT

} // namespace serialization
} // namespace boost

// The export macros open Boost's namespaces themselves and therefore stand outside all others.
// They let a trace saved through a base pointer be loaded again as its real class.
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvToolTrace)
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvLinearToolTrace)
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvGeneralLinearToolTrace)
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvRevolvedLinearToolTrace)
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvHelixToolTrace)
BOOST_CLASS_EXPORT_IMPLEMENT(Verifier::qvvThreadToolTrace)
