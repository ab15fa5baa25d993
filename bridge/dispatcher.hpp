#pragma once
// The receiving end of the page's channel: checks each message, runs its row and
// answers it exactly once.

#include "bridge/operations.hpp"
#include "product/pages_chemins.hpp"

#include <cstddef>
#include <string>

namespace tessane {

// Who posted the message: facts the web engine gives about the sending frame.
struct Expediteur {
    bool principal = false;  // the page's top-level frame
    std::string protocole;   // the scheme of the sending document's origin: SCHEMA_PAGES is accepted
};

// The deepest body accepted, the body itself being level 1. The page's bodies are flat; a
// deeper one is refused before anything walks it, so that no recursive copy, comparison or
// dump of a hostile body can run past the stack.
inline constexpr std::size_t PROFONDEUR_MAX = 64;

void recevoir(Services& services, nlohmann::json const& corps, Expediteur const& expediteur, Repondeur repondeur,
              std::span<Operation const> table = operations());

}  // namespace tessane
