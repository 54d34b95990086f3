#pragma once

#include <QList>
#include <QString>

// Replace(target by source): source takes the name target, replacing the target file if there is one (a
// missing target is no error). False, with the reason in error, when the rename fails; a missing source is
// such a failure and leaves the target untouched.
bool ReplaceFile(const QString& target, const QString& source, QString* error = nullptr);

// Renames of the program's own files that could not be done when they were due (the swap of an update),
// recorded in a file of the per-user config folder and carried out at the next start of the program.
class TPendingMoves {
public:
    struct TMove {
        QString Target;
        QString Source;
        bool operator==(const TMove&) const = default;
    };

    // $XDG_CONFIG_HOME/bramblenest/pending-moves.json (default ~/.config/...), next to the settings store.
    static QString DefaultPath();

    explicit TPendingMoves(const QString& path = DefaultPath());

    const QString& Path() const { return FPath; }
    QList<TMove> Moves() const;
    // Appends moves after the recorded ones; false when the record cannot be written.
    bool Add(const QList<TMove>& moves);

    // Carries out the recorded moves in order, each as ReplaceFile(target, source), all or nothing: when one
    // fails, those done before it are undone and the record stays for the next start. A record whose sources
    // are gone is stale and dropped without moving anything. True when every recorded move was done (also
    // when none was recorded).
    bool CarryOut();
    // Forgets the recorded moves.
    void Clear();

private:
    bool Write(const QList<TMove>& moves);

    QString FPath;
};
