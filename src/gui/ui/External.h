#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Starting other programs and opening documents; tests record instead.
namespace External {

using Launcher = std::function<void(const QString& program, const QStringList& arguments)>;
using UrlOpener = std::function<void(const QString& path)>;

// Starts a program detached; a failure is not reported.
void start(const QString& program, const QStringList& arguments = {});
// Opens a file with the desktop's handler for it.
void open(const QString& path);
// The first desktop calculator found on the path; empty when there is none.
QString calculator();

Launcher setLauncher(Launcher launcher);
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace External
