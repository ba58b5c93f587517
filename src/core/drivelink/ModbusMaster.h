#pragma once

#include "drivelink/DriveTransport.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// The register transfers both drive libraries offer, on one transport at a time. One
// lock serialises whole transactions (and opening and closing), because the
// user-interface thread and workers share the link. Every reply is checked against its
// request: check bytes, station, function and shape; anything else is not taken.
class ModbusMaster
{
public:
    explicit ModbusMaster(int replyTimeoutMs);
    ~ModbusMaster();
    ModbusMaster(const ModbusMaster&) = delete;
    ModbusMaster& operator=(const ModbusMaster&) = delete;

    // Opens the device (closing what was open); false keeps the reason.
    [[nodiscard]] bool open(const QString& device, const LineSettings& line);
    void close();
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QString lastOpenError() const;

    void setReplyTimeout(int ms) { m_timeoutMs = ms; }
    [[nodiscard]] int replyTimeout() const { return m_timeoutMs; }

    // The reply frame as received: a good reply or a 5-byte exception frame; empty after a
    // time-out, bad check bytes or a broken frame.
    [[nodiscard]] QByteArray readFrame(uint8_t station, uint16_t address, uint16_t count);
    [[nodiscard]] bool readRegisters(uint8_t station, uint16_t address, uint16_t count,
                                     uint16_t* values);
    [[nodiscard]] std::optional<uint16_t> readRegister(uint8_t station, uint16_t address);
    // Two registers, high word first.
    [[nodiscard]] std::optional<uint32_t> readRegister32(uint8_t station, uint16_t address);
    [[nodiscard]] bool writeRegister32(uint8_t station, uint16_t address, uint32_t value);
    // The value the drive echoed.
    [[nodiscard]] std::optional<uint16_t> writeRegister(uint8_t station, uint16_t address,
                                                        uint16_t value);
    // data: 2 bytes per register, high byte first.
    [[nodiscard]] bool writeRegisters(uint8_t station, uint16_t address, const QByteArray& data);
    // Function 0x41: copies the whole reply frame into buffer (capacity bytes) and returns
    // its length, or -1.
    [[nodiscard]] int commandBuffer(uint8_t station, uint16_t address, uint16_t code, uint16_t key,
                                    uint8_t* buffer, int capacity);
    // Any valid frame from the station, an exception included.
    [[nodiscard]] bool probe(uint8_t station);

    [[nodiscard]] LinkError lastError() const { return LinkError(m_lastError.load()); }
    [[nodiscard]] QString lastErrorText() const;

private:
    LinkError read(uint8_t station, uint16_t address, uint16_t count, QByteArray& reply);
    LinkError transact(const QByteArray& request, QByteArray& reply);
    LinkError check(const QByteArray& request, const QByteArray& reply);

    mutable std::mutex m_mutex;
    std::unique_ptr<DriveTransport> m_transport;
    QString m_openError;
    std::atomic<int> m_timeoutMs;
    std::atomic<int> m_lastError{0};
    std::atomic<int> m_lastException{0};
};
