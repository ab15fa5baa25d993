// ---- Appended by the end-to-end test to the start script of a copy of the bundle. ----
// Drops the electronic invoice the test made on the received-invoice view of a company that
// exists already and knows the supplier, keeps what the form shows, records the purchase and
// validates its draft. Steps and results as in pilote.js.
(async () => {
  const { appeler } = await import("./core/pont.js");
  const resultats = { etapes: [] };
  const { attendre, $, texteDe, saisir, aller, etapes } = await import("./essai-outils.js");
  const etape = etapes(resultats);

  try {
    await attendre(() => $("vue").dataset.vue, "la première vue");
    await aller("#facture", "facture");
    const octets = await (await fetch("essai/facture.pdf")).blob();
    const transfert = new DataTransfer();
    transfert.items.add(new File([octets], "facture-x.pdf", { type: "application/pdf" }));
    $("facture-depot").dispatchEvent(
      new DragEvent("drop", { dataTransfer: transfert, bubbles: true, cancelable: true }),
    );
    await attendre(() => $("facture-ttc"), "le formulaire prérempli", 60000);

    const valeur = (cle) => $(`facture-${cle}`)?.value ?? null;
    resultats.marque = texteDe("facture-electronique");
    resultats.lu = Object.fromEntries(["fournisseur", "numero", "date", "ttc", "iban"].map((c) => [c, valeur(c)]));
    resultats.lu.lignes = [...document.querySelectorAll(".facture-ligne")].map((_, i) =>
      ["taux", "ht", "tva"].map((c) => valeur(`${c}-${i}`)),
    );
    // Each field says where its value came from, to the eye and to a screen reader.
    resultats.aides = [
      ...new Set(
        [...document.querySelectorAll(".facture-formulaire input[type=text]")].map(
          (e) => document.getElementById(e.getAttribute("aria-describedby") ?? "")?.textContent ?? "",
        ),
      ),
    ];
    // The supplier is known: the account chosen for its last invoice is offered again.
    resultats.compte = valeur("compte");
    await etape("facture", { suite: true });

    $("facture-valider").click();
    await attendre(
      () => $("facture-suivante") || document.querySelector("#facture-resultat .erreur, #facture-travail .erreur"),
      "la facture enregistrée",
    );
    resultats.validation = texteDe("facture-resultat") || texteDe("facture-travail");
    $("facture-verifier")?.click();
    await attendre(() => $("saisie-valider"), "le brouillon de la facture");
    $("saisie-valider").click();
    await attendre(() => $("ecritures-liste"), "la liste des écritures");
  } catch (e) {
    resultats.erreur = `${e?.message ?? e} (après ${resultats.etapes.join(", ")})`;
  }
  resultats.donnees = await appeler("charger");
  await appeler("enregistrer", { texte: JSON.stringify({ fini: true, resultats }) });
})();
