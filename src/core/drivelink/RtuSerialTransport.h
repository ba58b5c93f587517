#pragma once

#include "drivelink/StreamTransport.h"

// Modbus RTU over a serial device (or a pseudo-terminal), opened and set up by libmodbus.
class RtuSerialTransport final : public StreamTransport
{
public:
    // Null with the reason when the device cannot be opened as a serial line.
    [[nodiscard]] static std::unique_ptr<RtuSerialTransport>
    open(const QString& path, const LineSettings& line, QString* reason);

    ~RtuSerialTransport() override;

protected:
    [[nodiscard]] QByteArray frame(const QByteArray& request) override;
    [[nodiscard]] int frameLength(const QByteArray& bytes) const override;
    [[nodiscard]] Verdict unwrap(const QByteArray& frame, QByteArray& reply) override;
    // RTU devices find frame boundaries by a silence of 3.5 characters, which libmodbus
    // does not keep by itself.
    void beforeSend(TimePoint lastActivity) override;

private:
    RtuSerialTransport(_modbus* ctx, int baud);
    int m_baud;
};
