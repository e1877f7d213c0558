/*
 * Takes a snapshot of the simulation's results and writes it to a file as XML or plain text.
 * Collect copies the figures from the controller and the events from the grid into plain members;
 * Write picks ToXml or ToText by the file name. Both formats read nothing but those members, so
 * they need neither the controller nor the grid any more. KindOf names the events for both, and
 * its words also drive the counts in the text form.
 */
#include "gui/analysis/qvVeskReportExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <tinyxml.h>

#include "foundation/misc/qvException.h"
#include "gui/analysis/qvVeskReportGrid.h"
#include "gui/core/qvVeskGuiController.h"
#include "outside/veskan/core/qvVeskanFacade.h"

namespace
{

// Entry types of the report.
constexpr uint32_t kCollisionType = 2;
// The first and last types of these two spans belong to them; KindOf tests both ends inclusively.
constexpr uint32_t kFirstOutOfRangeType = 3;
constexpr uint32_t kLastOutOfRangeType = 5;
constexpr uint32_t kFirstVerificationType = 6;
constexpr uint32_t kLastVerificationType = 9;

// The texts the interface shows are in the ANSI code page.
const char* const kXmlEncoding = "windows-1252";

// Rounds to the given decimals, so 12.3456 with 3 gives "12.346". snprintf ends the text within
// the buffer, which holds at most 63 characters, and takes the decimal sign from the C locale.
std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

bool EndsWithXml(const std::string& path)
{
    const std::string suffix = ".xml";
    // A shorter path has no four characters to step back over, and the iterator below would land
    // before its beginning.
    if (path.size() < suffix.size())
        return false;
    // Only the path's characters are lowered, since the suffix is lower case already; "Report.XML"
    // matches. The cast is needed because tolower is undefined for negative char values.
    return std::equal(suffix.begin(), suffix.end(), path.end() - suffix.size(),
                      [](char a, char b)
                      { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The times are written even when they are not valid, so a reader of the file has to look at
// time_valid first. The distances do not depend on it.
void SetFigures(TiXmlElement& element, const qvVeskStatsOperationRecord& figures, bool validTimes)
{
    element.SetAttribute("time_valid", validTimes ? "true" : "false");
    element.SetAttribute("time", Fixed(figures.totalTime, 3));
    element.SetAttribute("feed_time", Fixed(figures.feedTime, 3));
    element.SetAttribute("rapid_time", Fixed(figures.rapidTime, 3));
    element.SetAttribute("distance", Fixed(figures.totalDistance, 3));
    element.SetAttribute("feed_distance", Fixed(figures.feedDistance, 3));
    element.SetAttribute("rapid_distance", Fixed(figures.rapidDistance, 3));
}

// Unlike the XML form, this one leaves out invalid times and says "unknown" in their place; the
// distances follow in both cases.
std::string TextFigures(const qvVeskStatsOperationRecord& figures, bool validTimes)
{
    std::string text = "time: ";
    text += validTimes ? Fixed(figures.totalTime, 3) + " s (feed " + Fixed(figures.feedTime, 3) +
                             " s, rapid " + Fixed(figures.rapidTime, 3) + " s)"
                       : std::string("unknown");
    text += ", distance: " + Fixed(figures.totalDistance, 3) + " mm (feed " +
            Fixed(figures.feedDistance, 3) + " mm, rapid " + Fixed(figures.rapidDistance, 3) +
            " mm)";
    return text;
}

} // namespace

qvVeskReportExport qvVeskReportExport::Collect(const qvVeskGuiController& controller,
                                               const qvVeskReportGrid& grid)
{
    qvVeskReportExport report;
    const qvVeskanFacade* core = controller.GetCoreFacade();
    // Without a core the report keeps its defaults: no machine name, counts of 0 and neither
    // operations nor events, even if the grid has rows.
    if (core == nullptr)
        return report;
    report.machine = core->GetMachineFileName();
    report.validTimes = !core->GetIsInvalidTimeBasedInfo();

    // The statistics bar's own sums.
    qvVeskViewStats::Totals totals;
    totals.Compute(controller.GetOperationsBegin(), controller.GetOperationsEnd(),
                   !report.validTimes);
    report.moves = totals.GetMoveCount();
    report.toolCount = totals.GetToolCount();
    report.toolChangeCount = totals.GetToolChangeCount();
    report.total = totals.GetTotal();
    // Runs in step with the operations, because the totals' records are matched to them by
    // position.
    size_t index = 0;
    std::vector<long> numbers;
    for (auto operation = controller.GetOperationsBegin();
         operation != controller.GetOperationsEnd(); ++operation, ++index)
    {
        Operation entry;
        entry.number = operation.GetOperationNumber();
        entry.comment = operation.GetComment();
        entry.moves = operation.GetNumberOfMoves();
        // An operation beyond the last record keeps default figures instead of reading past the
        // end.
        if (index < totals.GetRecords().size())
            entry.figures = totals.GetRecords()[index];
        numbers.push_back(entry.number);
        report.operations.push_back(entry);
    }

    // The report bar's rows, in the order they came.
    const std::vector<uint64_t>& pending = grid.GetPending();
    for (const qvVeskReportRow* row : grid.GetRows())
    {
        // Placeholder gouge rows are listed by id in the pending list; they stand for no event and
        // are left out.
        if (std::find(pending.begin(), pending.end(), row->id) != pending.end())
            continue;
        // The export names an operation by its number, not by its place. With the numbers 10 and
        // 20, a row of operation 2 is exported as 20; a place outside the list, such as -1, goes
        // out unchanged.
        Event event;
        event.type = row->type;
        // The row's operation column counts from 1.
        event.operation = row->operation >= 1 && size_t(row->operation) <= numbers.size()
                              ? numbers[size_t(row->operation) - 1]
                              : row->operation;
        event.block = row->block;
        event.label = row->label;
        event.message = row->message;
        report.events.push_back(event);
    }
    return report;
}

// Returns string literals, so the pointer stays valid without an owner. A type outside the known
// spans is still exported, as "event".
const char* qvVeskReportExport::KindOf(uint32_t type)
{
    if (type == kCollisionType)
        return "collision";
    if (type >= kFirstOutOfRangeType && type <= kLastOutOfRangeType)
        return "limit violation";
    if (type >= kFirstVerificationType && type <= kLastVerificationType)
        return "verification failure";
    if (type == qvVeskReportGrid::kGougeType)
        return "gouge";
    return "event";
}

std::string qvVeskReportExport::ToText() const
{
    std::ostringstream out;
    out << "simulation report\n";
    out << "machine: " << (machine.empty() ? "none" : machine) << "\n";
    out << "operations: " << operations.size() << ", moves: " << moves << ", tools: " << toolCount
        << ", tool changes: " << toolChangeCount << "\n";
    out << TextFigures(total, validTimes) << "\n";
    for (const Operation& operation : operations)
        out << "  operation " << operation.number << " (" << operation.moves
            << " moves): " << TextFigures(operation.figures, validTimes) << "\n";
    // These words have to match those of KindOf exactly, or the count of that kind stays 0.
    const char* const kinds[] = {"collision", "limit violation", "verification failure", "gouge"};
    for (const char* kind : kinds)
    {
        // Compared as std::string, since comparing two const char pointers would compare addresses
        // and not the words.
        const size_t count =
            std::count_if(events.begin(), events.end(),
                          [kind](const Event& e) { return std::string(KindOf(e.type)) == kind; });
        out << kind << "s: " << count << "\n";
    }
    // Includes the events of kind "event", which have no line above, so this can be more than the
    // sum of the kinds.
    out << "events: " << events.size() << "\n";
    for (const Event& event : events)
        out << "  " << KindOf(event.type) << ", operation " << event.operation << ", block "
            << event.label << ": " << event.message << "\n";
    return out.str();
}

std::string qvVeskReportExport::ToXml() const
{
    // The document owns what is linked into it, directly or through a parent, and deletes it at
    // the end of the method. That is why the elements made with new below are not deleted here.
    TiXmlDocument document;
    // The declaration only names the encoding; the strings are put into the attributes without
    // being converted, so they have to be in that code page already.
    document.LinkEndChild(new TiXmlDeclaration("1.0", kXmlEncoding, ""));
    TiXmlElement* root = new TiXmlElement("simulation_report");
    document.LinkEndChild(root);

    TiXmlElement* machineElement = new TiXmlElement("machine");
    machineElement->SetAttribute("file", machine);
    root->LinkEndChild(machineElement);

    TiXmlElement* statistics = new TiXmlElement("statistics");
    statistics->SetAttribute("operations", static_cast<int>(operations.size()));
    statistics->SetAttribute("moves", static_cast<int>(moves));
    statistics->SetAttribute("tools", toolCount);
    statistics->SetAttribute("tool_changes", toolChangeCount);
    SetFigures(*statistics, total, validTimes);
    for (const Operation& operation : operations)
    {
        TiXmlElement* element = new TiXmlElement("operation");
        // The number is a long, so it goes in as text and is not narrowed to the int that the
        // attribute would take.
        element->SetAttribute("number", std::to_string(operation.number));
        element->SetAttribute("comment", operation.comment);
        element->SetAttribute("moves", static_cast<int>(operation.moves));
        SetFigures(*element, operation.figures, validTimes);
        statistics->LinkEndChild(element);
    }
    root->LinkEndChild(statistics);

    TiXmlElement* list = new TiXmlElement("events");
    list->SetAttribute("count", static_cast<int>(events.size()));
    for (const Event& event : events)
    {
        TiXmlElement* element = new TiXmlElement("event");
        element->SetAttribute("kind", KindOf(event.type));
        element->SetAttribute("type", static_cast<int>(event.type));
        element->SetAttribute("operation", std::to_string(event.operation));
        element->SetAttribute("block", event.label);
        element->SetAttribute("message", event.message);
        list->LinkEndChild(element);
    }
    root->LinkEndChild(list);

    // The printer escapes special characters in the attribute values, so comments and messages can
    // be passed on as they are. Its text is copied into the return value before the printer goes.
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    document.Accept(&printer);
    return printer.Str();
}

void qvVeskReportExport::Write(const std::string& path) const
{
    // Built before the file is opened: if this throws, a file already at that path has not been
    // truncated yet.
    const std::string text = EndsWithXml(path) ? ToXml() : ToText();
    // Binary mode keeps the line ends as "\n" on Windows too.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes what is still buffered, so a failure that shows up only then is caught by
    // the test below, as are those of opening and writing.
    file.close();
    if (!file)
        throw misc::qvException(0, "The report " + path + " cannot be written.", nullptr);
}
