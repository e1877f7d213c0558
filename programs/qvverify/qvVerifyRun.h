#pragma once

#include "programs/qvverify/qvVerifyJob.h"
#include "programs/qvverify/qvVerifyOptions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct qvVerifyFinding
{
    float m_deviation = 0.0f;
    float m_position[3] = {0.0f, 0.0f, 0.0f};
    uint32_t m_moveId = 0;
    int32_t m_toolId = -1;
    std::string m_description;
};

struct qvVerifyStage
{
    std::string m_name;
    double m_seconds = 0.0;
    // The threads the verifier runs the stage on.
    int m_threads = 1;
};

// What a run found, as the report gives it.
struct qvVerifyResult
{
    std::string m_job;
    int m_model = 1;
    // The precision the verifier uses; it falls back to a coarser one when
    // the stock does not fit into memory at the requested one.
    float m_precision = 0.0f;
    float m_requestedPrecision = 0.0f;
    int m_threads = 0;
    size_t m_moves = 0;
    size_t m_tools = 0;
    // Moves whose simulation reported a collision of a tool part, and their
    // ids in the order cut.
    size_t m_collidingMoves = 0;
    std::vector<uint32_t> m_collidingMoveIds;
    double m_initialVolume = 0.0;
    double m_stockVolume = 0.0;
    double m_removedVolume = 0.0;
    // The closed-form removed volume of the built-in job; negative otherwise.
    double m_designedRemovedVolume = -1.0;
    bool m_compared = false;
    // Below this depth a gouge is not listed.
    float m_gougeLimit = 0.0f;
    std::vector<qvVerifyFinding> m_gouges;
    // The deviation of the stock from the target over its whole surface:
    // the deepest gouge and the largest excess.
    float m_deviationMin = 0.0f;
    float m_deviationMax = 0.0f;
    uint64_t m_stlBytes = 0;
    uint32_t m_stlTriangles = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    size_t m_imageStockPixels = 0;
    // The same of stock.png, the oblique view of the same size.
    size_t m_obliqueImageStockPixels = 0;
    std::vector<qvVerifyStage> m_stages;
};

// The image size of deviation.png and stock.png and the margin around the
// stock in them.
constexpr int kVerifyImageWidth = 800;
constexpr int kVerifyImageHeight = 600;
constexpr int kVerifyImageMargin = 20;
constexpr uint8_t kVerifyBackground[3] = {255, 255, 255};
// The stock's colour where it is drawn without deviation colours: light
// enough that faces towards the light and away from it differ, dark enough
// that none of them saturates.
constexpr float kVerifyStockGrey = 0.7f;

// The library this program drives: beside the program, else where the build put it.
std::string FindVerifierLibrary();

// Runs one job (the given one, or the one the options name) and writes
// the outputs into the options' folder: all or none of them. Throws
// misc::qvException with a one-line text on failure. `job` may be null.
qvVerifyResult RunVerify(const qvVerifyOptions& options, const qvVerifyJob* job = nullptr);

class qvHostOutputFolder;

// What a host that cuts its own jobs changes about the run: qvverify's own
// run draws the pictures and writes report.txt and report.json.
struct qvVerifyRunOutputs
{
    bool m_drawPictures = true;
    // Writes the host's reports into the staging folder in place of
    // qvverify's, before the outputs are committed; a throw leaves none.
    std::function<void(const qvVerifyResult& result, qvHostOutputFolder& staging)> m_writeReports;
};

// Cuts the job as RunVerify does, with the outputs the host asks for.
qvVerifyResult RunVerifyJob(const qvVerifyOptions& options, const qvVerifyJob& job,
                            const qvVerifyRunOutputs& outputs);

// The command line as main sees it; returns the exit status.
int VerifyMain(int argc, const char* const* argv);
