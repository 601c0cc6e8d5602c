/*
 * Turns the text into a QUrl and hands it to QDesktopServices, ignoring its result.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace vaduvizu {

void QtUrlOpener::open(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

} // namespace vaduvizu
