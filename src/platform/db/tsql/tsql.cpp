#include "platform/db/tsql/tsql.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace margenes::db::tsql {

namespace {

// The translator works on tokens, never on the raw text, so that nothing inside quotes, brackets
// or comments can be taken for a keyword, a hint or a statement separator.
enum class Kind { Space, Comment, Word, Number, String, Quoted, Bracketed, Symbol };

struct Token {
    Kind kind = Kind::Symbol;
    QStringView text;
    bool closed = true;    // String, Quoted, Bracketed: the closing delimiter is there
    bool removed = false;  // left out of the translated text
    bool replaced = false;
    QString replacement;  // written instead of `text` when `replaced`
    QString after;        // written after the token, even when the token is removed
};

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

std::vector<Token> Tokenize(QStringView sql) {
    std::vector<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype from = i;
        const QChar c = sql[i];
        Kind kind;
        bool closed = true;
        if (IsBlank(c)) {
            while (i < n && IsBlank(sql[i])) ++i;
            kind = Kind::Space;
        } else if (c == u'\'' || c == u'"' || c == u'[') {
            // A doubled closing delimiter stands for itself: 'O''Brien', "a""b", [a]]b].
            const QChar close = c == u'[' ? QChar(u']') : c;
            kind = c == u'\'' ? Kind::String : c == u'"' ? Kind::Quoted : Kind::Bracketed;
            closed = false;
            ++i;
            while (i < n) {
                if (sql[i] != close) {
                    ++i;
                } else if (i + 1 < n && sql[i + 1] == close) {
                    i += 2;
                } else {
                    ++i;
                    closed = true;
                    break;
                }
            }
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\r' && sql[i] != u'\n') ++i;
            kind = Kind::Comment;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
            kind = Kind::Comment;
        } else if (IsDigit(c) || (c == u'.' && i + 1 < n && IsDigit(sql[i + 1]))) {
            while (i < n && IsDigit(sql[i])) ++i;
            if (i < n && sql[i] == u'.') {
                ++i;
                while (i < n && IsDigit(sql[i])) ++i;
            }
            if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (sql[j] == u'+' || sql[j] == u'-')) ++j;
                if (j < n && IsDigit(sql[j])) {
                    i = j;
                    while (i < n && IsDigit(sql[i])) ++i;
                }
            }
            kind = Kind::Number;
        } else if (IsWordChar(c)) {
            while (i < n && IsWordChar(sql[i])) ++i;
            kind = Kind::Word;
        } else {
            ++i;
            kind = Kind::Symbol;
        }
        Token token;
        token.kind = kind;
        token.text = sql.sliced(from, i - from);
        token.closed = closed;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool Significant(const Token& t) {
    return t.kind != Kind::Space && t.kind != Kind::Comment;
}

bool IsWord(const Token& t, QLatin1String word) {
    return t.kind == Kind::Word && t.text.compare(word, Qt::CaseInsensitive) == 0;
}

bool IsSymbol(const Token& t, char16_t symbol) {
    return t.kind == Kind::Symbol && t.text.size() == 1 && t.text[0] == symbol;
}

bool HasLineBreak(const Token& t) {
    return t.kind == Kind::Space && (t.text.contains(u'\n') || t.text.contains(u'\r'));
}

bool IsStatementKeyword(const Token& t) {
    static const QLatin1String keywords[] = {
        QLatin1String("SELECT"),   QLatin1String("INSERT"), QLatin1String("UPDATE"),
        QLatin1String("DELETE"),   QLatin1String("BEGIN"),  QLatin1String("COMMIT"),
        QLatin1String("ROLLBACK"), QLatin1String("EXEC"),   QLatin1String("EXECUTE"),
        QLatin1String("CREATE"),   QLatin1String("ALTER"),  QLatin1String("DROP"),
        QLatin1String("SET"),      QLatin1String("IF"),     QLatin1String("DECLARE"),
    };
    if (t.kind != Kind::Word) return false;
    for (const auto& k : keywords) {
        if (IsWord(t, k)) return true;
    }
    return false;
}

struct Range {
    qsizetype begin;
    qsizetype end;
};

