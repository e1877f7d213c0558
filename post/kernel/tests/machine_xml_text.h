/*
 * Builds the XML of a small machine definition out of nested string calls. Elements that can
 * contain others take their children as finished text, so a tree is written from the innermost
 * call outwards. Document puts the header and the root element around it, and WriteMachine stores
 * the result in a file of the test folder. The text goes in unescaped, so ids, names and children
 * have to be valid XML already.
 */
#pragma once

// Machine-simulation documents written as text for the kernel's tests: each
// helper gives one element with its children already as text.

#include "testing/qvTempFolder.h"

#include <cstdio>
#include <string>

namespace machine_xml_text
{

const char* const kColour =
    " clrr=\"0.5\" clrg=\"0.5\" clrb=\"0.5\" alpha=\"0.0\" reflectivity=\"0.0\"";

inline std::string Number(double value)
{
    // Six decimals are kept: 1 becomes 1.000000 and 0.0000004 becomes 0.000000. snprintf cuts the
    // text at 63 characters, so it cannot overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

inline std::string Vector(const char* x, const char* y, const char* z, double a, double b, double c)
{
    // The leading space lets the attributes follow an element name or an earlier attribute
    // directly.
    return std::string(" ") + x + "=\"" + Number(a) + "\" " + y + "=\"" + Number(b) + "\" " + z +
           "=\"" + Number(c) + "\"";
}

inline std::string Limits(double minimum, double maximum)
{
    return " minvalue=\"" + Number(minimum) + "\" maxvalue=\"" + Number(maximum) +
           "\" valuetype=\"cont\"";
}

inline std::string Linear(const std::string& id, double x, double y, double z, double minimum,
                          double maximum, const std::string& children = "")
{
    return "<axis id=\"" + id + "\" type=\"translation\"" + Vector("x", "y", "z", x, y, z) +
           Limits(minimum, maximum) + ">" + children + "</axis>";
}

inline std::string Rotary(const std::string& id, double x, double y, double z, double px, double py,
                          double pz, double minimum, double maximum,
                          const std::string& children = "")
{
    return "<axis id=\"" + id + "\" type=\"rotation\"" + Vector("x", "y", "z", x, y, z) +
           Vector("rzx", "rzy", "rzz", px, py, pz) + Limits(minimum, maximum) + ">" + children +
           "</axis>";
}

// A transform of a pure translation.
inline std::string Shift(const std::string& id, double x, double y, double z,
                         const std::string& children = "")
{
    // Sixteen numbers row by row: an identity rotation, with the shift in the fourth, eighth and
    // twelfth places and 0,0,0,1 as the last row.
    return "<transform id=\"" + id + "\" initialvalue=\"1,0,0," + Number(x) + ",0,1,0," +
           Number(y) + ",0,0,1," + Number(z) + ",0,0,0,1\">" + children + "</transform>";
}

inline std::string Tool(const std::string& name = "tool")
{
    return "<geometry name=\"" + name +
           "\" objtype=\"tool\" alpha=\"0.0\" reflectivity=\"0.0\" cuttr=\"1.0\" cuttg=\"0.5\" "
           "cuttb=\"0.0\" noncuttr=\"0.7\" noncuttg=\"0.7\" noncuttb=\"0.7\" arborr=\"0.4\" "
           "arborg=\"0.4\" arborb=\"0.4\" holderr=\"0.0\" holderg=\"0.5\" holderb=\"1.0\" />";
}

inline std::string Workpiece(const std::string& name = "workpiece")
{
    // The geo attribute is derived from the name, so workpiece refers to workpiece.stl; the file
    // itself is not created here.
    return "<geometry name=\"" + name + "\" objtype=\"workpiece\" geo=\"" + name + ".stl\"" +
           kColour + " />";
}

inline std::string Base(const std::string& name, const std::string& children)
{
    return "<base name=\"" + name + "\" objtype=\"geometry\" geo=\"" + name + ".stl\"" + kColour +
           ">" + children + "</base>";
}

inline std::string Document(const std::string& body, const std::string& version = "1.7")
{
    // The version argument belongs to machine_data; the 1.0 of the XML declaration is fixed.
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n<machine_definition>"
           "<machine_data name=\"test\" version=\"" +
           version + "\" units=\"metric\" />" + body + "</machine_definition>\n";
}

// Writes the document into the folder and returns its path.
inline std::string WriteMachine(const qvtest::TempFolder& folder, const std::string& name,
                                const std::string& body, const std::string& version = "1.7")
{
    const std::string path = folder.File(name);
    qvtest::WriteFileBytes(path, Document(body, version));
    return path;
}

} // namespace machine_xml_text
