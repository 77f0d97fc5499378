# One interface target carries the settings every Brantle target shares.
add_library(brantle_compile_settings INTERFACE)
add_library(Brantle::CompileSettings ALIAS brantle_compile_settings)

target_compile_options(brantle_compile_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wconversion -Wsign-conversion -Wimplicit-fallthrough)

if(BRANTLE_WARNINGS_AS_ERRORS)
  target_compile_options(brantle_compile_settings INTERFACE -Werror)
endif()

if(BRANTLE_SANITIZE)
  target_compile_options(brantle_compile_settings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(brantle_compile_settings INTERFACE -fsanitize=address,undefined)
endif()
