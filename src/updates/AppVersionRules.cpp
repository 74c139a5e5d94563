// How the self-update reads and compares versions: the version file's first word, "1.4(45)" parsed into its
// components and build number, and the comparison with the running program's version.
#include "updates/AppUpdateController.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// A run of ASCII digits that fits a signed 64-bit number. Any other numeral (Arabic-Indic, superscript, a value
// too large) makes the whole version unreadable: dropping just that number would shift the later components and
// compare the wrong positions.
std::optional<qint64> decimalNumber(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<AppVersion> AppUpdateController::parseVersion(const QString& text) {
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !text.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const std::optional<qint64> build = decimalNumber(QStringView(text).mid(open + 1, text.size() - open - 2));
    if (!build)
        return std::nullopt;
    AppVersion version;
    version.build = *build;
    for (QStringView field : QStringView(text).left(open).split(QLatin1Char('.'))) {
        const std::optional<qint64> component = decimalNumber(field);
        if (!component)
            return std::nullopt;
        version.components.append(*component);
    }
    return version;
}

bool AppUpdateController::isNewer(const AppVersion& installed, const AppVersion& remote) {
    const qsizetype length = std::max(installed.components.size(), remote.components.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 mine = installed.components.value(i, 0);
        const qint64 theirs = remote.components.value(i, 0);
        if (mine != theirs)
            return theirs > mine;
    }
    return remote.build > installed.build;
}

std::optional<QString> AppUpdateController::versionTextOfFile(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    if (end == start)
        return std::nullopt;
    return text.mid(start, end - start);
}

QString AppUpdateController::installedVersionString() const {
    const BundleInfo& bundle = m_services.bundle;
    return bundle.shortVersion.value_or(QStringLiteral("0.0")) + QLatin1Char('(') +
           bundle.buildNumber.value_or(QStringLiteral("0")) + QLatin1Char(')');
}

QString AppUpdateController::errorMessage(const UpdateFailure& failure) {
    if (failure.error)
        return UpdateErrors::description(*failure.error);
    return QStringLiteral("La vérification a échoué : ") + failure.description;
}
