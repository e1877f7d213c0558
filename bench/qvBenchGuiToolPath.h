#pragma once

#include <vector>

#include "outside/veskan/core/tests/core_fixtures.h"

// A tool path of equal operations for the GUI benchmarks: each operation a
// run of moves along X with one end mill.
inline core_fixtures::OperationList BenchOperations(int operations, int movesPerOperation)
{
    core_fixtures::OperationList list;
    std::vector<core_fixtures::Move> moves(static_cast<size_t>(movesPerOperation));
    for (int i = 0; i < movesPerOperation; ++i)
        moves[static_cast<size_t>(i)].values = {static_cast<float>(i), 10.0f, -5.0f};
    for (int op = 0; op < operations; ++op)
        list.push_back(
            core_fixtures::Operation(op + 1, "op", moves, {core_fixtures::EndMill(1, 8.0, "")}));
    return list;
}
