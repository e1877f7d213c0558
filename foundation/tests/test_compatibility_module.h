#pragma once

#include "foundation/misc/qvCompatibilityChecker.h"

namespace qvtest
{

// Entry points of a module built in the other configuration (debug when the
// tests are release and the other way round).
misc::qvBuildSettings OtherModuleSettings();
void CheckAsOtherModule(bool showMessage);
void CheckModuleCompatibilityAsOtherModule();

} // namespace qvtest
