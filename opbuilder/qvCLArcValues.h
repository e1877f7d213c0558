#pragma once

#include <map>
#include <string>

#include "foundation/geometry/qvTPoint3d.h"

// The values of an arc line shared by "QV_5AXARCMOVE" and "QV_RELARCMOVE":
// words of a name and a number in any order, an optional RAPID or FEED first,
// and an optional "#" comment.

typedef std::map<std::string, double> qvArcNamedValues;

struct qvArcLineValues
{
    std::string comment;
    bool rapid = false;
    int block = 0;
    double feed = 0.0;
    // Name to value; the first word of a name wins.
    qvArcNamedValues values;
};

// A word's name is its text before its first character of "-+0123456789.",
// its value the rest read as a double (0 when that is no number); a word
// without such a character is a name of value 0 (a bare CW). Block: BLK
// truncated toward zero (0 when absent or beyond an int); feed: F, else the
// default.
qvArcLineValues ParseArcNamedValues(const std::string& line, bool rapidDefault = false,
                                    double feedDefault = 0.0);

// The value of the line's first word named exactly "R" (before any "#"),
// plus one unit of its last written decimal when it has decimals and is not
// 0 (R10.0 gives 10.1, R-5.0 gives -4.9); 0 without such a word.
double ScanArcRadius(const std::string& line);

// start with X, Y, Z replaced where given; none of them: 25053.
cadcam::qvTPoint3d<double> ArcEndPosition(const qvArcNamedValues& values,
                                          const cadcam::qvTPoint3d<double>& start);

// CX, CY, CZ, only when all three are given.
bool ArcCentre(const qvArcNamedValues& values, cadcam::qvTPoint3d<double>& centre);

// R, when given.
bool ArcRadiusValue(const qvArcNamedValues& values, double& radius);

// NI, NJ, NK when all three are given, else the default, negated for CW;
// of unit length. A null (or not finite) vector throws qvcadcamException 2189.
cadcam::qvTPoint3d<double> ArcNormal(const qvArcNamedValues& values,
                                     const cadcam::qvTPoint3d<double>& defaultNormal);

// The radius of an arc from start to end: with a centre the mean of its
// distances to both ends (R ignored); otherwise R when it exceeds half the
// chord by more than kArcRadiusTolerance, else the radius scan of the line.
// Neither R nor a centre: 25052.
double ArcRadius(const qvArcLineValues& parsed, const std::string& line,
                 const cadcam::qvTPoint3d<double>& start, const cadcam::qvTPoint3d<double>& end);
