#pragma once

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"

#include <string>

namespace cadcam
{

// A tool of an operation as the simulation core receives it: the tool with
// the name, comment, number and profile tolerance it was defined with.
// Copies share the tool object.
class qvEnrichedTool
{
public:
    // No tool, empty texts, number and tolerance 0.
    qvEnrichedTool();
    // The tool may be empty: a tool entry can carry only its texts.
    qvEnrichedTool(const misc::qvAutoPointer<qvTool>& tool, const std::string& name,
                   const std::string& comment, long number, double profileTolerance);
    qvEnrichedTool(const qvEnrichedTool& other);
    qvEnrichedTool& operator=(const qvEnrichedTool& other);
    ~qvEnrichedTool();

    const misc::qvAutoPointer<qvTool>& GetTool() const { return m_tool; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetComment() const { return m_comment; }
    long GetNumber() const { return m_number; }
    double GetProfileTolerance() const { return m_profileTolerance; }

private:
    misc::qvAutoPointer<qvTool> m_tool;
    std::string m_name;
    std::string m_comment;
    long m_number;
    double m_profileTolerance;
};

} // namespace cadcam
