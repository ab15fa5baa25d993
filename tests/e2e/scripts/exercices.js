// ---- Appended by the end-to-end test to the start script of a copy of the bundle. ----
// A company over two years, 2025 and 2026, with entries of 2026 validated before 2025 is
// closed: closes 2025 from the closing screen, finds it locked when an entry is dated back into
// it, validates the 2026 draft, reopens 2025 with a reason and closes it again, then exports
// 2026 as the reports screen does. Steps and results as in pilote.js.
(async () => {
  const { appeler } = await import("./core/pont.js");
  const resultats = { etapes: [] };
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  const attendre = async (condition, quoi, delai = 60000) => {
    const fin = performance.now() + delai;
    for (;;) {
      const v = condition();
      if (v) return v;
      if (performance.now() > fin) throw new Error(`attente dépassée : ${quoi}`);
      await pause(50);
    }
  };
  const $ = (id) => document.getElementById(id);
  const texteDe = (id) => $(id)?.textContent ?? "";
  const bouton = (texte, dans = document) =>
    [...dans.querySelectorAll("button")].find((b) => b.textContent.trim() === texte && !b.disabled);
  const saisir = (champ, valeur) => {
    champ.focus();
    champ.value = valeur;
    champ.dispatchEvent(new Event("input", { bubbles: true }));
    champ.dispatchEvent(new Event("change", { bubbles: true }));
  };
  const aller = async (adresse, vue) => {
    location.hash = adresse;
    await attendre(() => $("vue").dataset.vue === vue, `la vue ${vue}`);
    await pause(300);
  };
  const confirmer = async (oui) => {
    const dialogue = await attendre(() => document.querySelector("dialog[open]"), "la confirmation");
    bouton(oui, dialogue).click();
  };
  const etape = async (nom, { suite = false } = {}) => {
    resultats.etapes.push(nom);
    await fetch(`essai/etape-${nom}.txt`).catch(() => {});
    if (!suite) return;
    const fin = performance.now() + 120000;
    while (performance.now() < fin) {
      const r = await fetch(`essai/suite-${nom}.txt`).catch(() => null);
      if (r?.ok) return;
      await pause(100);
    }
    throw new Error(`le test n’a pas donné la suite après ${nom}`);
  };
  const cloturer = async () => {
    await aller("#cloture", "cloture");
    (await attendre(() => bouton("Clôturer l’exercice"), "le bouton de clôture")).click();
    await confirmer("Clôturer");
    return attendre(
      () => /^Exercice clôturé/.test(texteDe("cloture-message")) && texteDe("cloture-message"),
      "la clôture",
    );
  };

  try {
    await attendre(() => $("vue").dataset.vue, "la première vue");

    await aller("#cloture", "cloture");
    await attendre(() => $("cloture-controles"), "la liste de contrôle");
    resultats.controles = [...$("cloture-controles").querySelectorAll("li")].map((li) => [
      li.dataset.controle,
      li.className,
    ]);
    await etape("controles", { suite: true });

    resultats.cloture = await cloturer();
    await etape("cloture", { suite: true });

    // The 2026 draft dated back into 2025 is refused; on its own date it takes the next number.
    await aller("#ecritures?id=brouillon-fournitures", "ecritures");
    await attendre(() => $("saisie-valider"), "le brouillon");
    saisir($("saisie-date"), "30/12/2025");
    $("saisie-valider").click();
    resultats.verrou = await attendre(
      () => document.querySelector("#vue .erreur")?.textContent,
      "le refus dans l’exercice clôturé",
    );
    saisir($("saisie-date"), "02/03/2026");
    $("saisie-valider").click();
    await attendre(() => $("vue").dataset.vue === "ecritures" && !$("saisie-valider"), "la liste des écritures");

    await aller("#cloture", "cloture");
    saisir(await attendre(() => $("cloture-motif"), "le motif"), "Facture de décembre reçue en retard");
    bouton("Rouvrir l’exercice").click();
    await confirmer("Rouvrir");
    await attendre(() => texteDe("cloture-message") === "Exercice rouvert.", "la réouverture");
    await etape("rouvert", { suite: true });

    resultats.secondeCloture = await cloturer();

    const { lireDonnees } = await import("./logic/donnees.js");
    const { exporterFEC } = await import("./logic/fec.js");
    const entreprise = lireDonnees(await appeler("charger")).entreprises[0];
    resultats.fec = exporterFEC(entreprise, { debut: "2026-01-01", cloture: "2026-12-31" });
  } catch (e) {
    resultats.erreur = `${e?.message ?? e} (après ${resultats.etapes.join(", ")})`;
  }
  resultats.donnees = await appeler("charger");
  await appeler("enregistrer", { texte: JSON.stringify({ fini: true, resultats }) });
})();
