/*
 * Builds the maker's web addresses from the host build setting and the product codes, and decides
 * whether a newer version exists. Check_Version fetches the answer and decodes its body as UTF-8.
 * isNewerVersion then reduces both texts to four-digit numbers with Conv_Version and compares
 * them.
 */
#include "about/VersionCheck.h"

#include "common/ProductIdentity.h"
#include "platform/HttpClient.h"

namespace vaduvizu {

QString makerHost() {
    return QStringLiteral(VADUVIZU_UPDATE_HOST);
}

QString versionRequestUrl() {
    return QStringLiteral("http://%1/home/download/GetversionSW.asp?nomesw=%2")
        .arg(makerHost(), QString::fromLatin1(product::SoftwareCode));
}

QString downloadPageUrl() {
    return QStringLiteral("http://%1/Home/download/download.asp#%2")
        .arg(makerHost(), QString::fromLatin1(product::HardwareCode));
}

QString homePageUrl() {
    return QStringLiteral("http://%1/HOME/default.asp?frompg=%2")
        .arg(makerHost(), QString::fromLatin1(product::SoftwareCode));
}

int Conv_Version(const QString& text) {
    // Only the first blank counts. "VER. 1.003 beta" leaves "1.003 beta", and because only the
    // first five positions are read, it still gives 1003.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString version = (blank >= 0 ? text.mid(blank + 1) : text).trimmed();
    // The length check guarantees that the positions 0 to 4 read below exist.
    if (version.size() < 5)
        return -1;
    int number = 0;
    // The 2nd character, normally the point, is skipped.
    for (const qsizetype position : {0, 2, 3, 4}) {
        const QChar digit = version.at(position);
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return -1;
        number = number * 10 + (digit.unicode() - '0');
    }
    return number;
}

bool isNewerVersion(const QString& answer, const QString& installedVersion) {
    const QString trimmed = answer.trimmed();
    const QString upper = trimmed.toUpper();
    if (upper.isEmpty() || upper == QLatin1String("VER. 0.000"))
        return false;
    const int own = Conv_Version(installedVersion);
    const int server = Conv_Version(trimmed);
    // An unreadable text on either side gives false, and so does an equal version.
    return own != -1 && server != -1 && server > own;
}

bool Check_Version(HttpClient& http, const QString& requestUrl) {
    const HttpAnswer answer = http.get(requestUrl);
    // A failed request is answered before the body is looked at.
    if (!answer.ok)
        return false;
    return isNewerVersion(QString::fromUtf8(answer.body),
                          QString::fromLatin1(product::SoftwareVersion));
}

} // namespace vaduvizu