// Splits on ";" and at line breaks followed by a statement keyword. A line break inside
// parentheses never splits (a subquery on its own line), nor does the SET line of an UPDATE or
// the SELECT line of an INSERT ... SELECT or a CREATE ... AS SELECT.
std::vector<Range> SplitBatch(const std::vector<Token>& t) {
    std::vector<Range> ranges;
    const auto n = static_cast<qsizetype>(t.size());
    qsizetype begin = 0;
    int depth = 0;
    const Token* first = nullptr;  // first significant token of the statement
    const Token* last = nullptr;   // last significant token so far
    bool sawSet = false;           // SET at the statement's own level
    bool sawRows = false;          // SELECT or VALUES at the statement's own level

    auto finish = [&](qsizetype end) {
        ranges.push_back({begin, end});
        begin = end + 1;
        depth = 0;
        first = last = nullptr;
        sawSet = sawRows = false;
    };
    auto continues = [&](const Token& keyword) {
        if (depth > 0) return true;
        if (first == nullptr) return false;
        if (IsWord(keyword, QLatin1String("SET"))) {
            return IsWord(*first, QLatin1String("UPDATE")) && !sawSet;
        }
        if (IsWord(keyword, QLatin1String("SELECT"))) {
            return (IsWord(*first, QLatin1String("INSERT")) && !sawRows) ||
                   IsWord(*last, QLatin1String("AS"));
        }
        return false;
    };

    for (qsizetype i = 0; i < n; ++i) {
        const Token& tok = t[i];
        if (IsSymbol(tok, u';')) {
            finish(i);
            continue;
        }
        if (HasLineBreak(tok) && i + 1 < n && IsStatementKeyword(t[i + 1]) &&
            !continues(t[i + 1])) {
            finish(i);
            continue;
        }
        if (!Significant(tok)) continue;
        if (first == nullptr) first = &tok;
        last = &tok;
        if (IsSymbol(tok, u'(')) {
            ++depth;
        } else if (IsSymbol(tok, u')')) {
            if (depth > 0) --depth;
        } else if (depth == 0) {
            if (IsWord(tok, QLatin1String("SET"))) sawSet = true;
            if (IsWord(tok, QLatin1String("SELECT")) || IsWord(tok, QLatin1String("VALUES"))) {
                sawRows = true;
            }
        }
    }
    if (begin < n) ranges.push_back({begin, n});
    return ranges;
}

QString Emit(const std::vector<Token>& t, Range r) {
    QString out;
    for (qsizetype i = r.begin; i < r.end; ++i) {
        const Token& tok = t[i];
        if (!tok.removed) {
            if (tok.replaced) {
                out += tok.replacement;
            } else {
                out += tok.text;
            }
        }
        out += tok.after;
    }
    // Removed hints at either end can leave blanks behind.
    qsizetype a = 0;
    qsizetype b = out.size();
    while (a < b && IsBlank(out[a])) ++a;
    while (b > a && IsBlank(out[b - 1])) --b;
    return out.mid(a, b - a);
}

QString Unquote(QStringView quoted, QChar close) {
    QString inner = quoted.sliced(1, quoted.size() - 2).toString();
    const QString doubled(2, close);
    return inner.replace(doubled, QString(close));
}

// Keeps the keyword's letter case: ISNULL -> COALESCE, isnull or IsNull -> coalesce.
QString Renamed(QStringView original, QLatin1String lower) {
    const QString name(lower);
    return original == original.toString().toUpper() ? name.toUpper() : name;
}

