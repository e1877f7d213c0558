/*
 * Picks a temporary name next to a target file and later renames that file over the target,
 * deleting it if the rename fails.
 */
#include "post/kernel/qvFileCommit.h"

#include "foundation/misc/qvException.h"
#include "platform/qvFiles.h"

#include <atomic>
#include <random>

std::string TemporaryPathBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    // Drawn once per process to tell processes apart; the atomic counter tells calls within one
    // process apart, across threads too.
    static const unsigned salt = std::random_device()();
    return target + ".part" + std::to_string(salt) + "-" + std::to_string(counter.fetch_add(1));
}

void CommitFile(const std::string& temporary, const std::string& target)
{
    if (!platform::RenameFile(temporary, target))
    {
        platform::RemoveFile(temporary);
        throw misc::qvException(0, "File could not be written: " + target, nullptr);
    }
}
