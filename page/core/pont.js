// The page's side of the native channel: one message per operation, answered by a promise whose
// failure carries the native side's French sentence as its message.

const canal = window.webkit?.messageHandlers?.stockage;

export function appeler(op, arguments_ = {}) {
  if (!canal) return Promise.reject(new Error("Cette page doit être ouverte dans Tessane."));
  return canal.postMessage({ op, ...arguments_ });
}

// Standard base64 of a file or blob, without the data-URL prefix; the browser's own encoder is
// far faster than one written in script for documents of several megabytes.
export function versBase64(blob) {
  return new Promise((resolu, rejete) => {
    const lecteur = new FileReader();
    lecteur.onload = () => resolu(String(lecteur.result).slice(String(lecteur.result).indexOf(",") + 1));
    lecteur.onerror = () => rejete(new Error("Le fichier n’a pas pu être lu."));
    lecteur.readAsDataURL(blob);
  });
}

export function texteVersBase64(texte) {
  return versBase64(new Blob([texte], { type: "text/plain" }));
}

export async function depuisBase64(b64, type = "application/octet-stream") {
  const reponse = await fetch(`data:${type};base64,${b64}`);
  return new Blob([await reponse.arrayBuffer()], { type });
}
