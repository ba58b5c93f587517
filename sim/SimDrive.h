#pragma once

#include "RegisterStore.h"
#include "SimFaults.h"
#include "SimIdentity.h"
#include "drivelink/DriveCommand.h"
#include "drivelink/InProcessDrive.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

// The simulated drive: its registers, identity, command register and command buffers,
// and the Modbus RTU frame handler that every front end (pseudo-terminal, TCP, in-process)
// feeds. It answers at its own station only (0 is an ordinary station). Thread-safe: one
// lock around every request and setting; hooks and actions run under it and must use the
// store they are given, not the drive.
class SimDrive final : public InProcessDrive
{
public:
    static constexpr uint16_t kCommandRegister = DriveCommand::kCommandRegister;
    static constexpr uint16_t kDoneRegister = DriveCommand::kDoneRegister;
    static constexpr uint16_t kDone = DriveCommand::kDone;
    static constexpr uint16_t kStoreParameters = DriveCommand::kStoreUserArea;
    static constexpr int kParameterCount = 350;
    static constexpr uint16_t kRegisterReadKey = 0x5252; // "RR"
    static constexpr uint16_t kProgramQueryKey = 0x5155; // "QU"
    static constexpr int kDefaultCommandDelayMs = 300;

    // The answer to one request, as the front ends send it.
    struct Reply
    {
        QByteArray frame; // the correct reply with check bytes; empty: none
        QByteArray wire;  // what goes on an RTU wire with the fault applied
        SimFaults::Kind fault = SimFaults::Kind::None;
        int delayMs = 0;
    };

    // Status, item length, parameter count and payload of a 0x41 reply (bytes 3 …).
    using CommandBufferHandler =
        std::function<QByteArray(RegisterStore&, uint16_t address, uint16_t code, uint16_t key)>;
    using CommandAction = std::function<void(RegisterStore&)>;

    SimDrive();

    // A whole request frame with check bytes.
    [[nodiscard]] Reply respond(const QByteArray& request);
    InProcessReply exchange(const QByteArray& request) override;

    // Power-on state: station 1, a later-generation identity, parameters 0, no faults,
    // no state file, the default command delay and handlers.
    void reset();

    void setStation(uint8_t station);
    [[nodiscard]] uint8_t station() const;
    void setIdentity(const SimIdentity& identity);
    [[nodiscard]] SimIdentity identity() const;
    void setFaults(const SimFaults& faults);
    [[nodiscard]] SimFaults faults() const;
    // Time from writing 0x019A until 0x01F7 reads 0x5555, on the program clock.
    void setCommandDelayMs(int ms);
    [[nodiscard]] int commandDelayMs() const;
    // Runs when the command completes (before 0x01F7 reads 0x5555).
    void onCommand(uint16_t code, CommandAction action);
    void setCommandBufferHandler(CommandBufferHandler handler);
    // Command-language registers answered by the "RR" query, by character code.
    void setCommandRegister(uint16_t code, uint32_t value);

    [[nodiscard]] uint16_t reg(uint16_t address) const;
    void setReg(uint16_t address, uint16_t value);
    // Runs f(RegisterStore&) under the drive's lock: to add behaviour or look inside.
    template <typename F> auto withStore(F&& f)
    {
        const std::lock_guard lock(m_mutex);
        return std::forward<F>(f)(m_store);
    }

    // The non-volatile area (parameters 0 … 349 unless more is added) is kept in a file:
    // read now when it exists, written when the store command completes.
    void addNonVolatileRange(uint16_t first, uint16_t last);
    [[nodiscard]] bool setStateFile(const QString& path, QString* error);
    [[nodiscard]] bool saveState(QString* error = nullptr);

    [[nodiscard]] int requestsAnswered() const;

private:
    [[nodiscard]] QByteArray handle(const QByteArray& request);
    [[nodiscard]] QByteArray commandBuffer(uint16_t address, uint16_t code, uint16_t key);
    void installHooks();
    void completeCommandIfDue();
    [[nodiscard]] bool saveStateLocked(QString* error);
    [[nodiscard]] SimFaults::Kind drawFault();
    [[nodiscard]] QByteArray garbage(int length);

    mutable std::mutex m_mutex;
    RegisterStore m_store;
    uint8_t m_station = 1;
    SimIdentity m_identity;
    SimFaults m_faults;
    std::mt19937 m_random;
    int m_answered = 0;
    int m_commandDelayMs = kDefaultCommandDelayMs;
    bool m_commandPending = false;
    uint16_t m_commandCode = 0;
    int64_t m_commandStart = 0;
    std::map<uint16_t, CommandAction> m_actions;
    CommandBufferHandler m_bufferHandler;
    std::map<uint16_t, uint32_t> m_commandRegisters;
    std::vector<std::pair<uint16_t, uint16_t>> m_nonVolatile;
    QString m_stateFile;
};
