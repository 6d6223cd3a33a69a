#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace folvarin {

// The installer's update machinery. Every call answers on the UI thread and only while `context` lives.
class UpdateFramework
{
public:
    // `error` is empty on success; `available` is only meaningful then.
    using CheckCallback = std::function<void(bool available, const QString &error)>;
    // Reached only when applying returned without ending the process; `error` empty means it just returned.
    using ApplyCallback = std::function<void(const QString &error)>;

    virtual ~UpdateFramework() = default;

    // Loads the native side; returns false (with a reason) when it is not available.
    virtual bool initialise(QString *error = nullptr) = 0;
    // True when the program runs from inside an installed application bundle.
    virtual bool isInstalledBundle() const = 0;
    virtual void checkForUpdates(const QString &baseUrl, QObject *context, CheckCallback done) = 0;
    // Downloads and applies the update, then ends the process.
    virtual void applyAndRestart(const QString &baseUrl, QObject *context, ApplyCallback done) = 0;

    // The bundle folder ("…/Name.app") of an executable inside "Name.app/Contents/MacOS/", or empty.
    static QString bundleFolderOf(const QString &executablePath);
    // True when `executablePath` lies inside a bundle folder that exists.
    static bool isInsideExistingBundle(const QString &executablePath);
};

} // namespace folvarin
