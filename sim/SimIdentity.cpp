/*
 * Builds the first-generation identity and writes an identity into the register store in the
 * layout of its generation.
 */
#include "SimIdentity.h"

#include "RegisterStore.h"

SimIdentity SimIdentity::firstGeneration()
{
    SimIdentity id;
    id.generation = 1;
    id.softVersion = 0;
    id.version = 105;
    id.modelName.clear();
    id.driveInfo = 3; // TV-A, 400 W
    return id;
}

void SimIdentity::apply(RegisterStore& store) const
{
    store.fill(kModelName, 0xFFFF, 0);
    store.set(kVersion2, 0);
    store.set(kVersion1, 0);
    store.set(kDriveInfo, 0);
    store.set(kSoftVersion, softVersion);
    store.set(kMotorCode, uint16_t(motorCode));
    store.set(kFeatureMask, featureMask);
    if (generation == 1) {
        store.set(kVersion1, uint16_t(version));
        store.set(kDriveInfo, driveInfo);
        return;
    }
    store.set(kVersion2, uint16_t(version));
    const QByteArray name = modelName.left(kModelNameLength);
    for (int i = 0; i < name.size(); i += 2) {
        const uint16_t high = uint8_t(name[i]);
        const uint16_t low = i + 1 < name.size() ? uint8_t(name[i + 1]) : 0;
        // Two characters share a register, the first in the high byte: "TV-BK" becomes 0x5456,
        // 0x2D42, 0x4B00, the missing sixth character counting as zero.
        store.set(uint16_t(kModelName + i / 2), uint16_t(high << 8 | low));
    }
}
