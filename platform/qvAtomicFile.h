#pragma once

#include <string>

namespace platform
{

// Writes the content to a temporary file beside the target, flushes it to disk
// and renames it over the target, so that a reader sees either the old or the
// new content. An existing target keeps its permission bits; a new one gets
// newFileMode. Returns 0 or the errno of the step that failed (the temporary
// file is removed then).
int ReplaceFileContent(const std::string& target, const std::string& content, unsigned newFileMode);

} // namespace platform
