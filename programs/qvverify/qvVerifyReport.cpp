/*
 * Renders one finished qvVerifyResult in two forms, lines for people and a JSON object for
 * programs. Both are built whole in a string stream and returned, which leaves writing them to the
 * caller. They share the model names and the precision warning so that the two reports agree,
 * while the JSON carries one or two more decimals for the same quantities.
 */
#include "programs/qvverify/qvVerifyReport.h"

#include "programs/hostkit/qvHostReportText.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace
{

// Every number other than 1 and 2 gets the last name. That fits the command line, which admits 1
// to 3; a further model would need its own case.
const char* ModelName(int model)
{
    switch (model)
    {
    case 1:
        return "height field";
    case 2:
        return "extended field";
    default:
        return "dexel block";
    }
}

// Findings are numbered from 1 in list order, and kind is the word put before the number, as in
// "gouge 1".
void TextFindings(std::ostringstream& out, const char* kind,
                  const std::vector<qvVerifyFinding>& findings)
{
    for (size_t i = 0; i < findings.size(); ++i)
    {
        const qvVerifyFinding& f = findings[i];
        out << "  " << kind << " " << i + 1 << ": deviation " << HostFixed(f.m_deviation, 4)
            << " mm at (" << HostFixed(f.m_position[0], 3) << ", " << HostFixed(f.m_position[1], 3)
            << ", " << HostFixed(f.m_position[2], 3) << "), move " << f.m_moveId << ", tool "
            << f.m_toolId;
        if (!f.m_description.empty())
            out << ", " << f.m_description;
        out << "\n";
    }
}

// The separator goes before each entry, a bare line break for the first and a comma for the
// others, so no comma trails the last one.
void JsonFindings(std::ostringstream& out, const std::vector<qvVerifyFinding>& findings)
{
    out << "[";
    for (size_t i = 0; i < findings.size(); ++i)
    {
        const qvVerifyFinding& f = findings[i];
        out << (i == 0 ? "\n" : ",\n")
            << "      {\"deviation\": " << HostJsonNumber(f.m_deviation, 6) << ", \"position\": ["
            << HostJsonNumber(f.m_position[0], 4) << ", " << HostJsonNumber(f.m_position[1], 4)
            << ", " << HostJsonNumber(f.m_position[2], 4) << "], \"move_id\": " << f.m_moveId
            << ", \"tool_id\": " << f.m_toolId
            << ", \"description\": " << HostJsonString(f.m_description) << "}";
    }
    // An empty list closes on the same line as [], a filled one on a line of its own.
    out << (findings.empty() ? "]" : "\n    ]");
}

// Empty unless the verifier fell back from the requested precision.
std::string PrecisionWarning(const qvVerifyResult& r)
{
    // Exact comparison works because both start as the same option value, and m_precision is then
    // replaced by what the verifier reports once the stock is set.
    if (r.m_precision == r.m_requestedPrecision)
        return std::string();
    return "not enough memory for the stock at precision " + HostFixed(r.m_requestedPrecision, 4) +
           " mm; the verifier uses " + HostFixed(r.m_precision, 4) + " mm";
}

} // namespace

std::string VerifyReportText(const qvVerifyResult& r)
{
    std::ostringstream out;
    out << "qvverify report\n";
    out << "job: " << r.m_job << " (" << r.m_tools << " tools, " << r.m_moves << " moves)\n";
    out << "model: " << r.m_model << " (" << ModelName(r.m_model)
        << "), precision: " << HostFixed(r.m_precision, 4) << " mm, threads: " << r.m_threads
        << "\n";
    const std::string warning = PrecisionWarning(r);
    if (!warning.empty())
        out << "warning: " << warning << "\n";
    out << "stock volume before cutting: " << HostFixed(r.m_initialVolume, 3) << " mm3\n";
    out << "stock volume: " << HostFixed(r.m_stockVolume, 3) << " mm3\n";
    out << "removed volume: " << HostFixed(r.m_removedVolume, 3) << " mm3\n";
    // A negative value means the job has no designed volume, and the line is left out. The
    // difference is removed minus designed: 8010.5 against 8000 gives 10.5, so a positive one
    // means too much was cut.
    if (r.m_designedRemovedVolume >= 0.0)
        out << "designed removed volume: " << HostFixed(r.m_designedRemovedVolume, 3)
            << " mm3 (difference " << HostFixed(r.m_removedVolume - r.m_designedRemovedVolume, 3)
            << " mm3)\n";
    out << "moves with a tool collision: " << r.m_collidingMoves << "\n";
    if (r.m_compared)
    {
        // The limit comes from Compare, a fifth of a cell but at least 0.05 mm: a precision of 0.1
        // gives 0.05, one of 0.5 gives 0.1.
        out << "gouges (deeper than " << HostFixed(r.m_gougeLimit, 4)
            << " mm): " << r.m_gouges.size() << "\n";
        TextFindings(out, "gouge", r.m_gouges);
        // The upper end is printed twice on purpose: the list above holds gouges only, so material
        // left standing shows just here.
        out << "deviation from the target: " << HostFixed(r.m_deviationMin, 4) << " to "
            << HostFixed(r.m_deviationMax, 4) << " mm (largest excess "
            << HostFixed(r.m_deviationMax, 4) << " mm)\n";
    }
    else
    {
        out << "comparison: no target\n";
    }
    // The run has already checked these two against each other: 84 bytes plus 50 for each
    // triangle, so 12 triangles make 684 bytes.
    out << "stock mesh: stock.stl, " << r.m_stlTriangles << " triangles, " << r.m_stlBytes
        << " bytes\n";
    out << "picture: deviation.png, " << r.m_imageWidth << " x " << r.m_imageHeight << ", "
        << r.m_imageStockPixels << " stock pixels\n";
    // Both pictures are drawn at one size, so they share the width and height and differ in their
    // pixel counts.
    out << "picture: stock.png, " << r.m_imageWidth << " x " << r.m_imageHeight << ", "
        << r.m_obliqueImageStockPixels << " stock pixels\n";
    out << "stage times (seconds, threads):\n";
    // Stages appear in the order the run added them; drawing is missing when no pictures were
    // asked for.
    for (const qvVerifyStage& stage : r.m_stages)
        out << "  " << stage.m_name << ": " << HostFixed(stage.m_seconds, 3) << " on "
            << stage.m_threads << (stage.m_threads == 1 ? " thread" : " threads") << "\n";
    return out.str();
}

