// password_hash_tool make | verify HASH: the password is the first line of standard input
// (UTF-8). make prints its hash as the programs make it (BcryptHash); verify prints "match" or
// "differs" as the crypt library finds it against HASH. The Windows side of password_hash.sh.
#include "data/PasswordHash.h"
#include "platform/core/Exception.h"

#include <QByteArray>
#include <QString>

#include <crypt.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "make" && argc == 2) || (mode == "verify" && argc == 3))) {
        std::fputs("usage: password_hash_tool make | verify HASH (the password on stdin)\n",
                   stderr);
        return 2;
    }
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const QString password = QString::fromUtf8(line);
    if (mode == "make") {
        try {
            std::puts(password::BcryptHash(password).toLatin1().constData());
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    auto data = std::make_unique<crypt_data>();
    const char* again = crypt_r(password.toUtf8().constData(), argv[2], data.get());
    std::puts(again && std::strcmp(again, argv[2]) == 0 ? "match" : "differs");
    return 0;
}
