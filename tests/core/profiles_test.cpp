#include "content/search_lists.h"
#include "platform/nest_error.h"
#include "profiles/users.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProfilesTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TRegStore> Store =
        std::make_unique<TRegStore>(Dir.filePath(QStringLiteral("registry.sqlite3")));

    QString ChildKey(const QString& id) const { return TUser::UsersKey + QLatin1Char('\\') + id; }
    std::unique_ptr<TUser> Child(const QString& id) {
        auto child = std::make_unique<TUser>(*Store, nullptr, id);
        child->SetID(id);
        return child;
    }
};

TEST_F(ProfilesTest, CurrentAgeCountsYearsOf365DaysFromDateCreated) {
    const QDate today(2026, 12, 12);
    struct Case {
        const char* age;
        int daysAgo; // -1: no "DateCreated"
        int expected;
        const char* storedAfter;
    };
    const Case cases[] = {
        {"4", 364, 4, "4"}, {"4", 365, 5, "4"}, {"4", 0, 4, "4"},
        {"0", 730, 2, "0"}, {"", -1, 3, ""}, // empty: 3, nothing written
        {"x", 10, 3, "3"},                   // not a number: 3, rewritten
    };
    auto child = Child(QStringLiteral("{A}"));
    for (const Case& c : cases) {
        child->SetAge(QLatin1String(c.age));
        child->SetDateCreated(c.daysAgo < 0 ? QString() : TUser::DateText(today.addDays(-c.daysAgo)));
        EXPECT_EQ(child->CurrentAge(today), c.expected) << c.age << " " << c.daysAgo;
        EXPECT_EQ(child->StoredAge(), QLatin1String(c.storedAfter));
    }
    child->SetAge(QStringLiteral("5"));
    child->SetDateCreated(QStringLiteral("12/31/2025")); // not a date of the stored format
    EXPECT_EQ(child->CurrentAge(today), 3);
    EXPECT_EQ(child->StoredAge(), QStringLiteral("3"));
}

TEST_F(ProfilesTest, ValuesDefaultsAndTypes) {
    auto child = Child(QStringLiteral("{A}"));
    EXPECT_EQ(child->AvatarHair(), QStringLiteral("1"));
    EXPECT_EQ(child->AvatarGlasses(), QStringLiteral("1"));
    EXPECT_EQ(child->AvatarPosTop(), QStringLiteral("-1"));
    EXPECT_EQ(child->SexInitial(), QString());
    child->SetSex(QStringLiteral("Female"));
    EXPECT_EQ(child->SexInitial(), QStringLiteral("F"));
    child->SetReligon(QStringLiteral("0"));
    EXPECT_EQ(Store->ReadString(ChildKey(QStringLiteral("{A}")), QStringLiteral("Religon")),
              QStringLiteral("0"));
    EXPECT_TRUE(Store->KeyExists(ChildKey(QStringLiteral("{A}")) + QStringLiteral("\\Content")));

    TGuardian guardian(*Store);
    EXPECT_TRUE(Store->KeyExists(TGuardian::KeyPath));
    EXPECT_EQ(guardian.FamilyID(), QString());
    EXPECT_THROW(guardian.UpdateOnReboot(), ENestError); // a missing boolean is an error
    guardian.SetUpdateOnReboot(true);
    EXPECT_TRUE(guardian.UpdateOnReboot());
    EXPECT_EQ(Store->ValueType(TGuardian::KeyPath, QStringLiteral("UpdateOnReboot")),
              TRegStore::TValueType::Integer);
    Store->WriteInteger(TGuardian::KeyPath, QStringLiteral("Password"), 1234);
    EXPECT_THROW(guardian.Password(), ENestError);
}

