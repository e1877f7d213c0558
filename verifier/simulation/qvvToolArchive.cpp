// The archive forms of the verifier's tools and tool elements.

#include "verifier/simulation/qvvArchiveRegistrations.h"
#include "verifier/simulation/qvvConstructionStorage.h"

#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvLostDataList.h"
#include "verifier/util/qvvBinStreams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace
{

// boost's archives have no tool writer: the foundation tool goes into them as
// the bytes of its binary record, held in a string.
class StringOutput : public misc::qvBinOutputStream
{
public:
    // The count is left as it came in, which tells the writer that all bytes were taken.
    void Write(const void* buffer, uint64_t& count) override
    {
        m_bytes.append(static_cast<const char*>(buffer), count);
    }
    std::string m_bytes;
};

class StringInput : public misc::qvBinInputStream
{
public:
    explicit StringInput(const std::string& bytes) : m_bytes(bytes) {}
    void Read(void* buffer, uint64_t& count) override
    {
        // The count is cut to what is left and handed back to the reader. With 10 bytes held and 8
        // read, a request for 4 yields 2, and a request at the end yields 0.
        count = std::min<uint64_t>(count, m_bytes.size() - m_position);
        if (count != 0)
            std::memcpy(buffer, m_bytes.data() + m_position, count);
        m_position += count;
    }

private:
    // Only a reference is kept, so the string must outlive the stream. ReadFoundationTool declares
    // the string before the stream for that reason.
    const std::string& m_bytes;
    size_t m_position = 0;
};

// Overload resolution prefers this plain function to the template below for the verifier's own
// archive, which has a tool writer and needs no string in between.
void WriteFoundationTool(Verifier::qvvBOBoostArchive& archive, const cadcam::qvTool& tool)
{
    archive.GetCadcamWriter().WriteTool(tool);
}

// The whole record is collected first and then stored as one string value, so the archive keeps
// its length along with the bytes.
template <class TArchive> void WriteFoundationTool(TArchive& archive, const cadcam::qvTool& tool)
{
    StringOutput output;
    cadcam::qvBOCadcamTypes writer(output, false);
    writer.WriteTool(tool);
    archive << output.m_bytes;
}

misc::qvAutoPointer<cadcam::qvTool> ReadFoundationTool(Verifier::qvvBIBoostArchive& archive,
                                                       int32_t units)
{
    misc::qvAutoPointer<cadcam::qvTool> tool;
    archive.GetCadcamReader().ReadTool(tool, units);
    return tool;
}

// Counterpart of the string form of WriteFoundationTool. The units are not taken from the byte
// string but passed in, so the caller must have read them from the archive beforehand.
template <class TArchive>
misc::qvAutoPointer<cadcam::qvTool> ReadFoundationTool(TArchive& archive, int32_t units)
{
    std::string bytes;
    archive >> bytes;
    StringInput input(bytes);
    cadcam::LostDataList lost;
    cadcam::qvBICadcamTypes2 reader(input, VerifierUtil::kBinFileVersion, false, lost, false,
                                    false);
    misc::qvAutoPointer<cadcam::qvTool> tool;
    reader.ReadTool(tool, units);
    return tool;
}

} // namespace

namespace Verifier
{

// Version 0 kept one more word and counted ids in steps of one per tool
// element kind.
template <class TArchive> void qvvToolElement::serialize(TArchive& archive, unsigned int version)
{
    // One function serves both directions. When saving, the local carries the member out; when
    // loading, the archive overwrites it and the block below puts it back into the member.
    uint32_t base = static_cast<uint32_t>(m_instanceIdBase);
    archive& base;
    if (TArchive::is_loading::value)
    {
        if (version == 0)
        {
            // The extra word lies between the id base and the diameter. It has to be read although
            // its value is not used, or the three members after it would be read from the wrong
            // place.
            uint32_t dropped = 0;
            archive& dropped;
            base *= static_cast<uint32_t>(kIdsPerElement);
        }
        m_instanceIdBase = static_cast<int32_t>(base);
    }
    archive& m_diameter;
    archive& m_height;
    archive& m_distanceToTip;
}

// The elements are made by the constructor; the file gives their members.
template <class TArchive> void qvvTool::serialize(TArchive& archive, unsigned int)
{
    // The order of the element types is part of the stored format, as nothing written here names
    // the type of an element.
    for (int32_t type = 0; type < kToolElementCount; ++type)
        archive&* GetElement(type);
    uint32_t id = static_cast<uint32_t>(m_toolId);
    uint32_t index = static_cast<uint32_t>(m_toolIndex);
    archive& id;
    archive& index;
    // When saving, the locals still hold the members' own values, so copying them back changes
    // nothing.
    m_toolId = static_cast<int32_t>(id);
    m_toolIndex = static_cast<int32_t>(index);
    FinishLoading(archive, this);
}

// The templates are defined in this source file, so each archive type in use must be instantiated
// here to be linkable elsewhere.
#define QVV_INSTANTIATE_TOOLS(A)                                                                   \
    template void qvvToolElement::serialize(A&, unsigned int);                                     \
    template void qvvTool::serialize(A&, unsigned int);
QVV_FOR_EACH_ARCHIVE(QVV_INSTANTIATE_TOOLS)
#undef QVV_INSTANTIATE_TOOLS

} // namespace Verifier

namespace boost
{
namespace serialization
{

// Boost calls this before the object's own data when a tool is saved through a pointer. The units
// go first because the loader needs them to read the foundation tool; both functions must keep the
// same order.
template <class TArchive>
void save_construct_data(TArchive& archive, const Verifier::qvvTool* tool, const unsigned int)
{
    const cadcam::qvTool& foundationTool = *tool->GetTool();
    const uint32_t units = static_cast<uint32_t>(foundationTool.GetUnits());
    archive << units;
    WriteFoundationTool(archive, foundationTool);
}

// Boost passes memory in which no tool has been constructed yet. The tool is built there from the
// foundation tool, and this must happen before serialize runs, since serialize fills elements that
// the constructor makes.
template <class TArchive>
void load_construct_data(TArchive& archive, Verifier::qvvTool* tool, const unsigned int)
{
    Verifier::qvvConstructionStorage<Verifier::qvvTool> storage(tool);
    uint32_t units = 0;
    archive >> units;
    const misc::qvAutoPointer<cadcam::qvTool> foundationTool =
        ReadFoundationTool(archive, static_cast<int32_t>(units));
    storage.Construct(archive, foundationTool);
}

#define QVV_INSTANTIATE_SAVE(A)                                                                    \
    template void save_construct_data(A&, const Verifier::qvvTool*, const unsigned int);
#define QVV_INSTANTIATE_LOAD(A)                                                                    \
    template void load_construct_data(A&, Verifier::qvvTool*, const unsigned int);
// Output archives get only the saving function and input archives only the loading one, as the
// stream operators used in them work in one direction.
QVV_INSTANTIATE_SAVE(Verifier::qvvBOBoostArchive)
QVV_INSTANTIATE_SAVE(boost::archive::text_oarchive)
QVV_INSTANTIATE_SAVE(boost::archive::binary_oarchive)
QVV_INSTANTIATE_LOAD(Verifier::qvvBIBoostArchive)
QVV_INSTANTIATE_LOAD(boost::archive::text_iarchive)
QVV_INSTANTIATE_LOAD(boost::archive::binary_iarchive)
#undef QVV_INSTANTIATE_SAVE
#undef QVV_INSTANTIATE_LOAD

} // namespace serialization
} // namespace boost
