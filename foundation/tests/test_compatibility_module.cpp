// A translation unit built as a module with the opposite debug setting: the
// check must see this file's settings, not the foundation's.
#ifdef NDEBUG
#undef NDEBUG
#else
#define NDEBUG
#endif

#include "foundation/misc/qvCompatibilityChecker.h"

#include "test_compatibility_module.h"

namespace qvtest
{

misc::qvBuildSettings OtherModuleSettings()
{
    return misc::qvModuleBuildSettings();
}

void CheckAsOtherModule(bool showMessage)
{
    misc::qvCompatibilityChecker checker;
    checker.Check(showMessage);
}

void CheckModuleCompatibilityAsOtherModule()
{
    misc::qvCompatibilityChecker::CheckModuleCompatibility();
}

} // namespace qvtest
