#pragma once

#include <QStringList>
#include <QTextStream>

class CDriveLink;

// vantro-cli: register reads, writes and a station search on the program's own drive link,
// for scripts and diagnostics. Plain text by default, JSON with --json.
class DriveCli
{
public:
    enum Exit
    {
        Ok = 0,
        DriveFailed = 1,
        Usage = 2,
        CannotOpen = 3
    };

    DriveCli(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}
    // arguments without the program name.
    int run(const QStringList& arguments);
    static QString helpText();

private:
    int read(CDriveLink& link, const QStringList& args);
    int write(CDriveLink& link, const QStringList& args);
    int find(CDriveLink& link, const QStringList& args);
    int info(CDriveLink& link, const QStringList& args);
    int fail(int code, const QString& message);

    QTextStream& m_out;
    QTextStream& m_err;
    bool m_json = false;
    int m_station = 1;
};
