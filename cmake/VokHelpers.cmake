find_package(Threads REQUIRED)

# Every layer is a static library of the .cpp files in its folders; a layer
# with no sources yet is an interface library so that others can link it.
function(vok_add_layer name)
  set(sources)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE Threads::Threads)
  endif()
endfunction()

# The outside judges and peers that tests and benchmarks link against.
find_package(PkgConfig REQUIRED)
macro(vok_find_peers)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
  pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
  pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo fontconfig)
  pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
  set(VOK_PEERS PkgConfig::SNDFILE PkgConfig::FFTW3 PkgConfig::FFTW3F PkgConfig::MUPARSER PkgConfig::CAIRO
      PkgConfig::SAMPLERATE)
  # STK (libstk-dev, no pkg-config file): the band-limited oscillators the sound benchmarks
  # and tests set ours beside. Its headers include each other by bare name.
  if(NOT TARGET vok_stk)
    find_path(STK_INCLUDE_DIR BlitSaw.h PATH_SUFFIXES stk REQUIRED)
    find_library(STK_LIBRARY stk REQUIRED)
    add_library(vok_stk INTERFACE IMPORTED GLOBAL)
    target_include_directories(vok_stk SYSTEM INTERFACE ${STK_INCLUDE_DIR})
    target_link_libraries(vok_stk INTERFACE ${STK_LIBRARY})
  endif()
  list(APPEND VOK_PEERS vok_stk)
endmacro()

# Links a layer to the layers below it, whether it has sources yet or not.
function(vok_layer_link name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()