// The layout is written by hand, with each comma set after the value before it, so a key added at
// the end of an object must also give its predecessor a comma. Text values go through
// HostJsonString, and no quotes are added around them here.
std::string VerifyReportJson(const qvVerifyResult& r)
{
    std::ostringstream out;
    out << "{\n";
    out << "  \"job\": " << HostJsonString(r.m_job) << ",\n";
    out << "  \"model\": " << r.m_model << ",\n";
    out << "  \"model_name\": " << HostJsonString(ModelName(r.m_model)) << ",\n";
    out << "  \"precision\": " << HostJsonNumber(r.m_precision, 6) << ",\n";
    out << "  \"requested_precision\": " << HostJsonNumber(r.m_requestedPrecision, 6) << ",\n";
    const std::string warning = PrecisionWarning(r);
    // An array of no or one string, so a reader can treat it as a list in either case.
    out << "  \"warnings\": [" << (warning.empty() ? "" : HostJsonString(warning)) << "],\n";
    out << "  \"threads\": " << r.m_threads << ",\n";
    out << "  \"tools\": " << r.m_tools << ",\n";
    out << "  \"moves\": " << r.m_moves << ",\n";
    out << "  \"colliding_moves\": " << r.m_collidingMoves << ",\n";
    out << "  \"initial_stock_volume\": " << HostJsonNumber(r.m_initialVolume, 4) << ",\n";
    out << "  \"stock_volume\": " << HostJsonNumber(r.m_stockVolume, 4) << ",\n";
    out << "  \"removed_volume\": " << HostJsonNumber(r.m_removedVolume, 4) << ",\n";
    // Without a designed volume the key stays and holds null, so the negative marker never reaches
    // the reader.
    out << "  \"designed_removed_volume\": "
        << (r.m_designedRemovedVolume >= 0.0 ? HostJsonNumber(r.m_designedRemovedVolume, 4)
                                             : "null")
        << ",\n";
    out << "  \"comparison\": {\n";
    // The keys below are written with or without a target, so a reader has to look at this flag
    // before using the deviations.
    out << "    \"compared\": " << (r.m_compared ? "true" : "false") << ",\n";
    out << "    \"gouge_limit\": " << HostJsonNumber(r.m_gougeLimit, 6) << ",\n";
    out << "    \"gouges\": ";
    JsonFindings(out, r.m_gouges);
    out << ",\n    \"deviation_min\": " << HostJsonNumber(r.m_deviationMin, 6) << ",\n";
    out << "    \"deviation_max\": " << HostJsonNumber(r.m_deviationMax, 6) << "\n  },\n";
    out << "  \"stock_mesh\": {\"file\": \"stock.stl\", \"triangles\": " << r.m_stlTriangles
        << ", \"bytes\": " << r.m_stlBytes << "},\n";
    out << "  \"picture\": {\"file\": \"deviation.png\", \"width\": " << r.m_imageWidth
        << ", \"height\": " << r.m_imageHeight << ", \"stock_pixels\": " << r.m_imageStockPixels
        << "},\n";
    out << "  \"oblique_picture\": {\"file\": \"stock.png\", \"width\": " << r.m_imageWidth
        << ", \"height\": " << r.m_imageHeight
        << ", \"stock_pixels\": " << r.m_obliqueImageStockPixels << "},\n";
    // Stage names serve as keys here and again in stage_threads, which lets a reader join time and
    // threads by name; they must therefore differ within a run.
    out << "  \"stages\": {";
    for (size_t i = 0; i < r.m_stages.size(); ++i)
        out << (i == 0 ? "" : ", ") << HostJsonString(r.m_stages[i].m_name) << ": "
            << HostJsonNumber(r.m_stages[i].m_seconds, 4);
    out << "},\n";
    out << "  \"stage_threads\": {";
    for (size_t i = 0; i < r.m_stages.size(); ++i)
        out << (i == 0 ? "" : ", ") << HostJsonString(r.m_stages[i].m_name) << ": "
            << r.m_stages[i].m_threads;
    out << "}\n}\n";
    return out.str();
}
