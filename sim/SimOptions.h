#pragma once

#include "SimFaults.h"
#include "SimIdentity.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The command line of vantro-sim.
struct SimOptions
{
    bool pty = false;
    QString link;
    bool tcp = false;
    QString tcpHost = QStringLiteral("127.0.0.1");
    uint16_t tcpPort = 0;
    uint8_t station = 1;
    int baud = 0;
    SimFaults faults;
    SimIdentity identity;
    QString stateFile;
    int commandDelayMs = 300;
    bool help = false;

    // arguments without the program name. False with the reason.
    [[nodiscard]] static bool parse(const QStringList& arguments, SimOptions& options,
                                    QString* error);
    [[nodiscard]] static QString helpText();
};
