#pragma once

#include "drivelink/DriveTransport.h"

class InProcessDrive;

// The simulated drive of this process, without a wire: the same RTU frames with check
// bytes go to its frame handler, so framing and reply decoding are exercised too. Waits
// for a missing reply go through the program clock, so tests with a virtual clock take
// no time.
class InProcessTransport final : public DriveTransport
{
public:
    explicit InProcessTransport(std::shared_ptr<InProcessDrive> drive);
    [[nodiscard]] LinkError exchange(const QByteArray& request, QByteArray& reply,
                                     int replyTimeoutMs) override;

private:
    std::shared_ptr<InProcessDrive> m_drive;
};
