/*
 * Carries the values of one operation between the code that fills it and the code that reads it. A
 * caller passes them to the long constructor or sets them one by one, in any order, since no
 * setter reads or changes another value. Setters copy their argument and getters return references
 * to the members. The class does not check that the lists agree with each other, in length or
 * otherwise.
 */
#pragma once

#include "foundation/geometry/qvMatrix.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/opbuilder/qvEnrichedTool.h"
#include "foundation/tools/qvEnrichedPostedTP.h"
#include "outside/veskan/model/qvVeskanOperationDefines.h"
#include "outside/veskan/model/qvVeskanToolParams.h"

#include <string>
#include <utility>
#include <vector>

// One operation as the core loads it: tools, the tool path posted to the
// machine axes and what places them on the machine. Copies share the posted
// tool path and copy everything else.
class qvVeskanCADCAMInputOperation
{
public:
    // Pairs of name and matrix, kept in the order given. A name may occur twice; PostedToolLength,
    // for one, uses the first entry whose name fits.
    typedef std::vector<std::pair<std::string, cadcam::qvMatrix<double, 4, 4>>> TransformList;
    typedef std::vector<std::pair<std::string, std::string>> MountingList;

    // No posted tool path, number 0, everything else empty.
    qvVeskanCADCAMInputOperation();
    qvVeskanCADCAMInputOperation(const std::string& headerAxisNames,
                                 const std::vector<std::string>& axisNames,
                                 const std::vector<cadcam::qvEnrichedTool>& tools,
                                 const std::vector<qvVeskanToolParams>& toolParams,
                                 const TransformList& transforms,
                                 const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& postedTP,
                                 const std::string& comment, long number,
                                 const MountingList& mountings);
    // Declaring the copy operations leaves the class without implicit move operations, so moving
    // an operation copies its lists too.
    qvVeskanCADCAMInputOperation(const qvVeskanCADCAMInputOperation& other);
    qvVeskanCADCAMInputOperation& operator=(const qvVeskanCADCAMInputOperation& other);
    ~qvVeskanCADCAMInputOperation();

    // Header axis names and tool parameters have no setter: they come from the constructor or from
    // assigning a whole operation.
    const std::string& GetHeaderAxisNames() const { return m_headerAxisNames; }
    const std::vector<qvVeskanToolParams>& GetToolParams() const { return m_toolParams; }

    void SetNumber(long number) { m_number = number; }
    long GetNumber() const { return m_number; }
    void SetComment(const std::string& comment) { m_comment = comment; }
    const std::string& GetComment() const { return m_comment; }
    void SetAxisNames(const std::vector<std::string>& axisNames) { m_axisNames = axisNames; }
    const std::vector<std::string>& GetAxisNames() const { return m_axisNames; }
    void SetTools(const std::vector<cadcam::qvEnrichedTool>& tools) { m_tools = tools; }
    const std::vector<cadcam::qvEnrichedTool>& GetTools() const { return m_tools; }
    // Replaces the handle only; operations copied earlier keep the tool path they had. A null
    // pointer is accepted and leaves the operation without one.
    void SetEnrichedPostedTP(const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& postedTP)
    {
        m_postedTP = postedTP;
    }
    // May be null, so test it before use. The const applies to the handle: a move added through it
    // shows in every operation that shares the tool path.
    const misc::qvAutoPointer<cadcam::qvEnrichedPostedTP>& GetEnrichedPostedTP() const
    {
        return m_postedTP;
    }
    void SetMountings(const MountingList& mountings) { m_mountings = mountings; }
    const MountingList& GetMountings() const { return m_mountings; }
    void SetTransforms(const TransformList& transforms) { m_transforms = transforms; }
    const TransformList& GetTransforms() const { return m_transforms; }
    void SetToolJobs(const std::vector<qvVeskanOperationDefines::ToolJob>& toolJobs)
    {
        m_toolJobs = toolJobs;
    }
    // The reference shows the member itself, so a later SetToolJobs changes what it refers to.
    // Copy the list to keep the old one.
    const std::vector<qvVeskanOperationDefines::ToolJob>& GetToolJobs() const { return m_toolJobs; }
    void SetStopPositions(const std::vector<unsigned int>& stopPositions)
    {
        m_stopPositions = stopPositions;
    }
    const std::vector<unsigned int>& GetStopPositions() const { return m_stopPositions; }

private:
    std::string m_headerAxisNames;
    std::vector<std::string> m_axisNames;
    std::vector<cadcam::qvEnrichedTool> m_tools;
    std::vector<qvVeskanToolParams> m_toolParams;
    TransformList m_transforms;
    misc::qvAutoPointer<cadcam::qvEnrichedPostedTP> m_postedTP;
    std::string m_comment;
    // A plain long has no value of its own at the start, so each constructor has to set it.
    long m_number;
    MountingList m_mountings;
    std::vector<qvVeskanOperationDefines::ToolJob> m_toolJobs;
    std::vector<unsigned int> m_stopPositions;
};
