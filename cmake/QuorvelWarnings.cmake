# Warnings for the project's own targets. Call quorvel_warnings(<target>).
function(quorvel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
