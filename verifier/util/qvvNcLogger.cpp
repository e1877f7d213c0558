/*
 * Appends stocks, target meshes, tools and moves as text records to an NC or CL log file while the
 * debug settings ask for it. Each logging call runs inside Guarded, so a failure there ends as a
 * debug line; it then fetches the settings, opens the file with OpenForAppend, writes one record
 * and lets FileCloser close the file again. Moves also depend on m_lastFrame, the end of the last
 * logged move, and tools are written by a visitor that shares the logger's stream. Only the
 * process-wide numbers are atomic, so calls on one logger must not overlap.
 */
#include "verifier/util/qvvNcLogger.h"

#include "foundation/geometry/qv2dArc.h"
#include "foundation/geometry/qv2dLine.h"
#include "foundation/geometry/qv2dPolyLine.h"
#include "foundation/geometry/qvMeshSTLWriter.h"
#include "foundation/misc/qvException.h"
#include "foundation/misc/qvFileName.h"
#include "foundation/misc/qvFileStreams.h"
#include "foundation/tools/qvBarrelMill.h"
#include "foundation/tools/qvChamferMill.h"
#include "foundation/tools/qvDoveMill.h"
#include "foundation/tools/qvDrillTools.h"
#include "foundation/tools/qvGenericRevolvedTool.h"
#include "foundation/tools/qvMills.h"
#include "foundation/tools/qvRevolvedTool.h"
#include "foundation/tools/qvSolidDefinition.h"
#include "foundation/tools/qvTaperMill.h"
#include "foundation/tools/qvToolProfileContourExtractor.h"
#include "foundation/tools/qvWireTool.h"
#include "verifier/util/qvvDebugLog.h"
#include "verifier/util/qvvEngineDebug.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <iomanip>
#include <ios>

