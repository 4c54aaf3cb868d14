#include "login_app/QuelbrinStartup.h"

int main(int argc, char** argv) {
    return login_app::RunQuelbrin(argc, argv);
}
