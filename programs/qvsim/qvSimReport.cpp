/*
 * Renders one finished simulation result twice, as text for people and as JSON for programs. Both
 * functions read a constant result, build the output in a string stream and return it; they touch
 * no files and keep no state between calls. They must be called after the verifier's figures,
 * collisions, gouges and stages have been put into the result, since they calculate none of these.
 * The two layouts are written out separately, so a new value has to be added to both if both are
 * to show it.
 */
#include "programs/qvsim/qvSimRun.h"

#include "programs/hostkit/qvHostReportText.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace
{

// Gives for example "operation 10, move 3", with the label in brackets after it when the move has
// one.
std::string TextMove(const qvSimMoveRef& at)
{
    std::string text =
        "operation " + std::to_string(at.m_operation) + ", move " + std::to_string(at.m_move);
    if (!at.m_label.empty())
        text += " (" + at.m_label + ")";
    return text;
}

// Returns bare members without braces, so that the caller can append its own after a comma inside
// the same object. The label is written even when it is empty, unlike in the text form.
std::string JsonMove(const qvSimMoveRef& at)
{
    return "\"operation\": " + std::to_string(at.m_operation) +
           ", \"move\": " + std::to_string(at.m_move) +
           ", \"label\": " + HostJsonString(at.m_label);
}

// Writes the brackets, braces and commas, while the callback writes the members of one item. The
// callback receives just the item, so it has to capture the same stream that is passed as out, or
// the members would land elsewhere. An empty list gives "[]" on one line; otherwise each object
// gets its own line.
template <class Item, class Write>
void JsonList(std::ostringstream& out, const std::vector<Item>& items, const Write& write)
{
    out << "[";
    for (size_t i = 0; i < items.size(); ++i)
    {
        out << (i == 0 ? "\n" : ",\n") << "    {";
        write(items[i]);
        out << "}";
    }
    out << (items.empty() ? "]" : "\n  ]");
}

} // namespace

