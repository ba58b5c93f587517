/*
 * Puts one simulated drive behind the in-process port and lets a test shape it. The drive is
 * shared with InProcessDrive until the destructor withdraws it. Identity setters copy the current
 * identity, change one part and set it again, so they can be combined.
 */
#include "SimDriveFixture.h"

#include "SimDrive.h"
#include "shell/EnvSettings.h"

#include <limits>

SimDriveFixture::SimDriveFixture() : m_drive(std::make_shared<SimDrive>())
{
    InProcessDrive::install(m_drive);
    EnvSettings::write("SerialPorts", "COM1", "sim");
}

SimDriveFixture::~SimDriveFixture()
{
    InProcessDrive::install(nullptr);
}

void SimDriveFixture::setStation(int station)
{
    m_drive->setStation(uint8_t(station));
}

void SimDriveFixture::setGeneration(int generation)
{
    SimIdentity id =
        generation == 1 ? SimIdentity::firstGeneration() : SimIdentity::laterGeneration();
    // The generation presets bring their own name and mask; carrying the current ones over keeps
    // setModelName and setFeatures effective in whatever order they are called.
    id.modelName = m_drive->identity().modelName;
    id.featureMask = m_drive->identity().featureMask;
    m_drive->setIdentity(id);
}

void SimDriveFixture::setModelName(const QString& name)
{
    SimIdentity id = m_drive->identity();
    id.modelName = name.toLatin1();
    m_drive->setIdentity(id);
}

void SimDriveFixture::setFeatures(uint16_t mask)
{
    SimIdentity id = m_drive->identity();
    id.featureMask = mask;
    m_drive->setIdentity(id);
}

void SimDriveFixture::setFeatureRegisterMissing()
{
    SimIdentity id = m_drive->identity();
    id.hasFeatureRegister = false;
    m_drive->setIdentity(id);
}

void SimDriveFixture::setRegister(uint16_t address, uint16_t value)
{
    m_drive->setReg(address, value);
}

void SimDriveFixture::setCommandDelayMs(int ms)
{
    // The largest int is about 24.8 days in milliseconds, which a test does not reach.
    m_drive->setCommandDelayMs(ms < 0 ? std::numeric_limits<int>::max() : ms);
}
