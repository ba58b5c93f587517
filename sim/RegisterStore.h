#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The drive's registers over the whole 16-bit address space. Ranges can get behaviour:
// a read hook sees (and may change) the stored word, a write hook takes the place of the
// plain store. Either returns 0 or a Modbus exception code. The hook added last wins
// where ranges overlap.
class RegisterStore
{
public:
    using ReadHook = std::function<uint8_t(uint16_t address, uint16_t& value)>;
    using WriteHook = std::function<uint8_t(uint16_t address, uint16_t value)>;

    RegisterStore();

    [[nodiscard]] uint16_t get(uint16_t address) const { return m_words[address]; }
    void set(uint16_t address, uint16_t value) { m_words[address] = value; }
    void fill(uint16_t first, uint16_t last, uint16_t value);
    void clear();

    void onRead(uint16_t first, uint16_t last, ReadHook hook);
    void onWrite(uint16_t first, uint16_t last, WriteHook hook);
    void removeHooks();

    // As the drive answers a request: through the hooks.
    [[nodiscard]] uint8_t read(uint16_t address, uint16_t& value) const;
    [[nodiscard]] uint8_t write(uint16_t address, uint16_t value);

private:
    template <typename Hook> struct Range
    {
        uint16_t first;
        uint16_t last;
        Hook hook;
    };
    std::vector<uint16_t> m_words;
    std::vector<Range<ReadHook>> m_readHooks;
    std::vector<Range<WriteHook>> m_writeHooks;
};
