#pragma once

#include <QJsonObject>
#include <QString>

class CDriveLink;

// `vantro-cli info`: identifies the drive as the connection screen does and describes it
// as the information window does (motor ratings from the parameter database).
struct DriveInfoReport
{
    bool answered = false; // false: no drive at the station
    QJsonObject json;
    QString text;

    static DriveInfoReport collect(CDriveLink& link);
};
