// The first page: shows the data text, lets the user change it and save it.

const stockage = window.webkit.messageHandlers.stockage;
const zone = document.getElementById("donnees");
const bouton = document.getElementById("enregistrer");
const etat = document.getElementById("etat");
const erreur = document.getElementById("erreur");

function montrerErreur(e) {
  erreur.textContent = e instanceof Error ? e.message : String(e);
  erreur.hidden = false;
}

function effacerErreur() {
  erreur.hidden = true;
  erreur.textContent = "";
}

async function charger() {
  try {
    const texte = await stockage.postMessage({ op: "charger" });
    zone.value = texte ?? "";
    etat.textContent = texte === null ? "Aucune donnée enregistrée pour l’instant." : "Données chargées.";
    zone.disabled = false;
    bouton.disabled = false;
  } catch (e) {
    etat.textContent = "Les données n’ont pas pu être chargées.";
    montrerErreur(e);
  }
}

async function enregistrer() {
  effacerErreur();
  bouton.disabled = true;
  try {
    await stockage.postMessage({ op: "enregistrer", texte: zone.value });
    etat.textContent = "Données enregistrées.";
  } catch (e) {
    montrerErreur(e);
  } finally {
    bouton.disabled = false;
  }
}

bouton.addEventListener("click", enregistrer);
zone.addEventListener("input", () => { etat.textContent = "Modifications non enregistrées."; });
charger();
