// Hostile text through the data module, as a form hands it to the driver: every value is either
// stored exactly as given (in normalisation form C, as every text is stored) or refused as an
// engine error that carries one of the server's own Portuguese messages; nothing of it is ever run
// as SQL, and nothing is stored by halves.
#include "data/uDM.h"
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

QStringList HostileTexts() {
    QString incompressible; // long, and past what an index takes even compressed
    for (int i = 0; i < 4000; ++i)
        incompressible += QChar(u'a' + QRandomGenerator::global()->bounded(26));
    return {u"O'Brien d'Ávila"_qs,
            u"''"_qs,
            u"'); DROP TABLE ostravel.localizacao; --"_qs,
            u"x' || (select senha_hash from ostravel.usuario limit 1) || '"_qs,
            u"1; DELETE FROM ostravel.usuario"_qs,
            u"$$; DROP SCHEMA ostravel CASCADE; $$"_qs,
            u"/* */ -- ; COMMIT; BEGIN;"_qs,
            u"{CALL spcadlocalizacao(1, 'x')} ? ?"_qs,
            u"%s %I %L %% %1$s"_qs,
            u"C:\\temp\\novo\\"_qs,
            u"\\'; DROP TABLE ostravel.cela; --"_qs,
            u"E'\\x41' \\\\ \\n"_qs,
            u"linha 1\nlinha 2\r\n\tfim"_qs,
            u"\x01\x02\x1b[31mvermelho\x1b[0m\x7f"_qs,
            u"😀👮‍♂️ cela 🔒"_qs,
            u"\u202eabc\u200b\ufeff"_qs,
            u"Joa\u0303o"_qs,
            u"NULL"_qs,
            u" com espaços "_qs,
            u"   "_qs,
            QString(10000, u'x'),
            incompressible};
}

// One of the functions' own refusals: a constraint's SQLSTATE and a Portuguese sentence.
bool IsOwnRefusal(const EDBEngineError& e) {
    // (The sentence may quote the hostile text, line breaks and all.)
    static const QRegularExpression sentence(
        u"(^|[^\\w])(O|Os|A|As|Já existe|Não existe|Falta) [\\s\\S]*\\."_qs);
    return (e.SqlState().startsWith(u"22"_qs) || e.SqlState().startsWith(u"23"_qs)) &&
           sentence.match(e.Message()).hasMatch();
}

struct Outcome {
    int stored = 0;
    int refused = 0;
};

// A query and its parameters.
struct Sql {
    QString text;
    QStringList params;
};

// Runs the call. A refusal must be the server's own and leave nothing that `rows` counts; an
// acceptance must leave the rows stored exactly as sent, which `exact` counts.
void Check(Outcome& outcome, const std::string& what, const std::function<void()>& call,
           const Sql& rows, const Sql& exact, const QString& expected = u"1"_qs) {
    SCOPED_TRACE(what);
    try {
        call();
        ++outcome.stored;
        EXPECT_EQ(AdminScalar(exact.text, exact.params), u"1"_qs) << "not stored as sent";
        EXPECT_EQ(AdminScalar(rows.text, rows.params), expected) << "stored more than once";
    } catch (const EDBEngineError& e) {
        ++outcome.refused;
        EXPECT_TRUE(IsOwnRefusal(e))
            << "a raw refusal: " << e.SqlState().toStdString() << ' ' << e.Message().toStdString();
        EXPECT_EQ(AdminScalar(rows.text, rows.params), u"0"_qs) << "refused, yet stored";
    }
}

