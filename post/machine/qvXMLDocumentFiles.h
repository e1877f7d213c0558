#pragma once

#include <string>

class TiXmlDocument;

namespace veskan
{

// Loads the XML document of the path (taken as it is, '\' as a separator).
// A file that is missing or does not parse throws misc::qvException
// "<file>[, line <n>]: Xml file not found.: <why>"; for one that does not
// parse, TinyXML's description, row and column are in its history.
void LoadXMLDocument(const std::string& path, TiXmlDocument& document);

// Prints the document and puts it in place of the file through a temporary
// file beside it, so that a failure leaves the old file whole. A failure
// throws misc::qvException "Xml file could not be saved: " + path, the
// system's reason in its history.
void SaveXMLDocument(const std::string& path, const TiXmlDocument& document);

} // namespace veskan
