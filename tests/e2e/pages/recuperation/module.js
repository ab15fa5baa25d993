export const valeur = 42;