TEST_F(ProfilesTest, ApplyProfileToListsCopiesTheFilterAttributes) {
    auto child = Child(QStringLiteral("{A}"));
    child->SetLanguage(QStringLiteral("fr"));
    child->SetCountry(QStringLiteral("250"));
    child->SetReligon(QStringLiteral("0"));
    child->SetSex(QStringLiteral("Male"));
    child->SetAge(QStringLiteral("6"));
    child->SetDateCreated(TUser::DateText(QDate::currentDate()));
    child->ApplyProfileToLists();
    const std::vector<TContentTable*> lists = child->ListsInApplyOrder();
    ASSERT_EQ(lists.size(), 11u);
    for (TContentTable* list : lists) {
        EXPECT_EQ(list->LanguageId, QStringLiteral("fr"));
        EXPECT_EQ(list->CountryId, QStringLiteral("250"));
        EXPECT_EQ(list->ReligonId, QStringLiteral("0"));
        EXPECT_EQ(list->Sex, QStringLiteral("M"));
        EXPECT_EQ(list->Age, 6);
    }
    EXPECT_EQ(child->SuggestedTable->AddedList, child->AddedTable.get());
    EXPECT_EQ(child->SearchedTable->AddedList, child->AddedTable.get());
    EXPECT_EQ(child->YouTubeTable->AddedList, child->AddedTable.get());
    EXPECT_EQ(child->NestYTBTable->SuggestedList, child->SuggestedTable.get());
    EXPECT_EQ(child->NestYTBSuggestedTable->NegativeScoreList, child->NegativeScoreTable.get());
    EXPECT_EQ(child->RelatedNestYTBTable->AddedList, child->AddedTable.get());
    EXPECT_EQ(child->YouTubeTable->SuggestedList, nullptr);
}

TEST_F(ProfilesTest, LoadAllWithoutUsersKeyCreatesItAndKeysWithoutValuesBecomeChildren) {
    {
        TUsers users(*Store, nullptr);
        users.LoadAll();
        EXPECT_EQ(users.Count(), 0);
        EXPECT_TRUE(Store->KeyExists(TUser::UsersKey));
    }
    Store->CreateKey(ChildKey(QStringLiteral("{B}")));
    Store->CreateKey(ChildKey(QStringLiteral("{A}")));
    TUsers users(*Store, nullptr);
    users.LoadAll();
    ASSERT_EQ(users.Count(), 2);
    EXPECT_EQ(users.Items(0)->ProfileKey.Path(), ChildKey(QStringLiteral("{B}"))); // store order, not sorted
    EXPECT_EQ(users.Items(0)->Name(), QString());
    EXPECT_EQ(users.Items(0)->AvatarBody(), QStringLiteral("1"));
    EXPECT_EQ(users.Items(0)->CurrentAge(), 3);
    try {
        users.Items(users.Count());
        FAIL() << "expected an error";
    } catch (const ENestError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error with user unit. "))) << e.what();
    }
}

TEST_F(ProfilesTest, SaveAddsNewChildrenAndUpdatesListedOnes) {
    TUsers users(*Store, nullptr);
    users.LoadAll();
    auto first = std::make_unique<TUser>(*Store, nullptr, QStringLiteral("{K1}"));
    first->SetName(QStringLiteral("Ann"));
    TUser* added = users.Add(std::move(first));
    EXPECT_EQ(added->ID().size(), 38); // a new GUID text when "ID" was empty
    users.Save(Child(QStringLiteral("{B}")));
    ASSERT_EQ(users.Count(), 2);
    EXPECT_EQ(users.Items(1)->ID(), QStringLiteral("{B}"));

    auto again = Child(QStringLiteral("{B}"));
    again->SetName(QStringLiteral("Ben"));
    users.Save(std::move(again));
    EXPECT_EQ(users.Count(), 2);
    EXPECT_EQ(users.Items(1)->Name(), QStringLiteral("Ben"));
    EXPECT_TRUE(users.Exists(QStringLiteral("{B}")));
    EXPECT_FALSE(users.Exists(QStringLiteral("{b}")));
}

