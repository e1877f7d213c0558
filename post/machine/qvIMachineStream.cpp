/*
 * Derives the paths of a machine's files from one machine file path and tells whether they exist.
 * The constructor splits that path once, and MemberPath combines the stored directory with a name
 * and an extension for each request. Paths are formed in lower case, so the existence tests and
 * the opening of STL files first resolve them to the case found on disk. XML, GIF and BMP requests
 * return just a path holder, whereas an STL request returns a readable stream.
 */
#include "post/machine/qvIMachineStream.h"

#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvStdStreams.h"
#include "platform/qvFiles.h"
#include "post/machine/qvParserSTL.h"

namespace
{

const bool kLowerCase = true;

// The names of the set are lower case; the file on disk may not be.
bool ExistsIgnoringCase(const std::string& path)
{
    return misc::qvFileSystem::FileExists(platform::ResolvePathCase(path));
}

} // namespace

qvIMachineStream::qvFileNameStream::qvFileNameStream(bool flag, const std::string& fullPath)
    : m_fullPath(fullPath), m_flag(flag)
{
}

qvIMachineStream::qvFileNameStream::~qvFileNameStream() = default;

std::string qvIMachineStream::qvFileNameStream::GetFileName() const
{
    return m_fullPath;
}

bool qvIMachineStream::qvFileNameStream::GetFlag() const
{
    return m_flag;
}

qvIMachineStream::qvIMachineStream(const std::string& machineFilePath)
{
    // Lower-cased before the split, so all three stored parts share one case.
    const misc::qvFileName file(machineFilePath, kLowerCase);
    m_fileName = file.GetFileName();
    m_name = file.GetFileCoreName();
    m_directory = file.GetFileDirectory();
}

qvIMachineStream::~qvIMachineStream() = default;

// Only the name part of the source counts; its own directory and extension are dropped. In a set
// whose directory is "/m/", the source "/other/Arm.TIF" with "bmp" gives "/m/arm.bmp". The
// directory comes from the virtual GetDirectory, so an override moves every member.
std::string qvIMachineStream::MemberPath(const std::string& source, const std::string& extension)
{
    misc::qvFileName member(GetDirectory(), kLowerCase);
    member.AppendToName(misc::qvFileName(source, kLowerCase).GetFileCoreName());
    member.AppendToExtension(extension);
    return member.GetFilePath();
}

bool qvIMachineStream::IsDefinitionAvailable()
{
    return ExistsIgnoringCase(MemberPath(GetFileName(), "xml"));
}

bool qvIMachineStream::FileExists(std::string path)
{
    return ExistsIgnoringCase(path);
}

bool qvIMachineStream::IsGIFAvailable()
{
    return ExistsIgnoringCase(MemberPath(GetFileName(), "gif"));
}

bool qvIMachineStream::CheckFileExists(std::string path)
{
    return ExistsIgnoringCase(path);
}

qvIMachineStream::FileNameStreamPointer qvIMachineStream::GetXMLStream()
{
    // The path is handed out in lower case and unresolved; a caller that opens it on a
    // case-sensitive system has to find the real name itself.
    return FileNameStreamPointer(new qvFileNameStream(false, MemberPath(GetFileName(), "xml")));
}

qvIMachineStream::FileNameStreamPointer qvIMachineStream::GetGIFStream()
{
    return FileNameStreamPointer(new qvFileNameStream(false, MemberPath(GetFileName(), "gif")));
}

qvIMachineStream::FileNameStreamPointer qvIMachineStream::GetBMPStream(std::string name)
{
    return FileNameStreamPointer(new qvFileNameStream(false, MemberPath(name, "bmp")));
}

misc::qvAutoPointer<misc::qvBinInputStream> qvIMachineStream::OpenSTLStream(std::string path)
{
    // The format is tested on the set's member of that name, while the stream below is opened on
    // the path passed in.
    const std::string member = platform::ResolvePathCase(MemberPath(path, "stl"));
    if (!cadcam::IsBinarySTLFile(misc::qvFileName(member, false)))
        return misc::qvAutoPointer<misc::qvBinInputStream>();
    // A path that cannot be opened shows at the first read (2148).
    return misc::qvAutoPointer<misc::qvBinInputStream>(
        new misc::qvStdInputStream(platform::ResolvePathCase(path)));
}

bool qvIMachineStream::ReadSTLToEnd()
{
    // With false, the geometry loader stops after the last triangle instead of probing for one
    // more byte.
    return false;
}

std::string qvIMachineStream::GetName()
{
    return m_name;
}

std::string qvIMachineStream::GetFileName()
{
    return m_fileName;
}

std::string qvIMachineStream::GetDirectory()
{
    return m_directory;
}
