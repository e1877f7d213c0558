// qvpost as a user runs it: the program is started on job files written
// here, and its outputs are checked against kinematics worked out apart
// from the post library.
#include "foundation/misc/qvBOBasicTypes.h"
#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "post/kernel/qvMachDefReader.h"
#include "post/library/qvPostedTP.h"
#include "post/tests/four_axis_oracle.h"
#include "programs/hostkit/qvHostCommandLine.h"
#include "programs/hostkit/qvHostOutputFolder.h"
#include "programs/hostkit/qvHostProgressBar.h"
#include "programs/qvpost/qvPostOptions.h"
#include "programs/qvpost/qvPostRun.h"
#include "testing/qvBinaryToolRecordWriters.h"
#include "testing/qvPostKinematics.h"
#include "testing/qvPostSampleJob.h"
#include "testing/qvPostToolPaths.h"
#include "testing/qvRunProgram.h"
#include "testing/qvTempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace test_qvpost
{

namespace fs = std::filesystem;

namespace
{

using qvtest::PostToolPathBuilder;
using P = cadcam::qvTPoint3d<double>;
using MovePointer = cadcam::qvMovePointer;
using qvtest::kinematics::ToV;
using qvtest::kinematics::V;

constexpr double kPi = 3.14159265358979323846;
// The CSV's six decimals.
constexpr double kCsvTolerance = 2e-6;
const auto kMetric = measures::qvUnitsFactory::METRIC;
// Used for the mismatch cases of the bad-input test: an inch path and an inch tool against a
// metric machine.
const auto kInch = measures::qvUnitsFactory::INCH;

// ------------------------------------------------------------------ machines

struct RotaryAxis
{
    std::string name;
    std::string pos; // "head" or "table"
    P direction;
    // Any point the axis passes through, written as rzx, rzy and rzz. It matters for the two
    // coordinates across the axis; moving it along the direction changes nothing.
    P point;
    // Both ends of the travel are in degrees, in the order minimum, maximum; the braced
    // initialisers below rely on this member order.
    double minimum;
    double maximum;
};

// A post-definition file: X, Y, Z on the head from (0, 0, zmin) to the
// given maxima, spindle +Z, and the rotary axes in order.
std::string MachineXml(const std::string& units, const P& minimum, const P& maximum,
                       const std::vector<RotaryAxis>& rotaries)
{
    // Fixed notation with eight decimals keeps exponents out of the XML, so a limit of 2000 is
    // written as 2000.00000000.
    auto number = [](double v)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.8f", v);
        return std::string(text);
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n<machine_definition>\n"
                      "<machine_data name=\"m.xml\" version=\"1.7\" units=\"" +
                      units +
                      "\" />\n<post_definition>\n<post_settings id=\"m\">\n"
                      "<post_data detection_mode=\"manual_mode\" />\n"
                      "<machine_dynamics feed_rate=\"5000.00\" rapid_rate=\"10000.00\" "
                      "tool_change_time=\"5.00\" />\n"
                      "<axis id=\"tool\" type=\"spindle\" x=\"0\" y=\"0\" z=\"1\" />\n";
    const char* const names[] = {"X", "Y", "Z"};
    // Shared by the translations and the rotaries, each group counting from "first" again. With
    // three entries here, the rotaries list may hold at most three axes.
    const char* const orders[] = {"first", "second", "third"};
    const double mins[] = {minimum.x, minimum.y, minimum.z};
    const double maxs[] = {maximum.x, maximum.y, maximum.z};
    // The direction is the unit vector of the loop index: i = 1 writes x="0" y="1" z="0" with the
    // second minimum and maximum, which gives the Y axis.
    for (int i = 0; i < 3; ++i)
        xml += std::string("<axis id=\"") + names[i] + "\" type=\"translation\" order=\"" +
               orders[i] + "\" pos=\"head\" x=\"" + (i == 0 ? "1" : "0") + "\" y=\"" +
               (i == 1 ? "1" : "0") + "\" z=\"" + (i == 2 ? "1" : "0") + "\" minvalue=\"" +
               number(mins[i]) + "\" maxvalue=\"" + number(maxs[i]) + "\" />\n";
    // The position in the list becomes the order attribute, so {C, A} makes C the first rotary
    // axis. The tests that read C as the chain's first angle and A as its second depend on it.
    for (size_t i = 0; i < rotaries.size(); ++i)
    {
        const RotaryAxis& r = rotaries[i];
        xml += "<axis id=\"" + r.name + "\" type=\"rotation\" order=\"" + orders[i] + "\" pos=\"" +
               r.pos + "\" x=\"" + number(r.direction.x) + "\" y=\"" + number(r.direction.y) +
               "\" z=\"" + number(r.direction.z) + "\" minvalue=\"" + number(r.minimum) +
               "\" maxvalue=\"" + number(r.maximum) + "\" rzx=\"" + number(r.point.x) +
               "\" rzy=\"" + number(r.point.y) + "\" rzz=\"" + number(r.point.z) + "\" />\n";
    }
    return xml + "<use tool_name=\"tool\" workpiece_name=\"workpiece\" />\n"
                 "</post_settings>\n</post_definition>\n</machine_definition>\n";
}

// Without rotary axes the list is empty and the loop over them writes nothing. The maximum of X is
// a parameter so that the limit tests can name the end of travel they step over.
std::string Mill3x(double xMax = 500.0, const std::string& units = "metric")
{
    return MachineXml(units, P(-500, -400, -600), P(xMax, 400, 600), {});
}

// The axis runs along X, so the 20 and the -30 are what move it off the origin. A posting that
// turned the table about the origin instead would give other Y and Z values than the oracle does.
const P kTableAxisPoint(100.0, 20.0, -30.0);

// An A table about X through kTableAxisPoint.
std::string Mill4x(double limit = 360.0)
{
    // The travel is symmetric: a limit of 400 gives -400 to 400, 800 degrees in all. The rewind
    // test picks its winding to be longer than that.
    return MachineXml("metric", P(-2000, -2000, -2000), P(2000, 2000, 2000),
                      {{"A", "table", P(1, 0, 0), kTableAxisPoint, -limit, limit}});
}

// Describes to the oracle the same axis that Mill4x writes into the XML. Direction and point must
// change in both places together, or the rows would be compared with a different machine.
four_axis_oracle::Machine4 Oracle4x()
{
    four_axis_oracle::Machine4 m;
    m.configuration = 1;
    m.axis = P(1, 0, 0);
    m.axisPoint = kTableAxisPoint;
    return m;
}

// ------------------------------------------------------------------- jobs

misc::qvAutoPointer<cadcam::qvTool> BallMill(measures::qvUnitsFactory::Units units = kMetric)
{
    // Holder 30 high, shoulder 45, arbor 15: a compensation of 90.
    return misc::qvAutoPointer<cadcam::qvTool>(new cadcam::qvSpherMill(
        6.0, cadcam::qvHolderDefinition<double>(40, 30, units), 45, 25,
        cadcam::qvArborDefinition<double>(16, 15, units),
        cadcam::qvTypedRevolvedTool::qvShoulderDefinitionExtender(6.0, 25, units), units));
}
// Has to follow the heights in BallMill: 30 + 45 + 15. It applies to runs without --tlc, where a
// tip at z = -1.5 with an origin z of 4 is expected at machine Z = 92.5.
constexpr double kBallMillCompensation = 90.0;

// The tool turned by angle (degrees) about +X from +Z.
P TurnedAboutX(double degrees)
{
    // At 0 degrees this gives (0, 0, 1), at 90 degrees (0, -1, 0); the result has unit length for
    // every angle, and X stays 0 because the turn is about X.
    const double t = degrees * kPi / 180.0;
    return P(0.0, -std::sin(t), std::cos(t));
}

struct Csv
{
    std::vector<std::string> header;
    // Every field is kept as a number, flags such as inserted and rapid included, which is why the
    // tests compare those with 0.0 and 1.0.
    std::vector<std::vector<double>> rows;

    // A missing column marks the test as failed and yields index 0, so the caller carries on with
    // the first column instead of stopping there.
    size_t Column(const std::string& name) const
    {
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return i;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // The row index is not checked here. Callers loop up to rows.size() or assert the number of
    // rows first.
    double At(size_t row, const std::string& name) const { return rows[row][Column(name)]; }
};

std::vector<std::string> Split(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    // getline yields no field after a trailing separator: "1,2," gives two fields, not three, and
    // an empty line gives none. ReadCsv compares the count with the header, so a row with an empty
    // last column shows up there.
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

// A job in a folder of its own: the program runs in work/, its inputs lie
// in inputs/.
class Job
{
public:
    Job()
    {
        // m_folder is constructed before this body runs, although it is declared at the end of the
        // class. The work folder starts empty and the inputs lie outside it, so whatever
        // WorkEntries lists was put there by a run.
        fs::create_directory(m_folder.File("inputs"));
        fs::create_directory(m_folder.File("work"));
    }

    std::string Input(const std::string& name) const { return m_folder.File("inputs/" + name); }
    std::string Work() const { return m_folder.File("work"); }
    // Valid for runs that use the default output folder. A test that passes --out has to build its
    // own path from Work().
    std::string Out(const std::string& name) const { return Work() + "/qvpost-out/" + name; }

    void WritePath(const cadcam::qvToolPath& path, const std::string& name = "toolpath.bin")
    {
        // A failed ASSERT in a helper returns from the helper, not from the test, so after a
        // failed write the test still goes on to start the program.
        ASSERT_TRUE(qvtest::WriteBinaryToolPathRecordFile(Input(name).c_str(), path));
    }
    void WriteTool(const cadcam::qvTool& tool, const std::string& name = "tool.bin")
    {
        ASSERT_TRUE(qvtest::WriteBinaryToolRecordFile(Input(name).c_str(), tool));
    }
    void WriteMachine(const std::string& xml, const std::string& name = "machine.xml")
    {
        // The text is written as given, without a check that it is well formed; the bad-input test
        // uses this for its broken file.
        qvtest::WriteFileBytes(Input(name), xml);
    }

    // qvpost with the job's three inputs and the extra arguments.
    int Run(const std::vector<std::string>& extra = {})
    {
        // The three inputs come first and the extra arguments last. A test may therefore name an
        // option a second time, as the one that passes --machine again for a file that does not
        // exist and expects exit 1.
        std::vector<std::string> arguments = {
            QVPOST_PATH,       "--toolpath", Input("toolpath.bin"), "--tool",
            Input("tool.bin"), "--machine",  Input("machine.xml")};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunRaw(arguments);
    }
    int RunRaw(const std::vector<std::string>& arguments)
    {
        // The program starts with work/ as its current folder, so relative output names such as
        // qvpost-out or out/ land there. Tests that run one job several times expect m_errors to
        // hold the text of the latest run alone.
        return qvtest::RunProgramIn(arguments, Work(), m_errors);
    }

    const std::string& Errors() const { return m_errors; }

    Csv ReadCsv() const
    {
        Csv csv;
        std::ifstream in(Out("moves.csv"));
        std::string line;
        // If the file is absent, this records a failure and the header and the rows stay empty;
        // the loops over rows then do nothing, and the test still counts as failed.
        EXPECT_TRUE(std::getline(in, line)) << "no moves.csv";
        csv.header = Split(line, ',');
        while (std::getline(in, line))
        {
            std::vector<double> row;
            // strtod turns text that is no number into 0 without complaint, so a mistaken field
            // shows up through the value checks of the tests, not here.
            for (const std::string& field : Split(line, ','))
                row.push_back(std::strtod(field.c_str(), nullptr));
            EXPECT_EQ(csv.header.size(), row.size()) << line;
            csv.rows.push_back(row);
        }
        return csv;
    }
    std::string Text() const { return qvtest::ReadFileBytes(Out("report.txt")); }
    std::string Json() const { return qvtest::ReadFileBytes(Out("report.json")); }

    // The number after "key": in report.json (the first one).
    double JsonNumber(const std::string& key) const
    {
        const std::string json = Json();
        // The quotes and the colon belong to the search text, so "posted" cannot match inside a
        // longer key. The single space after the colon is required too: a change in the report's
        // spacing makes every lookup fail.
        const std::string wanted = "\"" + key + "\": ";
        const size_t at = json.find(wanted);
        if (at == std::string::npos)
        {
            // The failure is what counts. The -1 keeps the caller's comparison going, and it
            // differs from the counts the tests expect, which are 0 or more.
            ADD_FAILURE() << "no " << key << " in report.json";
            return -1.0;
        }
        // Conversion stops at the first character that cannot belong to the number, such as the
        // comma or line break after it.
        return std::strtod(json.c_str() + at + wanted.size(), nullptr);
    }

    // What the program's folder holds besides nothing.
    std::vector<std::string> WorkEntries() const
    {
        // Lists the top level only. A successful default run therefore shows as the single entry
        // qvpost-out, however many files that folder holds.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Work()))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    qvtest::TempFolder m_folder;
    std::string m_errors;
};

// The JSON string's text with its escapes undone.
std::string JsonUnescaped(const std::string& json)
{
    std::string out;
    for (size_t i = 0; i < json.size(); ++i)
    {
        // A backslash at the very end has no partner and is copied as it is, which also keeps the
        // read of the next character inside the string.
        if (json[i] != '\\' || i + 1 == json.size())
        {
            out += json[i];
            continue;
        }
        const char c = json[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// The source index of each non-inserted row, in order.
std::vector<int> SourceRows(const Csv& csv)
{
    // Duplicates and order are kept, so comparing the result with 0, 1, 2 and so on proves at once
    // that no path move is lost, repeated or moved.
    std::vector<int> sources;
    for (size_t r = 0; r < csv.rows.size(); ++r)
        if (csv.At(r, "inserted") == 0.0)
            sources.push_back(int(csv.At(r, "source")));
    return sources;
}

// ---------------------------------------------------------------- 3 axes

TEST(Qvpost, ThreeAxisRowsFollowTheToolPathAndTheClosedForm)
{
    Job job;
    std::vector<MovePointer> cut, link;
    std::vector<P> points;
    // The three coordinates repeat with different periods, so swapped axes or shifted rows do not
    // pass unseen. Point 5, for example, is (50, 3, -3).
    for (int i = 0; i < 12; ++i)
        points.push_back(P(10.0 * i, 3.0 * (i % 4), -1.5 * (i % 3)));
    for (int i = 0; i < 8; ++i)
        cut.push_back(qvtest::Move3ax(points[i], P(0, 0, 1), 800.0));
    for (int i = 8; i < 12; ++i)
        link.push_back(qvtest::Move3ax(points[i], P(0, 0, 1), 0.0, true));
    // Sources 0 to 7 are the contour's cutting moves and 8 to 11 the rapid moves of a link of type
    // 1; the type and rapid checks below split the rows at 8.
    job.WritePath(*PostToolPathBuilder().Contour().Lines(cut).Link(1).Lines(link).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill3x());
    // Must equal the text passed to --origin in the next line; the closed form below adds it to
    // each tip.
    const P origin(1.5, -2.0, 4.0);
    ASSERT_EQ(0, job.Run({"--origin", "1.5,-2,4"})) << job.Errors();
    EXPECT_EQ("", job.Errors());
    const Csv csv = job.ReadCsv();
    // Seven fixed columns come first, then one per machine axis, then tip and orientation. With X,
    // Y and Z at 7 to 9, the first rotary axis of a larger machine stands at column 10, which
    // later tests check.
    const std::vector<std::string> expectedHeader = {
        "index", "source", "inserted", "type",  "rapid", "feed", "time", "X",
        "Y",     "Z",      "tip_x",    "tip_y", "tip_z", "i",    "j",    "k"};
    EXPECT_EQ(expectedHeader, csv.header);
    // No duplicates: one row of its own per tool-path move, in order.
    std::vector<int> expectedSources;
    for (int i = 0; i < 12; ++i)
        expectedSources.push_back(i);
    EXPECT_EQ(expectedSources, SourceRows(csv));
    for (size_t r = 0; r < csv.rows.size(); ++r)
    {
        SCOPED_TRACE(r);
        EXPECT_EQ(double(r), csv.At(r, "index"));
        const P tip(csv.At(r, "tip_x"), csv.At(r, "tip_y"), csv.At(r, "tip_z"));
        // Without rotary axes the machine position is tip plus origin, and the tool length adds to
        // Z alone because the spindle points along +Z. For point 5 that makes X = 51.5, Y = 1 and
        // Z = -3 + 4 + 90 = 91.
        EXPECT_NEAR(tip.x + origin.x, csv.At(r, "X"), kCsvTolerance);
        EXPECT_NEAR(tip.y + origin.y, csv.At(r, "Y"), kCsvTolerance);
        EXPECT_NEAR(tip.z + origin.z + kBallMillCompensation, csv.At(r, "Z"), kCsvTolerance);
        EXPECT_EQ(1.0, csv.At(r, "k"));
        // Inserted rows had to meet the closed form above, but they need not stand on a path
        // point, so the comparison with the source move is skipped for them.
        if (csv.At(r, "inserted") != 0.0)
            continue;
        const int source = int(csv.At(r, "source"));
        EXPECT_NEAR(points[source].x, tip.x, kCsvTolerance);
        EXPECT_NEAR(points[source].y, tip.y, kCsvTolerance);
        EXPECT_NEAR(points[source].z, tip.z, kCsvTolerance);
        EXPECT_EQ(source < 8 ? 6.0 : 1.0, csv.At(r, "type"));
        EXPECT_EQ(source < 8 ? 0.0 : 1.0, csv.At(r, "rapid"));
    }
    EXPECT_EQ(12, job.JsonNumber("toolpath"));
    EXPECT_EQ(double(csv.rows.size()), job.JsonNumber("posted"));
    EXPECT_NE(std::string::npos, job.Text().find("within the machine limits"));
    EXPECT_NE(std::string::npos, job.Text().find("kind                 3-axis"));
    EXPECT_NE(std::string::npos, job.Text().find("reading mode         post definition"));
    // The machining time is the moves' times summed, in seconds, and says so.
    double seconds = 0.0;
    // Inserted rows count too, since the machine spends time on them. Each time is rounded to six
    // decimals, so the sum errs far below the millisecond that the report prints.
    for (size_t r = 0; r < csv.rows.size(); ++r)
        seconds += csv.At(r, "time");
    char line[64];
    std::snprintf(line, sizeof line, "  machining            %.3f s\n", seconds);
    EXPECT_NE(std::string::npos, job.Text().find(line)) << job.Text();
}

TEST(Qvpost, TheToolLengthOptionReplacesTheToolsCompensation)
{
    Job job;
    job.WritePath(*PostToolPathBuilder().Contour().Lines({qvtest::Move3ax(P(1, 2, 3))}).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill3x());
    ASSERT_EQ(0, job.Run({"--tlc", "12.5"})) << job.Errors();
    const Csv csv = job.ReadCsv();
    ASSERT_EQ(1u, csv.rows.size());
    // The origin defaults to zero, so Z is the tip's 3 plus 12.5. Had the tool's own compensation
    // been kept, Z would be 93.
    EXPECT_NEAR(15.5, csv.At(0, "Z"), kCsvTolerance);
    EXPECT_EQ(12.5, job.JsonNumber("tool_length"));
}

// 5 mm beyond X's travel: the library's text in both reports; refused with
// exit 2 and no moves when the posting enforces translation limits.
TEST(Qvpost, BeyondTheTravelOfXTheReportsGiveTheLimitText)
{
    // The whole text is compared, so its blank line, the tab and the two decimals are part of what
    // the test pins down.
    const std::string message =
        "The machine limits are reached and exceeded for:\n\n\tX = 505.00 (max.500.00)";
    struct Case
    {
        const char* limits;
        int exit;
        bool moves;
    };
    // With limits 0 the run is posted and only reported as beyond the travel; with 1 and 3 it is
    // refused. In all three cases the same text must reach the reports, so it cannot depend on
    // moves.csv being written.
    for (const Case& c : {Case{"0", 0, true}, Case{"1", 2, false}, Case{"3", 2, false}})
    {
        SCOPED_TRACE(c.limits);
        Job job;
        // Only the middle move is beyond X's 500. The moves at 400 and 450 are within it, so the
        // text has to come from the largest value on the path, not from the first or last move.
        job.WritePath(*PostToolPathBuilder()
                           .Contour()
                           .Lines({qvtest::Move3ax(P(400, 0, 0), P(0, 0, 1), 500.0),
                                   qvtest::Move3ax(P(505, 0, 0), P(0, 0, 1), 500.0),
                                   qvtest::Move3ax(P(450, 0, 0), P(0, 0, 1), 500.0)})
                           .Get());
        job.WriteTool(*BallMill());
        job.WriteMachine(Mill3x(500.0));
        EXPECT_EQ(c.exit, job.Run({"--limits", c.limits, "--tlc", "0"})) << job.Errors();
        const std::string text = job.Text();
        const size_t at = text.find(message);
        // Has to be an ASSERT: the next check indexes text from this position, which would be
        // meaningless if the message had not been found.
        ASSERT_NE(std::string::npos, at) << text;
        // Only X is named.
        EXPECT_EQ('\n', text[at + message.size()]);
        // In the JSON the line breaks and the tab are escaped, so the file is unescaped before the
        // search. The added quote demands that the string ends right after X, with no further
        // axis.
        EXPECT_NE(std::string::npos, JsonUnescaped(job.Json()).find(message + "\""));
        EXPECT_EQ(c.moves, fs::exists(job.Out("moves.csv")));
        if (c.exit == 2)
        {
            // One line break in the whole of stderr means one line of text, and the find result of
            // 0 below means that it starts with the program's name.
            EXPECT_EQ(1u, std::count(job.Errors().begin(), job.Errors().end(), '\n'))
                << job.Errors();
            EXPECT_EQ(0u, job.Errors().find("qvpost: "));
        }
    }
}

// ---------------------------------------------------------------- 4 axes

TEST(Qvpost, FourAxisRowsMeetTheForwardChainOfTheTable)
{
    Job job;
    std::vector<MovePointer> moves;
    std::vector<P> points, axes;
    for (int i = 0; i < 10; ++i)
    {
        points.push_back(P(5.0 * i, 10.0 + i, 20.0 - i));
        // The tilt runs from 0 to 81 degrees in steps of 9. Tip and tilt change together, so an
        // error in how the table carries the tip appears in both Y and Z.
        axes.push_back(TurnedAboutX(9.0 * i));
        moves.push_back(qvtest::Move5ax(points.back(), axes.back(), 700.0));
    }
    job.WritePath(*PostToolPathBuilder().Contour().Lines(moves).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill4x());
    const P origin(3.0, 4.0, 5.0);
    ASSERT_EQ(0, job.Run({"--origin", "3,4,5", "--tlc", "25"})) << job.Errors();
    const Csv csv = job.ReadCsv();
    // Interpolation may add rows between the path's ten, so only the lower bound is fixed here;
    // SourceRows then checks the path moves exactly.
    ASSERT_GE(csv.rows.size(), 10u);
    EXPECT_EQ("A", csv.header[10]);
    std::vector<int> expectedSources;
    for (int i = 0; i < 10; ++i)
        expectedSources.push_back(i);
    EXPECT_EQ(expectedSources, SourceRows(csv));
    const four_axis_oracle::Machine4 machine = Oracle4x();
    for (size_t r = 0; r < csv.rows.size(); ++r)
    {
        SCOPED_TRACE(r);
        const long double angle = csv.At(r, "A");
        const P tip(csv.At(r, "tip_x"), csv.At(r, "tip_y"), csv.At(r, "tip_z"));
        // Works forward from the row's own angle and tip to the machine position. No angle has to
        // be solved for, so the test does not depend on which of several valid angles the posting
        // chose.
        const V machinePosition =
            four_axis_oracle::OracleMachinePosition(machine, ToV(origin), 25.0, ToV(tip), angle);
        // Looser than the CSV tolerance because the roundings of tip, angle and position add up,
        // and the angle's is multiplied by the distance from the axis.
        qvtest::kinematics::ExpectNear(P(csv.At(r, "X"), csv.At(r, "Y"), csv.At(r, "Z")),
                                       machinePosition, 1e-5, "machine");
        const V orientation = four_axis_oracle::OracleOrientation(machine, angle);
        qvtest::kinematics::ExpectNear(P(csv.At(r, "i"), csv.At(r, "j"), csv.At(r, "k")),
                                       orientation, kCsvTolerance, "orientation");
        if (csv.At(r, "inserted") != 0.0)
            continue;
        const int source = int(csv.At(r, "source"));
        qvtest::kinematics::ExpectNear(tip, ToV(points[source]), kCsvTolerance, "tip");
        // The oracle check above shows that the angle fits the written orientation; this one shows
        // that the written orientation is the one the path asked for. Either alone would miss an
        // error in the other.
        qvtest::kinematics::ExpectNear(P(csv.At(r, "i"), csv.At(r, "j"), csv.At(r, "k")),
                                       ToV(axes[source]), kCsvTolerance, "source orientation");
    }
    EXPECT_EQ(0, job.JsonNumber("rewinds"));
    EXPECT_EQ(0, job.JsonNumber("retract_approach_pairs"));
    EXPECT_EQ(0, job.JsonNumber("pole_passes"));
}

// A turn of 150 degrees between two feed moves of a 4-axis path is
// interpolated in steps of at most the angle step (3 degrees): no jump, so
// no retract and approach.
TEST(Qvpost, AFourAxisTurnIsInterpolatedNotJumped)
{
    Job job;
    std::vector<MovePointer> moves;
    // Four moves at 0 degrees and four at 150 leave a single turn, between sources 3 and 4, so
    // that the inserted rows have one place to come from.
    for (int i = 0; i < 4; ++i)
        moves.push_back(qvtest::Move5ax(P(10.0 * i, 0, 0), TurnedAboutX(0.0), 700.0));
    for (int i = 4; i < 8; ++i)
        moves.push_back(qvtest::Move5ax(P(10.0 * i, 0, 0), TurnedAboutX(150.0), 700.0));
    job.WritePath(*PostToolPathBuilder().Contour().Lines(moves).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill4x());
    ASSERT_EQ(0, job.Run({"--tlc", "0"})) << job.Errors();
    EXPECT_EQ(0, job.JsonNumber("retract_approach_pairs"));
    EXPECT_EQ(0, job.JsonNumber("rewinds"));
    const Csv csv = job.ReadCsv();
    size_t inserted = 0;
    for (size_t r = 0; r < csv.rows.size(); ++r)
    {
        SCOPED_TRACE(r);
        inserted += csv.At(r, "inserted") != 0.0;
        EXPECT_EQ(0.0, csv.At(r, "rapid"));
        if (r > 0)
        {
            // The small allowance covers the rounding of the two angles being subtracted.
            EXPECT_LE(std::fabs(csv.At(r, "A") - csv.At(r - 1, "A")), 3.0 + 1e-6);
        }
    }
    // 150 degrees in steps of at most 3 needs at least 50 steps, hence 49 moves between the two
    // ends. Smaller steps are allowed, so this is a lower bound.
    EXPECT_GE(inserted, 49u);
    EXPECT_EQ(double(inserted), job.JsonNumber("inserted"));
    // The absolute value leaves open in which direction A counts; what matters is that the two
    // ends lie the full 150 degrees apart, not the shorter way round reduced by some whole turn.
    EXPECT_NEAR(150.0, std::fabs(csv.At(csv.rows.size() - 1, "A") - csv.At(0, "A")), 1e-6);
}

// The table turns 900 degrees on an axis of +-400, more than whole turns can
// shift into its travel: the 4-axis posting that enforces all limits
// rewinds it once (with rotary limits only it refuses).
TEST(Qvpost, AnAxisWoundBeyondItsTravelIsRewoundOnce)
{
    Job job;
    std::vector<MovePointer> moves;
    // 181 moves of 5 degrees end at 900. The travel from -400 to 400 spans 800, so no shift by
    // whole turns can make the winding fit in one piece.
    for (int i = 0; i <= 180; ++i)
        moves.push_back(qvtest::Move5ax(P(0.5 * i, 0, 0), TurnedAboutX(5.0 * i), 700.0));
    job.WritePath(*PostToolPathBuilder().Contour().Lines(moves).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill4x(400.0));
    ASSERT_EQ(0, job.Run({"--limits", "3", "--tlc", "0"})) << job.Errors();
    EXPECT_EQ(1, job.JsonNumber("rewinds"));
    EXPECT_EQ(0, job.JsonNumber("retract_approach_pairs"));
    EXPECT_NE(std::string::npos, job.Text().find("within the machine limits"));
    const Csv csv = job.ReadCsv();
    // Checked on inserted rows as well, so the rewinding moves themselves may not leave the
    // travel.
    for (size_t r = 0; r < csv.rows.size(); ++r)
        EXPECT_LE(std::fabs(csv.At(r, "A")), 400.0 + 1e-9);
    std::vector<int> expectedSources;
    for (int i = 0; i <= 180; ++i)
        expectedSources.push_back(i);
    // The rewind adds rows but must not drop or repeat a path move: all 181 sources still appear
    // once and in order.
    EXPECT_EQ(expectedSources, SourceRows(csv));
    // The same job with limits 2 is refused, and the text then names A first. This run replaces
    // the reports of the run before, so Text() below reads the refusal.
    EXPECT_EQ(2, job.Run({"--limits", "2", "--tlc", "0"}));
    EXPECT_NE(std::string::npos,
              job.Text().find("The machine limits are reached and exceeded for:\n\n\tA = "));
}

// ---------------------------------------------------------------- 5 axes

const std::string kTableTable = std::string(QV_MACHINES_DIR) + "/post/mill5x_tt.xml";

// Takes the machine's geometry from the same XML file that the program reads, through the
// library's reader. The kinematics compared with it come from ForwardKinematics, which is built on
// this definition.
misc::qvAutoPointer<post::qvMachDef> ReadMachine(const std::string& file)
{
    const qvMachDefReader reader(file, "", false, false, qvMachDefReader::ReparentingsPointer(),
                                 false, true, false);
    return reader.GetMachDefBuilder().GetMachDef();
}

// The row's tip and orientation are where the chain stands the tool at the
// row's X, Y, Z, C and A.
void ExpectRowMeetsTheChain(const Csv& csv, size_t r,
                            const qvtest::kinematics::ForwardKinematics& chain)
{
    qvtest::kinematics::Axes a;
    a.x = csv.At(r, "X");
    a.y = csv.At(r, "Y");
    a.z = csv.At(r, "Z");
    // The chain takes its rotary angles by order, not by name. This holds for machines whose first
    // rotary axis is C and second is A, as in the jobs that call this function.
    a.first = csv.At(r, "C");
    a.second = csv.At(r, "A");
    const qvtest::kinematics::Pose pose = chain.InPart(a);
    // The tip's tolerance is wider than the orientation's: a rounded angle moves the tip by its
    // error times the distance from the rotary axis, while the orientation has length 1.
    qvtest::kinematics::ExpectNear(P(csv.At(r, "tip_x"), csv.At(r, "tip_y"), csv.At(r, "tip_z")),
                                   pose.tip, 1e-4, "tip");
    qvtest::kinematics::ExpectNear(P(csv.At(r, "i"), csv.At(r, "j"), csv.At(r, "k")),
                                   pose.orientation, 1e-5, "orientation");
}

// Every row of a 5-axis job, inserted ones included, stands the tool where
// its tip and orientation say, through a chain built apart from the post
// library; the rows of path moves stand it where the path does. The sample
// job crosses the pole once.
TEST(Qvpost, FiveAxisRowsGiveBackEveryTipAndOrientationThroughTheChain)
{
    Job job;
    const auto path = qvtest::PostSampleJob::MakeToolPath(3, 300);
    job.WritePath(*path);
    job.WriteTool(*qvtest::PostSampleJob::MakeTool());
    qvtest::WriteFileBytes(job.Input("machine.xml"), qvtest::ReadFileBytes(kTableTable));
    ASSERT_EQ(0, job.Run({"--origin", "2,-3,1", "--tlc", "75"})) << job.Errors();
    const Csv csv = job.ReadCsv();
    EXPECT_EQ("C", csv.header[10]);
    EXPECT_EQ("A", csv.header[11]);
    std::vector<P> points, axes;
    // Runs through contours and links in one sequence, so the position in these vectors is the
    // number that the source column refers to.
    for (auto it = path->Begin(); it != path->End(); ++it)
    {
        points.push_back((*it)->GetPosition());
        axes.push_back((*it)->GetOrientation());
    }
    const misc::qvAutoPointer<post::qvMachDef> machine = ReadMachine(kTableTable);
    // Origin and tool length must equal the --origin and --tlc of the run above. A difference
    // would shift every tip by that amount.
    const qvtest::kinematics::ForwardKinematics chain(*machine, ToV(P(2, -3, 1)), 75.0);
    int lastSource = -1;
    for (size_t r = 0; r < csv.rows.size(); ++r)
    {
        SCOPED_TRACE(r);
        ExpectRowMeetsTheChain(csv, r, chain);
        const P tip(csv.At(r, "tip_x"), csv.At(r, "tip_y"), csv.At(r, "tip_z"));
        const P axis(csv.At(r, "i"), csv.At(r, "j"), csv.At(r, "k"));
        if (csv.At(r, "inserted") != 0.0)
            continue;
        const int source = int(csv.At(r, "source"));
        // In order; a link's move that repeats the next contour's first
        // move is posted once.
        EXPECT_GT(source, lastSource);
        lastSource = source;
        qvtest::kinematics::ExpectNear(tip, ToV(points[source]), kCsvTolerance, "path tip");
        qvtest::kinematics::ExpectNear(axis, ToV(axes[source]), kCsvTolerance, "path axis");
    }
    EXPECT_EQ(1, job.JsonNumber("pole_passes"));
    EXPECT_EQ(double(csv.rows.size()), job.JsonNumber("posted"));
    // Moves at the pole take neither solution.
    EXPECT_LE(job.JsonNumber("primary") + job.JsonNumber("mirror"), double(csv.rows.size()));
    // The upper bound alone would also hold if no solution were ever counted. This lower bound
    // demands that more than nine rows in ten are assigned to one of the two.
    EXPECT_GT(job.JsonNumber("primary") + job.JsonNumber("mirror"), 0.9 * double(csv.rows.size()));
    EXPECT_NE(std::string::npos, job.Text().find("axes                 X Y Z C A"));
    EXPECT_NE(std::string::npos, job.Text().find("configuration        3"));
}

// Round the table two and a half times with the tool leaning 30 degrees:
// on a C of +-400 the posting that enforces rotary limits rewinds once.
TEST(Qvpost, AFiveAxisTableWoundBeyondItsTravelIsRewoundOnce)
{
    Job job;
    std::vector<MovePointer> moves;
    const double lean = 30.0 * kPi / 180.0;
    for (int i = 0; i <= 180; ++i)
    {
        const double phi = 5.0 * i * kPi / 180.0;
        // The axis leans outwards, away from the centre, in the direction of the tip, and has unit
        // length. At phi = 0 the tip is (20, 0, 0) and the axis (0.5, 0, 0.866).
        moves.push_back(qvtest::Move5ax(
            P(20.0 * std::cos(phi), 20.0 * std::sin(phi), 0.0),
            P(std::cos(phi) * std::sin(lean), std::sin(phi) * std::sin(lean), std::cos(lean)),
            700.0));
    }
    job.WritePath(*PostToolPathBuilder().Contour().Lines(moves).Get());
    job.WriteTool(*BallMill());
    // C's 800 degrees of travel are shorter than the 900 of the path, while a lean of 30 stays far
    // inside A's 120 on either side. C is therefore the axis that forces the rewind.
    job.WriteMachine(MachineXml("metric", P(-2000, -2000, -2000), P(2000, 2000, 2000),
                                {{"C", "table", P(0, 0, 1), P(0, 0, 0), -400.0, 400.0},
                                 {"A", "table", P(1, 0, 0), P(0, 0, -50), -120.0, 120.0}}));
    // Enforcing rotary limits is enough for a rewind here, whereas the 4-axis job above is refused
    // with the same setting.
    ASSERT_EQ(0, job.Run({"--limits", "2", "--tlc", "0"})) << job.Errors();
    EXPECT_EQ(1, job.JsonNumber("rewinds"));
    EXPECT_NE(std::string::npos, job.Text().find("within the machine limits"));
    const Csv csv = job.ReadCsv();
    for (size_t r = 0; r < csv.rows.size(); ++r)
        EXPECT_LE(std::fabs(csv.At(r, "C")), 400.0 + 1e-9);
}

// A jump the interpolation cannot split. The C table turns only from -90 to
// +90 degrees, so of the two solutions of every orientation, (C, A) and
// (C + 180, -A), exactly one lies within its travel. The tool leans 30
// degrees and goes round the part; the solution it stands on turns C
// towards the end of the travel, and beyond it the other solution, 180
// degrees of C away, is the only one left. Every move the interpolation
// could put in between takes the solution within the travel as well, so no
// chain beats the jump: the 5-axis creator keeps it, puts one retract and
// one approach around it, and the report counts one pair. Without the
// limits the posting stays on its first solution and has nothing to jump.
TEST(Qvpost, AJumpForcedByTheTravelOfCGivesOneRetractApproachPair)
{
    Job job;
    std::vector<MovePointer> moves;
    std::vector<P> points, axes;
    const double lean = 30.0 * kPi / 180.0;
    // From 90.5 to 259.5 degrees round the part: the first solution's C runs
    // from -0.5 down to the end of the travel, which it would pass at 180;
    // half degrees, so that no move stands on the end.
    for (int i = 0; i < 170; ++i)
    {
        // The first solution has C = 90 - phi. Move 89 at 179.5 degrees stands at C = -89.5, the
        // last one inside the travel; move 90 would need -90.5 and so takes the other solution at
        // 89.5.
        const double phi = (90.5 + i) * kPi / 180.0;
        points.push_back(P(20.0 * std::cos(phi), 20.0 * std::sin(phi), 0.0));
        axes.push_back(
            P(std::cos(phi) * std::sin(lean), std::sin(phi) * std::sin(lean), std::cos(lean)));
        moves.push_back(qvtest::Move5ax(points.back(), axes.back(), 700.0));
    }
    job.WritePath(*PostToolPathBuilder().Contour().Lines(moves).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(MachineXml("metric", P(-2000, -2000, -2000), P(2000, 2000, 2000),
                                {{"C", "table", P(0, 0, 1), P(0, 0, 0), -90.0, 90.0},
                                 {"A", "table", P(1, 0, 0), P(0, 0, -50), -120.0, 120.0}}));
    ASSERT_EQ(0, job.Run({"--limits", "2", "--tlc", "0"})) << job.Errors();
    EXPECT_EQ(1, job.JsonNumber("retract_approach_pairs"));
    EXPECT_EQ(0, job.JsonNumber("rewinds"));
    EXPECT_EQ(0, job.JsonNumber("pole_passes"));
    // Once from the first solution to the other.
    EXPECT_EQ(1, job.JsonNumber("switches"));
    EXPECT_NE(std::string::npos, job.Text().find("  retract/approach     1\n"));
    EXPECT_NE(std::string::npos, job.Text().find("within the machine limits"));

    const Csv csv = job.ReadCsv();
    std::vector<int> expectedSources;
    for (int i = 0; i < int(moves.size()); ++i)
        expectedSources.push_back(i);
    // Retract, approach and interpolated moves come on top of the path; none of the 170 path moves
    // may be replaced by them.
    EXPECT_EQ(expectedSources, SourceRows(csv));
    const misc::qvAutoPointer<post::qvMachDef> machine = ReadMachine(job.Input("machine.xml"));
    const qvtest::kinematics::ForwardKinematics chain(*machine, ToV(P(0, 0, 0)), 0.0);
    std::vector<size_t> rapids;
    size_t inserted = 0;
    for (size_t r = 0; r < csv.rows.size(); ++r)
    {
        SCOPED_TRACE(r);
        // Done for every row before the branches below, so retract and approach must also stand at
        // a tip and orientation that their own axis values produce.
        ExpectRowMeetsTheChain(csv, r, chain);
        const P tip(csv.At(r, "tip_x"), csv.At(r, "tip_y"), csv.At(r, "tip_z"));
        const P axis(csv.At(r, "i"), csv.At(r, "j"), csv.At(r, "k"));
        EXPECT_LE(std::fabs(csv.At(r, "C")), 90.0 + 1e-9);
        // Both solutions tilt A by the lean, one to +30 and the other to -30, so the magnitude
        // stays the same across the jump and only the sign differs.
        EXPECT_NEAR(30.0, std::fabs(csv.At(r, "A")), 0.01);
        const int source = int(csv.At(r, "source"));
        if (csv.At(r, "inserted") == 0.0)
        {
            EXPECT_EQ(0.0, csv.At(r, "rapid"));
            qvtest::kinematics::ExpectNear(tip, ToV(points[source]), kCsvTolerance, "path tip");
            qvtest::kinematics::ExpectNear(axis, ToV(axes[source]), kCsvTolerance, "path axis");
            continue;
        }
        ++inserted;
        if (csv.At(r, "rapid") != 0.0)
        {
            rapids.push_back(r);
            continue;
        }
        // A feed move the interpolation put in: on the chord from its source
        // move to the next one.
        ASSERT_LT(size_t(source + 1), points.size());
        const P chord = points[source + 1] - points[source];
        // t is the share of the chord at which the tip's foot lies, 0 at the source move and 1 at
        // the next. Both ends are excluded, since a move there would repeat a path move.
        const double t = (tip - points[source]).Dot(chord) / chord.Dot(chord);
        EXPECT_GT(t, 0.0);
        EXPECT_LT(t, 1.0);
        // The projection accepts tips beside the chord too; this comparison with the foot itself
        // rules them out.
        qvtest::kinematics::ExpectNear(tip, ToV(points[source] + chord * t), kCsvTolerance,
                                       "chord");
    }
    EXPECT_EQ(double(inserted), job.JsonNumber("inserted"));
    // The pair: the retract lifts the tool off the move before it, the
    // approach sets it down on the move after it, each 100 (the metric
    // retract distance) up that move's tool axis and at its angles.
    ASSERT_EQ(2u, rapids.size());
    // Rapid rows were collected in row order, so the first is the retract and the second the
    // approach. The assertions below make sure that they are neighbours and that a row exists on
    // either side for the comparison.
    const size_t retract = rapids[0], approach = rapids[1];
    ASSERT_EQ(retract + 1, approach);
    ASSERT_GT(retract, 0u);
    ASSERT_LT(approach + 1, csv.rows.size());
    // Each rapid row is paired with the feed row it belongs to: the retract with the row before
    // it, the approach with the row after it.
    for (const auto& [row, from] :
         std::vector<std::pair<size_t, size_t>>{{retract, retract - 1}, {approach, approach + 1}})
    {
        SCOPED_TRACE(row);
        // Inserted rows carry the number of a path move. For the approach that is the move it
        // leads down to, not the one the jump started from.
        EXPECT_EQ(csv.At(from, "source"), csv.At(row, "source"));
        EXPECT_NEAR(csv.At(from, "C"), csv.At(row, "C"), kCsvTolerance);
        EXPECT_NEAR(csv.At(from, "A"), csv.At(row, "A"), kCsvTolerance);
        for (const char* k : {"i", "j", "k"})
            EXPECT_NEAR(csv.At(from, k), csv.At(row, k), kCsvTolerance);
        // The CSV's rounding of the axis, a hundred times over.
        const double lifted = 101.0 * kCsvTolerance;
        // The expected tip uses the neighbour's written axis times 100, so the axis rounding grows
        // a hundredfold and the tip's own is added: 101 times the CSV tolerance, about 0.0002.
        EXPECT_NEAR(csv.At(from, "tip_x") + 100.0 * csv.At(from, "i"), csv.At(row, "tip_x"),
                    lifted);
        EXPECT_NEAR(csv.At(from, "tip_y") + 100.0 * csv.At(from, "j"), csv.At(row, "tip_y"),
                    lifted);
        EXPECT_NEAR(csv.At(from, "tip_z") + 100.0 * csv.At(from, "k"), csv.At(row, "tip_z"),
                    lifted);
    }
    // The jump from one solution to the other is the only large step: it
    // lies between the retract and the approach, every other step is at most
    // the one degree of the way round.
    for (size_t r = 1; r < csv.rows.size(); ++r)
    {
        SCOPED_TRACE(r);
        // remainder brings the difference into -180 to 180, so a whole turn of C does not count as
        // a step: 350 degrees becomes -10.
        const double c = std::fabs(std::remainder(csv.At(r, "C") - csv.At(r - 1, "C"), 360.0));
        const double a = std::fabs(csv.At(r, "A") - csv.At(r - 1, "A"));
        // The step into the approach row is the one from the retract, where the tool is clear of
        // the part. C changes there by about 179 degrees and A from one sign of 30 to the other,
        // hence 60.
        if (r == approach)
        {
            EXPECT_GT(c, 120.0);
            EXPECT_NEAR(60.0, a, 0.01);
        }
        else
        {
            EXPECT_LE(c, 1.0 + 1e-6);
            EXPECT_LE(a, 0.01);
        }
    }

    // Without limits the first solution goes on beyond -90.
    ASSERT_EQ(0, job.Run({"--tlc", "0"})) << job.Errors();
    EXPECT_EQ(0, job.JsonNumber("retract_approach_pairs"));
    EXPECT_EQ(0, job.JsonNumber("switches"));
    EXPECT_EQ(0, job.JsonNumber("inserted"));
    EXPECT_EQ(moves.size(), job.ReadCsv().rows.size());
}

// ---------------------------------------------------------------- bad input

TEST(Qvpost, BadInputGivesOneLineExitOneAndLeavesNothing)
{
    Job job;
    job.WritePath(*PostToolPathBuilder().Contour().Lines({qvtest::Move3ax(P(1, 2, 3))}).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill3x());
    // Differs from the good path in its units alone, so the refusal can have no other cause.
    job.WritePath(*PostToolPathBuilder(kInch).Contour().Lines({qvtest::Move3ax(P(1, 2, 3))}).Get(),
                  "inch.bin");
    job.WriteTool(*BallMill(kInch), "inchtool.bin");
    job.WriteMachine("<machine_definition><post_definition>", "broken.xml");
    const std::string path = qvtest::ReadFileBytes(job.Input("toolpath.bin"));
    // Three ways for the record to end early: nine bytes short, ten bytes in all, and none at all.
    // The file with one byte too many covers the opposite end.
    qvtest::WriteFileBytes(job.Input("truncated.bin"), path.substr(0, path.size() - 9));
    qvtest::WriteFileBytes(job.Input("headonly.bin"), path.substr(0, 10));
    qvtest::WriteFileBytes(job.Input("empty.bin"), "");
    qvtest::WriteFileBytes(job.Input("trailing.bin"), path + "x");

    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        // The start that the error text must have. Where the rest depends on the parser or the
        // system, the entry stops early; an entry with a line break at its end pins the whole
        // line.
        std::string expected;
    };
    const std::string tp = job.Input("toolpath.bin"), tool = job.Input("tool.bin"),
                      machine = job.Input("machine.xml");
    // Expected when a record of the other kind is read. Tool path and tool are swapped both ways
    // below, so each reader has to turn down the other's file.
    const std::string marker = "QVGL binary marker not found. Cannot process this file";
    const std::vector<Case> cases = {
        {"unknown option", {"--toolpath", tp, "--frobnicate"}, "qvpost: unknown option"},
        {"no machine", {"--toolpath", tp, "--tool", tool}, "qvpost: --toolpath, --tool and"},
        {"value missing",
         {"--toolpath", tp, "--tool", tool, "--machine"},
         "qvpost: --machine needs a value"},
        {"limits out of range",
         {"--toolpath", tp, "--tool", tool, "--machine", machine, "--limits", "4"},
         "qvpost: --limits must be"},
        {"interpolation out of range",
         {"--toolpath", tp, "--tool", tool, "--machine", machine, "--interpolation", "0"},
         "qvpost: --interpolation must be"},
        {"origin of two numbers",
         {"--toolpath", tp, "--tool", tool, "--machine", machine, "--origin", "1,2"},
         "qvpost: --origin needs three numbers"},
        {"origin out of range",
         {"--toolpath", tp, "--tool", tool, "--machine", machine, "--origin", "0,1e308,0"},
         "qvpost: --origin must lie between -1000000 and 1000000, not 1e308\n"},
        {"tlc out of range",
         {"--toolpath", tp, "--tool", tool, "--machine", machine, "--tlc", "-1e56"},
         "qvpost: --tlc must lie between -1000000 and 1000000, not -1e56\n"},
        {"tlc not a number",
         {"--toolpath", tp, "--tool", tool, "--machine", machine, "--tlc", "1x"},
         "qvpost: --tlc needs a number"},
        {"missing tool path",
         {"--toolpath", job.Input("nothing.bin"), "--tool", tool, "--machine", machine},
         "qvpost: cannot read tool path " + job.Input("nothing.bin") + ": no such file"},
        {"missing machine",
         {"--toolpath", tp, "--tool", tool, "--machine", job.Input("nothing.xml")},
         "qvpost: cannot read machine"},
        {"folder as tool",
         {"--toolpath", tp, "--tool", job.Input(""), "--machine", machine},
         "qvpost: cannot read tool"},
        {"truncated tool path",
         {"--toolpath", job.Input("truncated.bin"), "--tool", tool, "--machine", machine},
         "qvpost: cannot read tool path"},
        {"tool path of its head only",
         {"--toolpath", job.Input("headonly.bin"), "--tool", tool, "--machine", machine},
         "qvpost: cannot read tool path"},
        {"empty tool path",
         {"--toolpath", job.Input("empty.bin"), "--tool", tool, "--machine", machine},
         "qvpost: cannot read tool path"},
        {"bytes after the tool path",
         {"--toolpath", job.Input("trailing.bin"), "--tool", tool, "--machine", machine},
         "qvpost: cannot read tool path " + job.Input("trailing.bin") +
             ": bytes follow the record"},
        {"tool record as tool path",
         {"--toolpath", tool, "--tool", tool, "--machine", machine},
         "qvpost: cannot read tool path " + tool + ": " + marker},
        {"tool path as tool",
         {"--toolpath", tp, "--tool", tp, "--machine", machine},
         "qvpost: cannot read tool " + tp + ": " + marker},
        {"unparsable machine",
         {"--toolpath", tp, "--tool", tool, "--machine", job.Input("broken.xml")},
         "qvpost: cannot read machine " + job.Input("broken.xml") + ": "},
        {"inch path on a metric machine",
         {"--toolpath", job.Input("inch.bin"), "--tool", tool, "--machine", machine},
         "qvpost: Toolpath is in inch and machine definition is in metric."},
        {"inch tool on a metric machine",
         {"--toolpath", tp, "--tool", job.Input("inchtool.bin"), "--machine", machine},
         "qvpost: the tool is in inch, the machine in metric"},
        {"output under a file",
         {"--toolpath", tp, "--tool", tool, "--machine", machine, "--out", tp + "/out"},
         "qvpost: the output folder's parent"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The arguments are built from the program's path alone and not through Run, because
        // several cases leave out an input or end in the middle of an option.
        std::vector<std::string> arguments = {QVPOST_PATH};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(1, job.RunRaw(arguments));
        const std::string& errors = job.Errors();
        EXPECT_EQ(0u, errors.find(c.expected)) << errors;
        EXPECT_EQ(1u, std::count(errors.begin(), errors.end(), '\n')) << errors;
        // Checked after each case in a shared work folder. An output left behind would also fail
        // the cases after it, so the first failing case name is the one to look at.
        EXPECT_TRUE(job.WorkEntries().empty());
    }
}

TEST(Qvpost, HelpExitsWithZeroAndWritesNothing)
{
    Job job;
    EXPECT_EQ(0, job.RunRaw({QVPOST_PATH, "--help"}));
    // The help text must not go to stderr, which stays empty here; the bad-input cases use that
    // channel for their one line.
    EXPECT_EQ("", job.Errors());
    EXPECT_TRUE(job.WorkEntries().empty());
}

TEST(Qvpost, ARunReplacesItsOwnOutputsAndKeepsOtherFiles)
{
    Job job;
    job.WritePath(*PostToolPathBuilder().Contour().Lines({qvtest::Move3ax(P(1, 2, 3))}).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill3x());
    ASSERT_EQ(0, job.Run());
    // One file the program does not own and one that it does: the first has to survive the next
    // run, the second has to be replaced.
    qvtest::WriteFileBytes(job.Out("notes.txt"), "mine");
    qvtest::WriteFileBytes(job.Out("moves.csv"), "old");
    ASSERT_EQ(0, job.Run());
    EXPECT_EQ("mine", qvtest::ReadFileBytes(job.Out("notes.txt")));
    // The text "old" would be read as a header without rows, so one row proves that the file was
    // written anew.
    EXPECT_EQ(1u, job.ReadCsv().rows.size());
    // A failed run leaves the earlier outputs as they were.
    EXPECT_EQ(1, job.Run({"--machine", job.Input("nothing.xml")}));
    EXPECT_EQ(1u, job.ReadCsv().rows.size());
    // The output folder is the only entry, so neither the good runs nor the failed one left a
    // temporary folder beside it.
    EXPECT_EQ(std::vector<std::string>{"qvpost-out"}, job.WorkEntries());
}

// A run the machine limits refuse replaces the outputs as a posted one:
// the report says no moves were posted, and the moves of the run before
// are gone with it.
TEST(Qvpost, ARefusedRunLeavesNoMovesOfTheRunBefore)
{
    Job job;
    job.WritePath(*PostToolPathBuilder()
                       .Contour()
                       .Lines({qvtest::Move3ax(P(400, 0, 0), P(0, 0, 1), 500.0),
                               qvtest::Move3ax(P(505, 0, 0), P(0, 0, 1), 500.0)})
                       .Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill3x(500.0));
    ASSERT_EQ(0, job.Run({"--limits", "0", "--tlc", "0"})) << job.Errors();
    ASSERT_TRUE(fs::exists(job.Out("moves.csv")));
    qvtest::WriteFileBytes(job.Out("notes.txt"), "mine");
    // 1 translation limits, 3 all.
    for (const char* limits : {"1", "3"})
    {
        SCOPED_TRACE(limits);
        // Each round posts the moves again first. Without this, the second round would find
        // moves.csv already gone and prove nothing.
        ASSERT_EQ(0, job.Run({"--limits", "0", "--tlc", "0"})) << job.Errors();
        EXPECT_EQ(2, job.Run({"--limits", limits, "--tlc", "0"}));
        EXPECT_FALSE(fs::exists(job.Out("moves.csv")));
        EXPECT_NE(std::string::npos, job.Text().find("The machine limits are reached"));
        EXPECT_EQ("mine", qvtest::ReadFileBytes(job.Out("notes.txt")));
        EXPECT_EQ(std::vector<std::string>{"qvpost-out"}, job.WorkEntries());
    }
}

// The README's own spelling: --out DIR/.
TEST(Qvpost, AnOutputFolderWithATrailingSlashIsThatFolder)
{
    Job job;
    job.WritePath(*PostToolPathBuilder().Contour().Lines({qvtest::Move3ax(P(1, 2, 3))}).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill3x());
    // The first run creates the folder and the second replaces its files; the trailing slash has
    // to work for both.
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        ASSERT_EQ(0, job.Run({"--out", "out/"})) << job.Errors();
        EXPECT_EQ(std::vector<std::string>{"out"}, job.WorkEntries());
        // A set, because the order in which a directory is listed is not specified.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(job.Work() + "/out"))
            names.insert(entry.path().filename().string());
        EXPECT_EQ((std::set<std::string>{"moves.csv", "report.json", "report.txt"}), names);
    }
}

// On a terminal stderr carries the bar, redrawn in place up to 100 %; off a
// terminal (every other test) it stays empty.
TEST(Qvpost, TheProgressBarIsDrawnOnATerminalOnly)
{
    // A missing script program or one that does not know --version skips the test instead of
    // failing it.
    if (qvtest::RunProgram({"script", "--version"}) != 0)
        GTEST_SKIP() << "no script(1) to give the program a terminal";
    Job job;
    std::vector<MovePointer> moves;
    for (int i = 0; i < 2000; ++i)
        moves.push_back(qvtest::Move3ax(P(0.01 * i, 0, 0)));
    job.WritePath(*PostToolPathBuilder().Contour().Lines(moves).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill3x());
    // script takes the command as one string and passes it to a shell, which splits it at spaces,
    // so the paths put in here must not contain any.
    const std::string command = std::string(QVPOST_PATH) + " --toolpath " +
                                job.Input("toolpath.bin") + " --tool " + job.Input("tool.bin") +
                                " --machine " + job.Input("machine.xml");
    const std::string typescript = job.Input("typescript");
    // -c gives the command, -e passes on its exit status, so the 0 is that of qvpost, and the
    // terminal's output is recorded in the typescript file.
    ASSERT_EQ(0, job.RunRaw({"script", "-q", "-e", "-c", command, typescript})) << job.Errors();
    const std::string seen = qvtest::ReadFileBytes(typescript);
    // The carriage return before the label is what redraws the bar in place. Finding both the
    // empty and the full bar shows that it was drawn at the start and again at the end.
    EXPECT_NE(std::string::npos, seen.find("\rmoves      [                              ]   0%"));
    EXPECT_NE(std::string::npos, seen.find("\rmoves      [##############################] 100%"));
    EXPECT_TRUE(fs::exists(job.Out("moves.csv")));
}

// ---------------------------------------------------------------- the library

// The program drives the shared library the build made, through the classes
// it exports: they are found by name in the library loaded on its own.
TEST(Qvpost, DrivesTheSharedPostLibraryThroughItsExportedClasses)
{
    Job job;
    job.WritePath(*PostToolPathBuilder().Contour().Lines({qvtest::Move3ax(P(1, 2, 3))}).Get());
    job.WriteTool(*BallMill());
    job.WriteMachine(Mill3x());
    ASSERT_EQ(0, job.Run());
    const std::string json = job.Json();
    const std::string library = "\"library\": \"";
    const size_t at = json.find(library);
    ASSERT_NE(std::string::npos, at);
    // Cuts out the text between the opening quote, which belongs to the search string, and the
    // next quote.
    const std::string used =
        json.substr(at + library.size(), json.find('"', at + library.size()) - at - library.size());
    // Asks whether both paths lead to the same file, so a symbolic link or another spelling of the
    // path does not fail the test.
    EXPECT_TRUE(fs::equivalent(QV_LINTREX_PATH, used)) << used;

    // RTLD_NOW resolves the library's undefined functions at loading, so a missing dependency
    // fails here. RTLD_LOCAL keeps its symbols out of the global scope; they are looked up through
    // the handle.
    void* handle = dlopen(QV_LINTREX_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle) << dlerror();
    // The facade's Post, the machine reader's constructor and the limit text.
    for (const char* symbol :
         {"_ZN12qvLTX5AxBase4PostERKN6cadcam10qvToolPathE",
          "_ZN15qvMachDefReaderC1ENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES5_bbRKN4misc"
          "13qvAutoPointerINS0_4listISt4pairIS5_S5_ESaISA_EEEEEbbb",
          "_ZN17qvPostedTPCreator16GetExeedLimitMsgERKN4post15qvPostLimitTypeERKNS0_"
          "9qvMachDefERKSt6"
          "vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaISD_EEbRKSD_"})
    {
        SCOPED_TRACE(symbol);
        // The mangled names contain the parameter types, so changing a signature breaks the lookup
        // just as removing the method does.
        EXPECT_NE(nullptr, dlsym(handle, symbol));
    }
    dlclose(handle);
}

// ---------------------------------------------------------------- analysis

// Runs of inserted rapid moves on a hand-made posted path: one retract and
// approach around a turn of 150 degrees, one rewind of a whole turn in four
// steps; an inserted feed move between them belongs to neither.
TEST(QvpostAnalysis, RunsOfInsertedRapidMovesAreRewindsOrRetractApproachPairs)
{
    struct Row
    {
        double angle;
        bool rapid;
        bool inserted;
        int type;
    };
    // Rows 2 and 3 turn from 10 to 160, which is 150 degrees and makes a pair. Rows 7 to 10 turn
    // from 170 to 530, exactly 360, which is the smallest turn that counts as a rewind. Rows 5 and
    // 11 are inserted but not rapid.
    const std::vector<Row> rows = {
        {0, false, false, 6},   {10, false, false, 6},  {10, true, true, 6},
        {160, true, true, 6},   {160, false, false, 2}, {165, false, true, 6},
        {170, false, false, 6}, {170, true, true, 6},   {290, true, true, 6},
        {410, true, true, 6},   {530, true, true, 6},   {530, false, true, 6},
        {535, false, false, 6}};
    post::qvPostedTP posted;
    int32_t source = 0;
    for (const Row& r : rows)
    {
        // Inserted rows keep the number of the path move before them. The count rises before its
        // first use, so the sources start at 1 here.
        source += r.inserted ? 0 : 1;
        // X is a tenth of the angle, so that the linear range can be told from the rotary one: the
        // last row gives 53.5 and 535.
        posted.PushBack(post::qvPostedTP::MovePointer(
            new post::qvPosted4axMove(P(r.angle / 10.0, 0, 0), P(), P(0, 0, 1), r.angle, 100.0,
                                      r.rapid, static_cast<post::qvPostedMove::Types>(r.type), P(),
                                      P(), 0, false, source, r.inserted)));
    }
    const post::qv4axMachDef machine = four_axis_oracle::MakeDefinition(Oracle4x());
    qvPostResult result;
    // The analysis fills in ranges that are already there, so the caller has to provide one per
    // axis beforehand: X, Y, Z at 0 to 2 and A at 3.
    result.m_ranges.resize(4);
    qvHostProgressBar bar(false);
    AnalysePostedMoves(posted, machine, post::qvLTXParam(kMetric), result, bar);
    EXPECT_EQ(13u, result.m_postedMoves);
    // Rows 2, 3, 5, 7, 8, 9, 10 and 11. Inserted feed moves count here although they belong to
    // neither kind of run.
    EXPECT_EQ(8u, result.m_insertedMoves);
    EXPECT_EQ(1u, result.m_retractApproachPairs);
    EXPECT_EQ(1u, result.m_rewinds);
    EXPECT_EQ(0u, result.m_polePasses);
    EXPECT_FALSE(result.m_hasSolutions);
    // Only row 4 has type 2. Link types without moves have no entry in the map, not an entry of
    // zero.
    EXPECT_EQ((std::map<int, size_t>{{2, 1}, {6, 12}}), result.m_byType);
    EXPECT_EQ(0.0, result.m_ranges[3].m_min);
    EXPECT_EQ(535.0, result.m_ranges[3].m_max);
    EXPECT_EQ(53.5, result.m_ranges[0].m_max);
}

// ---------------------------------------------------------------- host kit

TEST(HostKit, TheProgressBarLineShowsTheShareInWholePercent)
{
    struct Case
    {
        double percent;
        std::string line;
    };
    // The bar has 30 places and rounds down: 49.9 percent would fill 14.97 of them and shows 14,
    // with 49 as the number. Values beyond either end are drawn as 0 or 100.
    for (const Case& c : {Case{0.0, "moves      [                              ]   0%"},
                          Case{49.9, "moves      [##############                ]  49%"},
                          Case{100.0, "moves      [##############################] 100%"},
                          Case{250.0, "moves      [##############################] 100%"},
                          Case{-5.0, "moves      [                              ]   0%"}})
    {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(c.line, qvHostProgressBar::Bar("moves", c.percent));
    }
}

TEST(HostKit, TheOutputFolderAppearsWholeAtCommitAndNotAtAllOtherwise)
{
    qvtest::TempFolder folder;
    const std::string output = folder.File("out");
    {
        // Leaving this block without Commit destroys the staging object, which must then remove
        // what was written and leave the parent folder empty.
        qvHostOutputFolder staging(output);
        WriteHostTextFile(staging.File("a.txt"), "a");
        EXPECT_FALSE(fs::exists(output));
    }
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(fs::is_empty(folder.Path()));
    {
        qvHostOutputFolder staging(output);
        WriteHostTextFile(staging.File("a.txt"), "a");
        WriteHostTextFile(staging.File("b.txt"), "b");
        // Until this call the files are reached through File(); afterwards both stand in the
        // output folder, and the listing below shows no second folder beside it.
        staging.Commit();
    }
    EXPECT_EQ("a", qvtest::ReadFileBytes(output + "/a.txt"));
    EXPECT_EQ("b", qvtest::ReadFileBytes(output + "/b.txt"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"out"}, names);
}

// A field list stops at its first fault: a bad field as it is read, a field
// beyond the count before it is read, a missing field or a trailing comma
// after the last.
TEST(HostKit, AFieldListIsRefusedAtItsFirstFault)
{
    struct Case
    {
        std::string value;
        // The fields handed to the callback up to the fault, the faulty one included.
        std::vector<std::string> read;
        std::string error;
    };
    const std::string refusal = "needs three";
    // In "1,x,3,4" the bad x is met before the surplus field, so its own message wins. In
    // "1,2,3,4" the fourth field is refused unread. In ",," the first field is empty and already
    // fails as a number.
    for (const Case& c :
         {Case{"1,2,3", {"1", "2", "3"}, ""}, Case{"1,2", {"1", "2"}, refusal},
          Case{"1,2,3,", {"1", "2", "3"}, refusal}, Case{"1,2,3,4", {"1", "2", "3"}, refusal},
          Case{"1,x,3,4", {"1", "x"}, "x needs a number, not \"x\""}, Case{"", {}, refusal},
          Case{",,", {""}, "x needs a number, not \"\""}})
    {
        SCOPED_TRACE(c.value);
        std::vector<std::string> read;
        std::string error;
        try
        {
            ReadHostFields(c.value, 3, refusal,
                           [&read](int index, const std::string& field)
                           {
                               // Compared before the field is stored, so this requires the indices
                               // to be 0, 1, 2 without gaps.
                               EXPECT_EQ(static_cast<int>(read.size()), index);
                               // Stored before it is parsed, since ParseHostLength throws on a bad
                               // field and the field would otherwise be missing from the list.
                               read.push_back(field);
                               ParseHostLength("x", field);
                           });
        }
        catch (const misc::qvException& e)
        {
            error = e.GetErrorMessage();
        }
        EXPECT_EQ(c.read, read);
        EXPECT_EQ(c.error, error);
    }
}

TEST(HostKit, AWholeNumberIsAllOfTheTextWithinALong)
{
    long value = 0;
    EXPECT_TRUE(ReadHostLong("-42", value));
    EXPECT_EQ(-42, value);
    // Covers text without digits, text with something after the number, and a value of twenty
    // digits, beyond the 9223372036854775807 that a 64-bit long can hold.
    for (const char* text : {"", "4x", "4.0", " ", "99999999999999999999"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ReadHostLong(text, value));
    }
}

// ---------------------------------------------------------------- options

TEST(QvpostOptions, DefaultsAndValuesAreTaken)
{
    // The array holds no program name: ParsePostOptions is given the arguments that follow it.
    const char* const plain[] = {"--toolpath", "p", "--tool", "t", "--machine", "m.xml"};
    const qvPostOptions defaults = ParsePostOptions(6, plain);
    EXPECT_EQ("qvpost-out", defaults.m_outDir);
    EXPECT_EQ(0, defaults.m_limits);
    // 0 means that the option was not given. It cannot be confused with a user's choice, because
    // --interpolation 0 is refused.
    EXPECT_EQ(0, defaults.m_interpolation);
    // An origin or tool length of zero is a valid input, so whether one was given is held in a
    // flag of its own.
    EXPECT_FALSE(defaults.m_hasOrigin);
    EXPECT_FALSE(defaults.m_hasToolLength);
    const char* const all[] = {
        "--toolpath",      "p",   "--tool",          "t",          "--machine", "m.xml",
        "--post-settings", "id2", "--origin",        "1,-2.5,3e1", "--tlc",     "7",
        "--limits",        "3",   "--interpolation", "4",          "--out",     "o"};
    // Nine options with a value each make the 18 arguments.
    const qvPostOptions o = ParsePostOptions(18, all);
    EXPECT_EQ("id2", o.m_postSettings);
    EXPECT_EQ(1.0, o.m_origin[0]);
    EXPECT_EQ(-2.5, o.m_origin[1]);
    // Exponent notation is accepted, so 3e1 reads as 30.
    EXPECT_EQ(30.0, o.m_origin[2]);
    EXPECT_EQ(7.0, o.m_toolLength);
    EXPECT_EQ(3, o.m_limits);
    EXPECT_EQ(4, o.m_interpolation);
    EXPECT_EQ("o", o.m_outDir);
}

} // namespace
} // namespace test_qvpost
