#pragma once

// What each NC file of testing/data/qvsim takes, worked out from its text:
// lengths in mm, times in s. The machines give no dynamics: rapids run at
// 10000 mm/min, each axis by itself (degrees per minute for a rotary axis);
// a feed move runs its linear axes together at its feed, a rotary axis
// alone at its feed in degrees. The machine runs on from one operation to
// the next; the program's first move comes from nowhere known.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtest
{

struct NcFileFigures
{
    const char* file;
    const char* machine;
    double feedDistance;
    double rapidDistance;
    double feedTime;
    double rapidTime;
};

constexpr double kHandRapidRate = 10000.0;

inline std::vector<NcFileFigures> NcFileTable()
{
    const double rapid = 60.0 / kHandRapidRate;
    return {
        // Feeds 14 + 30 + 16 + 30 + 16 + 8 + 30 and 16 + 20 at F600. Rapids
        // BLK9 Z 14; BLK10 from X245 Z-220 to X220 Z-180 (25 and 40, the
        // longer counts for the time); BLK13 Z 16.
        {"pocket3x.cl", "mill3x_small.xml", 180.0, 14.0 + std::hypot(25.0, 40.0) + 16.0,
         180.0 / 600.0 * 60.0, (14.0 + 40.0 + 16.0) * rapid},
        // Four sides of Z 14 and X 30 at F400. Rapids: four Z 14, three X 30
        // with C 90 (90 degrees count for the time).
        {"table5x.cl", "mill5x_table.xml", 176.0, 4 * 14.0 + 3 * 30.0, 176.0 / 400.0 * 60.0,
         (4 * 14.0 + 3 * 90.0) * rapid},
        // N20 Z 13 at 300, N30 X 40 at 600; N60 Z 14 at 300, N70 X 40 at
        // 600. Rapids N40 Z 13; N50 from X250 Y160 to X210 Y178 (40, 18);
        // N80 Z 14.
        {"slots3x.sim", "mill3x_small.xml", 107.0, 13.0 + std::hypot(40.0, 18.0) + 14.0,
         (13.0 + 14.0) / 300.0 * 60.0 + 80.0 / 600.0 * 60.0, (13.0 + 40.0 + 14.0) * rapid},
        // Two squares of four 100 mm sides at F600; the second starts where
        // the first ends.
        {"square5x.cl", "mill5x_table.xml", 800.0, 0.0, 80.0, 0.0},
        // Down and up Z 20.9981 at F300; two quarter circles of radius 15 at
        // F400. The first move is the rapid from nowhere.
        {"arc5x.cl", "mill5x_table.xml", 2 * 20.9981 + 15.0 * M_PI, 0.0,
         2 * 20.9981 / 300.0 * 60.0 + 15.0 * M_PI / 400.0 * 60.0, 0.0},
        // Z 15 down at F300; compensation by half of R10 puts the 40 mm square
        // 5 inside: four 30 mm sides at F600 (BLK3 stays where it is). Rapid
        // BLK8 Z 15 up; the relative moves start at the part's origin, so the
        // first rapid runs from there to X5 Y5 Z30.
        {"ccsquare3x.cl", "mill3x_small.xml", 15.0 + 4 * 30.0, 15.0,
         15.0 / 300.0 * 60.0 + 120.0 / 600.0 * 60.0,
         (15.0 + std::sqrt(5.0 * 5.0 + 5.0 * 5.0 + 30.0 * 30.0)) * rapid},
        {"ccsquare5x.cl", "mill5x_table.xml", 15.0 + 4 * 30.0, 15.0,
         15.0 / 300.0 * 60.0 + 120.0 / 600.0 * 60.0,
         (15.0 + std::sqrt(5.0 * 5.0 + 5.0 * 5.0 + 30.0 * 30.0)) * rapid},
    };
}

// A file of machine-axis moves only, walked line by line by the rules above:
// the oracle of a file too long to work out by hand.
inline NcFileFigures MachineMoveFigures(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    NcFileFigures figures{"", "", 0.0, 0.0, 0.0, 0.0};
    std::vector<std::string> names;
    std::vector<double> before;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != "QV_MACHMOVE")
            continue;
        std::string kind;
        words >> kind;
        double feed = 0.0;
        std::vector<double> values;
        std::vector<std::string> lineNames;
        while (words >> word)
        {
            if (word.compare(0, 3, "BLK") == 0)
                continue;
            if (word[0] == 'F')
                feed = std::stod(word.substr(1));
            else
            {
                lineNames.push_back(word.substr(0, 1));
                values.push_back(std::stod(word.substr(1)));
            }
        }
        if (!before.empty())
        {
            if (lineNames != names)
                throw std::runtime_error("the axes change in " + line);
            double squared = 0.0, linear = 0.0, turn = 0.0;
            for (size_t i = 0; i < values.size(); ++i)
            {
                const double d = std::fabs(values[i] - before[i]);
                const bool rotary = names[i] == "A" || names[i] == "B" || names[i] == "C";
                (rotary ? turn : linear) = std::max(rotary ? turn : linear, d);
                if (!rotary)
                    squared += d * d;
            }
            const double length = std::sqrt(squared);
            if (kind == "RAPID")
            {
                figures.rapidDistance += length;
                figures.rapidTime += std::max(linear, turn) / kHandRapidRate * 60.0;
            }
            else
            {
                if (!(feed > 0.0))
                    throw std::runtime_error("no feed in " + line);
                figures.feedDistance += length;
                figures.feedTime += std::max(length, turn) / feed * 60.0;
            }
        }
        names = lineNames;
        before = values;
    }
    return figures;
}

} // namespace qvtest
