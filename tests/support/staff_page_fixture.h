/*
 * Hosts a staff page in a real window over a signed-in temporary store and drives the dialogs it
 * opens. The page reaches the store through the scripted backend, so a test can hold or fail its
 * calls, while desktop requests end in a stub. The dialog helpers search the whole application by
 * object name and wait with the event loop running, so they can be called before the dialog has
 * appeared.
 */
#pragma once

#include "planning/pessoal_load_registry.h"
#include "planning/pessoal_page.h"
#include "platform/files/file_actions.h"
#include "platform/services.h"
#include "platform/ui/page_stack.h"
#include "platform/ui/ui_state.h"

#include "staff_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QtTest>

namespace folvarin::test {

// Records what the staff pages ask of the desktop (only the clipboard is used).
class StaffFileActions : public FileActions
{
public:
    // Reports success at once, inside the call, without touching the desktop; an empty callback is
    // allowed.
    void openFile(const NativePath &, QObject *, std::function<void(bool)> done) override { if (done) done(true); }
    void printFile(const NativePath &, QObject *, std::function<void(bool)> done) override { if (done) done(true); }
    void revealFile(const NativePath &, QObject *, std::function<void(bool)> done) override { if (done) done(true); }
    void openUrl(const QString &, QObject *, std::function<void(bool)> done) override { if (done) done(true); }
    // Keeps only the last text and leaves the system clipboard alone.
    void setClipboardText(const QString &text) override { clipboard = text; }
    QString clipboard;
};

// A window with a page stack, the services a staff page receives and a signed-in store.
class StaffPageFixture
{
public:
    StaffPageFixture()
    {
        store = std::make_unique<StaffStore>();
        registry = std::make_unique<PessoalLoadRegistry>();
        ui = std::make_unique<UiState>();
        window = std::make_unique<QWidget>();
        window->resize(900, 1000);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new PageStack(window.get());
        layout->addWidget(stack);
        // A plain root page, so that the page under test has something beneath it.
        stack->push(new QWidget);
        services.backend = &store->backend();
        services.files = &files;
        services.ui = ui.get();
        services.pessoal = registry.get();
        window->show();
    }
    // The window goes first and takes its child widgets with it while the services they were given
    // still exist. Left to member order, `files` and `services` would be destroyed before the
    // window.
    ~StaffPageFixture()
    {
        window.reset();
        registry.reset();
        ui.reset();
        store.reset();
    }

    // Opens the page above the root and waits for its load to end.
    PessoalPage *open(const ClientePtr &cliente, int ano, AppLang lang = AppLang::pt, bool waitLoad = true)
    {
        auto *page = new PessoalPage(services, cliente, ano, lang);
        stack->push(page);
        // Waiting for a recorded select first keeps a page that has not begun loading from passing
        // as finished. A held select is recorded but keeps the load open, so pass false when
        // holding selects. The page is returned even if a wait times out.
        if (waitLoad) {
            staffWaitFor([&] { return store->backend().count(StaffScriptedBackend::Op::Select) > 0; });
            staffWaitFor([page] { return !page->loading(); });
        }
        return page;
    }

    std::unique_ptr<StaffStore> store;
    std::unique_ptr<PessoalLoadRegistry> registry;
    std::unique_ptr<UiState> ui;
    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    StaffFileActions files;
    Services services;
};

// The visible dialog called `name`, or null.
inline QDialog *staffDialog(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        if (d && d->isVisible() && d->objectName() == name)
            return d;
    }
    return nullptr;
}

// Null when the dialog has not become visible within the default wait.
inline QDialog *staffWaitDialog(const QString &name)
{
    QDialog *d = nullptr;
    staffWaitFor([&] { return (d = staffDialog(name)) != nullptr; });
    return d;
}

// True means that the button was found and clicked, not that the dialog accepted; a disabled
// button ignores the click.
inline bool staffPress(const QString &dialog, const QString &button)
{
    QDialog *d = staffWaitDialog(dialog);
    auto *b = d ? d->findChild<QAbstractButton *>(button) : nullptr;
    if (!b)
        return false;
    b->click();
    return true;
}

// Types the password into the account-password prompt and confirms (an empty text cancels).
inline bool staffAnswerPassword(const QString &password)
{
    QDialog *d = staffWaitDialog(QStringLiteral("passwordConfirmationDialog"));
    if (!d)
        return false;
    if (password.isEmpty())
        return staffPress(QStringLiteral("passwordConfirmationDialog"), QStringLiteral("passwordConfirmationCancel"));
    auto *field = d->findChild<QLineEdit *>(QStringLiteral("passwordConfirmationField"));
    if (!field)
        return false;
    // The text must be in the field before the confirm button is pressed, since the click is
    // handled immediately.
    field->setText(password);
    return staffPress(QStringLiteral("passwordConfirmationDialog"), QStringLiteral("passwordConfirmationConfirm"));
}

} // namespace folvarin::test
