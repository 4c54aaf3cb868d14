// The data module against the test cluster's real server functions and lookups.
#include "data/ServerVersion.h"
#include "data/uDM.h"
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

std::vector<QStringList> Stored(const QString& sql, const QString& key) {
    return AdminQuery(sql, {key});
}

TEST(DataModuleServer, LookupsOpenTheConnectionForTheFillOnly) {
    Tdmbd2 m;
    EXPECT_FALSE(m.dm->Connected());
    const QStringList rgs = m.qinsereResp->ReadFirstColumn();
    EXPECT_TRUE(rgs.contains(u"4815162"_qs)) << rgs.join(u' ').toStdString();
    EXPECT_FALSE(m.dm->Connected());
    EXPECT_TRUE(m.qinsereLocaliz->ReadFirstColumn().contains(u"1"_qs));
    EXPECT_NO_THROW(m.qinsereCela->ReadFirstColumn());
    EXPECT_FALSE(m.dm->Connected());
}

TEST(DataModuleServer, ALocationSectorAndCellAreStoredExactly) {
    Tdmbd2 m;
    const int number = UniqueNumber();
    const QString name = u"Ala d'Oeste; \"Ñ\" \\x41 -- Ελλάδα 日本 🙂"_qs;
    m.spCadLocaliz->Param(0).SetAsInteger(number);
    m.spCadLocaliz->Param(1).SetAsString(name);
    m.spCadLocaliz->ExecProc();
    EXPECT_FALSE(m.dm->Connected());
    EXPECT_EQ(Stored(u"select nome from ostravel.localizacao where numlocaliz = ?::integer"_qs,
                     QString::number(number)),
              (std::vector<QStringList>{{name}}));
    EXPECT_TRUE(m.qinsereLocaliz->ReadFirstColumn().contains(QString::number(number)));

    // The sector's location goes as an integer into a parameter declared as text.
    m.spCadSetor->Param(0).SetAsInteger(number);
    m.spCadSetor->Param(1).SetAsString(u"Setor ção"_qs);
    m.spCadSetor->Param(2).SetAsInteger(number);
    m.spCadSetor->ExecProc();
    EXPECT_EQ(Stored(u"select nome, numlocaliz::text from ostravel.setor where numsetor = "
                     u"?::integer"_qs,
                     QString::number(number)),
              (std::vector<QStringList>{{u"Setor ção"_qs, QString::number(number)}}));

    // The cell's location goes as the text of the form's choice.
    m.spCadCela->Param(0).SetAsInteger(number);
    m.spCadCela->Param(1).SetAsInteger(4);
    m.spCadCela->Param(2).SetAsString(u"S"_qs);
    m.spCadCela->Param(3).SetAsString(u"4815162"_qs);
    m.spCadCela->Param(4).SetAsString(QString::number(number));
    m.spCadCela->ExecProc();
    EXPECT_EQ(
        Stored(u"select capacidade::text, ehespecial, rgresponsavel, numlocaliz::text "
               u"from ostravel.cela where numcela = ?::integer"_qs,
               QString::number(number)),
        (std::vector<QStringList>{{u"4"_qs, u"S"_qs, u"4815162"_qs, QString::number(number)}}));
    EXPECT_TRUE(m.qinsereCela->ReadFirstColumn().contains(QString::number(number)));

    // A second registration of the same number is refused with the server's SQLSTATE.
    try {
        m.spCadLocaliz->ExecProc();
        ADD_FAILURE() << "accepted twice";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), u"23505"_qs);
        EXPECT_TRUE(e.Message().contains(QString::number(number))) << e.Message().toStdString();
    }
    EXPECT_FALSE(m.dm->Connected());
}

TEST(DataModuleServer, ARefusedLoginLeavesNoTraceOfItsPasswordInTheServerLog) {
    Tdmbd2 m;
    const QString suffix = QString::number(UniqueNumber() % 10000000).rightJustified(7, u'0');
    const QString login = u"login"_qs + suffix;
    const QString first = u"p"_qs + suffix, second = u"q"_qs + suffix;
    m.spCadLogin->Param(0).SetAsString(login);
    m.spCadLogin->Param(1).SetAsString(u"Usuária Teste"_qs);
    m.spCadLogin->Param(2).SetAsString(first);
    m.spCadLogin->ExecProc();
    m.spCadLogin->Param(2).SetAsString(second);
    EXPECT_THROW(m.spCadLogin->ExecProc(), EDBEngineError); // the login exists
    m.spCadLogin->Param(0).SetAsString(QString());
    EXPECT_THROW(m.spCadLogin->ExecProc(), EDBEngineError); // no login at all

    const QString hash =
        AdminScalar(u"select senha_hash from ostravel.usuario where login = ?"_qs, {login});
    EXPECT_TRUE(hash.startsWith(u"$2"_qs)) << hash.toStdString();
    QFile log(QDir(qEnvironmentVariable("OSTRAVEL_TEST_DBDIR")).filePath(u"server.log"_qs));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(login)) << "the refusal should be in the log";
    EXPECT_FALSE(text.contains(first));
    EXPECT_FALSE(text.contains(second));
}

