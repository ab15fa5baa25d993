#pragma once
// Small owners for GLib: a GObject reference released with its owner, and a C++ callable
// connected to a signal, owned by the connection and never letting an exception through.

#include <glib-object.h>
#include <memory>
#include <type_traits>
#include <utility>

namespace tessane {

struct LacherObjet {
    void operator()(gpointer objet) const noexcept { g_object_unref(objet); }
};
// Owns one reference: take it from a function that gives one, or from g_object_ref.
template <typename T>
using Objet = std::unique_ptr<T, LacherObjet>;

template <typename T>
[[nodiscard]] Objet<T> garder(T* objet) noexcept
{
    return Objet<T>{objet};
}
// A new reference to an object the caller does not own.
template <typename T>
[[nodiscard]] Objet<T> referencer(T* objet) noexcept
{
    return Objet<T>{static_cast<T*>(g_object_ref(objet))};
}

namespace detail {

template <typename Signature>
struct Appel;

template <typename Retour, typename... Arguments>
struct Appel<Retour(Arguments...)> {
    template <typename Fonction>
    static Retour executer(Arguments... arguments, gpointer donnee) noexcept
    {
        try {
            return (*static_cast<Fonction*>(donnee))(arguments...);
        } catch (...) {
            // Nothing may unwind through GLib.
            if constexpr (!std::is_void_v<Retour>) return Retour{};
        }
    }
};

}  // namespace detail

// Connects `fonction` to `signal`, whose handler is `Signature` less its final user data:
//   connecter<void(GtkDialog*, gint)>(dialogue, "response", [](GtkDialog*, gint code) { … });
// The connection owns the callable and frees it when it is disconnected or its object dies.
template <typename Signature, typename Fonction>
gulong connecter(gpointer objet, char const* signal, Fonction fonction)
{
    return g_signal_connect_data(
        objet, signal, G_CALLBACK((&detail::Appel<Signature>::template executer<Fonction>)),
        new Fonction(std::move(fonction)), [](gpointer d, GClosure*) noexcept { delete static_cast<Fonction*>(d); },
        GConnectFlags{});
}

}  // namespace tessane
