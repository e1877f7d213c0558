#pragma once

#include "foundation/tools/qvMoveMeasure.h"
#include "programs/qvsim/qvSimOptions.h"
#include "programs/qvverify/qvVerifyRun.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// A posted move as the reports name it: the operation's number, the move's
// place in the operation counted from 1 and its label.
struct qvSimMoveRef
{
    long m_operation = 0;
    size_t m_move = 0;
    std::string m_label;
};

// An axis value beyond the machine's range.
struct qvSimViolation
{
    qvSimMoveRef m_at;
    std::string m_axis;
    double m_value = 0.0;
    // The limit passed: the minimum or the maximum.
    double m_limit = 0.0;
};

struct qvSimCollision
{
    qvSimMoveRef m_at;
    bool m_rapid = false;
};

struct qvSimGouge
{
    qvSimMoveRef m_at;
    qvVerifyFinding m_finding;
};

// An operation's machining time and travel.
struct qvSimOperationMeasure
{
    long m_operation = 0;
    cadcam::qvMoveMeasure m_measure;
};

// What a run found, as the reports give it.
struct qvSimResult
{
    std::string m_input;
    std::string m_machine;
    std::vector<std::string> m_axisNames;
    size_t m_operations = 0;
    size_t m_moves = 0;
    size_t m_rapidMoves = 0;
    size_t m_feedMoves = 0;
    // Time and travel per operation, in their order, and of all.
    std::vector<qvSimOperationMeasure> m_operationMeasures;
    cadcam::qvMoveMeasure m_measure;
    // Changes from one tool to another between operations; the first tool
    // is no change.
    size_t m_toolChanges = 0;
    size_t m_tools = 0;
    bool m_stockGiven = false;
    std::array<float, 6> m_stock{};
    std::vector<qvSimViolation> m_violations;
    std::vector<qvSimCollision> m_collisions;
    std::vector<qvSimGouge> m_gouges;
    // qvsim's own stages, then the verifier's.
    std::vector<qvVerifyStage> m_stages;
    qvVerifyResult m_verify;
};

// Runs the options' input and writes the outputs into the options' folder:
// all or none of them. Throws misc::qvException with a one-line text.
qvSimResult RunSim(const qvSimOptions& options);

std::string SimReportText(const qvSimResult& result);
std::string SimReportJson(const qvSimResult& result);

// The command line as main sees it; returns the exit status.
int SimMain(int argc, const char* const* argv);
