#pragma once

#include <QString>
#include <QStringList>

// The scripts that ask the video site for a feed, run by the script engine. Whatever a guardian types, or a
// video id holds, reaches the script only encoded: search words percent-encoded in the feed URI, the related
// video id as an escaped Python string, so no text can change what the script does.

// Results per feed page.
inline constexpr int SearchPageSize = 20;

// The text with every blank replaced by "+".
QString SearchTextWithPluses(const QString& text);

// A query value for the feed URI: UTF-8, blanks as "+", letters, digits, "-", "_", ".", "~" and "+" as they
// are, every other byte as "%XX".
QString EncodeQueryValue(const QString& text);

// A Python string literal (in double quotes) holding text exactly: quotes, backslashes, control characters
// and non-ASCII characters written as escapes.
QString PythonStringLiteral(const QString& text);

// The feed position asked for by page requestIteration: 1 for the first page (0), 20 x requestIteration
// after.
int SearchStartIndex(int requestIteration);

// The five lines that fetch one search feed page from apiHost (host[:port]) into RESULTVAR.Value. startIndex
// receives the position asked for.
QStringList BuildSearchScript(const QString& apiHost, const QString& searchText, const QString& languageId,
                              int requestIteration, int& startIndex);

// The four lines that fetch the feed of the videos related to videoId into RESULTVAR.Value.
QStringList BuildRelatedScript(const QString& videoId);
