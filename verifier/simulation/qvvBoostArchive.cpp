// The verifier's archives and the boost templates they need, instantiated
// once.

#include "verifier/simulation/qvvBoostArchive.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>

#include <limits>

namespace Verifier
{

namespace
{

// The framing's ids in their fixed widths.
int16_t ClassIdWord(const boost::archive::class_id_type& id)
{
    return static_cast<int16_t>(static_cast<int_least16_t>(id));
}

} // namespace

// Output

qvvBOBoostArchive::qvvBOBoostArchive(misc::qvBinOutputStream& stream, misc::qvBOBasicTypes& basic,
                                     cadcam::qvBOCadcamTypes& cadcam)
    : Base(0), m_stream(stream), m_basic(basic), m_cadcam(cadcam)
{
}

void qvvBOBoostArchive::save_binary(const void* address, std::size_t count)
{
    uint64_t written = count;
    m_stream.Write(address, written);
    if (written != count)
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::output_stream_error);
}

void qvvBOBoostArchive::save(const bool& value)
{
    m_basic << value;
}

void qvvBOBoostArchive::save(const int& value)
{
    m_basic << static_cast<int32_t>(value);
}

void qvvBOBoostArchive::save(const unsigned int& value)
{
    m_basic << static_cast<uint32_t>(value);
}

void qvvBOBoostArchive::save(const float& value)
{
    m_basic << value;
}

void qvvBOBoostArchive::save(const std::string& value)
{
    m_basic << value;
}

void qvvBOBoostArchive::save_override(const boost::archive::class_name_type& name)
{
    m_basic << std::string(static_cast<const char*>(name));
}

void qvvBOBoostArchive::save_override(const boost::archive::class_id_type& id)
{
    m_basic << ClassIdWord(id);
}

void qvvBOBoostArchive::save_override(const boost::archive::class_id_reference_type& id)
{
    m_basic << ClassIdWord(id);
}

void qvvBOBoostArchive::save_override(const boost::archive::object_id_type& id)
{
    m_basic << static_cast<uint32_t>(id);
}

void qvvBOBoostArchive::save_override(const boost::archive::object_reference_type& id)
{
    m_basic << static_cast<uint32_t>(id);
}

void qvvBOBoostArchive::save_override(const boost::archive::version_type& version)
{
    m_basic << static_cast<uint16_t>(static_cast<uint_least32_t>(version));
}

void qvvBOBoostArchive::save_override(const boost::archive::tracking_type& tracking)
{
    m_basic << static_cast<bool>(tracking);
}

void qvvBOBoostArchive::save_override(const boost::serialization::collection_size_type& count)
{
    const std::size_t value = count;
    if (value > std::numeric_limits<uint32_t>::max())
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::output_stream_error);
    m_basic << static_cast<uint32_t>(value);
}

void qvvBOBoostArchive::save_override(const boost::serialization::item_version_type& version)
{
    m_basic << static_cast<uint32_t>(static_cast<unsigned int>(version));
}

// Input

qvvBIBoostArchive::qvvBIBoostArchive(misc::qvBinInputStream& stream, misc::qvBIBasicTypes& basic,
                                     cadcam::qvBICadcamTypes2& cadcam)
    : Base(0), m_stream(stream), m_basic(basic), m_cadcam(cadcam)
{
    set_library_version(boost::archive::library_version_type(kArchiveLibraryVersion));
}

void qvvBIBoostArchive::load_binary(void* address, std::size_t count)
{
    uint64_t read = count;
    m_stream.Read(address, read);
    if (read != count)
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error);
}

void qvvBIBoostArchive::load(bool& value)
{
    m_basic >> value;
}

void qvvBIBoostArchive::load(int& value)
{
    int32_t word = 0;
    m_basic >> word;
    value = word;
}

void qvvBIBoostArchive::load(unsigned int& value)
{
    uint32_t word = 0;
    m_basic >> word;
    value = word;
}

void qvvBIBoostArchive::load(float& value)
{
    m_basic >> value;
}

void qvvBIBoostArchive::load(std::string& value)
{
    m_basic >> value;
}

void qvvBIBoostArchive::load_override(boost::archive::class_name_type& name)
{
    // Checked before a byte of the name is read: the buffer holds 128.
    const uint32_t length = m_basic.ReadSize();
    if (length > kMaxArchiveClassNameLength)
        throw boost::archive::archive_exception(
            boost::archive::archive_exception::invalid_class_name);
    char* buffer = name;
    for (uint32_t i = 0; i < length; ++i)
        m_basic >> buffer[i];
    buffer[length] = '\0';
}

void qvvBIBoostArchive::load_override(boost::archive::class_id_type& id)
{
    int16_t word = 0;
    m_basic >> word;
    id = boost::archive::class_id_type(word);
}

void qvvBIBoostArchive::load_override(boost::archive::class_id_reference_type& id)
{
    int16_t word = 0;
    m_basic >> word;
    id = boost::archive::class_id_reference_type(boost::archive::class_id_type(word));
}

void qvvBIBoostArchive::load_override(boost::archive::object_id_type& id)
{
    uint32_t word = 0;
    m_basic >> word;
    id = boost::archive::object_id_type(word);
}

void qvvBIBoostArchive::load_override(boost::archive::object_reference_type& id)
{
    uint32_t word = 0;
    m_basic >> word;
    id = boost::archive::object_reference_type(boost::archive::object_id_type(word));
}

void qvvBIBoostArchive::load_override(boost::archive::version_type& version)
{
    uint16_t word = 0;
    m_basic >> word;
    version = boost::archive::version_type(word);
}

void qvvBIBoostArchive::load_override(boost::archive::tracking_type& tracking)
{
    bool flag = false;
    m_basic >> flag;
    tracking = boost::archive::tracking_type(flag);
}

void qvvBIBoostArchive::load_override(boost::serialization::collection_size_type& count)
{
    uint32_t word = 0;
    m_basic >> word;
    count = boost::serialization::collection_size_type(word);
}

void qvvBIBoostArchive::load_override(boost::serialization::item_version_type& version)
{
    uint32_t word = 0;
    m_basic >> word;
    version = boost::serialization::item_version_type(word);
}

} // namespace Verifier

namespace boost
{
namespace archive
{
namespace detail
{
template class archive_serializer_map<Verifier::qvvBOBoostArchive>;
template class archive_serializer_map<Verifier::qvvBIBoostArchive>;
} // namespace detail
} // namespace archive
} // namespace boost
