#include "shell/SingleInstance.h"

#include <QDir>

SingleInstance::SingleInstance(const QString& title) : m_lock(lockPath(title))
{
    // A live instance may run for days: only a dead owner makes the lock stale.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::acquire()
{
    return m_lock.tryLock(0);
}

QString SingleInstance::lockPath(const QString& title)
{
    return QDir::temp().filePath(title + ".lock");
}