// SQL Server's names ignore case and PostgreSQL folds unquoted names to lower case (ASCII letters
// only), so a bracketed name becomes the quoted lower-case name: [Aux_Articulos] and
// Aux_Articulos reach the same table, and [user] stays a name.
QString PostgreSQLName(QStringView bracketed) {
    QString name = Unquote(bracketed, QChar(u']'));
    for (QChar& c : name) {
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return QLatin1Char('"') + name.replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString ProcedureName(const QStringList& parts) {
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The owner is dropped wherever it stands before the name.
        if (i + 1 < parts.size() && parts[i].compare(u"dbo", Qt::CaseInsensitive) == 0) continue;
        kept << parts[i];
    }
    return kept.join(u'.');
}

std::optional<Valor> NumberValue(bool negative, QStringView digits) {
    const QString text = (negative ? QStringLiteral("-") : QString()) + digits.toString();
    bool ok = false;
    if (!digits.contains(u'.') && !digits.contains(u'e') && !digits.contains(u'E')) {
        const qint64 whole = text.toLongLong(&ok);
        if (ok) return Valor(static_cast<long long>(whole));
    }
    const double real = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return Valor(real);
}

// EXEC[UTE] name arg1,arg2,...; every argument must be a literal. Anything else is not a form
// this translator knows.
struct Call {
    Sentencia sentencia;   // Procedimiento, with the name and the argument values
    QStringList name;      // the name's parts as PostgreSQL reads them, without the owner
    QStringList literals;  // each argument as written, without an N before a text
};

std::optional<Call> ParseProcedure(const std::vector<Token>& t, const std::vector<qsizetype>& sig) {
    const auto n = sig.size();
    auto at = [&](size_t k) -> const Token& { return t[sig[k]]; };
    size_t k = 1;

    QStringList parts;
    QStringList sqlParts;
    while (true) {
        if (k >= n) return std::nullopt;
        const Token& part = at(k);
        if (part.kind == Kind::Word && !part.text.startsWith(u'@')) {
            parts << part.text.toString();
            sqlParts << part.text.toString();
        } else if (part.kind == Kind::Bracketed && part.closed) {
            parts << Unquote(part.text, QChar(u']'));
            sqlParts << PostgreSQLName(part.text);
        } else {
            return std::nullopt;
        }
        ++k;
        if (k < n && IsSymbol(at(k), u'.')) {
            ++k;
        } else {
            break;
        }
    }

    Call call;
    Sentencia& s = call.sentencia;
    s.clase = Sentencia::Clase::Procedimiento;
    s.procedimiento = ProcedureName(parts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size() && parts[i].compare(u"dbo", Qt::CaseInsensitive) == 0) continue;
        call.name << sqlParts[i];
    }
    while (k < n) {
        const Token& arg = at(k);
        if (arg.kind == Kind::String && arg.closed) {
            s.argumentos << Valor(Unquote(arg.text, QChar(u'\'')));
            call.literals << arg.text.toString();
            ++k;
        } else if (IsWord(arg, QLatin1String("N")) && k + 1 < n && sig[k + 1] == sig[k] + 1 &&
                   at(k + 1).kind == Kind::String && at(k + 1).closed) {
            s.argumentos << Valor(Unquote(at(k + 1).text, QChar(u'\'')));
            call.literals << at(k + 1).text.toString();
            k += 2;
        } else if (IsWord(arg, QLatin1String("NULL"))) {
            s.argumentos << Valor::Nulo();
            call.literals << QStringLiteral("NULL");
            ++k;
        } else {
            bool negative = false;
            if (IsSymbol(arg, u'-') || IsSymbol(arg, u'+')) {
                negative = IsSymbol(arg, u'-');
                ++k;
            }
            if (k >= n || at(k).kind != Kind::Number) return std::nullopt;
            const auto value = NumberValue(negative, at(k).text);
            if (!value) return std::nullopt;
            s.argumentos << *value;
            call.literals << (negative ? QStringLiteral("-") : QString()) + at(k).text.toString();
            ++k;
        }
        if (k == n) break;
        if (!IsSymbol(at(k), u',') || k + 1 == n) return std::nullopt;
        ++k;
    }
    return call;
}

void RemoveTokens(std::vector<Token>& t, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i <= to; ++i) t[i].removed = true;
}

// N'text' is SQL Server's Unicode text, which every text of these engines already is. PostgreSQL
// would read it as a blank-padded CHAR and SQLite not at all. The N also leaves the significant
// tokens, so that the text is seen next to what it is compared with.
void DropNationalPrefix(std::vector<Token>& t, std::vector<qsizetype>& sig) {
    std::vector<qsizetype> kept;
    kept.reserve(sig.size());
    for (size_t k = 0; k < sig.size(); ++k) {
        if (IsWord(t[sig[k]], QLatin1String("N")) && k + 1 < sig.size() &&
            sig[k + 1] == sig[k] + 1 && t[sig[k + 1]].kind == Kind::String) {
            t[sig[k]].removed = true;
            continue;
        }
        kept.push_back(sig[k]);
    }
    sig = std::move(kept);
}

