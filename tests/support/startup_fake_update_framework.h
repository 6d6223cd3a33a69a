/*
 * Scripts an UpdateFramework through public fields that are set before a call, with counters and
 * URL lists to read afterwards. Left alone, it initialises, finds no update and never answers an
 * apply.
 */
#pragma once

#include "platform/updates/update_framework.h"

#include <QStringList>

namespace folvarin::test {

// An update framework told how to answer; records every call.
class FakeUpdateFramework : public UpdateFramework
{
public:
    enum class Check { NoUpdate, UpdateAvailable, Fail, Hang };
    // Return calls back with an empty error text, Fail with `failure`, and Hang not at all.
    enum class Apply { Return, Fail, Hang };

    bool installed = true;
    bool initialiseOk = true;
    Check check = Check::NoUpdate;
    Apply apply = Apply::Hang;
    // Shared by a failing initialise, check and apply.
    QString failure = QStringLiteral("falha simulada");
    int answerDelayMs = 0;

    int initialiseCalls = 0;
    QStringList checkUrls;
    QStringList applyUrls;

    bool initialise(QString *error = nullptr) override;
    bool isInstalledBundle() const override { return installed; }
    void checkForUpdates(const QString &baseUrl, QObject *context, CheckCallback done) override;
    void applyAndRestart(const QString &baseUrl, QObject *context, ApplyCallback done) override;
};

} // namespace folvarin::test
