/*
 * Saves a posting job and loads it back: a head, the parameter block, the tool, the tool path and
 * the posted moves, in that order on one stream. qvLTXOutput saves in its constructors, either to
 * a caller's stream or to a temporary file that is then committed under the wanted name.
 * qvLTXInput loads in its constructors, after finding out whether a file is packed, and keeps the
 * creator that the parameter block yields. That creator's instance type decides which kind of
 * posted list is read, and its list later feeds GetPosted5axTP. Both sides must change together,
 * since each part is read from where the one before it ended.
 */
#include "post/kernel/qvLTXJobFile.h"

#include "foundation/misc/qvBIBasicTypes.h"
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvCompressedFileStreams.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/misc/qvMemoryPool.h"
#include "foundation/misc/qvMemoryPoolList.h"
#include "foundation/misc/qvStdStreams.h"
#include "foundation/tools/qvBICadcamTypes2.h"
#include "foundation/tools/qvBOCadcamTypes.h"
#include "foundation/tools/qvCNCMove.h"
#include "platform/qvFiles.h"
#include "post/kernel/qvFileCommit.h"
#include "post/kernel/qvLintrexException.h"
#include "post/kernel/qvPosted3axTPCreator.h"
#include "post/kernel/qvPosted4axTPCreator.h"
#include "post/kernel/qvPosted5axTPCreator.h"
#include "post/kernel/qvPosted6axTPCreator.h"
#include "post/kernel/qvPostedTPCreatorCaster.h"
#include "post/library/qvBIPostTypes.h"
#include "post/library/qvBOPostTypes.h"
#include "post/library/qvPostException.h"

#include <cstring>
#include <ios>
#include <string>
#include <type_traits>
#include <utility>

