# Warnings for every target of ours; errors too when TESSANE_WERROR is on (CI).
option(TESSANE_WERROR "Treat warnings as errors" OFF)

function(tessane_avertissements cible)
  target_compile_options(${cible} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough
    $<$<BOOL:${TESSANE_WERROR}>:-Werror>)
endfunction()

# Address and undefined-behaviour sanitizers, for the second build of the unit tests.
set(TESSANE_SANITIZERS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
function(tessane_sanitizers cible)
  target_compile_options(${cible} PUBLIC ${TESSANE_SANITIZERS})
  target_link_options(${cible} PUBLIC ${TESSANE_SANITIZERS})
endfunction()
