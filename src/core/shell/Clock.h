#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// One clock and one wait function for every wait and poll of the program.
// The real clock sleeps while keeping windows painted (user input is held back);
// the virtual clock of the tests advances at once, so long polls take no wall time.
class Clock
{
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual int64_t nowMs() const = 0;
    virtual void waitMs(int ms) = 0;

    static Clock& instance();
    // Takes ownership; nullptr goes back to the real clock. Returns nothing so no
    // one keeps a pointer to a replaced clock.
    static void install(std::unique_ptr<Clock> clock);
};

// Shorthands for Clock::instance().
inline int64_t tickMs()
{
    return Clock::instance().nowMs();
}
inline void waitMs(int ms)
{
    Clock::instance().waitMs(ms);
}

class RealClock final : public Clock
{
public:
    [[nodiscard]] int64_t nowMs() const override;
    void waitMs(int ms) override;
};

// Time moves only when someone waits (or a test advances it).
class VirtualClock final : public Clock
{
public:
    [[nodiscard]] int64_t nowMs() const override;
    void waitMs(int ms) override;
    void advance(int64_t ms);

private:
    std::atomic<int64_t> m_now{0};
};
