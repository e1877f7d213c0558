#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/misc/qvBinStream.h"

#include <string>

// The file set of one machine: the machine-simulation XML, its STL geometry
// and its pictures, all named from one machine file path. The names it forms
// are lower case, as a file system that ignores case would see them; files
// are looked up under their real names (see the existence tests and
// OpenSTLStream).
class qvIMachineStream
{
public:
    // How a stream operation hands out the full path of a member of the set.
    class qvFileNameStream
    {
    public:
        qvFileNameStream(bool flag, const std::string& fullPath);
        virtual ~qvFileNameStream();

        virtual std::string GetFileName() const;
        // Nothing in the library reads it; the set's streams carry false.
        virtual bool GetFlag() const;

    private:
        std::string m_fullPath;
        bool m_flag;
    };

    typedef misc::qvAutoPointer<qvFileNameStream> FileNameStreamPointer;

    // Splits the path, lower-cased, into directory, name and file name.
    // Nothing is checked on disk.
    explicit qvIMachineStream(const std::string& machineFilePath);
    virtual ~qvIMachineStream();

    // Whether the set's XML (directory + name + ".xml") exists.
    virtual bool IsDefinitionAvailable();
    // Whether the path names an existing file that is not a folder. Linux
    // names are case-sensitive, so a file of the name in another case counts.
    virtual bool FileExists(std::string path);
    virtual bool IsGIFAvailable();
    virtual bool CheckFileExists(std::string path);

    // The names of the set's XML, GIF and BMP files, whether they exist or not.
    virtual FileNameStreamPointer GetXMLStream();
    virtual FileNameStreamPointer GetGIFStream();
    // The set's directory + the name part of the given name + ".bmp".
    virtual FileNameStreamPointer GetBMPStream(std::string name);

    // A binary stream on the file at path (its real name) when the set's STL
    // of that name part is a binary STL; an empty pointer otherwise, and the
    // caller reads the file as ASCII STL.
    virtual misc::qvAutoPointer<misc::qvBinInputStream> OpenSTLStream(std::string path);
    // Whether the geometry loader reads a binary STL through to its end.
    virtual bool ReadSTLToEnd();

    virtual std::string GetName();
    virtual std::string GetFileName();
    virtual std::string GetDirectory();

private:
    // The set's directory + the name part of source + "." + extension.
    std::string MemberPath(const std::string& source, const std::string& extension);

    std::string m_fileName;
    std::string m_name;
    std::string m_directory;
};
