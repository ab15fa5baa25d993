#include "update/veilleur.hpp"

#include <spawn.h>
#include <string>
#include <vector>

extern char** environ;

namespace tessane {

pid_t lancerVeilleur(std::filesystem::path const& bundle, pid_t attendu) noexcept
{
    try {
        std::string const script{SCRIPT_VEILLEUR};
        auto const pid = std::to_string(attendu);
        std::vector<char*> argv{const_cast<char*>("/bin/sh"),      const_cast<char*>("-c"),
                                const_cast<char*>(script.c_str()), const_cast<char*>(bundle.c_str()),
                                const_cast<char*>(pid.c_str()),    nullptr};
        pid_t veilleur = -1;
        if (::posix_spawn(&veilleur, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return -1;
        return veilleur;
    } catch (...) {
        return -1;
    }
}

}  // namespace tessane