namespace Verifier
{
namespace
{

// Process-wide numbers of the files and CL blocks, shared by all engines.
std::atomic<unsigned> s_logFileNumber{0};
std::atomic<unsigned> s_stockFileNumber{0};
std::atomic<unsigned> s_targetFileNumber{0};
std::atomic<unsigned> s_clBlockNumber{0};

const char* const kEndOfLine = "\r\n";
const char* const kClFileType = "CL";
// Digits after the decimal point, because OpenForAppend sets the stream to fixed notation: 1.5 is
// written as 1.50000000.
constexpr int kNumberPrecision = 8;
// Positions closer than this (squared) are the same point.
constexpr double kSameFrameSquaredDistance = 1e-24;
// Far outside any usable position, so the first logged move differs from the last frame and has
// its start written.
constexpr float kUnsetCoordinate = -3e38f;
// Below this a component of the roll direction counts as 0.
constexpr double kPolarAxisTolerance = 1e-12;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr float kRollPi = 3.1415927f;

enum MoveKind
{
    kLinearMove,
    kThreadMove,
    kCircularMove
};

// Radians in [0, 2 pi) on the axes, atan2's range elsewhere.
double GetPolarAngle(double y, double x)
{
    // Takes x near 0 first, so a zero vector gives 270 degrees. For y = -1 and x = 0 the answer is
    // 270 degrees as well, but for y = -1 and x = 1 atan2 gives -45, not 315.
    if (std::fabs(x) <= kPolarAxisTolerance)
        return (y > 0 ? 90.0 : 270.0) * kRadiansPerDegree;
    if (std::fabs(y) <= kPolarAxisTolerance)
        return (x > 0 ? 0.0 : 180.0) * kRadiansPerDegree;
    return std::atan2(y, x);
}

// The axis is the frame's local Z direction expressed in the coordinates of the positions.
cadcam::qvTPoint3d<float> ToolAxis(const MATH::Frame<float>& frame)
{
    return frame.m_orientation.Rotate(cadcam::qvTPoint3d<float>(0, 0, 1));
}

bool IsSameFrame(const MATH::Frame<float>& a, const MATH::Frame<float>& b)
{
    // Differences are taken in double: the square of the unset coordinate, about 9e76, would
    // overflow a float.
    const double dx = double(a.m_position.x) - b.m_position.x;
    const double dy = double(a.m_position.y) - b.m_position.y;
    const double dz = double(a.m_position.z) - b.m_position.z;
    // The tolerance covers the position only, a distance of 1e-12; a changed orientation at the
    // same point makes a different frame.
    return dx * dx + dy * dy + dz * dz < kSameFrameSquaredDistance &&
           a.m_orientation == b.m_orientation;
}

std::string FolderOf(const qvvEngineDebug& settings)
{
    std::string folder = settings.LogFilesLocation;
    // The folder must not be empty, since back() needs a character. EnabledSettings refuses an
    // empty one, so settings have to come from there.
    if (folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// Runs one logger operation; whatever fails is written as a debug line and
// goes no further.
template <class Operation> void Guarded(const char* name, Operation operation)
{
    // The operation runs at once and inside this call, so lambdas may capture the caller's locals
    // by reference. A return inside such a lambda leaves only the operation.
    try
    {
        operation();
    }
    catch (const misc::qvException& e)
    {
        QVV_DEBUG_LOG_ALWAYS(std::string("qvvNcLogger::") + name +
                             " failed: " + e.GetCompleteErrorMessage());
    }
    catch (const std::exception& e)
    {
        QVV_DEBUG_LOG_ALWAYS(std::string("qvvNcLogger::") + name + " failed: " + e.what());
    }
    catch (...)
    {
        QVV_DEBUG_LOG_ALWAYS(std::string("qvvNcLogger::") + name + " failed");
    }
}

// The keyword has to bring its own trailing space, as the first number follows it directly.
void WriteLine2d(std::ostream& out, const char* keyword, double sx, double sy, double ex, double ey)
{
    out << keyword << sx << " " << sy << " "
        << "pe " << ex << " " << ey << " " << kEndOfLine;
}

} // namespace

// Closes the log file when a record is done, however it ends.
class qvvNcLogger::FileCloser
{
public:
    // To be created only after OpenForAppend has succeeded. Its destructor runs during an unwind
    // too, so a write or a tool visit that throws still leaves the file closed.
    explicit FileCloser(qvvNcLogger& logger) : m_logger(logger) {}
    ~FileCloser() { m_logger.CloseLog(); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    qvvNcLogger& m_logger;
};

qvvNcLogger::qvvNcLogger()
    : m_lastFrame(cadcam::qvTPoint3d<float>(kUnsetCoordinate, kUnsetCoordinate, kUnsetCoordinate),
                  MATH::Quaternion<float>(1, 0, 0, 0))
{
    // Creates the file at once when logging is on. When it is off, m_stream stays null and
    // OpenForAppend makes the file for the first record after logging is switched on.
    BeginNewFile();
}

qvvNcLogger::~qvvNcLogger() = default;

std::shared_ptr<const qvvEngineDebug> qvvNcLogger::EnabledSettings() const
{
    // Asked for anew by each operation, and the shared pointer keeps these settings alive until
    // that operation is done.
    std::shared_ptr<const qvvEngineDebug> settings = qvvEngineDebug::GetInstance();
    // An empty folder is one the settings refused: no log rather than one in
    // the file system's root.
    if (!settings->NCLogEnabled || settings->LogFilesLocation.empty())
        return nullptr;
    return settings;
}

void qvvNcLogger::BeginNewFile()
{
    Guarded("BeginNewFile",
            [this]
            {
                const std::shared_ptr<const qvvEngineDebug> settings = EnabledSettings();
                if (settings)
                    BeginNewFile(*settings);
            });
}

void qvvNcLogger::BeginNewFile(const qvvEngineDebug& settings)
{
    // With the root "run" and number 3 the name ends in run_3.nc, or in run_3.cl when the file
    // type is exactly "CL".
    std::string name = FolderOf(settings) + settings.NCLogFileNameRoot + "_" +
                       std::to_string(s_logFileNumber.load()) +
                       (settings.NCLogFileType == kClFileType ? ".cl" : ".nc");
    // Appending: a file left by an earlier run of the same name is extended.
    misc::qvAutoPointer<misc::qvOFStream> stream(new misc::qvOFStream(
        name.c_str(), std::ios::out | std::ios::app, misc::qvOFStream::ENCODING_ASCII));
    // Opening already creates the file; the result is noted before the stream is closed, and the
    // stream object is kept for reopening by name.
    const bool created = stream->good();
    stream->close();
    // Members change only after the stream has been constructed, so an exception up to there
    // leaves the previous file in use.
    m_fileName = name;
    m_stream = stream;
    // The number advances even when the file could not be created. The name and stream are kept in
    // that case too, so later records try the same file again.
    ++s_logFileNumber;
    if (!created)
        QVV_DEBUG_LOG_ALWAYS("qvvNcLogger: cannot create " + m_fileName);
}

bool qvvNcLogger::OpenForAppend(const qvvEngineDebug& settings)
{
    // Null when logging was off, or the start of a file threw, at the time the logger was
    // constructed.
    if (m_stream.IsNull())
        BeginNewFile(settings);
    if (m_stream.IsNull())
        return false;
    // The reference is taken only now, because BeginNewFile above may have replaced the stream
    // object.
    misc::qvOFStream& stream = *m_stream;
    if (stream.is_open())
        stream.close();
    // A record lost earlier does not cost the ones that follow.
    stream.clear();
    stream.Open(m_fileName.c_str(), std::ios::out | std::ios::app,
                misc::qvOFStream::ENCODING_ASCII);
    if (!stream.good())
    {
        stream.close();
        QVV_DEBUG_LOG_ALWAYS("qvvNcLogger: cannot open " + m_fileName);
        return false;
    }
    // Set once here for all record writers, which therefore stream plain numbers without any
    // format of their own.
    stream << std::fixed << std::setprecision(kNumberPrecision);
    return true;
}

void qvvNcLogger::CloseLog() noexcept
{
    misc::qvOFStream* stream = m_stream.GetPointer();
    if (stream == nullptr || !stream->is_open())
        return;
    // Closing flushes the buffer, so a full disk may show up only now; that is why fail() is asked
    // after the close and not before.
    stream->close();
    if (!stream->fail())
        return;
    // Building the message can throw, and an exception leaving this noexcept function would
    // terminate the process.
    try
    {
        QVV_DEBUG_LOG_ALWAYS("qvvNcLogger: writing " + m_fileName + " failed");
    }
    catch (...)
    {
        // Nothing more to be done for a lost record.
    }
}

void qvvNcLogger::LogStockBox(float x1, float y1, float z1, float x2, float y2, float z2)
{
    Guarded("LogStockBox",
            [&]
            {
                const std::shared_ptr<const qvvEngineDebug> settings = EnabledSettings();
                if (!settings || !OpenForAppend(*settings))
                    return;
                {
                    FileCloser closer(*this);
                    *m_stream << "STOCK " << x1 << " " << y1 << " " << z1 << " " << x2 << " " << y2
                              << " " << z2 << " " << kEndOfLine;
                }
            });
}

// The fields are height, radius, a point and an axis, in that order; the axis is written as given,
// without being normalised.
void qvvNcLogger::LogStockCylinder(float height, float radius, float px, float py, float pz,
                                   float ax, float ay, float az)
{
    Guarded("LogStockCylinder",
            [&]
            {
                const std::shared_ptr<const qvvEngineDebug> settings = EnabledSettings();
                if (!settings || !OpenForAppend(*settings))
                    return;
                {
                    FileCloser closer(*this);
                    *m_stream << "STOCKCYLINDER " << height << " " << radius << " " << px << " "
                              << py << " " << pz << " " << ax << " " << ay << " " << az << " "
                              << " " << kEndOfLine;
                }
            });
}

void qvvNcLogger::LogStockMesh(const misc::qvAutoPointer<cadcam::qvContainerMesh<float>>& mesh)
{
    Guarded("LogStockMesh", [&] { LogMesh(mesh, true); });
}

void qvvNcLogger::LogTargetMesh(const misc::qvAutoPointer<cadcam::qvContainerMesh<float>>& mesh)
{
    Guarded("LogTargetMesh", [&] { LogMesh(mesh, false); });
}

// Writes the mesh to an STL file of its own and then a record with its path, such as
// run_stock_0.stl in the log folder for the first stock. If the STL writer throws, there is no
// record and the number stays. The mesh must not be null while logging is on.
void qvvNcLogger::LogMesh(const misc::qvAutoPointer<cadcam::qvContainerMesh<float>>& mesh,
                          bool stock)
{
    const std::shared_ptr<const qvvEngineDebug> settings = EnabledSettings();
    if (!settings)
        return;
    // Stocks and targets count separately, so a stock and a target may both have number 0 and
    // differ by the middle part of the name.
    std::atomic<unsigned>& number = stock ? s_stockFileNumber : s_targetFileNumber;
    const std::string path = FolderOf(*settings) + settings->NCLogFileNameRoot +
                             (stock ? "_stock_" : "_target_") + std::to_string(number.load()) +
                             ".stl";
    // Under its own name: file names are case-sensitive here.
    cadcam::WriteMeshSTL(misc::qvFileName(path, false), *mesh, false);
    // The number moves once the file exists, so a later mesh never replaces it.
    ++number;
    // The STL file stays on disk even if the log cannot be opened; only the record is lost.
    if (!OpenForAppend(*settings))
        return;
    {
        FileCloser closer(*this);
        *m_stream << (stock ? "STOCKFILE " : "TARGETFILE ") << path << " " << kEndOfLine;
    }
}

void qvvNcLogger::LogTool(const misc::qvAutoPointer<cadcam::qvTool>& tool)
{
    if (tool.IsNull())
        return;
    Guarded("LogTool",
            [&]
            {
                const std::shared_ptr<const qvvEngineDebug> settings = EnabledSettings();
                if (!settings || !OpenForAppend(*settings))
                    return;
                {
                    FileCloser closer(*this);
                    // Made after OpenForAppend, which may have put a new stream into m_stream; a
                    // visitor made earlier would hold the old one.
                    qvvToolExportNcLoggerVisitor visitor(m_stream);
                    tool->AcceptVisitor(visitor);
                }
            });
}

// The null centre and axis are allowed because LogMove reads them only for circular moves.
void qvvNcLogger::LogLinearMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end,
                                bool rapid)
{
    Guarded("LogLinearMove",
            [&] { LogMove(start, end, kLinearMove, rapid, 0.0f, 0.0f, nullptr, nullptr); });
}

// A rapid thread move is labelled RAPID instead of THREAD but still carries its pitch and offset.
void qvvNcLogger::LogThreadMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end,
                                float pitch, float offset, bool rapid)
{
    Guarded("LogThreadMove",
            [&] { LogMove(start, end, kThreadMove, rapid, pitch, offset, nullptr, nullptr); });
}

void qvvNcLogger::LogCircularMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end,
                                  bool rapid, float centerX, float centerY, float centerZ,
                                  float axisX, float axisY, float axisZ)
{
    const float center[3] = {centerX, centerY, centerZ};
    const float axis[3] = {axisX, axisY, axisZ};
    Guarded("LogCircularMove",
            [&] { LogMove(start, end, kCircularMove, rapid, 0.0f, 0.0f, center, axis); });
}

// Leaves out the position, because arc records put the centre between the position and these
// fields. The log must be open.
void qvvNcLogger::WriteFrameFields(const MATH::Frame<float>& frame)
{
    const cadcam::qvTPoint3d<float> axis = ToolAxis(frame);
    *m_stream << " TX " << axis.x << " TY " << axis.y << " TZ " << axis.z << " ROLL "
              << GetToolRollAngle(frame);
}

void qvvNcLogger::LogMove(const MATH::Frame<float>& start, const MATH::Frame<float>& end, int kind,
                          bool rapid, float pitch, float offset, const float center[3],
                          const float axis[3])
{
    const std::shared_ptr<const qvvEngineDebug> settings = EnabledSettings();
    if (!settings || !OpenForAppend(*settings))
        return;
    {
        FileCloser closer(*this);
        misc::qvOFStream& out = *m_stream;
        const auto writePosition = [&out](const MATH::Frame<float>& frame)
        {
            out << " X " << frame.m_position.x << " Y " << frame.m_position.y << " Z "
                << frame.m_position.z;
        };
        // A start is written only where the path has a gap. After a move from A to B, one from B
        // to C needs no MOVE record, while one from D to E gets a MOVE to D first.
        if (!IsSameFrame(start, m_lastFrame))
        {
            out << "MOVE ";
            writePosition(start);
            WriteFrameFields(start);
            out << " ; " << kEndOfLine;
        }
        if (settings->NCLogFileType != kClFileType)
        {
            if (kind == kLinearMove)
            {
                out << (rapid ? "RAPID " : "CUT ");
                writePosition(end);
                WriteFrameFields(end);
                out << " ; " << kEndOfLine;
            }
            else if (kind == kThreadMove)
            {
                out << (rapid ? "RAPID " : "THREAD ");
                writePosition(end);
                WriteFrameFields(end);
                out << " THREADPITCH " << pitch << " THREADOFFSET " << offset << " ; "
                    << kEndOfLine;
            }
            else
            {
                const cadcam::qvTPoint3d<float> endAxis = ToolAxis(end);
                // The sign tells whether the arc axis points the same way as the tool axis at the
                // end. A tool axis of (0, 0, 1) with an arc axis of (0, 0, -1) gives -1 and so
                // ARCCL; perpendicular axes give 0 and count as ARCCC. The rapid flag plays no
                // part here.
                const float dot = endAxis.x * axis[0] + endAxis.y * axis[1] + endAxis.z * axis[2];
                out << (dot >= 0 ? "ARCCC " : "ARCCL ");
                writePosition(end);
                out << " CX " << center[0] << " CY " << center[1] << " CZ " << center[2];
                WriteFrameFields(end);
                out << " ; " << kEndOfLine;
            }
        }
        else if (kind == kLinearMove)
        {
            // Thread and circular moves have no branch for CL files and add nothing here, so the
            // block number counts linear moves only.
            const cadcam::qvTPoint3d<float> startAxis = ToolAxis(start);
            out << "GOTO/" << start.m_position.x << "," << start.m_position.y << ","
                << start.m_position.z << "," << startAxis.x << "," << startAxis.y << ","
                << startAxis.z << " $$  TP=TP_MODEL-2 Proc. CLEANUP =2  Blk. =" << s_clBlockNumber++
                << kEndOfLine;
        }
        // Reached only when the record was written without an exception. After a throw, or while
        // logging is off, the old frame remains, so the next logged move writes its start unless
        // it begins at that old frame.
        m_lastFrame = end;
    }
}

float qvvNcLogger::GetToolRollAngle(const MATH::Frame<float>& frame)
{
    const MATH::Quaternion<float>& q = frame.m_orientation;
    const cadcam::qvTPoint3d<float> axis = q.Rotate(cadcam::qvTPoint3d<float>(0, 0, 1));
    // An orientation with the same tool axis but a roll of 0, used as the reference the real
    // orientation is measured against.
    const MATH::Quaternion<float> unrolled = MATH::Quaternion<float>::FromDirection(axis, 0.0f);
    // Since q equals unrolled times roll, this leaves just the turn about the tool's own Z axis.
    // The direction it gives to X then holds the angle.
    const MATH::Quaternion<float> roll = unrolled.Inverse() * q;
    const cadcam::qvTPoint3d<float> x = roll.Rotate(cadcam::qvTPoint3d<float>(1, 0, 0));
    const float angle = static_cast<float>(GetPolarAngle(x.y, x.x));
    // Degrees in the mixed range of GetPolarAngle, so a roll can come out negative in one place
    // and as 270 in another.
    return angle * 180.0f / kRollPi;
}

// Writes the contour with its Y values lowered by offset, then sets offset to this contour's own
// top. With offset 20, a contour from Y 20 to 50 is written as 0 to 30 and offset becomes 50, so
// each tool part starts from the top of the one before.
void qvvNcLogger::Contour_Serialize(misc::qvOFStream& stream,
                                    const cadcam::qv2dContour<double>& contour, double& offset)
{
    for (const auto& element : contour.GetElements())
    {
        if (const auto* line = dynamic_cast<const cadcam::qv2dLine<double>*>(element.GetPointer()))
        {
            const auto start = line->GetStartPoint();
            const auto end = line->GetEndPoint();
            WriteLine2d(stream, "line ps ", start->GetX(), start->GetY() - offset, end->GetX(),
                        end->GetY() - offset);
        }
        else if (const auto* arc =
                     dynamic_cast<const cadcam::qv2dArc<double>*>(element.GetPointer()))
        {
            // Only the centre is shifted; radius and angles do not change when an arc is moved.
            const auto center = arc->GetCenter();
            stream << "arc pc " << center->GetX() << " " << (center->GetY() - offset) << " "
                   << "ra " << arc->GetRadius() << " "
                   << "astart " << arc->GetStartAngle() << " "
                   << "asweep " << arc->GetSweepAngle() << " " << kEndOfLine;
        }
        else
        {
            // An unknown element is left out, and the rest of the contour is still written.
            QVV_DEBUG_LOG("qvvNcLogger::Contour_Serialize - Error: unknown shape within contour");
        }
    }
    // Assigned, not added: the bounding box is in the unshifted coordinates of the tool, as are
    // the elements of the next part.
    offset = contour.GetBoundingBox().m_max.y;
}

// ---------------------------------------------------------------------------

qvvNcLogger::qvvToolExportNcLoggerVisitor::qvvToolExportNcLoggerVisitor(
    const misc::qvAutoPointer<misc::qvOFStream>& stream)
    : m_stream(stream)
{
}

void qvvNcLogger::qvvToolExportNcLoggerVisitor::Visit(const cadcam::qvWireTool& tool)
{
    *m_stream << "WTOOL " << tool.GetFirstValue() << " " << tool.GetSecondValue() << kEndOfLine;
}

void qvvNcLogger::qvvToolExportNcLoggerVisitor::Visit(const cadcam::qvLatheTool& tool)
{
    const misc::qvAutoPointer<cadcam::qvSolidDefinition<double>>& solid =
        tool.GetInsert().GetSolidDefinition();
    const auto* extruded =
        dynamic_cast<const cadcam::qvExtrudedSolidDefinition<double>*>(solid.GetPointer());
    // A cast that fails or a null solid both give null here. The tests come before the first
    // write, so an insert that cannot be described leaves no started record.
    if (extruded == nullptr || extruded->GetContourSet().m_contours.empty() ||
        extruded->GetContourSet().m_contours.front().IsEmpty())
    {
        QVV_DEBUG_LOG("Warning: non-revolved tool not serialized yet!");
        return;
    }
    // Only the first contour of the set is written; further ones are ignored.
    const cadcam::qv2dPolyLine<double>& profile = extruded->GetContourSet().m_contours.front();
    misc::qvOFStream& out = *m_stream;
    out << "LATHETOOL GENERIC " << kEndOfLine;
    for (auto segment = profile.SegmentsBegin(); segment != profile.SegmentsEnd(); segment++)
    {
        const misc::qvAutoPointer<cadcam::qv2dLine<double>> line = *segment;
        const auto start = line->GetStartPoint();
        const auto end = line->GetEndPoint();
        out << "Line ps " << start->GetX() << " " << start->GetY() << " "
            << "pe " << end->GetX() << " "
            << " " << end->GetY() << " " << kEndOfLine;
    }
    out << ";" << kEndOfLine;
}

// The second field is the corner radius, which for a ball shape is half the diameter: a diameter
// of 10 gives 5.
void qvvNcLogger::qvvToolExportNcLoggerVisitor::Visit(const cadcam::qvSpherMill& tool)
{
    *m_stream << "TOOL " << tool.GetDiameter() << " " << tool.GetDiameter() / 2 << " "
              << tool.GetFluteLength() << " ; " << kEndOfLine;
}

// Same fields as the other mills, with the corner radius as a literal 0.0 that the stream's
// precision does not touch.
void qvvNcLogger::qvvToolExportNcLoggerVisitor::Visit(const cadcam::qvEndMill& tool)
{
    *m_stream << "TOOL " << tool.GetDiameter() << " "
              << "0.0"
              << " " << tool.GetFluteLength() << " ; " << kEndOfLine;
}

void qvvNcLogger::qvvToolExportNcLoggerVisitor::Visit(const cadcam::qvBullMill& tool)
{
    *m_stream << "TOOL " << tool.GetDiameter() << " " << tool.GetCornerRadius() << " "
              << tool.GetFluteLength() << " ; " << kEndOfLine;
}

// Reached by a revolved tool whose type has no more specific overload. The exception ends in
// Guarded of LogTool as a debug line, with nothing written for the tool.
void qvvNcLogger::qvvToolExportNcLoggerVisitor::Visit(const cadcam::qvRevolvedTool&)
{
    throw misc::qvException(1, "Tool not registered in the visitor pattern!", nullptr);
}

void qvvNcLogger::qvvToolExportNcLoggerVisitor::WriteGenericTool(const cadcam::qvTool& tool)
{
    // All four are made before anything is written: a failing one leaves no
    // half record.
    const cadcam::qvProfilePartFlags parts[4] = {
        cadcam::qvProfilePartFlags(true, false, false, false),
        cadcam::qvProfilePartFlags(false, true, false, false),
        cadcam::qvProfilePartFlags(false, false, true, false),
        cadcam::qvProfilePartFlags(false, false, false, true),
    };
    // Runs parallel to the parts above: index i must mean the same part in both arrays.
    const char* const labels[4] = {"CUTTING ", "NONCUTTING ", "ARBOR ", "HOLDER "};
    misc::qvAutoPointer<cadcam::qv2dContour<double>> contours[4];
    for (int i = 0; i < 4; ++i)
        contours[i] = cadcam::qvToolProfileContourExtractor(tool, parts[i]).GetContour();

    misc::qvOFStream& out = *m_stream;
    out << "GENERICTOOL " << kEndOfLine;
    // Carried from part to part by Contour_Serialize; the first part written keeps its Y values
    // because this starts at 0.
    double offset = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        // A missing part gets no label and leaves offset alone, so the next one is measured from
        // the last part that was written.
        if (contours[i].IsNull() || contours[i]->IsEmpty())
            continue;
        out << labels[i] << kEndOfLine;
        Contour_Serialize(out, *contours[i], offset);
    }
    out << ";" << kEndOfLine;
}

// Generic tools and the predefined types without a record of their own.
void qvvNcLogger::qvvToolExportNcLoggerVisitor::VisitOther(const cadcam::qvTool& tool, const char*)
{
    // The name argument is not used; the shape is described by its contours alone.
    WriteGenericTool(tool);
}

} // namespace Verifier
