#include "platform/ui/app_logo.h"

#include <QImageReader>

#include <mutex>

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

QImage appLogoScaled(const QSize &box)
{
    // Held while scaling: a window asking for the box a start is scaling waits for that one. Our
    // own lock: the start scales on a pool thread and the window takes the image on its own.
    static std::mutex lock;
    static QSize keptBox;
    static QImage kept;
    const std::lock_guard locker(lock);
    if (box != keptBox || kept.isNull()) {
        const QImage logo = appLogoForScreen();
        kept = logo.isNull() ? QImage() : logo.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        keptBox = box;
    }
    return kept;
}

} // namespace folvarin