std::string SimReportText(const qvSimResult& r)
{
    const qvVerifyResult& v = r.m_verify;
    std::ostringstream out;
    out << "qvsim report\n";
    out << "input: " << r.m_input << "\n";
    out << "machine: " << r.m_machine << " (axes";
    for (const std::string& name : r.m_axisNames)
        out << " " << name;
    out << ")\n";
    out << "operations: " << r.m_operations << ", tools: " << r.m_tools
        << ", tool changes: " << r.m_toolChanges << "\n";
    out << "moves: " << r.m_moves << " (rapid " << r.m_rapidMoves << ", feed " << r.m_feedMoves
        << ")\n";
    out << "machining time: " << HostFixed(r.m_measure.m_time, 3) << " s, feed distance "
        << HostFixed(r.m_measure.m_feedDistance, 3) << " mm, rapid distance "
        << HostFixed(r.m_measure.m_rapidDistance, 3) << " mm\n";
    // Operations without moves appear here too, because the run adds a default measure for them.
    for (const qvSimOperationMeasure& operation : r.m_operationMeasures)
        out << "  operation " << operation.m_operation << ": "
            << HostFixed(operation.m_measure.m_time, 3) << " s, feed "
            << HostFixed(operation.m_measure.m_feedDistance, 3) << " mm, rapid "
            << HostFixed(operation.m_measure.m_rapidDistance, 3) << " mm\n";
    // The first three values are one corner of the box and the last three the opposite one. The
    // note in brackets tells the reader that the box was derived from the feed moves and not given
    // with --stock.
    out << "stock" << (r.m_stockGiven ? "" : " (feed moves' box)") << ": ("
        << HostFixed(r.m_stock[0], 3) << ", " << HostFixed(r.m_stock[1], 3) << ", "
        << HostFixed(r.m_stock[2], 3) << ") to (" << HostFixed(r.m_stock[3], 3) << ", "
        << HostFixed(r.m_stock[4], 3) << ", " << HostFixed(r.m_stock[5], 3) << ")\n";
    out << "model: " << v.m_model << ", precision: " << HostFixed(v.m_precision, 4)
        << " mm, threads: " << v.m_threads << "\n";
    out << "axis-limit violations: " << r.m_violations.size() << "\n";
    // The limit printed is the bound that was crossed, so "beyond" fits both directions: a value
    // of -5.2 against a minimum of -5 reads "-5.2000 beyond -5.0000".
    for (const qvSimViolation& violation : r.m_violations)
        out << "  " << TextMove(violation.m_at) << ": " << violation.m_axis << " "
            << HostFixed(violation.m_value, 4) << " beyond " << HostFixed(violation.m_limit, 4)
            << "\n";
    out << "collisions: " << r.m_collisions.size() << "\n";
    for (const qvSimCollision& collision : r.m_collisions)
        out << "  " << TextMove(collision.m_at) << (collision.m_rapid ? ", rapid" : ", feed")
            << "\n";
    // Without a target a line says so, since a gouge count of 0 would read as a comparison that
    // found nothing.
    if (v.m_compared)
    {
        out << "gouges (deeper than " << HostFixed(v.m_gougeLimit, 4)
            << " mm): " << r.m_gouges.size() << "\n";
        for (const qvSimGouge& gouge : r.m_gouges)
        {
            const qvVerifyFinding& f = gouge.m_finding;
            out << "  " << TextMove(gouge.m_at) << ": deviation " << HostFixed(f.m_deviation, 4)
                << " mm at (" << HostFixed(f.m_position[0], 3) << ", "
                << HostFixed(f.m_position[1], 3) << ", " << HostFixed(f.m_position[2], 3)
                << "), tool " << f.m_toolId << "\n";
        }
    }
    else
        out << "comparison: no target\n";
    out << "stock volume before cutting: " << HostFixed(v.m_initialVolume, 3) << " mm3\n";
    out << "stock volume: " << HostFixed(v.m_stockVolume, 3) << " mm3\n";
    out << "removed volume: " << HostFixed(v.m_removedVolume, 3) << " mm3\n";
    out << "stock mesh: stock.stl, " << v.m_stlTriangles << " triangles, " << v.m_stlBytes
        << " bytes\n";
    out << "stage times (seconds, threads):\n";
    // The stages stand in the order they were added: reading or posting, kinematics, then the
    // verifier's own.
    for (const qvVerifyStage& stage : r.m_stages)
        out << "  " << stage.m_name << ": " << HostFixed(stage.m_seconds, 3) << " on "
            << stage.m_threads << (stage.m_threads == 1 ? " thread" : " threads") << "\n";
    return out.str();
}

