#pragma once
// The floors: the same work as the program's, done with bare system calls and nothing else.

#include <filesystem>
#include <string>
#include <string_view>

namespace tessane::banc {

// open, write, fdatasync, close, then rename onto `cible`, from a temporary beside it.
void ecrireNu(std::filesystem::path const& cible, std::string_view octets);

// open, fsync, close of a folder: what makes a rename in it durable.
void synchroniserDossierNu(std::filesystem::path const& dossier);

// open, fstat, then read of the whole file into a string of its size.
[[nodiscard]] std::string lireNu(std::filesystem::path const& chemin);

}  // namespace tessane::banc
