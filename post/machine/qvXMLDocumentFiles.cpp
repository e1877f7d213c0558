#include "post/machine/qvXMLDocumentFiles.h"

#include "foundation/misc/qvException.h"
#include "platform/qvAtomicFile.h"
#include "platform/qvFiles.h"

#include <tinyxml.h>

#include <cstring>

namespace veskan
{

namespace
{

constexpr unsigned kNewFileMode = 0644;

} // namespace

void LoadXMLDocument(const std::string& path, TiXmlDocument& document)
{
    const std::string systemPath = platform::ToSystemPath(path);
    if (!platform::IsExistingFile(systemPath))
        throw misc::qvException(0, "Xml file not found.", nullptr);
    if (!document.LoadFile(systemPath.c_str(), TIXML_DEFAULT_ENCODING))
    {
        const misc::qvException cause(0,
                                      std::string(document.ErrorDesc()) + " at row " +
                                          std::to_string(document.ErrorRow()) + ", column " +
                                          std::to_string(document.ErrorCol()),
                                      nullptr);
        throw misc::qvException(0, "Xml file not found.", &cause);
    }
}

void SaveXMLDocument(const std::string& path, const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    const int error =
        platform::ReplaceFileContent(platform::ToSystemPath(path), printer.Str(), kNewFileMode);
    if (error != 0)
    {
        const misc::qvException cause(0, std::strerror(error), nullptr);
        throw misc::qvException(0, "Xml file could not be saved: " + path, &cause);
    }
}

} // namespace veskan
