/*
 * Holds one word per address and lets hooks answer for ranges, searching them from the newest back
 * so that the first match decides.
 */
#include "RegisterStore.h"

#include <algorithm>

RegisterStore::RegisterStore() : m_words(0x10000, 0) {}

void RegisterStore::fill(uint16_t first, uint16_t last, uint16_t value)
{
    // last is included, hence the + 1: fill(5, 5, v) sets one word.
    std::fill(m_words.begin() + first, m_words.begin() + last + 1, value);
}

void RegisterStore::clear()
{
    std::fill(m_words.begin(), m_words.end(), uint16_t(0));
}

void RegisterStore::onRead(uint16_t first, uint16_t last, ReadHook hook)
{
    m_readHooks.push_back({first, last, std::move(hook)});
}

void RegisterStore::onWrite(uint16_t first, uint16_t last, WriteHook hook)
{
    m_writeHooks.push_back({first, last, std::move(hook)});
}

void RegisterStore::removeHooks()
{
    m_readHooks.clear();
    m_writeHooks.clear();
}

uint8_t RegisterStore::read(uint16_t address, uint16_t& value) const
{
    // The hook gets this copy, so changing value alters the answer and not the stored word.
    value = m_words[address];
    for (auto it = m_readHooks.rbegin(); it != m_readHooks.rend(); ++it) {
        if (address >= it->first && address <= it->last)
            return it->hook(address, value);
    }
    return 0;
}

uint8_t RegisterStore::write(uint16_t address, uint16_t value)
{
    for (auto it = m_writeHooks.rbegin(); it != m_writeHooks.rend(); ++it) {
        if (address >= it->first && address <= it->last)
            return it->hook(address, value);
    }
    // Reached only when no hook covers the address; a hook that wants the word kept must store it
    // itself.
    m_words[address] = value;
    return 0;
}
