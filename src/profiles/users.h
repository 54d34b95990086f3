#pragma once

#include "profiles/reg_settings.h"

#include <memory>
#include <vector>

// The children of the running program, in the order of loading followed by the order of adding.
class TUsers {
public:
    TUsers(TRegStore& store, TDbConnection* connection);
    // Saves every child's approved list, then destroys the children.
    ~TUsers();
    TUsers(const TUsers&) = delete;
    TUsers& operator=(const TUsers&) = delete;

    // Builds the list from the store: one child per sub-key of "Software\Bramblenest\Users".
    void LoadAll();
    std::int32_t Count() const { return static_cast<std::int32_t>(FChildren.size()); }
    TUser* Items(std::int32_t index) const;
    bool Exists(const QString& id) const;
    // Adds a new child or updates the listed one with the same id, then applies its profile to its lists.
    // Answers the listed child (the given one when it was added).
    TUser* Save(std::unique_ptr<TUser> child);
    // Appends the child (a new GUID text as its "ID" when it has none) and takes it over.
    TUser* Add(std::unique_ptr<TUser> child);
    // Copies the child's values onto the listed child with the same id; nothing when there is none.
    void Update(const TUser& child);
    // Removes the child with this id for good: its key with everything below it and its profile.
    void Delete(const QString& id);
    void ApplyFamilySettings(const QString& country, const QString& language);
    // Every child's approved list into the store, one store transaction per child.
    void SaveAllContent();

    // A new profile on this collection's store and connection, for a window that builds a child.
    std::unique_ptr<TUser> NewProfile(const QString& keyName) const;

private:
    TUser* Find(const QString& id) const;

    TRegStore& FStore;
    TDbConnection* FConnection;
    std::vector<std::unique_ptr<TUser>> FChildren;
};

extern TUsers* Users;
extern TGuardian* Guardian;
