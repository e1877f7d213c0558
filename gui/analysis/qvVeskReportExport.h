#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/analysis/qvVeskViewStats.h"

class qvVeskGuiController;
class qvVeskReportGrid;

// What the exported report holds: the rows of the report bar and the
// figures of the statistics bar, taken from the same places those bars
// read, so that the file and the windows cannot disagree.
struct qvVeskReportExport
{
    struct Event
    {
        // The report's entry type: 2 collision, 3 to 5 limit violation, 6 to
        // 9 verification failure, 10 gouge.
        uint32_t type = 0;
        long operation = 0;
        uint32_t block = 0;
        std::string label;
        std::string message;
    };
    struct Operation
    {
        long number = 0;
        std::string comment;
        unsigned moves = 0;
        qvVeskStatsOperationRecord figures;
    };

    std::string machine;
    bool validTimes = true;
    unsigned moves = 0;
    int toolCount = 0;
    int toolChangeCount = 0;
    qvVeskStatsOperationRecord total;
    std::vector<Operation> operations;
    std::vector<Event> events;

    // The bars' contents; the grid's placeholder gouge rows are no events.
    static qvVeskReportExport Collect(const qvVeskGuiController& controller,
                                      const qvVeskReportGrid& grid);

    // "collision", "limit violation", "verification failure", "gouge" or
    // "event".
    static const char* KindOf(uint32_t type);
    std::string ToText() const;
    std::string ToXml() const;
    // XML when the name ends in ".xml" (any case), plain text otherwise.
    // A file that cannot be written throws misc::qvException.
    void Write(const std::string& path) const;
};
