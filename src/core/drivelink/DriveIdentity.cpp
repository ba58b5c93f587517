/*
 * Finds out which drive is connected and decides which windows may open for it. identify must run
 * before describe: it fills the shared globals from registers, and describe uses DriveSoftVersion
 * to choose between a name read from the drive and one looked up in the database. The window
 * checks rely on the same globals, so they are only as current as the last calls that set them.
 */
#include "drivelink/DriveIdentity.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "paramdb/ParaDb.h"
#include "shell/Messages.h"

#include <QCoreApplication>

bool IsFeatureSupported(uint16_t mask, int feature)
{
    if (feature < 0 || feature > 16)
        return false;
    // The history bit is inverted: mask 0x0010 means no history sampling, while mask 0 means it is
    // present and the other features are absent. Feature 16 has no bit in the mask and gives
    // false.
    const bool bit = feature < 16 && (mask >> feature) & 1;
    return feature == int(Feature::HistorySampling) ? !bit : bit;
}

namespace DriveIdentity {

QString versionText(float versionNumber)
{
    return QString::asprintf("Ver %.2f", double(versionNumber) * 0.01);
}

void identify(CDriveLink& link)
{
    const uint16_t soft = uint16_t(link.ReadAddressValue(StationNo, kRegSoftVersion));
    // The cast above turns a failure value of -1 into 65535, which is out of range and so takes
    // the first-generation branch.
    if (soft >= 200 && soft <= 10000) {
        DriveSoftVersion = soft;
        DriveInfoWord = 0;
    } else {
        DriveVersionNumber = float(link.ReadAddressValue(StationNo, kRegVersion1));
        DriveInfoWord = uint16_t(link.ReadAddressValue(StationNo, kRegInfoWord));
        DriveVersionText = versionText(DriveVersionNumber);
        // 100 marks the first generation; describe tests for 200 and above.
        DriveSoftVersion = 100;
    }
    SampleTimeBase =
        DriveVersionNumber >= 103.0f && DriveVersionNumber <= 104.0f ? 1.0f / 6.0f : 0.125f;
    MotorCode = link.ReadAddressValue(StationNo, kRegMotorCode);
    FeatureMask = uint16_t(link.ReadAddressValue(StationNo, kRegFeatureMask));
    // The error belongs to the last transfer, so this must directly follow the mask read.
    // Otherwise a failure value of -1 would count as 0xFFFF, with every feature bit set.
    if (link.GetLastErrors())
        FeatureMask = 0;
}

QString readModelName(CDriveLink& link)
{
    QString name;
    // The counter has 32 bits because a 16-bit one would wrap from 0xFFFF to 0 and never end the
    // loop. The 16 registers give at most 32 characters.
    for (uint32_t reg = kRegModelName; reg <= 0xFFFF; ++reg) {
        const uint16_t word = uint16_t(link.ReadAddressValue(StationNo, uint16_t(reg)));
        for (const int c : {word >> 8, word & 0xFF}) {
            // The first byte outside printable ASCII ends the name: 0x5456 adds TV, 0x4100 adds A
            // and stops.
            if (c < 0x20 || c > 0x7E)
                return name;
            name += QChar(c);
        }
    }
    return name;
}

DriveDescription describe(CDriveLink& link)
{
    DriveDescription d;
    if (DriveSoftVersion >= 200) {
        DriveModelName = readModelName(link);
        DriveVersionNumber = float(link.ReadAddressValue(StationNo, kRegVersion2));
        DriveVersionText = versionText(DriveVersionNumber);
        d.driveRemark = QStringLiteral("No");
    } else {
        // The low byte of the info word is the drive number: 0x0403 looks up NUM 3, and its bit
        // 0x0400 selects the 146 phase order below.
        ParaDb::instance().readRows(
            "Select * from DriveTable Where NUM = ?", {QString::number(DriveInfoWord & 0xFF)},
            [&](ParaRecordset& rs) {
                QString type, remark;
                if (!rs.text("DriveType", type) || !rs.text("Remark", remark))
                    return false;
                DriveModelName = type;
                d.driveRemark = remark;
                return true;
            });
    }
    ParaDb::instance().readRows(
        "Select * from MotorTable Where NUM = ?", {QString::number(MotorCode)},
        [&](ParaRecordset& rs) {
            QString type;
            if (!rs.text("MotorType", type) || !rs.text("RatedCurrent", d.ratedCurrent) ||
                !rs.text("RatedTorque", d.ratedTorque) ||
                !rs.text("RatedVelocity", d.ratedVelocity) ||
                !rs.text("RatedPower", d.ratedPower) || !rs.text("Remark", d.motorRemark))
                return false;
            // Set only after every column was read, so a partly read row does not change the
            // shared name.
            MotorModelName = type;
            return true;
        });
    d.driveModel = DriveModelName;
    d.driveVersion = DriveVersionText;
    d.motorModel = MotorModelName;
    d.phaseOrder = DriveInfoWord & kPhaseOrderBit
                       ? QCoreApplication::translate("DriveIdentity", "146 相序")
                       : QCoreApplication::translate("DriveIdentity", "0 相序");
    return d;
}

bool allowWindow(CDriveLink& link, Feature feature)
{
    if (IsFeatureSupported(FeatureMask, int(feature)) || FactoryMode == kFactoryModeOn ||
        link.GetCurrentUseMode() == 0)
        return true;
    switch (feature) {
    case Feature::PrMode:
        showMessage(QCoreApplication::translate("DriveIdentity", "该型号驱动器不支持Pr模式！"),
                    QCoreApplication::translate("DriveIdentity", "Pr模式提示"));
        break;
    case Feature::ECam:
        showMessage(QCoreApplication::translate("DriveIdentity", "该驱动器不支持E-CAM功能."),
                    QCoreApplication::translate("DriveIdentity", "E-CAM提示"));
        break;
    case Feature::Encoder:
        showMessage(QCoreApplication::translate(
                        "DriveIdentity", "该驱动器不具备高精度编码功能，不必使用编码器管理模块！"),
                    QCoreApplication::translate("DriveIdentity", "编码器提示"));
        break;
    default:
        showMessage(QCoreApplication::translate("DriveIdentity", "该驱动器不支持监控功能."),
                    QCoreApplication::translate("DriveIdentity", "监控器提示"));
        break;
    }
    return false;
}

bool allowEncoderWindow(CDriveLink& link)
{
    // TV-AK, TV-BK, TV-CK and TV-DK carry the high-resolution encoder.
    if (!DriveModelName.isEmpty() && DriveModelName.back().toUpper() == QChar('K'))
        return true;
    return allowWindow(link, Feature::Encoder);
}

bool commFree()
{
    // Tests the owner only; it does not claim the link for the caller.
    if (CommOwner.isEmpty())
        return true;
    showMessage(CommOwner +
                    QCoreApplication::translate("DriveIdentity", "正在使用通信端口，请先关闭！"),
                QCoreApplication::translate("DriveIdentity", "通信被占用"));
    return false;
}

} // namespace DriveIdentity