namespace
{

// "LTX " as one little-endian 32-bit integer.
constexpr uint32_t kJobMarker = 0x2058544C;
constexpr uint32_t kJobVersion = 380;
constexpr uint32_t kJobWideStringsFlagAbove = 18;
constexpr uint32_t kJobSizesFlagAbove = 50;
// Older files do not say from which tool-path move a posted move came.
constexpr uint32_t kFirstVersionWithSources = 184;
constexpr int kJobMarkerNotFound = 2019;
constexpr uint32_t kAbstractMember = 2503;

// The packing's head: "ZLIB", the packed size, the raw size.
const char kZlibMarker[4] = {'Z', 'L', 'I', 'B'};
constexpr uint64_t kZlibHeadSize = 12;
// Deflate packs at most about 1032 bytes into one: a head claiming more is
// corrupt and must not make the reader allocate.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 1032;
const char* const kUnpackFailed = "Failed to decompress data";
const char* const kOpenFailed = "File open failed.\n";

// Nodes of the lists read here come from arenas of this size.
constexpr uint32_t kListArenaSize = 262144;

typedef misc::qvAutoPointer<qvPostedTPCreator> CreatorPointer;

// Puts the bytes together from the lowest up, so the result does not depend on the machine's byte
// order: the bytes 10 02 00 00 give 0x0210, which is 528. The cast before the shift keeps the top
// byte from being shifted into the sign bit of an int.
uint32_t GetUint32(const unsigned char* bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// Holds the tool-path move it last visited as a five-axis move.
class qvMoveGrabber : public cadcam::qvCNCMoveVisitor
{
public:
    explicit qvMoveGrabber(cadcam::qv5axMove* working) : m_working(working) {}
    ~qvMoveGrabber() override = default;

    void Visit(cadcam::qv5axMove& move) override { *m_working = move; }
    void Visit(cadcam::qv3axMove& move) override
    {
        *m_working = cadcam::qv5axMove(move, move.GetPosition(), move.GetOrientation(), 0, false);
    }
    // Takes the kinds of move that have no overload of their own. They cannot be turned into a
    // five-axis move here, so linking stops with an exception instead of going on with the move
    // visited before.
    void Visit(cadcam::qvCNCMove&) override { throw post::qvPostException(kAbstractMember); }

private:
    cadcam::qv5axMove* m_working;
};

misc::qvAutoPointer<qvPosted3axTPCreator> CastTo(const CreatorPointer& creator,
                                                 const qvPosted3axTPCreator*)
{
    return qvPostedTPCreatorCaster::SafeCast3ax(creator);
}

misc::qvAutoPointer<qvPosted4axTPCreator> CastTo(const CreatorPointer& creator,
                                                 const qvPosted4axTPCreator*)
{
    return qvPostedTPCreatorCaster::SafeCast4ax(creator);
}

misc::qvAutoPointer<qvPosted5axTPCreator> CastTo(const CreatorPointer& creator,
                                                 const qvPosted5axTPCreator*)
{
    return qvPostedTPCreatorCaster::SafeCast5ax(creator);
}

misc::qvAutoPointer<qvPosted6axTPCreator> CastTo(const CreatorPointer& creator,
                                                 const qvPosted6axTPCreator*)
{
    return qvPostedTPCreatorCaster::SafeCast6ax(creator);
}

// Lets the templates below choose a cast by type. For qvPosted4axTPCreator the null pointer has
// that type, so overload resolution ends at SafeCast4ax; the pointer itself is never followed. A
// new kind of creator needs its own overload above.
template <class Creator> misc::qvAutoPointer<Creator> CastTo(const CreatorPointer& creator)
{
    return CastTo(creator, static_cast<const Creator*>(nullptr));
}

// The creator's posted list; a creator that holds none writes an empty one.
template <class Creator>
void WritePostedList(post::qvBOPostTypes& writer, misc::qvBOBasicTypes& basic,
                     const CreatorPointer& creator, int32_t tag)
{
    const misc::qvAutoPointer<Creator> cast = CastTo<Creator>(creator);
    const typename Creator::PostedListPointer& list = cast->GetPostedList();
    // ReadPostedList reads a list at this place without asking whether there was one, so a missing
    // list is written as count 0 and the axis tag. On loading, a list with count 0 becomes a null
    // pointer again.
    if (list.IsNull())
    {
        basic << uint32_t(0);
        basic << tag;
        return;
    }
    writer << list;
}

} // namespace

// --- qvLTXOutput ------------------------------------------------------------

qvLTXOutput::qvLTXOutput(misc::qvBinOutputStream& stream, const CreatorPointer& creator,
                         const cadcam::qvToolPath& toolPath, const cadcam::qvTool& tool)
{
    Serialize(stream, creator, toolPath, tool);
}

qvLTXOutput::qvLTXOutput(std::string fileName, const CreatorPointer& creator,
                         const cadcam::qvToolPath& toolPath, const cadcam::qvTool& tool)
{
    // Everything is written to a temporary path first, so a job file already stored under the name
    // stays as it is until the new one is complete.
    const std::string temporary = TemporaryPathBeside(fileName);
    try
    {
        pack::qvCompressedOutputFileStream stream(temporary, false);
        Serialize(stream, creator, toolPath, tool);
        // Closed inside the try block, so that an error while the last data is written still
        // removes the temporary file and prevents the commit.
        stream.Close();
    }
    catch (...)
    {
        platform::RemoveFile(temporary);
        throw;
    }
    CommitFile(temporary, fileName);
}

qvLTXOutput::qvLTXOutput(misc::qvBinOutputStream& stream, const qvLTX5AxBase& facade,
                         const cadcam::qvToolPath& toolPath, const post::qvPostedTP& postedTP,
                         const cadcam::qvTool& tool)
{
    Serialize(stream, facade, toolPath, postedTP, tool);
}

qvLTXOutput::qvLTXOutput(std::string fileName, const qvLTX5AxBase& facade,
                         const cadcam::qvToolPath& toolPath, const post::qvPostedTP& postedTP,
                         const cadcam::qvTool& tool)
{
    const std::string temporary = TemporaryPathBeside(fileName);
    try
    {
        // This variant writes the job unpacked. Its first bytes are then "LTX " and not "ZLIB",
        // which is how IsFileCompress tells the two kinds of file apart.
        misc::qvOFStream file(temporary.c_str(), std::ios_base::binary | std::ios_base::trunc,
                              misc::qvOFStream::ENCODING_ASCII);
        if (!file)
            throw misc::qvException(0, kOpenFailed, nullptr);
        misc::qvStdOutputStream stream(&file);
        Serialize(stream, facade, toolPath, postedTP, tool);
        // Buffered data may reach the disk only at close, so the state is tested afterwards;
        // otherwise a full disk could go unnoticed and a short file would be committed.
        file.close();
        if (!file)
            throw misc::qvException(0, "File could not be written: " + fileName, nullptr);
    }
    catch (...)
    {
        platform::RemoveFile(temporary);
        throw;
    }
    CommitFile(temporary, fileName);
}

qvLTXOutput::qvLTXOutput(const qvLTXOutput& other) : m_params(other.m_params) {}

qvLTXOutput& qvLTXOutput::operator=(const qvLTXOutput& other)
{
    m_params = other.m_params;
    return *this;
}

qvLTXOutput::~qvLTXOutput() = default;

// Must run before the parameter block is written: besides the head it creates m_params, the block
// writer that both Serialize variants use right afterwards.
void qvLTXOutput::WriteHead(misc::qvBinOutputStream& stream)
{
    misc::qvBOBasicTypes basic(stream, false);
    basic << kJobMarker;
    basic << kJobVersion;
    basic << false;
    basic << false;
    m_params = misc::qvAutoPointer<qvBOLTXParams>(new qvBOLTXParams(stream, false));
}

void qvLTXOutput::Serialize(misc::qvBinOutputStream& stream, const CreatorPointer& creator,
                            const cadcam::qvToolPath& toolPath, const cadcam::qvTool& tool)
{
    // All three writers work on the same stream, so the order of the calls across them is the
    // layout of the file.
    misc::qvBOBasicTypes basic(stream, false);
    post::qvBOPostTypes post(stream, false);
    cadcam::qvBOCadcamTypes cadcam(stream, false);
    WriteHead(stream);
    *m_params << creator;
    cadcam << tool;
    cadcam.WriteToolPath(toolPath);
    // Three-axis and four-axis jobs carry the align matrix behind the list, five-axis and six-axis
    // jobs do not. Deserialize makes the same choice with the withMatrix argument; if the two
    // sides differed, the reader would take other bytes for a matrix or leave one unread.
    switch (creator->GetInstanceType())
    {
    case qvPostedTPCreator::INSTANCE_3AX:
        WritePostedList<qvPosted3axTPCreator>(post, basic, creator, post::qvMachDef::AXES_3);
        post.WriteMatrix(creator->GetAlignMatrix());
        break;
    case qvPostedTPCreator::INSTANCE_4AX:
        WritePostedList<qvPosted4axTPCreator>(post, basic, creator, post::qvMachDef::AXES_4);
        post.WriteMatrix(creator->GetAlignMatrix());
        break;
    case qvPostedTPCreator::INSTANCE_5AX:
        WritePostedList<qvPosted5axTPCreator>(post, basic, creator, post::qvMachDef::AXES_5);
        break;
    case qvPostedTPCreator::INSTANCE_6AX:
        WritePostedList<qvPosted6axTPCreator>(post, basic, creator, post::qvMachDef::AXES_6);
        break;
    default:
        break;
    }
}

// Here the posted moves come from the caller's own object and not from a creator, so the facade
// fills the parameter block and no switch on an instance type is needed.
void qvLTXOutput::Serialize(misc::qvBinOutputStream& stream, const qvLTX5AxBase& facade,
                            const cadcam::qvToolPath& toolPath, const post::qvPostedTP& postedTP,
                            const cadcam::qvTool& tool)
{
    post::qvBOPostTypes post(stream, false);
    cadcam::qvBOCadcamTypes cadcam(stream, false);
    WriteHead(stream);
    *m_params << facade;
    cadcam << tool;
    cadcam.WriteToolPath(toolPath);
    post << postedTP;
}

// --- qvLTXInput -------------------------------------------------------------

qvLTXInput::qvLTXInput(misc::qvBinInputStream& stream) : m_version(0)
{
    Deserialize(stream);
}

qvLTXInput::qvLTXInput(std::string fileName) : m_version(0)
{
    if (IsFileCompress(fileName))
    {
        pack::qvCompressedInputFileStream stream(fileName);
        Deserialize(stream);
        return;
    }
    misc::qvIFStream file(fileName.c_str(), std::ios_base::binary);
    if (!file)
        throw misc::qvException(0, kOpenFailed, nullptr);
    misc::qvStdInputStream stream(file);
    Deserialize(stream);
    file.close();
}

qvLTXInput::qvLTXInput(const qvLTXInput& other)
    : m_params(other.m_params), m_toolPath(other.m_toolPath), m_postedTP(other.m_postedTP),
      m_facade(other.m_facade), m_tool(other.m_tool), m_lostData(other.m_lostData),
      m_creator(other.m_creator), m_version(other.m_version)
{
}

qvLTXInput& qvLTXInput::operator=(const qvLTXInput& other)
{
    if (this != &other)
    {
        m_params = other.m_params;
        m_toolPath = other.m_toolPath;
        m_postedTP = other.m_postedTP;
        m_facade = other.m_facade;
        m_tool = other.m_tool;
        m_lostData = other.m_lostData;
        m_creator = other.m_creator;
        m_version = other.m_version;
    }
    return *this;
}

qvLTXInput::~qvLTXInput() = default;

// Returns false for a file that does not start with "ZLIB", including one shorter than four bytes.
// Once the marker is there, a head that does not fit means a damaged file and not a plain one, so
// the method throws.
bool qvLTXInput::IsFileCompress(std::string fileName) const
{
    misc::qvIFStream file(fileName.c_str(), std::ios_base::binary);
    if (!file)
        throw misc::qvException(0, kOpenFailed, nullptr);
    unsigned char head[kZlibHeadSize];
    file.read(reinterpret_cast<char*>(head), sizeof(kZlibMarker));
    if (file.gcount() != static_cast<std::streamsize>(sizeof(kZlibMarker)) ||
        std::memcmp(head, kZlibMarker, sizeof(kZlibMarker)) != 0)
        return false;
    // Both sizes come from outside: the packed data must fill the file, and
    // the raw size must be one deflate can reach from it.
    file.read(reinterpret_cast<char*>(head) + sizeof(kZlibMarker),
              kZlibHeadSize - sizeof(kZlibMarker));
    uint64_t fileSize = 0;
    if (file.gcount() != static_cast<std::streamsize>(kZlibHeadSize - sizeof(kZlibMarker)) ||
        !platform::GetFileSize(fileName, fileSize))
        throw misc::qvException(0, kUnpackFailed, nullptr);
    // All 12 bytes of the head were read, so the subtraction below does not go under zero. A file
    // of 1012 bytes must state a packed size of 1000, and its raw size may be at most 1000 * 1032
    // + 1032 = 1033032. The sizes are held in 64 bits because the product can exceed 32.
    const uint64_t packedSize = GetUint32(head + 4);
    const uint64_t rawSize = GetUint32(head + 8);
    if (packedSize != fileSize - kZlibHeadSize ||
        rawSize > packedSize * kMaxInflateRatio + kInflateSlack)
        throw misc::qvException(0, kUnpackFailed, nullptr);
    return true;
}

const qvBILTXParams& qvLTXInput::Params() const
{
    return *m_params;
}

misc::qvAutoPointer<post::qvMachDef> qvLTXInput::GetMachDef() const
{
    return Params().GetMachDef();
}

const post::qvLTXParam& qvLTXInput::GetLTXParam() const
{
    return Params().GetLTXParam();
}

const cadcam::qvTPoint3d<double>& qvLTXInput::GetPartOrigin() const
{
    return Params().GetPartOrigin();
}

double qvLTXInput::GetToolLengthCompensation() const
{
    return Params().GetToolLengthCompensation();
}

const post::qv5axControlDef& qvLTXInput::GetControlDef() const
{
    return Params().Get5AxControlDef();
}

const post::qvMachDynamics& qvLTXInput::GetMachDynamics() const
{
    return Params().GetMachDynamics();
}

qvLTXInput::MatrixPointer qvLTXInput::GetToolpathAlignMetrix() const
{
    return Params().GetToolpathAlignMetrix();
}

void qvLTXInput::Deserialize(misc::qvBinInputStream& stream)
{
    misc::qvBIBasicTypes basic(stream, false, false, false);
    uint32_t marker = 0;
    basic >> marker;
    if (marker != kJobMarker)
        throw qvLintrexException(kJobMarkerNotFound, nullptr);
    basic >> m_version;
    // The flags stay false for files too old to carry them: version 18 has neither, version 19 to
    // 50 only the first, and from 51 on both follow the version.
    bool wideStrings = false;
    bool sizes64 = false;
    if (m_version > kJobWideStringsFlagAbove)
        basic >> wideStrings;
    if (m_version > kJobSizesFlagAbove)
        basic >> sizes64;

    // m_lostData is still empty at this point, so adding the block's notes to it below enters none
    // of them twice.
    m_params = misc::qvAutoPointer<qvBILTXParams>(
        new qvBILTXParams(stream, m_version, false, m_lostData, wideStrings, sizes64));
    *m_params >> m_creator;
    // The block's reader noted on a copy: its notes join the others here.
    const cadcam::LostDataList& blockNotes = m_params->GetLostData();
    m_lostData.insert(m_lostData.end(), blockNotes.begin(), blockNotes.end());

    cadcam::qvBICadcamTypes2 cadcam(stream, m_version, false, m_lostData, wideStrings, sizes64);
    post::qvBIPostTypes post(stream, m_version, false, m_lostData, wideStrings, sizes64);
    // The tool is read with the units of the creator's machine definition, so both pointers must
    // be set, and the parameter block has to be read before the tool.
    if (m_creator.IsNull() || m_creator->GetMachDefPtr().IsNull())
        misc::ThrowNullPointerAccess();
    misc::qvAutoPointer<cadcam::qvTool> tool;
    cadcam.ReadTool(tool, m_creator->GetMachDefPtr()->GetUnits());
    m_tool = tool;

    m_toolPath = misc::qvAutoPointer<cadcam::qvToolPath>(
        new cadcam::qvToolPath(measures::qvUnitsFactory::METRIC));
    cadcam.ReadToolPath(*m_toolPath, *m_toolPath, m_toolPath->GetMarkers());

    switch (m_creator->GetInstanceType())
    {
    case qvPostedTPCreator::INSTANCE_3AX:
        ReadPostedList<qvPosted3axTPCreator>(post, true);
        break;
    case qvPostedTPCreator::INSTANCE_4AX:
        ReadPostedList<qvPosted4axTPCreator>(post, true);
        break;
    case qvPostedTPCreator::INSTANCE_5AX:
        ReadPostedList<qvPosted5axTPCreator>(post, false);
        break;
    case qvPostedTPCreator::INSTANCE_6AX:
        ReadPostedList<qvPosted6axTPCreator>(post, false);
        break;
    default:
        break;
    }
}

// Reads the list and, where there is one, the matrix, links the moves of older files, and only
// then hands the results to the creator. A failure on the way therefore leaves the creator without
// a half-filled list.
template <class Creator>
void qvLTXInput::ReadPostedList(post::qvBIPostTypes& reader, bool withMatrix)
{
    typedef typename Creator::PostedList List;
    typedef typename Creator::PostedListPointer ListPointer;
    // Declared before the list, so that the list goes first.
    misc::qvAutoPointer<misc::qvMemoryPool> pool(
        new misc::qvMemoryPool(List::GetNodeSize(), kListArenaSize, true));
    ListPointer list(new List(pool));
    reader >> list;
    MatrixPointer matrix;
    if (withMatrix)
        reader.ReadMatrix(matrix);
    // An empty list becomes a null pointer, the state that WritePostedList and AppendPostedMoves
    // test for.
    if (list->GetCount() == 0)
        list = ListPointer();
    // Without posted moves there is nothing to link.
    if (m_version < kFirstVersionWithSources && !list.IsNull())
        FixReferenceBetweenTPAndpTP(*list);
    const misc::qvAutoPointer<Creator> creator = CastTo<Creator>(m_creator);
    creator->SetPostedList(list);
    if (withMatrix)
        creator->SetAlignMatrix(matrix);
}

// Walks both sequences in step and gives each posted move the index of the path move it came from.
// With path positions A, B and posted positions A, X, B the indexes become 0, 0, 1, and X is
// marked as inserted. The path advances only on a match, so this relies on the posted moves being
// in path order.
template <class List> void qvLTXInput::FixReferenceBetweenTPAndpTP(List& list) const
{
    const cadcam::qvToolPath& path = *m_toolPath;
    cadcam::qvToolPath::const_iterator source = path.begin();
    if (source == path.end())
        return;
    cadcam::qv5axMove working;
    qvMoveGrabber grabber(&working);
    (*source)->AcceptVisitor(grabber);
    // Posted moves before the first match get -1, as no path move precedes them.
    int32_t index = -1;
    for (auto& move : list)
    {
        const post::qvPostedPoint& part = move.GetPartPosition();
        const cadcam::qvTPoint3d<double>& position = working.GetPosition();
        // Exact: the posted move keeps the tool-path position it came from.
        if (part.x == position.x && part.y == position.y && part.z == position.z)
        {
            move.SetInputInserted(false);
            ++source;
            if (source != path.end())
                (*source)->AcceptVisitor(grabber);
            ++index;
        }
        else
        {
            move.SetInputInserted(true);
        }
        move.SetInputMoveIndex(index);
    }
}

template <class Creator> void qvLTXInput::AppendPostedMoves()
{
    // The type of move depends on the creator and is taken from the list's iterator. decay strips
    // reference and const, so that an object of the type can be made with new below; declval
    // stands only inside decltype, so no list is created.
    typedef
        typename std::decay<decltype(*std::declval<typename Creator::PostedList&>().begin())>::type
            Move;
    const misc::qvAutoPointer<Creator> creator = CastTo<Creator>(m_creator);
    const typename Creator::PostedListPointer& list = creator->GetPostedList();
    if (list.IsNull())
        return;
    // Each move is copied, so m_postedTP gets objects of its own and not the elements of the
    // creator's list.
    for (const Move& move : *list)
        m_postedTP.PushBack(post::qvPostedTP::MovePointer(new Move(move)));
}

// Serves all four instance types in spite of its name; another type gives an empty result. Every
// call returns a reference to the same member, so a later call also changes what an earlier caller
// is still looking at.
const post::qvPostedTP& qvLTXInput::GetPosted5axTP()
{
    if (m_creator.IsNull())
        misc::ThrowNullPointerAccess();
    // Filled anew: a second call gives the same moves, not each one twice.
    m_postedTP.Clear();
    switch (m_creator->GetInstanceType())
    {
    case qvPostedTPCreator::INSTANCE_3AX:
        AppendPostedMoves<qvPosted3axTPCreator>();
        break;
    case qvPostedTPCreator::INSTANCE_4AX:
        AppendPostedMoves<qvPosted4axTPCreator>();
        break;
    case qvPostedTPCreator::INSTANCE_5AX:
        AppendPostedMoves<qvPosted5axTPCreator>();
        break;
    case qvPostedTPCreator::INSTANCE_6AX:
        AppendPostedMoves<qvPosted6axTPCreator>();
        break;
    default:
        break;
    }
    return m_postedTP;
}

// Builds a new facade on every call and replaces the one held before, so changes made through an
// earlier reference do not carry over, and that reference should not be used any more. The align
// matrix is not among the arguments; GetToolpathAlignMetrix returns it.
qvLTX5AxBase& qvLTXInput::refLTX5AxBase()
{
    const qvBILTXParams& params = Params();
    m_facade = misc::qvAutoPointer<qvLTX5AxBase>(
        new qvLTX5AxBase(params.GetMachDef(), params.Get5AxControlDef(), params.GetLTXParam(),
                         params.GetPartOrigin(), params.GetToolLengthCompensation()));
    return *m_facade;
}

// Const only for the caller: this builds a new facade as well, and so replaces the one an earlier
// refLTX5AxBase call returned.
const qvLTX5AxBase& qvLTXInput::ctrefLTX5AxBase()
{
    return refLTX5AxBase();
}
