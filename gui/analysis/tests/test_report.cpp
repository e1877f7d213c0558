#include "gui/analysis/qvVeskViewReport.h"
#include "gui/core/tests/qvGuiTestSupport.h"
#include "outside/veskan/core/qvVeskanFacade.h"
#include "outside/veskan/core/tests/core_fixtures.h"
#include "platform/kit/qvKitLoop.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test_report
{
namespace
{

using opCollection::qvVeskanComplexMoveIterator;
using opCollection::qvVeskanOperationIterator;

// Type, text, operation index and block of a row. The shipped texts reach
// the GUI in the ANSI code page.
struct Row
{
    int type;
    std::string text;
    size_t operation;
    unsigned block;
};

bool operator==(const Row& row, const qvVeskReportRow& actual)
{
    return row.type == actual.type && row.text == actual.text &&
           row.operation == actual.operation && row.block == actual.block;
}

// The core with the three operations of the fixtures (blocks 0-2, none,
// 3-4) and a report view in a hidden frame.
class Report : public ::testing::Test
{
public:
    // Public: the table's cases reach them through the fixture.
    void SetUp() override
    {
        qvVeskanFacade::Destroy();
        m_core = qvVeskanFacade::Create(nullptr, nullptr, qvVeskanStartUpParams(""), nullptr);
        core_fixtures::OperationList list = core_fixtures::ThreeOperations();
        m_core->LoadOperations(list, qvVeskanFacade::kMetric, qvVeskanFacade::GraphicPointer());
        m_frame = new wxFrame(nullptr, wxID_ANY, "report");
        m_report = new qvVeskViewReport(m_frame);
    }
    void TearDown() override
    {
        m_frame->Destroy();
        platform::kit::PumpPending();
        qvVeskanFacade::Destroy();
    }

    qvVeskanOperationIterator Operation(size_t index) const
    {
        return core_fixtures::OperationAt(*m_core, index);
    }
    qvVeskanComplexMoveIterator Move(size_t operation, size_t index) const
    {
        return core_fixtures::MoveAt(*m_core, operation, index);
    }
    static qvVeskanGougeReport Gouges(const std::vector<qvVeskanGougeReport::Entry>& entries)
    {
        qvVeskanGougeReport report;
        for (const qvVeskanGougeReport::Entry& entry : entries)
            report.AddEntry(entry);
        return report;
    }

    qvguitest::ShippedTexts m_texts;
    qvVeskanFacade* m_core = nullptr;
    wxFrame* m_frame = nullptr;
    qvVeskViewReport* m_report = nullptr;
};

TEST_F(Report, RowsCarryTheShippedTextsAtTheirMoves)
{
    struct Case
    {
        const char* name;
        // Adds rows; returns the text the report gave back.
        std::function<std::string(Report&)> add;
        std::string returned;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        {"collision without margins",
         [](Report& t)
         {
             return t.m_report->AddCollisionRow(
                 qvVeskanCollisionInformation("Spindel", "Tisch", 0, 0), t.Operation(0),
                 t.Move(0, 1), 0.5);
         },
         "Kollision zwischen Spindel und Tisch",
         {{2, "Kollision zwischen Spindel und Tisch", 0, 1}}},
        {"collision with margins",
         [](Report& t)
         {
             return t.m_report->AddCollisionRow(
                 qvVeskanCollisionInformation("Spindel", "Tisch", 0.5, 1.25), t.Operation(2),
                 t.Move(2, 1), 1.0);
         },
         "Kollision zwischen Spindel (0.5) und Tisch (1.25)",
         {{2, "Kollision zwischen Spindel (0.5) und Tisch (1.25)", 2, 4}}},
        {"a margin within the tolerance is not shown",
         [](Report& t)
         {
             return t.m_report->AddCollisionRow(qvVeskanCollisionInformation("A", "B", 1e-13, -2),
                                                t.Operation(0), t.Move(0, 0), 0.0);
         },
         "Kollision zwischen A und B (-2)",
         {{2, "Kollision zwischen A und B (-2)", 0, 0}}},
        {"out of range, the three kinds",
         [](Report& t)
         {
             // One after the other: the rows keep the order they were added in.
             std::string texts =
                 t.m_report->AddOutOfRangeRow("X", 0, t.Operation(0), t.Move(0, 0), 0.0);
             texts += "|" + t.m_report->AddOutOfRangeRow("Y", 1, t.Operation(0), t.Move(0, 2), 0.0);
             texts += "|" + t.m_report->AddOutOfRangeRow("B", 2, t.Operation(2), t.Move(2, 0), 0.0);
             return texts;
         },
         "Wertunterschreitung X|Wert\xFC"
         "berschreitung Y|Unzul\xE4"
         "ssiger Wert B",
         {{3, "Wertunterschreitung X", 0, 0},
          {4,
           "Wert\xFC"
           "berschreitung Y",
           0, 2},
          {5,
           "Unzul\xE4"
           "ssiger Wert B",
           2, 3}}},
        {"verification failure bits 0 and 2",
         [](Report& t)
         {
             return t.m_report->AddVerificationFailureRows(t.Operation(2), t.Move(2, 1), "T1", "WS",
                                                           0.5, 0x5);
         },
         "Kollision zwischen Werkzeugschneide und Werkst\xFC"
         "ck im Eilgang. (T1 - WS)\n"
         "Kollision zwischen Werkzeugschaft und Werkst\xFC"
         "ck. (T1 - WS)\n",
         {{6,
           "Kollision zwischen Werkzeugschneide und Werkst\xFC"
           "ck im Eilgang. (T1 - WS)",
           2, 4},
          {8,
           "Kollision zwischen Werkzeugschaft und Werkst\xFC"
           "ck. (T1 - WS)",
           2, 4}}},
        {"verification failure bits 1 and 3",
         [](Report& t)
         {
             return t.m_report->AddVerificationFailureRows(t.Operation(0), t.Move(0, 0), "a", "b",
                                                           0.0, 0xA);
         },
         "Kollision zwischen Rohteil und Schaft (a - b)\n"
         "Kollision zwischen Werkzeughalter und Werkst\xFC"
         "ck. (a - b)\n",
         {{7, "Kollision zwischen Rohteil und Schaft (a - b)", 0, 0},
          {9,
           "Kollision zwischen Werkzeughalter und Werkst\xFC"
           "ck. (a - b)",
           0, 0}}},
        {"no verification failure bit",
         [](Report& t) {
             return t.m_report->AddVerificationFailureRows(t.Operation(0), t.Move(0, 0), "a", "b",
                                                           0.0, 0);
         },
         "",
         {}},
        {"gouges with and without a comment, a block not loaded skipped",
         [](Report& t)
         {
             t.m_report->AddGougeRows(Gouges({{0.25f, 1.5f, 2.0f, -3.0f, 2},
                                              {0.125f, 0.0f, 20.0f, -5.0f, 1},
                                              {1.0f, 0.0f, 0.0f, 0.0f, 99},
                                              {2.0f, 0.0f, 20.0f, -5.0f, 4}}));
             return std::string();
         },
         "",
         {{10, "0.25  Pos: 1.5/2/-3 Block: 2", 0, 2},
          {10, "0.125  Pos: 0/20/-5 Block: BLK2start", 0, 1},
          {10, "2  Pos: 0/20/-5 Block: N50", 2, 4}}},
        {"one row per operation when there are no gouges",
         [](Report& t)
         {
             t.m_report->RefreshOperationRows(false);
             return std::string();
         },
         "",
         {{10, "Keine Kollisionen vorhanden", 0, 0},
          {10, "Keine Kollisionen vorhanden", 1, 0},
          {10, "Keine Kollisionen vorhanden", 2, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_report->ClearReport();
        m_report->DropGougeEntries();
        EXPECT_EQ(c.returned, c.add(*this));
        const std::vector<qvVeskReportRow>& rows = m_report->GetModel().GetRows();
        ASSERT_EQ(c.rows.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_TRUE(c.rows[i] == rows[i]) << i << ": " << rows[i].type << " \"" << rows[i].text
                                              << "\" " << rows[i].operation << " " << rows[i].block;
        m_report->Refresh();
        EXPECT_EQ(static_cast<int>(rows.size()), m_report->GetShownRowCount());
    }
}

TEST_F(Report, GougeMarksFollowTheGougeRows)
{
    m_report->AddCollisionRow(qvVeskanCollisionInformation("A", "B", 0, 0), Operation(0),
                              Move(0, 0), 0.0);
    m_report->AddGougeRows(Gouges({{0.5f, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 3}}));
    const uint32_t gouge = opCollection::qvVeskanComplexMove::kGougeBit;
    EXPECT_EQ(gouge, Move(0, 1).GetAdditionalInfo() & gouge);
    EXPECT_EQ(gouge, Move(2, 0).GetAdditionalInfo() & gouge);
    EXPECT_EQ(0u, Move(0, 0).GetAdditionalInfo() & gouge);
    EXPECT_EQ(2u, m_report->GetGougeMoveCount());

    // A new report replaces the old one's rows and marks.
    m_report->AddGougeRows(Gouges({{0.5f, 0, 0, 0, 4}}));
    EXPECT_EQ(0u, Move(0, 1).GetAdditionalInfo() & gouge);
    EXPECT_EQ(gouge, Move(2, 1).GetAdditionalInfo() & gouge);
    ASSERT_EQ(2u, m_report->GetModel().GetRowCount());
    EXPECT_EQ(2, m_report->GetModel().GetRows()[0].type);

    m_report->DropGougeEntries();
    EXPECT_EQ(0u, Move(2, 1).GetAdditionalInfo() & gouge);
    EXPECT_EQ(0u, m_report->GetGougeMoveCount());
    ASSERT_EQ(1u, m_report->GetModel().GetRowCount());
    EXPECT_EQ(1u, m_report->GetCollisions().size());

    // The per-operation rows go with true and leave other rows.
    m_report->RefreshOperationRows(false);
    EXPECT_EQ(4u, m_report->GetModel().GetRowCount());
    m_report->RefreshOperationRows(true);
    EXPECT_EQ(1u, m_report->GetModel().GetRowCount());

    m_report->ClearReport();
    EXPECT_EQ(0u, m_report->GetModel().GetRowCount());
    EXPECT_TRUE(m_report->GetCollisions().empty());
    EXPECT_EQ(0, m_report->GetShownRowCount());
}

TEST_F(Report, FollowsOnlyAChangeOfOperation)
{
    m_report->FollowCurrentOperation();
    m_report->FollowCurrentOperation();
    EXPECT_EQ(1, m_report->GetLayoutCount());
    m_core->SetCurrentOperation(Operation(2));
    m_report->FollowCurrentOperation();
    EXPECT_EQ(2, m_report->GetLayoutCount());
}

} // namespace
} // namespace test_report
