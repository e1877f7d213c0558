#pragma once

#include "foundation/geometry/qv2dContour.h"
#include "foundation/geometry/qvContainerMesh.h"
#include "foundation/misc/qvAutoPointer.h"
#include "foundation/tools/qvToolVisitor.h"
#include "verifier/api/qvvQuaternion.h"

#include <memory>
#include <string>

namespace misc
{
class qvOFStream;
} // namespace misc

namespace cadcam
{
class qvTool;
} // namespace cadcam

class qvvEngineDebug;

namespace Verifier
{

// Writes what the host tells an engine (stock, tools, moves) as NC-like text,
// one numbered file after another, so that a run can be inspected or replayed
// outside the host. Switched by "NCLogEnabled", named by "LogFilesLocation",
// "NCLogFileNameRoot" and "NCLogFileType", all read afresh at every call.
// The log is a diagnostic: none of its failures reaches the engine (each is
// written as a debug line), and the file is closed between records.
class qvvNcLogger
{
public:
    // Begins the first file.
    qvvNcLogger();
    ~qvvNcLogger();
    qvvNcLogger(const qvvNcLogger&) = delete;
    qvvNcLogger& operator=(const qvvNcLogger&) = delete;

    // The next numbered file; the last logged frame is kept.
    void BeginNewFile();

    void LogStockBox(float x1, float y1, float z1, float x2, float y2, float z2);
    void LogStockCylinder(float height, float radius, float px, float py, float pz, float ax,
                          float ay, float az);
    // The mesh goes to a numbered ASCII STL file beside the log; the log names it.
    void LogStockMesh(const misc::qvAutoPointer<cadcam::qvContainerMesh<float>>& mesh);
    void LogTargetMesh(const misc::qvAutoPointer<cadcam::qvContainerMesh<float>>& mesh);
    // An empty pointer logs nothing.
    void LogTool(const misc::qvAutoPointer<cadcam::qvTool>& tool);

    // Each move begins with a positioning record when its start is not where
    // the last logged move ended.
    void LogLinearMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end, bool rapid);
    void LogThreadMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end, float pitch,
                       float offset, bool rapid);
    void LogCircularMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end, bool rapid,
                         float centerX, float centerY, float centerZ, float axisX, float axisY,
                         float axisZ);

    // The tool's turn about its own axis, in degrees: 0 to 360 on the axes,
    // atan2's range elsewhere.
    static float GetToolRollAngle(const MATH::Frame<float>& frame);

    // Writes the record of each tool class into the log stream.
    class qvvToolExportNcLoggerVisitor : public cadcam::qvToolDefaultVisitor
    {
    public:
        explicit qvvToolExportNcLoggerVisitor(const misc::qvAutoPointer<misc::qvOFStream>& stream);

        using cadcam::qvToolDefaultVisitor::Visit;
        void Visit(const cadcam::qvWireTool& tool) override;
        void Visit(const cadcam::qvLatheTool& tool) override;
        void Visit(const cadcam::qvSpherMill& tool) override;
        void Visit(const cadcam::qvEndMill& tool) override;
        void Visit(const cadcam::qvBullMill& tool) override;
        // The untyped revolved tool has no record: misc::qvException 1.
        void Visit(const cadcam::qvRevolvedTool& tool) override;

    protected:
        void VisitOther(const cadcam::qvTool& tool, const char* typeName) override;

    private:
        // The cutting, non-cutting, arbor and holder profiles, each relative
        // to the top of the part written before it.
        void WriteGenericTool(const cadcam::qvTool& tool);

        misc::qvAutoPointer<misc::qvOFStream> m_stream;
    };

    // The lines and arcs of a profile with their heights less `offset`; then
    // `offset` becomes the contour's top.
    static void Contour_Serialize(misc::qvOFStream& stream,
                                  const cadcam::qv2dContour<double>& contour, double& offset);

private:
    // The settings the log may be written with, or nothing while it is off.
    std::shared_ptr<const qvvEngineDebug> EnabledSettings() const;
    void BeginNewFile(const qvvEngineDebug& settings);
    // Reopens the current file (beginning one when there is none); false
    // when it cannot be written.
    bool OpenForAppend(const qvvEngineDebug& settings);
    // Closes an open file, writing a debug line when its text did not arrive.
    void CloseLog() noexcept;
    class FileCloser;
    void LogMesh(const misc::qvAutoPointer<cadcam::qvContainerMesh<float>>& mesh, bool stock);
    void LogMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end, int kind,
                 bool rapid, float pitch, float offset, const float center[3], const float axis[3]);
    void WriteFrameFields(const MATH::Frame<float>& frame);

    std::string m_fileName;
    misc::qvAutoPointer<misc::qvOFStream> m_stream;
    MATH::Frame<float> m_lastFrame;
};

} // namespace Verifier
