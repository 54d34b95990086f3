#include "profiles/video_source_setting.h"

#include "content/script_engine.h"
#include "profiles/reg_settings.h"

TVideoSource TGuardian::VideoSourceSetting() const {
    TVideoSource source;
    source.Kind = VideoSourceKindFromName(VideoSource()).value_or(TVideoSourceKind::DemoSite);
    source.ApiKey = VideoApiKey();
    source.Instance = VideoInstance();
    return source;
}

void TGuardian::SetVideoSourceSetting(const TVideoSource& source) const {
    // All three values, or none: never a kind with the other kind's address.
    ProfileKey.Store().Transaction([&] {
        SetVideoSource(VideoSourceKindName(source.Kind));
        SetVideoApiKey(source.ApiKey.trimmed());
        SetVideoInstance(source.Instance.trimmed());
    });
}

void StartScriptEngine(TScriptEngine& engine, const QStringList& moduleFolders, const TGuardian& guardian) {
    engine.InitialiseOnFirstUse(moduleFolders, BuildVideoSourceScript(guardian.VideoSourceSetting()));
}

void SaveVideoSource(const TGuardian& guardian, TScriptEngine& engine, const TVideoSource& source) {
    guardian.SetVideoSourceSetting(source);
    if (TScriptEngine::ReplacePendingStartLines(BuildVideoSourceScript(guardian.VideoSourceSetting())))
        return; // the engine starts with it
    if (TScriptEngine::Running())
        ApplyVideoSource(engine, guardian.VideoSourceSetting());
}
