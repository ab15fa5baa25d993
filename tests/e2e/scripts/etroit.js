// ---- Appended by the end-to-end test to the start script of a copy of the bundle. ----
// At the window's minimum size, visits each view in turn: records whether the page is wider
// than the window (a horizontal scroll bar for the whole page), which debit and credit fields
// lie outside it (a table scrolled sideways) and whether every control has a name, then opens
// "essai/etape-<view>.txt" and waits for "essai/suite-<view>.txt", so that the test takes its
// picture. On the received-invoice view it first drops "essai/facture.pdf" and leaves the
// focus in the invoice number, emptied, for the test to pick its word back from the keyboard;
// where the focus went meanwhile is recorded.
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
  const $ = (id) => document.getElementById(id);
  const attendre = async (condition, quoi) => {
    for (let i = 0; !condition(); i++) {
      if (i > 2400) throw new Error(`attente dépassée : ${quoi}`);
      await pause(50);
    }
  };
  const deposerFacture = async () => {
    const octets = await (await fetch("essai/facture.pdf")).blob();
    const transfert = new DataTransfer();
    transfert.items.add(new File([octets], "facture.pdf", { type: "application/pdf" }));
    $("facture-depot").dispatchEvent(
      new DragEvent("drop", { dataTransfer: transfert, bubbles: true, cancelable: true }),
    );
    await attendre(() => $("facture-numero") && document.querySelector(".facture-mot"), "la facture lue");
    await pause(1000);
    const numero = $("facture-numero");
    numero.value = "";
    numero.dispatchEvent(new Event("input", { bubbles: true }));
    numero.focus();
    const trace = [];
    document.addEventListener("focusin", (e) =>
      trace.push(e.target.classList.contains("facture-mot") ? e.target.getAttribute("aria-label") : e.target.id),
    );
    return trace;
  };
  try {
    const vues = await (await fetch("essai/vues.json")).json();
    for (const [id, adresse] of vues) {
      location.hash = adresse;
      for (let i = 0; document.getElementById("vue").dataset.vue !== id.split("-")[0]; i++) {
        if (i > 1200) throw new Error(`la vue ${id} ne s’est pas affichée`);
        await pause(50);
      }
      await pause(1200);
      const trace = id === "facture" ? await deposerFacture() : null;
      const racine = document.documentElement;
      resultats.vues[id] = {
        largeur: racine.scrollWidth,
        fenetre: racine.clientWidth,
        sansNom: [...document.querySelectorAll("input:not([type=hidden]), select, textarea, button, [role=button]")]
          .filter((c) => c.offsetParent !== null && !nomAccessible(c))
          .map((c) => c.id || c.outerHTML.slice(0, 80)),
      };
      const montants = [...document.querySelectorAll("input[aria-label^='Débit'], input[aria-label^='Crédit']")];
      resultats.vues[id].montants = montants.length;
      resultats.vues[id].montantsHors = montants
        .filter((c) => c.getBoundingClientRect().left < 0 || c.getBoundingClientRect().right > racine.clientWidth)
        .map((c) => c.getAttribute("aria-label"));
      await fetch(`essai/etape-${id}.txt`).catch(() => {});
      for (let i = 0; i < 600 && !(await fetch(`essai/suite-${id}.txt`).catch(() => null))?.ok; i++) await pause(100);
      if (trace) resultats.clavier = { trace, numero: $("facture-numero").value };
    }
  } catch (e) {
    resultats.erreur = String(e?.message ?? e);
  }
  await appeler("enregistrer", { texte: JSON.stringify({ fini: true, resultats }) });
})();
