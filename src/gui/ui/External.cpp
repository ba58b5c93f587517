/*
 * Starts programs, opens files and looks for a calculator. start() and open() first try a
 * replacement handler kept in a function-local static, and fall back to Qt when it is empty.
 */
#include "ui/External.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace External {

namespace {
Launcher& launcher()
{
    static Launcher l;
    return l;
}
UrlOpener& opener()
{
    static UrlOpener o;
    return o;
}
} // namespace

void start(const QString& program, const QStringList& arguments)
{
    if (launcher()) {
        launcher()(program, arguments);
        return;
    }
    QProcess::startDetached(program, arguments);
}

void open(const QString& path)
{
    if (opener()) {
        opener()(path);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString calculator()
{
    // The order is the preference: the first name found wins.
    for (const char* name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// Hands back the replaced launcher so that the caller can restore it; an empty one brings back the
// real start.
Launcher setLauncher(Launcher l)
{
    Launcher previous = std::move(launcher());
    launcher() = std::move(l);
    return previous;
}

UrlOpener setUrlOpener(UrlOpener o)
{
    UrlOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

} // namespace External
