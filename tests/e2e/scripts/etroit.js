// ---- Appended by the end-to-end test to the start script of a copy of the bundle. ----
// At the window's minimum size, visits each view in turn: records whether the page is wider
// than the window (a horizontal scroll bar for the whole page) and whether every control has
// a name, then opens "essai/etape-<view>.txt" and waits for "essai/suite-<view>.txt", so that
// the test takes its picture.
(async () => {
  const { appeler } = await import("./core/pont.js");
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  const resultats = { vues: {} };
  const nomAccessible = (c) =>
    c.labels?.length > 0 ||
    c.getAttribute("aria-label") ||
    c.getAttribute("aria-labelledby") ||
    c.title ||
    (c.tagName === "BUTTON" && c.textContent.trim());
  try {
    const vues = await (await fetch("essai/vues.json")).json();
    for (const [id, adresse] of vues) {
      location.hash = adresse;
      for (let i = 0; document.getElementById("vue").dataset.vue !== id.split("-")[0]; i++) {
        if (i > 1200) throw new Error(`la vue ${id} ne s’est pas affichée`);
        await pause(50);
      }
      await pause(1200);
      const racine = document.documentElement;
      resultats.vues[id] = {
        largeur: racine.scrollWidth,
        fenetre: racine.clientWidth,
        sansNom: [...document.querySelectorAll("input:not([type=hidden]), select, textarea, button")]
          .filter((c) => c.offsetParent !== null && !nomAccessible(c))
          .map((c) => c.id || c.outerHTML.slice(0, 80)),
      };
      await fetch(`essai/etape-${id}.txt`).catch(() => {});
      for (let i = 0; i < 600 && !(await fetch(`essai/suite-${id}.txt`).catch(() => null))?.ok; i++) await pause(100);
    }
  } catch (e) {
    resultats.erreur = String(e?.message ?? e);
  }
  await appeler("enregistrer", { texte: JSON.stringify({ fini: true, resultats }) });
})();
