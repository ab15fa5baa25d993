// ---- Appended by the end-to-end test to the start script of a copy of the bundle. ----
// A company over two years, 2025 and 2026, with entries of 2026 validated before 2025 is
// closed: closes 2025 from the closing screen, finds it locked when an entry is dated back into
// it, validates the 2026 draft, reopens 2025 with a reason and closes it again, then exports
// 2026 as the reports screen does. Steps and results as in pilote.js.
(async () => {
  const { appeler } = await import("./core/pont.js");
  const resultats = { etapes: [] };
  const { attendre, $, texteDe, bouton, saisir, aller, confirmer, etapes } = await import("./essai-outils.js");
  const etape = etapes(resultats);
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
