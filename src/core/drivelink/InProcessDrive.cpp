/*
 * Keeps one process-wide drive behind a mutex; shared ownership lets a caller finish with it after
 * another is installed.
 */
#include "drivelink/InProcessDrive.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<InProcessDrive> g_drive;
} // namespace

void InProcessDrive::install(std::shared_ptr<InProcessDrive> drive)
{
    const std::lock_guard lock(g_mutex);
    g_drive = std::move(drive);
}

std::shared_ptr<InProcessDrive> InProcessDrive::installed()
{
    const std::lock_guard lock(g_mutex);
    return g_drive;
}
