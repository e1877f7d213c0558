#pragma once

#include "outside/veskan/core/tests/core_fixtures.h"

class qvVeskGuiController;

// The whole GUI of the benchmark program, made on the first call: a process
// has one core, so the benchmarks that need a GUI share it. Loads the
// operations into its core as a tool path load does and returns its
// controller.
qvVeskGuiController& LoadIntoBenchGui(core_fixtures::OperationList& operations);
