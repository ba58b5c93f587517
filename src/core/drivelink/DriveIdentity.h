#pragma once

#include <QString>
#include <cstdint>

class CDriveLink;

// Optional functions of a drive, by their bit in FeatureMask.
enum class Feature : int
{
    PrMode = 0,
    ECam = 1,
    JogPage = 2,
    ContinuousSampling = 3,
    HistorySampling = 4, // present when its bit is clear
    Monitor = 5,
    CommandProgramming = 6,
    Encoder = 7,
    SoftwareReset = 8,
};

[[nodiscard]] bool IsFeatureSupported(uint16_t mask, int feature);

// What the information window shows of the drive and its motor.
struct DriveDescription
{
    QString driveModel;
    QString driveVersion;
    QString driveRemark;
    QString motorModel;
    QString ratedCurrent;
    QString ratedTorque;
    QString ratedVelocity;
    QString ratedPower;
    QString motorRemark;
    QString phaseOrder;
};

namespace DriveIdentity {

// The identity registers.
inline constexpr uint16_t kRegVersion1 = 0x0180; // version × 100, first generation
inline constexpr uint16_t kRegInfoWord = 0x0183; // first generation: drive number, phase order
inline constexpr uint16_t kRegMotorCode = 0x0184;
inline constexpr uint16_t kRegFeatureMask = 0xFFC0;
inline constexpr uint16_t kRegVersion2 = 0xFFE5;    // version × 100, later generations
inline constexpr uint16_t kRegSoftVersion = 0xFFE6; // 200 … 10000 on later generations
inline constexpr uint16_t kRegModelName = 0xFFF0;   // … 0xFFFF, two characters a register
inline constexpr uint16_t kPhaseOrderBit = 0x0400;  // in the info word

// Right after a drive answered: generation, version, motor code and feature mask.
void identify(CDriveLink& link);

// Each time the information window opens on an open link: names from the drive or the
// drive table, the motor from the motor table.
DriveDescription describe(CDriveLink& link);

// The model name held in 0xFFF0 … 0xFFFF of a later-generation drive.
QString readModelName(CDriveLink& link);

QString versionText(float versionNumber);

// Whether a window of feature 0, 1, 5, 6 or 8 may open; shows the refusal when not.
bool allowWindow(CDriveLink& link, Feature feature);
// The encoder window also opens for the high-resolution models (names ending in K).
bool allowEncoderWindow(CDriveLink& link);

// Busy protocol: false (after telling the user who holds it) while a window holds the link.
bool commFree();

} // namespace DriveIdentity
