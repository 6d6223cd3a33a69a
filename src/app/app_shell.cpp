#include "app/app_shell.h"

#include <QLabel>
#include <QVBoxLayout>

namespace folvarin {

AppShell::AppShell(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("appShell"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Folvarin")));
}

} // namespace folvarin