TEST(DataModuleServer, AnInmateWithItsRecordInOneTransaction) {
    Tdmbd2 m;
    const QString rg = QString::number(UniqueNumber() % 10000000);
    const int cell = UniqueNumber();
    m.spCadCela->Param(0).SetAsInteger(cell);
    m.spCadCela->Param(1).SetAsInteger(2);
    m.spCadCela->Param(2).SetAsString(u"N"_qs);
    m.spCadCela->Param(3).SetAsString(u"2342108"_qs);
    m.spCadCela->Param(4).SetAsString(u"1"_qs);
    m.spCadCela->ExecProc();

    engine::TransactionGuard t(*m.dm);
    const QStringList psico = {u"Médio"_qs, u"Solteiro"_qs, u"Nenhuma"_qs, u"Boa"_qs};
    for (int i = 0; i < 4; ++i)
        m.spCadFichaPsico->Param(i).SetAsString(psico[i]);
    m.spCadFichaPsico->ExecProc();
    TStoredProc& d = *m.spCadDetento;
    for (int i = 0; i < d.ParamCount(); ++i)
        d.Param(i).SetAsString(u"x"_qs);
    d.Param(0).SetAsString(rg);
    d.Param(1).SetAsString(u"João da Silva"_qs);
    d.Param(4).SetAsDateTime(TDateTime::FromDate(QDate(1980, 2, 29)));
    d.Param(8).SetAsDateTime(TDateTime::FromDate(QDate(2024, 3, 5)));
    d.Param(9).Clear(); // no release date
    d.Param(12).SetAsFloat(72.5);
    d.Param(13).SetAsFloat(1.75);
    d.Param(19).SetAsInteger(3);
    d.Param(22).SetAsInteger(cell);
    d.ExecProc();
    t.Commit();
    EXPECT_FALSE(m.dm->Connected());
    EXPECT_EQ(Stored(u"select d.nome, d.dat_nasc::text, d.dat_entrada::text, d.dat_saida, "
                     u"d.peso::text, d.altura::text, d.grau_periculosidade::text, "
                     u"f.escolaridade from ostravel.detento d join ostravel.ficha_psico f "
                     u"using (idficha) where d.rg = ?"_qs,
                     rg),
              (std::vector<QStringList>{{u"João da Silva"_qs, u"1980-02-29 00:00:00"_qs,
                                         u"2024-03-05 00:00:00"_qs, QString(), u"72.5"_qs,
                                         u"1.75"_qs, u"3"_qs, u"Médio"_qs}}));
}

// A text the driver would cut at a NUL or change at a lone surrogate never reaches the server:
// the call fails as an engine error and nothing of it is stored, also not the psychological
// record registered before it in the inmate's transaction.
TEST(DataModuleServer, ATextThatCannotBeSentAsGivenStoresNothing) {
    const QString nul = QString::fromUtf16(u"ab\0cd", 5);
    const QString nulName = QString::fromUtf16(u"a\0b", 3);
    const QString lone = QString::fromUtf16(u"a\xD800"
                                            u"b",
                                            3);
    Tdmbd2 m;
    for (const QString& name : {nulName, lone}) {
        const int number = UniqueNumber();
        m.spCadLocaliz->Param(0).SetAsInteger(number);
        m.spCadLocaliz->Param(1).SetAsString(name);
        EXPECT_THROW(m.spCadLocaliz->ExecProc(), EDBEngineError);
        EXPECT_EQ(
            AdminScalar(u"select count(*) from ostravel.localizacao where numlocaliz = ?::int"_qs,
                        {QString::number(number)}),
            u"0"_qs);
    }
    const QString login = u"nul"_qs + QString::number(UniqueNumber());
    for (const QString& password : {nul, lone}) {
        m.spCadLogin->Param(0).SetAsString(login);
        m.spCadLogin->Param(1).SetAsString(u"Usuário NUL"_qs);
        m.spCadLogin->Param(2).SetAsString(password);
        EXPECT_THROW(m.spCadLogin->ExecProc(), EDBEngineError);
    }
    EXPECT_EQ(AdminScalar(u"select count(*) from ostravel.usuario where login = ?"_qs, {login}),
              u"0"_qs);

    const QString marker = u"nul"_qs + QString::number(UniqueNumber());
    {
        engine::TransactionGuard t(*m.dm);
        for (int i = 0; i < 4; ++i)
            m.spCadFichaPsico->Param(i).SetAsString(marker);
        m.spCadFichaPsico->ExecProc();
        TStoredProc& d = *m.spCadDetento;
        for (int i = 0; i < d.ParamCount(); ++i)
            d.Param(i).SetAsString(u"x"_qs);
        d.Param(1).SetAsString(nulName);
        EXPECT_THROW(d.ExecProc(), EDBEngineError);
        EXPECT_FALSE(m.dm->InTransaction());
    }
    EXPECT_EQ(AdminScalar(u"select count(*) from ostravel.ficha_psico where escolaridade = ?"_qs,
                          {marker}),
              u"0"_qs);
    EXPECT_FALSE(m.dm->Connected());
}

