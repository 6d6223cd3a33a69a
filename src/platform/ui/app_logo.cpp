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

QImage appLogoForScreen()
{
    static const QImage logo = [] {
        const QImage read = appLogo();
        return read.hasAlphaChannel() ? read.convertToFormat(QImage::Format_ARGB32_Premultiplied) : read;
    }();
    return logo;
}

} // namespace folvarin