// with(nolock), dbo., date escapes, compared texts, isnull(, len( and, for PostgreSQL, [name].
void RewriteLocal(std::vector<Token>& t, Range r, const std::vector<qsizetype>& sig,
                  Dialecto dialecto) {
    const size_t n = sig.size();
    auto at = [&](size_t k) -> Token& { return t[sig[k]]; };
    for (size_t k = 0; k < n; ++k) {
        Token& tok = at(k);
        const bool afterDot = k > 0 && IsSymbol(at(k - 1), u'.');

        if (IsWord(tok, QLatin1String("WITH")) && k + 3 < n && IsSymbol(at(k + 1), u'(') &&
            IsWord(at(k + 2), QLatin1String("NOLOCK")) && IsSymbol(at(k + 3), u')')) {
            const qsizetype from = sig[k];
            const qsizetype to = sig[k + 3];
            RemoveTokens(t, from, to);
            // Take the blanks before the hint with it, unless that would glue two words.
            const bool gapAfter =
                to + 1 >= r.end || t[to + 1].kind == Kind::Space || t[to + 1].kind == Kind::Symbol;
            if (gapAfter && from > r.begin && t[from - 1].kind == Kind::Space) {
                t[from - 1].removed = true;
            }
            k += 3;
            continue;
        }

        const bool owner =
            IsWord(tok, QLatin1String("dbo")) ||
            (tok.kind == Kind::Bracketed && tok.text.compare(u"[dbo]", Qt::CaseInsensitive) == 0);
        if (owner && !afterDot && k + 2 < n && sig[k + 1] == sig[k] + 1 &&
            IsSymbol(at(k + 1), u'.') && sig[k + 2] == sig[k + 1] + 1 &&
            (at(k + 2).kind == Kind::Word || at(k + 2).kind == Kind::Bracketed ||
             at(k + 2).kind == Kind::Quoted)) {
            tok.removed = true;
            at(k + 1).removed = true;
            ++k;
            continue;
        }

        // ODBC date escapes {d 'yyyy-mm-dd'}, {ts '...'}, {t '...'}: the engine's own date
        // literal, which in SQLite is the ISO text the date columns hold and in PostgreSQL a
        // typed literal (DATE '2026-12-12').
        if (IsSymbol(tok, u'{') && k + 3 < n &&
            (IsWord(at(k + 1), QLatin1String("d")) || IsWord(at(k + 1), QLatin1String("ts")) ||
             IsWord(at(k + 1), QLatin1String("t"))) &&
            at(k + 2).kind == Kind::String && at(k + 2).closed && IsSymbol(at(k + 3), u'}')) {
            tok.removed = true;
            at(k + 1).removed = true;
            at(k + 3).removed = true;
            for (qsizetype i = sig[k] + 1; i < sig[k + 2]; ++i) t[i].removed = true;  // blanks
            for (qsizetype i = sig[k + 2] + 1; i < sig[k + 3]; ++i) t[i].removed = true;
            if (dialecto == Dialecto::PostgreSQL) {
                Token& clase = at(k + 1);
                clase.removed = false;
                clase.replaced = true;
                clase.replacement = IsWord(clase, QLatin1String("d")) ? QStringLiteral("DATE")
                                    : IsWord(clase, QLatin1String("ts"))
                                        ? QStringLiteral("TIMESTAMP")
                                        : QStringLiteral("TIME");
                clase.after = QStringLiteral(" ");
            }
            if (dialecto == Dialecto::SQLite && k > 0) {
                const Token& antes = at(k - 1);
                if (IsSymbol(antes, u'=') || IsSymbol(antes, u'<') || IsSymbol(antes, u'>')) {
                    at(k + 2).after += QStringLiteral(" COLLATE NOCASE");
                }
            }
            k += 3;
            continue;
        }

        // The suite's server compares texts without regard to case or trailing blanks. SQLite
        // ignores case only on columns declared NOCASE, not on expressions such as
        // LTRIM(RTRIM(col)): a compared literal carries the server's comparison with it.
        // PostgreSQL's case-blind texts count trailing blanks, and its tables store none: a
        // compared literal drops them ('ana ' finds 'ana').
        if (tok.kind == Kind::String && tok.closed) {
            auto comparacion = [](const Token& x) {
                return IsSymbol(x, u'=') || IsSymbol(x, u'<') || IsSymbol(x, u'>') ||
                       IsSymbol(x, u'!');
            };
            const bool comparado =
                (k > 0 && comparacion(at(k - 1))) || (k + 1 < n && comparacion(at(k + 1)));
            if (comparado && dialecto == Dialecto::SQLite) {
                tok.after += QStringLiteral(" COLLATE NOCASE");
            } else if (comparado && dialecto == Dialecto::PostgreSQL) {
                // Only the blanks before the closing quote go: 'O'' ' becomes 'O'''.
                qsizetype fin = tok.text.size() - 1;
                while (fin > 1 && tok.text[fin - 1] == u' ') --fin;
                if (fin < tok.text.size() - 1) {
                    tok.replaced = true;
                    tok.replacement = tok.text.first(fin).toString() + QLatin1Char('\'');
                }
            }
            continue;
        }

        const bool call = k + 1 < n && IsSymbol(at(k + 1), u'(') && !afterDot;
        if (call && IsWord(tok, QLatin1String("isnull"))) {
            tok.replaced = true;
            tok.replacement = Renamed(tok.text, QLatin1String("coalesce"));
        } else if (call && IsWord(tok, QLatin1String("len"))) {
            tok.replaced = true;
            tok.replacement = Renamed(tok.text, QLatin1String("length"));
        } else if (dialecto == Dialecto::PostgreSQL && tok.kind == Kind::Bracketed && tok.closed) {
            tok.replaced = true;
            tok.replacement = PostgreSQLName(tok.text);
        }
    }
}

