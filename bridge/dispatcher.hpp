#pragma once
// The receiving end of the page's channel: checks each message, runs its row and
// answers it exactly once.

#include "bridge/operations.hpp"

#include <string>

namespace tessane {

// Who posted the message: facts the web engine gives about the sending frame.
struct Expediteur {
    bool principal = false;  // the page's top-level frame
    std::string protocole;   // the scheme of the sending document's origin
};

inline constexpr std::string_view SCHEMA_PAGES = "compta";

void recevoir(Services& services, nlohmann::json const& corps, Expediteur const& expediteur, Repondeur repondeur,
              std::span<Operation const> table = operations());

}  // namespace tessane
