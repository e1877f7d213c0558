#pragma once

#include <string>

// Files written by name go to a temporary file beside the target and are
// renamed into place, so a failed write leaves the previous file as it was.

// Beside the target, so that the rename stays on one file system; the suffix
// keeps two writers of one name apart.
std::string TemporaryPathBeside(const std::string& target);

// Moves the finished temporary file into place; a failure leaves neither and
// throws "File could not be written: <target>".
void CommitFile(const std::string& temporary, const std::string& target);
