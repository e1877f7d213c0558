#include "opbuilder/qvMoveTexts.h"

#include "opbuilder/qvCLFile.h"
#include "opbuilder/qvCLNumberHelpers.h"

namespace
{
const char* const kColumnEnd = "<EOC>";
const int kNumberWidth = 4;
const int kPositionWidth = 8;
const int kRotaryWidth = 8;
const int kSixAxisRotaryWidth = 7;
const int kMovePrecision = 5;

std::string Columns(const double* values, int count, int width, int precision)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        if (i != 0)
            text += kColumnEnd;
        text += FormatMoveColumn(values[i], width, precision);
    }
    return text;
}
} // namespace

std::string FormatMoveColumn(double value, int width, int precision)
{
    return qvCLFile::FormatRightAligned(value, width, precision);
}

std::string RotaryColumns(const post::qvPostedMove& move, int precision)
{
    switch (GetPostedMoveAxisCount(move))
    {
    case 4:
    {
        const double value = static_cast<const post::qvPosted4axMove&>(move).GetAngle();
        return Columns(&value, 1, kRotaryWidth, precision);
    }
    case 5:
    {
        const auto& five = static_cast<const post::qvPosted5axMove&>(move);
        const double values[2] = {five.GetAngle(0), five.GetAngle(1)};
        return Columns(values, 2, kRotaryWidth, precision);
    }
    case 6:
    {
        const auto& six = static_cast<const post::qvPosted6axMove&>(move);
        const double values[3] = {six.GetAngle(0), six.GetAngle(1), six.GetAngle(2)};
        return Columns(values, 3, kSixAxisRotaryWidth, precision);
    }
    default:
        return std::string();
    }
}

std::string MoveTextWithTip(int moveNumber, const post::qvPostedMove& move)
{
    const post::qvPostedPoint& tip = move.GetPartPosition();
    std::string text = FormatMoveColumn(moveNumber, kNumberWidth, 0) + kColumnEnd;
    const double position[3] = {tip.x, tip.y, tip.z};
    for (const double value : position)
        text += FormatMoveColumn(value, kPositionWidth, kMovePrecision) + kColumnEnd;
    return text + RotaryColumns(move, kMovePrecision);
}

std::string MoveTextWithTip(int moveNumber, const post::qvPostedPoint& tip,
                            const std::vector<double>& rotaryValues)
{
    std::string text = FormatMoveColumn(moveNumber, kNumberWidth, 0) + kColumnEnd;
    const double position[3] = {tip.x, tip.y, tip.z};
    for (const double value : position)
        text += FormatMoveColumn(value, kPositionWidth, kMovePrecision) + kColumnEnd;
    const int count = static_cast<int>(rotaryValues.size());
    return text + Columns(rotaryValues.data(), count,
                          count == 3 ? kSixAxisRotaryWidth : kRotaryWidth, kMovePrecision);
}
