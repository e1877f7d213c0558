#pragma once

#include "foundation/misc/qvAutoPointer.h"

#include <string>

namespace misc
{
class qvBinInputStream;
}

// The files of one machine, all named from one machine file path: the XML,
// its STL geometry and its pictures. Names and extensions are lower case;
// the folder is kept as given, as the file system's names are case-sensitive.
class qvIMachineStream
{
public:
    // Hands out a file's full path.
    class qvFileNameStream
    {
    public:
        qvFileNameStream(bool flag, const std::string& fullPath);
        virtual ~qvFileNameStream();
        virtual std::string GetFileName() const;
        virtual bool GetFlag() const;

    private:
        std::string m_fullPath;
        bool m_flag;
    };

    // Nothing is checked on disk.
    explicit qvIMachineStream(const std::string& machineFilePath);
    virtual ~qvIMachineStream();

    virtual bool IsDefinitionAvailable();
    // The path is used as given.
    virtual bool FileExists(std::string path);
    virtual bool IsGIFAvailable();
    virtual bool CheckFileExists(std::string path);
    virtual misc::qvAutoPointer<qvFileNameStream> GetXMLStream();
    virtual misc::qvAutoPointer<qvFileNameStream> GetGIFStream();
    // Folder of the set, name part of the given name, ".bmp".
    virtual misc::qvAutoPointer<qvFileNameStream> GetBMPStream(std::string name);
    // A binary stream on the path when the set's STL of that name is binary;
    // empty otherwise (the caller reads ASCII).
    virtual misc::qvAutoPointer<misc::qvBinInputStream> OpenSTLStream(std::string path);
    virtual bool ReadSTLToEnd();
    virtual std::string GetName();
    virtual std::string GetFileName();
    virtual std::string GetDirectory();

private:
    std::string MemberPath(const std::string& extension);

    std::string m_fileName;
    std::string m_name;
    std::string m_directory;
};
