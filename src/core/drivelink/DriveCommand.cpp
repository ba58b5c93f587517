/*
 * Starts a drive operation by a register write and polls until it reports completion or the polls
 * run out.
 */
#include "drivelink/DriveCommand.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "shell/Clock.h"

namespace DriveCommand {

Result run(CDriveLink& link, uint16_t code, int firstWaitMs, int polls)
{
    Result r;
    link.WriteAddressValue(StationNo, kCommandRegister, short(code));
    waitMs(firstWaitMs);
    for (int i = 0; i < polls; ++i) {
        waitMs(200);
        // A value other than 0x5555 just uses up a poll; 10 polls add 2000 ms of waiting.
        r.lastValue = link.ReadAddressValue(StationNo, kDoneRegister);
        if (uint16_t(r.lastValue) == kDone) {
            r.done = true;
            break;
        }
    }
    return r;
}

} // namespace DriveCommand
