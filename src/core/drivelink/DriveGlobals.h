#pragma once

#include <QString>
#include <cstdint>

// What the program knows about the connected drive, shared by every window.
// Written on the user-interface thread during identification.

extern uint8_t StationNo;
extern uint16_t DriveSoftVersion;
extern float DriveVersionNumber;
extern QString DriveVersionText;
extern uint16_t DriveInfoWord;
extern int16_t MotorCode;
extern uint16_t FeatureMask;
extern float SampleTimeBase;
extern QString DriveModelName;
extern QString MotorModelName;
extern QString PcVersionText;
extern int32_t FactoryMode;
// Caption of the function window that holds the drive link; empty = free.
extern QString CommOwner;

inline constexpr int32_t kFactoryModeOn = 9999;

// Start values, as when the main window is created.
void resetDriveGlobals();
