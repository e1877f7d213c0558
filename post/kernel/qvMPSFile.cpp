/*
 * Saves and loads the binary settings of one machine. Serialize and Deserialize mirror each other:
 * marker, version, two flag bytes, builder, dynamics, in that order, so a change to one side needs
 * the same change on the other. The file constructors only wrap these two with opening, closing
 * and, for output, a temporary file that replaces the target at the end. On input the stream state
 * decides whether parsing happens at all, and it stays readable through good().
 */
#include "post/kernel/qvMPSFile.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvStdStreams.h"
#include "platform/qvFiles.h"
#include "post/kernel/qvFileCommit.h"
#include "post/kernel/qvLintrexException.h"
#include "post/library/qvBIPostTypes.h"
#include "post/library/qvBOPostTypes.h"

#include <ios>
#include <new>
#include <string>

namespace
{

// "MPS " as one little-endian 32-bit integer.
constexpr uint32_t kMarker = 0x2053504D;
// This is both the version written and the highest one accepted, so raising it changes what
// Serialize claims and what Deserialize lets through.
constexpr uint32_t kVersion = 380;
constexpr uint32_t kWideStringsFlagAbove = 18;
constexpr uint32_t kSizesFlagAbove = 50;
constexpr int kMarkerNotFound = 2019;
constexpr int kVersionMismatch = 2027;

} // namespace

// --- qvMPSOutput ------------------------------------------------------------

qvMPSOutput::qvMPSOutput(std::string fileName, const post::qvMachDefBuilder& builder,
                         const post::qvMachDynamics& dynamics)
{
    // Written beside the file and renamed into place: a failed write leaves
    // the previous file as it was.
    const std::string temporary = TemporaryPathBeside(fileName);
    try
    {
        misc::qvOFStream file(temporary.c_str(), std::ios_base::binary | std::ios_base::trunc,
                              misc::qvOFStream::ENCODING_ASCII);
        misc::qvStdOutputStream stream(&file);
        Serialize(stream, builder, dynamics);
        // Closing flushes buffered bytes, so a full disk may show only now; the state is therefore
        // tested after the close.
        file.close();
        if (!file)
            throw misc::qvException(0, "File could not be written: " + fileName, nullptr);
    }
    catch (...)
    {
        // Runs for a failed stream and for an exception out of Serialize alike, so no half-written
        // temporary stays behind.
        platform::RemoveFile(temporary);
        throw;
    }
    CommitFile(temporary, fileName);
}

qvMPSOutput::qvMPSOutput(misc::qvBinOutputStream& stream, const post::qvMachDefBuilder& builder,
                         const post::qvMachDynamics& dynamics)
{
    Serialize(stream, builder, dynamics);
}

void qvMPSOutput::Serialize(misc::qvBinOutputStream& stream, const post::qvMachDefBuilder& builder,
                            const post::qvMachDynamics& dynamics)
{
    if (builder.GetMachDef().IsNull())
        misc::ThrowNullPointerAccess();
    misc::qvBOBasicTypes basic(stream, false);
    post::qvBOPostTypes post(stream, false);
    basic << kMarker;
    basic << kVersion;
    // These two bytes are what Deserialize reads as wideStrings and sizes64. Both are off,
    // matching the plain form in which the builder and dynamics follow.
    basic << false;
    basic << false;
    post << builder;
    post << dynamics;
}

// --- qvMPSInput -------------------------------------------------------------

qvMPSInput::qvMPSInput(std::string fileName) : m_state(0)
{
    misc::qvIFStream file(fileName.c_str(), std::ios_base::binary);
    // The state is kept before anything is parsed. A nonzero value skips Deserialize, which would
    // otherwise report a missing marker for a file that never opened.
    m_state = static_cast<int>(file.rdstate());
    if (m_state == 0)
    {
        misc::qvStdInputStream stream(file);
        Deserialize(stream);
    }
    file.close();
}

qvMPSInput::qvMPSInput(misc::qvBinInputStream& stream) : m_state(0)
{
    Deserialize(stream);
}

namespace
{

// The builder's own copy clones its definition and refuses an empty one; a
// reader whose file did not open still copies.
void CopyBuilder(post::qvMachDefBuilder& target, const post::qvMachDefBuilder& source)
{
    if (!source.GetMachDef().IsNull())
    {
        target = source;
        return;
    }
    // Assignment would clone the missing definition: a fresh builder instead.
    target.~qvMachDefBuilder();
    // The old object was destroyed just above, so the new one is built in the same storage. The
    // factory and the axis names are then carried over by hand, since they exist without a
    // definition.
    new (&target) post::qvMachDefBuilder();
    target.SetFactory(source.GetFactory());
    target.SetAxisNames(source.GetAxisNames());
}

} // namespace

qvMPSInput::qvMPSInput(const qvMPSInput& other)
    : m_lostData(other.m_lostData), m_state(other.m_state), m_dynamics(other.m_dynamics)
{
    CopyBuilder(m_builder, other.m_builder);
}

qvMPSInput& qvMPSInput::operator=(const qvMPSInput& other)
{
    if (this != &other)
    {
        CopyBuilder(m_builder, other.m_builder);
        m_lostData = other.m_lostData;
        m_state = other.m_state;
        m_dynamics = other.m_dynamics;
    }
    return *this;
}

qvMPSInput::~qvMPSInput() = default;

void qvMPSInput::Deserialize(misc::qvBinInputStream& stream)
{
    misc::qvBIBasicTypes basic(stream, false, false, false);
    uint32_t marker = 0;
    basic >> marker;
    if (marker != kMarker)
        throw qvLintrexException(kMarkerNotFound, nullptr);
    uint32_t version = 0;
    basic >> version;
    // A newer file may hold records this reader would misread.
    if (version > kVersion)
        throw qvLintrexException(kVersionMismatch, nullptr);
    // Both flags start at zero because older files lack the bytes: version 18 has neither, version
    // 19 to 50 has only the first, version 51 and later has both.
    unsigned char wideStrings = 0;
    unsigned char sizes64 = 0;
    if (version > kWideStringsFlagAbove)
        basic >> wideStrings;
    if (version > kSizesFlagAbove)
        basic >> sizes64;

    post::qvBIPostTypes post(stream, version, false, m_lostData, wideStrings != 0, sizes64 != 0);
    post::qvMachDefBuilder builder;
    post.ReadMachDefBuilder(builder);
    if (builder.GetMachDef().IsNull())
        misc::ThrowNullPointerAccess();
    // Surplus names are cut so that the list matches the axis count: a three-axis machine stored
    // with five names keeps the first three. Other axis types keep the whole list, and a list that
    // is too short is not padded.
    std::vector<std::string> names = builder.GetAxisNames();
    size_t keep = names.size();
    switch (builder.GetMachDef()->GetNumberOfAxes())
    {
    case post::qvMachDef::AXES_3:
        keep = 3;
        break;
    case post::qvMachDef::AXES_4:
        keep = 4;
        break;
    case post::qvMachDef::AXES_5:
        keep = 5;
        break;
    default:
        break;
    }
    if (names.size() > keep)
    {
        names.resize(keep);
        builder.SetAxisNames(names);
    }
    post::qvMachDynamics dynamics;
    post.ReadMachDynamics(dynamics);
    m_builder = builder;
    m_dynamics = dynamics;
}
