# Test data lives in the repository. A missing file stops configuration with its name, rather
# than letting a test fail later on a path it cannot open.
function(tessane_donnees_essai)
  foreach(chemin IN LISTS ARGN)
    if(NOT EXISTS "${chemin}")
      message(FATAL_ERROR "Donnée de test introuvable : ${chemin}. Elle fait partie du dépôt ; "
        "vérifiez que la copie de travail est complète.")
    endif()
  endforeach()
endfunction()
