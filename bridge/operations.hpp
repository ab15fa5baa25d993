#pragma once
// The operation table: one named row per page operation, with its execution mode.

#include "bridge/arguments.hpp"
#include "bridge/reponse.hpp"
#include "bridge/services.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tessane {

enum class Mode : std::uint8_t {
    filPrincipal,     // runs in the message handler; replies before it returns
    arrierePlan,      // arguments read on the main thread, work on a worker, reply on the main loop
    tacheAsynchrone,  // the same on the task threads, for long network work
    panneau,          // shows a panel; replies from its completion
};

using Ouverture = std::function<void(Repondeur)>;

// Each row fills the one function its mode uses; every function reads its arguments in
// the row's order, the document ("b64") first.
struct Operation {
    std::string_view nom;
    Mode mode;
    Valeur (*executer)(Services&, Arguments const&) = nullptr;   // filPrincipal
    Calcul (*preparer)(Services&, Arguments const&) = nullptr;   // arrierePlan, tacheAsynchrone
    Ouverture (*ouvrir)(Services&, Arguments const&) = nullptr;  // panneau
    // On the main thread, right after a success reply has been sent (tacheAsynchrone only).
    void (*apres)(Services&) = nullptr;

    [[nodiscard]] constexpr bool complete() const noexcept
    {
        switch (mode) {
        case Mode::filPrincipal:
            return executer != nullptr && preparer == nullptr && ouvrir == nullptr && apres == nullptr;
        case Mode::arrierePlan:
            return executer == nullptr && preparer != nullptr && ouvrir == nullptr && apres == nullptr;
        case Mode::tacheAsynchrone: return executer == nullptr && preparer != nullptr && ouvrir == nullptr;
        case Mode::panneau: return executer == nullptr && preparer == nullptr && ouvrir != nullptr && apres == nullptr;
        }
        return false;
    }
};

// The page's operations.
[[nodiscard]] std::span<Operation const> operations() noexcept;

}  // namespace tessane
