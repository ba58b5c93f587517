/*
 * Identifies the drive at the global StationNo and describes it twice, as a JSON object and as
 * aligned text, from the same values. Part of them comes from the description that DriveIdentity
 * returns and part from globals such as DriveSoftVersion, MotorCode and FeatureMask, so the report
 * depends on shared state as well as on the link. The caller sets StationNo first and checks the
 * answered flag before using the rest.
 */
#include "cli/DriveInfoReport.h"

#include "drivelink/CDriveLink.h"
#include "drivelink/DriveGlobals.h"
#include "drivelink/DriveIdentity.h"

#include <QJsonArray>
#include <QTextStream>

namespace {
struct FeatureName
{
    Feature feature;
    const char* name;
};
// The order here is the order in both outputs, and the names appear as they stand in the JSON
// "features" array, so rewording one changes what scripts read.
constexpr FeatureName kFeatures[] = {
    {Feature::PrMode, "Pr mode"},
    {Feature::ECam, "electronic cam"},
    {Feature::JogPage, "jog page"},
    {Feature::ContinuousSampling, "continuous sampling"},
    {Feature::HistorySampling, "history sampling"},
    {Feature::Monitor, "monitor"},
    {Feature::CommandProgramming, "command programming"},
    {Feature::Encoder, "encoder management"},
    {Feature::SoftwareReset, "software reset"},
};
} // namespace

DriveInfoReport DriveInfoReport::collect(CDriveLink& link)
{
    DriveInfoReport r;
    // This probe comes before the identification: a result of -1 counts as no answer, and the
    // report goes back with answered false and both renderings empty.
    if (link.ReadAddressValue(StationNo, 0x0000) == -1)
        return r;
    r.answered = true;
    // The globals used below are read after this call and describe(); keep that order, so that
    // they are not taken from before the identification.
    DriveIdentity::identify(link);
    const DriveDescription d = DriveIdentity::describe(link);
    // Software 200 and up counts as generation 2; 199 still gives 1.
    const int generation = DriveSoftVersion >= 200 ? 2 : 1;
    const int phase = (DriveInfoWord & DriveIdentity::kPhaseOrderBit) ? 146 : 0;

    QJsonArray offered;
    QStringList offeredNames;
    for (const FeatureName& f : kFeatures)
        if (IsFeatureSupported(FeatureMask, int(f.feature))) {
            offered.append(QString::fromLatin1(f.name));
            offeredNames << QString::fromLatin1(f.name);
        }
    // Padded to at least four digits, so 0x1F shows as "0x001F"; a longer mask is not cut.
    const QString mask =
        QStringLiteral("0x") +
        QString::number(FeatureMask, 16).toUpper().rightJustified(4, QLatin1Char('0'));

    r.json = QJsonObject{
        {"station", StationNo},
        {"generation", generation},
        {"softVersion", DriveSoftVersion},
        {"driveVersion", d.driveVersion},
        {"driveModel", d.driveModel},
        {"driveRemark", d.driveRemark},
        {"motorCode", MotorCode},
        {"motorModel", d.motorModel},
        {"ratedCurrent", d.ratedCurrent},
        {"ratedTorque", d.ratedTorque},
        {"ratedVelocity", d.ratedVelocity},
        {"ratedPower", d.ratedPower},
        {"motorRemark", d.motorRemark},
        {"encoderPhaseOrder", phase},
        {"featureMask", mask},
        {"features", offered},
    };

    QTextStream t(&r.text);
    t << "station:        " << StationNo << '\n'
      << "generation:     " << generation << " (software " << DriveSoftVersion << ")\n"
      << "drive version:  " << d.driveVersion << '\n'
      << "drive model:    " << d.driveModel << '\n'
      << "drive remark:   " << d.driveRemark << '\n'
      << "motor:          " << MotorCode << ' ' << d.motorModel << '\n'
      << "rated:          " << d.ratedCurrent << ", " << d.ratedTorque << ", " << d.ratedVelocity
      << ", " << d.ratedPower << '\n'
      << "motor remark:   " << d.motorRemark << '\n'
      << "encoder phase:  " << phase << '\n'
      << "features:       " << mask << ": "
      << (offeredNames.isEmpty() ? QStringLiteral("none") : offeredNames.join(", ")) << '\n';
    return r;
}
