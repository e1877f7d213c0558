/*
 * Writes a list of points to a binary stream and reads it back, in both directions through an
 * archive built on the stream's own writers or readers. PointListFrame fixes the byte layout of
 * count, item version and points, so its save and load must keep the same order. Reading fills a
 * separate list and hands it over once the archive is finished; an archive error leaves as a
 * qvException.
 */
#include "verifier/engine/qvvCallLogPointList.h"

#include "foundation/misc/qvException.h"
#include "verifier/simulation/qvvArchiveRegistrations.h"
#include "verifier/util/qvvBinStreams.h"

#include <boost/serialization/split_member.hpp>

#include <string>

namespace
{

typedef std::vector<cadcam::qvTPoint3d<float>> PointVector;

// Framed as boost frames the vector itself (class preamble, count, item
// version, items), so the bytes are those of `archive << points`; only the
// loading differs: nothing is reserved for the stored count.
struct PointListFrame
{
    PointVector& m_points;

    template <class TArchive> void save(TArchive& archive, unsigned int) const
    {
        const boost::serialization::collection_size_type count(m_points.size());
        const boost::serialization::item_version_type version(
            boost::serialization::version<cadcam::qvTPoint3d<float>>::value);
        archive << count;
        archive << version;
        for (const cadcam::qvTPoint3d<float>& point : m_points)
            archive << point;
    }

    template <class TArchive> void load(TArchive& archive, unsigned int)
    {
        boost::serialization::collection_size_type count;
        // Read to move past its bytes; nothing here depends on the value.
        boost::serialization::item_version_type version;
        archive >> count;
        archive >> version;
        for (size_t i = 0; i < count; ++i)
        {
            cadcam::qvTPoint3d<float> point;
            archive >> point;
            m_points.push_back(point);
        }
    }

    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace

namespace Verifier
{

void WriteCallLogPointList(VerifierUtil::qvvBinOutputStream& stream, const PointVector& points)
{
    qvvBOBoostArchive archive(stream.GetBinStream(), stream.GetBasicWriter(),
                              stream.GetCadcamWriter());
    // The frame needs a mutable reference because load appends through the same member; save just
    // reads, so the cast does not alter the caller's list.
    const PointListFrame frame{const_cast<PointVector&>(points)};
    archive << frame;
}

void ReadCallLogPointList(VerifierUtil::qvvBinInputStream& stream, PointVector& points)
{
    // Filled in place of points, so a throw midway leaves the caller's list as it was. The swap
    // then replaces the old contents instead of appending to them.
    PointVector read;
    try
    {
        qvvBIBoostArchive archive(stream.GetBinStream(), stream.GetBasicReader(),
                                  stream.GetCadcamReader());
        PointListFrame frame{read};
        archive >> frame;
    }
    catch (const boost::archive::archive_exception& e)
    {
        throw misc::qvException(0, std::string("Call-log point list: ") + e.what(), nullptr);
    }
    points.swap(read);
}

} // namespace Verifier
