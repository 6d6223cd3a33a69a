#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace folvarin {

// The program's key-value preferences store (backup settings, build information, manual
// bookmarks): one store for every reader, so a folder chosen on one page is the folder every
// other page reads.
class Preferences
{
public:
    Preferences() = delete;

    static QString organisation() { return QStringLiteral("Folvarin"); }
    static QString application() { return QStringLiteral("Folvarin"); }

    // Gives the application object its organisation and application names; start-up calls it
    // once, before anything reads the preferences or the standard folders.
    static void applyIdentity();

    // The preferences store, named explicitly so that it is the same whoever opens it.
    static std::unique_ptr<QSettings> open();

    // The program's data and configuration folders as they were before the organisation name was
    // set (the generic folder and the application name), so stored files stay where they are.
    static QString dataFolder();
    static QString configFolder();
    // What may be derived again (~/.cache/Folvarin on Linux).
    static QString cacheFolder();
};

} // namespace folvarin
