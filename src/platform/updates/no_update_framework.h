#pragma once

#include "platform/updates/update_framework.h"

namespace folvarin {

// Used where no installer manages the program: it is never an installed bundle, so nothing is checked.
class NoUpdateFramework : public UpdateFramework
{
public:
    bool initialise(QString *error = nullptr) override;
    bool isInstalledBundle() const override;
    void checkForUpdates(const QString &baseUrl, QObject *context, CheckCallback done) override;
    void applyAndRestart(const QString &baseUrl, QObject *context, ApplyCallback done) override;
};

} // namespace folvarin
