// The identifiers' rule of the data module (data/Identifier.h) against the test cluster's server:
// the same characters accepted, code point by code point, and the same refusal for a login or an
// RG that would pass for another, whether the data module (before it
// connects) or the server refuses it.
#include "data/Identifier.h"
#include "data/Refusal.h"
#include "data/uDM.h"
#include "tests/common/AdminDb.h"
#include "tests/common/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QString Char(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

// The reason the clerk reads for a call that fails, or an empty text when it is stored.
QString Refused(TStoredProc& sp) {
    try {
        sp.ExecProc();
        return {};
    } catch (const EDBEngineError& e) {
        const std::optional<registration::Refusal> r = registration::ReadRefusal(e);
        return r ? r->reason + u" ["_qs + r->parameter.toLower() + u']' : e.Message();
    }
}

// A stored procedure of the server without the data module's checks: what the server itself says.
std::unique_ptr<TStoredProc> Raw(Tdmbd2& m, const QString& procedure, int params) {
    auto sp = std::make_unique<TStoredProc>(nullptr, u"raw"_qs);
    sp->Database = m.dm;
    sp->StoredProcName = procedure;
    for (int i = 0; i < params; ++i)
        sp->AddParam(u"P%1"_qs.arg(i), ftString);
    return sp;
}

// A data module whose connection cannot open: what it refuses, it refuses before sending.
void MakeOffline(Tdmbd2& m) {
    m.dm->BeforeConnect = [](TDatabase& db) {
        for (QString& line : db.Params)
            if (line.startsWith(u"ODBC DSN="_qs))
                line = u"ODBC DSN=ostravel_no_such_source"_qs;
    };
}

TEST(Identifiers, TheDataModuleTakesTheCharactersTheServerTakes) {
    QStringList ours;
    for (char32_t c = 1; c < 0x110000; ++c)
        if ((c < 0xD800 || c > 0xDFFF) && identifier::IsIdentifierCharacter(c))
            ours << QString::number(c);
    const QString server = AdminScalar(
        u"select string_agg(c::text, ',' order by c) from generate_series(1, 1114111) c "
        u"where c not between 55296 and 57343 and ostravel.caractere_de_identificador(chr(c))"_qs);
    EXPECT_EQ(ours.join(u','), server);
    EXPECT_GT(ours.size(), 1000);
}

// What follows 'ana' in a login or 'R' in an RG: characters that make it look like another.
const char32_t kLookAlikes[] = {0x034F, 0x061C, 0x115F,  0x3164, 0xFFA0,  0x2800, 0xFE0F,
                                0x180B, 0x17B4, 0xE0061, 0xFFF9, 0x1D173, 0x0430, 0xFF41,
                                0x00A0, 0x200B, 0x2028,  0xE000, 0x0378,  0x20DD, 0x0040};

// A login and an RG with each look-alike: the data module, offline, refuses it with the words the
// server refuses it with when the call reaches it.
TEST(Identifiers, ALookAlikeLoginOrRgIsRefusedAsTheServerRefusesIt) {
    Tdmbd2 server, m;
    MakeOffline(m);
    struct Field {
        TStoredProc* ours;
        QString procedure;
        int params;
        QString before, after, field, parameter;
        QStringList others; // the values of the parameters after the identifier
    } const fields[] = {
        {m.spCadLogin,
         u"SPLOGIN"_qs,
         3,
         u"ana"_qs,
         u"x"_qs,
         u"O login do usuário"_qs,
         u"login"_qs,
         {u"Ana"_qs, u"$2b$12$3PKj9vubr.4mYBSn4hlbAeXJEZPBHpd2vGVVytF4X/IX5A1ELi0xy"_qs}},
        {m.spCadDetento,
         u"SPCADDETENTO"_qs,
         23,
         u"R"_qs,
         u"1"_qs,
         u"O RG do detento"_qs,
         u"rgp"_qs,
         {u"Nome"_qs}},
    };
    for (const Field& f : fields) {
        const std::unique_ptr<TStoredProc> raw = Raw(server, f.procedure, f.params);
        for (const char32_t c : kLookAlikes) {
            const QString text = f.before + Char(c) + f.after;
            SCOPED_TRACE((f.parameter + u' ' + QString::number(c, 16)).toStdString());
            for (TStoredProc* sp : {f.ours, raw.get()}) {
                sp->Param(0).SetAsString(text);
                for (int i = 0; i < f.others.size(); ++i)
                    sp->Param(i + 1).SetAsString(f.others[i]);
            }
            const QString expected = u"%1 não pode conter %2. [%3]"_qs.arg(
                f.field, identifier::RefusedCharacter(text), f.parameter);
            EXPECT_EQ(Refused(*f.ours), expected);
            EXPECT_EQ(Refused(*raw), expected);
        }
    }
    EXPECT_EQ(AdminScalar(u"select count(*) from ostravel.usuario where login like 'ana%x'"_qs),
              u"0"_qs);
}

