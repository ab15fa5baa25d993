// The page's side of the "stockage" channel, installed in every document before its own
// scripts run. The extension evaluates this file to a function and calls it with its native
// sender, which knows the frame it was made for: what the page may change here is its own
// view of the channel, never who the native side thinks posted.
(function (envoyer) {
  "use strict";
  const Erreur = Error;
  const Promesse = Promise;
  const stockage = Object.freeze({
    postMessage(corps) {
      return new Promesse((resoudre, rejeter) => {
        envoyer(corps, resoudre, (texte) => rejeter(new Erreur(texte)));
      });
    },
  });
  // A frame's first empty document may hand its window to the next one, channel included.
  if (Object.getOwnPropertyDescriptor(window, "webkit")) return;
  Object.defineProperty(window, "webkit", {
    value: Object.freeze({ messageHandlers: Object.freeze({ stockage }) }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})
