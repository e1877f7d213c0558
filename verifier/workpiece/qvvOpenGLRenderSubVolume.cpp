/*
 * Keeps one process-wide test function and asks it whether a list name is valid.
 */
#include "verifier/workpiece/qvvOpenGLRenderSubVolume.h"

#include <atomic>

namespace Verifier
{
namespace
{

std::atomic<qvvDisplayListTest> g_displayListTest{nullptr};

} // namespace

void SetDisplayListTest(qvvDisplayListTest test)
{
    g_displayListTest.store(test, std::memory_order_release);
}

bool IsValidDisplayList(int32_t list)
{
    // Loaded once, so the pointer compared with null is the one called.
    const qvvDisplayListTest test = g_displayListTest.load(std::memory_order_acquire);
    return list != 0 && test != nullptr && test(list);
}

} // namespace Verifier
