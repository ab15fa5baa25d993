// ---- Appended by the end-to-end test to the start script of a copy of the bundle. ----
// Works through the real page as a user would: creates a company, drops the invoice the test
// drew, corrects the supplier, validates, looks for the entry in the journal and for the
// document among the attachments, exports the legal file, makes a backup and restores it.
// Each step opens "essai/etape-<name>.txt", which the test sees; where the test has work to
// do (a picture, a panel), the page waits until the test writes "essai/suite-<name>.txt".
// What the page saw is saved at the end as {"fini": true, "resultats": …}.
(async () => {
  const { appeler } = await import("./core/pont.js");
  const resultats = { etapes: [] };
  const { pause, attendre, $, texteDe, bouton, saisir, aller, etapes } = await import("./essai-outils.js");
  // Tells the test where the page is, and waits for its go-ahead when asked to.
  const etape = etapes(resultats);

  try {
    await attendre(() => $("vue").dataset.vue, "la première vue");
    const parametres = await (await fetch("essai/parametres.json")).json();

    // A company.
    await aller("#dossier", "dossier");
    await attendre(() => $("dossier-nom"), "le formulaire du dossier");
    saisir($("dossier-nom"), parametres.entreprise);
    saisir($("dossier-siren"), parametres.siren);
    saisir($("dossier-regime"), "reel");
    saisir($("dossier-tva"), "reel-normal");
    $("dossier-creer").click();
    await attendre(
      () => [...$("entreprise").options].some((o) => o.textContent === parametres.entreprise),
      "le dossier créé",
    );
    await etape("dossier");

    // The invoice, dropped on the reading zone as a file from the desktop.
    await aller("#facture", "facture");
    const octets = await (await fetch("essai/facture.pdf")).blob();
    const fichier = new File([octets], "facture-papeterie.pdf", { type: "application/pdf" });
    const transfert = new DataTransfer();
    transfert.items.add(fichier);
    $("facture-depot").dispatchEvent(
      new DragEvent("drop", { dataTransfer: transfert, bubbles: true, cancelable: true }),
    );
    await attendre(() => $("facture-ttc"), "le formulaire prérempli", 120000);
    await pause(1500);
    resultats.lu = Object.fromEntries(
      ["fournisseur", "numero", "date", "ttc", "iban"].map((c) => [c, $(`facture-${c}`)?.value ?? null]),
    );
    saisir($("facture-fournisseur"), parametres.fournisseur);
    // A new supplier: the user picks the expense account once; it is remembered for next time.
    saisir($("facture-compte"), parametres.compte);
    await etape("facture", { suite: true });
    $("facture-valider").click();
    // A likely duplicate would ask first; none is expected here.
    await attendre(
      () => $("facture-suivante") || document.querySelector("#facture-resultat .erreur, #facture-travail .erreur"),
      "la facture validée",
      60000,
    );
    resultats.validation = texteDe("facture-resultat") || texteDe("facture-travail");
    // The invoice is a draft until the user has looked at its lines and validated it.
    $("facture-verifier")?.click();
    await attendre(() => $("saisie-valider"), "le brouillon de la facture");
    $("saisie-valider").click();
    await attendre(() => $("ecritures-liste"), "la liste des écritures");

    // The journal shows the entry.
    await aller("#rapports?rapport=journal", "rapports");
    await attendre(() => $("table-journal"), "le journal");
    resultats.journal = $("table-journal").textContent;
    await etape("journal", { suite: true });

    // The attachments list the document.
    await aller("#documents", "documents");
    await attendre(() => $("documents-liste"), "la liste des documents");
    resultats.documents = $("documents-liste").textContent;

    // The legal export, through the save panel the test answers.
    await aller("#rapports?rapport=fec", "rapports");
    const exporter = await attendre(() => bouton("Exporter le FEC"), "le bouton du FEC");
    exporter.click();
    await etape("fec", { suite: true });
    await pause(500);
    resultats.fec = $("vue").textContent;

    // A backup, then a change, then the backup restored.
    await aller("#sauvegardes", "sauvegardes");
    await attendre(
      () => $("sauvegardes-maintenant") && !$("sauvegardes-maintenant").disabled,
      "le bouton de sauvegarde",
    );
    $("sauvegardes-maintenant").click();
    await attendre(() => /vemo-auto-/.test(texteDe("sauvegardes-message")), "la sauvegarde écrite");
    resultats.sauvegarde = texteDe("sauvegardes-message");
    resultats.nomSauvegarde = /vemo-auto-[0-9-]+\.json/.exec(resultats.sauvegarde)?.[0] ?? "";
    await aller("#dossier", "dossier");
    await attendre(() => $("compte-numero"), "le plan comptable");
    saisir($("compte-numero"), "628100");
    saisir($("compte-intitule"), "Compte ajouté après la sauvegarde");
    $("compte-ajouter").click();
    await attendre(() => document.querySelector('[data-compte="628100"]'), "le compte ajouté");
    await etape("modifie");
    await aller("#sauvegardes", "sauvegardes");
    // The backup just made: today's, in the chosen folder.
    const restaurer = await attendre(() => {
      const ligne = [...$("sauvegardes-liste").querySelectorAll("li")].find((li) =>
        li.textContent.includes(resultats.nomSauvegarde),
      );
      return ligne && bouton("Restaurer", ligne);
    }, "la sauvegarde à restaurer");
    restaurer.click();
    const confirmation = await attendre(() => document.querySelector("dialog[open]"), "la confirmation");
    bouton("Restaurer", confirmation).click();
    await attendre(() => /Sauvegarde restaurée/.test(texteDe("sauvegardes-message")), "la restauration", 30000);
    resultats.restauration = texteDe("sauvegardes-message");
    await etape("restaure", { suite: true });
  } catch (e) {
    resultats.erreur = `${e?.message ?? e} (après ${resultats.etapes.join(", ")})`;
  }
  resultats.donnees = await appeler("charger");
  await appeler("enregistrer", { texte: JSON.stringify({ fini: true, resultats }) });
})();
