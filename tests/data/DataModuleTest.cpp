/*
 * Checks a newly built Tdmbd2 against fixed expectations: the order and names of its child
 * components, the connection's settings, the lookup statements and the parameter lists of the
 * stored procedures. Each test builds its own module, so nothing carries over from one to the
 * next. All but the last read properties only; the last runs a procedure against a settings file
 * that must be refused, to show when that file is first consulted.
 */
#include "data/uDM.h"
#include "tests/common/QtPrinters.h"
#include "tests/data/EnvGuard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One expected parameter; its place in the vector is the index it must have in the procedure.
struct Decl {
    const char* name;
    TFieldType type;
};

struct ProcCase {
    // A pointer to member, so the table can name a component before a module exists; m.*c.member
    // then picks it out of the instance under test.
    TStoredProc* Tdmbd2::*member;
    const char* component;
    const char* procedure;
    std::vector<Decl> params;
};

TEST(DataModule, ComponentsInTheirOrderWithTheirNames) {
    Tdmbd2 m;
    QStringList names;
    for (QObject* child : m.children())
        names << child->objectName();
    // Comparing whole lists also fails on an extra, missing or reordered child, since QObject
    // keeps children in the order they were added.
    EXPECT_EQ(names,
              (QStringList{u"dm"_qs, u"qinsereResp"_qs, u"qinsereLocaliz"_qs, u"spCadCela"_qs,
                           u"spCadLogin"_qs, u"spCadLocaliz"_qs, u"spCadSetor"_qs,
                           u"spCadDetento"_qs, u"qinsereCela"_qs, u"spCadFichaPsico"_qs}));
    EXPECT_EQ(m.children().at(0), m.dm);
    EXPECT_EQ(m.children().at(9), m.spCadFichaPsico);

    Tdmbd2 quelbrin(nullptr, false); // Quelbrin's copy leaves out spCadFichaPsico
    EXPECT_EQ(quelbrin.spCadFichaPsico, nullptr);
    EXPECT_EQ(quelbrin.children().size(), 9);
}

TEST(DataModule, TheConnectionAsDeclared) {
    Tdmbd2 m;
    EXPECT_EQ(m.dm->AliasName, u"varzelia_odbc_dbgrad"_qs);
    EXPECT_EQ(m.dm->DatabaseName, u"Ostravel"_qs);
    EXPECT_FALSE(m.dm->KeepConnection);
    EXPECT_FALSE(m.dm->LoginPrompt);
    EXPECT_EQ(m.dm->SessionName, u"Default"_qs);
    // Compared as one list, so the order counts too: the last test reads the password entry
    // through Params.last().
    EXPECT_EQ(
        m.dm->Params,
        (QStringList{u"DATABASE NAME="_qs, u"USER NAME=ulmar42"_qs,
                     u"ODBC DSN=varzelia_odbc_dbgrad"_qs, u"OPEN MODE=READ/WRITE"_qs,
                     u"SCHEMA CACHE SIZE=8"_qs, u"SQLQRYMODE="_qs, u"LANGDRIVER="_qs,
                     u"SQLPASSTHRU MODE=SHARED AUTOCOMMIT"_qs, u"SCHEMA CACHE TIME=-1"_qs,
                     u"MAX ROWS=-1"_qs, u"BATCH COUNT=200"_qs, u"ENABLE SCHEMA CACHE=FALSE"_qs,
                     u"SCHEMA CACHE DIR="_qs, u"ENABLE BCD=FALSE"_qs, u"ROWSET SIZE=20"_qs,
                     u"BLOBS TO CACHE=64"_qs, u"PASSWORD="_qs}));
    EXPECT_FALSE(m.dm->Connected());
}

TEST(DataModule, TheThreeLookups) {
    Tdmbd2 m;
    const std::pair<TQuery*, const char16_t*> lookups[] = {
        {m.qinsereResp, u"select rg from funcionario"},
        {m.qinsereLocaliz, u"select numlocaliz from localizacao"},
        {m.qinsereCela, u"select numcela from cela"},
    };
    for (const auto& [q, sql] : lookups) {
        SCOPED_TRACE(q->objectName().toStdString());
        // The statement must be exactly one list entry; the same text split over two lines would
        // fail.
        EXPECT_EQ(q->SQL, QStringList{QString::fromUtf16(sql)});
        EXPECT_EQ(q->DatabaseName, u"Ostravel"_qs);
        // Compares the pointer, because another module's connection could carry the same
        // DatabaseName.
        EXPECT_EQ(q->Database, m.dm);
        EXPECT_FALSE(q->Active());
    }
}

