#pragma once

#include "drivelink/DriveIdentity.h"

#include <QByteArray>
#include <cstdint>

class RegisterStore;

// What the simulated drive says about itself in its identity registers.
struct SimIdentity
{
    static constexpr uint16_t kSoftVersion = DriveIdentity::kRegSoftVersion;
    static constexpr uint16_t kVersion2 = DriveIdentity::kRegVersion2;
    static constexpr uint16_t kModelName = DriveIdentity::kRegModelName;
    static constexpr uint16_t kVersion1 = DriveIdentity::kRegVersion1;
    static constexpr uint16_t kDriveInfo = DriveIdentity::kRegInfoWord;
    static constexpr uint16_t kMotorCode = DriveIdentity::kRegMotorCode;
    static constexpr uint16_t kFeatureMask = DriveIdentity::kRegFeatureMask;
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