// SELECT [DISTINCT|ALL] TOP n -> ... LIMIT n at the end of that SELECT, which is the end of the
// statement or the closing parenthesis around a subquery. TOP 100 PERCENT is dropped.
void RewriteTop(std::vector<Token>& t, Range r, const std::vector<qsizetype>& sig) {
    struct Level {
        qsizetype last = -1;  // last token kept at this level
        QString limit;
    };
    std::vector<Level> levels(1);
    auto close = [&](const Level& level) {
        if (!level.limit.isEmpty() && level.last >= 0) {
            t[level.last].after += QStringLiteral(" LIMIT ") + level.limit;
        }
    };
    auto whole = [](const Token& tok) {
        return tok.kind == Kind::Number &&
               std::all_of(tok.text.begin(), tok.text.end(), [](QChar c) { return IsDigit(c); });
    };

    const size_t n = sig.size();
    for (size_t k = 0; k < n; ++k) {
        const qsizetype j = sig[k];
        if (t[j].removed) continue;
        if (IsSymbol(t[j], u'(')) {
            levels.back().last = j;
            levels.emplace_back();
            continue;
        }
        if (IsSymbol(t[j], u')')) {
            if (levels.size() > 1) {
                close(levels.back());
                levels.pop_back();
            }
            levels.back().last = j;
            continue;
        }
        levels.back().last = j;
        if (!IsWord(t[j], QLatin1String("SELECT"))) continue;

        size_t q = k + 1;
        if (q < n && (IsWord(t[sig[q]], QLatin1String("DISTINCT")) ||
                      IsWord(t[sig[q]], QLatin1String("ALL")))) {
            ++q;
        }
        if (q >= n || !IsWord(t[sig[q]], QLatin1String("TOP"))) continue;
        // TOP n or TOP (n), optionally followed by PERCENT.
        size_t c = q + 1;
        size_t end;  // last significant position of the clause
        if (c < n && whole(t[sig[c]])) {
            end = c;
        } else if (c + 2 < n && IsSymbol(t[sig[c]], u'(') && whole(t[sig[c + 1]]) &&
                   IsSymbol(t[sig[c + 2]], u')')) {
            ++c;
            end = c + 1;
        } else {
            continue;
        }
        const QStringView count = t[sig[c]].text;
        QString limit;
        if (end + 1 < n && IsWord(t[sig[end + 1]], QLatin1String("PERCENT"))) {
            if (count.toInt() != 100) continue;
            ++end;
        } else {
            if (!levels.back().limit.isEmpty()) continue;
            limit = count.toString();
        }
        qsizetype to = sig[end];
        if (to + 1 < r.end && t[to + 1].kind == Kind::Space) ++to;
        RemoveTokens(t, sig[q], to);
        levels.back().limit = limit;
        k = end;
    }
    while (!levels.empty()) {
        close(levels.back());
        levels.pop_back();
    }
}

