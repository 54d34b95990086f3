#include "content/table_field.h"

#include "platform/nest_error.h"

bool IsBlank(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char(' '))
            return false;
    return true;
}

QString TContentField::DurationOrZero() const {
    return IsBlank(Duration) ? QStringLiteral("0") : Duration;
}

QString TContentField::DurationText() const {
    const QString text = DurationOrZero();
    bool ok = false;
    const int seconds = text.toInt(&ok, 10);
    if (!ok)
        throw ENestError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    return QString::number(minutes) + QLatin1Char(':') + (rest < 10 ? QStringLiteral("0") : QString()) +
           QString::number(rest);
}

QString TContentField::BareVideoId() const {
    const qsizetype slash = VideoId.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? VideoId : VideoId.mid(slash + 1);
}

QString TContentField::ContentTypeText() const {
    switch (ContentType) {
    case ctVideo:
        return QStringLiteral("VID");
    case ctWebPage:
        return QStringLiteral("WEB");
    case ctGame:
        return QStringLiteral("GAM");
    default:
        return QString();
    }
}

std::uint8_t TContentField::ContentTypeFromText(const QString& text) {
    if (text == QLatin1String("VID"))
        return ctVideo;
    if (text == QLatin1String("WEB"))
        return ctWebPage;
    if (text == QLatin1String("GAM"))
        return ctGame;
    return ctNone;
}
