#pragma once

#include "platform/services.h"

#include <QWidget>

namespace folvarin {

// The signed-in frame: top bar, navigation rail, the selected section's page and the footer.
class AppShell : public QWidget
{
    Q_OBJECT
public:
    explicit AppShell(const Services &services, QWidget *parent = nullptr);

private:
    Services m_services;
};

} // namespace folvarin
