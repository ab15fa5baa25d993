#pragma once
// The watcher that reopens the application once the running process has ended.

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace tessane {

// Run by "/bin/sh -c" with the bundle as $0 and the process to wait for as $1; both travel
// as arguments, so spaces and quotes in the bundle's path reach it intact.
inline constexpr std::string_view SCRIPT_VEILLEUR =
    R"(while /bin/kill -0 "$1" 2>/dev/null; do /bin/sleep 0.2; done; exec "$0"/tessane)";

// Starts the watcher for `bundle` and the process `attendu`, its input and output those of
// this process. Its id, or nothing (-1) when it could not be started.
[[nodiscard]] pid_t lancerVeilleur(std::filesystem::path const& bundle, pid_t attendu) noexcept;

}  // namespace tessane
