#pragma once

#include <QString>

class TAutoUpdate;
class TNestApplication;
class TRegStore;

// The program's start-up and shutdown sequence.
int hoplet(int argc, char** argv);

// The interpreter's module path written into the store at start-up: the three module folders below the
// program's folder (given without a trailing slash), separated by ";".
void WriteInterpreterModulePath(TRegStore& store, const QString& programDir);

// Start-up step 16: when the update location offers a newer version and the guardian accepts it, downloads,
// installs and starts it and asks the application to terminate. True when that happened.
bool OfferNewVersion(TAutoUpdate& update, TNestApplication& app);
