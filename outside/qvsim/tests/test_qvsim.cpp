#include "outside/qvsim/qvSimRun.h"

#include <gtest/gtest.h>

namespace test_qvsim
{
} // namespace test_qvsim
