#include "content/search_script.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

const QStringList& ServiceLines() {
    static const QStringList lines = {
        QStringLiteral("import gdata.youtube"),
        QStringLiteral("import gdata.youtube.service"),
        QStringLiteral("yt_service = gdata.youtube.service.YouTubeService()"),
    };
    return lines;
}

bool IsUnreservedOrPlus(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '+';
}

} // namespace

QString SearchTextWithPluses(const QString& text) {
    QString result = text;
    return result.replace(QLatin1Char(' '), QLatin1Char('+'));
}

QString EncodeQueryValue(const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = SearchTextWithPluses(text).toUtf8();
    QString result;
    result.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (IsUnreservedOrPlus(c)) {
            result += QLatin1Char(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            result += QLatin1Char('%');
            result += QLatin1Char(hex[byte >> 4]);
            result += QLatin1Char(hex[byte & 0x0F]);
        }
    }
    return result;
}

QString PythonStringLiteral(const QString& text) {
    QString result = QStringLiteral("\"");
    for (const uint c : text.toUcs4()) {
        if (c == '"' || c == '\\') {
            result += QLatin1Char('\\');
            result += QChar(static_cast<char16_t>(c));
        } else if (c >= 0x20 && c < 0x7F) {
            result += QChar(static_cast<char16_t>(c));
        } else if (c < 0x100) {
            result += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
        } else if (c < 0x10000) {
            result += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
        } else {
            result += QStringLiteral("\\U%1").arg(c, 8, 16, QLatin1Char('0'));
        }
    }
    result += QLatin1Char('"');
    return result;
}

int SearchStartIndex(int requestIteration) {
    if (requestIteration == 0)
        return 1;
    const std::int64_t index = std::int64_t{SearchPageSize} * requestIteration;
    return static_cast<int>(std::clamp<std::int64_t>(index, INT_MIN, INT_MAX));
}

QStringList BuildSearchScript(const QString& apiHost, const QString& searchText, const QString& languageId,
                              int requestIteration, int& startIndex) {
    startIndex = SearchStartIndex(requestIteration);
    const QString language = EncodeQueryValue(languageId);
    const QString uri = QStringLiteral("http://") + apiHost + QStringLiteral("/feeds/api/videos?vq=") +
                        EncodeQueryValue(searchText) + QStringLiteral("&orderby=relevance_lang_") + language +
                        QStringLiteral("&racy=exclude") + QStringLiteral("&start-index=") +
                        QString::number(startIndex) + QStringLiteral("&max-results=") +
                        QString::number(SearchPageSize) + QStringLiteral("&lr=") + language;
    QStringList lines = ServiceLines();
    lines << QStringLiteral("uri = ") + PythonStringLiteral(uri)
          << QStringLiteral("RESULTVAR.Value = yt_service.GetYouTubeVideoFeed(uri)");
    return lines;
}

QStringList BuildRelatedScript(const QString& videoId) {
    QStringList lines = ServiceLines();
    lines << QStringLiteral("RESULTVAR.Value = yt_service.GetYouTubeRelatedVideoFeed(video_id=") +
                 PythonStringLiteral(videoId) + QLatin1Char(')');
    return lines;
}
