// The daily automatic backup (written by the backups work).
export async function sauvegarderSiBesoin() {}
