#pragma once

#include "content/content_lists.h"

#include <QStringList>

struct TFeed;
class TScriptEngine;

// The lists that mix the video site's feed with the server's matches. Each asks the site for one page of its
// feed by running a short script in the script engine, drops what the child already has or what the server
// scores badly, and merges the server's matches.
class TContentTableBaseYouTube : public TContentTableBaseGet {
public:
    explicit TContentTableBaseYouTube(TDbConnection* connection);

    // The main window's engine and script variable; not owned. Set by the window that starts a population.
    TScriptEngine* ScriptEngine = nullptr;
    QString ResultVar = QStringLiteral("RESULTVAR");
    // The child's suggestions and negative scores; not owned. Set by the child profile.
    TContentTableSuggested* SuggestedList = nullptr;
    TContentTableNegativeScore* NegativeScoreList = nullptr;
    // The feed's total result count from the last parse, and the position asked for by the last search.
    std::int32_t TotalResults = 0;
    std::int32_t StartIndex = 0;
    // The video data API's host[:port]; the built-in one unless a test points elsewhere.
    QString ApiHost;

    // The site step: run the script, parse the feed and append the entries the rules keep.
    void Populate() override;
    // The script lines that fetch this list's feed page into the script variable.
    virtual QStringList BuildScript() = 0;

protected:
    void SiteStep();
    // Up to 19 records of the negative-score list whose search words hold one of SearchText's keywords.
    void KeywordFallback();
};

// A search feed page for SearchText.
class TContentTableYouTube : public TContentTableBaseYouTube {
public:
    using TContentTableBaseYouTube::TContentTableBaseYouTube;
    QStringList BuildScript() override;
};

// The guardian's search results: site results, then the server's matches (or the keyword fallback when the
// site has nothing beyond this page).
class TContentTableNestYTB : public TContentTableYouTube {
public:
    using TContentTableYouTube::TContentTableYouTube;
    void Populate() override;
};

// The featured videos: the server's suggestions first, then the site's results for the child's interests.
class TContentTableNestYTBSuggested : public TContentTableYouTube {
public:
    using TContentTableYouTube::TContentTableYouTube;
    void Populate() override;
};

// The feed of the videos related to the video in SearchText.
class TContentTableRelatedYouTube : public TContentTableBaseYouTube {
public:
    using TContentTableBaseYouTube::TContentTableBaseYouTube;
    QStringList BuildScript() override;
};

// The videos related to one video: the server's matches for its title, then the site's related feed.
class TContentTableRelatedNestYTB : public TContentTableRelatedYouTube {
public:
    using TContentTableRelatedYouTube::TContentTableRelatedYouTube;
    QString RelatedTitle;
    QString RelatedVideoId;
    void Populate() override;
};
