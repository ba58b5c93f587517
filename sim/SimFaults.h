#pragma once

#include <cstdint>

// Misbehaviour on purpose, so tests and users can see how the link copes. Each answered
// request draws one fault by these probabilities (0 … 1), in this order.
struct SimFaults
{
    double dropReply = 0;    // no reply
    double lateReply = 0;    // the reply comes lateMs after the request
    double corruptCrc = 0;   // wrong check bytes (TCP has none: sent clean there)
    double garbageReply = 0; // random bytes instead of the reply
    double partialReply = 0; // the first half of the reply only
    double wrongStation = 0; // a good frame from another station
    double endlessReply = 0; // random bytes for endlessMs
    int lateMs = 75;
    int endlessMs = 300;
    // Answers this many requests, then none (a cable pulled); negative: no limit.
    int silentAfter = -1;
    uint32_t seed = 1;

    enum class Kind
    {
        None,
        Drop,
        Late,
        CorruptCrc,
        Garbage,
        Partial,
        WrongStation,
        Endless
    };
};
