// ---- Appended by the page benchmark to the start script of a copy of the bundle. ----
// With the benchmark's 10,000 entries loaded: opens the journal and filters it, timing each
// up to the layout that shows the result; then times a save of the whole data through the
// page's own save path against `enregistrer` of the same text alone. The timings (ms) go back
// through the channel as the data text, marked "fini".
(async () => {
  const { lireDonnees, ecrireDonnees } = await import("./logic/donnees.js");
  const { Etat } = await import("./core/etat.js");
  const { appeler } = await import("./core/pont.js");
  const attendre = async (condition, delai = 60000) => {
    const fin = performance.now() + delai;
    while (!condition()) {
      if (performance.now() > fin) throw new Error("délai dépassé");
      await new Promise((r) => setTimeout(r, 5));
    }
  };
  const mise = () => document.body.getBoundingClientRect();
  const table = () => document.getElementById("table-journal");
  const resultats = { ouverture: [], filtre: [], sauvegarde: [], enregistrer: [], serialisation: [] };
  try {
    await attendre(() => document.getElementById("vue").dataset.vue);
    for (let i = 0; i < 12; i++) {
      location.hash = "#dossier";
      await attendre(() => document.getElementById("vue").dataset.vue === "dossier" && !table());
      await new Promise((r) => setTimeout(r, 50));
      const debut = performance.now();
      location.hash = "#rapports?rapport=journal";
      await new Promise((resolu, rejete) => {
        const minuterie = setTimeout(() => rejete(new Error("le journal ne s’est pas affiché en 60 s")), 60000);
        const voir = () => {
          if (table()?.dataset.lignes === undefined) return;
          observateur.disconnect();
          clearTimeout(minuterie);
          resolu();
        };
        const observateur = new MutationObserver(voir);
        observateur.observe(document.getElementById("vue"), { childList: true, subtree: true, attributes: true });
        voir();
      });
      mise();
      if (i >= 2) resultats.ouverture.push(performance.now() - debut);
    }
    const filtre = document.getElementById("filtre-journal");
    const textes = ["606", "Papeterie", "0042", "", "12,50", "Loyer", "2025-03", ""];
    for (let tour = 0; tour < 3; tour++) {
      for (const texte of textes) {
        const debut = performance.now();
        filtre.value = texte;
        filtre.dispatchEvent(new Event("input", { bubbles: true }));
        mise();
        resultats.filtre.push(performance.now() - debut);
        await new Promise((r) => setTimeout(r, 20));
      }
    }
  } catch (e) {
    resultats.erreur = String(e?.message ?? e);
  }
  try {
    const doc = lireDonnees(await appeler("charger"));
    const etat = new Etat(doc, () => {});
    const texte = ecrireDonnees(doc);
    resultats.octets = new Blob([texte]).size;
    // The disk's flushes vary a lot from one save to the next: many pairs, each step after a
    // pause, so that neither side inherits the other's leftover work.
    const temps = async (serie, travail) => {
      await new Promise((r) => setTimeout(r, 40));
      const debut = performance.now();
      await travail();
      resultats[serie].push(performance.now() - debut);
    };
    for (let i = 0; i < 16; i++) {
      await temps("enregistrer", () => appeler("enregistrer", { texte }));
      await temps("sauvegarde", () =>
        etat.modifier((d) => {
          d.reglages.sauvegardesGardees = 30 + (i % 2);
        }),
      );
      await temps("serialisation", () => ecrireDonnees(doc));
    }
  } catch (e) {
    resultats.erreur = String(e?.message ?? e);
  }
  await appeler("enregistrer", { texte: JSON.stringify({ fini: true, resultats }) });
})();
