// The program's entry point: the constants are fixed at build time, the folder locations
// come from the platform; `Appli` does the rest.

#include "window/appli.hpp"

#include <csignal>

int main()
{
    // A file-size limit must give a write error, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    tessane::Appli appli{tessane::paquetDuProgramme()};
    return appli.executer();
}
