/*
 * Cuts SQL text into parts in a single pass, and from them tells which names a statement mentions
 * and which table it changes. A part holds only offsets, so it can be read back only against the
 * same text. No grammar is checked: malformed text is still cut up, not refused.
 */
#include "SqlText.h"

namespace SqlText {

namespace {

bool startsWord(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool inWord(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

QString unquoted(QStringView sql, const Part &p)
{
    if (p.kind != Part::Kind::QuotedName)
        return sql.mid(p.start, p.length).toString();
    // The slice drops the opening quote but keeps the closing one, if there is one: a name left
    // open runs to the end without it.
    QStringView inside = sql.mid(p.start + 1, p.length - 1);
    if (inside.endsWith(QLatin1Char('"')))
        inside.chop(1);
    return inside.toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

} // namespace

QList<Part> parts(QStringView sql)
{
    QList<Part> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        Part p;
        p.start = i;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            p.kind = c == QLatin1Char('"') ? Part::Kind::QuotedName : Part::Kind::Literal;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // In 'it''s' the two middle quotes are skipped as a pair, so the literal ends
                    // at the last quote.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2; // the quote itself, inside
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            i = j;
        } else if (startsWord(c)) {
            p.kind = Part::Kind::Word;
            p.afterDot = i > 0 && sql.at(i - 1) == QLatin1Char('.');
            qsizetype j = i + 1;
            while (j < n && inWord(sql.at(j)))
                ++j;
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && startsWord(sql.at(i + 1))) {
            // A colon with no letter or underscore right after it, as in ":1", is left to the last
            // branch.
            p.kind = Part::Kind::Parameter;
            qsizetype j = i + 2;
            while (j < n && inWord(sql.at(j)))
                ++j;
            i = j;
        } else {
            p.kind = Part::Kind::Other;
            // Each branch moves past at least one character, so the loop ends and the parts cover
            // the text without gaps.
            ++i;
        }
        p.length = i - p.start;
        out.append(p);
    }
    return out;
}

QStringList names(QStringView sql)
{
    QStringList out;
    for (const Part &p : parts(sql))
        if (p.kind == Part::Kind::Word || p.kind == Part::Kind::QuotedName)
            out.append(unquoted(sql, p));
    return out;
}

QString changedTable(QStringView sql)
{
    // The words and names in order, what lies between them being blank.
    QList<Part> seen;
    for (const Part &p : parts(sql)) {
        if (p.kind == Part::Kind::Other && sql.at(p.start).isSpace())
            continue;
        seen.append(p);
    }
    // Only a bare word can match: a table quoted as "Update" is not taken for the keyword.
    const auto is = [&](qsizetype at, QLatin1StringView word) {
        return at < seen.size() && seen.at(at).kind == Part::Kind::Word
               && sql.mid(seen.at(at).start, seen.at(at).length).compare(word, Qt::CaseInsensitive)
                      == 0;
    };
    const auto name = [&](qsizetype at) {
        const bool isName = at < seen.size()
                            && (seen.at(at).kind == Part::Kind::Word
                                || seen.at(at).kind == Part::Kind::QuotedName);
        return isName ? unquoted(sql, seen.at(at)) : QString();
    };
    for (qsizetype i = 0; i < seen.size(); ++i) {
        QString table;
        if ((is(i, QLatin1StringView("DELETE")) && is(i + 1, QLatin1StringView("FROM")))
            || (is(i, QLatin1StringView("INSERT")) && is(i + 1, QLatin1StringView("INTO"))))
            table = name(i + 2);
        else if (is(i, QLatin1StringView("UPDATE")))
            table = name(i + 1);
        // The table is empty where no name follows the keyword, and the search then goes on. For
        // DELETE FROM "Davirid" the name is the third part seen, returned without its quotes.
        if (!table.isEmpty())
            return table;
    }
    return QString();
}

} // namespace SqlText
