#pragma once

// Tool parameters beyond the enriched tools; the operation builder always
// hands an empty list of them.
struct qvVeskanToolParams
{
};
