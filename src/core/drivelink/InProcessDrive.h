#pragma once

#include <QByteArray>
#include <memory>

// What a drive in this process sends back for one request.
struct InProcessReply
{
    QByteArray bytes; // empty: no answer
    int delayMs = 0;  // after how long the first byte would arrive
};

// A drive served inside this process (the simulated drive), reached through the port
// name "sim". The core only knows this interface; a program or test that wants the
// simulated drive installs one, so the core never depends on the simulator.
class InProcessDrive
{
public:
    virtual ~InProcessDrive() = default;
    // One request frame with its check bytes in; thread-safe.
    virtual InProcessReply exchange(const QByteArray& request) = 0;

    static void install(std::shared_ptr<InProcessDrive> drive);
    [[nodiscard]] static std::shared_ptr<InProcessDrive> installed();
};
