#include "app/app_start_up.h"

#include "app/auth_screen.h"
#include "app/build_info.h"
#include "app/folvarin_app.h"
#include "app/remote_build_info_cache.h"
#include "app/start_marks.h"
#include "app/update_gate.h"
#include "app/window_close_guard.h"
#include "backup/base_folder_move.h"
#include "platform/background_work.h"
#include "platform/backend/backend.h"
#include "platform/backend/backend_factory.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/rest_backend.h"
#include "platform/data_folder_lock.h"
#include "platform/net/address_text.h"
#include "platform/net/curl_library.h"
#include "platform/preferences.h"
#include "platform/files/desktop_file_actions.h"
#include "platform/quotes/http_quote_service.h"
#include "platform/secrets/secret_store.h"
#include "platform/secrets/secret_store_factory.h"
#include "platform/services.h"
#include "platform/ui/app_logo.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "platform/updates/no_update_framework.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace folvarin {

namespace {

// The window's size at a start.
constexpr QSize kStartWindowSize(1280, 840);

// Runs `work` once the window's first frame has been drawn: what the first screen does not need
// waits for it rather than sharing the cores with it.
class AfterFirstFrame : public QObject
{
public:
    AfterFirstFrame(QWidget *window, std::function<void()> work)
        : QObject(window), m_window(window->windowHandle()), m_work(std::move(work))
    {
        // Shown already: its native window exists, and the exposure is still to come. Watched
        // from the application, so that it is seen whoever else takes the event.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Queued behind the exposure, which draws the frame.
            QMetaObject::invokeMethod(this, [this] {
                m_work();
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWindow *const m_window;
    std::function<void()> m_work;
};

} // namespace

AppStartUp::AppStartUp() = default;

AppStartUp::~AppStartUp()
{
    // A move of the user's folders still running stops after its current file; the next start finishes it.
    BaseFolderMove::requestStop();
    // Widgets first: they hold the services.
    m_window.reset();
    m_quotes.reset();
    m_backend.reset();
    m_secrets.reset();
    m_lock.reset();
}

QString AppStartUp::dataFolder(const AppConfig &config)
{
    // With the hosted backend the shared state is the stored session, kept beside the preferences
    // whatever the embedded store's folder is set to.
    if (!config.useEmbeddedBackend())
        return Preferences::dataFolder();
    return EmbeddedBackend::defaultDataDir(config.dataDir);
}

QString AppStartUp::startRefusal(const AppConfig &config, DataFolderLock &lock)
{
    const RestBackend::AddressFault fault =
        config.useEmbeddedBackend() ? RestBackend::AddressFault::None : RestBackend::addressFault(config.backendUrl);
    const QString url = addressText(config.backendUrl);
    if (fault == RestBackend::AddressFault::Invalid) {
        return QStringLiteral("O endereço do servidor (%1) não é um endereço válido. Usa um endereço https://.\n\n"
                              "The server address (%1) is not a valid address. Use an https:// address.")
            .arg(url);
    }
    if (fault == RestBackend::AddressFault::InClear) {
        return QStringLiteral("O endereço do servidor (%1) não é seguro: a palavra-passe iria sem cifra. "
                              "Usa um endereço https://.\n\n"
                              "The server address (%1) is not secure: the password would travel in clear. "
                              "Use an https:// address.")
            .arg(url);
    }
    const QString folder = QDir::toNativeSeparators(dataFolder(config));
    switch (lock.acquire(dataFolder(config))) {
    case DataFolderLock::Outcome::Acquired:
        return {};
    case DataFolderLock::Outcome::HeldElsewhere:
        return QStringLiteral("A Folvarin já está aberta com esta pasta de dados:\n%1\n\nUsa a janela que já está aberta.\n\n"
                              "Folvarin is already open with this data folder:\n%1\n\nUse the window that is already open.")
            .arg(folder);
    case DataFolderLock::Outcome::Failed:
        break;
    }
    return QStringLiteral("Não foi possível usar a pasta de dados:\n%1\n\nCould not use the data folder:\n%1").arg(folder);
}

std::optional<int> AppStartUp::refuseStart()
{
    m_config = AppConfig::load();
    m_configLoaded = true;
    m_lock = std::make_unique<DataFolderLock>();
    const QString refusal = startRefusal(m_config, *m_lock);
    if (refusal.isEmpty())
        return std::nullopt;
    showStartRefusal(refusal);
    return 1;
}

void AppStartUp::showStartRefusal(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Folvarin"), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("startRefusal"));
    box.exec();
}

QString AppStartUp::_normalizeUpdateBaseUrl(const QString &configured)
{
    QString t = configured.trimmed();
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return t;
}

QString AppStartUp::_platformUpdateFeedUrl(const QString &configured)
{
    return _normalizeUpdateBaseUrl(configured) + QStringLiteral("releases.osx.json");
}

void AppStartUp::initialiseUpdateFramework()
{
    m_updates = std::make_unique<NoUpdateFramework>();
    QString ignored;
    m_updates->initialise(&ignored);
}

void AppStartUp::refreshBuildInfo(bool force)
{
    BuildInfoCache::syncOnAppStart(force);
}

std::unique_ptr<SecretStore> AppStartUp::createSecrets(const AppConfig &config)
{
    // The stored session goes with the data folder it belongs to.
    const QString folder = dataFolder(config);
    QDir().mkpath(folder);
    return createSecretStore(folder);
}

void AppStartUp::initialiseBackend()
{
    if (!m_configLoaded)
        m_config = AppConfig::load();
    // What the sign-in window's first frame needs is made on pool threads while this one waits for
    // the session: its logo, read and scaled to its box, and the system's font list, which the
    // first text measured would wait for.
    const QSize logoBox = AuthScreen::logoBox(kStartWindowSize.height(), qApp->devicePixelRatio());
    QThreadPool::globalInstance()->start([logoBox] {
        QFontMetricsF(QGuiApplication::font()).height();
        appLogoScaled(logoBox);
    });

    m_secrets = createSecrets(m_config);
    m_backend = createBackend(m_config, m_secrets.get());
    m_files = std::make_unique<DesktopFileActions>();
    m_quotes = std::make_unique<HttpQuoteService>(HttpQuoteService::optionsFrom(m_config));

    // A session stored by an earlier run is restored before the first window is shown.
    if (m_backend->isRestoringSession()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_backend.get(), &Backend::authStateChanged, &loop, [&loop, this](AuthEvent) {
            if (!m_backend->isRestoringSession())
                loop.quit();
        });
        limit.start(restoreWaitMs);
        if (m_backend->isRestoringSession())
            loop.exec();
    }
}

void AppStartUp::startReleaseFeedFetch()
{
    RemoteBuildInfoCache::notifier()->sync(_platformUpdateFeedUrl(m_config.updateBaseUrl));
}

void AppStartUp::finishFolderMove(QWidget *window, UiState *ui)
{
    QPointer<UiState> lang(ui);
    BaseFolderMove::startResume(window, [window, ui = lang](const BaseFolderMove::Result &r) {
        const QString text = BaseFolderMove::describe(r, !ui || ui->isPt());
        if (text.isEmpty())
            return;
        // For the log as well: what moved, what stayed and why may be asked for later.
        qInfo().noquote() << "folder move:" << text;
        if (BaseFolderMove::isPlainSuccess(r)) {
            queueToast(window, text);
            return;
        }
        // Files that stayed behind or a move that could not be finished: the user must see where.
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Folvarin"), text, QMessageBox::Ok, window);
        box->setObjectName(QStringLiteral("folderMoveReport"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
}

int AppStartUp::startInterface()
{
    m_ui = std::make_unique<UiState>();
    Services services;
    services.backend = m_backend.get();
    services.files = m_files.get();
    services.secrets = m_secrets.get();
    services.updates = m_updates.get();
    services.quotes = m_quotes.get();
    services.ui = m_ui.get();
    services.config = m_config;

    m_window = std::make_unique<UpdateGate>(_normalizeUpdateBaseUrl(m_config.updateBaseUrl), m_updates.get(),
                                            [services](QWidget *parent) -> QWidget * {
                                                return new FolvarinApp(services, parent);
                                            });
    m_window->setWindowTitle(QStringLiteral("Folvarin"));
    // Closing the window must not lose a budget edit whose save is still due.
    new WindowCloseGuard(m_window.get(), m_backend.get());
    m_window->resize(kStartWindowSize);
    StartMarks::installIfAsked(m_window.get());
    m_window->show();
    // On the sign-in screen the user types for a while, and signing in may be the first outside
    // call: libcurl is opened meanwhile, on the long-work pool as it reads its libraries from the
    // disk. The shell's first moments belong to the year's load; there it waits for its first call.
    Backend *backend = m_backend.get();
    new AfterFirstFrame(m_window.get(), [backend] {
        if (!backend->currentSession())
            longWorkPool()->start([] { loadLibcurl(); });
    });
    finishFolderMove(m_window.get(), m_ui.get());
    return QApplication::exec();
}

} // namespace folvarin
