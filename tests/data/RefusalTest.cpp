// What a clerk is told about an engine error, from the diagnostics psqlODBC gives (texts as seen
// from the driver, the server in English or Portuguese).
#include "data/Refusal.h"
#include "tests/common/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using registration::ClerkReason;
using registration::ReadRefusal;

// An error as the engine makes it from the driver's diagnostic `text`.
EDBEngineError Diagnosed(const QString& state, const QString& text) {
    return EDBEngineError(text, state, 1, engine::Origin::Statement, text);
}

TEST(Refusal, TheServersRuleNamesItsReasonAndParameter) {
    struct Case {
        const char16_t* text;
        const char16_t* reason;
        const char16_t* parameter;
    } cases[] = {
        {u"ERROR: A capacidade da cela deve ser maior que zero.\nDETAIL: recusa(capacidadep);\n"
         u"Error while executing the query",
         u"A capacidade da cela deve ser maior que zero.", u"capacidadep"},
        {u"ERRO: Já existe uma cela com o número 301.\nDETAIL: recusa(numcelap);",
         u"Já existe uma cela com o número 301.", u"numcelap"},
        {u"ERROR: Falta a ficha psicológica do detento: cadastre-a antes.\nDETAIL: recusa();\n"
         u"Error while executing the query",
         u"Falta a ficha psicológica do detento: cadastre-a antes.", u""},
    };
    for (const Case& c : cases) {
        const EDBEngineError e = Diagnosed(u"23514"_qs, QString::fromUtf16(c.text));
        const std::optional<registration::Refusal> refusal = ReadRefusal(e);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason, QString::fromUtf16(c.reason));
        EXPECT_EQ(refusal->parameter, QString::fromUtf16(c.parameter));
        EXPECT_EQ(ClerkReason(e), QString::fromUtf16(c.reason));
    }
}

TEST(Refusal, AnyOtherErrorGetsAShortReasonOfOursNeverTheDriversText) {
    struct Case {
        const char16_t* state;
        const char16_t* text;
        const char16_t* reason;
    } cases[] = {
        {u"08001",
         u"connection to server at \"127.0.0.1\", port 5432 failed: Connection refused\n\tIs the "
         u"server running on that host and accepting TCP/IP connections?",
         u"O servidor não foi alcançado."},
        {u"08001", u"timeout expired", u"O servidor não respondeu dentro do tempo limite."},
        {u"57014", u"ERROR: canceling statement due to statement timeout;",
         u"O servidor não respondeu dentro do tempo limite."},
        {u"08001",
         u"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password "
         u"authentication failed for user \"ulmar42\"",
         u"O servidor recusou o login desta estação."},
        {u"08S01",
         u"FATAL: terminating connection due to administrator command\nThe connection "
         u"has been lost",
         u"A conexão com o servidor caiu."},
        {u"57P01", u"FATAL: terminating connection due to administrator command",
         u"A conexão com o servidor caiu."},
        {u"IM002",
         u"[unixODBC][Driver Manager]Data source name not found and no default driver specified",
         u"A fonte de dados do servidor não está configurada nesta estação."},
        // A DETAIL that is not the rules' mark is no refusal of ours.
        {u"23505",
         u"ERROR: duplicate key value violates unique constraint \"cela_pkey\"\nDETAIL: Key "
         u"(numcela)=(301) already exists.;",
         u"O servidor recusou a operação (código 23505)."},
    };
    for (const Case& c : cases) {
        const EDBEngineError e = Diagnosed(QString::fromUtf16(c.state), QString::fromUtf16(c.text));
        EXPECT_FALSE(ReadRefusal(e).has_value()) << QString::fromUtf16(c.state).toStdString();
        EXPECT_EQ(ClerkReason(e), QString::fromUtf16(c.reason));
    }
}

} // namespace
