#pragma once
// `Pages`: answers the web view's requests for the "compta" scheme from the bundle's pages.

#include <filesystem>
#include <webkit2/webkit2.h>

namespace tessane {

class Pages {
public:
    explicit Pages(std::filesystem::path racine) : racine_(std::move(racine)) {}
    Pages(Pages const&) = delete;
    Pages& operator=(Pages const&) = delete;

    // Registers the scheme on the context: served by this object, which must outlive it,
    // and treated as a secure origin whose scripts may load modules and fetch.
    void enregistrer(WebKitWebContext* contexte);

private:
    static void requete(WebKitURISchemeRequest* requete, gpointer donnee) noexcept;
    void repondre(WebKitURISchemeRequest* requete) const;

    std::filesystem::path racine_;
};

}  // namespace tessane
