// The archive forms of the small value types that several archived classes
// hold.

#include "verifier/simulation/qvvArchiveRegistrations.h"

namespace boost
{
namespace serialization
{

// One function serves both directions, as the & operator writes on an output archive and reads on
// an input archive. The member order is therefore the file format.
template <class TArchive>
void serialize(TArchive& archive, cadcam::qvTPoint3d<float>& point, const unsigned int)
{
    archive& point.x;
    archive& point.y;
    archive& point.z;
}

// The scalar part w comes first, before x, y and z.
template <class TArchive>
void serialize(TArchive& archive, MATH::Quaternion<float>& quaternion, const unsigned int)
{
    archive& quaternion.w;
    archive& quaternion.x;
    archive& quaternion.y;
    archive& quaternion.z;
}

// Goes through the two functions above, so the values follow as x, y, z of the position, then w,
// x, y, z of the orientation.
template <class TArchive>
void serialize(TArchive& archive, MATH::Frame<float>& frame, const unsigned int)
{
    archive& frame.m_position;
    archive& frame.m_orientation;
}

// One word; see qvvTurningSpindleState.
template <class TArchive>
void serialize(TArchive& archive, Verifier::qvvTurningSpindleState& state, const unsigned int)
{
    // When loading, this first value is merely overwritten by the read; the state is then rebuilt
    // from the word.
    uint32_t word = state.ToWord();
    archive& word;
    if (TArchive::is_loading::value)
        state = Verifier::qvvTurningSpindleState::FromWord(word);
}

#define QVV_INSTANTIATE_VALUE_TYPES(A)                                                             \
    template void serialize(A&, cadcam::qvTPoint3d<float>&, const unsigned int);                   \
    template void serialize(A&, MATH::Quaternion<float>&, const unsigned int);                     \
    template void serialize(A&, MATH::Frame<float>&, const unsigned int);                          \
    template void serialize(A&, Verifier::qvvTurningSpindleState&, const unsigned int);
// The templates are defined only in this source, so other code links against these 24
// instantiations: four types for six archives.
QVV_FOR_EACH_ARCHIVE(QVV_INSTANTIATE_VALUE_TYPES)
#undef QVV_INSTANTIATE_VALUE_TYPES

} // namespace serialization
} // namespace boost
