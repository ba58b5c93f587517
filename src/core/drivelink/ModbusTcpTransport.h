#pragma once

#include "drivelink/StreamTransport.h"

#include <cstdint>

// Modbus TCP, connected by libmodbus. Replies are handed back in the RTU layout with
// check bytes; a reply whose transaction number is not the request's is skipped.
class ModbusTcpTransport final : public StreamTransport
{
public:
    // address: "tcp://host:port". Null with the reason when it cannot be read or reached.
    [[nodiscard]] static std::unique_ptr<ModbusTcpTransport> open(const QString& address,
                                                                  QString* reason);

protected:
    [[nodiscard]] QByteArray frame(const QByteArray& request) override;
    [[nodiscard]] int frameLength(const QByteArray& bytes) const override;
    [[nodiscard]] Verdict unwrap(const QByteArray& frame, QByteArray& reply) override;
    [[nodiscard]] bool numbersTransactions() const override { return true; }

private:
    explicit ModbusTcpTransport(_modbus* ctx);
    uint16_t m_transaction = 0;
};
