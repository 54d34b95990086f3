#include "content/search_lists.h"

#include "build_settings.h"
#include "content/feed_parser.h"
#include "content/script_engine.h"
#include "content/search_script.h"
#include "platform/nest_error.h"

#include <QRegularExpression>

namespace {
const char* const ScriptPrefix = "Could not run python script. ";
const char* const PopulatePrefix = "Could not populate list. ";
constexpr int FallbackLimit = 19;

// A site record: the fields the feed gives, as a video found outside the server.
TContentField SiteRecord(const QString& videoId, const QString& title, const QString& duration,
                         const QString& url, const QString& thumbnail, const QString& description) {
    TContentField r;
    r.VideoId = videoId;
    r.Title = title;
    r.Duration = duration;
    r.Url = url;
    r.Thumbnail = thumbnail;
    r.Description = description;
    r.ContentType = ctVideo;
    r.External = true;
    return r;
}
} // namespace

TContentTableBaseYouTube::TContentTableBaseYouTube(TDbConnection* connection)
    : TContentTableBaseGet(connection), ApiHost(QString::fromUtf8(BuildSettings::VideoApiHost)) {}

void TContentTableBaseYouTube::Populate() {
    SiteStep();
}

void TContentTableBaseYouTube::SiteStep() {
    TBusyCursor busy;
    if (!ScriptEngine)
        throw ENestError(std::string(ScriptPrefix) + "No script engine is set.");
    // The fetch names the script step twice before the interpreter's message, as the running of the script
    // and the reading of its result nest.
    const QStringList lines = BuildScript();
    const TFeed feed = FetchFeed(*ScriptEngine, lines);
    if (feed.TotalResults)
        TotalResults = *feed.TotalResults;
    if (TotalResults == 0)
        return;
    for (const TFeedEntry& entry : feed.Entries) {
        const QString& url = entry.Url;
        if (ExistsUrl(url))
            continue;
        if (AddedList && AddedList->ExistsUrl(url))
            continue;
        if (IsBlank(url) || IsBlank(entry.Thumbnail))
            continue;
        if (NegativeScoreList && NegativeScoreList->ExistsUrl(url))
            continue;
        TContentField* suggested = nullptr;
        if (SuggestedList && SuggestedList->FindByUrl(url, suggested))
            AddCopy(*suggested);
        else
            AddCopy(SiteRecord(entry.VideoId, entry.Title, entry.Duration, url, entry.Thumbnail,
                               entry.Description));
    }
}

void TContentTableBaseYouTube::KeywordFallback() {
    if (!NegativeScoreList)
        return;
    QString words = SearchText;
    words.replace(QLatin1Char('+'), QLatin1Char(',')).replace(QLatin1Char(' '), QLatin1Char(','));
    QStringList keywords;
    for (const QString& word : words.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
        keywords << word.toUpper();
    if (keywords.isEmpty())
        return;
    int appended = 0;
    for (int i = 0; i < NegativeScoreList->Count() && appended < FallbackLimit; ++i) {
        const TContentField& candidate = *NegativeScoreList->Item(i);
        const QString searchString = candidate.SearchString.toUpper();
        const bool matches = std::any_of(keywords.begin(), keywords.end(),
                                         [&](const QString& k) { return searchString.contains(k); });
        if (!matches)
            continue;
        AddCopy(SiteRecord(candidate.VideoId, candidate.Title, candidate.DurationOrZero(), candidate.Url,
                           candidate.Thumbnail, candidate.Description));
        ++appended;
    }
}

QStringList TContentTableYouTube::BuildScript() {
    return WithPrefix(ScriptPrefix, [&] {
        SearchText = SearchTextWithPluses(SearchText);
        int startIndex = 0;
        QStringList lines = BuildSearchScript(ApiHost, SearchText, LanguageId, RequestIteration, startIndex);
        StartIndex = startIndex;
        return lines;
    });
}

QStringList TContentTableRelatedYouTube::BuildScript() {
    return WithPrefix(ScriptPrefix, [&] {
        SearchText = SearchTextWithPluses(SearchText);
        return BuildRelatedScript(SearchText);
    });
}

void TContentTableNestYTB::Populate() {
    WithPrefix(PopulatePrefix, [&] {
        if (RequestIteration == 0)
            Clear();
        SiteStep();
        if (StartIndex < TotalResults)
            FillFromQuery();
        else
            KeywordFallback();
    });
}

void TContentTableNestYTBSuggested::Populate() {
    WithPrefix(PopulatePrefix, [&] {
        if (RequestIteration == 0)
            Clear();
        const QString saved = SearchText;
        SearchText.clear();
        try {
            FillFromQuery();
        } catch (...) {
            SearchText = saved;
            throw;
        }
        SearchText = saved;
        SiteStep();
        if (StartIndex >= TotalResults)
            KeywordFallback();
    });
}

void TContentTableRelatedNestYTB::Populate() {
    WithPrefix(PopulatePrefix, [&] {
        if (RequestIteration == 0)
            Clear();
        if (!IsBlank(RelatedTitle)) {
            SearchText = RelatedTitle;
            FillFromQuery();
        }
        SearchText = RelatedVideoId;
        SiteStep();
    });
}
