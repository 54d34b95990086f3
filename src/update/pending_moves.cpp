#include "update/pending_moves.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool ReplaceFile(const QString& target, const QString& source, QString* error) {
    // rename() replaces an existing target in one step, so there is never a moment without either file; a
    // missing source leaves the target alone.
    const QByteArray to = QFile::encodeName(target);
    const QByteArray from = QFile::encodeName(source);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

QString TPendingMoves::DefaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/bramblenest/pending-moves.json");
}

TPendingMoves::TPendingMoves(const QString& path) : FPath(path) {}

QList<TPendingMoves::TMove> TPendingMoves::Moves() const {
    QList<TMove> moves;
    QFile file(FPath);
    if (!file.open(QIODevice::ReadOnly))
        return moves;
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue& item : list) {
        const QJsonObject move = item.toObject();
        const QString target = move.value(QStringLiteral("target")).toString();
        const QString source = move.value(QStringLiteral("source")).toString();
        if (!target.isEmpty() && !source.isEmpty())
            moves.append({target, source});
    }
    return moves;
}

bool TPendingMoves::Add(const QList<TMove>& moves) {
    return Write(Moves() + moves);
}

bool TPendingMoves::CarryOut() {
    const QList<TMove> moves = Moves();
    if (moves.isEmpty()) {
        QFile::remove(FPath);
        return true;
    }
    // A record whose files are no longer there (a source missing, unless an earlier move produces it) is
    // stale: it is dropped, nothing is moved.
    QSet<QString> produced;
    for (const TMove& move : moves) {
        if (!produced.contains(move.Source) && !QFileInfo::exists(move.Source)) {
            QFile::remove(FPath);
            return false;
        }
        produced.insert(move.Target);
    }
    QList<TMove> done;
    for (const TMove& move : moves) {
        if (!ReplaceFile(move.Target, move.Source)) {
            // All or nothing: the moves done so far are undone, newest first, and the record stays.
            for (auto it = done.crbegin(); it != done.crend(); ++it)
                ReplaceFile(it->Source, it->Target);
            return false;
        }
        done.append(move);
    }
    QFile::remove(FPath);
    return true;
}

void TPendingMoves::Clear() {
    QFile::remove(FPath);
}

bool TPendingMoves::Write(const QList<TMove>& moves) {
    QJsonArray list;
    for (const TMove& move : moves)
        list.append(
            QJsonObject{{QStringLiteral("target"), move.Target}, {QStringLiteral("source"), move.Source}});
    QDir().mkpath(QFileInfo(FPath).absolutePath());
    QSaveFile file(FPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(list).toJson());
    return file.commit();
}
