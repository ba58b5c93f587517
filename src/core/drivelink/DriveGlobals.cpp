/*
 * Holds the drive state shared across the program and puts it back to its start values on request.
 */
#include "drivelink/DriveGlobals.h"

uint8_t StationNo = 1;
uint16_t DriveSoftVersion = 0;
float DriveVersionNumber = 0;
QString DriveVersionText;
uint16_t DriveInfoWord = 0;
int16_t MotorCode = 0;
uint16_t FeatureMask = 0;
float SampleTimeBase = 0.125f;
QString DriveModelName;
QString MotorModelName;
QString PcVersionText = QStringLiteral("Ver 2.20");
int32_t FactoryMode = 0;
QString CommOwner;

void resetDriveGlobals()
{
    // These values repeat the initialisers above; change both together, or a reset state differs
    // from a fresh start.
    StationNo = 1;
    DriveSoftVersion = 0;
    DriveVersionNumber = 0;
    DriveVersionText.clear();
    DriveInfoWord = 0;
    MotorCode = 0;
    FeatureMask = 0;
    SampleTimeBase = 0.125f;
    DriveModelName.clear();
    MotorModelName.clear();
    PcVersionText = QStringLiteral("Ver 2.20");
    FactoryMode = 0;
    CommOwner.clear();
}
