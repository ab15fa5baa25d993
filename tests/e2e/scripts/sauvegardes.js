// ---- Appended by the end-to-end test to the start script of a copy of the bundle. ----
// Backups with their documents, in two runs the test sets up. "ancien": the books and their
// document are on this computer; the page's own daily backup is awaited. "nouveau": a fresh
// installation whose backup folder is that same key; the day's backup is read before anything
// else, then restored from the backups view, and the document is opened.
// Each step opens "essai/etape-<name>.txt"; what the page saw is saved at the end as
// {"fini": true, "resultats": …}.
(async () => {
  const { appeler } = await import("./core/pont.js");
  const auto = await import("./core/sauvegarde-auto.js");
  const resultats = { etapes: [] };
  const { pause, attendre, $, texteDe, bouton, aller, etapes } = await import("./essai-outils.js");
  const etape = etapes(resultats);

  try {
    await attendre(() => $("vue").dataset.vue, "la première vue");
    const { phase, nom } = await (await fetch("essai/parametres.json")).json();

    if (phase === "ancien") {
      // The backup made at start-up, documents included.
      const fait = await attendre(() => {
        const { enCours, reussite, erreur } = auto.etatSauvegardeAuto();
        if (erreur) throw new Error(erreur.message);
        return !enCours && reussite?.fichiers ? reussite : null;
      }, "la sauvegarde automatique");
      resultats.fichiers = fait.fichiers;
      await etape("sauvegarde");
    } else {
      // Whatever the start-up's automatic backup did, it is over.
      await pause(1500);
      await attendre(() => !auto.etatSauvegardeAuto().enCours, "la fin de la sauvegarde automatique");
      resultats.avant = await appeler("secoursLire", { nom, origine: "dossier" });

      await aller("#sauvegardes", "sauvegardes");
      const restaurer = await attendre(() => {
        const ligne = [...($("sauvegardes-liste")?.querySelectorAll("li") ?? [])].find((li) =>
          li.textContent.includes(nom),
        );
        return ligne && bouton("Restaurer", ligne);
      }, "la sauvegarde à restaurer");
      restaurer.click();
      const confirmation = await attendre(() => document.querySelector("dialog[open]"), "la confirmation");
      bouton("Restaurer", confirmation).click();
      await attendre(() => /Sauvegarde restaurée/.test(texteDe("sauvegardes-message")), "la restauration", 30000);
      resultats.restauration = texteDe("sauvegardes-message");
      resultats.classeRestauration = $("sauvegardes-message").className;
      await etape("restaure");

      await aller("#documents", "documents");
      resultats.presents = await appeler("fichiersPresents", { ids: ["doc-1"] });
      await attendre(() => $("documents-titre-completude"), "les pièces manquantes");
      // The view asks which files are here once it is up, then draws again.
      await pause(1000);
      resultats.completude = texteDe("documents-completude");
      const voir = await attendre(
        () => document.querySelector('button[data-action="voir"][data-id="doc-1"]'),
        "le bouton du document",
      );
      voir.click();
      await attendre(
        () => !$("documents-apercu").hidden && $("documents-apercu").querySelector("iframe, img"),
        "l’aperçu du document",
      );
      resultats.apercu = texteDe("documents-apercu-titre");
      resultats.message = texteDe("documents-message");
      await etape("document");
    }
  } catch (e) {
    resultats.erreur = `${e?.message ?? e} (après ${resultats.etapes.join(", ")})`;
  }
  // The page's own saves of the day's news are over before the results take the data file.
  await pause(500);
  await appeler("enregistrer", { texte: JSON.stringify({ fini: true, resultats }) });
})();
