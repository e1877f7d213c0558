#include "post/machine/qvIMachineStream.h"

#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileSystem.h"
#include "foundation/misc/qvStdStreams.h"
#include "post/machine/qvParserSTL.h"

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
    const misc::qvFileName asGiven(machineFilePath, false);
    const misc::qvFileName lowered(machineFilePath, true);
    m_directory = asGiven.GetFileDirectory();
    if (!m_directory.empty() && m_directory.back() != '/' && m_directory.back() != '\\')
        m_directory += '/';
    m_name = lowered.GetFileCoreName();
    m_fileName = lowered.GetFileName();
}

qvIMachineStream::~qvIMachineStream() = default;

std::string qvIMachineStream::MemberPath(const std::string& extension)
{
    const misc::qvFileName file(GetFileName(), true);
    return GetDirectory() + file.GetFileCoreName() + "." + extension;
}

bool qvIMachineStream::IsDefinitionAvailable()
{
    return misc::qvFileSystem::FileExists(MemberPath("xml"));
}

bool qvIMachineStream::FileExists(std::string path)
{
    return misc::qvFileSystem::FileExists(path);
}

bool qvIMachineStream::IsGIFAvailable()
{
    return misc::qvFileSystem::FileExists(MemberPath("gif"));
}

bool qvIMachineStream::CheckFileExists(std::string path)
{
    return misc::qvFileSystem::FileExists(path);
}

misc::qvAutoPointer<qvIMachineStream::qvFileNameStream> qvIMachineStream::GetXMLStream()
{
    return misc::qvAutoPointer<qvFileNameStream>(new qvFileNameStream(false, MemberPath("xml")));
}

misc::qvAutoPointer<qvIMachineStream::qvFileNameStream> qvIMachineStream::GetGIFStream()
{
    return misc::qvAutoPointer<qvFileNameStream>(new qvFileNameStream(false, MemberPath("gif")));
}

misc::qvAutoPointer<qvIMachineStream::qvFileNameStream>
qvIMachineStream::GetBMPStream(std::string name)
{
    const misc::qvFileName file(name, true);
    return misc::qvAutoPointer<qvFileNameStream>(
        new qvFileNameStream(false, GetDirectory() + file.GetFileCoreName() + ".bmp"));
}

misc::qvAutoPointer<misc::qvBinInputStream> qvIMachineStream::OpenSTLStream(std::string path)
{
    const misc::qvFileName file(path, true);
    const misc::qvFileName member(GetDirectory() + file.GetFileCoreName() + ".stl", false);
    if (!cadcam::IsBinarySTLFile(member))
        return misc::qvAutoPointer<misc::qvBinInputStream>();
    return misc::qvAutoPointer<misc::qvBinInputStream>(new misc::qvStdInputStream(path));
}

bool qvIMachineStream::ReadSTLToEnd()
{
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
