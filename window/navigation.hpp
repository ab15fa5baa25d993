#pragma once
// The navigation policy: what the web view may load, what goes to the desktop, and what is
// dropped; new windows are never created.

#include <cstdint>
#include <string_view>
#include <webkit2/webkit2.h>

namespace tessane {

enum class Decision : std::uint8_t { autoriser, confierAuSysteme, annuler };
enum class Cible : std::uint8_t { cadre, nouvelleFenetre };

// By the address's scheme, compared exactly. Blob documents are let through for frames: the
// web process extension keeps them out of the main frame, which only it can tell apart.
[[nodiscard]] Decision decider(std::string_view adresse, Cible cible) noexcept;

void brancherNavigation(WebKitWebView* vue);

}  // namespace tessane
