#pragma once

#include <cstdint>

class CDriveLink;

// The drive command register: a code written to 0x019A starts a drive-side operation,
// and 0x01F7 reads 0x5555 when it is done.
namespace DriveCommand {

inline constexpr uint16_t kCommandRegister = 0x019A;
inline constexpr uint16_t kDoneRegister = 0x01F7;
inline constexpr uint16_t kDone = 0x5555;
inline constexpr uint16_t kStoreUserArea = 0x5555;

struct Result
{
    bool done = false;
    int lastValue = 0; // the last value read from the done register
};

// Writes the code, waits firstWaitMs, then polls the done register up to `polls`
// times, 200 ms apart.
Result run(CDriveLink& link, uint16_t code, int firstWaitMs, int polls);

} // namespace DriveCommand
