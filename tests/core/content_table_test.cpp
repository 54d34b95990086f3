#include "content/content_lists.h"
#include "platform/nest_error.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TContentField Record(const QString& id, const QString& title, const QString& url) {
    TContentField r;
    r.ContentId = id;
    r.Title = title;
    r.Url = url;
    return r;
}

TEST(TContentField, DurationText) {
    const std::pair<const char*, const char*> cases[] = {
        {"75", "1:15"},   {"5", "0:05"}, {"3600", "60:00"}, {"59", "0:59"},
        {"600", "10:00"}, {"", "0:00"},  {"   ", "0:00"},
    };
    for (auto [duration, text] : cases) {
        TContentField r;
        r.Duration = QString::fromLatin1(duration);
        EXPECT_EQ(r.DurationText(), QString::fromLatin1(text)) << duration;
    }
    TContentField bad;
    bad.Duration = QStringLiteral("1m");
    EXPECT_THROW(bad.DurationText(), ENestError);
}

TEST(TContentField, DerivedValues) {
    TContentField r;
    r.Duration = QStringLiteral("  ");
    EXPECT_EQ(r.DurationOrZero(), QStringLiteral("0"));
    r.Duration = QStringLiteral("42");
    EXPECT_EQ(r.DurationOrZero(), QStringLiteral("42"));

    const std::pair<const char*, const char*> ids[] = {
        {"http://127.0.0.1:8765/feeds/api/videos/abc", "abc"}, {"abc", "abc"}, {"", ""}, {"trailing/", ""}};
    for (auto [videoId, bare] : ids) {
        r.VideoId = QString::fromLatin1(videoId);
        EXPECT_EQ(r.BareVideoId(), QString::fromLatin1(bare)) << videoId;
    }
    EXPECT_EQ(TContentField::ContentTypeFromText(QStringLiteral("VID")), ctVideo);
    EXPECT_EQ(TContentField::ContentTypeFromText(QStringLiteral("GAM")), ctGame);
    EXPECT_EQ(TContentField::ContentTypeFromText(QStringLiteral("vid")), ctNone);
}

TEST(TContentTable, AddCopyCopiesTheDocumentedFieldsAndMakesIdsForBlankOnes) {
    TContentTableRemoved table(nullptr);
    TContentField source =
        Record(QStringLiteral("  "), QStringLiteral("Cows"), QStringLiteral("http://x/v/1"));
    source.Duration = QStringLiteral(" ");
    source.Position = 9;
    source.Score = 40;
    source.CountAdded = 3;
    source.External = true;
    source.FlagScore = QStringLiteral("2");
    TContentField* copy = table.AddCopy(source);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(copy->ContentId).hasMatch());
    EXPECT_EQ(copy->Duration, QStringLiteral("0"));
    EXPECT_EQ(copy->Position, 0);
    EXPECT_EQ(copy->Score, 0);
    EXPECT_EQ(copy->CountAdded, 3);
    EXPECT_TRUE(copy->External);
    EXPECT_EQ(copy->FlagScore, QStringLiteral("2"));
    EXPECT_EQ(copy->Title, QStringLiteral("Cows"));

    source.ContentId = QStringLiteral("77");
    EXPECT_EQ(table.AddCopy(source)->ContentId, QStringLiteral("77"));
    EXPECT_EQ(table.AddCopy(source)->ContentId, QStringLiteral("77")); // no duplicate check here
    EXPECT_EQ(table.Count(), 3);
}

TEST(TContentTable, LookUpsAndDeletionsTakeTheFirstExactMatch) {
    TContentTableRemoved table(nullptr);
    table.AddCopy(Record(QStringLiteral("1"), QStringLiteral("first"), QStringLiteral("http://x/v/a")));
    table.AddCopy(Record(QStringLiteral("2"), QStringLiteral("second"), QStringLiteral("http://x/v/a")));
    table.AddCopy(Record(QStringLiteral("3"), QStringLiteral("third"), QStringLiteral("http://x/v/b")));

    TContentField* found = nullptr;
    EXPECT_TRUE(table.FindByUrl(QStringLiteral("http://x/v/a"), found));
    EXPECT_EQ(found->Title, QStringLiteral("first"));
    TContentField* untouched = found;
    EXPECT_FALSE(table.FindByUrl(QStringLiteral("http://x/v/A"), untouched));
    EXPECT_EQ(untouched, found);
    EXPECT_FALSE(table.ExistsUrl(QString()));
    EXPECT_FALSE(table.ExistsId(QString()));
    EXPECT_TRUE(table.ExistsId(QStringLiteral("3")));

    table.DeleteByUrl(QStringLiteral("http://x/v/a"));
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Item(0)->Title, QStringLiteral("second"));
    table.DeleteById(QStringLiteral("nothing"));
    table.DeleteById(QStringLiteral("3"));
    ASSERT_EQ(table.Count(), 1);
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
}

TEST(TContentTable, SortOrders) {
    TContentTableRemoved table(nullptr);
    const char* titles[] = {"banana", "Apple", "apple", "Cherry", "_under"};
    int score = 0;
    for (const char* t : titles) {
        TContentField* r = table.AddCopy(Record(QString::number(score), QLatin1String(t), QString()));
        r->Score = score * 10 % 7;
        r->Position = 5 - score;
        ++score;
    }
    table.Sort(soTitle);
    QStringList order;
    for (int i = 0; i < table.Count(); ++i)
        order << table.Item(i)->Title.toUpper();
    // Letters compare without case; "_" (95) sorts after the capital letters (65..90).
    EXPECT_EQ(order, (QStringList{"APPLE", "APPLE", "BANANA", "CHERRY", "_UNDER"}));

    table.Sort(soScore);
    for (int i = 1; i < table.Count(); ++i)
        EXPECT_GE(table.Item(i - 1)->Score, table.Item(i)->Score);
    table.Sort(soPosition);
    for (int i = 1; i < table.Count(); ++i)
        EXPECT_LT(table.Item(i - 1)->Position, table.Item(i)->Position);
    const QString first = table.Item(0)->ContentId;
    table.Sort(soNone);
    EXPECT_EQ(table.Item(0)->ContentId, first);
}

TEST(TContentTable, ReportRecordOnlyForYoungChildrenAndRealUrls) {
    struct Case {
        int age;
        const char* url;
        bool reported;
    };
    const Case cases[] = {{7, "http://x/v/1", true},
                          {0, "http://x/v/1", true},
                          {8, "http://x/v/1", false},
                          {3, "   ", false},
                          {3, "", false}};
    for (const Case& c : cases) {
        TContentTableRemoved table(nullptr);
        table.Age = c.age;
        TContentField* r =
            table.AddCopy(Record(QStringLiteral("1"), QStringLiteral("t"), QLatin1String(c.url)));
        table.ReportRecord(*r);
        EXPECT_EQ(r->Reported, c.reported) << c.age << " '" << c.url << "'";
    }
}

TEST(TContentTable, IgnoreListQuotesTheApprovedIdsInOrder) {
    TContentTableRemoved added(nullptr);
    TContentTableSuggested suggested(nullptr);
    suggested.AddedList = &added;
    EXPECT_EQ(suggested.IgnoreList(), QString());
    added.AddCopy(Record(QStringLiteral("12"), QString(), QString()));
    added.AddCopy(Record(QStringLiteral("{0A-B}"), QString(), QString()));
    EXPECT_EQ(suggested.IgnoreList(), QStringLiteral("\"12\",\"{0A-B}\""));
}

} // namespace