// Updating a child whose "DateCreated" lies years back must not make it older.
TEST_F(ProfilesTest, UpdateCarriesAgeAndDateCreatedAsStored) {
    TUsers users(*Store, nullptr);
    const QString created = TUser::DateText(QDate::currentDate().addDays(-2 * 365));
    {
        auto child = Child(QStringLiteral("{A}"));
        child->SetAge(QStringLiteral("4"));
        child->SetDateCreated(created);
        users.Add(std::move(child));
    }
    ASSERT_EQ(users.Items(0)->CurrentAge(), 6);
    auto changed = std::make_unique<TUser>(*Store, nullptr, QStringLiteral("{A}"));
    changed->SetAvatarHair(QStringLiteral("7"));
    users.Update(*changed);
    EXPECT_EQ(users.Items(0)->StoredAge(), QStringLiteral("4"));
    EXPECT_EQ(users.Items(0)->DateCreated(), created);
    EXPECT_EQ(users.Items(0)->CurrentAge(), 6);
    EXPECT_EQ(users.Items(0)->AvatarHair(), QStringLiteral("7"));
}

TEST_F(ProfilesTest, DeleteRemovesTheChildKeyWithEverythingBelow) {
    TUsers users(*Store, nullptr);
    users.Add(Child(QStringLiteral("{A}")));
    users.Add(Child(QStringLiteral("{B}")));
    users.Items(0)->ContentKey.WriteString(QStringLiteral("12"), QStringLiteral("12"));
    users.Delete(QStringLiteral("{nobody}"));
    EXPECT_EQ(users.Count(), 2);
    users.Delete(QStringLiteral("{A}"));
    EXPECT_EQ(users.Count(), 1);
    EXPECT_FALSE(Store->KeyExists(ChildKey(QStringLiteral("{A}"))));
    EXPECT_FALSE(Store->KeyExists(ChildKey(QStringLiteral("{A}")) + QStringLiteral("\\Content")));
    EXPECT_TRUE(Store->KeyExists(ChildKey(QStringLiteral("{B}"))));
}

// A child key without an "ID" value must not take the other children with it when it is deleted.
TEST_F(ProfilesTest, DeletingAChildWithoutIdKeepsTheOthers) {
    Store->CreateKey(ChildKey(QStringLiteral("{EMPTY}")));
    Store->WriteString(ChildKey(QStringLiteral("{B}")), QStringLiteral("ID"), QStringLiteral("{B}"));
    TUsers users(*Store, nullptr);
    users.LoadAll();
    ASSERT_EQ(users.Count(), 2);
    users.Delete(QString());
    EXPECT_TRUE(Store->KeyExists(ChildKey(QStringLiteral("{B}"))));
    EXPECT_FALSE(Store->KeyExists(ChildKey(QStringLiteral("{EMPTY}"))));
}

TEST_F(ProfilesTest, ApplyFamilySettingsWritesCountryAndLanguageOnly) {
    TUsers users(*Store, nullptr);
    users.Add(Child(QStringLiteral("{A}")));
    users.Items(0)->SetReligon(QStringLiteral("4"));
    users.Items(0)->ApplyProfileToLists();
    users.ApplyFamilySettings(QStringLiteral("276"), QStringLiteral("de"));
    EXPECT_EQ(users.Items(0)->Country(), QStringLiteral("276"));
    EXPECT_EQ(users.Items(0)->Language(), QStringLiteral("de"));
    EXPECT_EQ(users.Items(0)->Religon(), QStringLiteral("4"));
    EXPECT_EQ(users.Items(0)->AddedTable->LanguageId, QString()); // lists keep theirs until the next apply
}

