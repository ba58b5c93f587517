#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class SimDrive;

// The in-process simulated drive behind port name "sim", for tests that talk to a drive.
// Maps COM1 of the settings file to it (call after TestEnv is made).
class SimDriveFixture
{
public:
    SimDriveFixture();
    ~SimDriveFixture();

    void setStation(int station);
    // 2: a later-generation drive (0xFFE6 in 200 … 10000, name in 0xFFF0 …), 1: first.
    void setGeneration(int generation);
    void setModelName(const QString& name);
    void setFeatures(uint16_t mask);
    void setRegister(uint16_t address, uint16_t value);
    // Reading the feature register answers an exception, as on drives without it.
    void setFeatureRegisterMissing();
    // Delay of the drive command register; negative: commands never complete.
    void setCommandDelayMs(int ms);

private:
    std::shared_ptr<SimDrive> m_drive;
};
