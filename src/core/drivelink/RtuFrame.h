#pragma once

#include <QByteArray>
#include <cstdint>

// Modbus RTU framing shared by the link and the simulated drive: check bytes, frame
// lengths and line timing. A frame is unit, function, data, then the CRC low byte first.
namespace RtuFrame {

inline constexpr uint8_t kReadRegisters = 0x03;
inline constexpr uint8_t kWriteRegister = 0x06;
inline constexpr uint8_t kWriteRegisters = 0x10;
// The drive's own command-buffer function.
inline constexpr uint8_t kCommandBuffer = 0x41;
inline constexpr uint8_t kExceptionFlag = 0x80;

inline constexpr uint8_t kIllegalFunction = 0x01;
inline constexpr uint8_t kIllegalDataAddress = 0x02;
inline constexpr uint8_t kIllegalDataValue = 0x03;

inline constexpr int kMaxReadCount = 125;
inline constexpr int kMaxWriteCount = 123;
inline constexpr int kExceptionLength = 5;
// Unit, function, byte count, 255 data bytes, two check bytes.
inline constexpr int kMaxFrameLength = 260;
// Bits per character on the line: start bit, 8 data bits, 2 stop bits.
inline constexpr int kBitsPerChar = 11;

[[nodiscard]] uint16_t crc(const char* data, int length);
[[nodiscard]] QByteArray withCrc(QByteArray frame);
// True when the last two bytes are the CRC of the bytes before them.
[[nodiscard]] bool crcOk(const QByteArray& frame);

// Whole length of a reply frame from its first bytes: 0 while more bytes are needed to
// tell, -1 for a function no reply of ours carries.
[[nodiscard]] int replyLength(const QByteArray& head);
// The same for a request frame; -1 for an unknown function (the frame ends at a silence).
[[nodiscard]] int requestLength(const QByteArray& head);

[[nodiscard]] int64_t charTimeNs(int baud);
// The silence that must precede every request: 3.5 characters, at least 1.75 ms above
// 19200 baud.
[[nodiscard]] int64_t silenceNs(int baud);

[[nodiscard]] inline uint16_t word(const QByteArray& bytes, int at)
{
    return uint16_t((uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]));
}
inline void appendWord(QByteArray& bytes, uint16_t value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

} // namespace RtuFrame
