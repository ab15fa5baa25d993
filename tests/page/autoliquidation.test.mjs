import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { AUTOLIQUIDATIONS, ecritureAchatAutoliquidee } from "../../page/logic/autoliquidation.js";
import { verifierEcriture } from "../../page/logic/ecritures.js";
import { nouvelleEntreprise } from "../../page/logic/dossiers.js";

function societe(tva = "reel-normal") {
  return nouvelleEntreprise({ id: "s", nom: "Société", siren: "", regime: "reel", tva }, [], "2025-01-05");
}

function achat(entreprise, autres = {}) {
  return ecritureAchatAutoliquidee({
    entreprise,
    date: "2025-03-03",
    fournisseur: "Bau GmbH",
    compteCharge: "604",
    lignesHT: [
      { taux: 2000, ht: 100000 },
      { taux: 1000, ht: 33333 },
    ],
    autoliquidation: "services-ue",
    ...autres,
  });
}

const montants = (ecriture) => ecriture.lignes.map((l) => [l.compte, l.debit ?? -l.credit]);

describe("a purchase with self-assessed VAT", () => {
  test("owes and deducts the same VAT per rate, and owes the supplier the amount without VAT", () => {
    const e = societe();
    for (const cas of Object.keys(AUTOLIQUIDATIONS)) {
      const ecriture = achat(e, { autoliquidation: cas });
      verifierEcriture(e, ecriture);
      assert.equal(ecriture.autoliquidation, cas);
      assert.deepEqual(montants(ecriture), [
        ["604", 133333],
        ["44566", 20000],
        ["44566", 3333],
        ["401", -133333],
        ["4452", -20000],
        ["4452", -3333],
      ]);
      assert.deepEqual(
        ecriture.lignes.filter((l) => l.compte === "4452").map((l) => [l.taux, l.base]),
        [
          [2000, 100000],
          [1000, 33333],
        ],
      );
    }
  });

  test("paid at once takes the amount without VAT from the bank", () => {
    const ecriture = achat(societe(), { reglement: "virement" });
    assert.deepEqual(
      montants(ecriture).filter(([compte]) => compte === "512"),
      [["512", -133333]],
    );
  });

  test("under the franchise charges the VAT it owes, since it deducts nothing", () => {
    const e = societe("franchise");
    const ecriture = achat(e, { lignesHT: [{ taux: 2000, ht: 100000 }] });
    verifierEcriture(e, ecriture);
    assert.deepEqual(montants(ecriture), [
      ["604", 120000],
      ["401", -100000],
      ["4452", -20000],
    ]);
  });

  const refus = [
    ["without a case", { autoliquidation: undefined }, /cas d’autoliquidation/],
    ["with amounts including VAT", { lignesHT: undefined, lignesTTC: [{ taux: 2000, ttc: 1200 }] }, /hors taxes/],
  ];
  for (const [titre, autres, motif] of refus) {
    test(`is refused ${titre}`, () => assert.throws(() => achat(societe(), autres), motif));
  }

  test("is refused when the chart has no account for the VAT due", () => {
    const e = societe();
    delete e.comptes["4452"];
    assert.throws(() => achat(e), /compte 4452/);
  });
});
