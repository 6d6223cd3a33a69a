#pragma once

#include <QTemporaryDir>

#include <memory>

class QSettings;

namespace folvarin::test {

// An empty preferences store for the length of a scope, reached exactly as the program reaches
// it: the identity start-up sets, then the store in a folder of the scope's own.
class ScopedTestPreferences
{
public:
    ScopedTestPreferences();
    ~ScopedTestPreferences();
    ScopedTestPreferences(const ScopedTestPreferences &) = delete;
    ScopedTestPreferences &operator=(const ScopedTestPreferences &) = delete;

    // The store's file and its whole text (to check what was, or was not, written).
    QString filePath() const;
    QString fileText() const;

private:
    QTemporaryDir m_dir;
};

} // namespace folvarin::test
