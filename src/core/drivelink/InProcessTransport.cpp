/*
 * Passes a request to the in-process drive and imitates the timing and framing of a serial reply.
 */
#include "drivelink/InProcessTransport.h"

#include "drivelink/InProcessDrive.h"
#include "drivelink/RtuFrame.h"
#include "shell/Clock.h"

InProcessTransport::InProcessTransport(std::shared_ptr<InProcessDrive> drive)
    : m_drive(std::move(drive))
{}

LinkError InProcessTransport::exchange(const QByteArray& request, QByteArray& reply,
                                       int replyTimeoutMs)
{
    reply.clear();
    const InProcessReply answer = m_drive->exchange(RtuFrame::withCrc(request));
    // A reply due after the time-out counts as none: with 50 ms allowed, a delay of 60 waits 50
    // and fails.
    if (answer.bytes.isEmpty() || answer.delayMs > replyTimeoutMs) {
        waitMs(replyTimeoutMs);
        return LinkError::Timeout;
    }
    waitMs(answer.delayMs);
    // Read as a receiver on a wire would: the frame ends where its header says.
    const int length = RtuFrame::replyLength(answer.bytes);
    if (length <= 0 || answer.bytes.size() < length) {
        reply = answer.bytes.left(RtuFrame::kMaxFrameLength);
        return LinkError::BrokenFrame;
    }
    // Bytes past the frame's own length are dropped.
    reply = answer.bytes.left(length);
    return LinkError::None;
}