// The JSON is put together by hand, and most members write the comma that follows them. The stages
// come last and write none, so a member added after them must bring the comma with it.
std::string SimReportJson(const qvSimResult& r)
{
    const qvVerifyResult& v = r.m_verify;
    std::ostringstream out;
    out << "{\n";
    out << "  \"input\": " << HostJsonString(r.m_input) << ",\n";
    out << "  \"machine\": " << HostJsonString(r.m_machine) << ",\n";
    out << "  \"axes\": [";
    for (size_t i = 0; i < r.m_axisNames.size(); ++i)
        out << (i == 0 ? "" : ", ") << HostJsonString(r.m_axisNames[i]);
    out << "],\n";
    out << "  \"operations\": " << r.m_operations << ",\n";
    out << "  \"tools\": " << r.m_tools << ",\n";
    out << "  \"tool_changes\": " << r.m_toolChanges << ",\n";
    out << "  \"moves\": " << r.m_moves << ",\n";
    out << "  \"rapid_moves\": " << r.m_rapidMoves << ",\n";
    out << "  \"feed_moves\": " << r.m_feedMoves << ",\n";
    // Counts go straight into the stream, while measured values go through the host's number
    // helper, with 6 as the argument for times and distances and 4 for positions and volumes.
    out << "  \"machining_time\": " << HostJsonNumber(r.m_measure.m_time, 6) << ",\n";
    out << "  \"feed_distance\": " << HostJsonNumber(r.m_measure.m_feedDistance, 6) << ",\n";
    out << "  \"rapid_distance\": " << HostJsonNumber(r.m_measure.m_rapidDistance, 6) << ",\n";
    out << "  \"operation_measures\": ";
    JsonList(out, r.m_operationMeasures,
             [&out](const qvSimOperationMeasure& x)
             {
                 out << "\"operation\": " << x.m_operation
                     << ", \"machining_time\": " << HostJsonNumber(x.m_measure.m_time, 6)
                     << ", \"feed_distance\": " << HostJsonNumber(x.m_measure.m_feedDistance, 6)
                     << ", \"rapid_distance\": " << HostJsonNumber(x.m_measure.m_rapidDistance, 6);
             });
    out << ",\n";
    out << "  \"stock\": [";
    for (int i = 0; i < 6; ++i)
        out << (i == 0 ? "" : ", ") << HostJsonNumber(r.m_stock[i], 4);
    out << "],\n";
    out << "  \"stock_given\": " << (r.m_stockGiven ? "true" : "false") << ",\n";
    out << "  \"model\": " << v.m_model << ",\n";
    out << "  \"precision\": " << HostJsonNumber(v.m_precision, 6) << ",\n";
    out << "  \"threads\": " << v.m_threads << ",\n";
    out << "  \"violations\": ";
    JsonList(out, r.m_violations,
             [&out](const qvSimViolation& x)
             {
                 out << JsonMove(x.m_at) << ", \"axis\": " << HostJsonString(x.m_axis)
                     << ", \"value\": " << HostJsonNumber(x.m_value, 6)
                     << ", \"limit\": " << HostJsonNumber(x.m_limit, 6);
             });
    // JsonList stops at the closing bracket, so the comma after the list is written here.
    out << ",\n  \"collisions\": ";
    JsonList(out, r.m_collisions,
             [&out](const qvSimCollision& x)
             { out << JsonMove(x.m_at) << ", \"rapid\": " << (x.m_rapid ? "true" : "false"); });
    // The gouge limit and list are written even when no target was compared. A reader must look at
    // "compared" before taking an empty list to mean that there are no gouges.
    out << ",\n  \"compared\": " << (v.m_compared ? "true" : "false") << ",\n";
    out << "  \"gouge_limit\": " << HostJsonNumber(v.m_gougeLimit, 6) << ",\n";
    out << "  \"gouges\": ";
    JsonList(out, r.m_gouges,
             [&out](const qvSimGouge& x)
             {
                 const qvVerifyFinding& f = x.m_finding;
                 out << JsonMove(x.m_at) << ", \"deviation\": " << HostJsonNumber(f.m_deviation, 6)
                     << ", \"position\": [" << HostJsonNumber(f.m_position[0], 4) << ", "
                     << HostJsonNumber(f.m_position[1], 4) << ", "
                     << HostJsonNumber(f.m_position[2], 4) << "], \"tool_id\": " << f.m_toolId;
             });
    out << ",\n  \"initial_stock_volume\": " << HostJsonNumber(v.m_initialVolume, 4) << ",\n";
    out << "  \"stock_volume\": " << HostJsonNumber(v.m_stockVolume, 4) << ",\n";
    out << "  \"removed_volume\": " << HostJsonNumber(v.m_removedVolume, 4) << ",\n";
    out << "  \"stock_mesh\": {\"file\": \"stock.stl\", \"triangles\": " << v.m_stlTriangles
        << ", \"bytes\": " << v.m_stlBytes << "},\n";
    out << "  \"stages\": {";
    // The stages form an object keyed by name, not a list, so their names have to differ from one
    // another. The thread counts appear in the text report but not here.
    for (size_t i = 0; i < r.m_stages.size(); ++i)
        out << (i == 0 ? "" : ", ") << HostJsonString(r.m_stages[i].m_name) << ": "
            << HostJsonNumber(r.m_stages[i].m_seconds, 4);
    out << "}\n}\n";
    return out.str();
}
