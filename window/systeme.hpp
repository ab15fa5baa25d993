#pragma once
// Handing an address to the desktop: its default handler for the scheme (browser, mail
// program, file browser).

#include <string>

namespace tessane {

// Whether the desktop accepted to open it.
[[nodiscard]] bool ouvrirAvecLeSysteme(std::string const& adresse) noexcept;

}  // namespace tessane
