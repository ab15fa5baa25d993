// Helpers of the end-to-end test pages: each scenario runs its cases, then saves what it saw
// through the channel itself as {"fini": true, "resultats": …}, which the test reads back.

export function canal() {
  return window.webkit.messageHandlers.stockage;
}

// The outcome of one message: {valeur} or {erreur}.
export async function appeler(corps) {
  try {
    return { valeur: await canal().postMessage(corps) };
  } catch (e) {
    return { erreur: e instanceof Error ? e.message : String(e) };
  }
}

export async function terminer(resultats) {
  await canal().postMessage({ op: "enregistrer", texte: JSON.stringify({ fini: true, resultats }) });
}

export const attendre = (ms) => new Promise((resoudre) => setTimeout(resoudre, ms));
