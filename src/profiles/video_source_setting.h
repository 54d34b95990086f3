#pragma once

#include "content/video_source.h"

#include <QStringList>

class TGuardian;
class TScriptEngine;

// The guardian's video source reaches the gdata module of the script engine in two places: when the engine
// starts and whenever the setting is saved. No environment variable and no file carries it.

// Prepares the engine's start for its first use (TScriptEngine::InitialiseOnFirstUse with the module
// folders), with the guardian's video source set on its gdata module as the engine starts; when the engine
// runs already, it gets both at once. Raises ENestError when the store cannot be read, or when the engine
// runs and fails.
void StartScriptEngine(TScriptEngine& engine, const QStringList& moduleFolders, const TGuardian& guardian);

// Stores the video source in the guardian's key and sets it on the gdata module: when the engine's start is
// still to come, the start sets it; when the engine runs, at once (waiting for a search that is running).
// Raises ENestError when either fails.
void SaveVideoSource(const TGuardian& guardian, TScriptEngine& engine, const TVideoSource& source);
