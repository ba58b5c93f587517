#pragma once

#include <QByteArray>
#include <cstdint>

class RegisterStore;

// What the simulated drive says about itself in its identity registers.
struct SimIdentity
{
    static constexpr uint16_t kSoftVersion = 0xFFE6; // 200 … 10000 on later drives
    static constexpr uint16_t kVersion2 = 0xFFE5;    // version × 100, later drives
    static constexpr uint16_t kModelName = 0xFFF0;   // … 0xFFFF, two characters a register
    static constexpr uint16_t kVersion1 = 0x0180;    // version × 100 (signed), first generation
    static constexpr uint16_t kDriveInfo = 0x0183;   // first generation
    static constexpr uint16_t kMotorCode = 0x0184;
    static constexpr uint16_t kFeatureMask = 0xFFC0;
    static constexpr int kModelNameLength = 32;
    // Features 0 … 8 offered: feature 4 (history sampling) is offered while its bit is clear.
    static constexpr uint16_t kAllFeatures = 0x01EF;

    int generation = 2;
    uint16_t softVersion = 220;
    int16_t version = 220; // shown as version / 100, e.g. 2.20
    QByteArray modelName = "TV-BK";
    // Low byte: drive number in the drive table; bit 10: encoder phase order.
    uint16_t driveInfo = 0;
    int16_t motorCode = 6;
    uint16_t featureMask = kAllFeatures;
    // False: reading 0xFFC0 answers an exception, as on drives without the register.
    bool hasFeatureRegister = true;

    // A later-generation drive offering every feature (the default).
    static SimIdentity laterGeneration() { return {}; }
    static SimIdentity firstGeneration();

    // Writes the identity registers of this generation, clearing the other generation's.
    void apply(RegisterStore& store) const;
};