// DELETE table ... -> DELETE FROM table ..., unless a FROM follows anywhere at the statement's
// own level (DELETE FROM t, or SQL Server's DELETE t FROM t JOIN ...).
void RewriteDelete(std::vector<Token>& t, const std::vector<qsizetype>& sig) {
    if (sig.size() < 2 || !IsWord(t[sig[0]], QLatin1String("DELETE"))) return;
    if (IsWord(t[sig[1]], QLatin1String("TOP"))) return;
    int depth = 0;
    for (size_t k = 1; k < sig.size(); ++k) {
        const Token& tok = t[sig[k]];
        if (IsSymbol(tok, u'(')) {
            ++depth;
        } else if (IsSymbol(tok, u')')) {
            if (depth > 0) --depth;
        } else if (depth == 0 && IsWord(tok, QLatin1String("FROM"))) {
            return;
        }
    }
    t[sig[0]].after += QStringLiteral(" FROM");
}

bool IsTransactionWord(const Token& t) {
    return IsWord(t, QLatin1String("TRAN")) || IsWord(t, QLatin1String("TRANSACTION"));
}

// BEGIN TRAN[SACTION] [name]; COMMIT / ROLLBACK [TRAN[SACTION] [name] | WORK].
std::optional<Sentencia::Clase> TransactionClass(const std::vector<Token>& t,
                                                 const std::vector<qsizetype>& sig) {
    const size_t n = sig.size();
    auto at = [&](size_t k) -> const Token& { return t[sig[k]]; };
    const bool named = n == 3 && IsTransactionWord(at(1)) && at(2).kind == Kind::Word;
    if (IsWord(at(0), QLatin1String("BEGIN"))) {
        if ((n == 2 && IsTransactionWord(at(1))) || named) return Sentencia::Clase::Comienzo;
        return std::nullopt;
    }
    const bool commit = IsWord(at(0), QLatin1String("COMMIT"));
    const bool rollback = IsWord(at(0), QLatin1String("ROLLBACK"));
    if (!commit && !rollback) return std::nullopt;
    const bool form =
        n == 1 || (n == 2 && (IsTransactionWord(at(1)) || IsWord(at(1), QLatin1String("WORK")))) ||
        named;
    if (!form) return std::nullopt;
    return commit ? Sentencia::Clase::Confirmar : Sentencia::Clase::Deshacer;
}

bool IsNoCount(const std::vector<Token>& t, const std::vector<qsizetype>& sig) {
    return sig.size() == 3 && IsWord(t[sig[0]], QLatin1String("SET")) &&
           IsWord(t[sig[1]], QLatin1String("NOCOUNT")) &&
           (IsWord(t[sig[2]], QLatin1String("ON")) || IsWord(t[sig[2]], QLatin1String("OFF")));
}

}  // namespace

QList<Sentencia> Traducir(const QString& sql, Dialecto dialecto) {
    QList<Sentencia> result;
    std::vector<Token> t = Tokenize(sql);
    for (Range r : SplitBatch(t)) {
        while (r.begin < r.end && t[r.begin].kind == Kind::Space) ++r.begin;
        while (r.end > r.begin && t[r.end - 1].kind == Kind::Space) --r.end;
        std::vector<qsizetype> sig;
        for (qsizetype i = r.begin; i < r.end; ++i) {
            if (Significant(t[i])) sig.push_back(i);
        }
        if (sig.empty()) continue;  // blank lines and lone comments
        if (IsNoCount(t, sig)) continue;

        const QString original =
            QStringView(t[r.begin].text.data(), t[r.end - 1].text.data() + t[r.end - 1].text.size())
                .toString();

        if (const auto clase = TransactionClass(t, sig)) {
            Sentencia s;
            s.clase = *clase;
            s.texto = original;
            result << s;
            continue;
        }
        if (IsWord(t[sig[0]], QLatin1String("EXEC")) ||
            IsWord(t[sig[0]], QLatin1String("EXECUTE"))) {
            Sentencia s;
            s.texto = original;  // an EXEC of another form goes to the engine as written
            if (auto call = ParseProcedure(t, sig)) {
                if (dialecto == Dialecto::PostgreSQL) {
                    // A real procedure of the server, called with the same literals.
                    s.texto = QStringLiteral("CALL ") + call->name.join(u'.') + u'(' +
                              call->literals.join(QStringLiteral(", ")) + u')';
                } else {
                    s = std::move(call->sentencia);
                    s.texto = original;
                }
            }
            result << s;
            continue;
        }

        DropNationalPrefix(t, sig);
        RewriteLocal(t, r, sig, dialecto);
        RewriteTop(t, r, sig);
        RewriteDelete(t, sig);
        Sentencia s;
        s.texto = Emit(t, r);
        result << s;
    }
    return result;
}

}  // namespace margenes::db::tsql