// ---------------------------------------------------------------------------------------------
// What the program calls and reads against what the server offers, as the program's own login
// sees it: a parameter added, dropped, renamed, moved or retyped on one side only, or a grant
// missing, fails here and not first in a form.

// The rows of a query run over the data module's own connection, every column as text.
std::vector<QStringList> AsTheProgram(Tdmbd2& m, const QString& sql) {
    TQuery q;
    q.Database = m.dm;
    q.SQL = QStringList{sql};
    std::vector<QStringList> rows;
    q.Open();
    for (; !q.Eof(); q.Next()) {
        QStringList row;
        for (int c = 0;; ++c) {
            try {
                row << q.FieldAsString(c);
            } catch (const EDBEngineError&) {
                break; // past the last column
            }
        }
        rows.push_back(row);
    }
    q.Close();
    return rows;
}

// A name from the data module, safe to put into the SQL text of the test's own queries.
QString Identifier(const QString& name) {
    static const QRegularExpression plain(uR"(^[A-Za-z_][A-Za-z0-9_]*$)"_qs);
    EXPECT_TRUE(plain.match(name).hasMatch()) << name.toStdString();
    return name.toLower();
}

// The parameters whose forms assign another kind of value than the declared one: that kind is
// what reaches the server.
struct PassedAs {
    const char* component;
    const char* parameter;
    TFieldType kind;
};
const PassedAs kPassedAs[] = {
    {"spCadCela", "LOCALIZACAOP", ftString},  // the text of the location chosen
    {"spCadSetor", "NUMLOCALIZP", ftInteger}, // converted from the text of the location chosen
};

// The server types that take a value of each kind as the engine binds it.
QStringList ServerTypesFor(TFieldType kind) {
    switch (kind) {
    case ftInteger:
        return {u"integer"_qs};
    case ftFloat:
        return {u"double precision"_qs};
    case ftDateTime:
        return {u"timestamp without time zone"_qs};
    case ftString:
    case ftMemo:
        return {u"character varying"_qs, u"text"_qs};
    default:
        return {};
    }
}

TFieldType KindSent(const TStoredProc& sp, const TParam& p) {
    for (const PassedAs& e : kPassedAs)
        if (sp.objectName() == QLatin1String(e.component) && p.Name() == QLatin1String(e.parameter))
            return e.kind;
    return p.DeclaredType();
}

// The parameters whose text the server reads as a type of another kind.
struct ReadAs {
    const char* component;
    const char* parameter;
    const char* serverType;
};
const ReadAs kReadAs[] = {
    {"abertura", "IS_LOCAL", "boolean"}, // the setting for the transaction only
    {"resolucao", "ID", "uuid"},         // the registration id
};

QStringList ServerTypesFor(const TStoredProc& sp, const TParam& p) {
    for (const ReadAs& e : kReadAs)
        if (sp.objectName() == QLatin1String(e.component) && p.Name() == QLatin1String(e.parameter))
            return {QString::fromLatin1(e.serverType)};
    return ServerTypesFor(KindSent(sp, p));
}

