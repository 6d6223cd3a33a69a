/*
 * Shows two lines of small text, one for the installed version and one for the server's. Both
 * build-information notifiers and the theme signal lead to refresh(), which reads the current
 * values afresh and sets colour and text of both labels, so no copy of the data is kept here.
 */
#include "app/build_info_footer.h"

#include "app/build_info.h"
#include "app/remote_build_info_cache.h"
#include "platform/ui/ui_state.h"

#include <QLabel>
#include <QVBoxLayout>

namespace folvarin {

BuildInfoFooter::BuildInfoFooter(UiState *ui, QWidget *parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_local(new QLabel(this))
    , m_server(new QLabel(this))
{
    setObjectName(QStringLiteral("buildInfoFooter"));
    m_local->setObjectName(QStringLiteral("buildInfoLocal"));
    m_server->setObjectName(QStringLiteral("buildInfoServer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QLabel *l : {m_local, m_server}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setTextFormat(Qt::PlainText);
        layout->addWidget(l);
    }

    connect(BuildInfoCache::notifier(), &BuildInfoCache::changed, this, &BuildInfoFooter::refresh);
    connect(RemoteBuildInfoCache::notifier(), &RemoteBuildInfoCache::changed, this, &BuildInfoFooter::refresh);
    if (m_ui)
        connect(m_ui, &UiState::themeChanged, this, &BuildInfoFooter::refresh);
    // The notifiers may have published before this widget existed, so the first text is fetched
    // here instead of waiting for a signal.
    refresh();
}

QString BuildInfoFooter::localLine() const
{
    // Before the first publish the version is the default "?" and there is no time, so the line
    // reads "v?"; later it has the form "v1.2 • 14/12/2026 09:05".
    const BuildInfo info = BuildInfoCache::notifier()->value();
    QString line = QStringLiteral("v") + info.version;
    if (info.updatedAt)
        line += QStringLiteral(" • ") + BuildInfoCache::footerTime(*info.updatedAt);
    return line;
}

QString BuildInfoFooter::serverLine() const
{
    const RemoteBuildInfo info = RemoteBuildInfoCache::notifier()->value();
    QString line = QStringLiteral("Servidor: v") + info.version;
    if (info.lastModified)
        line += QStringLiteral(" • ") + BuildInfoCache::footerTime(*info.lastModified);
    return line;
}

void BuildInfoFooter::refresh()
{
    const bool dark = !m_ui || m_ui->isDark();
    // Alpha runs to 255, so 179 is about 70% white and 138 about 54% black.
    const QString colour = dark ? QStringLiteral("rgba(255,255,255,179)") : QStringLiteral("rgba(0,0,0,138)");
    const QString style = QStringLiteral("font-size: 11px; color: %1;").arg(colour);
    m_local->setStyleSheet(style);
    m_server->setStyleSheet(style);
    m_local->setText(localLine());
    m_server->setText(serverLine());
}

} // namespace folvarin
