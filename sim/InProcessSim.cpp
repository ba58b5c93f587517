/*
 * Keeps one shared drive for the whole process, created on first use, and installs it as the
 * in-process drive.
 */
#include "InProcessSim.h"

#include "SimDrive.h"

#include <memory>

namespace {
const std::shared_ptr<SimDrive>& theDrive()
{
    static const std::shared_ptr<SimDrive> drive = std::make_shared<SimDrive>();
    return drive;
}
} // namespace

void registerInProcessDrive()
{
    InProcessDrive::install(theDrive());
}

SimDrive& inProcessSimDrive()
{
    registerInProcessDrive();
    return *theDrive();
}