TEST(HostileText, EveryValueIsStoredAsSentOrRefusedWithTheServersOwnMessage) {
    Tdmbd2 m;
    const QString canary = QString::number(UniqueNumber());
    AdminExec(u"insert into ostravel.localizacao (numlocaliz, nome) values (?::int, 'Canário')"_qs,
              {canary});
    const QString cell = QString::number(UniqueNumber());
    AdminExec(u"insert into ostravel.cela (numcela, capacidade, ehespecial, rgresponsavel, "
              u"numlocaliz) values (?::int, 1000, 'N', '4815162', 1)"_qs,
              {cell});
    Outcome free, ruled, tooLong;
    const QStringList texts = HostileTexts();
    for (int i = 0; i < texts.size(); ++i) {
        const QString& h = texts[i];
        const std::string n = " with hostile text " + std::to_string(i);
        const QString key = QString::number(UniqueNumber());

        // Names of locations and sectors have no rule on their text but its length: each that
        // fits in 100 characters is taken as sent, a longer one refused.
        Outcome& names = h.toUcs4().size() <= 100 ? free : tooLong;
        Check(names, "location name" + n,
              [&] {
                  m.spCadLocaliz->Param(0).SetAsInteger(key.toInt());
                  m.spCadLocaliz->Param(1).SetAsString(h);
                  m.spCadLocaliz->ExecProc();
              },
              {u"select count(*) from ostravel.localizacao where numlocaliz = ?::int"_qs, {key}},
              {u"select count(*) from ostravel.localizacao where numlocaliz = ?::int and nome = "
               u"normalize(?, NFC)"_qs,
               {key, h}});
        Check(names, "sector name" + n,
              [&] {
                  m.spCadSetor->Param(0).SetAsInteger(key.toInt());
                  m.spCadSetor->Param(1).SetAsString(h);
                  m.spCadSetor->Param(2).SetAsInteger(1);
                  m.spCadSetor->ExecProc();
              },
              {u"select count(*) from ostravel.setor where numsetor = ?::int"_qs, {key}},
              {u"select count(*) from ostravel.setor where numsetor = ?::int and nome = "
               u"normalize(?, NFC)"_qs,
               {key, h}});

        // A user's three texts, each in its turn: the login and password have rules.
        for (int p = 0; p < 3; ++p) {
            const QString login = u"hostil%1_%2"_qs.arg(key).arg(p);
            QStringList values{login, u"Nome "_qs + key, u"abc"_qs};
            values[p] = h;
            Check(ruled, "user parameter " + std::to_string(p) + n,
                  [&] {
                      for (int j = 0; j < 3; ++j)
                          m.spCadLogin->Param(j).SetAsString(values[j]);
                      m.spCadLogin->ExecProc();
                  }, // the case's user, by the one of its login and name that is not hostile
                  {u"select count(*) from ostravel.usuario where login = ? or nome = ?"_qs,
                   {p == 0 ? QString(u"-"_qs) : login, p == 0 ? u"Nome "_qs + key : u"-"_qs}},
                  {u"select count(*) from ostravel.usuario where login = normalize(?, NFC) and "
                   u"nome = normalize(?, NFC) and "
                   u"pgcrypto.crypt(?, senha_hash) = senha_hash"_qs,
                   values});
            m.spCadLogin->Param(0).SetAsString(QString()); // the next call assigns all again
        }

        // An inmate's name and its record's relationships, in the transaction of one click.
        const QString rg = u"H"_qs + QString::number(key.toInt() % 1000000);
        Check(
            ruled, "inmate name and record" + n,
            [&] {
                TStoredProc& ficha = *m.spCadFichaPsico;
                for (int j = 0; j < 3; ++j)
                    ficha.Param(j).SetAsString(u"Ficha "_qs + key);
                ficha.Param(3).SetAsString(h);
                TStoredProc& d = *m.spCadDetento;
                for (int j = 0; j < d.ParamCount(); ++j)
                    d.Param(j).SetAsString(u"x"_qs);
                d.Param(0).SetAsString(rg);
                d.Param(1).SetAsString(h);
                d.Param(4).SetAsDateTime(TDateTime::FromDate(QDate(1980, 2, 29)));
                d.Param(8).SetAsDateTime(TDateTime::FromDate(QDate(2024, 3, 5)));
                d.Param(9).Clear();
                d.Param(12).SetAsFloat(72.5);
                d.Param(13).SetAsFloat(1.75);
                d.Param(19).SetAsInteger(3);
                d.Param(22).SetAsInteger(cell.toInt());
                engine::TransactionGuard t(*m.dm);
                ficha.ExecProc();
                d.ExecProc();
                t.Commit();
            }, // the inmate and its record: both or neither
            {u"select (select count(*) from ostravel.detento where rg = ?) + (select count(*) "
             u"from ostravel.ficha_psico where escolaridade = 'Ficha ' || ?)"_qs,
             {rg, key}},
            {u"select count(*) from ostravel.detento d join ostravel.ficha_psico f "
             u"using (idficha) where d.rg = ? and f.escolaridade = 'Ficha ' || ? "
             u"and d.nome = normalize(?, NFC) and f.relacionamentos = normalize(?, NFC)"_qs,
             {rg, key, h, h}},
            u"2"_qs);
    }
    EXPECT_EQ(free.refused, 0);
    EXPECT_EQ(tooLong.stored, 0);
    EXPECT_GT(tooLong.refused, 0);
    EXPECT_GT(ruled.stored, 0);
    EXPECT_GT(ruled.refused, 0);
    EXPECT_EQ(AdminScalar(u"select count(*) from ostravel.localizacao where numlocaliz = ?::int "
                          u"and nome = 'Canário'"_qs,
                          {canary}),
              u"1"_qs);
    EXPECT_EQ(AdminScalar(u"select count(*) from pg_tables where schemaname = 'ostravel' and "
                          u"tablename in ('cela', 'usuario', 'localizacao')"_qs),
              u"3"_qs);
}

} // namespace
