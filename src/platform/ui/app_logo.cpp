#include "platform/ui/app_logo.h"

#include <QImageReader>

namespace folvarin {

QImage appLogo()
{
    static const QImage logo = [] {
        QImageReader reader(kAppLogoResource, "png");
        reader.setAutoDetectImageFormat(false);
        return reader.read();
    }();
    return logo;
}

} // namespace folvarin
