/*
 * Holds a tool together with the comment, number and profile tolerance that go with it. The tool
 * is set at construction and changes only when a whole descriptor is assigned, while the other
 * values have setters.
 */
#pragma once

#include <string>

#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvTool.h"

// A tool with its comment, number and profile tolerance. Copies share the
// tool and copy the rest.
class qvVeskanToolDescriptor
{
public:
    qvVeskanToolDescriptor(misc::qvAutoPointer<const cadcam::qvTool> tool,
                           const std::string& comment, const long& number,
                           const double& profileTolerance);
    qvVeskanToolDescriptor(const qvVeskanToolDescriptor& other);
    qvVeskanToolDescriptor& operator=(const qvVeskanToolDescriptor& other);
    ~qvVeskanToolDescriptor();

    const misc::qvAutoPointer<const cadcam::qvTool>& GetCoreTool() const { return m_coreTool; }
    const std::string& GetComment() const { return m_comment; }
    void SetComment(const std::string& comment) { m_comment = comment; }
    // The reference points into this object: it shows a later SetNumber and must not be used after
    // the descriptor is gone.
    const long& GetNumber() const { return m_number; }
    void SetNumber(const long& number) { m_number = number; }
    const double& GetProfileTolerance() const { return m_profileTolerance; }
    void SetProfileTolerance(const double& tolerance) { m_profileTolerance = tolerance; }

private:
    misc::qvAutoPointer<const cadcam::qvTool> m_coreTool;
    std::string m_comment;
    long m_number;
    double m_profileTolerance;
};
