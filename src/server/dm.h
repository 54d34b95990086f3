#pragma once

#include "server/db_connection.h"

#include <QObject>

#include <memory>

class TCountryLookUp;
class TReligonLookUp;
class TLanguageLookUp;

// The data module: the program's one connection to the central server and the three lookup lists that are
// loaded right after it opens.
class TfrmDM : public QObject {
    Q_OBJECT
public:
    // With the settings built into the program.
    explicit TfrmDM(QObject* owner = nullptr);
    // With other settings (tests).
    explicit TfrmDM(const TDbSettings& settings, QObject* owner = nullptr);
    ~TfrmDM() override;

    // Opens the connection and creates and fills the country, religion and language lists, in that order.
    // Any failure raises "Database conntection Error. " followed by its cause.
    void Connect();
    // Closes the connection; the lists stay.
    void Close();

    // The connection; not open until Connect.
    TDbConnection* const mySQLDB;

    TCountryLookUp* CountryLookUp = nullptr;
    TReligonLookUp* ReligonLookUp = nullptr;
    TLanguageLookUp* LanguageLookUp = nullptr;

private:
    void DestroyLookUps();
};

// The process-wide data module, created and released by the start-up sequence.
extern TfrmDM* frmDM;
