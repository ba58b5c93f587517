/*
 * Computes and checks the CRC, tells from a frame's first bytes how long it will be, and turns a
 * baud rate into line times. The functions keep no state; the length functions can be called again
 * as bytes arrive.
 */
#include "drivelink/RtuFrame.h"

#include <algorithm>

namespace RtuFrame {

uint16_t crc(const char* data, int length)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= uint8_t(data[i]);
        // Works from the low bit up, so the polynomial is in its bit-reversed form.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

QByteArray withCrc(QByteArray frame)
{
    const uint16_t c = crc(frame.constData(), int(frame.size()));
    frame.append(char(c & 0xFF));
    frame.append(char(c >> 8));
    return frame;
}

bool crcOk(const QByteArray& frame)
{
    const int n = int(frame.size());
    if (n < 4)
        return false;
    const uint16_t c = crc(frame.constData(), n - 2);
    return uint8_t(frame[n - 2]) == (c & 0xFF) && uint8_t(frame[n - 1]) == (c >> 8);
}

int replyLength(const QByteArray& head)
{
    if (head.size() < 2)
        return 0;
    const uint8_t function = uint8_t(head[1]);
    // Tested first, since a function code with the flag set matches no case below.
    if (function & kExceptionFlag)
        return kExceptionLength;
    switch (function) {
    case kReadRegisters:
    case kCommandBuffer:
        // One register gives a byte count of 2, so 7 bytes in all.
        return head.size() < 3 ? 0 : 5 + uint8_t(head[2]);
    case kWriteRegister:
    case kWriteRegisters:
        return 8;
    default:
        return -1;
    }
}

int requestLength(const QByteArray& head)
{
    if (head.size() < 2)
        return 0;
    switch (uint8_t(head[1])) {
    case kReadRegisters:
    case kWriteRegister:
        return 8;
    case kWriteRegisters:
        return head.size() < 7 ? 0 : 9 + uint8_t(head[6]);
    case kCommandBuffer:
        return 10;
    default:
        return -1;
    }
}

int64_t charTimeNs(int baud)
{
    return baud > 0 ? int64_t(kBitsPerChar) * 1'000'000'000 / baud : 0;
}

int64_t silenceNs(int baud)
{
    const int64_t silence = charTimeNs(baud) * 7 / 2;
    // At 9600 baud a character takes 1,145,833 ns and the silence 4,010,415 ns; at 38400 baud the
    // 1,002,603 ns are raised to 1,750,000.
    return baud > 19200 ? std::max<int64_t>(silence, 1'750'000) : silence;
}

} // namespace RtuFrame
