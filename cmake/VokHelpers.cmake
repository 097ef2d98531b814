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

# The family sources: an OBJECT library (<name>_objects) wrapped in an
# interface target <name> that links its objects into whoever uses it.
function(vok_add_families name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_library(${name} INTERFACE)
  if(sources)
    add_library(${name}_objects OBJECT ${sources})
    target_include_directories(${name}_objects PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name}_objects PUBLIC vok_catalogue)
    target_sources(${name} INTERFACE $<TARGET_OBJECTS:${name}_objects>)
    target_link_libraries(${name} INTERFACE vok_catalogue)
  endif()
endfunction()

# The outside judges and peers that tests and benchmarks link against.
find_package(PkgConfig REQUIRED)
macro(vok_find_peers)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
  pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3)
  pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
  pkg_check_modules(MUPARSER REQUIRED IMPORTED_TARGET muparser)
  set(VOK_PEERS PkgConfig::SNDFILE PkgConfig::FFTW3 PkgConfig::FFTW3F PkgConfig::MUPARSER)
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
