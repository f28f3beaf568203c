# Warnings for our own targets; SETUP_WERROR (on in CI builds) makes them errors.
function(setup_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
                                           -Wnull-dereference -Wformat=2)
  if(SETUP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