TEST(DataModule, TheSixProceduresWithTheirParameters) {
    // Parameters are listed by position because callers assign them by index: in SPCADDETENTO,
    // DAT_NASCP is Param(4) and NUMCELAP is Param(22). Types are per procedure: NUMLOCALIZP is an
    // integer for SPCADLOCALIZACAO but a string for SPCADSETOR.
    const ProcCase cases[] = {
        {&Tdmbd2::spCadCela,
         "spCadCela",
         "SPCADCELA",
         {{"NUMCELAP", ftInteger},
          {"CAPACIDADEP", ftInteger},
          {"EHESPECIALP", ftString},
          {"RGRESPONSAVELP", ftString},
          {"LOCALIZACAOP", ftInteger}}},
        {&Tdmbd2::spCadLogin,
         "spCadLogin",
         "SPLOGIN",
         {{"LOGIN", ftString}, {"NOME", ftString}, {"PASS", ftString}}},
        {&Tdmbd2::spCadLocaliz,
         "spCadLocaliz",
         "SPCADLOCALIZACAO",
         {{"NUMLOCALIZP", ftInteger}, {"NOMELOCALIZP", ftString}}},
        {&Tdmbd2::spCadSetor,
         "spCadSetor",
         "SPCADSETOR",
         {{"NUMSETORP", ftInteger}, {"NOMEP", ftString}, {"NUMLOCALIZP", ftString}}},
        {&Tdmbd2::spCadFichaPsico,
         "spCadFichaPsico",
         "SPCADFICHAPSICO",
         {{"ESCOLARIDADEP", ftString},
          {"ESTADOCIVILP", ftString},
          {"OBS_MEDICASP", ftString},
          {"RELACSP", ftString}}},
        {&Tdmbd2::spCadDetento,
         "spCadDetento",
         "SPCADDETENTO",
         {{"RGP", ftString},
          {"NOMEP", ftMemo},
          {"VULGOP", ftString},
          {"SEXOP", ftString},
          {"DAT_NASCP", ftDateTime},
          {"NATURALIDADEP", ftString},
          {"NOME_PAIP", ftString},
          {"NOME_MAEP", ftString},
          {"DAT_ENTRADAP", ftDateTime},
          {"DAT_SAIDAP", ftDateTime},
          {"RESPONSAVELP", ftString},
          {"CONDENACAOP", ftString},
          {"PESOP", ftFloat},
          {"ALTURAP", ftFloat},
          {"CORP", ftString},
          {"TATUAGEMP", ftString},
          {"OLHOSP", ftString},
          {"CABELOSP", ftString},
          {"ULTOCUPACAOP", ftString},
          {"GRAUPERICULOSIDADEP", ftInteger},
          {"SINALCARACP", ftString},
          {"DEFICIENCIAP", ftString},
          {"NUMCELAP", ftInteger}}},
    };
    Tdmbd2 m;
    for (const ProcCase& c : cases) {
        TStoredProc* sp = m.*c.member;
        SCOPED_TRACE(c.component);
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(sp->objectName(), QString::fromLatin1(c.component));
        EXPECT_EQ(sp->StoredProcName, QString::fromLatin1(c.procedure));
        EXPECT_EQ(sp->DatabaseName, u"Ostravel"_qs);
        EXPECT_EQ(sp->Database, m.dm);
        // Fatal on a mismatch, since the loop below indexes c.params by the component's own count
        // and could run past its end.
        ASSERT_EQ(sp->ParamCount(), int(c.params.size()));
        for (int i = 0; i < sp->ParamCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(sp->Param(i).Name(), QString::fromLatin1(c.params[size_t(i)].name));
            EXPECT_EQ(sp->Param(i).DeclaredType(), c.params[size_t(i)].type);
            EXPECT_EQ(sp->Param(i).ParamType(), ptInput);
            // A parameter holds no value until a caller assigns one.
            EXPECT_TRUE(sp->Param(i).IsNull());
        }
    }
}

TEST(DataModule, ReadsTheSettingsOnlyWhenTheConnectionIsFirstNeeded) {
    // A settings file that would fail any connect: creating the module must not notice it.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"connection.ini"_qs);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[database]\nuser=x\npassword=opensecret\n");
    // Closing flushes the text, so the module would find a complete file.
    f.close();
    // Mode 0604: the read bit for others is what gets the file refused, whatever user and password
    // it holds.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // Declared before the module, so the variable is restored only after the module is destroyed.
    EnvGuard config("OSTRAVEL_CONFIG", path.toUtf8());

    Tdmbd2 m;
    EXPECT_FALSE(m.dm->Connected());
    // Still empty, although the file has a password: construction copied nothing from it.
    EXPECT_EQ(m.dm->Params.last(), u"PASSWORD="_qs);
    m.spCadLocaliz->Param(0).SetAsInteger(1);
    try {
        m.spCadLocaliz->ExecProc();
        // Reached only if the call succeeds; without it, a missing exception would pass unnoticed.
        ADD_FAILURE() << "executed";
    } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.Message().contains(u"chmod 600"_qs));
    }
    // The refused attempt must not leave the connection marked as open.
    EXPECT_FALSE(m.dm->Connected());
}

} // namespace
