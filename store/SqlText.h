#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The parts of an SQL statement's text as both stores read them: text in quotes ('…' a
// literal, "…" a name, a quote written twice staying inside; one left open runs to the end),
// words (a letter or "_", then letters, digits and "_"), parameters (":Name"), and everything
// else a character at a time. What is in quotes is never taken for a word or a parameter.
namespace SqlText {

struct Part
{
    enum class Kind { Word, QuotedName, Literal, Parameter, Other };
    Kind kind = Kind::Other;
    qsizetype start = 0; // in the text
    qsizetype length = 0;
    bool afterDot = false; // a word right after a "." (a column of a named table or schema)
};

QList<Part> parts(QStringView sql);

// The names the statement mentions, in order: its words and its quoted names (without the
// quotes), not what is in literals or the names of parameters.
QStringList names(QStringView sql);

// The table a statement that changes rows writes to (DELETE FROM, INSERT INTO or UPDATE, as
// first found), as named there; empty for any other statement.
QString changedTable(QStringView sql);

} // namespace SqlText
