#pragma once

// The verifier's two boost archives. They put every value on the verifier's
// binary streams in fixed widths and write no header of their own. Include
// this header only where objects are saved or loaded.

#include <boost/archive/detail/common_iarchive.hpp>
#include <boost/archive/detail/common_oarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace misc
{
class qvBinInputStream;
class qvBinOutputStream;
class qvBIBasicTypes;
class qvBOBasicTypes;
} // namespace misc

namespace cadcam
{
class qvBICadcamTypes2;
class qvBOCadcamTypes;
} // namespace cadcam

namespace Verifier
{

// The archive library version the archives report; collections then carry
// their item version.
constexpr unsigned int kArchiveLibraryVersion = 7;
// The longest class name a reader accepts.
constexpr uint32_t kMaxArchiveClassNameLength = 127;

class qvvBOBoostArchive : public boost::archive::detail::common_oarchive<qvvBOBoostArchive>
{
    typedef boost::archive::detail::common_oarchive<qvvBOBoostArchive> Base;
    friend class boost::archive::detail::interface_oarchive<qvvBOBoostArchive>;
    friend class boost::archive::save_access;

public:
    qvvBOBoostArchive(misc::qvBinOutputStream& stream, misc::qvBOBasicTypes& basic,
                      cadcam::qvBOCadcamTypes& cadcam);

    misc::qvBinOutputStream& GetStream() { return m_stream; }
    misc::qvBOBasicTypes& GetBasicTypes() { return m_basic; }
    cadcam::qvBOCadcamTypes& GetCadcamWriter() { return m_cadcam; }

    boost::archive::library_version_type get_library_version() const
    {
        return boost::archive::library_version_type(kArchiveLibraryVersion);
    }

    // Used by boost's collection code.
    void save_binary(const void* address, std::size_t count);

protected:
    // Values.
    void save(const bool& value);
    void save(const int& value);
    void save(const unsigned int& value);
    void save(const float& value);
    void save(const std::string& value);
    // Anything else of fixed width fails to compile: the format has no
    // place for it.

    // The framing.
    void save_override(const boost::archive::class_id_optional_type&) {}
    void save_override(const boost::archive::class_name_type& name);
    void save_override(const boost::archive::class_id_type& id);
    void save_override(const boost::archive::class_id_reference_type& id);
    void save_override(const boost::archive::object_id_type& id);
    void save_override(const boost::archive::object_reference_type& id);
    void save_override(const boost::archive::version_type& version);
    void save_override(const boost::archive::tracking_type& tracking);
    void save_override(const boost::serialization::collection_size_type& count);
    void save_override(const boost::serialization::item_version_type& version);
    template <class T> void save_override(const T& value) { Base::save_override(value); }

private:
    misc::qvBinOutputStream& m_stream;
    misc::qvBOBasicTypes& m_basic;
    cadcam::qvBOCadcamTypes& m_cadcam;
};

class qvvBIBoostArchive : public boost::archive::detail::common_iarchive<qvvBIBoostArchive>
{
    typedef boost::archive::detail::common_iarchive<qvvBIBoostArchive> Base;
    friend class boost::archive::detail::interface_iarchive<qvvBIBoostArchive>;
    friend class boost::archive::load_access;

public:
    qvvBIBoostArchive(misc::qvBinInputStream& stream, misc::qvBIBasicTypes& basic,
                      cadcam::qvBICadcamTypes2& cadcam);

    misc::qvBinInputStream& GetStream() { return m_stream; }
    misc::qvBIBasicTypes& GetBasicTypes() { return m_basic; }
    cadcam::qvBICadcamTypes2& GetCadcamReader() { return m_cadcam; }

    void load_binary(void* address, std::size_t count);

    // Boost calls these on the archive's own type; they keep the archive's
    // own account of the classes and objects boost has met, so that a class
    // or object id read from the file is checked against it before boost
    // indexes its tables with it.
    void register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer);
    void load_object(void* address, const boost::archive::detail::basic_iserializer& serializer);
    const boost::archive::detail::basic_pointer_iserializer*
    load_pointer(void*& address, const boost::archive::detail::basic_pointer_iserializer* expected,
                 const boost::archive::detail::basic_pointer_iserializer* (*finder)(
                     const boost::serialization::extended_type_info& type));

protected:
    void load(bool& value);
    void load(int& value);
    void load(unsigned int& value);
    void load(float& value);
    void load(std::string& value);

    void load_override(boost::archive::class_id_optional_type&) {}
    void load_override(boost::archive::class_name_type& name);
    void load_override(boost::archive::class_id_type& id);
    void load_override(boost::archive::class_id_reference_type& id);
    void load_override(boost::archive::object_id_type& id);
    void load_override(boost::archive::object_reference_type& id);
    void load_override(boost::archive::version_type& version);
    void load_override(boost::archive::tracking_type& tracking);
    void load_override(boost::serialization::collection_size_type& count);
    void load_override(boost::serialization::item_version_type& version);
    template <class T> void load_override(T& value) { Base::load_override(value); }

private:
    // A class as boost numbers it: by the order in which it was first met.
    struct KnownClass
    {
        const boost::archive::detail::basic_iserializer* m_serializer;
    };
    // An object as boost numbers it, with the class it was made as.
    struct KnownObject
    {
        int m_classId;
        bool m_pointer;
    };
    int KnownClassId(const boost::archive::detail::basic_iserializer& serializer) const;
    void Know(const boost::archive::detail::basic_iserializer& serializer);

    misc::qvBinInputStream& m_stream;
    misc::qvBIBasicTypes& m_basic;
    cadcam::qvBICadcamTypes2& m_cadcam;
    std::vector<KnownClass> m_classes;
    std::vector<KnownObject> m_objects;
    // What the object being framed is: set before boost reads its ids.
    int m_currentClass = -1;
    bool m_currentPointer = false;
    // The pointer being loaded: its expected serializer and boost's finder,
    // for a class id that names a new class.
    const boost::archive::detail::basic_pointer_iserializer* m_expected = nullptr;
    const boost::archive::detail::basic_pointer_iserializer* (*m_finder)(
        const boost::serialization::extended_type_info&) = nullptr;
    bool m_newClassByName = false;
};

} // namespace Verifier

BOOST_SERIALIZATION_REGISTER_ARCHIVE(Verifier::qvvBOBoostArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(Verifier::qvvBIBoostArchive)
