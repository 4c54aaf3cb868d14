/*
 * Passes the command line to RunQuelbrin and returns its exit code.
 */
#include "login_app/QuelbrinStartup.h"

int main(int argc, char** argv) {
    return RunQuelbrin(argc, argv);
}
