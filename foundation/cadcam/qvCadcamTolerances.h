#pragma once

// Tolerances of the 2d cutting and spatial-search code. Each area adds its own block.
