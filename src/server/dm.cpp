#include "server/dm.h"

#include "platform/nest_error.h"
#include "server/lookup_table.h"

TfrmDM* frmDM = nullptr;

TfrmDM::TfrmDM(QObject* owner) : TfrmDM(TDbSettings::BuiltIn(), owner) {}

TfrmDM::TfrmDM(const TDbSettings& settings, QObject* owner)
    : QObject(owner), mySQLDB(new TDbConnection(settings)) {
    setObjectName(QStringLiteral("frmDM"));
}

TfrmDM::~TfrmDM() {
    DestroyLookUps();
    delete mySQLDB;
}

void TfrmDM::DestroyLookUps() {
    delete CountryLookUp;
    CountryLookUp = nullptr;
    delete ReligonLookUp;
    ReligonLookUp = nullptr;
    delete LanguageLookUp;
    LanguageLookUp = nullptr;
}

void TfrmDM::Connect() {
    WithPrefix("Database conntection Error. ", [&] {
        mySQLDB->Close();
        DestroyLookUps();
        mySQLDB->Open();
        CountryLookUp = new TCountryLookUp(mySQLDB);
        CountryLookUp->Refresh();
        ReligonLookUp = new TReligonLookUp(mySQLDB);
        ReligonLookUp->Refresh();
        LanguageLookUp = new TLanguageLookUp(mySQLDB);
        LanguageLookUp->Refresh();
    });
}

void TfrmDM::Close() {
    mySQLDB->Close();
}
