/*
 * Builds tool moves and tools for tests and records what happens to them. A move wraps a trace
 * whose destructor raises a counter held by the test, so the test can see when that trace is
 * destroyed; the counter must outlive the trace. The workpiece only notes the calls it receives,
 * for the test to read afterwards.
 */
#pragma once

#include "foundation/misc/qvException.h"
#include "foundation/tools/qvMills.h"
#include "verifier/simulation/qvvToolMoveSimulationList.h"
#include "verifier/util/qvvTool.h"
#include "verifier/util/qvvToolTrace.h"
#include "verifier/workpiece/qvvFieldWorkpiece.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qvvtest
{

// Passes only if the call throws a qvException with code 0 and exactly this text. Returning
// normally is recorded as a failure, and an exception of another type is not caught here.
inline void ExpectQvError(const std::function<void()>& call, const std::string& text)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception, expected: " << text;
    }
    catch (const misc::qvException& error)
    {
        EXPECT_EQ(error.GetErrorCode(), 0u);
        EXPECT_EQ(error.GetErrorMessage(), text);
    }
}

inline MATH::Frame<float> FrameAt(float x, float y, float z)
{
    return MATH::Frame<float>(cadcam::qvTPoint3d<float>(x, y, z), MATH::Quaternion<float>());
}

// A straight trace that counts its destruction.
class CountedTrace : public Verifier::qvvGeneralLinearToolTrace
{
public:
    CountedTrace(const MATH::Frame<float>& end, int* deleted)
        : qvvGeneralLinearToolTrace(FrameAt(0, 0, 0), end), m_deleted(deleted)
    {
    }
    ~CountedTrace() override
    {
        // Null, the default in MakeMove, means that nobody is counting.
        if (m_deleted != nullptr)
            ++*m_deleted;
    }

private:
    int* m_deleted;
};

// By default the trace runs from (0, 0, 0) to (1, 2, 3). The move comes back as a raw pointer, not
// yet in any owner.
inline Verifier::qvvToolMove* MakeMove(int32_t toolIndex, int* deleted = nullptr,
                                       const MATH::Frame<float>& end = FrameAt(1, 2, 3))
{
    Verifier::qvvAdditionalMoveParameters parameters;
    parameters.m_toolIndex = toolIndex;
    return new Verifier::qvvToolMove(new CountedTrace(end, deleted), parameters);
}

inline misc::qvAutoPointer<Verifier::qvvTool> MakeTool(double diameter = 10.0)
{
    const measures::qvUnitsFactory::Units metric = measures::qvUnitsFactory::METRIC;
    return misc::qvAutoPointer<Verifier::qvvTool>(
        new Verifier::qvvTool(misc::qvAutoPointer<cadcam::qvTool>(
            new cadcam::qvEndMill(diameter, cadcam::qvHolderDefinition<double>(30, 20, metric), 40,
                                  20, cadcam::qvArborDefinition<double>(16, 10, metric), metric))));
}

// A height field that records the tool changes and flushes asked of it.
class RecordingWorkpiece : public Verifier::qvvFieldWorkpiece
{
public:
    // Does not call the base class; entries keep call order, and repeated tools are kept too.
    void OnToolChange(int32_t tool, const FieldInterleaving& interleaving) override
    {
        m_toolChanges.emplace_back(tool, interleaving);
    }
    void FlushAllIntersectionStructures() override { ++m_flushes; }

    std::vector<std::pair<int32_t, FieldInterleaving>> m_toolChanges;
    int m_flushes = 0;
};

} // namespace qvvtest
