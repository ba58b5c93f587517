#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// Refuses a second running copy of the program. The lock lives in the temporary folder
// under the application title; the lock of a run that crashed is taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString& title);
    // False when another live process holds the lock.
    [[nodiscard]] bool acquire();
    static QString lockPath(const QString& title);

private:
    QLockFile m_lock;
};