TEST_F(ProfilesTest, ApprovedListSavesAddedRecordsOnceAndComesBackWithoutTheServer) {
    {
        TUsers users(*Store, nullptr);
        users.Add(Child(QStringLiteral("{A}")));
        TContentTableAdded& added = *users.Items(0)->AddedTable;
        TContentField r;
        r.ContentId = QStringLiteral("{LOCAL-GUID}"); // never reported: the server will not know it
        r.Title = QStringLiteral("Farm \"animals\" 100%");
        r.Url = QStringLiteral("http://127.0.0.1:8765/v/abc");
        r.Thumbnail = QStringLiteral("http://127.0.0.1:8765/vi/abc/0.jpg");
        r.Duration = QStringLiteral("75");
        r.ContentType = ctVideo;
        r.Added = true;
        added.AddCopy(r);
        added.AddCopy(r); // same id twice: one value
        r.ContentId = QStringLiteral("55");
        r.Reported = true;
        added.AddCopy(r);
        r.ContentId = QStringLiteral("not-approved");
        r.Added = false;
        added.AddCopy(r);
    } // destruction saves
    EXPECT_EQ(Store->ValueNames(ChildKey(QStringLiteral("{A}")) + QStringLiteral("\\Content")),
              (QStringList{"{LOCAL-GUID}", "55"}));
    EXPECT_EQ(Store->ReadString(ChildKey(QStringLiteral("{A}")) + QStringLiteral("\\Content"),
                                QStringLiteral("55")),
              QStringLiteral("55"));

    for (int start = 0; start < 2; ++start) { // and again after a second restart
        TUsers users(*Store, nullptr);
        users.LoadAll();
        TContentTableAdded& added = *users.Items(0)->AddedTable;
        ASSERT_EQ(added.Count(), 2);
        EXPECT_EQ(added.Item(0)->ContentId, QStringLiteral("{LOCAL-GUID}"));
        EXPECT_EQ(added.Item(0)->Title, QStringLiteral("Farm \"animals\" 100%"));
        EXPECT_EQ(added.Item(0)->Url, QStringLiteral("http://127.0.0.1:8765/v/abc"));
        EXPECT_EQ(added.Item(0)->DurationText(), QStringLiteral("1:15"));
        EXPECT_TRUE(added.Item(0)->Added);
        EXPECT_FALSE(added.Item(0)->Reported);
        EXPECT_TRUE(added.Item(1)->Reported); // not reported a second time
    }
}

TEST_F(ProfilesTest, RecordWithoutAnyKnownDetailsIsStillKept) {
    Store->WriteString(ChildKey(QStringLiteral("{A}")) + QStringLiteral("\\Content"), QStringLiteral("901"),
                       QStringLiteral("901"));
    for (int start = 0; start < 2; ++start) {
        TUsers users(*Store, nullptr);
        users.LoadAll();
        ASSERT_EQ(users.Items(0)->AddedTable->Count(), 1);
        EXPECT_TRUE(users.Items(0)->AddedTable->Item(0)->Added);
    }
    EXPECT_TRUE(Store->ValueExists(ChildKey(QStringLiteral("{A}")) + QStringLiteral("\\Content"),
                                   QStringLiteral("901")));
}

// The save of an approved list is one transaction: a writer killed at any moment leaves the old list or the
// new one, never a mixture or a half.
TEST_F(ProfilesTest, ApprovedListSaveIsWholeWhenTheWriterIsKilled) {
    const QString path = Store->Path();
    const int records = 300;
    Store.reset();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TRegStore store(path);
        TUser user(store, nullptr, QStringLiteral("{A}"));
        for (int generation = 0;; ++generation) {
            user.AddedTable->Clear();
            for (int i = 0; i < records; ++i) {
                TContentField r;
                r.ContentId = QStringLiteral("g%1-%2").arg(generation % 2).arg(i);
                r.Added = true;
                user.AddedTable->AddCopy(r);
            }
            user.ReplaceApprovedList();
        }
    }
    usleep(700 * 1000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    TRegStore store(path);
    const QStringList names = store.ValueNames(ChildKey(QStringLiteral("{A}")) + QStringLiteral("\\Content"));
    ASSERT_EQ(names.size(), records);
    const QString generation = names.first().left(2);
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(generation)) << name.toStdString();
    EXPECT_EQ(store.ValueNames(ChildKey(QStringLiteral("{A}")) + QStringLiteral("\\ContentCache")).size(),
              records);
}

} // namespace
