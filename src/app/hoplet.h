#pragma once

#include <QString>

class TRegStore;

// The program's start-up and shutdown sequence.
int hoplet(int argc, char** argv);

// The interpreter's module path written into the store at start-up: the three module folders below the
// program's folder (given without a trailing slash), separated by ";".
void WriteInterpreterModulePath(TRegStore& store, const QString& programDir);
