#pragma once
// Where symbolic links lead inside a folder tree: an unpacked package or a bundle must not
// reach anything outside itself through a link.

#include <filesystem>

namespace tessane {

// Whether `relatif`, taken from `racine` and with every link on the way followed as the
// disk holds it now, stays inside `racine`. A link with an absolute target, a ".." above
// the root or a loop of links leaves. Missing components are taken as plain names.
[[nodiscard]] bool resteDans(std::filesystem::path const& racine, std::filesystem::path const& relatif) noexcept;

}  // namespace tessane
