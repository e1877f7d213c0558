#include "gui/analysis/qvVeskReportModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gui/core/qvVeskGuiResources.h"
#include "outside/veskan/core/qvVeskanNotificationRecords.h"

namespace
{

const char* const kTextSection = "qvVeskan";
// A margin this close to 0 is not shown.
const double kMarginTolerance = 1e-12;
// Texts of the out-of-range kinds and of the verification-failure bits.
const uint32_t kOutOfRangeTexts[] = {5, 15, 6};
const uint32_t kVerificationTexts[] = {75, 112, 77, 79};

std::string Number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string WithMargin(const std::string& component, double margin)
{
    if (std::fabs(margin) <= kMarginTolerance)
        return component;
    return component + " (" + Number(margin) + ")";
}

} // namespace

std::string qvVeskReportModel::CollisionText(const qvVeskanCollisionInformation& collision)
{
    return GetResourceText(9, kTextSection) +
           WithMargin(collision.GetFirstObjectCollidingComponentId(), collision.GetLeftMargin()) +
           GetResourceText(10, kTextSection) +
           WithMargin(collision.GetSecondObjectCollidingComponentId(), collision.GetRightMargin());
}

std::string qvVeskReportModel::OutOfRangeText(const std::string& axis, int kind)
{
    const int index = kind < 0 || kind > 2 ? 2 : kind;
    return GetResourceText(kOutOfRangeTexts[index], kTextSection) + " " + axis;
}

std::string qvVeskReportModel::VerificationText(unsigned bit, const std::string& first,
                                                const std::string& second)
{
    return GetResourceText(kVerificationTexts[bit & 3u], kTextSection) + " (" + first + " - " +
           second + ")";
}

std::string qvVeskReportModel::GougeText(float gouge, float x, float y, float z, unsigned block,
                                         const std::string& comment)
{
    std::vector<char> buffer(128 + comment.size());
    if (comment.empty())
        std::snprintf(buffer.data(), buffer.size(), "%g  Pos: %g/%g/%g Block: %u", gouge, x, y, z,
                      block);
    else
        std::snprintf(buffer.data(), buffer.size(), "%g  Pos: %g/%g/%g Block: %s", gouge, x, y, z,
                      comment.c_str());
    return buffer.data();
}

std::string qvVeskReportModel::NoCollisionsText()
{
    return GetResourceText(18, "VeskReport");
}

size_t qvVeskReportModel::Add(const qvVeskReportRow& row)
{
    m_rows.push_back(row);
    return m_rows.size() - 1;
}

void qvVeskReportModel::RemoveType(int type)
{
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [type](const qvVeskReportRow& row) { return row.type == type; }),
                 m_rows.end());
}

void qvVeskReportModel::RemoveOperationRows()
{
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [](const qvVeskReportRow& row) { return row.operationRow; }),
                 m_rows.end());
}