// The rule's own refusals, and the texts it leaves to the server's other rules (blank at either
// end, too long), which the server refuses with their own messages.
TEST(Identifiers, TheRefusalNamesTheCharacterAndWhy) {
    struct Case {
        QString text;
        QString refused;
    } const cases[] = {
        {u"joão.açaí-42_x y"_qs, {}},
        {u"ana\u3164"_qs, u"o caractere U+3164 (de outra escrita que não a latina)"_qs},
        {u"\u3164\u3164"_qs, u"o caractere U+3164 (de outra escrita que não a latina)"_qs},
        {u"an\u0430"_qs, u"o caractere U+0430 (de outra escrita que não a latina)"_qs},
        {u"\uff41na"_qs, u"o caractere U+FF41 (variante de 'a')"_qs},
        {u"ana"_qs + Char(0xE0061),
         u"o caractere U+E0061 (caractere de formatação, que não se vê)"_qs},
        {u"ana\u034f"_qs, u"o caractere U+034F (marca que se combina com o caractere anterior)"_qs},
        {u"ana\u2800"_qs,
         u"o caractere U+2800 (só letras latinas, algarismos, espaço, '.', '-' e '_')"_qs},
        {u"ana\u0301"_qs, u"o caractere U+0301 (marca que se combina com o caractere anterior)"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(identifier::RefusedCharacter(c.text), c.refused) << c.text.toStdString();
        EXPECT_EQ(AdminScalar(u"select ostravel.caractere_recusado(?)"_qs, {c.text}), c.refused)
            << c.text.toStdString();
    }
    Tdmbd2 m;
    const QString tooLong = u"\u3164"_qs.repeated(51);
    for (const QString& login : {u" ana\u3164"_qs, u"ana\u3164 "_qs, tooLong}) {
        m.spCadLogin->Param(0).SetAsString(login);
        m.spCadLogin->Param(1).SetAsString(u"Ana"_qs);
        m.spCadLogin->Param(2).SetAsString(u"abc"_qs);
        const QString reason = Refused(*m.spCadLogin);
        EXPECT_TRUE(reason.contains(u"espaços"_qs) || reason.contains(u"no máximo 50"_qs))
            << reason.toStdString();
    }
}

// A login typed with a combining accent is the one stored with the precomposed letter; names go
// in form C.
TEST(Identifiers, TextsGoInNormalisationFormC) {
    Tdmbd2 m;
    const QString n = QString::number(UniqueNumber());
    const QString precomposed = u"an\u00e1"_qs + n, decomposed = u"ana\u0301"_qs + n;
    m.spCadLogin->Param(0).SetAsString(precomposed);
    m.spCadLogin->Param(1).SetAsString(u"Jose\u0301"_qs);
    m.spCadLogin->Param(2).SetAsString(u"abc"_qs);
    EXPECT_EQ(Refused(*m.spCadLogin), QString());
    m.spCadLogin->Param(0).SetAsString(decomposed);
    EXPECT_EQ(Refused(*m.spCadLogin),
              u"Já existe um usuário com o login '%1'. [login]"_qs.arg(precomposed));
    EXPECT_EQ(AdminQuery(u"select login, nome from ostravel.usuario where login like ?"_qs,
                         {u"%"_qs + n}),
              (std::vector<QStringList>{{precomposed, u"José"_qs}}));

    m.spCadLocaliz->Param(0).SetAsInteger(n.toInt());
    m.spCadLocaliz->Param(1).SetAsString(u"Pavilha\u0303o"_qs);
    EXPECT_EQ(Refused(*m.spCadLocaliz), QString());
    EXPECT_EQ(
        AdminScalar(u"select nome from ostravel.localizacao where numlocaliz = ?::integer"_qs, {n}),
        u"Pavilhão"_qs);
}

} // namespace
