// The verifier's archives and the boost templates they need, instantiated
// once.

#include "verifier/simulation/qvvBoostArchive.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/detail/basic_iserializer.hpp>
#include <boost/archive/detail/basic_pointer_iserializer.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/serialization/extended_type_info.hpp>

#include <limits>

namespace Verifier
{

namespace
{

// The framing's ids in their fixed widths.
int16_t ClassIdWord(const boost::archive::class_id_type& id)
{
    // Also takes a class_id_reference_type, which boost derives from class_id_type, so both kinds
    // of id get the same two bytes.
    return static_cast<int16_t>(static_cast<int_least16_t>(id));
}

[[noreturn]] void ThrowArchiveError(boost::archive::archive_exception::exception_code code)
{
    throw boost::archive::archive_exception(code);
}

} // namespace

// Output

qvvBOBoostArchive::qvvBOBoostArchive(misc::qvBinOutputStream& stream, misc::qvBOBasicTypes& basic,
                                     cadcam::qvBOCadcamTypes& cadcam)
    : Base(0), m_stream(stream), m_basic(basic), m_cadcam(cadcam)
{
}

// Write takes the count by reference and reports through it how much was written; a difference
// from the request becomes boost's stream error.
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

// The cast pins the width in the stream to 32 bits, whatever int is on the platform. The loader
// reads the same int32_t.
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

// Written as an ordinary string. The loading side takes it apart by hand, size first and then the
// characters, so the two forms must stay in step.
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

// Versions take 16 bits in the stream on both sides, so a class version has to stay below 65536.
void qvvBOBoostArchive::save_override(const boost::archive::version_type& version)
{
    m_basic << static_cast<uint16_t>(static_cast<uint_least32_t>(version));
}

void qvvBOBoostArchive::save_override(const boost::archive::tracking_type& tracking)
{
    m_basic << static_cast<bool>(tracking);
}

// A size above 4294967295 is refused before anything is written, since a shortened count would
// make the reader take the following elements for something else.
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
    // Must be set before the first load, because boost's own loading code picks its formats by the
    // library version.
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

// The index in m_classes is the class id that boost gives the class in this archive. Two
// serializers count as the same class when neither type sorts before the other, even if they are
// different objects. Unknown classes give -1.
int qvvBIBoostArchive::KnownClassId(
    const boost::archive::detail::basic_iserializer& serializer) const
{
    // Boost tells classes apart by their type information.
    const boost::serialization::extended_type_info& type = serializer.get_eti();
    for (size_t i = 0; i < m_classes.size(); ++i)
    {
        const boost::serialization::extended_type_info& known =
            m_classes[i].m_serializer->get_eti();
        if (!(type < known) && !(known < type))
            return static_cast<int>(i);
    }
    return -1;
}

// Entries are only appended and never repeated, because a position here has to equal boost's
// number for the class: the first class met is 0, the second 1. A duplicate would shift the ids of
// all later classes.
void qvvBIBoostArchive::Know(const boost::archive::detail::basic_iserializer& serializer)
{
    if (KnownClassId(serializer) < 0)
        m_classes.push_back(KnownClass{&serializer});
}

// Boost numbers the class in the base call, so it is recorded here too, which keeps both tables in
// step.
void qvvBIBoostArchive::register_basic_serializer(
    const boost::archive::detail::basic_iserializer& serializer)
{
    Know(serializer);
    boost::archive::detail::basic_iarchive::register_basic_serializer(serializer);
}

void qvvBIBoostArchive::load_object(void* address,
                                    const boost::archive::detail::basic_iserializer& serializer)
{
    // Boost numbers the class before it reads the object's preamble and id.
    Know(serializer);
    // Cannot be -1 after Know. The class and the cleared pointer flag are picked up when the base
    // call reads the object's id, so they must be set before it.
    m_currentClass = KnownClassId(serializer);
    m_currentPointer = false;
    boost::archive::detail::basic_iarchive::load_object(address, serializer);
}

const boost::archive::detail::basic_pointer_iserializer*
qvvBIBoostArchive::load_pointer(void*& address,
                                const boost::archive::detail::basic_pointer_iserializer* expected,
                                const boost::archive::detail::basic_pointer_iserializer* (*finder)(
                                    const boost::serialization::extended_type_info& type))
{
    // The base call reads the class id and perhaps a class name through the overrides below, which
    // have no access to these arguments; the members carry them there. The flag is cleared so that
    // nothing pending from an earlier pointer applies to this one.
    m_expected = expected;
    m_finder = finder;
    m_newClassByName = false;
    return boost::archive::detail::basic_iarchive::load_pointer(address, expected, finder);
}

void qvvBIBoostArchive::load(bool& value)
{
    m_basic >> value;
}

void qvvBIBoostArchive::load(int& value)
{
    // Read into a fixed-width word first, matching the 32 bits the output archive writes.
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
    // The terminator takes one more place, so a buffer of 128 allows names of at most 127
    // characters, and kMaxArchiveClassNameLength must not exceed that.
    buffer[length] = '\0';
    // Set by the class id override when the id was the next free one. Otherwise the name has been
    // read and nothing more is checked.
    if (!m_newClassByName)
        return;
    // The class a new class id names: boost takes it on trust and indexes
    // its tables with the id, so it must be a class this archive loads
    // through pointers and one not met before.
    m_newClassByName = false;
    // An empty name finds no type and ends in the unregistered_class error below, as does a name
    // without a type or a call without a finder.
    const boost::serialization::extended_type_info* type =
        buffer[0] != '\0' ? boost::serialization::extended_type_info::find(buffer) : nullptr;
    const boost::archive::detail::basic_pointer_iserializer* found =
        type != nullptr && m_finder != nullptr ? m_finder(*type) : nullptr;
    if (found == nullptr || KnownClassId(found->get_basic_serializer()) >= 0)
        ThrowArchiveError(boost::archive::archive_exception::unregistered_class);
    // The new class takes the position equal to the id just read: with three known classes the id
    // was 3, and the entry becomes index 3.
    m_classes.push_back(KnownClass{&found->get_basic_serializer()});
}

// Read only for a pointer: -1 for null, an id already met for a class that
// boost loads through pointers, or the next id for a class named next.
void qvvBIBoostArchive::load_override(boost::archive::class_id_type& id)
{
    int16_t word = 0;
    m_basic >> word;
    const int known = static_cast<int>(m_classes.size());
    if (word != -1)
    {
        // With three known classes, 0 to 2 refer to them, 3 announces a new one, and 4 or -2
        // throws. The value -1 has skipped this block and leaves the current class and pointer
        // flag as they were.
        if (word < 0 || word > known)
            ThrowArchiveError(boost::archive::archive_exception::unregistered_class);
        if (word < known)
        {
            // A class met only by value has no pointer serializer, and boost needs one to create
            // the object, so its id is refused here.
            if (m_classes[static_cast<size_t>(word)].m_serializer->get_bpis_ptr() == nullptr)
                ThrowArchiveError(boost::archive::archive_exception::unregistered_class);
        }
        else
        {
            // The expected class is numbered before its id is read; only a
            // class found by its name can be new.
            if (m_expected != nullptr && !m_expected->get_basic_serializer().is_polymorphic())
                ThrowArchiveError(boost::archive::archive_exception::unregistered_class);
            // Tells the class name override, which runs next, to look the name up and add the
            // class.
            m_newClassByName = true;
        }
        // Kept for the object id that follows, which is checked against this class and recorded
        // with it.
        m_currentClass = word;
        m_currentPointer = true;
    }
    id = boost::archive::class_id_type(word);
}

void qvvBIBoostArchive::load_override(boost::archive::class_id_reference_type& id)
{
    int16_t word = 0;
    m_basic >> word;
    id = boost::archive::class_id_reference_type(boost::archive::class_id_type(word));
}

// A tracked object's id: the next one for a new object, or an earlier
// pointer's of the same class; boost would hand out any earlier address as
// the object, whatever it was made as.
void qvvBIBoostArchive::load_override(boost::archive::object_id_type& id)
{
    uint32_t word = 0;
    m_basic >> word;
    // With two recorded objects, 2 adds a new one and 3 throws. An id of 0 or 1 passes only if
    // this load and the recorded one both go through pointers and have the same class. The range
    // test must stay ahead of the lookups, as it keeps the index inside m_objects.
    if (word == m_objects.size())
        m_objects.push_back(KnownObject{m_currentClass, m_currentPointer});
    else if (word > m_objects.size() || !m_currentPointer || !m_objects[word].m_pointer ||
             m_objects[word].m_classId != m_currentClass)
        ThrowArchiveError(boost::archive::archive_exception::pointer_conflict);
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
    // The widths here and in the overrides below mirror the output side: 16 bits for a version, a
    // bool for tracking, 32 bits for a count and for an item version.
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
// The member definitions come from the archive_serializer_map.ipp included above. Boost keeps one
// serializer map per archive type, so a new archive class needs its own instantiation.
template class archive_serializer_map<Verifier::qvvBOBoostArchive>;
template class archive_serializer_map<Verifier::qvvBIBoostArchive>;
} // namespace detail
} // namespace archive
} // namespace boost
