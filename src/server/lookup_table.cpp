#include "server/lookup_table.h"

#include "platform/nest_error.h"
#include "server/stored_procs.h"

TBaseCustomLookUpTable::TBaseCustomLookUpTable(TDbConnection* connection) : TBaseTableDB(connection) {}

TBaseCustomLookUpTable::~TBaseCustomLookUpTable() = default;

void TBaseCustomLookUpTable::Refresh() {
    FQuery->Close();
    FQuery->Open();
    try {
        Clear();
        Fill();
    } catch (...) {
        FQuery->Close();
        throw;
    }
    FQuery->Close();
}

TLookUpField* TBaseCustomLookUpTable::AddEntry(const QString& id, const QString& name) {
    auto entry = std::make_unique<TLookUpField>();
    entry->Id = id;
    entry->Name = name;
    return static_cast<TLookUpField*>(Add(std::move(entry)));
}

void TBaseCustomLookUpTable::GetName(const QString& id, QString& name) const {
    WithPrefix("Could not get field desc. ", [&] {
        for (int i = 0; i < Count(); ++i) {
            const TLookUpField* entry = Entry(i);
            if (entry->Id == id) {
                name = entry->Name;
                return;
            }
        }
    });
}

void TNestLookUpBaseTable::Clear() {
    TBaseTable::Clear();
}

void TNestLookUpBaseTable::Fill() {
    WithPrefix("Could not populate list. ", [&] {
        if (FQuery->IsEmpty())
            return;
        const int rows = FQuery->RecordCount();
        FQuery->First();
        for (int i = 0; i < rows; ++i) {
            AddEntry(FQuery->FieldAsString(IdColumn), FQuery->FieldAsString(NameColumn));
            FQuery->Next();
        }
    });
}

TCountryLookUp::TCountryLookUp(TDbConnection* connection) : TNestLookUpBaseTable(connection) {
    FQuery = std::make_unique<TSPGetCountry>(Connection());
    IdColumn = QStringLiteral("country_id");
    NameColumn = QStringLiteral("country_name");
}

TReligonLookUp::TReligonLookUp(TDbConnection* connection) : TNestLookUpBaseTable(connection) {
    FQuery = std::make_unique<TSPGetReligon>(Connection());
    IdColumn = QStringLiteral("religon_id");
    NameColumn = QStringLiteral("religon_name");
}

TLanguageLookUp::TLanguageLookUp(TDbConnection* connection) : TNestLookUpBaseTable(connection) {
    FQuery = std::make_unique<TSPGetLanguage>(Connection());
    IdColumn = QStringLiteral("language_id");
    NameColumn = QStringLiteral("language_name");
}
