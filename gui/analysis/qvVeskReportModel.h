#pragma once

#include <cstddef>
#include <string>
#include <vector>

class qvVeskanCollisionInformation;

// One row of the collision and gouge report: what kind of entry it is, its
// text and the place in the tool path it points at.
struct qvVeskReportRow
{
    // 2 collision, 3 to 5 out of range (below, above, invalid), 6 to 9
    // verification failures, 10 gouges and the per-operation gouge rows.
    int type = 0;
    std::string text;
    size_t operation = 0;
    unsigned block = 0;
    double completion = 0.0;
    // The row that stands for an operation without gouges.
    bool operationRow = false;
};

// The report's rows and the texts they carry, apart from any window.
class qvVeskReportModel
{
public:
    static constexpr int kCollisionType = 2;
    static constexpr int kOutOfRangeType = 3;
    static constexpr int kVerificationType = 6;
    static constexpr int kGougeType = 10;

    // Interface texts are read from the GUI's resources; a failed lookup
    // throws.
    static std::string CollisionText(const qvVeskanCollisionInformation& collision);
    // kind 0 below the minimum, 1 above the maximum, 2 an invalid value.
    static std::string OutOfRangeText(const std::string& axis, int kind);
    // The text of one failure bit 0 to 3.
    static std::string VerificationText(unsigned bit, const std::string& first,
                                        const std::string& second);
    // The comment is the move's, without its separators; empty for none.
    static std::string GougeText(float gouge, float x, float y, float z, unsigned block,
                                 const std::string& comment);
    static std::string NoCollisionsText();

    // The index of the row added.
    size_t Add(const qvVeskReportRow& row);
    void RemoveType(int type);
    void RemoveOperationRows();
    void Clear() { m_rows.clear(); }

    const std::vector<qvVeskReportRow>& GetRows() const { return m_rows; }
    size_t GetRowCount() const { return m_rows.size(); }

private:
    std::vector<qvVeskReportRow> m_rows;
};