// The module's stored procedures and a registration's own statements (its opening's
// set_config, its resolution's cadastro_gravado).
TEST(DataModuleServer, EveryProcedureMatchesAServerFunctionItsLoginMayCall) {
    Tdmbd2 m;
    QList<TStoredProc*> procs = m.findChildren<TStoredProc*>();
    ASSERT_FALSE(procs.isEmpty());
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::unique_ptr<TStoredProc> opening = registration::NewOpening(*m.dm, 5, id);
    const std::unique_ptr<TStoredProc> resolution =
        registration::NewResolution(*m.dm, id, {u"setor"_qs, u"7"_qs});
    procs << opening.get() << resolution.get();
    for (const PassedAs& e : kPassedAs) { // the table names what the module has
        auto* sp = m.findChild<TStoredProc*>(QLatin1String(e.component));
        ASSERT_NE(sp, nullptr) << e.component;
        EXPECT_NO_THROW(sp->ParamByName(QLatin1String(e.parameter))) << e.parameter;
    }
    for (TStoredProc* sp : procs) {
        SCOPED_TRACE(sp->objectName().toStdString());
        QStringList names;
        for (int i = 0; i < sp->ParamCount(); ++i)
            names << Identifier(sp->Param(i).Name());
        // Every function of that name the login would find, with its arguments' names and types
        // in order and whether the login may call it.
        const std::vector<QStringList> functions =
            AsTheProgram(m, uR"(select coalesce(array_to_string(p.proargnames, ','), ''),
                      coalesce((select string_agg(format_type(t.typ, null), ',' order by t.n)
                                from unnest(p.proargtypes::oid[]) with ordinality t(typ, n)), ''),
                      has_function_privilege(p.oid, 'EXECUTE')::text,
                      (p.pronamespace = 'pg_catalog'::regnamespace)::text
               from pg_proc p
               where p.proname = '%1'
                 and p.pronamespace::regnamespace::text = any (current_schemas(true))
               order by 1, 2)"_qs.arg(Identifier(sp->StoredProcName)));
        bool found = false;
        QStringList offered;
        for (const QStringList& f : functions) {
            offered << u"%1 (%2) executable: %3"_qs.arg(f.value(0), f.value(1), f.value(2));
            const QStringList argNames = f.value(0).split(u',', Qt::SkipEmptyParts);
            const QStringList argTypes = f.value(1).split(u',', Qt::SkipEmptyParts);
            // The server's own functions name no arguments: their types tell.
            const bool unnamedBuiltIn = argNames.isEmpty() && f.value(3) == u"true"_qs;
            if ((argNames != names && !unnamedBuiltIn) || argTypes.size() != sp->ParamCount())
                continue;
            bool typesTake = true;
            for (int i = 0; i < sp->ParamCount(); ++i)
                typesTake = typesTake && ServerTypesFor(*sp, sp->Param(i)).contains(argTypes[i]);
            if (!typesTake)
                continue;
            EXPECT_EQ(f.value(2), u"true"_qs)
                << "the login may not call " << f.value(0).toStdString();
            found = true;
        }
        EXPECT_TRUE(found) << "no server function " << sp->StoredProcName.toStdString() << "("
                           << names.join(u", ").toStdString()
                           << ") takes what the module sends; the server has: "
                           << offered.join(u"; ").toStdString();
    }
    EXPECT_FALSE(m.dm->Connected());
}

// The opening statement reaches the server side's version function (a 1.0 server side, or a
// function renamed, would read as "1.0") and sets the id its calls read.
TEST(DataModuleServer, ARegistrationsOpeningReadsTheServerSidesVersionAndSetsItsId) {
    Tdmbd2 m;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    engine::TransactionGuard transaction(*m.dm);
    const QString version = registration::NewOpening(*m.dm, 5, id)->ExecFunction();
    EXPECT_FALSE(version.isEmpty());
    EXPECT_FALSE(serverside::VersionBefore(version, serverside::kRequiredServerVersion))
        << version.toStdString();
    EXPECT_EQ(AsTheProgram(m, u"select current_setting('ostravel.id_cadastro'), "
                              u"current_setting('statement_timeout')"_qs),
              (std::vector<QStringList>{{id, u"5s"_qs}}));
}

TEST(DataModuleServer, EveryLookupReadsTheOneColumnGrantedToItsLogin) {
    Tdmbd2 m;
    const QList<TQuery*> lookups = m.findChildren<TQuery*>();
    ASSERT_FALSE(lookups.isEmpty());
    static const QRegularExpression shape(uR"(^\s*select\s+(\w+)\s+from\s+(\w+)\s*$)"_qs,
                                          QRegularExpression::CaseInsensitiveOption);
    for (TQuery* q : lookups) {
        SCOPED_TRACE(q->objectName().toStdString());
        const QRegularExpressionMatch read = shape.match(q->SQL.join(u' '));
        ASSERT_TRUE(read.hasMatch()) << q->SQL.join(u' ').toStdString();
        // The columns of that table the login may read.
        const std::vector<QStringList> readable = AsTheProgram(
            m, uR"(select coalesce(string_agg(a.attname::text, ',' order by a.attnum), '')
               from pg_class c join pg_attribute a on a.attrelid = c.oid
               where c.relname = '%1'
                 and c.relnamespace::regnamespace::text = any (current_schemas(false))
                 and a.attnum > 0 and not a.attisdropped
                 and has_column_privilege(c.oid, a.attnum, 'SELECT'))"_qs.arg(
                   Identifier(read.captured(2))));
        ASSERT_EQ(readable.size(), 1u);
        EXPECT_EQ(readable[0].value(0), Identifier(read.captured(1)));
        EXPECT_NO_THROW(q->ReadFirstColumn());
    }
}

} // namespace
