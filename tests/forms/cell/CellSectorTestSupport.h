#pragma once

// Helpers shared by the cell and sector form tests (both use the location list).

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/common/AdminDb.h"
#include "tests/forms/support/FormTestSupport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// A location of this test alone (a unique number unless given); returns its number.
inline QString InsertLocation(QString n = {}) {
    if (n.isEmpty())
        n = Num(UniqueNumber());
    AdminExec(u"insert into ostravel.localizacao (numlocaliz, nome) values (?::int, ?)"_qs,
              {n, u"Ala "_qs + n});
    return n;
}

// Shows the form once while the database refuses the password (the settings are read at each
// connect), and checks that the form was shown all the same.
inline void ShowWithWrongPassword(TForm& form) {
    qputenv("OSTRAVEL_DB_PASSWORD", "wrongpw");
    bool shown = false;
    WhileShown(form, [&] { shown = form.isVisible(); });
    qunsetenv("OSTRAVEL_DB_PASSWORD");
    EXPECT_TRUE(shown);
}

// Exactly one dialog: the default error display with the server's refusal, no password in it.
inline void ExpectOneLoginFailureShown() {
    ASSERT_EQ(Dialogs().shown.size(), 1u);
    const ui::DialogRequest& shown = Dialogs().shown[0];
    EXPECT_EQ(shown.kind, ui::DialogRequest::Kind::ApplicationError);
    EXPECT_TRUE(shown.text.contains(u"password authentication failed"_qs))
        << shown.text.toStdString();
    EXPECT_FALSE(shown.text.contains(u"wrongpw"_qs));
}
